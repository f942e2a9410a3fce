// Which addresses may be handed to the desktop's browser.
#pragma once
#include <QString>

namespace platform {

// An http or https address with a host. Addresses come from data that anyone with the
// branding file can change, so nothing else (a file, a program, a script) passes.
bool isWebAddress(const QString& address);

} // namespace platform
