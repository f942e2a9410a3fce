/*
 * Serves category tables whose codes hold two characters a level, so "0102" lies under "01".
 * typeTreeNodes builds the display tree, and nodeCode takes its node texts apart again so that
 * TreeNodeToAutID and TreeNodeToWhere can get back to rows. The editor half reads its column list
 * from dit_Base, seeding it on first use. checkTypeContent has to be called before
 * saveTypeContent, which does not call it. Table names are checked before they enter SQL text,
 * while codes are bound.
 */
#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/QueryPanel.h"

#include <QHash>
#include <QSqlField>

namespace core {

QList<TypeTreeNode> typeTreeNodes(Db& db, const QString& table, const QString& codeColumn,
                                  const QString& nameColumn, bool byLevels,
                                  const QString& condition, const Params& params)
{
    const QString t = db.checkedTable(table);
    const QString code = db.checkedColumn(t, codeColumn);
    const QString name = db.checkedColumn(t, nameColumn);
    QString sql = QStringLiteral("SELECT DISTINCT %1 AS code, %2 AS name FROM %3").arg(code, name, t);
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    // Code order puts "01" ahead of "0102", so a parent is already in byCode when its children
    // arrive.
    sql += QStringLiteral(" ORDER BY 1, 2");

    QList<TypeTreeNode> nodes;
    nodes.append({allCategoriesText(), QString(), -1, 0});
    QHash<QString, int> byCode;
    for (const Row& r : db.query(sql, params)) {
        const QString c = r.text(QStringLiteral("code")).trimmed();
        const QString n = r.text(QStringLiteral("name"));
        TypeTreeNode node;
        node.code = c;
        if (!byLevels) {
            node.text = n;
            node.parent = 0;
            node.level = 1;
            nodes.append(node);
            continue;
        }
        node.text = QLatin1Char('[') + c + QLatin1Char(']') + n;
        // The level follows from the code's length, not from the parent found: "010203" is level 3
        // even when "0102" is missing and it hangs under "01".
        node.level = qMax(1, int(c.size()) / 2);
        node.parent = 0;
        // The nearest category above whose code begins this one; a missing middle level
        // leaves the node under its grandparent, never under an unrelated category.
        for (int len = ((int(c.size()) - 1) / 2) * 2; len >= 2; len -= 2) {
            // For "010203" the prefixes tried are "0102", then "01"; an odd "01020" also starts at
            // "0102". A code of two characters or fewer tries none and stays under the root.
            const auto it = byCode.constFind(c.left(len));
            if (it != byCode.constEnd()) {
                node.parent = *it;
                break;
            }
        }
        nodes.append(node);
        // Two names sharing a code give two nodes; the later one replaces the earlier here and
        // receives the children.
        byCode.insert(c, int(nodes.size()) - 1);
    }
    return nodes;
}

// Undoes the "[code]name" form: "[0102]Soup" gives "0102". With no closing bracket the rest of the
// text counts as the code.
QString nodeCode(const QString& nodeText)
{
    const int open = nodeText.indexOf(QLatin1Char('['));
    if (open < 0)
        return nodeText;
    const int close = nodeText.indexOf(QLatin1Char(']'), open + 1);
    return close < 0 ? nodeText.mid(open + 1) : nodeText.mid(open + 1, close - open - 1);
}

QString TreeNodeToAutID(Db& db, const QString& nodeText, const QString& table, const QString& keyColumn)
{
    if (nodeText == allCategoriesText())
        return allCategoriesText();
    if (keyColumn.isEmpty())
        return QString();
    const QString t = db.checkedTable(table);
    const QString k = db.checkedColumn(t, keyColumn);
    // Should several rows share the code, the one with the lowest Aut_ID answers.
    const QVariant v = db.scalar(QStringLiteral("SELECT Aut_ID FROM %1 WHERE %2 = :code ORDER BY Aut_ID").arg(t, k),
                                 {{QStringLiteral(":code"), nodeCode(nodeText)}});
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

CategoryCondition TreeNodeToWhere(Db& db, const QString& nodeText, const QString& table)
{
    CategoryCondition out;
    // The bracket alone tells a coded node from a flat one. The root leaves both answers empty.
    if (!nodeText.contains(QLatin1Char('['))) {
        if (nodeText != allCategoriesText())
            out.flatText = nodeText;
        return out;
    }
    const QString t = db.checkedTable(table);
    const QString code = nodeCode(nodeText);
    // A code of "01" becomes the pattern "01%", matching 01 itself as well as 0102; escapeLike
    // with '!' keeps a % or _ in the code literal.
    const Rows rows = db.query(
        QStringLiteral("SELECT Aut_ID FROM %1 WHERE ID LIKE :code ESCAPE '!' ORDER BY ID, Aut_ID").arg(t),
        {{QStringLiteral(":code"), escapeLike(code) + QLatin1Char('%')}});
    QStringList terms;
    for (const Row& r : rows)
        terms.append(t + QStringLiteral("Aut_ID=") + QString::number(r.integer(QStringLiteral("Aut_ID"))));
    out.keys = terms.join(QStringLiteral(" or "));
    return out;
}

QList<BaseColumn> readBaseColumns(Db& db, const QString& table)
{
    QList<BaseColumn> out;
    // Fileld is how the column is spelled in dit_Base, and seedBaseColumns writes it the same way.
    // Aut_ID settles equal isOrder values.
    for (const Row& r : db.query(QStringLiteral("SELECT Fileld, Caption, isShow FROM dit_Base "
                                                "WHERE TableName = :t ORDER BY isOrder, Aut_ID"),
                                 {{QStringLiteral(":t"), table}}))
        out.append({r.text(QStringLiteral("Fileld")), r.text(QStringLiteral("Caption")),
                    r.flag(QStringLiteral("isShow"))});
    return out;
}

void seedBaseColumns(Db& db, const QString& table)
{
    const QString t = db.checkedTable(table);
    const QStringList cols = db.columns(t);
    // The editor takes its first shown column as the code and the second as the name, so
    // the code and the name come first; row keys are the database's, never typed.
    auto isKey = [](const QString& c) { return c.endsWith(QLatin1String("Aut_ID"), Qt::CaseInsensitive); };
    auto isCode = [](const QString& c) { return c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0; };
    auto isName = [](const QString& c) { return c.endsWith(QLatin1String("Name"), Qt::CaseInsensitive); };
    // Columns Aut_ID, Price, R_Name, ID come out as ID, R_Name, Aut_ID, Price. Only the first name
    // column moves up; the rest keep the table's order.
    QStringList ordered;
    for (const QString& c : cols)
        if (isCode(c))
            ordered.append(c);
    for (const QString& c : cols)
        if (isName(c) && !ordered.contains(c)) {
            ordered.append(c);
            break;
        }
    for (const QString& c : cols)
        if (!ordered.contains(c))
            ordered.append(c);
    // All rows go in together: readTypeContent seeds only a table that has no rows here, so a
    // half-written set would never be completed.
    Transaction tx(db);
    for (int i = 0; i < ordered.size(); ++i) {
        const QString& c = ordered[i];
        const QString caption = isCode(c) ? QStringLiteral("编号") : isName(c) ? QStringLiteral("名称") : QString();
        db.insertRow(QStringLiteral("dit_Base"),
                     {{QStringLiteral("TableName"), table}, {QStringLiteral("Fileld"), c},
                      {QStringLiteral("Caption"), caption.isEmpty() ? QVariant() : QVariant(caption)},
                      {QStringLiteral("isOrder"), i}, {QStringLiteral("isShow"), isKey(c) ? 0 : 1}});
    }
    tx.commit();
}

void checkTypeContent(const QString& codeTitle, const QString& code, const QString& nameTitle,
                      const QString& name)
{
    if (code.trimmed().isEmpty())
        throw UserError(codeTitle + QStringLiteral(" 内容不能为空!"));
    // An odd code such as "010" would break the two characters a level by which typeTreeNodes
    // finds parents.
    if (code.trimmed().size() % 2 != 0)
        throw UserError(QStringLiteral("编号长度应该是2，4，6，8 偶数位！"));
    if (name.trimmed().isEmpty())
        throw UserError(nameTitle + QStringLiteral(" 内容不能为空!"));
}

namespace {

// A typed text in the form the column takes: nothing typed is a null, numbers go as numbers.
QVariant typed(const QString& text, int metaType, bool money)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    // The column's type picks the conversion: for an Int column "12" becomes the number 12 and
    // "1.5" is refused, while for a Double column "1.5" goes through Money.
    switch (metaType) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool: {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw UserError(QStringLiteral("“%1”不是整数").arg(text));
        return n;
    }
    case QMetaType::Double:
        return QVariant::fromValue(Money::parse(text));
    default:
        return money ? QVariant::fromValue(Money::parse(text)) : QVariant(text);
    }
}

} // namespace

