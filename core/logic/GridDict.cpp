#include "core/logic/GridDict.h"

#include <QHash>

namespace core {

namespace {

const QString kColumns = QStringLiteral(
    "TableName, Fileld, DataType, Caption, ECaption, FCaption, CusterCaption, isShow, isOrder, "
    "iWidth, isMoney, isGridMoney, isLable, isFoot, isSum, isCount, isCursor, isSet, isReadOnly");

Params rowParams(const GridDictRow& r)
{
    auto b = [](bool v) { return QVariant(v ? 1 : 0); };
    return {{QStringLiteral(":TableName"), r.TableName},
            {QStringLiteral(":Fileld"), r.Fileld},
            {QStringLiteral(":DataType"), r.DataType},
            {QStringLiteral(":Caption"), r.Caption},
            {QStringLiteral(":ECaption"), r.ECaption},
            {QStringLiteral(":FCaption"), r.FCaption},
            {QStringLiteral(":CusterCaption"), r.CusterCaption},
            {QStringLiteral(":isShow"), b(r.isShow)},
            {QStringLiteral(":isOrder"), r.isOrder},
            {QStringLiteral(":iWidth"), r.iWidth},
            {QStringLiteral(":isMoney"), b(r.isMoney)},
            {QStringLiteral(":isGridMoney"), b(r.isGridMoney)},
            {QStringLiteral(":isLable"), b(r.isLable)},
            {QStringLiteral(":isFoot"), b(r.isFoot)},
            {QStringLiteral(":isSum"), b(r.isSum)},
            {QStringLiteral(":isCount"), b(r.isCount)},
            {QStringLiteral(":isCursor"), b(r.isCursor)},
            {QStringLiteral(":isSet"), b(r.isSet)},
            {QStringLiteral(":isReadOnly"), b(r.isReadOnly)}};
}

QString placeholders()
{
    QStringList names = kColumns.split(QStringLiteral(", "));
    for (QString& n : names)
        n.prepend(QLatin1Char(':'));
    return names.join(QStringLiteral(", "));
}

QString assignments()
{
    QStringList names = kColumns.split(QStringLiteral(", "));
    for (QString& n : names)
        n = n + QStringLiteral(" = :") + n;
    return names.join(QStringLiteral(", "));
}

void insertRow(Db& db, const GridDictRow& r)
{
    db.exec(QStringLiteral("INSERT INTO dit_Grid (%1) VALUES (%2)").arg(kColumns, placeholders()),
            rowParams(r));
}

void updateRow(Db& db, qint64 key, const GridDictRow& r)
{
    Params p = rowParams(r);
    p.append({QStringLiteral(":key"), key});
    db.exec(QStringLiteral("UPDATE dit_Grid SET %1 WHERE Aut_ID = :key").arg(assignments()), p);
}

int findField(const QList<GridColumnState>& cols, const QString& field)
{
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void applyRow(GridColumnState& c, const GridDictRow& r)
{
    const QString title = !r.CusterCaption.isEmpty() ? r.CusterCaption : r.Caption;
    // A row that names no title (a seeded one) keeps the screen's own.
    if (!title.isEmpty())
        c.title = title;
    c.format = r.isGridMoney ? ColumnFormat::ChineseCapital
             : r.isMoney     ? ColumnFormat::Money
                             : c.baseFormat;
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

void moveTo(QList<GridColumnState>& cols, int from, int position)
{
    const int to = qBound(0, position, int(cols.size()) - 1);
    if (from != to)
        cols.move(from, to);
}

} // namespace

GridDictRow GridDictRow::fromRow(const Row& r)
{
    GridDictRow d;
    d.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    d.TableName = r.text(QStringLiteral("TableName"));
    d.Fileld = r.text(QStringLiteral("Fileld"));
    d.DataType = int(r.integer(QStringLiteral("DataType")));
    d.Caption = r.text(QStringLiteral("Caption"));
    d.ECaption = r.text(QStringLiteral("ECaption"));
    d.FCaption = r.text(QStringLiteral("FCaption"));
    d.CusterCaption = r.text(QStringLiteral("CusterCaption"));
    d.isShow = r.flag(QStringLiteral("isShow"));
    d.isOrder = int(r.integer(QStringLiteral("isOrder")));
    d.iWidth = int(r.integer(QStringLiteral("iWidth")));
    d.isMoney = r.flag(QStringLiteral("isMoney"));
    d.isGridMoney = r.flag(QStringLiteral("isGridMoney"));
    d.isLable = r.flag(QStringLiteral("isLable"));
    d.isFoot = r.flag(QStringLiteral("isFoot"));
    d.isSum = r.flag(QStringLiteral("isSum"));
    d.isCount = r.flag(QStringLiteral("isCount"));
    d.isCursor = r.flag(QStringLiteral("isCursor"));
    d.isSet = r.flag(QStringLiteral("isSet"));
    d.isReadOnly = r.flag(QStringLiteral("isReadOnly"));
    return d;
}

QList<GridDictRow> readGridDict(Db& dict, const QString& name)
{
    QList<GridDictRow> out;
    const Rows rows = dict.query(
        QStringLiteral("SELECT Aut_ID, %1 FROM dit_Grid WHERE TableName = :name ORDER BY isOrder, Aut_ID")
            .arg(kColumns),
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
        // Seeded rows hold no caption, so they are not copied to the catalog and the
        // screen's titles stay; they do hold what the grid shows, since a row read back as
        // hidden and zero wide would empty the grid on its next opening.
        Transaction tx(dict);
        for (int i = 0; i < present.size(); ++i) {
            GridDictRow r;
            r.TableName = name;
            r.Fileld = present[i].field;
            r.isOrder = i;
            r.isShow = present[i].visible;
            r.iWidth = present[i].width;
            r.DataType = present[i].dataType;
            r.isCursor = present[i].tabStop;
            r.isReadOnly = present[i].readOnly;
            insertRow(dict, r);
        }
        tx.commit();
        return present;
    }

    QList<GridColumnState> cols = present;
    if (variant == GridDictVariant::FrontDesk) {
        for (GridColumnState& c : cols)
            c.visible = false;
    }
    for (const GridDictRow& r : rows) {
        const int at = findField(cols, r.Fileld);
        if (at < 0)
            continue;
        GridColumnState& c = cols[at];
        if (variant == GridDictVariant::BackOffice && !r.isShow) {
            c.visible = false;
            continue;
        }
        applyRow(c, r);
        c.visible = r.isShow;
        moveTo(cols, at, r.isOrder);
    }
    return cols;
}

void SaveGridDict(Db& dict, const QString& name, const QList<GridColumnState>& present)
{
    const QList<GridDictRow> rows = readGridDict(dict, name);
    Transaction tx(dict);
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
    QHash<QString, qint64> existing;
    for (const GridDictRow& r : readGridDict(target, name))
        existing.insert(r.Fileld.toLower(), r.Aut_ID);
    Transaction tx(target);
    for (const GridDictRow& r : from) {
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
        if (r.Aut_ID > 0)
            updateRow(dict, r.Aut_ID, r);
        else
            insertRow(dict, r);
    }
    tx.commit();
}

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

Statement gridColumnSettingsStatement(const QString& name, const QStringList& columns)
{
    return {QStringLiteral("SELECT %1 FROM dit_Grid WHERE TableName = :name ORDER BY isOrder, Aut_ID")
                .arg(columns.join(QStringLiteral(", "))),
            {{QStringLiteral(":name"), name}}};
}

} // namespace core
