#include "core/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"

namespace core {

void registerScreens()
{
    // Each screen of core that the dispatcher opens is added here as it lands:
    // registerFunction(tag, [] { return new TFrmX; }), registerMasterEditor(number, ...),
    // or one of the services' openers (report runner and designer, menu designer, ...).
}

} // namespace core
