/*
 * Reads, edits and deletes rows of the master-data tables, and refuses a delete while listed
 * tables still refer to the row. An editor's set comes from readMasterRows, is changed in memory,
 * for example through setPendingValue, and goes back through saveMasterRows, which compares each
 * updated or deleted row with the database under a lock. All delete routes pass checkMasterDelete,
 * which is driven by the constant tables near the top, inside their transaction and before the
 * DELETE. Tree filtering, captions, lookups and code numbering serve the lists and editors around
 * this path.
 */
#include "stock/logic/MasterData.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/RoomStatus.h"

namespace stock {

using core::Db;
using core::Params;

namespace {

struct Caption
{
    const char* column;
    const char* caption;
};
struct TableCaptions
{
    const char* table;
    // The list does not own its captions. The array behind it lives as long as the constant it
    // initialises, so a copy of this struct that outlives that constant would point at dead
    // storage.
    std::initializer_list<Caption> columns;
};

// Row keys, passwords, card and fingerprint data and counters have no caption: the lists
// never show them.
const TableCaptions kCaptions[] = {
    {"B_Vendor",
     {{"V_ID", "编号"}, {"V_Name", "名称"}, {"LName", "联系人"}, {"Tel", "电话"}, {"Fax", "传真"},
      {"Addr", "地址"}, {"VUserMemo1", "自定义一"}, {"VUserMemo2", "自定义二"}, {"VUserMemo3", "自定义三"},
      {"isStop", "停止使用"}, {"Remark", "备注"}}},
    {"B_DepartMentChuPin",
     {{"DepC_ID", "编号"}, {"DepCName", "名称"}, {"DepName", "所属部门"}, {"isStop", "停止使用"},
      {"Remark", "备注"}}},
    {"B_ChuPin",
     {{"C_ID", "编号"}, {"C_Name", "名称"}, {"JianPin", "简拼"}, {"E_Name", "英文名称"}, {"Unit1", "单位"},
      {"UPrice1", "单价"}, {"Unit2", "单位二"}, {"UPrice2", "单价二"}, {"Unit3", "单位三"},
      {"UPrice3", "单价三"}, {"CodeBar", "条码"}, {"isStop", "停止使用"}}},
    {"B_TaoCan",
     {{"T_ID", "编号"}, {"TName", "名称"}, {"EName", "英文名称"}, {"CodeBar", "条码"}, {"TPrice", "套餐价"},
      {"CPAmount", "出品数量"}, {"isStop", "停止使用"}, {"Remark", "备注"}}},
    {"B_Store", {{"S_ID", "编号"}, {"S_Name", "名称"}, {"SAddr", "地址"}, {"Remark", "备注"}}},
    {"B_DepartMent", {{"DepID", "编号"}, {"DepName", "部门名称"}, {"Remark", "备注"}}},
    {"B_Employee",
     {{"E_ID", "编号"}, {"E_Name", "名称"}, {"Sex", "性别"}, {"BirthDate", "出生年月"}, {"CarID", "证件号"},
      {"Tel", "电话"}, {"Addr", "地址"}, {"DepName", "所属部门"}, {"isManger", "经理"},
      {"isServer", "服务员"}, {"isCS", "厨师"}, {"isStop", "停职"}, {"Remark", "备注"}}},
    {"B_ChuPinBOM", {{"G_ID", "编号"}, {"G_Name", "名称"}, {"G_Unit", "单位"}, {"Amount", "用量"}}},
    {"B_ChuPinJGWay", {{"J_ID", "编号"}, {"JGWay", "品注"}, {"JPrice", "加价"}}},
    {"disFA", {{"disName", "折扣方案"}, {"discount", "金额折扣"}, {"Remark", "备注"}}},
    {"disFADetail", {{"ID", "编号"}, {"TName", "出品类别"}, {"Discount", "折扣(例:0.8为八折)"}}},
    {"B_MRTJ",
     {{"C_ID", "出品编号"}, {"C_Name", "名称"}, {"Unit", "单位"}, {"SPrice", "原价"}, {"TPrice", "特价"},
      {"BeginDate", "开始日期"}, {"EndDate", "结束日期"}, {"BeginTime", "有效时间"}, {"EndTime", "结束时间"},
      {"isForever", "有效"}, {"Week1", "周一"}, {"Week2", "周二"}, {"Week3", "周三"}, {"Week4", "周四"},
      {"Week5", "周五"}, {"Week6", "周六"}, {"Week7", "周末"}, {"Memo", "特价说明"}}},
    {"B_LW",
     {{"L_ID", "编号"}, {"L_Name", "礼物名称"}, {"Price", "礼物价值"}, {"LType", "类别"},
      {"Total", "下限金额"}, {"isStop", "停用"}, {"Remark", "备注"}}},
    {"B_XF",
     {{"X_ID", "编号"}, {"XWay", "消费方式"}, {"PerMoney", "茶位费"}, {"XType", "消费类型"}, {"ZDXF", "最低消费"},
      {"FWL", "服务%"}, {"RoomMoney", "小时房费"}, {"YJDE", "业绩定额"}, {"YDDETC", "预定定额提成%"},
      {"YDCETC", "预定超额提成%"}, {"ZDDETC", "指定定额提成%"}, {"ZDCETC", "指定超额提成%"},
      {"LWDETC", "领位定额提成%"}, {"LWCETC", "领位超额提成%"}}},
    {"B_XFTime", {{"XBDate", "开始时段"}, {"XDType", "限制"}, {"XEDate", "结束时段"}, {"XPrice", "房费"}}},
    {"B_CRoomType", {{"TypeID", "编号"}, {"TName", "类型"}}},
    {"B_CRoom", {{"R_ID", "房号"}, {"TZContent", "名称"}, {"MNum", "人数"}, {"Remark", "备注"}}},
    {"B_PayWay", {{"P_ID", "编号"}, {"PName", "付款内容"}, {"Rate", "汇率"}, {"Remark", "备注"}}},
    {"B_Address", {{"CAddress", "常用地址"}, {"Remark", "备注"}}},
    {"B_AddressTel", {{"CTel", "电话"}, {"CAddress", "常用地址"}, {"Remark", "备注"}}},
    {"B_BillRemrak", {{"BR_ID", "编号"}, {"BRWay", "单据备注"}}},
    {"B_Memo", {{"mType", "类别"}, {"Memo", "备注内容"}}},
};

// Table and column names reach this code in more than one letter case, so every lookup in the
// constant tables goes through here. The second name is read as Latin-1, which suits the plain
// ASCII names of those tables but not the Chinese captions.
bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// What names a row of a master table: the child table, its column holding the row's key,
// and what the operator is told those rows are.
struct Reference
{
    const char* table;
    const char* column;
    const char* what;
};
// One master table with the places that hold its key. A child table may appear several times under
// different columns, as BillMaster does for B_Store, because each column is queried on its own.
// The order of refs decides which use the operator is told about first.
struct TableReferences
{
    const char* table;
    const char* thing;       // what the row is, for the message
    const char* nameColumn;
    std::initializer_list<Reference> refs;
};

const TableReferences kReferences[] = {
    {"B_Vendor", "供货商", "V_Name", {{"BillMaster", "B_VendorAut_ID", "进销存单据"}}},
    {"B_DepartMent", "部门", "DepName",
     {{"B_DepartMentChuPin", "B_DepartMentAut_ID", "出品部门"}, {"B_Store", "B_DepartMentAut_ID", "仓库"},
      {"B_Employee", "B_DepartMentChuPinAut_ID", "员工"}, {"BillMaster", "B_DepmentAut_ID", "进销存单据"},
      {"BillMaster", "B_DepmentAut_ID_0", "进销存单据"}}},
    {"B_Store", "仓库", "S_Name",
     {{"B_DepartMentChuPin", "B_StoreAut_ID", "出品部门"}, {"S_StoreSum", "B_StoreAut_ID", "库存"},
      {"BillMaster", "B_StoreAut_ID", "进销存单据"}, {"BillMaster", "B_StoreAut_ID_O", "进销存单据"}}},
    {"B_DepartMentChuPin", "出品部门", "DepCName",
     {{"B_ChuPin", "B_DepartMentChuPinAut_ID", "出品"}, {"B_ChuPinPrint", "MB_Aut_ID", "出品打印设置"},
      {"BillMaster", "B_DepMentChuPinAut_ID", "进销存单据"}}},
    {"B_Employee", "员工", "E_Name",
     {{"BillMaster", "B_EmployeeAut_ID", "进销存单据"}, {"BillMaster", "B_EmployeeAut_ID_I", "进销存单据"},
      {"B_Client", "B_EmployeeAut_ID", "客户资料"}, {"XFMaster", "disB_EmployeeAut_ID", "消费单"},
      {"XFMaster", "tcB_EmployeeAut_ID", "消费单"}}},
    {"B_ChuPin", "出品", "C_Name",
     {{"XFDetail", "B_ChuPinAut_ID", "消费单"}, {"BillDetail", "B_GoodsAut_ID", "进销存单据"},
      {"S_StoreSum", "B_GoodsAut_ID", "库存"}, {"B_ChuPinBOM", "CAut_ID", "配方"},
      {"B_ChuPinBOM", "B_ChuPinAut_ID", "配方"}, {"B_TaoCanBOM", "B_ChuPinAut_ID", "套餐"}}},
    {"B_TaoCan", "套餐", "TName", {{"XFDetail", "B_TaoCanAut_ID", "消费单"}}},
    {"B_CRoomType", "房台类型", "TName", {{"B_CRoom", "TAut_ID", "房台"}}},
    {"B_XF", "消费方式", "XWay", {{"B_CRoom", "fAut_ID", "房台"}, {"S_Option", "XFAut_ID", "系统参数的默认消费方式"}}},
    {"disFA", "折扣方案", "disName",
     {{"S_Option", "disFAAut_ID", "系统参数的默认折扣方案"}, {"B_Client", "disFAAut_ID", "客户资料"},
      {"B_ClientRecordRuleDetail", "disFAAut_ID", "积分等级"}}},
    {"B_Client", "客户", "C_Name",
     {{"C_GuaZhang", "B_ClientAut_ID", "挂账记录"}, {"XFMaster", "CAut_ID", "消费单"},
      {"B_ClientRecordUse", "CAut_ID", "积分使用记录"}}},
};

// Rows that belong to a master row and go with it when it is deleted.
struct OwnedRows
{
    const char* table;
    const char* childTable;
    const char* childColumn;
};
// A child listed here is deleted silently with its parent. Listing the same pair in kReferences as
// well would refuse the delete before these rows were ever reached.
const OwnedRows kOwnedRows[] = {
    {"B_XF", "B_XFTime", "B_XFAut_ID"},
    {"B_TaoCan", "B_TaoCanBOM", "B_TalCanAut_ID"},
};

// Must run after checkMasterDelete and in the same transaction as the parent's DELETE, so that a
// refusal or a later failure does not leave a parent without its rows. A table without an entry in
// kOwnedRows passes through untouched.
void deleteOwnedRows(Db& db, const QString& table, qint64 key)
{
    for (const OwnedRows& o : kOwnedRows) {
        if (!same(table, o.table))
            continue;
        const QString child = db.checkedTable(QString::fromLatin1(o.childTable));
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :k").arg(child, db.checkedColumn(child, QString::fromLatin1(o.childColumn))),
                {{QStringLiteral(":k"), key}});
    }
}

// What names a row by something else than its key: a table by its number (bills and table
// states), a pay way by its code (pay rows).
void checkUseByCode(Db& db, const QString& table, qint64 key)
{
    // checkMasterDelete calls this last. Of the tables handled here only B_XF also has an entry in
    // kReferences, so for it the tables and options that name it are reported before the open
    // bills.
    const core::Params k{{QStringLiteral(":k"), key}};
    if (same(table, "B_JG")) {
        // The pickers show a note category as a tab of its notes; its own message says so.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM B_JGWay WHERE B_JGAut_ID = :k"), k).isNull())
            throw core::UserError::numbered(QStringLiteral("1072"));
    } else if (same(table, "B_CRoom")) {
        const std::optional<core::Row> room =
            db.one(QStringLiteral("SELECT R_ID, iType, BNo FROM B_CRoom WHERE Aut_ID = :k"), k);
        if (!room)
            return;
        const QString rid = room->text(QStringLiteral("R_ID"));
        // A table whose iType is null counts as free, so only a stored state other than RoomFree
        // blocks the delete.
        const int state = room->isNull(QStringLiteral("iType")) ? core::RoomFree : int(room->integer(QStringLiteral("iType")));
        if (state != core::RoomFree)
            throw core::UserError(QStringLiteral("房台“%1”不是空台，不可以删除").arg(rid));
        // Bills carry the table's number and not its key, hence the search by R_ID. A null
        // isFinish counts as unfinished, so such a bill still blocks the delete.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM XFMaster WHERE R_ID = :r AND COALESCE(isFinish, 0) = 0"),
                       {{QStringLiteral(":r"), rid}})
                 .isNull())
            throw core::UserError(QStringLiteral("房台“%1”还有未结账的消费单，不可以删除").arg(rid));
    } else if (same(table, "B_XF")) {
        // Only unfinished bills hold a consumption type. Bills already finished do not stop it
        // from being deleted.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM XFMaster WHERE B_XFAut_ID = :k AND COALESCE(isFinish, 0) = 0"), k).isNull())
            throw core::UserError(QStringLiteral("消费方式“%1”已用于未结账的消费单，不可以删除")
                                      .arg(db.scalar(QStringLiteral("SELECT XWay FROM B_XF WHERE Aut_ID = :k"), k).toString()));
    } else if (same(table, "B_PayWay")) {
        const std::optional<core::Row> way = db.one(QStringLiteral("SELECT P_ID, PName FROM B_PayWay WHERE Aut_ID = :k"), k);
        if (!way)
            return;
        // Every bill at the checkout gets a row per pay way; only money taken in it, or a bill
        // still open that may take it, holds the way.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM XFPayList P LEFT JOIN XFMaster M ON M.Aut_ID = P.XFMasterAut_ID "
                                      "WHERE P.P_ID = :p AND (COALESCE(P.YTotal, 0) <> 0 OR COALESCE(P.PTotal, 0) <> 0 "
                                      "OR COALESCE(M.isFinish, 0) = 0)"),
                       {{QStringLiteral(":p"), way->text(QStringLiteral("P_ID"))}})
                 .isNull())
            throw core::UserError(QStringLiteral("收款方式“%1”已用于消费单的付款，不可以删除").arg(way->text(QStringLiteral("PName"))));
    }
}

