// Showing numbered messages, the refusals that logic throws and the outcome of a save (1029/1030).
#pragma once
#include "core/logic/Messages.h"

#include <QString>
#include <functional>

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

// What became of a save run through guardedSave.
enum class SaveOutcome {
    Saved,     // ran through
    Failed,    // the database failed it: message 1030 was shown
    Stopped,   // a refusal or another error, shown by the handler guard
};
// Whether a save that ran through says so (1029) or only a failure is told.
enum class SaveNotice { SavedAndFailed, FailedOnly };

// Runs a save beside the handler guard (core/logic/Guard.h) and tells the operator its
// outcome: message 1029 when it ran through, 1030 when the database failed (the save's
// transaction kept nothing, the screen keeps what was entered; the driver's text goes to
// the program's error log). A refusal shows its own text and no number, since it says what
// to change; any other error goes to the application error handler as in guarded().
SaveOutcome guardedSave(const std::function<void()>& save, ProgramKind program = ProgramKind::Corvane,
                        SaveNotice notice = SaveNotice::SavedAndFailed);

} // namespace core
