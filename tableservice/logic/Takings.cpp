/*
 * Turns a typed span of time and an optional cashier into the bill list, the sums per pay way and
 * the summary figures of the takings, all read from the database and never written. The typed
 * fields become one half-open range, and small helpers turn that range into SQL text and bound
 * values, so the paid-bill queries agree on which bills count. The figures are then handed on as
 * named variables for the print. Text and values must come from the same range, because the
 * cashier placeholders exist only when a cashier is set.
 */
#include "tableservice/logic/Takings.h"

#include "core/logic/Errors.h"
#include "core/logic/GridFormat.h"
#include "tableservice/logic/TableRoutines.h"

#include <QRegularExpression>

namespace tableservice {

using core::Db;
using core::Money;
using core::Params;
using core::Row;
using core::Rows;
using core::UserError;

namespace {

// The cashier condition on a table's GathUID and GathName, with its values.
struct CashierCondition
{
    // Starts with " AND", so it can only follow a condition that is already there; empty when no
    // cashier is picked.
    QString sql;
    Params params;
};

// The key or the name is enough for a match. The columns carry no table prefix and the text is
// used on XFMaster and on C_Order alike, so both tables need GathUID and GathName.
CashierCondition cashierCondition(const TakingsRange& range)
{
    if (!range.cashier)
        return {};
    return {QStringLiteral(" AND (GathUID = :uid OR GathName = :uname)"),
            {{QStringLiteral(":uid"), range.cashier->U_ID}, {QStringLiteral(":uname"), range.cashier->UName}}};
}

// Binds the cashier values only when the condition text names them. A statement run with these
// values therefore has to contain the cashier text as well as :from and :to.
Params rangeParams(const TakingsRange& range)
{
    Params p{{QStringLiteral(":from"), range.from}, {QStringLiteral(":to"), range.to}};
    p += cashierCondition(range).params;
    return p;
}

// Bills paid in the range (the checkout time), cashier applied.
QString paidInRange(const TakingsRange& range)
{
    // A bill without a checkout time drops out, since a comparison with NULL is not true. The end
    // is excluded, so adjoining ranges never count a bill twice.
    return QStringLiteral("GathDate >= :from AND GathDate < :to") + cashierCondition(range).sql;
}

// A missing KType counts as 0, so such bills stay among the normal ones.
const QString kNormal = QStringLiteral("COALESCE(KType, 0) = 0");
const QString kClosed = QStringLiteral("isFinish = 1");

} // namespace

// The pattern checks only the shape and QTime checks the values: "8:30" becomes 08:30:00, while
// "24:00" fits the pattern but is no valid time and is refused. An invalid date ends in the same
// message.
QDateTime takingsTime(const QDate& date, const QString& typed, const QString& fieldName)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*$"));
    const QRegularExpressionMatch m = shape.match(typed);
    const QTime t = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                                         m.captured(3).isEmpty() ? 0 : m.captured(3).toInt())
                                 : QTime();
    if (!date.isValid() || !t.isValid())
        throw UserError(QStringLiteral("%1“%2”不是正确的时间，请按 时:分:秒 输入，例如 08:30:00。").arg(fieldName, typed.trimmed()));
    return QDateTime(date, t);
}

TakingsRange takingsRange(const QDate& fromDate, const QString& fromTime, const QDate& toDate, const QString& toTime,
                          const std::optional<TakingsCashier>& cashier)
{
    if (!fromDate.isValid())
        throw UserError::numbered(1083);
    TakingsRange r;
    r.from = takingsTime(fromDate, fromTime, QStringLiteral("开始时间"));
    // An empty to-date means the from-date, so a single day needs only one date typed.
    r.to = takingsTime(toDate.isValid() ? toDate : fromDate, toTime, QStringLiteral("结束时间"));
    r.cashier = cashier;
    return r;
}

QString takingsCaption(const QDate& fromDate, const QDate& toDate, const QString& fromTime, const QString& toTime,
                       const std::optional<TakingsCashier>& cashier)
{
    const QString day = QStringLiteral("yyyy-MM-dd");
    QString s = QStringLiteral("日期:[") + fromDate.toString(day) + QStringLiteral("]到[") + toDate.toString(day) +
                QStringLiteral("] ") + QStringLiteral("时间:") + fromTime + QStringLiteral("--") + toTime + QStringLiteral(" ");
    if (cashier)
        s += QStringLiteral("收银员:") + cashier->UName;
    return s;
}