// The coded category tables and the tables and columns whose rows they classify.
struct CategoryUse
{
    const char* table;
    const char* childTable;
    const char* childColumn;
};
// A table named here is a category table for isCategoryTable, and checkMasterDelete then looks at
// this list alone. An entry for the same table in kReferences would have no effect.
const CategoryUse kCategoryUses[] = {
    {"B_ChuPinType", "B_ChuPin", "B_ChuPinTypeAut_ID"},
    {"B_ChuPinType", "disFADetail", "B_ChuPinTypeAut_ID"},
    {"B_TaoCanType", "B_TaoCan", "B_TaoCanTypeAut_ID"},
    {"B_VendorType", "B_Vendor", "B_VendorTypeAut_ID"},
    {"B_Area", "B_Vendor", "B_AreaAut_ID"},
};

bool isCategoryTable(const QString& table)
{
    for (const CategoryUse& u : kCategoryUses)
        if (same(table, u.table))
            return true;
    return false;
}

// The keys of a category and of every category whose code begins with its code.
QSet<qint64> categoryKeys(Db& db, const QString& table, const QString& code)
{
    QSet<qint64> keys;
    const QString t = db.checkedTable(table);
    // The codes are compared here and not with LIKE, so a code holding a wildcard character
    // matches only itself. With code "01" the rows "01" and "0102" are taken and "02" and "1" are
    // not; the length of a level plays no part. An empty code would be a prefix of everything, so
    // it selects nothing.
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, ID FROM %1").arg(t)))
        if (!code.isEmpty() && r.text(QStringLiteral("ID")).startsWith(code))
            keys.insert(r.integer(QStringLiteral("Aut_ID")));
    return keys;
}

