// The dispatcher's registry: the screens of the program's services, per function tag and editor number.
#pragma once
#include "core/logic/FunctionTable.h"
#include "core/logic/Menus.h"
#include "core/logic/Services.h"

#include <QString>

namespace core {

class TFrmBase;

// Core opens the screens of the higher subsystems without knowing them: each program
// registers the screens it links (through each subsystem's registerScreens()) into its
// services before its main window starts. A tag nobody registered opens nothing.
void registerFunction(int tag, ScreenFactory factory);
void registerMasterEditor(int number, ScreenFactory factory);   // a MasterEditScreen
void registerBillEditor(int number, ScreenFactory factory);     // a BillEditScreen
bool isFunctionRegistered(int tag);
// Creates the screen of a tag (null when none is registered).
TFrmBase* createFunctionScreen(int tag);
TFrmBase* createMasterEditor(int number);
TFrmBase* createBillEditor(int number);

// The front-desk defaults check of the services; until one is installed the board is not
// held back.
bool CheckPosDefaults();

// Hands a document, address or program to the services' desktop opener (none: nothing).
void shellOpen(const ShellTarget& target);
// The desktop opener of the programs: documents and addresses with the desktop's handler,
// programs started without a shell.
void openOnDesktop(const ShellTarget& target);

} // namespace core