// The begin and end come from GetShiftTimes, which succeeds only for exactly one row; the type
// that decides the to-date takes a second query. The latest-arrival time is fetched along with
// them but not used.
std::optional<MealPeriodTimes> takingsMealPeriod(Db& db, qint64 key, const QDate& fromDate)
{
    QString begin, end, order;
    if (!GetShiftTimes(db, key, begin, end, order))
        return std::nullopt;
    const QString type = db.scalar(QStringLiteral("SELECT B_Type FROM B_BC WHERE Aut_ID = :k"), {{":k", key}}).toString();
    // The fields take the minutes of the period; its seconds start at zero.
    auto minutes = [](const QString& t) { return t.isEmpty() ? t : t.left(5) + QStringLiteral(":00"); };
    // A begin of "17:30:20" goes into the field as "17:30:00", and an empty time stays empty. With
    // type "次日" and a from-date on the 5th, the to-date is the 6th.
    return MealPeriodTimes{minutes(begin), type.trimmed() == QStringLiteral("次日") ? fromDate.addDays(1) : fromDate,
                           minutes(end)};
}

// A bill is placed by its checkout time, and by its opening time only while it has none. One
// opened before the range but paid in it is listed; one opened in it but paid later is not. The
// outer brackets keep the cashier condition applied to both halves of the OR.
Rows loadTakingsBills(Db& db, const TakingsRange& range)
{
    const CashierCondition c = cashierCondition(range);
    return db.query(QStringLiteral("SELECT Aut_ID, isFinish, BNo, R_ID, R_Name, X_ID, X_Date, GathDate, MNum, XFTotal, "
                                   "Total, GathTotal, Return, NoGath, isGD, KType, iGathType, C_Name, GathName "
                                   "FROM XFMaster WHERE ((GathDate >= :from AND GathDate < :to) "
                                   "OR (GathDate IS NULL AND X_Date >= :from AND X_Date < :to))") +
                        c.sql + QStringLiteral(" ORDER BY X_Date, Aut_ID"),
                    rangeParams(range));
}

bool takingsBillShown(const Row& bill, TakingsListFilter filter)
{
    switch (filter) {
    case TakingsListFilter::All:
        return true;
    case TakingsListFilter::Finished:
        return bill.integer(QStringLiteral("isFinish")) == 1;
    case TakingsListFilter::Open:
        return bill.integer(QStringLiteral("isFinish")) == 0;
    case TakingsListFilter::OnAccount:
        return bill.integer(QStringLiteral("isGD")) == 1;
    case TakingsListFilter::WalkOutOrVoid:
        // Walk-outs (2) are listed with the voided and merged bills (1).
        return bill.integer(QStringLiteral("KType")) != 0;
    case TakingsListFilter::Tip:
        return bill.integer(QStringLiteral("iGathType")) == 2;
    case TakingsListFilter::Change:
        // The exact opposite of Tip: whatever is not marked 2 is listed, whether or not any change
        // was given.
        return bill.integer(QStringLiteral("iGathType")) != 2;
    }
    return true;
}

Rows filterTakingsBills(const Rows& bills, TakingsListFilter filter)
{
    Rows out;
    for (const Row& b : bills)
        if (takingsBillShown(b, filter))
            out << b;
    return out;
}

// The rate is part of the grouping, so one pay way taken at two rates gives two lines. The order
// by P_ID also decides which line the change is taken from.
QList<PayWayTakings> loadTakingsPayWays(Db& db, const TakingsRange& range)
{
    // Only a bill still paid: one re-opened since keeps its pay rows until it is settled
    // again, and they are no takings meanwhile.
    const Rows rows = db.query(
        QStringLiteral("SELECT P_ID, PName, Rate, SUM(YTotal) AS y, SUM(PTotal) AS p FROM XFPayList WHERE PTotal > 0 "
                       "AND XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE ") +
            kNormal + QStringLiteral(" AND ") + kClosed + QStringLiteral(" AND ") + paidInRange(range) +
            QStringLiteral(") GROUP BY P_ID, PName, Rate ORDER BY P_ID, PName, Rate"),
        rangeParams(range));
    QList<PayWayTakings> out;
    for (const Row& r : rows)
        out << PayWayTakings{r.text(QStringLiteral("P_ID")), r.text(QStringLiteral("PName")), r.money(QStringLiteral("Rate")),
                             r.money(QStringLiteral("y")), r.money(QStringLiteral("p"))};
    // Without pay rows there is no first line to take the change from.
    if (!out.isEmpty()) {
        // The pay rows hold what was handed over; the change went back from the first way.
        const Money change = Money::fromVariant(db.scalar(
            QStringLiteral("SELECT SUM(Return) FROM XFMaster WHERE ") + kNormal + QStringLiteral(" AND ") + kClosed +
                QStringLiteral(" AND ") + paidInRange(range),
            rangeParams(range)));
        // With lines of 500 and 200 and change of 30, the result is 470 and 200.
        out.first().YTotal -= change;
        out.first().PTotal -= change;
    }
    return out;
}