TypeContentForm readTypeContent(Db& db, const QString& table, const QString& code)
{
    TypeContentForm form;
    const QList<BaseColumn> cols = readBaseColumns(db, table);
    if (cols.isEmpty()) {
        seedBaseColumns(db, table);
        form.seeded = true;
        return form;
    }
    const QString t = db.checkedTable(table);
    QStringList names;
    for (const BaseColumn& c : cols) {
        if (!c.visible)
            continue;
        const QString column = db.checkedColumn(t, c.field);
        form.fields.append({column, c.caption.isEmpty() ? c.field : c.caption});
        names.append(column);
    }
    // With every column hidden, the select list below would end in a bare comma and the SQL would
    // be malformed.
    if (form.fields.isEmpty())
        return form;
    QString sql = QStringLiteral("SELECT Aut_ID, %1 FROM %2").arg(names.join(QStringLiteral(", ")), t);
    Params p;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" WHERE %1 = :code").arg(db.checkedColumn(t, QStringLiteral("ID")));
        p.append({QStringLiteral(":code"), code});
    }
    const std::optional<Row> row = db.one(sql + QStringLiteral(" ORDER BY Aut_ID"), p);
    if (row) {
        form.key = row->integer(QStringLiteral("Aut_ID"));
        // Aut_ID is at position 0, so the value of field i is at i + 1. Positions also stay right
        // when Aut_ID is itself a shown field.
        for (int i = 0; i < form.fields.size(); ++i)
            form.values.append(row->value(i + 1).toString());
    }
    return form;
}

