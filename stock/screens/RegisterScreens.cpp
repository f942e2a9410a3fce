#include "stock/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"
#include "core/screens/URight.h"
#include "stock/screens/UBaseFSCF.h"
#include "stock/screens/UBaseOperatorCard.h"
#include "stock/screens/UBaseOperatorHand.h"
#include "stock/screens/UBaseOperatorReadCard.h"

namespace stock {

void registerScreens()
{
    // Each screen of this subsystem that the dispatcher opens is added here as it lands:
    // core::registerFunction(tag, [] { return new TFrmX; }) for lists and set-up screens,
    // core::registerMasterEditor(number, ...) for the master-data editors.
    core::registerFunction(core::kScreenOperatorCard, [] { return new TFrmBaseOperatorCard; });
    core::registerFunction(core::kScreenOperatorHand, [] { return new TFrmBaseOperatorHand; });
    core::registerFunction(core::kScreenOperatorReadCard, [] { return new TFrmBaseOperatorReadCard; });
    core::registerFunction(kTagDrinksDeposit, [] { return new TFrmBaseFSCF; });
}

} // namespace stock
