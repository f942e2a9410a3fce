/*
 * Hands core a set of factories, so that a screen can be opened by a tag or number without the
 * opener naming its class. Registering constructs no screen: an entry is a lambda that builds a
 * new widget when it is called. Function tags and master editor numbers go in through separate
 * calls. The last two calls hand over to further registrations of the subsystem, so one run of
 * this function covers them too.
 */
#include "stock/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"
#include "core/screens/URight.h"
#include "stock/logic/MasterTables.h"
#include "stock/screens/UBaseEditList.h"
#include "stock/logic/FrontDeskSetup.h"
#include "stock/screens/UBaseCRoom.h"
#include "stock/screens/UBaseDisFA.h"
#include "stock/screens/UBaseEditListChuPin.h"
#include "stock/screens/UBaseMRTJ.h"
#include "stock/screens/UBaseFSCF.h"
#include "stock/screens/UBaseGQChuPin.h"
#include "stock/screens/UBaseList.h"
#include "stock/screens/UBaseOperatorCard.h"
#include "stock/screens/UBaseOperatorHand.h"
#include "stock/screens/UBaseOperatorReadCard.h"
#include "stock/screens/UBaseQTSet.h"
#include "stock/screens/UBaseRemarkBill.h"
#include "stock/screens/UBaseSJTiaoZheng.h"
#include "stock/logic/CookingNotes.h"
#include "stock/screens/UBaseEditListTalCan.h"
#include "stock/screens/UBaseJGWay.h"
#include "stock/screens/UBaseClient.h"
#include "stock/screens/UBaseCreateVIP.h"
#include "stock/screens/UBaseOpeVIPCard.h"
#include "stock/screens/UBaseVIPMoneySet.h"
#include "stock/screens/UBaseVIPMoneyCZ.h"
#include "stock/screens/UBaseVIPMoneyFind.h"
#include "stock/screens/UBaseClientRecordRule.h"
#include "stock/screens/UBaseVIPRecordUse.h"
#include "stock/logic/MemberPoints.h"
#include "stock/logic/StockPosting.h"
#include "stock/screens/UBaseEditBill.h"
#include "stock/screens/UBaseCalCPMertic.h"
#include "stock/screens/UBaseStoreInOutHistory.h"
#include "stock/screens/UBaseStoreSum.h"
#include "stock/screens/UBaseStoreTotalSum.h"

