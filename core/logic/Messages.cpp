#include "core/logic/Messages.h"

#include "core/logic/Errors.h"

namespace core {

QString messageBoxTitle()
{
    return QStringLiteral("信息提示");
}

QString MessageText(const QString& number, ProgramKind program)
{
    return GetLanguageText(QString::fromLatin1(kMessageSection), number, program);
}

UserError UserError::numbered(const QString& number, ProgramKind program)
{
    return UserError(MessageText(number, program), number);
}

UserError UserError::numbered(int number, ProgramKind program)
{
    return numbered(QString::number(number), program);
}

} // namespace core
