// Adds the counter's screens to the dispatcher's registry.
#pragma once

namespace counter {

// Quillet's entry calls it after the front desks' own registrations.
void registerScreens();

} // namespace counter
