#include "tableservice/screens/RegisterScreens.h"

#include "core/logic/Options.h"
#include "core/logic/Rights.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBase.h"
#include "core/screens/UFunctions.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseCBChuPin.h"
#include "tableservice/screens/UBaseDLChuanCai.h"
#include "tableservice/screens/UBaseOpenBill.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "tableservice/screens/UBaseSelChuPin.h"
#include "tableservice/screens/UBaseXLSale.h"
#include "tableservice/screens/UBaseYYKS.h"
#include "tableservice/screens/UGath.h"

#include <memory>

namespace tableservice {

namespace {

// The board needs the default discount scheme and consumption type that every opening
// writes into its bill; without them the options screen is offered first.
bool posDefaultsPresent()
{
    core::TZuzOvoPublic& pub = core::golPub();
    if (pub.option.disFAAut_ID != 0 && pub.option.XFAut_ID != 0)
        return true;
    core::ShowMsg(QStringLiteral("1122"));
    const int mask = core::GetRight(pub.db(), core::rightsContextOf(pub), 1001);
    if (mask != 0)
        if (std::unique_ptr<core::TFrmBase> options{core::createFunctionScreen(1001)}) {
            options->setFunctionTag(1001);
            options->setRightsMask(mask);
            options->exec();
        }
    return false;
}

} // namespace

void registerScreens()
{
    // Each screen of the table service that the dispatcher opens is added here as it lands:
    // core::registerFunction(tag, [] { return new TFrmX; }). The screens the board opens
    // register under the tags of TableScreens.h.
    core::registerFunction(kTagTableBoard, [] { return new TFrmBaseRoomPos; });
    core::registerFunction(kTagOpenTable, [] { return new TFrmBaseOpenBill; });
    core::registerFunction(kTagOrderDishes, [] { return new TFrmBaseSelChuPin; });
    core::registerFunction(kTagCheckout, [] { return new TFrmGath; });
    core::registerFunction(3106, [] { return new TFrmBaseXLSale; });
    core::registerFunction(3108, [] { return new TFrmBaseYYKS; });
    core::registerFunction(7101, [] { return new TFrmBaseCBChuPin; });
    core::registerFunction(7102, [] { return new TFrmBaseDLChuanCai; });
    // The options screen may install the check of its own; this one stands until it does.
    if (!core::services().posDefaultsCheck)
        core::services().posDefaultsCheck = posDefaultsPresent;
}

} // namespace tableservice
