#include "frontdesk/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"

namespace frontdesk {

void registerScreens()
{
    // The screens the login station opens (kTouchBoardScreen, kCounterBillScreen,
    // kStationSettingsScreen, kAdvertScreen in frontdesk/logic/Station.h) are added here as
    // they land: core::registerFunction(tag, [] { return new TFrmX; }).
}

} // namespace frontdesk
