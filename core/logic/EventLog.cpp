#include "core/logic/EventLog.h"

#include "core/logic/Language.h"

namespace core {

namespace {
// Empty texts are stored as empty texts, not as NULL, so the log viewer's filters on them
// see every row.
QString stored(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

QString logActionName(int action)
{
    if (action < kLogActionFirst || action > kLogActionLast)
        return QString();
    return GetLanguageText(QString::number(101 + action));
}

void WriteLog(Db& db, const LogContext& ctx, int tag, int action, const QString& extra,
              const QString& number, const QString& arg, const QString& screen)
{
    if (!ctx.isLog)
        return;
    const QString text = formatMessage(GetLanguageText(number), arg);
    db.exec(QStringLiteral("INSERT INTO S_Log (Operator, FrmName, Log, Log1, Tag, sType) "
                           "VALUES (:op, :frm, :log, :log1, :tag, :stype)"),
            {{QStringLiteral(":op"), stored(ctx.UName)},
             {QStringLiteral(":frm"), stored(screen)},
             {QStringLiteral(":log"), stored(text)},
             {QStringLiteral(":log1"), stored(extra)},
             {QStringLiteral(":tag"), tag},
             {QStringLiteral(":stype"), stored(logActionName(action))}});
}

} // namespace core
