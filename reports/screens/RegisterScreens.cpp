#include "reports/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"
#include "reports/screens/UBaseRepCenter.h"

namespace reports {

void registerScreens()
{
    core::registerFunction(4101, [] { return new TFrmBaseRepCenterBook; });
    core::registerFunction(4102, [] { return new TFrmBaseRepCenterOpen; });
    core::registerFunction(4103, [] { return new TFrmBaseRepCenterCaiWu; });
    core::registerFunction(4104, [] { return new TFrmBaseRepCenterJYAnalyse; });
    core::registerFunction(4105, [] { return new TFrmBaseRepCenterVIP; });
}

} // namespace reports
