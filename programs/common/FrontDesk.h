// The one entry of the two front-desk programs.
#pragma once
#include "core/logic/ProgramKind.h"

#include <QString>

namespace programs {

// What tells the front desks apart at start.
struct FrontDeskProgram
{
    core::ProgramKind kind;
    QString name;          // the program's name ("Mesaro")
    QString windowClass;   // the window class the other programs raise ("TFrmMainPOS")
    QString windowName;    // the main window's object name ("FrmMainPOS")
    void (*registerScreens)() = nullptr;   // the program's own subsystem's screens
};

// Starts a front desk: its services and screens, the one running copy (a second start says
// so and ends), the main window. Answers the program's exit code.
int runFrontDesk(int argc, char* argv[], const FrontDeskProgram& program);

} // namespace programs
