/*
 * Keeps the report catalog's RepCenter rows and their RepQuery panel rows, and tries out a
 * report's SQL without lasting effect. The two tables are tied by the code in ID, not by Aut_ID,
 * so renaming or deleting a report also has to reach its query rows, which happens in one
 * transaction. Reading and writing go through column lists that pair struct members with database
 * columns. Checks come before the writes and refuse with a UserError meant for the user.
 */
#include "reports/logic/ReportSettings.h"

#include "core/logic/Columns.h"
#include "core/logic/Errors.h"

namespace reports {

using core::Db;
using core::UserError;

namespace {

// This one list drives the SELECT, the reading into the struct and the writing back, so a member
// missing here is neither loaded nor saved.
const core::Columns<ReportQueryRow> kQueryColumns = {
    {"Aut_ID", &ReportQueryRow::Aut_ID, core::ColumnUse::Key},
    {"ID", &ReportQueryRow::ID},
    {"SOrder", &ReportQueryRow::SOrder},
    {"ControlType", &ReportQueryRow::ControlType},
    {"LName", &ReportQueryRow::LName},
    {"Hint", &ReportQueryRow::Hint},
    {"fTableName", &ReportQueryRow::fTableName},
    {"fKeyField", &ReportQueryRow::fKeyField},
    {"fListField", &ReportQueryRow::fListField},
};

// A width of 0 from reportControlWidth marks an unknown control type. The parsed hint is dropped:
// the call is made for its refusal of a malformed one.
void checkQueryRow(Db& db, const ReportQueryRow& row)
{
    if (reportControlWidth(row.ControlType) == 0)
        throw UserError(QStringLiteral("查询字段“%1”的控类 %2 不对，应为 1 到 5").arg(row.LName).arg(row.ControlType));
    parseReportHint(row.Hint);
    if (row.ControlType == 4) {
        try {
            // The columns are looked up under the table name checkedTable returns. A failure of
            // any of the three lookups ends in one message that names them all.
            const QString t = db.checkedTable(row.fTableName);
            db.checkedColumn(t, row.fKeyField);
            db.checkedColumn(t, row.fListField);
        } catch (const core::DbError&) {
            throw UserError(QStringLiteral("查询字段“%1”的外表“%2”、外键“%3”或显示字段“%4”不存在")
                                .arg(row.LName, row.fTableName, row.fKeyField, row.fListField));
        }
    }
}

} // namespace

QList<ReportDef> loadReportDefs(Db& db)
{
    return core::fromRows(db.query(QStringLiteral("SELECT %1 FROM RepCenter ORDER BY ID, Aut_ID")
                                       .arg(core::selectList(reportColumns()))),
                          reportColumns());
}

QList<ReportQueryRow> loadReportQueryRows(Db& db, const QString& id)
{
    return core::fromRows(db.query(QStringLiteral("SELECT %1 FROM RepQuery WHERE ID = :id ORDER BY SOrder, Aut_ID")
                                       .arg(core::selectList(kQueryColumns)),
                                   {{QStringLiteral(":id"), id}}),
                          kQueryColumns);
}

// Throwing before the commit undoes everything, as the transaction then rolls back when it goes
// out of scope.
qint64 saveReportDef(Db& db, const ReportDef& def)
{
    const QString id = def.ID.trimmed();
    if (id.isEmpty())
        throw UserError(QStringLiteral("报表编号不能为空"));
    core::Transaction tx(db);
    // A row being changed is left out of the count, so saving it under its own code passes. For a
    // new row :k is 0 and the existing rows all count.
    const QVariant taken = db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepCenter WHERE ID = :id AND Aut_ID <> :k"),
                                     {{QStringLiteral(":id"), id}, {QStringLiteral(":k"), def.Aut_ID}});
    if (taken.toLongLong() > 0)
        throw UserError(QStringLiteral("报表编号“%1”已经存在").arg(id));
    ReportDef stored = def;
    stored.ID = id;
    qint64 key = def.Aut_ID;
    if (key == 0) {
        key = db.insertRow(QStringLiteral("RepCenter"), core::columnValues(stored, reportColumns()), QStringLiteral("Aut_ID"));
    } else {
        // The old code must be read before the update overwrites it, since it is the only way to
        // find the query rows that have to move. No value here means the row went away after it
        // was loaded.
        const QVariant before = db.scalar(QStringLiteral("SELECT ID FROM RepCenter WHERE Aut_ID = :k"), {{QStringLiteral(":k"), key}});
        if (!before.isValid() || before.isNull())
            throw UserError(core::kChangedMeanwhile);
        db.updateRow(QStringLiteral("RepCenter"), core::columnValues(stored, reportColumns()), {{QStringLiteral("Aut_ID"), key}});
        // The panel belongs to the code: it moves with it.
        if (before.toString() != id)
            db.updateRow(QStringLiteral("RepQuery"), {{QStringLiteral("ID"), id}}, {{QStringLiteral("ID"), before.toString()}});
    }
    tx.commit();
    return key;
}

