/*
 * Ties five screen numbers to factories, so that the dispatcher can create a counter screen by its
 * number alone, as openCounterScreen does for the void and takings screens.
 */
#include "counter/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"
#include "counter/screens/UBaseAD.h"
#include "counter/screens/UBasePosBill.h"
#include "counter/screens/UBasePosSet.h"
#include "counter/screens/UBaseYJCollect.h"
#include "counter/screens/UBaseZuoFeiBill.h"
#include "frontdesk/logic/Station.h"

namespace counter {

void registerScreens()
{
    // Each factory returns a new, unowned screen; the caller takes ownership.
    core::registerFunction(frontdesk::kStationSettingsScreen, [] { return new TFrmBasePosSet; });
    core::registerFunction(frontdesk::kCounterBillScreen, [] { return new TFrmBasePosBill; });
    core::registerFunction(kCounterVoidScreen, [] { return new TFrmBaseZuoFeiBill; });
    core::registerFunction(kCounterTakingsScreen, [] { return new TFrmBaseYJCollect; });
    core::registerFunction(frontdesk::kAdvertScreen, [] { return new TFrmBaseAD; });
}

} // namespace counter
