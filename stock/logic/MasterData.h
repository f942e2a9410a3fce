// Master-data rows of the back office's lists and editors: the captions their grids show, the
// selection of a category tree over the loaded rows, the one writer of an editor's pending
// rows and the one delete check per table.
#pragma once
#include "core/logic/Db.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace stock {

// The Chinese caption of a column of a master-data table or of a list's statement; empty
// for a column the lists do not show (row keys, passwords, card data).
QString masterCaption(const QString& table, const QString& column);

// Which loaded rows a node of a list's category tree selects, and the value a new row of
// that node receives in `TField`. Worked out from the tree table's rows once per click, then
// asked per loaded row: no statement text is ever made from a node's name.
struct TreeSelection
{
    bool all = true;            // the node "全部" (or no node): every row
    QString TValue;             // empty for "全部"
    QString column;             // the listed rows' column compared (TField)
    bool byKey = false;         // compare as row keys (a coded node's categories, a flat node's key)
    QSet<qint64> keys;
    QString text;               // compare as text (TField is a column of the list itself)

    bool accepts(const QVariant& value) const;
};
// `nodeText` is the node as the tree shows it ("[01]热菜", "楼面部", "全部"); `treeTable`
// the tree's category table; `TField` and `PField` as the list sets them.
TreeSelection treeSelection(core::Db& db, const QString& nodeText, const QString& treeTable,
                            const QString& TField, const QString& PField);

// One row of an editor's set, as it was read and as it is now. Only `values` whose column
// differs from `shown` are written; `shown` is what the operator saw, compared with the
// database inside the save so a row changed on another station since is never overwritten.
struct PendingRow
{
    enum class State { Unchanged, Inserted, Updated, Deleted };
    State state = State::Unchanged;
    qint64 key = 0;                     // Aut_ID; 0 for a new row until saved
    QHash<QString, QVariant> shown;     // by column, as read (empty for a new row)
    QHash<QString, QVariant> values;    // by column, as edited
};

// Writes the pending inserts, updates and deletes of `rows` of `table` in one transaction:
// an update or delete takes the row's lock, reads it again and refuses (ConflictError,
// nothing written) when it is gone or a column it shows differs from what was read; a new
// or changed code in `codeColumn` already used by another row is refused; a delete passes
// checkMasterDelete first. On success each row's key is set, `shown` becomes `values` and
// the state Unchanged; on a refusal the rows stay as they were for the operator to keep.
void saveMasterRows(core::Db& db, const QString& table, const QString& codeColumn, QList<PendingRow>& rows);

// Throws UserError naming what still refers to the row `key` of `table` (the tables carry
// no foreign keys): a category with rows in it or in one of its sub-categories, a vendor on
// stock documents, a department, store, kitchen department or employee that others name, a
// dish with bills, stock, recipes or set meals, a set meal on bills; a table that is not
// free or has an open bill, a table type with tables, a consumption type that tables, open
// bills or the options' default use, a pay way with money paid in it or on an open bill; a
// note category that still has notes (1072).
// Rows that belong to a deleted row (a consumption type's periods, a set meal's content)
// go with it.
void checkMasterDelete(core::Db& db, const QString& table, qint64 key);
// Deletes one row of a list at once after its check, in one transaction.
void deleteMasterRow(core::Db& db, const QString& table, qint64 key);

// The row of `table` whose `ID` is `code` in a coded category table: refused while it or a
// sub-category has rows (checkMasterDelete), then that one row deleted.
void deleteCategory(core::Db& db, const QString& table, const QString& code);

} // namespace stock

namespace stock {

// The numbering key of a master table: its D_BID row's own spelling when one is there under
// another letter case (statements write both B_DepartmentChuPin and B_DepartMentChuPin).
QString masterNumberKey(core::Db& db, const QString& table);
// The next free code of a new row of `table` (empty while its numbering is switched off).
QString nextMasterCode(core::Db& db, const QString& table, const QString& codeColumn);

} // namespace stock

namespace stock {

// The rows of `table` whose Aut_ID is `key` (none for an empty or unknown key), as an
// editor's set: every column read into `shown` and `values`.
QList<PendingRow> readMasterRows(core::Db& db, const QString& table, const QString& key);
// The choices of a lookup: the rows' keys and the named column, in that column's order.
QList<std::pair<qint64, QString>> lookupChoices(core::Db& db, const QString& table, const QString& column);

} // namespace stock

namespace stock {

// The value of `field` in a pending row (its column names match without case).
QVariant pendingValue(const PendingRow& row, const QString& field);
void setPendingValue(PendingRow& row, const QString& field, const QVariant& value);

} // namespace stock
