/*
 * Ties the function tags of the table service to factories for its screens. Registering builds no
 * screen: each lambda runs new only when it is called, so every call gives a fresh form, handed
 * over as a plain pointer that this code does not keep.
 */
#include "tableservice/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseCBChuPin.h"
#include "tableservice/screens/UBaseCOrder.h"
#include "tableservice/screens/UBaseChangeRoom.h"
#include "tableservice/screens/UBaseDLChuanCai.h"
#include "tableservice/screens/UBaseGathCollect.h"
#include "tableservice/screens/UBaseGHChuBu.h"
#include "tableservice/screens/UBaseGuaZhang.h"
#include "tableservice/screens/UBaseLinkRoom.h"
#include "tableservice/screens/UBaseMGenDan.h"
#include "tableservice/screens/UBaseOpenBill.h"
#include "tableservice/screens/UBaseOpenBillCollect.h"
#include "tableservice/screens/UBaseRoom.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "tableservice/screens/UBaseSelChuPin.h"
#include "tableservice/screens/UBaseTicket.h"
#include "tableservice/screens/UBaseXFPos.h"
#include "tableservice/screens/UBaseXLSale.h"
#include "tableservice/screens/UBaseYYKS.h"
#include "tableservice/screens/UGath.h"

namespace tableservice {

// A new screen needs its header included above as well as a line here, since new needs the
// complete class. The lambdas capture nothing, so they depend on no object that has to outlive
// this call.
void registerScreens()
{
    // Each screen of the table service that the dispatcher opens is added here as it lands:
    // core::registerFunction(tag, [] { return new TFrmX; }). The screens the board opens
    // register under the tags of TableScreens.h.
    core::registerFunction(kTagReceptionBoard, [] { return new TFrmBaseRoom; });
    // The two boards are separate classes under separate tags, so a program can open either one
    // without the other being built.
    core::registerFunction(kTagTableBoard, [] { return new TFrmBaseRoomPos; });
    core::registerFunction(kTagOpenTable, [] { return new TFrmBaseOpenBill; });
    core::registerFunction(kTagOrderDishes, [] { return new TFrmBaseSelChuPin; });
    core::registerFunction(kTagNotifyKitchen, [] { return new TFrmBaseGHChuBu; });
    core::registerFunction(kTagTableBill, [] { return new TFrmBaseXFPos; });
    core::registerFunction(kTagFollowUp, [] { return new TFrmBaseMGenDan; });
    // The bill screen under kTagTableBill and this one are different forms; code that wants the
    // checkout has to ask for this tag.
    core::registerFunction(kTagCheckout, [] { return new TFrmGath; });
    core::registerFunction(kTagReservation, [] { return new TFrmBaseCOrder; });
    core::registerFunction(kTagMoveBill, [] { return new TFrmBaseChangeRoom; });
    core::registerFunction(kTagMoveLines, [] { return new TFrmBaseLinkRoom; });
    core::registerFunction(kTagLimitedSales, [] { return new TFrmBaseXLSale; });
    core::registerFunction(kTagBusinessDay, [] { return new TFrmBaseYYKS; });
    core::registerFunction(kTagTakings, [] { return new TFrmBaseGathCollect; });
    core::registerFunction(kTagOnAccount, [] { return new TFrmBaseGuaZhang; });
    core::registerFunction(kTagCashVouchers, [] { return new TFrmBaseTicket; });
    core::registerFunction(kTagBillCheck, [] { return new TFrmBaseOpenBillCollect; });
    core::registerFunction(kTagKitchenOutput, [] { return new TFrmBaseCBChuPin; });
    // The tag is the only link between a caller and the class named here, so replacing a screen's
    // class means changing its line and its include, while callers that open it by tag stay as
    // they are.
    core::registerFunction(kTagDishRunner, [] { return new TFrmBaseDLChuanCai; });
}

} // namespace tableservice