// Decides both whether a row was changed on another station and which columns an update writes, so
// a looser or stricter rule here shifts both. The order of the tests matters: blanks first, then
// money, numbers, dates and last plain text.
bool equalValues(const QVariant& a, const QVariant& b)
{
    // Null and the empty string are the same blank, since an editor may hand back "" for a column
    // that was read as null. If just one side is blank the values differ, so null against 0 is a
    // change.
    const bool an = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bn = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (an || bn)
        return an == bn;
    // An editor holds its amounts as Money; the database gives them as text or numbers.
    const int money = qMetaTypeId<core::Money>();
    if (a.typeId() == money || b.typeId() == money) {
        // A value that cannot be read as Money counts as different. The exception must not leave
        // this function, or a comparison would end the whole save.
        try {
            return core::Money::fromVariant(a) == core::Money::fromVariant(b);
        } catch (const core::UserError&) {
            return false;
        }
    }
    bool okA = false, okB = false;
    const double x = a.toString().toDouble(&okA);
    const double y = b.toString().toDouble(&okB);
    // Numbers are compared by size and not by spelling, so "12.50" equals 12.5. qFuzzyCompare
    // works relative to the size of its arguments and is of no use when one of them is 0; adding 1
    // to both moves 0 against 0.0000000000001 to a range where it works.
    if (okA && okB)
        return qFuzzyCompare(x + 1.0, y + 1.0);
    // One side being a date is enough. The other, often text, is converted too, so the way a date
    // is written does not count as a change.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime
        || a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDateTime() == b.toDateTime();
    return a.toString() == b.toString();
}

