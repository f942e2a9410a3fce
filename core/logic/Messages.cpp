/*
 * Fetches numbered message texts from the language section and wraps them as UserError; the
 * integer form of `numbered` goes through the text form, so both read alike.
 */
#include "core/logic/Messages.h"

#include "core/logic/Errors.h"

namespace core {

QString messageBoxTitle()
{
    return QStringLiteral("信息提示");
}

QString messageText(const QString& number, ProgramKind program)
{
    return GetLanguageText(QString::fromLatin1(kMessageSection), number, program);
}

UserError UserError::numbered(const QString& number, ProgramKind program)
{
    return UserError(messageText(number, program), number);
}

UserError UserError::numbered(int number, ProgramKind program)
{
    return numbered(QString::number(number), program);
}

} // namespace core
