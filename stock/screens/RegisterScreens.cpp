#include "stock/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"

namespace stock {

void registerScreens()
{
    // Each screen of this subsystem that the dispatcher opens is added here as it lands:
    // core::registerFunction(tag, [] { return new TFrmX; }) for lists and set-up screens,
    // core::registerMasterEditor(number, ...) for the master-data editors.
}

} // namespace stock
