#include "core/logic/Messages.h"

#include "core/logic/Prompter.h"

namespace core {

QString messageBoxTitle()
{
    return QStringLiteral("信息提示");
}

namespace {

bool showText(const QString& text, bool ask, const QString& title)
{
    if (ask)
        return prompter().confirm(text, title);
    prompter().message(Prompter::Kind::Info, text, title);
    return false;
}

} // namespace

bool ShowMsg(const QString& number, bool ask, ProgramKind program)
{
    const QString text = GetLanguageText(QString::fromLatin1(kMessageSection), number, program);
    // The front desks use the main window's own box, which carries the program's title.
    return showText(text, ask, program == ProgramKind::Corvane ? messageBoxTitle() : QString());
}

bool ShowMsg(int number, bool ask, ProgramKind program)
{
    return ShowMsg(QString::number(number), ask, program);
}

bool ShowDlg(const QString& text, bool withOK)
{
    return showText(text, withOK, messageBoxTitle());
}

} // namespace core
