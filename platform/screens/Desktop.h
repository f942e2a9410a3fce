// Handing web addresses and documents (the help file) to the desktop's own programs.
#pragma once
#include <QString>

namespace platform {

// Opens an http or https address in the desktop's browser. Any other address (a file, a
// script, another scheme) is refused: false, and nothing is opened.
bool openWebAddress(const QString& address);

// Opens a file of the program folder (the help file, a calendar page) with the program the
// desktop gives its kind. False when the file is not there or nothing could open it.
bool openDocument(const QString& path);

} // namespace platform
