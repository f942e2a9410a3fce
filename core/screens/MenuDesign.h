// Opening the menu designer, which the program that links it installs in its services.
#pragma once

namespace core {

// Opens the menu designer of the services without waiting (modeless), by the command box
// and by the function dispatcher. True when a designer is installed.
bool OpenMenuDesign();

} // namespace core
