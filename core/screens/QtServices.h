// The Qt parts of the program's services, which every program installs at start.
#pragma once
#include "core/logic/ProgramKind.h"

#include <memory>

namespace core {

class Prompter;

// Fills the program's services with what every program of the suite shows and opens
// through: its prompter, the application error handler with the refusal display (an error
// that ends the program quits it), the desktop opener and the end of the program after a
// repair, backup or restore (it quits). The main window adds its frame (and its own way to
// end); each subsystem's registerScreens() adds its screens.
void installQtServices(ProgramKind kind, std::shared_ptr<Prompter> prompter);

} // namespace core
