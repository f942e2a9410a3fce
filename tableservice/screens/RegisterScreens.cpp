#include "tableservice/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"

namespace tableservice {

void registerScreens()
{
    // Each screen of the table service that the dispatcher opens is added here as it lands:
    // core::registerFunction(tag, [] { return new TFrmX; }), and the front-desk defaults
    // check (core::services().posDefaultsCheck) with the table board.
}

} // namespace tableservice
