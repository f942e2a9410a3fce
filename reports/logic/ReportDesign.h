// The report designer's rows: S_Rep definitions and their S_RepFilter rows as the designer holds them until saved, their checks and the one-transaction saves.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Menus.h"
#include "reports/logic/ReportRunner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace reports {

// A row of S_Rep or S_RepFilter as read (`shown`) and as edited (`values`), by column.
struct DesignRow
{
    enum class State { Unchanged, Inserted, Updated, Deleted };
    State state = State::Unchanged;
    qint64 key = 0;           // Aut_ID; 0 until a new row is saved
    QVariantMap shown;
    QVariantMap values;

    bool isPending() const { return state != State::Unchanged; }
    QString text(const QString& column) const { return values.value(column).toString(); }
    bool flag(const QString& column) const { return values.value(column).toInt() != 0; }
    // Sets a value; an unchanged row that now differs from what was read becomes Updated,
    // and one edited back to it Unchanged again.
    void set(const QString& column, const QVariant& value);
};

// The S_Rep columns the designer edits, and the S_RepFilter columns of its filter grid.
const QStringList& reportDesignColumns();
const QStringList& filterDesignColumns();
// The edition flags the designer shows, in its order.
const QStringList& reportEditionColumns();

// Every S_Rep row by Aut_ID.
QList<DesignRow> readReportDesigns(core::Db& db);
// The filter rows of a report code by iOrder.
QList<DesignRow> readFilterDesigns(core::Db& db, const QString& rid);

// The report list's filter: with `proceOnly` only procedure reports, with a class only that
// class; both together when both are given.
bool reportListAccepts(const DesignRow& row, const QString& iClass, bool proceOnly);

// A new report row and a new filter row of a report code (width 120, a text box, after
// the last of `existing`).
DesignRow newReportRow();
DesignRow newFilterRow(const QString& rid, const QList<DesignRow>& existing);

// The report as the runner gets it, and a filter row as its panel takes it, from the values
// held.
core::ReportDefinition reportDefinitionOf(const DesignRow& row);
ReportFilterDef filterDefOf(const DesignRow& row);

// The first empty field of a report in the order the designer asks for them: tag, 编号,
// 报表名称, 窗体名称, SQL; throws UserError with its message.
void checkReportDesign(const DesignRow& row);

// Sends every pending row of the report list in one transaction: each inserted or changed
// row (its iTag, RID, FrmName and sDate trimmed, as the runner finds reports by them)
// passes checkReportDesign and the uniqueness of iTag, RID and FrmName over the whole
// catalog (a refusal names the row); a changed or deleted row must still be as it was read
// (ConflictError otherwise); a changed RID takes its filter rows along, a deleted report
// its filter rows with it. Nothing is written on a refusal. On success the rows hold their
// keys, deleted rows are gone and every row is Unchanged.
void SaveReportDefinition(core::Db& db, QList<DesignRow>& rows);
// The same for the filter rows: a field, a data type from 1 to 6, and for a lookup or
// choice box its table and both columns are required; RID must be given.
void SaveFilterRows(core::Db& db, QList<DesignRow>& rows);

// The lock every writer of report definitions takes before its checks, so two stations
// cannot both give out one iTag, RID or FrmName (a row the other has not committed is
// invisible to the check on a server).
void lockReportDefinitions(core::Db& db);

} // namespace reports
