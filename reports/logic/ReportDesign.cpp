/*
 * Keeps report definitions and their query fields as editable rows with a state, and writes the
 * pending ones back in one transaction. A row holds shown, the values as read, and values, the
 * ones being edited; comparing the two tells whether it changed and which columns to write. Both
 * save functions take the same path: check the rows, open the transaction, take the lock, compare
 * shown with the stored rows, write, commit and only then reset the rows. Saving definitions also
 * checks the whole catalog for duplicates and carries a report's filter rows along when its code
 * changes or it is deleted.
 */
#include "reports/logic/ReportDesign.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"

#include <QHash>
#include <QSet>

namespace reports {

using core::Db;

namespace {

const QString kSRep = QStringLiteral("S_Rep");
const QString kSRepFilter = QStringLiteral("S_RepFilter");

// A name beginning with iVer counts as a flag, so a further edition column is normalised without a
// change here.
bool isFlagColumn(const QString& c)
{
    return c == QLatin1String("isProce") || c.startsWith(QLatin1String("iVer"));
}

// iTag is not listed although it must be a number: it is held as text and tested in
// SaveReportDefinition.
bool isNumberColumn(const QString& c)
{
    return c == QLatin1String("iOrder") || c == QLatin1String("DataType") || c == QLatin1String("iWidth");
}

// Values as both engines and the edit boxes give them, so a row read back compares equal
// to what was shown: flags 0 or 1, numbers as numbers (a typed text that is none stays text
// for the check to refuse), texts never null.
QVariant normalised(const QString& column, const QVariant& v)
{
    if (isFlagColumn(column))
        return v.toInt() != 0 ? 1 : 0;
    if (isNumberColumn(column)) {
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return QVariant();
        // " 12 " becomes the number 12, but "12a" stays a text, and SaveFilterRows recognises a
        // bad entry by that type.
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? QVariant(n) : QVariant(v.toString());
    }
    return v.isNull() ? QString() : v.toString();
}

// The where text is pasted straight after the table name, so it is either empty or begins with a
// space. Only fixed names from this code reach the SQL text; values travel in params.
QList<DesignRow> readDesigns(Db& db, const QString& table, const QStringList& columns, const QString& where,
                             const QString& order, const core::Params& params)
{
    QList<DesignRow> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, %1 FROM %2%3 ORDER BY %4")
                                           .arg(columns.join(QStringLiteral(", ")), table, where, order),
                                       params)) {
        DesignRow d;
        d.key = r.integer(QStringLiteral("Aut_ID"));
        for (const QString& c : columns)
            d.shown.insert(c, normalised(c, r.value(c)));
        d.values = d.shown;
        out.append(d);
    }
    return out;
}

QString reportLabel(const DesignRow& row)
{
    for (const char* c : {"RName", "RID", "iTag"})
        if (!row.text(QString::fromLatin1(c)).trimmed().isEmpty())
            return row.text(QString::fromLatin1(c)).trimmed();
    return QStringLiteral("新报表");
}

// A changed or deleted row must still hold what the designer read: another station's
// save in between is never overwritten.
void checkUnchangedMeanwhile(Db& db, const QString& table, const DesignRow& row)
{
    // shown holds just the columns that were read, so the comparison covers each of them, also
    // those the user left alone.
    const QStringList columns = row.shown.keys();
    const auto now = db.one(QStringLiteral("SELECT %1 FROM %2 WHERE Aut_ID = :k").arg(columns.join(QStringLiteral(", ")), table),
                            {{QStringLiteral(":k"), row.key}});
    if (!now)
        throw core::ConflictError(tableservice::kChangedMeanwhile);
    // The stored value is normalised as it was on reading, so a null text against an empty one is
    // no difference.
    for (const QString& c : columns)
        if (normalised(c, now->value(c)) != row.shown.value(c))
            throw core::ConflictError(tableservice::kChangedMeanwhile);
}

core::Params changedValues(const DesignRow& row)
{
    core::Params out;
    // A new row gives all its columns. An updated one gives just those that differ from shown:
    // with only RName edited, only RName is written.
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
        if (row.state == DesignRow::State::Inserted || it.value() != row.shown.value(it.key()))
            out.append({it.key(), it.value()});
    return out;
}

