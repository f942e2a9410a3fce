// The six fixed sales reports: each is one statement (or two) over the period's bills and a build of its rows from what they read, so a screen reads in the background and a test reads at once.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "core/logic/Money.h"
#include "core/logic/Statement.h"
#include "reports/logic/ReportCentre.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace reports {

// The fixed report forms by the numeric value of their RepCenter code.
enum FixedReportCode {
    kTimeSale = 206,
    kDateSale = 207,
    kMonthSale = 214,
    kSaleCollect = 302,
    kSaleStatistics = 303,
    kDishEvaluation = 304,
};

// What a run shows: the report's rows, and for the summary its two side tables.
struct FixedResult
{
    core::GridRows main;
    core::GridRows byDepartment;   // 302: depCName, Amount, YTotal, Total
    core::GridRows byType;         // 302: TName, Amount, YTotal, Total
};

// The statements of one run, read in this order, and how their rows become the result.
struct FixedRun
{
    QList<core::Statement> statements;
    std::function<FixedResult(const QList<core::GridRows>&)> build;
};

// Reads the statements on `db` and builds the result (tests, the benchmark).
FixedResult runFixedReport(core::Db& db, const FixedRun& run);

// The column template of the series reports and the summary's key figures (Rep_Tmp).
QStringList repTmpFields();

// 206: 24 div `hours` slots of `day` (hours forced into 1..24), over the bills opened in
// them: T1 the slot, T2 guests, T3 bills, T4 minutes at table div 24 (days × 60), T5
// sales, T6 total, T7 takings, T8 total per guest; "0" in a slot without bills.
FixedRun timeSaleRun(const QDate& day, int hours);
// 207: one row per day from `from` to `to`, over the bills paid from the day's `fromTime`
// to its `toTime` (of the next day with `nextDay`, "次日"). Refused with 1082 when `from`
// is after `to`.
FixedRun dateSaleRun(const QDate& from, const QDate& to, const QString& fromTime, const QString& toTime,
                     bool nextDay);
// 214: one row per month from the month of `from` to that of `to`, across years, over the
// bills paid from its first day's `fromTime` to its last day's `toTime`. 1082 as above.
FixedRun monthSaleRun(const QDate& from, const QDate& to, const QString& fromTime, const QString& toTime);
// 302: the nine key figures of the bills opened in the period, and the lines' sums by
// kitchen department and by dish type.
FixedRun saleCollectRun(const ReportPeriod& period);

// 303's groupings and the grid dictionary key of each.
enum class SaleGrouping { Dish, DishType, Department };
QString saleGroupingKey(SaleGrouping g);
// 303: quantities and amounts of the lines of the bills opened in the period, per dish,
// per dish type and dish, or per department and dish.
FixedRun saleStatisticsRun(const ReportPeriod& period, SaleGrouping grouping);
// 304: per dish its net quantity, line total, shares of quantity and amount, gross profit
// and its share.
FixedRun dishEvaluationRun(const ReportPeriod& period);
// 304's "查询": the rows whose C_ID contains `code` and whose C_Name contains `name` (an
// empty box tests nothing).
core::GridRows filterDishEvaluation(const core::GridRows& rows, const QString& code, const QString& name);

// A cell of a result by field name (tests and screens).
QVariant cellOf(const core::GridRows& rows, int row, const QString& field);

} // namespace reports
