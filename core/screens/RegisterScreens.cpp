#include "core/screens/RegisterScreens.h"

#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GridServices.h"
#include "core/screens/PrintRender.h"
#include "core/screens/UBasePosClass.h"
#include "core/screens/UBaseSysOption.h"
#include "core/screens/UDataUpgrade.h"
#include "core/screens/UPwd.h"
#include "core/screens/URight.h"

namespace core {

void registerScreens()
{
    // Each screen of core that the dispatcher opens is added here as it lands:
    // registerFunction(tag, [] { return new TFrmX; }), registerMasterEditor(number, ...),
    // or one of the services' openers (report runner and designer, menu designer, ...).
    registerFunction(3109, [] { return new TFrmBasePosClass; });
    registerFunction(1001, [] { return new TFrmBaseSysOption; });
    registerFunction(1003, [] { return new TFrmBaseDataBR; });
    registerFunction(1004, [] { return new TFrmRight; });
    registerFunction(1006, [] { return new TFrmDataUpgrade; });
    registerFunction(1007, [] { return new TFrmPwd; });
    services().posDefaultsCheck = &TFrmBaseSysOption::CheckPosDefaults;

    // The front desks keep the grid dictionary in the business catalog and have no column
    // settings; the back office's main window points the grids at its local dictionary.
    GridServiceSettings grids;
    grids.program = services().program == ProgramKind::Corvane ? GridProgram::BackOffice : GridProgram::FrontDesk;
    registerGridScreens(grids);

    // Prints go to the printer without a dialog, previews to the print preview dialog.
    services().printDocument = printToPrinter;
    services().previewDocument = showPreviewDialog;
}

} // namespace core
