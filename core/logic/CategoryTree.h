// Category tables with hierarchical codes: the nodes of a category tree, a node's row key and the condition selecting a category with its sub-categories, and the category editor's rules.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace core {

inline QString allCategoriesText() { return QStringLiteral("全部"); }

// One node of a category tree. Node 0 is the root "全部"; every other node names its
// parent's index.
struct TypeTreeNode
{
    QString text;
    QString code;
    int parent = -1;
    int level = 0;
};

// The nodes of a category tree from the distinct (code, name) pairs of `table`, in code
// order, restricted by `condition` (SQL text of the calling screen, never typed; its
// values go in `params`). By levels a node reads "[code]name" and hangs under the nearest
// category whose code begins its own (two characters a level), or under the root when
// none does; otherwise every name hangs under the root.
QList<TypeTreeNode> typeTreeNodes(Db& db, const QString& table, const QString& codeColumn,
                                  const QString& nameColumn, bool byLevels,
                                  const QString& condition = {}, const Params& params = {});

// The code a node shows: the text between "[" and "]", or the whole text without "[".
QString nodeCode(const QString& nodeText);

// "全部" for the root; otherwise the Aut_ID, as text, of the row of `table` whose
// `keyColumn` equals the node's code; empty when there is none or no column was given.
QString TreeNodeToAutID(Db& db, const QString& nodeText, const QString& table,
                        const QString& keyColumn);

// What a category node selects in a child table. The two answers travel apart: the keys'
// condition is SQL made only of checked names and the table's own integers, while a flat
// node's text is what someone typed into the category table and is only ever bound.
struct CategoryCondition
{
    // "<table>Aut_ID=3 or <table>Aut_ID=7": the keys of every category whose ID begins with
    // the node's code, so the rows of the category and of all its sub-categories. Empty for
    // the root, for a flat node, or when no category matches.
    QString keys;
    // A node without a code (a flat tree): its text, as a value to bind; invalid otherwise.
    QVariant flatText;
    bool isFlat() const { return flatText.isValid(); }
};
CategoryCondition TreeNodeToWhere(Db& db, const QString& nodeText, const QString& table);

// The category editor's columns: the dit_Base rows of a table in isOrder order.
struct BaseColumn
{
    QString field;
    QString caption;
    bool visible = true;
};
QList<BaseColumn> readBaseColumns(Db& db, const QString& table);
// Seeds one dit_Base row per column of the table (shown, in column order).
void seedBaseColumns(Db& db, const QString& table);

// The category editor's form for `table`: its shown dit_Base columns in their order (names
// checked against the catalog) with their titles (the column name when no caption is set),
// and the values of the row whose ID is `code` (without a code, the first row); key 0 and no
// values when there is none. A table without dit_Base rows has them seeded and answers an
// empty form marked `seeded`: its first opening only creates them.
struct TypeContentForm
{
    struct Field
    {
        QString column;
        QString title;
    };
    bool seeded = false;
    QList<Field> fields;
    qint64 key = 0;
    QStringList values;
};
TypeContentForm readTypeContent(Db& db, const QString& table, const QString& code);

// Checks a category row before it is written: the code (first column) and the name
// (second) filled, the code of even length. Throws UserError with the editor's message.
void checkTypeContent(const QString& codeTitle, const QString& code, const QString& nameTitle,
                      const QString& name);

// Writes one category row: updates the row with `key` or adds one when key is 0; values are
// given per column name and bound in the column's type. Answers the row's key.
qint64 saveTypeContent(Db& db, const QString& table, qint64 key, const QList<std::pair<QString, QString>>& values);

} // namespace core
