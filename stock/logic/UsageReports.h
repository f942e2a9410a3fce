// The material-usage reports over the costed rows: what the sold dishes used by dish category or kitchen department, the kitchens' requisitions against that usage, and goods short of their minimum or over their maximum stock.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "core/logic/Statement.h"
#include "core/logic/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace stock {

// What a usage report reads: the bills opened between the two days, both included, and
// (when not empty) only dishes whose code begins with `dishCode`, taken literally.
struct UsageQuery
{
    QDate from;
    QDate to;
    QString dishCode;
};

// How the summary groups its rows beside dish and material: by the dish's category or by
// the kitchen department that cooked it.
enum class UsageGrouping { Category, Department };

// One costed row (detail) or one group of them (summary). The dish's quantity, price and
// total are empty on rows without a dish name; `X_Date` is invalid in a summary.
struct UsageLine
{
    QDateTime X_Date;
    qint64 category = 0;            // B_ChuPinTypeAut_ID
    QString DepCName;
    QString CC_ID;
    QString CC_Name;
    QString Unit;
    std::optional<core::Money> CAmount;
    std::optional<core::Money> SPrice;      // a summary's: the average, two places
    std::optional<core::Money> Total;
    QString G_ID;
    QString G_Name;
    QString G_Unit;
    core::Money GAmount;
    std::optional<core::Money> Price;       // the material's cost price today (a summary's: average)
    core::Money CTotal;                     // GAmount × Price, summed in a summary
};

// The costed rows of the query, in the order the bills were opened: read here, or by a
// screen's background read of the statement and turned into lines by usageLines.
QList<UsageLine> readUsageDetail(core::Db& db, const UsageQuery& query);
core::Statement usageDetailStatement(const UsageQuery& query);
QList<UsageLine> usageLines(const core::GridRows& rows);
// The category report's detail shows no dish code either on rows without a dish name.
void blankNamelessDishCodes(QList<UsageLine>& detail);
// The detail grouped by the grouping, dish and material: quantities and totals summed,
// prices averaged over the rows that have one (from the exact sum and count, to two places
// half to even); ordered by the dish name descending.
QList<UsageLine> summariseUsage(const QList<UsageLine>& detail, UsageGrouping grouping);

// The kitchen department a node of a department tree names: the text after "]" (the whole
// text without one); empty for the root "全部", which keeps every row.
QString departmentOfNode(const QString& nodeText);
// Whether a row of `department` belongs to the node (always for the root).
bool inDepartmentNode(const QString& department, const QString& nodeText);

// One kitchen department's requisitions of one goods on one day against what the costed
// sales used of it that day. Quantities are in the goods' first unit.
struct RequisitionUse
{
    qint64 department = 0;
    QString DepCName;
    QDate BDate;
    qint64 goods = 0;
    QString BG_ID;
    QString BG_Name;
    QString Unit_1;
    core::Money BAmount;        // requisitioned less returned
    core::Money GAmount;        // used
    core::Money SAmount;        // left: BAmount − GAmount
};
// Per department, day and goods of the audited, not reversed requisitions and kitchen
// returns dated between the two days (both included); usage without a requisition of its
// department, goods and day is not listed. Ordered by department, day and goods code.
QList<RequisitionUse> readRequisitionUse(core::Db& db, const QDate& from, const QDate& to);
// The analysis page's filter: the tree's department node and the typed beginning of the
// goods code, both at once.
bool requisitionShown(const RequisitionUse& row, const QString& departmentNode, const QString& goodsCode);

// A stock row outside its goods' limit: the quantity on hand in the first unit, the limit
// (minimum or maximum) and how far beyond it the stock is.
struct StockLimitRow
{
    QString S_ID;
    QString S_Name;
    QString C_ID;
    QString C_Name;
    QString Unit1;
    core::Money StoreSum;
    core::Money Limit;
    core::Money Amount;
};
// Stock below a minimum above 0 (Amount the shortfall), in store and goods order.
QList<StockLimitRow> readStockShortfalls(core::Db& db);
// Stock above a maximum above 0 (Amount the excess), in store and goods order.
QList<StockLimitRow> readStockExcess(core::Db& db);

} // namespace stock
