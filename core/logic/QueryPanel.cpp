/*
 * Turns the query fields stored in RepQuery, and what was entered in them, into a WHERE condition,
 * and maintains the setup rows in RepQuery and RepQuery1. readQueryPanel supplies the field
 * definitions; QueryPanelToWhere takes the filled inputs, splits each hint with parseConditionHint
 * and collects SQL terms, parameters and a readable caption side by side. findRowsStatement builds
 * a SELECT from such a condition. Column names and operators come from the hints, while entered
 * values travel as parameters.
 */
#include "core/logic/QueryPanel.h"
#include "core/logic/Errors.h"
#include "core/logic/Money.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace core {

QList<QueryFieldDef> readQueryPanel(Db& db, const QString& id)
{
    QList<QueryFieldDef> out;
    const Rows rows = db.query(QStringLiteral("SELECT * FROM RepQuery WHERE ID = :id AND isShow = 1 "
                                              "ORDER BY SOrder, Aut_ID"),
                               {{QStringLiteral(":id"), id}});
    for (const Row& r : rows) {
        QueryFieldDef d;
        d.label = r.text(QStringLiteral("LName"));
        d.field = r.text(QStringLiteral("Field"));
        d.controlType = int(r.integer(QStringLiteral("ControlType")));
        d.width = int(r.integer(QStringLiteral("iWidth")));
        d.hint = r.text(QStringLiteral("Hint"));
        d.lookupTable = r.text(QStringLiteral("fTableName"));
        d.lookupKey = r.text(QStringLiteral("fKeyField"));
        d.lookupList = r.text(QStringLiteral("fListField"));
        out.append(d);
    }
    return out;
}

QList<std::pair<QVariant, QString>> lookupItems(Db& db, const QueryFieldDef& def, const QString& storedWhere)
{
    // Names cannot be bound as parameters, so they pass through checkedTable and checkedColumn
    // before they go into the text; the column checks need the checked table name first.
    const QString t = db.checkedTable(def.lookupTable);
    const QString k = db.checkedColumn(t, def.lookupKey);
    const QString l = db.checkedColumn(t, def.lookupList);
    QList<std::pair<QVariant, QString>> out;
    const QString where = storedWhere.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + storedWhere;
    // Sorted by column position: the display text, then the key. The rows are read by position
    // too, so the key must stay the first column.
    for (const Row& r : db.query(QStringLiteral("SELECT %1 AS k, %2 AS l FROM %3%4 ORDER BY 2, 1").arg(k, l, t, where)))
        out.append({r.value(0), r.value(1).toString()});
    return out;
}

ConditionPrefix parseConditionHint(const QString& hint)
{
    const int mark = hint.indexOf(QStringLiteral("【"));
    // For "Name like '%【名称" the prefix is "Name like '%" and the caption "名称"; a hint without the
    // mark is all prefix.
    const QString prefix = (mark < 0 ? hint : hint.left(mark)).trimmed();
    ConditionPrefix p;
    p.caption = mark < 0 ? QString() : hint.mid(mark + 1);
    // column [op] ['] : the quote the old form put before a text or date value is not
    // needed with a bound value and is dropped.
    static const QRegularExpression compare(QStringLiteral(
        R"(^([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?)\s*(<=|>=|<>|!=|=|<|>)\s*'?$)"));
    // What follows the quote is the start of the pattern and may hold no further quote, backslash
    // or semicolon. "Name like '%" gives the opening %, "Name like '" an empty one.
    static const QRegularExpression like(QStringLiteral(
        R"(^([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?)\s+[Ll][Ii][Kk][Ee]\s*'([^'\\;]*)$)"));
    QRegularExpressionMatch m = compare.match(prefix);
    if (m.hasMatch()) {
        p.column = m.captured(1);
        p.op = m.captured(2) == QLatin1String("!=") ? QStringLiteral("<>") : m.captured(2);
        return p;
    }
    m = like.match(prefix);
    if (m.hasMatch()) {
        p.column = m.captured(1);
        p.op = QStringLiteral("LIKE");
        p.patternOpening = m.captured(2);
        return p;
    }
    throw UserError(QStringLiteral("查询条件“%1”的格式不正确，应为“字段 运算符”或“字段 like '%”").arg(prefix));
}

