// The eleven kinds of stock document in one table: captions, tags, numbering, the head's lookups and what posting does to the stock.
#pragma once

#include <QList>
#include <QString>

namespace stock {

// A master-data table a document's head looks up: its key is Aut_ID, `display` is shown in
// the drop-down, `code` is typed into the code box, `findId` opens the find dialog.
struct LookupTable
{
    QString table;
    QString display;
    QString code;
    QString findId;
};
const LookupTable& vendorLookup();
const LookupTable& departmentLookup();
const LookupTable& kitchenDepartmentLookup();
const LookupTable& storeLookup();
const LookupTable& employeeLookup();

// One lookup of a head, in the panel's order (the order the required check follows).
struct HeadLookup
{
    QString label;          // "供货商："
    QString column;         // the BillMaster column it sets
    LookupTable table;
    bool codeBox = true;
    bool pickOnClick = false;   // the code box opens the find dialog on a single click
    QString requiredName;   // empty: not required
};

// Which store of the header a movement changes, and in which direction.
struct StockMovement
{
    enum class Store { Main, Other };   // B_StoreAut_ID, B_StoreAut_ID_O
    Store store = Store::Main;
    int sign = 1;
};

// The flat category tree of a kind's list: one node per name of `table`, a node choosing the
// documents whose `TField` holds the key of the row of that name (`PField`).
struct ListTree
{
    QString radioCaption;   // "仓库"
    QString table;
    QString nameColumn;
    QString codeColumn;
    QString TField;
    QString PField;
};

struct StockKind
{
    int billType = -1;
    QString caption;
    QString editorName;         // the editor's component name, key of its stored grid layout
    int listTag = 0;
    int editorTag = 0;
    int ioType = 0;
    bool kitchen = false;       // posted through the kitchen procedure
    bool completionDate = false;    // "完成日期："
    QList<HeadLookup> lookups;
    // Empty for the kinds that only set their flags. Two movements take from the first's
    // store and put into the second's.
    QList<StockMovement> movements;
    QString listName;           // the list's component name, key of its layout and find fields
    ListTree listTree;

    bool isValid() const { return billType >= 0; }
    bool isCount() const { return billType == 8; }
    QString numberKey() const { return QStringLiteral("BillMaster") + QString::number(billType); }
    int printReport() const { return (QStringLiteral("99") + QString::number(editorTag)).toInt(); }
};

const QList<StockKind>& stockKinds();
// An invalid kind for a number that is none of them.
const StockKind& stockKind(int billType);
const StockKind& stockKindOfEditor(int editorTag);

// The placeholder number of a document not saved yet.
inline QString unsavedBillNo() { return QStringLiteral("999999999"); }

} // namespace stock
