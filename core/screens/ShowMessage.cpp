/*
 * Turns message numbers, literal texts and refusals into boxes, and reports how a save ended.
 * ShowMsg, ShowDlg and numbered refusals all end in showText, while refusals without a number go
 * to showWarning. guardedSave handles database errors itself and leaves every other exception to
 * guarded.
 */
#include "core/screens/ShowMessage.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/StartUp.h"

namespace core {

namespace {

bool showText(const QString& text, bool ask, const QString& title)
{
    if (ask)
        return prompter().confirm(text, title);
    prompter().message(Prompter::Kind::Info, text, title);
    return false;
}

// The front desks use the main window's own box, which carries the program's title.
QString titleOf(ProgramKind program)
{
    return program == ProgramKind::Corvane ? messageBoxTitle() : QString();
}

} // namespace

bool ShowMsg(const QString& number, bool ask, ProgramKind program)
{
    return showText(messageText(number, program), ask, titleOf(program));
}

bool ShowMsg(int number, bool ask, ProgramKind program)
{
    return ShowMsg(QString::number(number), ask, program);
}

bool ShowDlg(const QString& text, bool withOK)
{
    return showText(text, withOK, messageBoxTitle());
}

void showRefusal(const UserError& refusal, ProgramKind program)
{
    // A numbered refusal already carries its text, so the number only selects the kind of box and
    // is not looked up again.
    if (refusal.messageNumber().isEmpty())
        showWarning(refusal.text());
    else
        showText(refusal.text(), false, titleOf(program));
}

void showNumberedMessage(int number)
{
    if (const NumberedMessageHandler show = services().numberedMessage)
        show(number);
    else
        showWarning(QString::number(number));
}

SaveOutcome guardedSave(const std::function<void()>& save, ProgramKind program, SaveNotice notice)
{
    bool dbFailed = false;
    const bool ran = guarded([&] {
        // DbError is caught inside the guarded call so that it does not reach the general error
        // handler, which would show the driver's text.
        try {
            save();
        } catch (const DbError& e) {
            dbFailed = true;
            // A log that cannot be written must not hide the failure itself.
            try {
                writeErrorLog(program, e.text());
            } catch (...) {
            }
        }
    });
    // The lambda returned normally after a database error, so guarded counts it as run. This test
    // must come before the others, or the failure would be announced as saved.
    if (dbFailed) {
        ShowMsg(1030, false, program);
        return SaveOutcome::Failed;
    }
    if (!ran)
        return SaveOutcome::Stopped;
    // With FailedOnly a success shows nothing, but the caller still gets Saved.
    if (notice == SaveNotice::SavedAndFailed)
        ShowMsg(1029, false, program);
    return SaveOutcome::Saved;
}

} // namespace core
