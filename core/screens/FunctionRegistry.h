#pragma once
#include "core/logic/FunctionTable.h"
#include "core/logic/Menus.h"

#include <QString>
#include <functional>

class QWidget;

namespace core {

class TFrmBase;

// Core opens the screens of the higher subsystems without knowing them: each program
// registers the screens it links, by function tag (or editor number), before its main window
// starts. A tag nobody registered opens nothing. The factory creates the screen without a
// parent; the dispatcher sets its tag and mask and decides how it is shown.
using ScreenFactory = std::function<TFrmBase*()>;

void registerFunction(int tag, ScreenFactory factory);
void registerMasterEditor(int number, ScreenFactory factory);   // a MasterEditScreen
void registerBillEditor(int number, ScreenFactory factory);     // a BillEditScreen
bool isFunctionRegistered(int tag);
// Creates the screen of a tag (null when none is registered).
TFrmBase* createFunctionScreen(int tag);
TFrmBase* createMasterEditor(int number);
TFrmBase* createBillEditor(int number);

// Screens the shell opens by other routes than a tag.
// The report runner: runs one report modally for the owner window and returns.
using ReportRunner = std::function<void(QWidget* owner, const ReportDefinition& report)>;
void setReportRunner(ReportRunner runner);
ReportRunner reportRunner();
// The report designer, modal.
using ReportDesigner = std::function<void(QWidget* owner)>;
void setReportDesigner(ReportDesigner designer);
ReportDesigner reportDesigner();
// The category editor: tree, table name, node text (empty when adding), mode (1 add, 0 edit).
using TypeContentEditor = std::function<void(QWidget* tree, const QString& tableName,
                                             const QString& nodeText, int mode)>;
void setTypeContentEditor(TypeContentEditor editor);
TypeContentEditor typeContentEditor();
// The grid column settings of one grid of the dictionary, modal; answers its result.
using GridColumnEditor = std::function<bool(const QString& gridName)>;
void setGridColumnEditor(GridColumnEditor editor);
GridColumnEditor gridColumnEditor();
// The front-desk defaults the table board needs; the check shows its own message and the
// options screen when it fails. Until one is registered the board is not held back.
using PosDefaultsCheck = std::function<bool()>;
void setPosDefaultsCheck(PosDefaultsCheck check);
bool CheckPosDefaults();

// Hands a document, address or program to the desktop; replaceable so tests see what was
// asked. The default opens documents and addresses with the desktop's handler and starts
// programs without a shell.
using ShellOpener = std::function<void(const ShellTarget& target)>;
ShellOpener setShellOpener(ShellOpener opener);
void shellOpen(const ShellTarget& target);

// Forgets every registration (tests).
void clearScreenRegistry();

} // namespace core
