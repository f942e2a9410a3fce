#include "stock/logic/MasterTables.h"

namespace stock {

const QList<MasterTable>& masterTables()
{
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

MasterTable masterTableOfEditor(int editor)
{
    for (const MasterTable& t : masterTables()) {
        if (t.editor == editor)
            return t;
    }
    return {};
}

} // namespace stock
