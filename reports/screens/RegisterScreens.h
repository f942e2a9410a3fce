// The one place where the report centre's screens enter the program's services.
#pragma once

namespace reports {

// Registers the report pages under their function tags. The back office calls it at start,
// after core::registerScreens().
void registerScreens();

} // namespace reports
