/*
 * Runs the menu designer installed in the services and tells whether one was there.
 */
#include "core/screens/MenuDesign.h"

#include "core/logic/Services.h"

namespace core {

bool OpenMenuDesign()
{
    const MenuDesignOpener opener = services().menuDesigner;
    if (!opener)
        return false;
    opener();
    return true;
}

} // namespace core