QString escapeLike(const QString& text)
{
    // The escape character goes first; done last, it would double the marks just put before % and
    // _. "5%_!" becomes "5!%!_!!".
    QString t = text;
    t.replace(QLatin1String("!"), QLatin1String("!!"));
    t.replace(QLatin1String("%"), QLatin1String("!%"));
    t.replace(QLatin1String("_"), QLatin1String("!_"));
    return t;
}

namespace {

bool isFilled(const QueryInput& in)
{
    switch (in.kind) {
    case QueryInput::Text:
    case QueryInput::Combo:
        return !in.value.toString().isEmpty();
    case QueryInput::Number: {
        // Zero counts as not entered, and so does text that is no number: "0" and "abc" both add
        // no condition.
        Money m;
        if (in.value.metaType() == QMetaType::fromType<Money>())
            m = in.value.value<Money>();
        else if (!Money::tryParse(in.value.toString(), &m))
            return false;
        return !m.isZero();
    }
    case QueryInput::Date:
        return in.value.toDate().isValid() || in.value.toDateTime().isValid();
    case QueryInput::Lookup:
        return in.value.isValid() && !in.value.isNull() && !in.value.toString().isEmpty();
    case QueryInput::Radio:
        return in.value.toInt() > 0;
    }
    return false;
}

} // namespace

SqlCondition QueryPanelToWhere(const QList<QueryInput>& inputs)
{
    SqlCondition out;
    QStringList terms;
    int n = 0;
    for (const QueryInput& in : inputs) {
        // Only hints of filled inputs are parsed, so a malformed one throws UserError here only
        // once its field is used.
        if (in.hint.isEmpty() || !isFilled(in))
            continue;
        const ConditionPrefix p = parseConditionHint(in.hint);
        // Numbered by the terms added, not by the input, so each term has its own placeholder and
        // skipped inputs leave no gap.
        const QString ph = QStringLiteral(":qp%1").arg(n++);
        QVariant bound;
        switch (in.kind) {
        case QueryInput::Text:
        case QueryInput::Combo:
            bound = in.value.toString();
            break;
        case QueryInput::Number:
            bound = in.value.metaType() == QMetaType::fromType<Money>()
                ? in.value
                : QVariant::fromValue(Money::parse(in.value.toString()));
            break;
        case QueryInput::Date:
            // A time of day is cut off, so the column is compared with a plain date.
            bound = in.value.metaType().id() == QMetaType::QDateTime ? QVariant(in.value.toDateTime().date())
                                                                     : QVariant(in.value.toDate());
            break;
        case QueryInput::Lookup:
            bound = in.value;
            break;
        case QueryInput::Radio:
            // Choice 1 is compared as 0 and choice 2 as 1; an input of 0 was already skipped as
            // not filled.
            bound = in.value.toInt() - 1;
            break;
        }
        if (p.op == QLatin1String("LIKE")) {
            // The stored pattern opening and the typed text, both literal, then anything.
            const QString text = in.kind == QueryInput::Text || in.kind == QueryInput::Combo
                ? in.value.toString()
                : bound.toString();
            // Only ! is doubled in the opening, so its % keeps working as a wildcard, while the
            // entered text is escaped fully. Opening % and text a_b give %a!_b%.
            QString opening = p.patternOpening;
            opening.replace(QLatin1String("!"), QLatin1String("!!"));
            bound = opening + escapeLike(text) + QLatin1Char('%');
            terms.append(QStringLiteral("%1 LIKE %2 ESCAPE '!'").arg(p.column, ph));
        } else {
            terms.append(QStringLiteral("%1 %2 %3").arg(p.column, p.op, ph));
        }
        out.params.append({ph, bound});
        const QString shown = in.shown.isEmpty() ? in.value.toString() : in.shown;
        out.caption += QStringLiteral("【%1:%2】").arg(p.caption.isEmpty() ? p.column : p.caption, shown);
    }
    out.sql = terms.join(QStringLiteral(" and "));
    return out;
}

FindSettings readFindSettings(Db& db, const QString& id)
{
    FindSettings s;
    s.id = id;
    const Rows rows = db.query(QStringLiteral("SELECT * FROM RepQuery1 WHERE ID = :id ORDER BY Aut_ID"),
                               {{QStringLiteral(":id"), id}});
    if (rows.isEmpty())
        return s;
    s.exists = true;
    // With several rows for one ID, the one with the lowest Aut_ID counts.
    s.tableName = rows[0].text(QStringLiteral("TableName")).trimmed();
    s.caption = rows[0].text(QStringLiteral("Caption"));
    s.keyField = rows[0].text(QStringLiteral("KeyField")).trimmed();
    return s;
}

