// The texts of the numbered messages and the refusals that carry them.
#pragma once
#include "core/logic/Language.h"

#include <QString>

namespace core {

// The text of a numbered message of "language.ini" (a number the file lacks reads as the
// number and is added to the file). Screens show it through ShowMsg; logic refuses with it
// through UserError::numbered.
QString messageText(const QString& number, ProgramKind program = ProgramKind::Corvane);

// The title of the back office's message box.
QString messageBoxTitle();

} // namespace core