// Column names are matched without regard to case, because the set and the statement may spell
// them differently. A column that is not in the row gives an invalid value, which equalValues
// treats as blank.
QVariant valueOf(const core::Row& r, const QString& column)
{
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return r.value(i);
    return {};
}

void refuseUsedCode(Db& db, const QString& t, const QString& codeColumn, const QVariant& code, qint64 key)
{
    // Rows without a code do not collide, so any number of them may leave it blank.
    if (codeColumn.isEmpty() || code.toString().trimmed().isEmpty())
        return;
    const QString c = db.checkedColumn(t, codeColumn);
    // Codes are compared as typed: "01" and "1" are two codes.
    const QVariant other = db.scalar(QStringLiteral("SELECT Aut_ID FROM %1 WHERE %2 = :code AND Aut_ID <> :key").arg(t, c),
                                     {{QStringLiteral(":code"), code.toString()}, {QStringLiteral(":key"), key}});
    if (!other.isNull())
        throw core::UserError(QStringLiteral("编号“%1”已经被使用，请换一个编号").arg(code.toString()));
}

// Locks the row for this transaction and reads it again; nullopt when it is gone.
std::optional<core::Row> lockRow(Db& db, const QString& t, qint64 key)
{
    // Writing the key back to itself alters no data but takes the row's write lock, and the
    // affected count tells whether the row still exists. The read has to come after it: values
    // read before the lock could be changed by another station before they are compared.
    if (db.exec(QStringLiteral("UPDATE %1 SET Aut_ID = Aut_ID WHERE Aut_ID = :k").arg(t), {{QStringLiteral(":k"), key}}) == 0)
        return std::nullopt;
    return db.one(QStringLiteral("SELECT * FROM %1 WHERE Aut_ID = :k").arg(t), {{QStringLiteral(":k"), key}});
}