// Writes the pending rows of a table after their checks; answers the new rows' keys by
// position, which the rows take only once the transaction is committed.
QHash<int, qint64> writeRows(Db& db, const QString& table, const QList<DesignRow>& rows)
{
    QHash<int, qint64> keys;
    for (int i = 0; i < rows.size(); ++i) {
        const DesignRow& r = rows.at(i);
        switch (r.state) {
        case DesignRow::State::Inserted:
            // The key is filed under the row's position, as the list is const here; markSaved must
            // therefore get the same list in the same order.
            keys.insert(i, db.insertRow(table, changedValues(r), QStringLiteral("Aut_ID")));
            break;
        case DesignRow::State::Updated: {
            // The set can be empty for a row marked Updated: trimming in SaveReportDefinition may
            // bring a text back to what was read.
            const core::Params set = changedValues(r);
            if (!set.isEmpty())
                db.updateRow(table, set, {{QStringLiteral("Aut_ID"), r.key}});
            break;
        }
        case DesignRow::State::Deleted:
            db.exec(QStringLiteral("DELETE FROM %1 WHERE Aut_ID = :k").arg(table), {{QStringLiteral(":k"), r.key}});
            break;
        case DesignRow::State::Unchanged:
            break;
        }
    }
    return keys;
}

void markSaved(QList<DesignRow>& rows, const QHash<int, qint64>& keys)
{
    QList<DesignRow> kept;
    // The index counts the deleted rows too, since writeRows numbered the rows with them in place.
    for (int i = 0; i < rows.size(); ++i) {
        DesignRow r = rows.at(i);
        if (r.state == DesignRow::State::Deleted)
            continue;
        if (keys.contains(i))
            r.key = keys.value(i);
        r.state = DesignRow::State::Unchanged;
        // The written values become the new baseline, against which the next edit and the next
        // conflict check are measured.
        r.shown = r.values;
        kept.append(r);
    }
    rows = kept;
}

} // namespace

void DesignRow::set(const QString& column, const QVariant& value)
{
    // Normalising first lets an edit be undone by typing: iWidth 120 changed to 130 and then to
    // the text "120" is the number 120 again, and the row returns to Unchanged if nothing else
    // differs.
    values.insert(column, normalised(column, value));
    // A new row must stay an insert and a deleted one a delete, whatever is edited.
    if (state == State::Inserted || state == State::Deleted)
        return;
    state = values == shown ? State::Unchanged : State::Updated;
}

const QStringList& reportDesignColumns()
{
    // This list decides what is read, compared and inserted; a column left out is neither loaded
    // nor written.
    static const QStringList c = {
        QStringLiteral("iTag"),    QStringLiteral("RID"),    QStringLiteral("RName"),  QStringLiteral("FrmName"),
        QStringLiteral("iClass"),  QStringLiteral("isProce"), QStringLiteral("SQL0"),  QStringLiteral("sWhere"),
        QStringLiteral("sOrder"),  QStringLiteral("sDate"),  QStringLiteral("iVer0"),  QStringLiteral("iVer2"),
        QStringLiteral("iVer3"),   QStringLiteral("iVer4"),  QStringLiteral("iVer5"),  QStringLiteral("iVer6"),
    };
    return c;
}

const QStringList& filterDesignColumns()
{
    static const QStringList c = {
        QStringLiteral("RID"),      QStringLiteral("iOrder"),    QStringLiteral("FieldName"), QStringLiteral("FieldTitle"),
        QStringLiteral("DataType"), QStringLiteral("iWidth"),    QStringLiteral("FTabName"),  QStringLiteral("FKeyField"),
        QStringLiteral("FListField"), QStringLiteral("FWhere"),
    };
    return c;
}

const QStringList& reportEditionColumns()
{
    static const QStringList c = {QStringLiteral("iVer0"), QStringLiteral("iVer2"), QStringLiteral("iVer3"),
                                  QStringLiteral("iVer4"), QStringLiteral("iVer5"), QStringLiteral("iVer6")};
    return c;
}

QList<DesignRow> readReportDesigns(Db& db)
{
    return readDesigns(db, kSRep, reportDesignColumns(), {}, QStringLiteral("Aut_ID"), {});
}

QList<DesignRow> readFilterDesigns(Db& db, const QString& rid)
{
    return readDesigns(db, kSRepFilter, filterDesignColumns(), QStringLiteral(" WHERE RID = :rid"),
                       QStringLiteral("iOrder, Aut_ID"), {{QStringLiteral(":rid"), rid}});
}

