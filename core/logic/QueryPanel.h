// The query panels of the lists (RepQuery) and their find settings (RepQuery1): the fields of a panel, the condition its filled fields make, and the set-up rows.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace core {

// One field of a query panel (a RepQuery row shown on the panel).
struct QueryFieldDef
{
    enum Control { TextEdit = 1, NumberEdit = 2, DateEdit = 3, LookupList = 4 };
    QString label;          // LName
    QString field;          // Field
    int controlType = 0;    // ControlType
    int width = 0;          // iWidth
    QString hint;           // condition prefix, "【", caption
    QString lookupTable, lookupKey, lookupList;
};

// The shown fields of panel `id`, in their stored order.
QList<QueryFieldDef> readQueryPanel(Db& db, const QString& id);
// The items of a lookup list: key and shown text, in text order; table and columns are
// checked against the catalog. A stored condition on the source, when given, runs as stored.
QList<std::pair<QVariant, QString>> lookupItems(Db& db, const QueryFieldDef& def, const QString& storedWhere = {});

// A condition prefix as stored: a column with a comparison, or with LIKE and the opening
// part of its pattern.
struct ConditionPrefix
{
    QString column;          // a plain, possibly qualified, identifier
    QString op;              // "=", "<>", "<", ">", "<=", ">=" or "LIKE"
    QString patternOpening;  // LIKE only: what the stored pattern begins with ("%")
    QString caption;         // the text after "【"
};
// Reads a hint; throws UserError naming the hint when its prefix has another shape.
ConditionPrefix parseConditionHint(const QString& hint);

// What one filled control of a panel gives.
struct QueryInput
{
    enum Kind { Text, Number, Date, Combo, Lookup, Radio };
    Kind kind = Text;
    QString hint;
    QVariant value;          // the typed text, the number, the date, the chosen key or index
    QString shown;           // the text the control shows (for the caption)
};

// A text taken literally in a LIKE pattern whose statement says ESCAPE '!'.
QString escapeLike(const QString& text);

// A condition with its bound values; `caption` lists the filled fields as "【标题:值】".
struct SqlCondition
{
    QString sql;
    Params params;
    QString caption;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The condition of the filled controls, joined by " and ". Every value is bound
// (":qp0", ":qp1", ...); a text searches as the stored pattern opening, the text with its
// "%" and "_" taken literally, and "%". Empty inputs (an empty text, the number 0, no
// date, no choice, the first radio item) add nothing.
SqlCondition QueryPanelToWhere(const QList<QueryInput>& inputs);

// The find settings of a list (its RepQuery1 row).
struct FindSettings
{
    bool exists = false;
    QString id, tableName, caption, keyField;
};
FindSettings readFindSettings(Db& db, const QString& id);
// Adds the list's RepQuery1 row with ID and TableName = id.
FindSettings createFindSettings(Db& db, const QString& id);
void saveFindSettings(Db& db, const FindSettings& s);

// The rows of a find list: every column of `tableName` (checked against the catalog) under
// the panel's condition, by key.
Statement findRowsStatement(Db& db, const QString& tableName, const SqlCondition& where);

// The query set-up screen's lists: the RepQuery1 row of `id` (Aut_ID, ID, TableName,
// Caption, KeyField) and its RepQuery rows in their order (Aut_ID, ID, Field, ControlType,
// LName, Hint, fTableName, fKeyField, fListField, isShow, iWidth).
Statement findSettingsRowsStatement(const QString& id);
Statement queryFieldRowsStatement(const QString& id);

// One RepQuery row as the set-up screen edits it.
struct QueryFieldEdit
{
    qint64 Aut_ID = 0;
    QString field;           // Field
    QVariant controlType;    // ControlType; null stores an empty value
    QString label;           // LName
    QString hint;            // Hint
    QString lookupTable, lookupKey, lookupList;
    bool shown = false;      // isShow
    QVariant width;          // iWidth; null stores an empty value
};
// Writes the set-up screen's find settings (when given) and field rows in one transaction.
// A hint whose prefix has another shape would be refused on every search, so it is refused
// here (UserError naming it) and nothing is written.
void saveQueryFieldSetup(Db& db, const std::optional<FindSettings>& settings, const QList<QueryFieldEdit>& fields);

// When the list has no RepQuery rows and its table is set: one row per column of that
// table (ID and Field). A table the catalog lacks is refused.
void seedQueryFields(Db& db, const QString& id, const QString& tableName);

} // namespace core