void refuseChangedMeanwhile(const core::Row& now, const PendingRow& row)
{
    // Only the columns in `shown` are compared, so a change elsewhere to a column the set never
    // loaded does not cause a refusal. Aut_ID is left out because the row was found by it.
    for (auto it = row.shown.constBegin(); it != row.shown.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
            continue;
        if (!equalValues(valueOf(now, it.key()), it.value()))
            throw core::ConflictError(core::kChangedMeanwhile);
    }
}

} // namespace

QString masterCaption(const QString& table, const QString& column)
{
    for (const TableCaptions& t : kCaptions) {
        if (!same(table, t.table))
            continue;
        for (const Caption& c : t.columns)
            if (same(column, c.column))
                return QString::fromUtf8(c.caption);
    }
    return {};
}

// In key mode a value that is not a number is refused, so rows without a category appear only
// under the node for everything. Text mode needs an exact match, including letter case.
bool TreeSelection::accepts(const QVariant& value) const
{
    if (all)
        return true;
    if (byKey) {
        bool ok = false;
        const qint64 k = value.toLongLong(&ok);
        return ok && keys.contains(k);
    }
    return value.toString() == text;
}

TreeSelection treeSelection(Db& db, const QString& nodeText, const QString& treeTable,
                            const QString& TField, const QString& PField)
{
    // A fresh selection accepts every row, so the early return for no node needs nothing filled
    // in.
    TreeSelection s;
    if (nodeText.isEmpty() || nodeText == core::allCategoriesText())
        return s;
    s.all = false;
    s.column = TField;
    // When both fields name the same column, the list holds the node's text itself. No key has to
    // be looked up, and the text serves as filter and as the value for a new row.
    const bool ownColumn = TField.compare(PField, Qt::CaseInsensitive) == 0;
    if (ownColumn) {
        s.TValue = nodeText;
        s.text = nodeText;
        return s;
    }
    s.TValue = core::TreeNodeToAutID(db, nodeText, treeTable, PField);
    s.byKey = true;
    // The bracket marks a coded node. For "[01]热菜" the filter takes the keys of "01" and of codes
    // beginning with it, such as "0102", while TValue holds the one value looked up for the node
    // itself.
    if (nodeText.contains(QLatin1Char('['))) {
        s.keys = categoryKeys(db, treeTable, core::nodeCode(nodeText));
    } else {
        bool ok = false;
        const qint64 k = s.TValue.toLongLong(&ok);
        // If the lookup gave no number, `keys` stays empty while `byKey` is set, so the node
        // selects no rows instead of all of them.
        if (ok)
            s.keys.insert(k);
    }
    return s;
}

