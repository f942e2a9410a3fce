// The key pads of the front desks' search pages: letters and digits typed into the search box.
#pragma once
#include "core/screens/Keypad.h"

namespace frontdesk {

// "A" .. "Z" and "."; "0" .. "9", "." and a blank key ("空格"). Keys are named "key_A",
// "key_7", "key_dot", "key_space".
core::KeypadLayout searchLetterPad();
core::KeypadLayout searchDigitPad();

} // namespace frontdesk
