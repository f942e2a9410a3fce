/*
 * Fills the report centre from three constant arrays: the reports go to RepCenter, the controls of
 * their query panels to RepQuery and the columns of their grids to dit_Grid. The rows are tied
 * together by text alone. A panel control repeats the number of its report, and a column repeats
 * the table name of the report whose grid it belongs to. Nothing here compares these texts, so a
 * misspelt one yields a row that no report finds.
 */
#include "schema/reports/Seeds.h"

#include "schema/SeedRows.h"

#include <QHash>

namespace schema {

using core::Db;

namespace {

// One row of RepCenter. The query is kept in pieces, so that conditions can be put between sql and
// groupBy; the pieces left out default to empty text, which suits categories and fixed reports.
struct ReportSeed
{
    // Two digits make a category and four a report, whose first two digits are those of its
    // category: 0201 belongs to 02. It is text, so the leading zero is kept.
    const char* id;
    const char* name;
    // The entries with true carry no SQL and are identified by tableName alone; those with false
    // are either categories or reports run from their stored SQL.
    bool isFrm;
    // Also the name under which the report's columns are looked for in dit_Grid. Empty for a
    // category, which has no grid.
    const char* tableName;
    // Read as Latin-1, so it must stay plain ASCII; Chinese text in it would be garbled.
    const char* sql = "";
    // Needs the alias used in sql, as in m.GathDate. It must be empty text and not null when there
    // is no date, because the first character is read to set isDate.
    const char* dateField = "";
    const char* groupBy = "";
    const char* orderBy = "";
    // Only the bill list has one: BNo, which its SELECT also returns as a column.
    const char* detailKey = "";
};

// A query-panel control of a seeded report.
struct PanelSeed
{
    // The number of the report the control belongs to.
    const char* id;
    // Starts again at 1 for each report.
    int order;
    // In these rows type 4 is the one that names a lookup table; types 1 and 2 leave table, key
    // and list empty.
    int controlType;
    const char* label;
    // Before the bracket stand a field and an operator. The field needs the alias of the report's
    // own SQL, so changing an alias there means changing it here.
    const char* hint;
    // Lookup source of the choices. For payment ways the key P_ID is compared while PName is
    // listed; for cashiers both are UName, because the bill keeps the cashier's name in GathName
    // and not a key.
    const char* table = "";
    const char* key = "";
    const char* list = "";
};

// A column of a seeded grid: DataType 1 text, 2 number, 3 date; `axis` marks the columns
// the chart offers.
struct ColumnSeed
{
    // Usually the tableName of a report. SaleTJRepChuPinType and SaleTJRepChuPinDepartment have no
    // report row of their own and exist only as grids.
    const char* grid;
    const char* field;
    const char* caption;
    int dataType;
    // Written to the column isSet. This flag and the two below are filled by position, so "true,
    // false, true" means a chart column with a total that is not money, such as the number of
    // guests.
    bool axis = false;
    bool money = false;
    // Left false for the average per guest: averages of single days added up would give a figure
    // without meaning.
    bool sum = false;
};

} // namespace

// No key returned by an insert is used, since the links are texts known beforehand; the three
// blocks therefore do not depend on each other's order.
void seedReportCentre(Db& db)
{
    // The stored SQL runs as stored on both engines, so it keeps to what both understand;
    // a report limited by date gets its WHERE from the page, so void bills are left out in
    // the join.
    const ReportSeed reports[] = {
        {"01", "预订分析", false, ""},
        {"0101", "预订订金明细", false, "RepOrderDeposit",
         "SELECT o.CNo, o.CName, o.Tel, o.ODate, o.DDate, o.MNum, o.DPay, o.GathName FROM C_Order o", "o.ODate", "",
         "ORDER BY o.ODate"},
        {"02", "点菜收银分析", false, ""},
        {"0201", "账单明细", false, "RepBillList",
         "SELECT m.BNo, m.R_ID, m.R_Name, m.X_Date, m.GathDate, m.MNum, m.XFTotal, m.Total, m.GathTotal, m.GathName "
         "FROM (SELECT * FROM XFMaster WHERE COALESCE(KType, 0) <> 1) m",
         "m.GathDate", "", "ORDER BY m.GathDate", "BNo"},
        {"0206", "时间段营业分析", true, "TimeSale"},
        {"0207", "日营业收入分析", true, "DateSale"},
        {"0214", "月营业收入分析", true, "MonthSale"},
        {"03", "财务分析", false, ""},
        {"0301", "收款方式汇总", false, "RepPayWay",
         "SELECT p.P_ID, p.PName, COUNT(*) AS Bills, SUM(p.PTotal) AS PTotal FROM XFPayList p "
         "JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID AND COALESCE(m.KType, 0) <> 1",
         "m.GathDate", "GROUP BY p.P_ID, p.PName", "ORDER BY p.P_ID"},
        {"0302", "营业汇总报表", true, "SaleCollect"},
        {"0303", "销售统计报表", true, "SaleTJRepChuPin"},
        {"0304", "出品销售评估", true, "ChupinPG"},
        {"04", "营业情况", false, ""},
        {"0401", "房台营业统计", false, "RepTableSales",
         "SELECT m.R_ID, m.R_Name, COUNT(*) AS Bills, SUM(m.MNum) AS Guests, SUM(m.Total) AS Total "
         "FROM (SELECT * FROM XFMaster WHERE COALESCE(KType, 0) <> 1) m",
         "m.GathDate", "GROUP BY m.R_ID, m.R_Name", "ORDER BY m.R_ID"},
        {"08", "会员分析", false, ""},
        {"0801", "会员储值余额", false, "RepMemberBalance",
         "SELECT c.C_ID, c.C_Name, c.CCIP, c.YMoney, c.XFTotal FROM B_Client c WHERE c.isCZ = 1", "", "",
         "ORDER BY c.C_ID"},
    };
    // isDate follows from dateField, so the two cannot disagree: 0201 has m.GathDate and gets 1,
    // while 0801 has none and gets 0. Report 0801 may carry a WHERE in its SQL because it has
    // neither a date field nor panel controls. The COALESCE around KType keeps bills where it is
    // null, as NULL <> 1 is not true and would drop them.
    for (const ReportSeed& r : reports)
        seedRow(db, QStringLiteral("RepCenter"),
                {{QStringLiteral("ID"), QString::fromLatin1(r.id)},
                 {QStringLiteral("RName"), QString::fromUtf8(r.name)},
                 {QStringLiteral("isFrm"), r.isFrm ? 1 : 0},
                 {QStringLiteral("TableName"), QString::fromLatin1(r.tableName)},
                 {QStringLiteral("SQL"), QString::fromLatin1(r.sql)},
                 {QStringLiteral("isDate"), *r.dateField ? 1 : 0},
                 {QStringLiteral("DateField"), QString::fromLatin1(r.dateField)},
                 {QStringLiteral("GroupBy"), QString::fromLatin1(r.groupBy)},
                 {QStringLiteral("orderBy"), QString::fromLatin1(r.orderBy)},
                 {QStringLiteral("MinXiKey"), QString::fromLatin1(r.detailKey)}});

    // Only reports with stored SQL appear here, as the hints refer to fields of that SQL.
    const PanelSeed panels[] = {
        {"0201", 1, 1, "房台", "m.R_Name like【房台"},
        {"0201", 2, 2, "人数≥", "m.MNum >=【人数"},
        {"0201", 3, 4, "收银员", "m.GathName =【收银员", "B_User", "UName", "UName"},
        {"0301", 1, 4, "收款方式", "p.P_ID =【收款方式", "B_PayWay", "P_ID", "PName"},
        {"0101", 1, 1, "客人", "o.CName like【客人"},
    };
    // Label and hint hold Chinese text and are read as UTF-8; table and field names are ASCII.
    for (const PanelSeed& p : panels)
        seedRow(db, QStringLiteral("RepQuery"),
                {{QStringLiteral("ID"), QString::fromLatin1(p.id)},
                 {QStringLiteral("SOrder"), p.order},
                 {QStringLiteral("ControlType"), p.controlType},
                 {QStringLiteral("LName"), QString::fromUtf8(p.label)},
                 {QStringLiteral("Hint"), QString::fromUtf8(p.hint)},
                 {QStringLiteral("fTableName"), QString::fromLatin1(p.table)},
                 {QStringLiteral("fKeyField"), QString::fromLatin1(p.key)},
                 {QStringLiteral("fListField"), QString::fromLatin1(p.list)}});

    // The columns of one grid appear in the order in which they stand here. Fields named T or N
    // with a digit belong to the fixed reports; the others are names or aliases that a query
    // returns, such as Bills from COUNT(*), and must match it.
    const ColumnSeed columns[] = {
        {"TimeSale", "T1", "时间段", 1, true},
        {"TimeSale", "T2", "人数", 2},
        {"TimeSale", "T3", "单数", 2},
        {"TimeSale", "T4", "用餐时长", 2},
        {"TimeSale", "T5", "消费金额", 2},
        {"TimeSale", "T6", "应收金额", 2},
        {"TimeSale", "T7", "实收金额", 2},
        {"TimeSale", "T8", "人均消费", 2},
        {"DateSale", "T1", "日期", 1, true},
        {"DateSale", "N1", "人数", 2, true, false, true},
        {"DateSale", "N2", "单数", 2, true, true, true},
        {"DateSale", "N3", "消费金额", 2, true, true, true},
        {"DateSale", "N4", "应收金额", 2, true, true, true},
        {"DateSale", "N5", "实收金额", 2, true, true, true},
        {"DateSale", "N6", "人均消费", 2, false, true},
        {"DateSale", "N7", "让利金额", 2, true, true, true},
        {"MonthSale", "T1", "月份", 1, true},
        {"MonthSale", "N1", "人数", 2, true, false, true},
        {"MonthSale", "N2", "单数", 2, true, true, true},
        {"MonthSale", "N3", "消费金额", 2, true, true, true},
        {"MonthSale", "N4", "应收金额", 2, true, true, true},
        {"MonthSale", "N5", "实收金额", 2, true, true, true},
        {"MonthSale", "N6", "人均消费", 2, false, true},
        {"MonthSale", "N7", "让利金额", 2, true, true, true},
        {"SaleCollect", "T1", "项目", 1, true},
        {"SaleCollect", "N1", "金额", 2, true},
        {"SaleCollect", "N2", "平均", 2},
        {"SaleTJRepChuPin", "C_ID", "出品编号", 1},
        {"SaleTJRepChuPin", "C_Name", "出品名称", 1, true},
        {"SaleTJRepChuPin", "SAmount", "销售数量", 2, true, false, true},
        {"SaleTJRepChuPin", "sTotal", "销售金额", 2, true, true, true},
        {"SaleTJRepChuPinType", "TName", "出品类别", 1, true},
        {"SaleTJRepChuPinType", "C_Name", "出品名称", 1, true},
        {"SaleTJRepChuPinType", "sTotal", "销售金额", 2, true, true, true},
        {"SaleTJRepChuPinDepartment", "DepCName", "出品部门", 1, true},
        {"SaleTJRepChuPinDepartment", "C_Name", "出品名称", 1, true},
        {"SaleTJRepChuPinDepartment", "sTotal", "销售金额", 2, true, true, true},
        {"ChupinPG", "C_Name", "出品名称", 1, true},
        {"ChupinPG", "MaoLi", "毛利", 2, true, true, true},
        {"ChupinPG", "TRate", "金额比率", 2, true},
        {"RepPayWay", "PName", "收款方式", 1, true},
        {"RepPayWay", "Bills", "单数", 2, true, false, true},
        {"RepPayWay", "PTotal", "金额", 2, true, true, true},
        {"RepTableSales", "R_Name", "房台", 1, true},
        {"RepTableSales", "Bills", "单数", 2, true, false, true},
        {"RepTableSales", "Total", "应收金额", 2, true, true, true},
        {"RepBillList", "BNo", "单号", 1},
        {"RepBillList", "GathDate", "结账时间", 3, true},
        {"RepBillList", "Total", "应收金额", 2, true, true, true},
    };
    // One counter per grid, so the numbering does not depend on the grids standing in separate
    // blocks.
    QHash<QString, int> order;
    for (const ColumnSeed& c : columns) {
        const QString grid = QString::fromLatin1(c.grid);
        // A grid not met before enters the hash with 0 and is raised to 1 before use. TimeSale
        // thus gets 1 to 8, and DateSale starts again with T1 at 1 and ends with N7 at 8.
        seedRow(db, QStringLiteral("dit_Grid"),
                {{QStringLiteral("TableName"), grid},
                 {QStringLiteral("Fileld"), QString::fromLatin1(c.field)},
                 {QStringLiteral("DataType"), c.dataType},
                 {QStringLiteral("Caption"), QString::fromUtf8(c.caption)},
                 {QStringLiteral("isShow"), 1},
                 {QStringLiteral("isOrder"), ++order[grid]},
                 {QStringLiteral("iWidth"), 90},
                 {QStringLiteral("isMoney"), c.money ? 1 : 0},
                 {QStringLiteral("isSum"), c.sum ? 1 : 0},
                 {QStringLiteral("isSet"), c.axis ? 1 : 0}});
    }
}

} // namespace schema
