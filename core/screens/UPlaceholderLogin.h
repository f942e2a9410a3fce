#pragma once
#include "core/logic/ZuzOvoPublic.h"

namespace core {

// Until the login screen exists: asks for the first administrator's password through the
// prompter and logs that operator in when it matches. False when cancelled.
bool placeholderLogin(TZuzOvoPublic& pub);

} // namespace core
