#include "core/logic/BillNo.h"

#include <QRegularExpression>
#include <QStringList>

namespace core {

namespace {

// Counters for one kind are taken by a single UPDATE ... RETURNING: the row lock (the
// write lock on SQLite) is held until the surrounding transaction ends, and the daily
// restart is decided on the row as it stands at that moment, not as an earlier read saw it.
QString advanceSql(bool evenWhenOff)
{
    return QStringLiteral(
               "UPDATE D_BID SET LastID = CASE WHEN isPerDate = 1 AND (uDate IS NULL "
               "OR uDate < :dayStart OR uDate >= :dayEnd) THEN 1 ELSE COALESCE(LastID, 0) + 1 END, "
               "uDate = :dayStart WHERE BillType = :key%1 "
               "RETURNING LastID, Prex, isOperator, isYear, isDate, iLen")
        .arg(evenWhenOff ? QString() : QStringLiteral(" AND isUse = 1"));
}

QString buildNumber(const Row& rule, const BillNoContext& ctx, const QDate& today)
{
    QString no = rule.text(QStringLiteral("Prex"));
    if (rule.flag(QStringLiteral("isOperator")))
        no += QString::number(ctx.U_ID);
    if (rule.flag(QStringLiteral("isYear")))
        no += today.toString(QStringLiteral("yy"));
    if (rule.flag(QStringLiteral("isDate")))
        no += today.toString(QStringLiteral("MMdd"));
    const qint64 counter = rule.integer(QStringLiteral("LastID"));
    const int width = qMax(0, int(rule.integer(QStringLiteral("iLen"))));
    // A counter longer than the width keeps all its digits.
    no += QStringLiteral("%1").arg(counter, width, 10, QLatin1Char('0'));
    return no;
}

} // namespace

bool billNoAlwaysNumbered(const QString& key)
{
    static const QStringList kinds{QStringLiteral("XFMaster"), QStringLiteral("XFMasterWF"),
                                   QStringLiteral("KCMaster"), QStringLiteral("C_GuaZhang")};
    if (kinds.contains(key, Qt::CaseInsensitive))
        return true;
    // Stock documents join their lines and stock history by number as well.
    static const QRegularExpression stockKind(QStringLiteral("^BillMaster[0-9]+$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return stockKind.match(key).hasMatch();
}

QString GetBillNo(Db& db, const QString& key, const QString& field, int mode, const BillNoContext& ctx)
{
    const QDate today = ctx.today.isValid() ? ctx.today : db.serverNow().date();
    const QDateTime dayStart = today.startOfDay();
    const QDateTime dayEnd = today.addDays(1).startOfDay();

    // The names go into the collision test's text, so they must name a real table and
    // column; checked before any counter is used up.
    QString table;
    if (mode == 0)
        table = db.checkedTable(key);
    else
        table = db.checkedTable(ctx.site == BillNoSite::FrontDesk ? QStringLiteral("XFMaster")
                                                                  : QStringLiteral("BillMaster"));
    const QString column = db.checkedColumn(table, field);
    const QString collision = QStringLiteral("SELECT 1 AS hit FROM %1 WHERE %2 = :no").arg(table, column);

    const bool evenWhenOff = billNoAlwaysNumbered(key);
    const QString advance = advanceSql(evenWhenOff);
    const Params advanceParams{{":dayStart", dayStart}, {":dayEnd", dayEnd}, {":key", key}};

    Transaction tx(db);
    bool ruleAdded = false;
    // Every attempt consumes a counter value; the bound only guards against a target
    // column that can never be free (it would otherwise spin for ever).
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const auto rule = db.one(advance, advanceParams);
        if (!rule) {
            const bool exists =
                db.one(QStringLiteral("SELECT Aut_ID FROM D_BID WHERE BillType = :key"), {{":key", key}})
                    .has_value();
            if (exists || ruleAdded) {      // the rule is there and switched off
                tx.commit();
                return {};
            }
            // A kind numbered for the first time gets an empty rule (numbering off). Two
            // stations may add it at once; the unique key keeps one.
            db.exec(QStringLiteral("INSERT INTO D_BID (BillType, LastID, uDate) VALUES (:key, 0, :day) "
                                   "ON CONFLICT (BillType) DO NOTHING"),
                    {{":key", key}, {":day", dayStart}});
            ruleAdded = true;
            continue;
        }
        const QString no = buildNumber(*rule, ctx, today);
        if (!db.one(collision, {{":no", no}})) {
            tx.commit();
            return no;
        }
    }
    throw DbError(QStringLiteral("编号规则 %1 找不到空闲的编号").arg(key));
}

} // namespace core
