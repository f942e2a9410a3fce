/*
 * Keeps two fixed catalogues in memory: the tables with their code column and editor number, and
 * the lists with their statement and category trees. Both are built once and handed out by
 * reference; two lookups scan them, by editor number and by function tag, and return a copy of the
 * match or a default entry. A list and its table carry the same editor number, which links the
 * catalogues. The last function puts a find condition into a statement, and nothing here runs SQL
 * itself.
 */
#include "stock/logic/MasterTables.h"

namespace stock {

const QList<MasterTable>& masterTables()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<MasterTable> tables = {
        {QStringLiteral("B_Vendor"), QStringLiteral("V_ID"), kEditVendor},
        {QStringLiteral("B_DepartmentChuPin"), QStringLiteral("DepC_ID"), kEditKitchenDepartment},
        {QStringLiteral("B_ChuPin"), QStringLiteral("C_ID"), kEditDish},
        {QStringLiteral("B_TaoCan"), QStringLiteral("T_ID"), kEditSetMeal},
        {QStringLiteral("B_Store"), QStringLiteral("S_ID"), kEditStore},
        {QStringLiteral("B_Employee"), QStringLiteral("E_ID"), kEditEmployee},
        {QStringLiteral("B_LW"), QStringLiteral("L_ID"), kEditGift},
        {QStringLiteral("B_Department"), QStringLiteral("DepID"), kEditDepartment},
    };
    return tables;
}

// No table carries editor 0, so a result with editor 0 means the number was not found.
MasterTable masterTableOfEditor(int editor)
{
    for (const MasterTable& t : masterTables()) {
        if (t.editor == editor)
            return t;
    }
    return {};
}

} // namespace stock

namespace stock {

const QList<ListDefinition>& listDefinitions()
{
    auto s = [](const char* t) { return QString::fromUtf8(t); };
    // The entries are filled by position. Many neighbouring fields are strings, so moving a field
    // in ListDefinition or TreeChoice would still compile while values land in the wrong place.
    static const QList<ListDefinition> lists = {
        {kTagVendorList, s("FrmBaseListVendor"), s("供货商"), kEditVendor, s("B_Vendor"), s("Select * from B_Vendor"),
         {{s("类别"), s("B_VendorType"), s("TName"), s("ID"), true, s("B_VendorTypeAut_ID"), s("ID"), true},
          {s("地区"), s("B_Area"), s("AName"), s("ID"), true, s("B_AreaAut_ID"), s("ID"), true}}},
        {kTagKitchenDepartmentList, s("FrmBaseListDepartMentChuPin"), s("出品部门"), kEditKitchenDepartment,
         s("B_DepartMentChuPin"),
         s("Select M.*,D.DepName from B_DepartMentChuPin M left join B_DepartMent D on M.B_DepartMentAut_ID=D.Aut_ID"),
         {{s("所属部门"), s("B_DepartMent"), s("DepName"), s("DepID"), false, s("B_DepartMentAut_ID"), s("DepName"), false}}},
        {kTagDishList, s("FrmBaseListChuPin"), s("出品资料"), kEditDish, s("B_ChuPin"), s("Select * from B_ChuPin order by C_ID"),
         {{s("类别"), s("B_ChuPinType"), s("TName"), s("ID"), true, s("B_ChuPinTypeAut_ID"), s("ID"), true},
          {s("出品部门"), s("B_DepartMentChuPin"), s("DepCName"), s("DepC_ID"), false, s("B_DepartMentChuPinAut_ID"),
           s("DepCName"), false}}},
        {kTagSetMealList, s("FrmBaseListTaoCan"), s("套餐资料"), kEditSetMeal, s("B_TaoCan"), s("Select * from B_TaoCan"),
         {{s("类别"), s("B_TaoCanType"), s("TName"), s("ID"), true, s("B_TaoCanTypeAut_ID"), s("ID"), true}}},
        {kTagStoreList, s("FrmBaseListStore"), s("仓库资料"), kEditStore, s("B_Store"), s("Select * from B_Store"),
         {{s("所属部门"), s("B_DepartMent"), s("DepName"), s("DepID"), false, s("B_DepartmentAut_ID"), s("DepName"), false}}},
        {kTagDepartmentList, s("FrmBaseListDepartMent"), s("部门资料"), kEditDepartment, s("B_DepartMent"),
         s("Select * from B_DepartMent"),
         {{s("部门"), s("B_DepartMent"), s("DepName"), s("DepID"), false, s("DepName"), s("DepName"), false}}},
        {kTagEmployeeList, s("FrmBaseListEmployee"), s("员工资料"), kEditEmployee, s("B_Employee"),
         s("Select E.*,D.DepName from B_Employee E left join B_DepartMent D on E.B_DepartMentChuPinAut_ID=D.Aut_ID"),
         {{s("部门"), s("B_DepartMent"), s("DepName"), s("DepID"), false, s("B_DepartMentChuPinAut_ID"), s("DepName"), false}}},
        {kTagGiftList, s("FrmBaseListLW"), s("礼物定义"), kEditGift, s("B_LW"), s("select * from B_LW"),
         {{s("类别"), s("B_LW"), s("lType"), s("lType"), false, s("lType"), s("lType"), false}}},
    };
    return lists;
}

// An unknown tag gives tag 0 and an empty statement, so callers need to test the result before
// using its SQL.
ListDefinition listDefinition(int tag)
{
    for (const ListDefinition& d : listDefinitions())
        if (d.tag == tag)
            return d;
    return {};
}

QString listStatement(const QString& SQL, const QString& condition)
{
    if (condition.trimmed().isEmpty())
        return SQL;
    // Finds the bare letters in any case, so they must not occur ahead of the order clause. In
    // "Select * from B_ChuPin order by C_ID" the position is 23; the condition goes in there,
    // before "order by C_ID".
    const int order = SQL.indexOf(QLatin1String("order"), 0, Qt::CaseInsensitive);
    if (order < 0)
        return SQL + QStringLiteral(" where ") + condition;
    return SQL.left(order).trimmed() + QStringLiteral(" where ") + condition + QLatin1Char(' ') + SQL.mid(order);
}

} // namespace stock
