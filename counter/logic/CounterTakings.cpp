/*
 * Adds up a period's takings with three queries and lays the result out as text lines. The queries
 * share the same time bounds but not the same bills: the first takes every bill, the second leaves
 * out voided ones, and the third also wants them settled. The change found by the first is needed
 * again to correct the payments of the second. The text part touches no database and prints the
 * figures it is given, so the same bounds should be passed to both functions.
 */
#include "counter/logic/CounterTakings.h"

namespace counter {

using core::Db;
using core::Money;

namespace {

QString amount(Money m)
{
    return m.toString();
}

} // namespace

CounterTakings countCounterTakings(Db& db, const QDateTime& begin, const QDateTime& end)
{
    const core::Params period{{":b", begin}, {":e", end}};
    CounterTakings t;
    // Sums of each column alone: a bill with no change recorded still counts its money.
    const core::Row bills = db.one(QStringLiteral("SELECT COUNT(*) AS n, SUM(GathTotal) AS g, SUM(Return) AS r "
                                                  "FROM XFMaster WHERE X_Date >= :b AND X_Date <= :e"),
                                   period)
                                .value();
    // A bill voided by voidCounterBill still counts here, but brings no money because its
    // GathTotal and Return were set to 0; it therefore lowers the average.
    t.bills = bills.integer(QStringLiteral("n"));
    t.change = bills.money(QStringLiteral("r"));
    // Settled 100 with 12 given back makes 88 collected.
    t.collected = bills.money(QStringLiteral("g")) - t.change;
    // The test for no bills avoids a division by zero. Halves go to the even cent: 10.05 over 2
    // bills is 5.025 and becomes 5.02.
    t.average = t.bills == 0 ? Money() : core::divHalfEven(t.collected, Money::fromInt(t.bills), 2);

    for (const core::Row& r : db.query(QStringLiteral("SELECT p.P_ID, p.PName, SUM(p.YTotal) AS total FROM XFPayList p "
                                                      "JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID "
                                                      "WHERE p.YTotal IS NOT NULL AND m.KType = 0 "
                                                      "AND m.X_Date >= :b AND m.X_Date <= :e "
                                                      "GROUP BY p.P_ID, p.PName ORDER BY p.P_ID"),
                                       period))
        t.payWays.append({r.text(QStringLiteral("P_ID")), r.text(QStringLiteral("PName")), r.money(QStringLiteral("total"))});
    // Relies on the ORDER BY P_ID above to put the right pay way first: 100 paid in it with 12
    // change shows as 88. Without any payments there is no first entry to touch.
    if (!t.payWays.isEmpty())
        t.payWays.first().total -= t.change;

    // A sum without GROUP BY gives one row even when no line matches, so value() has a row to
    // take.
    const core::Row lines = db.one(QStringLiteral("SELECT SUM(d.Amount) AS a, SUM(d.FeiAmount) AS f, SUM(d.TuiAmount) AS r, "
                                                  "SUM(d.Total) AS s FROM XFDetail d "
                                                  "JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                                  "WHERE m.isFinish = 1 AND m.KType = 0 "
                                                  "AND m.X_Date >= :b AND m.X_Date <= :e"),
                                   period)
                                .value();
    // Portions are kept as Money for its decimals, not as an amount: 10 sold, 1 given away and 2
    // returned leave 7.
    t.portions = lines.money(QStringLiteral("a")) - lines.money(QStringLiteral("f")) - lines.money(QStringLiteral("r"));
    t.sales = lines.money(QStringLiteral("s"));
    return t;
}

QStringList takingsSummaryLines(const CounterTakings& t, const QDateTime& begin, const QDateTime& end,
                                const QDateTime& queried, const QString& operatorName)
{
    const QString rule = QStringLiteral("----------------------");
    const auto when = [](const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    QStringList out{QStringLiteral("     【营业收入】"),
                    rule,
                    QStringLiteral("营业时间:"),
                    QStringLiteral("从 ") + when(begin),
                    QStringLiteral("到 ") + when(end),
                    rule,
                    QStringLiteral("查询时间:"),
                    when(queried),
                    QStringLiteral("查询操作员:"),
                    operatorName,
                    QString(),
                    QString(),
                    rule,
                    QStringLiteral("【收款情况】"),
                    QStringLiteral("收单总数:  ") + QString::number(t.bills),
                    QStringLiteral("收单总额:  ") + amount(t.collected),
                    QStringLiteral("每单平均消费:  ") + amount(t.average),
                    QStringLiteral(" -收款明细-")};
    // The number of lines varies with the pay ways, which is why the analysis block is appended
    // after this loop.
    for (const PayWayTakings& p : t.payWays)
        out << p.PName + QStringLiteral(":    ") + amount(p.total);
    out << QString() << QString() << rule << QStringLiteral("【营业分析】")
        << QStringLiteral("出品总数量:  ") + amount(t.portions) << QStringLiteral("出品总金额:  ") + amount(t.sales)
        << QString() << QStringLiteral("让利金额:  ") + amount(t.concession());
    return out;
}

} // namespace counter
