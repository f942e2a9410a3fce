// The handler guard: the one way an exception of a screen's handler reaches the operator.
#pragma once
#include <QString>
#include <functional>

namespace core {

class UserError;

// Hands an error text to the application error handler of the program's services (shows,
// logs and applies the program's rules); without one the text goes to standard error.
void reportError(const QString& text);
// Hands a refusal to the refusal display of the program's services; without one its text
// goes to standard error.
void reportRefusal(const UserError& refusal);

// Runs a handler's work; any exception is handed to the application error handler (a
// refusal to the refusal display) instead of escaping into Qt's event loop. Answers true
// when the work ran through. A save that tells its outcome by messages 1029/1030 runs
// through guardedSave (core/screens/ShowMessage.h) instead.
bool guarded(const std::function<void()>& work);

} // namespace core