// Each figure has its own query, since the conditions differ: closed bills, tips, on-account and
// voided bills go by checkout time, open bills by opening time and deposits by their own date.
// KType other than 0 is kept out of all bill figures except walkOutOrVoid.
TakingsSummary loadTakingsSummary(Db& db, const TakingsRange& range)
{
    const Params p = rangeParams(range);
    const QString paid = paidInRange(range);
    TakingsSummary s;

    const auto closed = db.one(QStringLiteral("SELECT COUNT(*) AS n, SUM(Total) AS total, SUM(NoGath) AS noGath, "
                                              "SUM(GathTotal) AS gath, SUM(Return) AS ret FROM XFMaster WHERE ") +
                                   kNormal + QStringLiteral(" AND ") + kClosed + QStringLiteral(" AND ") + paid,
                               p);
    // An aggregate without GROUP BY returns one row even when no bill matches, so the result can
    // be read without a check.
    s.closedCount = int(closed->integer(QStringLiteral("n")));
    s.closedTotal = closed->money(QStringLiteral("total"));
    s.writtenOff = closed->money(QStringLiteral("noGath"));
    const Money netReceived = closed->money(QStringLiteral("gath")) - closed->money(QStringLiteral("ret"));

    s.tips = Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(Return) FROM XFMaster WHERE ") + kNormal +
                                              QStringLiteral(" AND ") + kClosed + QStringLiteral(" AND iGathType = 2 AND ") + paid,
                                          p));

    // Open bills are not searched by checkout time, so the cashier condition is added here by
    // itself instead of coming with the paid text.
    const CashierCondition c = cashierCondition(range);
    const auto open = db.one(QStringLiteral("SELECT COUNT(*) AS n, SUM(Total) AS total FROM XFMaster WHERE ") + kNormal +
                                 QStringLiteral(" AND COALESCE(isFinish, 0) = 0 AND X_Date >= :from AND X_Date < :to") + c.sql,
                             p);
    s.openCount = int(open->integer(QStringLiteral("n")));
    s.openTotal = open->money(QStringLiteral("total"));

    // The on-account close records its cashier and time like a payment, so these are the
    // bills the cashier put on account in the range.
    s.onAccount = Money::fromVariant(db.scalar(
        QStringLiteral("SELECT SUM(Total) FROM XFMaster WHERE ") + kNormal + QStringLiteral(" AND isGD = 1 AND ") + paid, p));
    s.walkOutOrVoid = Money::fromVariant(
        db.scalar(QStringLiteral("SELECT SUM(Total) FROM XFMaster WHERE KType IN (1, 2) AND ") + paid, p));

    // A refunded deposit is stored with IOType -1; an empty kind is a deposit taken.
    for (const Row& r : db.query(QStringLiteral("SELECT DPay, IOType FROM C_Order WHERE ODate >= :from AND ODate < :to") + c.sql, p)) {
        // The kind serves as the sign: 200 taken and 50 refunded add up to 150.
        const qint64 kind = r.isNull(QStringLiteral("IOType")) ? 1 : r.integer(QStringLiteral("IOType"));
        s.deposits += r.money(QStringLiteral("DPay")) * kind;
    }
    // Tips sit in Return and were subtracted with the change, so they are added back. A bill paid
    // with 100 and a Return of 12 gives 88 when the 12 is change, but 88 + 12 = 100 when it is a
    // tip.
    s.received = netReceived + s.tips + s.deposits;
    return s;
}

QHash<QString, QVariant> takingsPrintVariables(const TakingsSummary& s, const QString& caption,
                                               const std::optional<TakingsCashier>& cashier)
{
    QHash<QString, QVariant> v;
    const QString labels[] = {QString::number(s.orderCount()), QString::number(s.closedCount), QString::number(s.openCount),
                              core::formatYuan(s.deposits),    core::formatYuan(s.closedTotal), core::formatYuan(s.openTotal),
                              core::formatYuan(s.onAccount),   core::formatYuan(s.tips),        core::formatYuan(s.writtenOff),
                              core::formatYuan(s.walkOutOrVoid), core::formatYuan(s.received)};
    // The position in the array is the label's number, from label1 for the order count to label11
    // for the amount received. Inserting or moving an entry shifts the figures on the print, and
    // the loop bound must match the array's length.
    for (int i = 0; i < 11; ++i)
        v.insert(QStringLiteral("label%1").arg(i + 1), labels[i]);
    v.insert(QStringLiteral("FindTime"), caption);
    v.insert(QStringLiteral("gathman"), cashier ? cashier->UName : QString());
    return v;
}

} // namespace tableservice
