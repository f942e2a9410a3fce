#pragma once
#include <QString>
#include <functional>

namespace core {

// The application error handler: shows, logs and applies the program's rules to an error
// text. Each program installs its own; without one, the text goes to the prompter.
using ErrorHandler = std::function<void(const QString& text)>;
ErrorHandler installErrorHandler(ErrorHandler handler);
void reportError(const QString& text);

// Runs a handler's work; any exception is handed to the application error handler instead of
// escaping into Qt's event loop. Answers true when the work ran through.
bool guarded(const std::function<void()>& work);

} // namespace core
