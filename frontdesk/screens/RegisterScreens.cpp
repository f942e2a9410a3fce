#include "frontdesk/screens/RegisterScreens.h"

#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/PosCheckout.h"
#include "frontdesk/screens/UBaseChangeRoom.h"
#include "frontdesk/screens/UBaseChuPinGQ.h"
#include "frontdesk/screens/UBaseOpenRoom.h"
#include "frontdesk/screens/UBasePosBill.h"
#include "frontdesk/screens/UBasePosBillGenDan.h"
#include "frontdesk/screens/UBasePosSet.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "frontdesk/screens/UBaseZhiHuiCB.h"
#include "frontdesk/screens/UFrmWMHistory.h"

namespace frontdesk {

void registerScreens()
{
    // The screens the login station opens (kTouchBoardScreen, kCounterBillScreen,
    // kStationSettingsScreen, kAdvertScreen in frontdesk/logic/Station.h) and those the
    // touch board's keys open are added here as they land.
    // The counter keeps its own station section and its own settings screen.
    if (core::services().program != core::ProgramKind::Mesaro)
        return;
    core::registerFunction(kTouchBoardScreen, [] { return new TFrmBaseRoomPos; });
    core::registerFunction(kStationSettingsScreen, [] { return new TFrmBasePosSet; });
    core::registerFunction(kPosSoldOutScreen, [] { return new TBaseChuPinGQ; });
    core::registerFunction(kPosOrderScreen, [] { return new TFrmBasePosBill; });
    core::registerFunction(kPosOpenScreen, [] { return new TFrmBaseOpenRoom; });
    core::registerFunction(kPosTakeoutHistoryScreen, [] { return new TFrmWMHistory; });
    core::registerFunction(kPosCheckoutScreen, [] { return newPosCheckout(); });
    core::registerFunction(kPosNotifyScreen, [] { return new TFrmBaseZhiHuiCB; });
    core::registerFunction(kPosFollowUpScreen, [] { return new TFrmBasePosBillGenDan; });
    core::registerFunction(kPosMoveBillScreen, [] { return new TFrmBaseChangeRoom; });
    core::registerFunction(kPosMoveLinesScreen, [] { return new tableservice::TFrmBaseLinkRoom(nullptr, frontDeskMoveVariant()); });
}

} // namespace frontdesk