bool reportListAccepts(const DesignRow& row, const QString& iClass, bool proceOnly)
{
    // The two conditions add up; an empty iClass lets every class through.
    if (proceOnly && !row.flag(QStringLiteral("isProce")))
        return false;
    return iClass.isEmpty() || row.text(QStringLiteral("iClass")) == iClass;
}

DesignRow newReportRow()
{
    DesignRow d;
    d.state = DesignRow::State::Inserted;
    // Each column gets its empty form, 0 for a flag and an empty text or null otherwise, so the
    // insert names every column. shown stays empty.
    for (const QString& c : reportDesignColumns())
        d.values.insert(c, normalised(c, QVariant()));
    return d;
}

DesignRow newFilterRow(const QString& rid, const QList<DesignRow>& existing)
{
    DesignRow d;
    d.state = DesignRow::State::Inserted;
    for (const QString& c : filterDesignColumns())
        d.values.insert(c, normalised(c, QVariant()));
    // Counts on from the highest number, not from the number of rows: 1, 2 and 5 give 6, and an
    // empty list gives 1.
    int last = 0;
    for (const DesignRow& r : existing)
        last = qMax(last, r.values.value(QStringLiteral("iOrder")).toInt());
    d.values.insert(QStringLiteral("RID"), rid);
    d.values.insert(QStringLiteral("iOrder"), last + 1);
    d.values.insert(QStringLiteral("DataType"), 1);
    d.values.insert(QStringLiteral("iWidth"), 120);
    return d;
}

core::ReportDefinition reportDefinitionOf(const DesignRow& row)
{
    core::ReportDefinition d;
    d.iTag = row.text(QStringLiteral("iTag"));
    d.FrmName = row.text(QStringLiteral("FrmName"));
    d.RName = row.text(QStringLiteral("RName"));
    d.RID = row.text(QStringLiteral("RID"));
    d.SQL0 = row.text(QStringLiteral("SQL0"));
    d.sDate = row.text(QStringLiteral("sDate"));
    d.sWhere = row.text(QStringLiteral("sWhere"));
    d.sOrder = row.text(QStringLiteral("sOrder"));
    d.isProce = row.flag(QStringLiteral("isProce"));
    return d;
}

ReportFilterDef filterDefOf(const DesignRow& row)
{
    ReportFilterDef d;
    d.Aut_ID = row.key;
    d.RID = row.text(QStringLiteral("RID"));
    d.iOrder = row.values.value(QStringLiteral("iOrder")).toInt();
    d.FieldName = row.text(QStringLiteral("FieldName"));
    d.FieldTitle = row.text(QStringLiteral("FieldTitle"));
    d.DataType = row.values.value(QStringLiteral("DataType")).toInt();
    const QVariant width = row.values.value(QStringLiteral("iWidth"));
    // Only a missing width becomes 120, the width newFilterRow gives; a stored 0 stays 0.
    d.iWidth = width.isNull() ? 120 : width.toInt();
    d.FTabName = row.text(QStringLiteral("FTabName"));
    d.FKeyField = row.text(QStringLiteral("FKeyField"));
    d.FListField = row.text(QStringLiteral("FListField"));
    d.FWhere = row.text(QStringLiteral("FWhere"));
    return d;
}

void checkReportDesign(const DesignRow& row)
{
    const std::pair<const char*, const char*> required[] = {
        {"iTag", "tag不能为空！"},           {"RID", "编号不能为空！"},         {"RName", "报表名称不能为空！"},
        {"FrmName", "窗体名称不能为空！"}, {"SQL0", "SQL内容不能为空！"},
    };
    // The order of the table is the order of the messages, as the first blank column ends the
    // check. Spaces alone count as blank.
    for (const auto& [column, message] : required)
        if (row.text(QString::fromLatin1(column)).trimmed().isEmpty())
            throw core::UserError(QString::fromUtf8(message));
}

// Must be called inside an open transaction, as PostgreSQL holds a table lock only until the
// transaction ends. Both save functions open theirs just before.
void lockReportDefinitions(Db& db)
{
    // SQLite's write transaction already keeps every other writer out. On PostgreSQL this
    // mode conflicts with itself and with every insert, update and delete of S_Rep, and
    // leaves reading free.
    if (!db.isSqlite())
        db.execStored(QStringLiteral("LOCK TABLE S_Rep IN SHARE ROW EXCLUSIVE MODE"));
}

