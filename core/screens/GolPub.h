// The program's one shared routines object as the screens reach it (golPub).
#pragma once
#include "core/logic/ZuzOvoPublic.h"

namespace core {

// Set by the program's main window (tests set their own). Logic never reaches it: it takes
// the options, the operator and the connection as arguments.
TZuzOvoPublic& golPub();
bool hasGolPub();
void setGolPub(TZuzOvoPublic* pub);

} // namespace core
