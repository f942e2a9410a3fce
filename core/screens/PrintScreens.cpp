/*
 * Hands the printer and preview functions to installPrintOutput as one pair.
 */
#include "core/screens/PrintScreens.h"

#include "core/screens/PrintRender.h"

namespace core {

void registerPrintScreens()
{
    installPrintOutput({printToPrinter, showPreviewDialog});
}

} // namespace core