void checkMasterDelete(Db& db, const QString& table, qint64 key)
{
    const QString t = db.checkedTable(table);
    if (isCategoryTable(table)) {
        const std::optional<core::Row> cat =
            db.one(QStringLiteral("SELECT ID FROM %1 WHERE Aut_ID = :k").arg(t), {{QStringLiteral(":k"), key}});
        if (!cat)
            return;
        // Sub-categories count as well: deleting "01" is refused when only "0102" has rows,
        // because they would otherwise lose their parent in the tree.
        const QSet<qint64> keys = categoryKeys(db, table, cat->text(QStringLiteral("ID")));
        for (const CategoryUse& u : kCategoryUses) {
            if (!same(table, u.table))
                continue;
            const QString child = db.checkedTable(QString::fromLatin1(u.childTable));
            const QString col = db.checkedColumn(child, QString::fromLatin1(u.childColumn));
            for (qint64 k : keys)
                if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :k").arg(child, col), {{QStringLiteral(":k"), k}})
                         .isNull())
                    throw core::UserError(QStringLiteral("有数据关联不可以删除！"));
        }
        return;
    }
    for (const TableReferences& tr : kReferences) {
        if (!same(table, tr.table))
            continue;
        const QString name = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Aut_ID = :k")
                                           .arg(db.checkedColumn(t, QString::fromLatin1(tr.nameColumn)), t),
                                       {{QStringLiteral(":k"), key}})
                                 .toString();
        // The first use found ends the check. The three texts go into the message in a single arg
        // call, so a row name that happens to contain "%3" is not taken for a placeholder.
        for (const Reference& r : tr.refs) {
            const QString child = db.checkedTable(QString::fromLatin1(r.table));
            const QString col = db.checkedColumn(child, QString::fromLatin1(r.column));
            if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :k").arg(child, col), {{QStringLiteral(":k"), key}})
                     .isNull())
                throw core::UserError(QStringLiteral("%1“%2”已用于%3，不可以删除")
                                          .arg(QString::fromUtf8(tr.thing), name, QString::fromUtf8(r.what)));
        }
    }
    checkUseByCode(db, table, key);
}

void deleteMasterRow(Db& db, const QString& table, qint64 key)
{
    const QString t = db.checkedTable(table);
    core::Transaction tx(db);
    // The lock comes before the check, so the row that is checked is the row that is deleted. A
    // row already gone is reported as a conflict, and any throw from here on leaves before the
    // commit.
    if (!lockRow(db, t, key))
        throw core::ConflictError(core::kChangedMeanwhile);
    checkMasterDelete(db, table, key);
    deleteOwnedRows(db, table, key);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE Aut_ID = :k").arg(t), {{QStringLiteral(":k"), key}});
    tx.commit();
}