// The code is read first and the query rows go before the report, because once the RepCenter row
// is gone nothing tells which rows were its own. An unknown key deletes nothing and raises no
// error here.
void deleteReportDef(Db& db, qint64 autId)
{
    core::Transaction tx(db);
    const QVariant id = db.scalar(QStringLiteral("SELECT ID FROM RepCenter WHERE Aut_ID = :k"), {{QStringLiteral(":k"), autId}});
    if (id.isValid() && !id.isNull())
        db.exec(QStringLiteral("DELETE FROM RepQuery WHERE ID = :id"), {{QStringLiteral(":id"), id}});
    db.exec(QStringLiteral("DELETE FROM RepCenter WHERE Aut_ID = :k"), {{QStringLiteral(":k"), autId}});
    tx.commit();
}

// The check runs first, so a refused row leaves the table as it was. An update writes the row's ID
// along with the rest, so a changed ID moves it to another report's panel.
qint64 saveReportQueryRow(Db& db, const ReportQueryRow& row)
{
    checkQueryRow(db, row);
    if (row.Aut_ID == 0)
        return db.insertRow(QStringLiteral("RepQuery"), core::columnValues(row, kQueryColumns), QStringLiteral("Aut_ID"));
    db.updateRow(QStringLiteral("RepQuery"), core::columnValues(row, kQueryColumns), {{QStringLiteral("Aut_ID"), row.Aut_ID}});
    return row.Aut_ID;
}

void deleteReportQueryRow(Db& db, qint64 autId)
{
    db.exec(QStringLiteral("DELETE FROM RepQuery WHERE Aut_ID = :k"), {{QStringLiteral(":k"), autId}});
}

core::GridRows trialReportSql(Db& db, const QString& sql)
{
    core::Transaction tx(db);
    // Never committed: whatever the text does goes with the rollback.
    const bool sqlite = db.isSqlite();
    if (sqlite)
        db.execStored(QStringLiteral("PRAGMA query_only = 1"));
    else
        db.execStored(QStringLiteral("SET TRANSACTION READ ONLY"));
    // query_only belongs to the SQLite connection and outlives a rollback, so leaving it on would
    // block later saves. PostgreSQL's setting ends with its transaction and needs no undoing.
    // Declared after tx, this object is destroyed first, on a normal return as well as on an
    // exception.
    struct Restore
    {
        Db& db;
        bool sqlite;
        ~Restore()
        {
            if (sqlite) {
                // The destructor may run while an exception from the trial is on its way out; a
                // second one leaving it would end the program.
                try {
                    db.execStored(QStringLiteral("PRAGMA query_only = 0"));
                } catch (...) {
                }
            }
        }
    } restore{db, sqlite};
    return core::readGridRows(db, sql);
}

} // namespace reports
