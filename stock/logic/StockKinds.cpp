/*
 * Builds the table that the lists, the posting and the history read to learn how each stock
 * document kind behaves. The lookup functions each keep one shared LookupTable; makeKinds combines
 * them with labels, tags and movements into StockKind entries, once, on the first call of
 * stockKinds. Callers then find an entry by bill type or by editor tag and hold a reference into
 * that one list. Posting takes a kind's effect on stock from its movements, so a change to a row
 * here changes what posting writes.
 */
#include "stock/logic/StockKinds.h"

#include <QHash>

namespace stock {

const LookupTable& vendorLookup()
{
    static const LookupTable t{QStringLiteral("B_Vendor"), QStringLiteral("V_Name"), QStringLiteral("V_ID"),
                               QStringLiteral("B_Vendor")};
    return t;
}

// The find id is spelled with a small m, unlike the table name, so the two strings are not
// interchangeable.
const LookupTable& departmentLookup()
{
    static const LookupTable t{QStringLiteral("B_DepartMent"), QStringLiteral("DepName"), QStringLiteral("DepID"),
                               QStringLiteral("B_Department")};
    return t;
}

const LookupTable& kitchenDepartmentLookup()
{
    static const LookupTable t{QStringLiteral("B_DepartMentChuPin"), QStringLiteral("DepCName"),
                               QStringLiteral("DepC_ID"), QStringLiteral("B_DepartMentChuPin")};
    return t;
}

const LookupTable& storeLookup()
{
    static const LookupTable t{QStringLiteral("B_Store"), QStringLiteral("S_Name"), QStringLiteral("S_ID"),
                               QStringLiteral("B_Store")};
    return t;
}

const LookupTable& employeeLookup()
{
    static const LookupTable t{QStringLiteral("B_Employee"), QStringLiteral("E_Name"), QStringLiteral("E_ID"),
                               QStringLiteral("B_Employee")};
    return t;
}

namespace {

// The parameters are not in the field order of HeadLookup: required comes before the two flags
// here but last in the struct, and the braces put it back. A lookup that is optional but has no
// code box must therefore pass "" to reach codeBox. Labels are decoded as UTF-8 because they hold
// Chinese text, while column names are plain Latin-1.
HeadLookup look(const char* label, const char* column, const LookupTable& table, const char* required = "",
                bool codeBox = true, bool onClick = false)
{
    return {QString::fromUtf8(label), QString::fromLatin1(column), table, codeBox, onClick, QString::fromUtf8(required)};
}

QList<StockMovement> into(StockMovement::Store s) { return {{s, 1}}; }
QList<StockMovement> outOf(StockMovement::Store s) { return {{s, -1}}; }
// The store taken from must come first. A line of 5 gives -5 for a and +5 for b when posted.
QList<StockMovement> from(StockMovement::Store a, StockMovement::Store b) { return {{a, -1}, {b, 1}}; }

// Chooses the tree by which a kind's list is narrowed. The caption is separate from the table:
// types 4 and 5 both show 类别, yet one lists stores and the other departments.
ListTree listTreeOf(int type)
{
    // The display column is passed twice, as the node's name and as PField, so a node is matched
    // back to its row by name.
    auto tree = [](const char* radio, const LookupTable& t, const char* TField) {
        return ListTree{QString::fromUtf8(radio), t.table, t.display, t.code, QString::fromLatin1(TField), t.display};
    };
    switch (type) {
    case 0: return tree("申购部门", kitchenDepartmentLookup(), "B_DepMentChuPinAut_ID");
    case 1: return tree("供货商", vendorLookup(), "B_VendorAut_ID");
    case 4: return tree("类别", storeLookup(), "B_StoreAut_ID");
    case 5: return tree("类别", departmentLookup(), "B_DepmentAut_ID");
    case 6: return tree("部门", departmentLookup(), "B_DepmentAut_ID");
    case 10: return tree("领料部门", kitchenDepartmentLookup(), "B_DepMentChuPinAut_ID");
    case 11: return tree("出品部门", kitchenDepartmentLookup(), "B_DepMentChuPinAut_ID");
    default: return tree("仓库", storeLookup(), "B_StoreAut_ID");     // 2, 3, 7, 8
    }
}

QList<StockKind> makeKinds()
{
    using S = StockMovement::Store;
    const LookupTable& v = vendorLookup();
    const LookupTable& d = departmentLookup();
    const LookupTable& k = kitchenDepartmentLookup();
    const LookupTable& s = storeLookup();
    const LookupTable& e = employeeLookup();
    QList<StockKind> kinds;
    // Derives whatever follows from the type number and takes the rest as arguments. A new kind
    // also needs an entry in names, and one in listTreeOf unless the store tree suits it.
    auto add = [&](int type, const char* caption, int list, int editor, int io, QList<HeadLookup> lookups,
                   QList<StockMovement> moves) {
        StockKind kind;
        kind.billType = type;
        kind.caption = QString::fromUtf8(caption);
        // A type without an entry would get the bare prefix as its component name, and so share a
        // layout key with any other such type.
        static const QHash<int, const char*> names{{0, "SGD"}, {1, "CGDD"}, {2, "YSRK"}, {3, "THCK"}, {4, "CKDB"},
                                                   {5, "BMDB"}, {6, "BMTH"}, {7, "HPBS"}, {8, "HPPD"}, {10, "LX"},
                                                   {11, "TL"}};
        // Type 2 gives FrmBaseEditBillYSRK for the editor and FrmBaseBillYSRK for the list. These
        // are keys of stored layouts, so renaming one loses touch with the layouts saved under it.
        kind.editorName = QStringLiteral("FrmBaseEditBill") + QString::fromLatin1(names.value(type));
        kind.listName = QStringLiteral("FrmBaseBill") + QString::fromLatin1(names.value(type));
        kind.listTree = listTreeOf(type);
        kind.listTag = list;
        kind.editorTag = editor;
        kind.ioType = io;
        // postStockDocument compares this flag with the procedure that asks, so it decides which
        // of the two posting procedures accepts the kind.
        kind.kitchen = type == 10 || type == 11;
        kind.completionDate = type == 0 || type == 1;
        kind.lookups = std::move(lookups);
        kind.movements = std::move(moves);
        kinds << kind;
    };
    // No movements: posting an application or a purchase order sets its flags and leaves stock
    // alone.
    add(0, "配送申购", 3001, 2001, 0,
        {look("出品部门：", "B_DepMentChuPinAut_ID", k), look("所属部门：", "B_DepmentAut_ID", d, "", false),
         look("经办人：", "B_EmployeeAut_ID", e)},
        {});
    add(1, "采购订单", 3002, 2002, 0,
        {look("供货商：", "B_VendorAut_ID", v, "供货商"), look("采购部门：", "B_DepmentAut_ID", d, "采购部门"),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人")},
        {});
    add(2, "购货入库", 3003, 2003, 1,
        {look("供货商：", "B_VendorAut_ID", v, "供货商"), look("采购部门：", "B_DepmentAut_ID", d, "采购部门"),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人"), look("入库仓库：", "B_StoreAut_ID", s, "入库仓库")},
        into(S::Main));
    add(3, "退货出库", 3004, 2004, -1,
        {look("供货商：", "B_VendorAut_ID", v, "供货商"), look("退货部门：", "B_DepmentAut_ID", d, "退货部门"),
         look("经办人：", "B_EmployeeAut_ID", e), look("退货仓库：", "B_StoreAut_ID", s, "退货仓库")},
        outOf(S::Main));
    // The outgoing store is the header's main store here, so the goods leave B_StoreAut_ID and
    // arrive in B_StoreAut_ID_O.
    add(4, "仓库调拨", 5001, 2005, 0,
        {look("出库仓库：", "B_StoreAut_ID", s, "出库仓库"), look("入库仓库：", "B_StoreAut_ID_O", s, "入库仓库"),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人")},
        from(S::Main, S::Other));
    // The reverse of the store transfer above: the receiving store is in B_StoreAut_ID and the
    // giving one in B_StoreAut_ID_O, hence Other before Main. Swapping them would move stock the
    // wrong way while the labels still looked right.
    add(5, "部门调拨", 4001, 4001, 0,
        {look("调入部门：", "B_DepmentAut_ID", d, "调入部门", false), look("调入仓库：", "B_StoreAut_ID", s, "调入仓库"),
         look("调出部门：", "B_DepmentAut_ID_0", d, "调出部门", false), look("调出仓库：", "B_StoreAut_ID_O", s, "调出仓库"),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人")},
        from(S::Other, S::Main));
    // Only the receiving store is changed; the department's side has no stock row to reduce.
    add(6, "部门退货", 4002, 4002, 0,
        {look("退货部门：", "B_DepmentAut_ID", d, "退货部门"), look("退库仓库：", "B_StoreAut_ID", s, "退库仓库"),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人")},
        into(S::Main));
    add(7, "货品报损", 3005, 2006, -1,
        {look("报损部门：", "B_DepmentAut_ID", d, "报损部门"), look("经办人：", "B_EmployeeAut_ID", e, "经办人"),
         look("报损仓库：", "B_StoreAut_ID", s, "报损仓库")},
        outOf(S::Main));
    // Counts as incoming because the amount posted is counted minus book stock. With 8 counted and
    // 10 on the books, the line holds -2, and adding it brings the stock to 8.
    add(8, "货品盘点", 3006, 2007, 1,
        {look("盘点部门：", "B_DepmentAut_ID", d, "盘点部门"), look("经办人：", "B_EmployeeAut_ID", e, "经办人"),
         look("盘点仓库：", "B_StoreAut_ID", s, "盘点仓库")},
        into(S::Main));
    // ioType is -1 although the goods also enter a second store. Posting goes by the two movements
    // and not by ioType.
    add(10, "厨部领料单", 9003, 9003, -1,
        {look("领料厨部：", "B_DepMentChuPinAut_ID", k, "领料厨部", true, true),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人", true, true), look("出料仓库：", "B_StoreAut_ID", s, "出料仓库"),
         look("入料仓库：", "B_StoreAut_ID_O", s, "入料仓库")},
        from(S::Main, S::Other));
    add(11, "厨部退料单", 9004, 9004, -1,
        {look("退料厨房：", "B_DepMentChuPinAut_ID", k, "退料厨房", true, true),
         look("经办人：", "B_EmployeeAut_ID", e, "经办人", true, true), look("退料仓库：", "B_StoreAut_ID", s, "退料仓库"),
         look("入料仓库：", "B_StoreAut_ID_O", s, "入料仓库")},
        from(S::Main, S::Other));
    return kinds;
}

} // namespace

// Built on first use and never changed afterwards, so references to its entries stay valid while
// the program runs.
const QList<StockKind>& stockKinds()
{
    static const QList<StockKind> kinds = makeKinds();
    return kinds;
}

// Bill types have a gap at 9, so the number is searched for and not used as an index. An unknown
// one yields a shared entry with billType -1, which callers detect with isValid.
const StockKind& stockKind(int billType)
{
    static const StockKind none;
    for (const StockKind& k : stockKinds())
        if (k.billType == billType)
            return k;
    return none;
}

// Works only with editor tags. List tags are a separate numbering, although the two coincide for
// some kinds, such as 4001 for type 5.
const StockKind& stockKindOfEditor(int editorTag)
{
    static const StockKind none;
    for (const StockKind& k : stockKinds())
        if (k.editorTag == editorTag)
            return k;
    return none;
}

} // namespace stock
