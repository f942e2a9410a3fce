#pragma once
#include <functional>

namespace core {

// The menu designer is opened through this one routine (by the command box and by the
// function dispatcher). The program that links the designer registers how to open it;
// until then the routine opens nothing.
using MenuDesignOpener = std::function<void()>;
MenuDesignOpener setMenuDesignOpener(MenuDesignOpener opener);

// Opens the menu designer without waiting (modeless). True when a designer is registered.
bool OpenMenuDesign();

} // namespace core