// The rows are changed twice: trimmed before the checks and marked saved after the commit. When a
// check or a write throws, the pending states remain and the save can be tried again; the trimmed
// texts remain too.
void SaveReportDefinition(Db& db, QList<DesignRow>& rows)
{
    for (DesignRow& r : rows) {
        if (r.state != DesignRow::State::Inserted && r.state != DesignRow::State::Updated)
            continue;
        // The runner and the report bar find a report by these texts as they are stored.
        for (const char* c : {"iTag", "RID", "FrmName", "sDate"})
            r.values.insert(QString::fromLatin1(c), r.text(QString::fromLatin1(c)).trimmed());
        try {
            checkReportDesign(r);
            bool number = false;
            r.text(QStringLiteral("iTag")).trimmed().toInt(&number);
            if (!number)
                throw core::UserError(QStringLiteral("tag必须是数字！"));
        } catch (const core::UserError& e) {
            // The message is thrown again with the report's label in front, since one save can
            // cover several rows.
            throw core::UserError(QStringLiteral("报表“%1”：%2").arg(reportLabel(r), e.text()));
        }
    }

    core::Transaction tx(db);
    // The lock comes before the reads below. Taken later, another station could store the same
    // code between the duplicate check and the write.
    lockReportDefinitions(db);
    for (const DesignRow& r : rows)
        if (r.state == DesignRow::State::Updated || r.state == DesignRow::State::Deleted)
            checkUnchangedMeanwhile(db, kSRep, r);

    // The catalog as it will be: the rows not held here as they are stored, the held ones
    // as edited.
    struct Entry
    {
        qint64 key;
        QString label;
        QVariantMap values;
    };
    QList<Entry> after;
    QSet<qint64> held;
    for (const DesignRow& r : rows) {
        if (r.key > 0)
            held.insert(r.key);
        if (r.state != DesignRow::State::Deleted)
            after.append({r.key, reportLabel(r), r.values});
    }
    for (const core::Row& s : db.query(QStringLiteral("SELECT Aut_ID, iTag, RID, RName, FrmName FROM S_Rep"))) {
        // Deleted rows are held too, so their stored values are left out and their code can be
        // given to another report in the same save.
        if (held.contains(s.integer(QStringLiteral("Aut_ID"))))
            continue;
        DesignRow stored;
        for (const char* c : {"iTag", "RID", "RName", "FrmName"})
            stored.values.insert(QString::fromLatin1(c), normalised(QString::fromLatin1(c), s.value(QString::fromLatin1(c))));
        after.append({s.integer(QStringLiteral("Aut_ID")), reportLabel(stored), stored.values});
    }
    const std::pair<const char*, const char*> unique[] = {{"iTag", "tag"}, {"RID", "编号"}, {"FrmName", "窗体名称"}};
    for (const auto& [column, caption] : unique) {
        QHash<QString, QString> seen;
        for (const Entry& e : after) {
            // Compared without outer spaces, so a stored " A1" clashes with a new "A1". Blank
            // values are passed over; otherwise two stored rows without a value would clash.
            const QString v = e.values.value(QString::fromLatin1(column)).toString().trimmed();
            if (v.isEmpty())
                continue;
            if (seen.contains(v))
                throw core::UserError(QStringLiteral("%1“%2”重复：报表“%3”和“%4”")
                                          .arg(QString::fromUtf8(caption), v, seen.value(v), e.label));
            seen.insert(v, e.label);
        }
    }

    // A report's filter rows follow its code; they are picked by key before any code moves,
    // so two reports that swap codes keep their own.
    QList<std::pair<QList<qint64>, QString>> moves;   // filter keys, new RID ("" = delete)
    for (const DesignRow& r : rows) {
        if (r.key <= 0)
            continue;
        // The filter rows are still stored under the code as read, not the edited one.
        const QString was = r.shown.value(QStringLiteral("RID")).toString();
        const bool deleted = r.state == DesignRow::State::Deleted;
        if (!deleted && (r.state != DesignRow::State::Updated || r.text(QStringLiteral("RID")) == was))
            continue;
        // Take two reports swapping codes 01 and 02, with filter keys {10, 11} and {20}. The keys
        // are gathered first, then 10 and 11 get 02 and 20 gets 01. Moving by code would turn 01
        // into 02 and then take all three rows back to 01.
        QList<qint64> keys;
        for (const core::Row& f : db.query(QStringLiteral("SELECT Aut_ID FROM S_RepFilter WHERE RID = :rid"),
                                           {{QStringLiteral(":rid"), was}}))
            keys.append(f.integer(QStringLiteral("Aut_ID")));
        // An empty code can stand for deletion because checkReportDesign has refused an updated
        // row with a blank RID.
        moves.append({keys, deleted ? QString() : r.text(QStringLiteral("RID"))});
    }
    const QHash<int, qint64> keys = writeRows(db, kSRep, rows);
    // Inside this loop keys means the filter keys of one report and hides the map of new report
    // keys, which markSaved uses afterwards.
    for (const auto& [keys, rid] : moves)
        for (qint64 k : keys) {
            if (rid.isEmpty())
                db.exec(QStringLiteral("DELETE FROM S_RepFilter WHERE Aut_ID = :k"), {{QStringLiteral(":k"), k}});
            else
                db.updateRow(kSRepFilter, {{QStringLiteral("RID"), rid}}, {{QStringLiteral("Aut_ID"), k}});
        }
    tx.commit();
    markSaved(rows, keys);
}

