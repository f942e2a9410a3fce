#include "core/screens/MenuDesign.h"

#include <utility>

namespace core {

namespace {
MenuDesignOpener& slot()
{
    static MenuDesignOpener opener;
    return opener;
}
} // namespace

MenuDesignOpener setMenuDesignOpener(MenuDesignOpener opener)
{
    MenuDesignOpener old = std::move(slot());
    slot() = std::move(opener);
    return old;
}

bool OpenMenuDesign()
{
    if (!slot())
        return false;
    slot()();
    return true;
}

} // namespace core
