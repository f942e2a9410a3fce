// Wiring of the print templates into a program: where prints and previews go.
#pragma once

namespace core {

// Each program calls it once at start: prints go to the printer without a dialog and
// previews to the print preview dialog. Tests install recording outputs instead.
void registerPrintScreens();

} // namespace core
