// The reports defined in S_Rep: their filter fields, the condition the filled filter makes, the statement or procedure call a run reads, the date presets and the result's column rows.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridDict.h"
#include "core/logic/GridModel.h"
#include "core/logic/Menus.h"
#include "core/logic/Statement.h"
#include "reports/logic/ReportCentre.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace reports {

// One S_RepFilter row.
struct ReportFilterDef
{
    enum Kind { Text = 1, Number = 2, Date = 3, Lookup = 4, Choice = 5, Check = 6 };
    qint64 Aut_ID = 0;
    QString RID;
    int iOrder = 0;
    QString FieldName;
    QString FieldTitle;
    int DataType = Text;
    int iWidth = 120;
    QString FTabName, FKeyField, FListField, FWhere;
};
// The filter rows of a report code, top to bottom.
QList<ReportFilterDef> readReportFilters(core::Db& db, const QString& rid);
// The distinct key and shown pairs of a lookup or choice field's source (table and columns
// checked against the catalog, FWhere run as stored).
QList<std::pair<QVariant, QString>> filterSourceItems(core::Db& db, const ReportFilterDef& def);

// One filter control as the user left it: the text typed (text, number and choice boxes),
// the date (invalid: empty), the lookup's key (invalid: none), the check box's state.
struct FilterInput
{
    ReportFilterDef def;
    QVariant value;
    QString shown;
};

// The filter's conditions joined by " and ", every typed value bound (":rf0", ...), and
// what the conditions memo shows.
struct FilterWhere
{
    QString sql;
    core::Params params;
    QString memo;
    bool isEmpty() const { return sql.isEmpty(); }
};
// A text is found anywhere in the field, its "%", "_" and quotes taken literally; a number
// or a choice compares equal; a date takes the whole day; a lookup compares its key; a check
// box always compares with 1 or 0. Empty boxes add nothing; a number that is not one is
// refused (UserError naming the field).
FilterWhere BuildFilterWhere(const QList<FilterInput>& inputs);

// What a run reads: the statement of a plain report, or the call of a procedure report.
// A procedure gets the start and end of the range as date-times, then the condition
// (the fixed one and the filter's, never the range) with its placeholders and the values
// for them as a name-to-value map: it binds them, they never become text.
struct ReportRun
{
    bool procedure = false;
    core::Statement statement;
    QString procedureName;
    QVariantList args;
};
// Nothing for a report without SQL0.
std::optional<ReportRun> reportRun(const core::ReportDefinition& report, const std::optional<ReportPeriod>& range,
                                   const FilterWhere& filter);
// Calls a procedure report; its rows as a grid reads them.
core::GridRows runReportProcedure(core::Db& db, const ReportRun& run);

// The date presets of the "时段" menu, weeks from Sunday to Saturday.
enum class DatePreset { Today, ThisWeek, ThisMonth, ThisYear, LastWeek, LastMonth, LastYear };
std::pair<QDate, QDate> presetRange(DatePreset preset, const QDate& today);

// The result columns of a report's key: the local dictionary's rows; when it has none, the
// business catalog's are copied in first; when neither has any and a result is open, one
// shown row per result column is added. The shown rows, by isOrder.
QList<core::GridDictRow> BuildResultColumns(core::Db& local, core::Db& business, const QString& key,
                                            const QStringList& resultFields);
// The chart's axes from the dictionary rows: numbers to Y, the rest to X.
ChartFields resultChartFields(const QList<core::GridDictRow>& rows);

} // namespace reports
