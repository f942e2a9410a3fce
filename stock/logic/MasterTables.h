// The master-data tables of the back office: which list shows which table, and which editor
// edits its rows.
#pragma once

#include <QString>
#include <QStringList>

namespace stock {

// The function tags of the master-data lists and the numbers of their editors.
inline constexpr int kTagVendorList = 2001;
inline constexpr int kTagKitchenDepartmentList = 2003;
inline constexpr int kTagDishList = 2004;
inline constexpr int kTagSetMealList = 2005;
inline constexpr int kTagStoreList = 2007;
inline constexpr int kTagDepartmentList = 2008;
inline constexpr int kTagEmployeeList = 2104;
inline constexpr int kTagGiftList = 2105;

inline constexpr int kEditVendor = 1002;
inline constexpr int kEditKitchenDepartment = 1003;
inline constexpr int kEditDish = 1004;
inline constexpr int kEditSetMeal = 1005;
inline constexpr int kEditStore = 1006;
inline constexpr int kEditEmployee = 1007;
inline constexpr int kEditGift = 1008;
inline constexpr int kEditDepartment = 1009;

// One master-data table: the table, the column of its business code and its editor.
struct MasterTable
{
    QString table;
    QString codeColumn;
    int editor = 0;
};

// The tables edited by the master-data editors, in editor order.
const QList<MasterTable>& masterTables();
// The table an editor edits (empty table when the number is none of them).
MasterTable masterTableOfEditor(int editor);

} // namespace stock

namespace stock {

// One way of filling a list's category tree (a radio of the list).
struct TreeChoice
{
    QString caption;        // the radio's caption
    QString table;          // the category table
    QString nameColumn;
    QString codeColumn;
    bool coded = false;     // hierarchical codes, else one node per distinct name
    QString TField;
    QString PField;
    bool treeButtons = false;
};

// A master-data list: its function tag, screen name (the key of its stored layout and find
// fields), caption, editor, statement and tree choices (the first is the default).
struct ListDefinition
{
    int tag = 0;
    QString screenName;
    QString caption;
    int editor = 0;
    QString table;
    QString SQL;
    QList<TreeChoice> trees;
};
const QList<ListDefinition>& listDefinitions();
ListDefinition listDefinition(int tag);

// The list's statement restricted by a find condition: its where clause goes at the end, or
// ahead of the first "order" when the statement is ordered.
QString listStatement(const QString& SQL, const QString& condition);

} // namespace stock
