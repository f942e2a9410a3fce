#include "core/screens/RegisterScreens.h"

#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/PrintRender.h"
#include "core/screens/UBasePosClass.h"

namespace core {

void registerScreens()
{
    // Each screen of core that the dispatcher opens is added here as it lands:
    // registerFunction(tag, [] { return new TFrmX; }), registerMasterEditor(number, ...),
    // or one of the services' openers (report runner and designer, menu designer, ...).
    registerFunction(3109, [] { return new TFrmBasePosClass; });

    // Prints go to the printer without a dialog, previews to the print preview dialog.
    services().printDocument = printToPrinter;
    services().previewDocument = showPreviewDialog;
}

} // namespace core