void deleteCategory(Db& db, const QString& table, const QString& code)
{
    const QString t = db.checkedTable(table);
    core::Transaction tx(db);
    const std::optional<core::Row> row =
        db.one(QStringLiteral("SELECT Aut_ID FROM %1 WHERE ID = :c").arg(t), {{QStringLiteral(":c"), code}});
    // An unknown code ends quietly, with nothing written, unlike deleteMasterRow, which reports a
    // missing row as a conflict.
    if (!row)
        return;
    const qint64 key = row->integer(QStringLiteral("Aut_ID"));
    lockRow(db, t, key);
    checkMasterDelete(db, table, key);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE Aut_ID = :k").arg(t), {{QStringLiteral(":k"), key}});
    tx.commit();
}

void saveMasterRows(Db& db, const QString& table, const QString& codeColumn, QList<PendingRow>& rows)
{
    const QString t = db.checkedTable(table);
    // All work is done on a copy. A refusal at the third row must not leave the first two in the
    // caller's set with new keys or filled-in defaults for writes that were never committed.
    QList<PendingRow> done = rows;
    core::Transaction tx(db);
    for (PendingRow& row : done) {
        // Rows are written in list order and each code check sees the writes before it. A new row
        // may take code "05" from a deleted one only if the deleted row stands earlier in the
        // list, and of two new rows with the same code the second is refused.
        switch (row.state) {
        case PendingRow::State::Unchanged:
            break;
        case PendingRow::State::Deleted: {
            // A row added and removed again before any save has no stored counterpart. It is
            // skipped here and dropped from the set after the commit.
            if (row.key <= 0)
                break;
            const std::optional<core::Row> now = lockRow(db, t, row.key);
            if (!now)
                throw core::ConflictError(core::kChangedMeanwhile);
            refuseChangedMeanwhile(*now, row);
            checkMasterDelete(db, table, row.key);
            deleteOwnedRows(db, table, row.key);
            db.exec(QStringLiteral("DELETE FROM %1 WHERE Aut_ID = :k").arg(t), {{QStringLiteral(":k"), row.key}});
            break;
        }
        case PendingRow::State::Updated: {
            const std::optional<core::Row> now = lockRow(db, t, row.key);
            if (!now)
                throw core::ConflictError(core::kChangedMeanwhile);
            // Runs even if no column turns out to need writing, so an update based on outdated
            // values is refused in any case.
            refuseChangedMeanwhile(*now, row);
            Params changed;
            for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it) {
                if (it.key().compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
                    continue;
                // A column missing from `shown` counts as blank before, so it is written once it
                // has a value. `shown` is searched by exact spelling, which is why both hashes
                // must use the same column names.
                if (!equalValues(it.value(), row.shown.value(it.key())))
                    changed.append({it.key(), it.value()});
            }
            // The code is checked even when it was not edited; the row's own key is passed along
            // so that it does not collide with itself.
            if (!codeColumn.isEmpty() && row.values.contains(codeColumn))
                refuseUsedCode(db, t, codeColumn, row.values.value(codeColumn), row.key);
            if (!changed.isEmpty())
                db.updateRow(t, changed, {{QStringLiteral("Aut_ID"), row.key}});
            break;
        }
        case PendingRow::State::Inserted: {
            // A new row has no key yet, so 0 is passed and no stored row is left out of the
            // search.
            if (!codeColumn.isEmpty())
                refuseUsedCode(db, t, codeColumn, row.values.value(codeColumn), 0);
            Params values;
            // Null values are left out of the insert, since naming a column with null would
            // override the table's default. Aut_ID is left out too and comes back from insertRow.
            for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it) {
                if (it.key().compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0 || it.value().isNull())
                    continue;
                values.append({it.key(), it.value()});
            }
            row.key = db.insertRow(t, values, QStringLiteral("Aut_ID"));
            // Columns left empty take the table's defaults: the row shown from now on is
            // the stored one, or its next save would find it "changed meanwhile".
            if (values.size() < row.values.size())
                if (const std::optional<core::Row> stored = db.one(QStringLiteral("SELECT * FROM %1 WHERE Aut_ID = :k").arg(t),
                                                                   {{QStringLiteral(":k"), row.key}}))
                    for (auto it = row.values.begin(); it != row.values.end(); ++it)
                        if (it.value().isNull())
                            it.value() = valueOf(*stored, it.key());
            break;
        }
        }
    }
    tx.commit();
    // Reached only after the commit. Deleted rows leave the set, and `shown` takes over the saved
    // values, so the next save compares with what was just written and not with the first reading.
    QList<PendingRow> kept;
    for (PendingRow& row : done) {
        if (row.state == PendingRow::State::Deleted)
            continue;
        row.state = PendingRow::State::Unchanged;
        row.shown = row.values;
        kept.append(row);
    }
    rows = kept;
}

} // namespace stock

