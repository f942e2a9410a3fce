// The takings of a span of time, for all cashiers or one: the bills, the sums per pay way, the summary figures and what the takings print shows.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace tableservice {

// A typed time of day ("HH:MM:SS", or "HH:MM") on a date. Anything else is refused with a
// message that names the field, so a mistyped time never widens or empties the takings.
QDateTime takingsTime(const QDate& date, const QString& typed, const QString& fieldName);

// The cashier of the takings: bills are matched by the cashier's key or by the name
// written on them.
struct TakingsCashier
{
    qint64 U_ID = 0;
    QString UName;
};

// From (included) to (excluded).
struct TakingsRange
{
    QDateTime from;
    QDateTime to;
    std::optional<TakingsCashier> cashier;
};

// The range of the typed fields: an empty from-date is refused (1083), the times are
// checked as takingsTime does.
TakingsRange takingsRange(const QDate& fromDate, const QString& fromTime, const QDate& toDate,
                          const QString& toTime, const std::optional<TakingsCashier>& cashier);

// "日期:[..]到[..] 时间:..--.. " and the cashier when one is picked.
QString takingsCaption(const QDate& fromDate, const QDate& toDate, const QString& fromTime,
                       const QString& toTime, const std::optional<TakingsCashier>& cashier);

// The times a meal period puts into the fields: its begin and end as "HH:mm:00" and the
// to-date, which is the day after the from-date for a period that ends the next day
// ("次日"). Nothing for an unknown period.
struct MealPeriodTimes
{
    QString fromTime;
    QDate toDate;
    QString toTime;
};
std::optional<MealPeriodTimes> takingsMealPeriod(core::Db& db, qint64 key, const QDate& fromDate);

// The bills paid in the range, and those opened in it and never taken to the checkout.
core::Rows loadTakingsBills(core::Db& db, const TakingsRange& range);

// The filters of the loaded list.
enum class TakingsListFilter { All, Finished, Open, OnAccount, WalkOutOrVoid, Tip, Change };
bool takingsBillShown(const core::Row& bill, TakingsListFilter filter);
core::Rows filterTakingsBills(const core::Rows& bills, TakingsListFilter filter);

// One line per pay way of the paid normal bills; the change of the range is taken off the
// first way's line.
struct PayWayTakings
{
    QString P_ID;
    QString PName;
    core::Money Rate;
    core::Money YTotal;   // "原币额"
    core::Money PTotal;
};
QList<PayWayTakings> loadTakingsPayWays(core::Db& db, const TakingsRange& range);

struct TakingsSummary
{
    int closedCount = 0;          // 已结单数
    core::Money closedTotal;      // 结单金额
    core::Money writtenOff;       // 让利总价
    core::Money tips;             // 小费总价
    int openCount = 0;            // 未结单数
    core::Money openTotal;        // 未结金额
    core::Money onAccount;        // 挂账金额
    core::Money walkOutOrVoid;    // 跑单作废
    core::Money deposits;         // 订金金额
    core::Money received;         // 实收金额
    int orderCount() const { return closedCount + openCount; }   // 点单总数
};
TakingsSummary loadTakingsSummary(core::Db& db, const TakingsRange& range);

// The variables of the takings print: label1 to label11, FindTime and gathman.
QHash<QString, QVariant> takingsPrintVariables(const TakingsSummary& s, const QString& caption,
                                               const std::optional<TakingsCashier>& cashier);

} // namespace tableservice
