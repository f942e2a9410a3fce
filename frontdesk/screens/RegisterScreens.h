// The one place where the front desks' screens enter the program's services.
#pragma once

namespace frontdesk {

// Registers the front desks' screens that the dispatcher opens by tag. Each front desk
// calls it at start, after core's and the table service's.
void registerScreens();

} // namespace frontdesk
