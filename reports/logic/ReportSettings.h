// The report settings ("报表设置"): the RepCenter rows and the query-panel rows of each report, saved with their checks, and the trial of a report's SQL that can change nothing.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "reports/logic/ReportCentre.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace reports {

// Every RepCenter row in code order.
QList<ReportDef> loadReportDefs(core::Db& db);

// One RepQuery row of a report's panel.
struct ReportQueryRow
{
    qint64 Aut_ID = 0;
    QString ID;
    int SOrder = 0;
    int ControlType = 1;
    QString LName;
    QString Hint;
    QString fTableName, fKeyField, fListField;
};
QList<ReportQueryRow> loadReportQueryRows(core::Db& db, const QString& id);

// Writes a report row (a new one when its Aut_ID is 0) and answers its key. A changed code
// takes the report's query rows with it, in the same transaction; the code must stay
// unique. An empty code is refused.
qint64 saveReportDef(core::Db& db, const ReportDef& def);
// Deletes a report row and the query rows of its code, together.
void deleteReportDef(core::Db& db, qint64 autId);

// Writes a query row (new when Aut_ID is 0); a new row takes the report's code as given.
// Its hint must have the shape a filter can use, and a lookup box's table and columns must
// exist, or the row is refused with a message naming what is wrong.
qint64 saveReportQueryRow(core::Db& db, const ReportQueryRow& row);
void deleteReportQueryRow(core::Db& db, qint64 autId);

// "执行SQL": runs the text as typed inside a transaction that is rolled back, on PostgreSQL
// read-only and on SQLite with writes refused, so a trial never changes the catalog.
core::GridRows trialReportSql(core::Db& db, const QString& sql);

} // namespace reports
