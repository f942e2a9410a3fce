// The one place where the table service's screens enter the program's services.
#pragma once

namespace tableservice {

// Registers every screen of the table service that core opens by function tag or editor
// number into the program's services. Each program that links the table service calls it
// at start, after core::registerScreens().
void registerScreens();

} // namespace tableservice
