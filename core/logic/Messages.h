#pragma once
#include "core/logic/Language.h"

#include <QString>

namespace core {

// Numbered messages of the back office. The text comes from "language.ini" (a number the
// file lacks shows as the number and is added to the file). With `ask` the box offers
// "确定" and the answer is true only when it was chosen; without it the box is a notice
// and the answer is always false. The front desks' copies ask Yes/No and show their
// notices with OK; every box goes through the installed prompter.
bool ShowMsg(const QString& number, bool ask = false, ProgramKind program = ProgramKind::Corvane);
bool ShowMsg(int number, bool ask = false, ProgramKind program = ProgramKind::Corvane);

// The front desks' message box with a literal text, where the back office shows numbers:
// with `withOK` a question answered by "确定", without it a notice (always false).
bool ShowDlg(const QString& text, bool withOK);

// The title of the back office's message box.
QString messageBoxTitle();

} // namespace core
