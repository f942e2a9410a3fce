// The one place where the stock and master-data screens enter the program's services.
#pragma once

namespace stock {

// Registers every screen of stock and master data that core opens by function tag or
// editor number into the program's services. The back office calls it at start, after
// core::registerScreens() and tableservice::registerScreens().
void registerScreens();

} // namespace stock
