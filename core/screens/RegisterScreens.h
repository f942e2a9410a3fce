// The one place where core's screens enter the program's services.
#pragma once

namespace core {

// Registers every screen of core that opens by function tag or editor number (and the
// screens behind the services' other openers) into the program's services. Each program
// calls it at start, before its main window, with the registerScreens() of every other
// subsystem it links.
void registerScreens();

} // namespace core