qint64 saveTypeContent(Db& db, const QString& table, qint64 key, const QList<std::pair<QString, QString>>& values)
{
    const QString t = db.checkedTable(table);
    // The column types, as the driver reports them, decide how a typed text is bound.
    QHash<QString, int> types;
    // The join condition is never true, so the one-row left side brings back exactly one row of
    // nulls, even for an empty table, and its fields carry the column types.
    db.forEach(QStringLiteral("SELECT q.* FROM (SELECT 1 AS kalo_one) one LEFT JOIN %1 q ON 1 = 0").arg(t), {},
               [&](const Row& r) {
                   for (int i = 0; i < r.count(); ++i)
                       types.insert(r.fieldName(i).toLower(), r.record().field(i).metaType().id());
               });
    Params columnValues;
    for (const auto& [column, text] : values) {
        if (column.compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
            continue;
        // A column the query did not report is taken as text. Blank text becomes null, which
        // clears the column when an existing row is updated.
        const QVariant v = typed(text, types.value(column.toLower(), QMetaType::QString), false);
        // A new row leaves what was not typed to the column's default (flags and orders
        // are NOT NULL with a default).
        if (key <= 0 && v.isNull())
            continue;
        columnValues.append({column, v});
    }
    // With nothing to write, the key comes back as given; for a new row that means no row was
    // added.
    if (columnValues.isEmpty())
        return key;
    if (key > 0) {
        // The count must be exactly 1; anything else is reported as the row having been deleted by
        // another station.
        if (db.updateRow(t, columnValues, {{QStringLiteral("Aut_ID"), key}}) != 1)
            throw ConflictError(QStringLiteral("这条资料已被其他站点删除"));
        return key;
    }
    return db.insertRow(t, columnValues, QStringLiteral("Aut_ID"));
}

} // namespace core
