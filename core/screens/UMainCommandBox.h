// The main window's command box: what a typed command does to the window.
#pragma once
#include <QString>

namespace core {

class TFrmMain;

// Runs a text typed into the command box of the main window: a function tag through the
// dispatcher, or one of the commands (the administrators' ones refused to anyone else with
// message 1113). Errors go to the error handler.
void runBoxCommand(TFrmMain& main, const QString& text);

} // namespace core
