// Showing numbered messages and the refusals that logic throws.
#pragma once
#include "core/logic/Messages.h"

#include <QString>

namespace core {

class UserError;

// Numbered messages of the back office. The text comes from "language.ini" (a number the
// file lacks shows as the number and is added to the file). With `ask` the box offers
// "确定" and the answer is true only when it was chosen; without it the box is a notice
// and the answer is always false. The front desks' copies ask Yes/No and show their
// notices with OK; every box goes through the prompter of the program's services.
bool ShowMsg(const QString& number, bool ask = false, ProgramKind program = ProgramKind::Corvane);
bool ShowMsg(int number, bool ask = false, ProgramKind program = ProgramKind::Corvane);

// The front desks' message box with a literal text, where the back office shows numbers:
// with `withOK` a question answered by "确定", without it a notice (always false).
bool ShowDlg(const QString& text, bool withOK);

// A refusal as the operator sees it: a numbered one as its message is shown by ShowMsg, any
// other as a warning. The refusal display that the programs install in their services.
void showRefusal(const UserError& refusal, ProgramKind program);

// The input boxes show their messages by number through the services' numbered-message
// display (the back office's message routine). Without one the number itself is shown as
// a warning, as the message routine does for a number that has no text.
void showNumberedMessage(int number);

} // namespace core
