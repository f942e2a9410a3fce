// The application error handler and its place in the program's services.
#pragma once
#include "core/logic/ProgramKind.h"

#include <QString>
#include <functional>

namespace core {

// The application error handler: shows the error, logs it under the current second in the
// program's section of "errorlog.ini", then applies the "000000" and "not found" rules.
// `terminate` ends the program (closes the main window without asking).
void ApplicationEvents1Exception(ProgramKind kind, const QString& text,
                                 const std::function<void()>& terminate);

// Makes it the error handler of the program's services (which core::guarded and
// core::reportError reach), with the refusal display of the program beside it.
void installAppErrorHandler(ProgramKind kind, std::function<void()> terminate);

} // namespace core
