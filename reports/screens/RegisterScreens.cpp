/*
 * Fills the core registry and service slots with the report screens: a factory for each function
 * tag from 4101 to 4105, and two callbacks that open the runner and the designer. The factories
 * return heap objects to their caller, while the callbacks' windows live on the stack.
 */
#include "reports/screens/RegisterScreens.h"

#include "core/screens/FunctionRegistry.h"
#include "core/logic/Menus.h"
#include "core/logic/Services.h"
#include "reports/screens/UBaseRepCenter.h"
#include "reports/screens/UFrmRep.h"
#include "reports/screens/UFrmRepDesign.h"

namespace reports {

void registerScreens()
{
    core::registerFunction(4101, [] { return new TFrmBaseRepCenterBook; });
    core::registerFunction(4102, [] { return new TFrmBaseRepCenterOpen; });
    core::registerFunction(4103, [] { return new TFrmBaseRepCenterCaiWu; });
    core::registerFunction(4104, [] { return new TFrmBaseRepCenterJYAnalyse; });
    core::registerFunction(4105, [] { return new TFrmBaseRepCenterVIP; });
    // The runner is destroyed as soon as ShowReport returns.
    core::services().reportRunner = [](QWidget* owner, const core::ReportDefinition& report) {
        TFrmRep runner(owner);
        runner.ShowReport(report);
    };
    core::services().reportDesigner = [](QWidget* owner) {
        TFrmRepDesign designer(owner);
        designer.exec();
    };
}

} // namespace reports
