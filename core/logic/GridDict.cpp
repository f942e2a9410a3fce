/*
 * Lays the dit_Grid rows of one grid name over the columns a grid hands in, and writes changes
 * back. A single column list drives the reads, inserts and updates. ApplyGridDict seeds a name
 * that has no rows; otherwise it walks the rows in isOrder order, setting and moving columns as it
 * goes. SaveGridDict only updates rows that exist, so a name must have been seeded or copied
 * before its positions and widths can be kept. Each writing function commits one transaction at
 * its end.
 */
#include "core/logic/GridDict.h"

#include "core/logic/Columns.h"

#include <QHash>

namespace core {

namespace {

const Columns<GridDictRow>& dictColumns()
{
    using R = GridDictRow;
    // These strings are the table's column names and go into the SQL text, so odd spellings such
    // as Fileld, isLable and CusterCaption cannot be changed here alone.
    static const Columns<R> cols = {
        {QStringLiteral("Aut_ID"), &R::Aut_ID, ColumnUse::Key},
        {QStringLiteral("TableName"), &R::TableName},
        {QStringLiteral("Fileld"), &R::Fileld},
        {QStringLiteral("DataType"), &R::DataType},
        {QStringLiteral("Caption"), &R::Caption},
        {QStringLiteral("ECaption"), &R::ECaption},
        {QStringLiteral("FCaption"), &R::FCaption},
        {QStringLiteral("CusterCaption"), &R::CusterCaption},
        {QStringLiteral("isShow"), &R::isShow},
        {QStringLiteral("isOrder"), &R::isOrder},
        {QStringLiteral("iWidth"), &R::iWidth},
        {QStringLiteral("isMoney"), &R::isMoney},
        {QStringLiteral("isGridMoney"), &R::isGridMoney},
        {QStringLiteral("isLable"), &R::isLable},
        {QStringLiteral("isFoot"), &R::isFoot},
        {QStringLiteral("isSum"), &R::isSum},
        {QStringLiteral("isCount"), &R::isCount},
        {QStringLiteral("isCursor"), &R::isCursor},
        {QStringLiteral("isSet"), &R::isSet},
        {QStringLiteral("isReadOnly"), &R::isReadOnly},
    };
    return cols;
}

void insertRow(Db& db, const GridDictRow& r)
{
    db.insertRow(QStringLiteral("dit_Grid"), columnValues(r, dictColumns()));
}

// The key is passed apart from r.Aut_ID because CopyGridDict writes a source row over a target row
// that has another key.
void updateRow(Db& db, qint64 key, const GridDictRow& r)
{
    db.updateRow(QStringLiteral("dit_Grid"), columnValues(r, dictColumns()), {{QStringLiteral("Aut_ID"), key}});
}

int findField(const QList<GridColumnState>& cols, const QString& field)
{
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Leaves c.visible alone; ApplyGridDict sets it after this call.
void applyRow(GridColumnState& c, const GridDictRow& r)
{
    const QString title = !r.CusterCaption.isEmpty() ? r.CusterCaption : r.Caption;
    // A row that names no title (a seeded one) keeps the screen's own.
    if (!title.isEmpty())
        c.title = title;
    // With neither flag set the format goes back to baseFormat, so one left from an earlier layout
    // does not stay. If both are set, isGridMoney wins.
    c.format = r.isGridMoney ? ColumnFormat::ChineseCapital
             : r.isMoney     ? ColumnFormat::Money
                             : c.baseFormat;
    // Later tests overwrite earlier ones: a row with isFoot, isSum and isCount ends as Count.
    // Without isFoot the other three flags have no effect.
    c.footer = FooterKind::None;
    if (r.isFoot) {
        if (r.isLable)
            c.footer = FooterKind::Label;
        if (r.isSum)
            c.footer = FooterKind::Sum;
        if (r.isCount)
            c.footer = FooterKind::Count;
    }
    c.tabStop = r.isCursor;
    c.readOnly = r.isReadOnly;
    // A zero width would hide a shown column.
    if (r.iWidth > 0)
        c.width = r.iWidth;
}

// Needs a list that is not empty, which holds because the caller has just found `from` in it.
// Positions outside the list are clamped: in five columns 12 becomes 4 and -1 becomes 0.
void moveTo(QList<GridColumnState>& cols, int from, int position)
{
    const int to = qBound(0, position, int(cols.size()) - 1);
    if (from != to)
        cols.move(from, to);
}

} // namespace

GridDictRow GridDictRow::fromRow(const Row& r)
{
    return core::fromRow(r, dictColumns());
}

QList<GridDictRow> readGridDict(Db& dict, const QString& name)
{
    QList<GridDictRow> out;
    // Aut_ID settles equal isOrder values, so the order is the same on each read.
    const Rows rows = dict.query(
        QStringLiteral("SELECT %1 FROM dit_Grid WHERE TableName = :name ORDER BY isOrder, Aut_ID")
            .arg(selectList(dictColumns())),
        {{QStringLiteral(":name"), name}});
    for (const Row& r : rows)
        out.append(GridDictRow::fromRow(r));
    return out;
}

QList<GridColumnState> ApplyGridDict(Db& dict, const QString& name,
                                     const QList<GridColumnState>& present, GridDictVariant variant)
{
    const QList<GridDictRow> rows = readGridDict(dict, name);
    if (rows.isEmpty()) {
        // Seeded rows hold what the grid shows, since a row read back as hidden and zero
        // wide would empty the grid on its next opening; the caption only where the screen
        // gave a title of its own, so a bare column name is never stored as one (nor copied
        // to the catalog).
        Transaction tx(dict);
        for (int i = 0; i < present.size(); ++i) {
            GridDictRow r;
            r.TableName = name;
            r.Fileld = present[i].field;
            r.isOrder = i;
            if (present[i].title.compare(present[i].field, Qt::CaseInsensitive) != 0)
                r.Caption = present[i].title;
            r.isShow = present[i].visible;
            r.iWidth = present[i].width;
            r.DataType = present[i].dataType;
            r.isCursor = present[i].tabStop;
            r.isReadOnly = present[i].readOnly;
            // The column settings list the rows marked as set outside design mode: a shown
            // column is one the operator may rename, hide or sum.
            r.isSet = present[i].visible;
            insertRow(dict, r);
        }
        tx.commit();
        return present;
    }

    QList<GridColumnState> cols = present;
    // Columns without a row stay hidden in this variant; in the back office they keep the
    // visibility they came with.
    if (variant == GridDictVariant::FrontDesk) {
        for (GridColumnState& c : cols)
            c.visible = false;
    }
    for (const GridDictRow& r : rows) {
        // Looked up afresh for each row, since earlier moves shift the indexes. With columns A, B,
        // C and rows C=0, A=1, B=2, the first move gives C, A, B and the other two rows find their
        // columns already in place.
        const int at = findField(cols, r.Fileld);
        if (at < 0)
            continue;
        GridColumnState& c = cols[at];
        // A hidden back-office column keeps its title, format and place; a hidden front-desk one
        // still takes them from its row.
        if (variant == GridDictVariant::BackOffice && !r.isShow) {
            c.visible = false;
            continue;
        }
        applyRow(c, r);
        c.visible = r.isShow;
        // Comes last because c refers to a slot in the list, and after the move that slot may hold
        // another column.
        moveTo(cols, at, r.isOrder);
    }
    return cols;
}

void SaveGridDict(Db& dict, const QString& name, const QList<GridColumnState>& present)
{
    const QList<GridDictRow> rows = readGridDict(dict, name);
    Transaction tx(dict);
    // Grid columns without a row are passed over, not added.
    for (const GridDictRow& r : rows) {
        const int at = findField(present, r.Fileld);
        if (at < 0)
            continue;
        dict.exec(QStringLiteral("UPDATE dit_Grid SET isOrder = :pos, iWidth = :w WHERE Aut_ID = :key"),
                  {{QStringLiteral(":pos"), at},
                   {QStringLiteral(":w"), present[at].width},
                   {QStringLiteral(":key"), r.Aut_ID}});
    }
    tx.commit();
}

void CopyGridDict(Db& local, Db& business, bool toLocal, const QString& name)
{
    Db& source = toLocal ? business : local;
    Db& target = toLocal ? local : business;
    const QList<GridDictRow> from = readGridDict(source, name);
    // Lower-cased keys match fields without case, as findField does. If the target holds a field
    // twice, the later row in isOrder order is the one edited.
    QHash<QString, qint64> existing;
    for (const GridDictRow& r : readGridDict(target, name))
        existing.insert(r.Fileld.toLower(), r.Aut_ID);
    Transaction tx(target);
    for (const GridDictRow& r : from) {
        // Caption alone decides: a row with only a CusterCaption is skipped too.
        if (r.Caption.isEmpty())
            continue;
        const auto it = existing.constFind(r.Fileld.toLower());
        if (it != existing.constEnd()) {
            updateRow(target, *it, r);
        } else {
            insertRow(target, r);
            // A second source row of the same field edits the one just added.
            const QVariant key = target.scalar(
                QStringLiteral("SELECT MAX(Aut_ID) FROM dit_Grid WHERE TableName = :n AND Fileld = :f"),
                {{QStringLiteral(":n"), name}, {QStringLiteral(":f"), r.Fileld}});
            existing.insert(r.Fileld.toLower(), key.toLongLong());
        }
    }
    tx.commit();
}

void saveGridDictRows(Db& dict, const QList<GridDictRow>& rows, const QList<qint64>& deleted)
{
    Transaction tx(dict);
    for (qint64 key : deleted)
        dict.exec(QStringLiteral("DELETE FROM dit_Grid WHERE Aut_ID = :key"), {{QStringLiteral(":key"), key}});
    for (const GridDictRow& r : rows) {
        // Aut_ID is 0 by default, which marks a row not stored yet.
        if (r.Aut_ID > 0)
            updateRow(dict, r.Aut_ID, r);
        else
            insertRow(dict, r);
    }
    tx.commit();
}

// Unticking is accepted and leaves footOn false, as does ticking a flag not named here. Only isSum
// looks at dataType, where 2 is a number.
GridColTick tickGridColFlag(const QString& flag, bool on, int dataType)
{
    GridColTick t;
    if (!on)
        return t;
    if (flag.compare(QLatin1String("isSum"), Qt::CaseInsensitive) == 0) {
        if (dataType != 2) {
            t.accepted = false;
            t.message = QStringLiteral("不是数字类型，不可以合计操作");
            return t;
        }
        t.footOn = true;
    } else if (flag.compare(QLatin1String("isLable"), Qt::CaseInsensitive) == 0
               || flag.compare(QLatin1String("isCount"), Qt::CaseInsensitive) == 0) {
        t.footOn = true;
    }
    return t;
}

// The column names are joined into the SQL text as they stand, so they must come from code and not
// from input; the grid name is bound.
Statement gridColumnSettingsStatement(const QString& name, const QStringList& columns)
{
    return {QStringLiteral("SELECT %1 FROM dit_Grid WHERE TableName = :name ORDER BY isOrder, Aut_ID")
                .arg(columns.join(QStringLiteral(", "))),
            {{QStringLiteral(":name"), name}}};
}

} // namespace core
