// Keeps an open board in step with the table-state changes of its own program.
#pragma once
#include <functional>

class QWidget;

namespace core {

// Runs `refresh` once after the table-state notifier reports changes: the notifier signals
// once per table, and one reload serves every table changed in that turn of the event loop.
// Nothing runs while `board` is hidden (it reloads when it shows anyway); a refusal or an
// error is shown as every screen handler shows it. Lives as long as `board`.
void refreshOnBoardChanges(QWidget* board, std::function<void()> refresh);

} // namespace core