void SaveFilterRows(Db& db, QList<DesignRow>& rows)
{
    // All pending edits are checked before the transaction opens, so a refusal here touches
    // nothing in the database.
    for (const DesignRow& r : rows) {
        if (r.state != DesignRow::State::Inserted && r.state != DesignRow::State::Updated)
            continue;
        const QString label = r.text(QStringLiteral("FieldTitle")).trimmed().isEmpty()
            ? (r.text(QStringLiteral("FieldName")).trimmed().isEmpty() ? QStringLiteral("新字段")
                                                                        : r.text(QStringLiteral("FieldName")).trimmed())
            : r.text(QStringLiteral("FieldTitle")).trimmed();
        auto refuse = [&](const QString& why) { throw core::UserError(QStringLiteral("查询字段“%1”：%2").arg(label, why)); };
        if (r.text(QStringLiteral("RID")).trimmed().isEmpty())
            refuse(QStringLiteral("报表编号不能为空！"));
        if (r.text(QStringLiteral("FieldName")).trimmed().isEmpty())
            refuse(QStringLiteral("字段不能为空！"));
        for (const char* c : {"iOrder", "iWidth"}) {
            // A text here is an entry normalised could not turn into a number. Null passes, so
            // both fields may be left blank.
            const QVariant v = r.values.value(QString::fromLatin1(c));
            if (!v.isNull() && v.typeId() == QMetaType::QString)
                refuse(QStringLiteral("%1必须是整数！").arg(QString::fromLatin1(c) == QLatin1String("iOrder") ? QStringLiteral("顺序")
                                                                                                                : QStringLiteral("宽度")));
        }
        const QVariant type = r.values.value(QStringLiteral("DataType"));
        // A blank or unreadable type becomes 0 and is refused by the range check.
        const int kind = type.typeId() == QMetaType::Int ? type.toInt() : 0;
        if (kind < 1 || kind > 6)
            refuse(QStringLiteral("数类只能是1到6！"));
        if ((kind == 4 || kind == 5)
            && (r.text(QStringLiteral("FTabName")).trimmed().isEmpty() || r.text(QStringLiteral("FKeyField")).trimmed().isEmpty()
                || r.text(QStringLiteral("FListField")).trimmed().isEmpty()))
            refuse(QStringLiteral("外表、主键和显键不能为空！"));
    }
    core::Transaction tx(db);
    // The report codes the rows hang on move under the same lock.
    lockReportDefinitions(db);
    // RID is among the compared columns, so an edited row whose report changed its code meanwhile
    // is refused as a conflict and cannot be put back under the old code.
    for (const DesignRow& r : rows)
        if (r.state == DesignRow::State::Updated || r.state == DesignRow::State::Deleted)
            checkUnchangedMeanwhile(db, kSRepFilter, r);
    const QHash<int, qint64> keys = writeRows(db, kSRepFilter, rows);
    tx.commit();
    markSaved(rows, keys);
}

} // namespace reports