FindSettings createFindSettings(Db& db, const QString& id)
{
    // The id doubles as the table name until saveFindSettings stores another; reading back returns
    // the row as the database holds it.
    db.exec(QStringLiteral("INSERT INTO RepQuery1 (ID, TableName) VALUES (:id, :id)"), {{QStringLiteral(":id"), id}});
    return readFindSettings(db, id);
}

void saveFindSettings(Db& db, const FindSettings& s)
{
    // An empty table name may be saved; any other has to pass the check before a row is written.
    if (!s.tableName.isEmpty())
        db.checkedTable(s.tableName);
    const Params p{{QStringLiteral(":id"), s.id},
                   {QStringLiteral(":t"), s.tableName},
                   {QStringLiteral(":c"), s.caption},
                   {QStringLiteral(":k"), s.keyField}};
    // The insert runs only when the update reports no row. The update has no Aut_ID in its
    // condition, so it reaches every row of the ID.
    if (db.exec(QStringLiteral("UPDATE RepQuery1 SET TableName = :t, Caption = :c, KeyField = :k WHERE ID = :id"), p) == 0)
        db.exec(QStringLiteral("INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES (:id, :t, :c, :k)"), p);
}

Statement findRowsStatement(Db& db, const QString& tableName, const SqlCondition& where)
{
    QString sql = QStringLiteral("SELECT * FROM %1").arg(db.checkedTable(tableName));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql;
    return {sql + QStringLiteral(" ORDER BY Aut_ID"), where.params};
}

Statement findSettingsRowsStatement(const QString& id)
{
    return {QStringLiteral("SELECT Aut_ID, ID, TableName, Caption, KeyField FROM RepQuery1 WHERE ID = :id ORDER BY Aut_ID"),
            {{QStringLiteral(":id"), id}}};
}

Statement queryFieldRowsStatement(const QString& id)
{
    return {QStringLiteral("SELECT Aut_ID, ID, Field, ControlType, LName, Hint, fTableName, fKeyField, "
                           "fListField, isShow, iWidth FROM RepQuery WHERE ID = :id ORDER BY SOrder, Aut_ID"),
            {{QStringLiteral(":id"), id}}};
}

void saveQueryFieldSetup(Db& db, const std::optional<FindSettings>& settings, const QList<QueryFieldEdit>& fields)
{
    // Settings and fields belong to one transaction: a hint that fails to parse throws before
    // commit is reached.
    Transaction tx(db);
    if (settings)
        saveFindSettings(db, *settings);
    for (const QueryFieldEdit& f : fields) {
        // Parsed only as a test, with the result dropped, so that a hint QueryPanelToWhere would
        // reject is not stored. An empty hint may be saved, as that function skips such a field.
        if (!f.hint.trimmed().isEmpty())
            parseConditionHint(f.hint);
        db.updateRow(QStringLiteral("RepQuery"),
                     {{QStringLiteral("Field"), f.field},
                      {QStringLiteral("ControlType"), f.controlType},
                      {QStringLiteral("LName"), f.label},
                      {QStringLiteral("Hint"), f.hint},
                      {QStringLiteral("fTableName"), f.lookupTable},
                      {QStringLiteral("fKeyField"), f.lookupKey},
                      {QStringLiteral("fListField"), f.lookupList},
                      {QStringLiteral("isShow"), f.shown ? 1 : 0},
                      {QStringLiteral("iWidth"), f.width}},
                     {{QStringLiteral("Aut_ID"), f.Aut_ID}});
    }
    tx.commit();
}

void seedQueryFields(Db& db, const QString& id, const QString& tableName)
{
    if (tableName.trimmed().isEmpty())
        return;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepQuery WHERE ID = :id"),
                                 {{QStringLiteral(":id"), id}});
    // Fields already set up for the ID are left as they are, so a repeated call adds nothing.
    if (n.toLongLong() > 0)
        return;
    const QString t = db.checkedTable(tableName.trimmed());
    const QStringList cols = db.columns(t);
    Transaction tx(db);
    // SOrder counts from 0 in the order db.columns gives, which readQueryPanel later sorts by.
    for (int i = 0; i < cols.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO RepQuery (ID, Field, SOrder) VALUES (:id, :f, :o)"),
                {{QStringLiteral(":id"), id}, {QStringLiteral(":f"), cols[i]}, {QStringLiteral(":o"), i}});
    tx.commit();
}

} // namespace core