#include "core/logic/BillNo.h"

namespace stock {

QString masterNumberKey(core::Db& db, const QString& table)
{
    // Should several rows differ only in letter case, the one with the lowest Aut_ID is used, so
    // the answer stays the same from call to call. Without a match the caller's spelling is
    // returned.
    const QVariant stored = db.scalar(QStringLiteral("SELECT BillType FROM D_BID WHERE lower(BillType) = lower(:t) "
                                                     "ORDER BY Aut_ID"),
                                      {{QStringLiteral(":t"), table}});
    return stored.isNull() ? table : stored.toString();
}

QString nextMasterCode(core::Db& db, const QString& table, const QString& codeColumn)
{
    // Numbering runs under the spelling stored in D_BID, so callers that write the table name in
    // different cases share one key.
    return core::GetBillNo(db, masterNumberKey(db, table), codeColumn, 0);
}

} // namespace stock

namespace stock {

QList<PendingRow> readMasterRows(core::Db& db, const QString& table, const QString& key)
{
    const QString t = db.checkedTable(table);
    bool ok = false;
    // An empty key or one that is not a number becomes 0, the key of an unsaved row, so the query
    // runs as usual and finds no stored row.
    const qint64 k = (key.isEmpty() ? QStringLiteral("0") : key).toLongLong(&ok);
    QList<PendingRow> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT * FROM %1 WHERE Aut_ID = :k").arg(t),
                                       {{QStringLiteral(":k"), ok ? k : 0}})) {
        PendingRow p;
        p.key = r.integer(QStringLiteral("Aut_ID"));
        const QStringList cols = db.columns(t);
        for (const QString& c : cols) {
            const QVariant v = valueOf(r, c);
            // Both hashes start with identical names and values. saveMasterRows relies on this to
            // find the edited columns, and it later checks every column of the table for changes
            // made elsewhere.
            p.shown.insert(c, v);
            p.values.insert(c, v);
        }
        out.append(p);
    }
    return out;
}

QList<std::pair<qint64, QString>> lookupChoices(core::Db& db, const QString& table, const QString& column)
{
    const QString t = db.checkedTable(table);
    const QString c = db.checkedColumn(t, column);
    QList<std::pair<qint64, QString>> out;
    // Ordering by Aut_ID as well keeps equal names in a fixed order. The text is then taken by
    // position, as the second column selected.
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, %1 FROM %2 ORDER BY %1, Aut_ID").arg(c, t)))
        out.append({r.integer(QStringLiteral("Aut_ID")), r.value(1).toString()});
    return out;
}

} // namespace stock

namespace stock {

QVariant pendingValue(const PendingRow& row, const QString& field)
{
    // The hash itself is case-sensitive, so its entries are walked one by one. A missing field
    // gives an invalid value, which looks the same as one stored as null.
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

void setPendingValue(PendingRow& row, const QString& field, const QVariant& value)
{
    for (auto it = row.values.begin(); it != row.values.end(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0) {
            // The existing entry keeps its spelling. Inserting "c_name" beside "C_Name" would
            // leave two entries for one column, and the new one would have no partner in `shown`.
            // The row's state is not touched, so the caller must set it to Updated for the value
            // to be saved.
            it.value() = value;
            return;
        }
    row.values.insert(field, value);
}

} // namespace stock
