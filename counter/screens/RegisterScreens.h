// Adds the counter's screens to the dispatcher's registry.
#pragma once

namespace counter {

// The counter's own screens, opened from the counter bill through the registry: the void
// screen TFrmBaseZuoFeiBill. A tag not registered yet opens nothing but a notice.
inline constexpr int kCounterVoidScreen = 92021;
// The takings summary TFrmBaseYJCollect.
inline constexpr int kCounterTakingsScreen = 92022;

// Quillet's entry calls it after the front desks' own registrations.
void registerScreens();

} // namespace counter