namespace stock {

void registerScreens()
{
    // Each screen of this subsystem that the dispatcher opens is added here as it lands:
    // core::registerFunction(tag, [] { return new TFrmX; }) for lists and set-up screens,
    // core::registerMasterEditor(number, ...) for the master-data editors.
    core::registerFunction(kTagVendorList, [] { return new TFrmBaseListVendor; });
    // The lambdas capture nothing, so they stay valid after this function returns and can be
    // called repeatedly, each call giving another screen. The screen gets no parent here, so its
    // lifetime is a matter for the code that calls the factory.
    core::registerFunction(kTagKitchenDepartmentList, [] { return new TFrmBaseListDepartMentChuPin; });
    core::registerFunction(kTagDishList, [] { return new TFrmBaseListChuPin; });
    core::registerFunction(kTagSetMealList, [] { return new TFrmBaseListTaoCan; });
    core::registerFunction(kTagStoreList, [] { return new TFrmBaseListStore; });
    core::registerFunction(kTagDepartmentList, [] { return new TFrmBaseListDepartMent; });
    core::registerFunction(kTagEmployeeList, [] { return new TFrmBaseListEmployee; });
    core::registerFunction(kTagGiftList, [] { return new TFrmBaseListLW; });
    // A list and its editor are two entries under two kinds of key: kTagVendorList above gives
    // TFrmBaseListVendor, while kEditVendor gives TFrmBaseEditListVendor. A new pair needs both
    // calls, since neither implies the other.
    core::registerMasterEditor(kEditVendor, [] { return new TFrmBaseEditListVendor; });
    core::registerMasterEditor(kEditKitchenDepartment, [] { return new TFrmBaseEditListDepartMentChuPin; });
    core::registerMasterEditor(kEditStore, [] { return new TFrmBaseEditListStroe; });
    core::registerMasterEditor(kEditEmployee, [] { return new TFrmBaseEditListEmployee; });
    core::registerMasterEditor(kEditGift, [] { return new TFrmBaseEditListLW; });
    core::registerMasterEditor(kEditDepartment, [] { return new TFrmBaseEditListDepartMent; });
    // These three keys are constants of core, not of stock, so core can ask for the screens by its
    // own names while the classes stay in this subsystem.
    core::registerFunction(core::kScreenOperatorCard, [] { return new TFrmBaseOperatorCard; });
    core::registerFunction(core::kScreenOperatorHand, [] { return new TFrmBaseOperatorHand; });
    core::registerFunction(core::kScreenOperatorReadCard, [] { return new TFrmBaseOperatorReadCard; });
    core::registerFunction(kTagDrinksDeposit, [] { return new TFrmBaseFSCF; });
    core::registerFunction(kTagTableSetup, [] { return new TFrmBaseCRoom; });
    core::registerFunction(kTagPayWaySetup, [] { return new TFrmBaseQTSet; });
    core::registerFunction(kTagRemarkSetup, [] { return new TFrmBaseRemarkBill; });
    core::registerFunction(kTagSoldOutDishes, [] { return new TFrmBaseGQChuPin; });
    core::registerFunction(kTagMarketPrices, [] { return new TFrmBaseSJTiaoZheng; });
    core::registerFunction(kTagCommissions, [] { return new TFrmBaseTCWeiHu; });
    // The dish editor belongs with kTagDishList above, as the set-meal editor below belongs with
    // kTagSetMealList. No entry reads another, so a pair need not stand together.
    core::registerMasterEditor(kEditDish, [] { return new TFrmBaseEditListChuPin; });
    core::registerFunction(kTagDiscountSchemes, [] { return new TFrmBaseDisFA; });
    core::registerFunction(kTagDailySpecials, [] { return new TFrmBaseMRTJ; });
    core::registerMasterEditor(kEditSetMeal, [] { return new TFrmBaseEditListTalCan; });
    core::registerFunction(kTagCookingNotes, [] { return new TFrmBaseJGWay; });
    core::registerFunction(kTagClients, [] { return new TFrmBaseClient; });
    // Unlike the three operator keys, this one carries no core:: prefix: the name is looked up
    // from namespace stock outwards.
    core::registerFunction(kScreenOpeVIPCard, [] { return new TFrmBaseOpeVIPCard; });
    core::registerFunction(kTagCreateVIP, [] { return new TFrmBaseCreateVIP; });
    core::registerFunction(kTagVIPMoneySet, [] { return new TFrmBaseVIPMoneySet; });
    core::registerFunction(kTagVIPRecharge, [] { return new TFrmBaseVIPMoneyCZ; });
    core::registerFunction(kTagStoreSum, [] { return new TFrmBaseStoreSum; });
    core::registerFunction(kTagStoreTotalSum, [] { return new TFrmBaseStoreTotalSum; });
    core::registerFunction(kTagStoreInOutHistory, [] { return new TFrmBaseStoreInOutHistory; });
    core::registerFunction(kTagVIPQuery, [] { return new TFrmBaseVIPMoneyFind; });
    core::registerFunction(kTagPointsRules, [] { return new TFrmBaseClientRecordRule; });
    core::registerFunction(kTagPointsHandling, [] { return new TFrmBaseVIPRecordUse; });
    core::registerFunction(kTagCosting, [] { return new TFrmBaseCalCPMertic; });
    // Plain calls instead of factories: what these two do happens now, during registration, and
    // not when some screen is opened.
    registerStockProcedures();
    registerStockEditors();
}

} // namespace stock
