// The report centre's pages: the report tree of a branch, the stored definition of an SQL report, its statement over a period, its query panel's filter on the rows read, and the chart's axis fields.
#pragma once
#include "core/logic/Columns.h"
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "core/logic/QueryPanel.h"
#include "core/logic/Statement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace reports {

// The five pages and the branch of RepCenter each shows (codes beginning with the prefix).
struct ReportPage
{
    int tag;
    const char* className;
    const char* caption;
    const char* prefix;
};
const QList<ReportPage>& reportPages();
// The page of a function tag; null for another tag.
const ReportPage* reportPage(int tag);

// One RepCenter row.
struct ReportDef
{
    qint64 Aut_ID = 0;
    QString ID;
    QString RName;
    bool isFrm = false;
    QString TableName;
    QString SQL;
    bool isDate = false;
    QString DateField;
    QString GroupBy;
    QString orderBy;
    QString MinXiType;
    QString MinXiKey;

    bool isCategory() const { return ID.size() == 2; }
};

// A node of the page's tree: a category with its reports, or a report met before any
// category of the branch (then at the top level, without children).
struct ReportTreeNode
{
    qint64 Aut_ID = 0;      // 0 for a category
    QString ID;
    QString RName;
    QList<ReportTreeNode> children;
    bool isReport() const { return Aut_ID != 0; }
};
struct ReportTree
{
    QList<ReportTreeNode> top;
    qint64 firstReport = 0; // the first report met in code order (0: none)
};
// The branch's rows in code order; an empty prefix takes every row.
ReportTree loadReportTree(core::Db& db, const QString& prefix);

// RepCenter's columns as ReportDef holds them.
const core::Columns<ReportDef>& reportColumns();
// A stored hint read as a filter reads it: the landed "column op" and "column like '%"
// forms, and the plain "column like".
core::ConditionPrefix parseReportHint(const QString& hint);

std::optional<ReportDef> readReportByKey(core::Db& db, qint64 autId);
std::optional<ReportDef> readReportById(core::Db& db, const QString& id);

// The query panel of a report: every RepQuery row of its code, in SOrder.
QList<core::QueryFieldDef> readReportPanel(core::Db& db, const QString& id);
// The pages' fixed width of a control type (1 text 80, 2 number 60, 3 date 90, 4 lookup
// 100, 5 check box 20); 0 for another type.
int reportControlWidth(int controlType);
inline constexpr int kCheckControl = 5;

// The period of a report limited by date: from and to as the boxes show them, the to-time
// counted to the end of its second, so a bill paid at 23:59:59 is inside.
struct ReportPeriod
{
    QDateTime from;
    QDateTime to;
};
// Typed times are read as the takings read them (refused with a message naming the field).
ReportPeriod reportPeriod(const QDate& fromDate, const QString& fromTime, const QDate& toDate,
                          const QString& toTime);

// The statement of an SQL report: the stored SQL, for a report limited by date a condition
// on its DateField with both bounds bound, then GroupBy and orderBy, each joined by one
// space. The stored parts run as stored; the date field, which is pasted as a name, must be
// a plain (possibly qualified) identifier. Nothing for a report without SQL.
std::optional<core::Statement> queryReportStatement(const ReportDef& def, const std::optional<ReportPeriod>& period);

// One control of a report's query panel as the user left it.
struct PanelInput
{
    int controlType = 0;    // 1 to 5
    QString hint;
    QVariant value;         // text, number, date (invalid: empty), lookup key (invalid: none), check 0/1
    QString shown;          // what the control shows, for the description
};

// The F9 filter: one test per filled control, all of which a row must pass. The values
// typed or chosen are compared with the rows read; they never become SQL.
struct PanelFilter
{
    struct Test
    {
        QString column;     // the hint's column (its qualifier dropped)
        QString op;         // =, <>, <, >, <=, >=, LIKE
        QVariant value;
        bool contains = false;  // LIKE: the stored pattern opens with "%" (else: begins with)
    };
    QList<Test> tests;
    QString description;    // " " then "<caption>【<shown>】 " per control that filters
    bool isEmpty() const { return tests.isEmpty(); }
};
// A check box always filters (0 when never touched); a number 0, an empty text or date and
// a lookup with nothing chosen add nothing. A lookup compares its key for equality, unless
// its hint is a LIKE, where the key must appear in the column. A hint of another shape is
// refused (UserError naming it).
PanelFilter buildPanelFilter(const QList<PanelInput>& inputs);
// The rows of `rows` that pass every test; a test whose column the result lacks is refused.
core::GridRows applyPanelFilter(const core::GridRows& rows, const PanelFilter& filter);

// Whether a value of a result row passes one test (dates, numbers and texts compared as
// such; a null never passes).
bool passesTest(const QVariant& cell, const PanelFilter::Test& test);

// The chart's axis fields of a grid key: dit_Grid rows with isSet, by isOrder; DataType 1
// or 3 to the X list, 2 to the Y list.
struct ChartField
{
    QString field;
    QString caption;
};
struct ChartFields
{
    QList<ChartField> x;
    QList<ChartField> y;
};
ChartFields LoadChartFields(core::Db& db, const QString& tableName);

// Whether the rows read carry a bill number column, and the current row's number.
int billNumberColumn(const core::GridRows& rows);
QString billNumberAt(const core::GridRows& rows, int row);

} // namespace reports
