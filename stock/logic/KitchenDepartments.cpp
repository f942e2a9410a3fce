/*
 * Lists the kitchen departments and moves dishes between them. Moves are collected in memory
 * first: readDishKitchens gives the set, assignDishToKitchen marks rows in it, and
 * saveDishKitchens writes all moves in one transaction. If the save throws, the caller's set keeps
 * its pending moves.
 */
#include "stock/logic/KitchenDepartments.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/Rights.h"
#include "stock/logic/FrontDeskSetup.h"

#include <QSet>
#include <algorithm>

namespace stock {

using core::Db;

namespace {
const QString kDepartment = QStringLiteral("B_DepartMentChuPinAut_ID");
}

core::Rows readKitchenDepartments(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, DepC_ID, DepCName FROM B_DepartMentChuPin ORDER BY DepC_ID, Aut_ID"));
}

// Gives positions in `departments`, not keys, so they hold only while that list is unchanged.
// Departments sharing a name are all returned.
QList<int> kitchenDepartmentsOfNode(const core::Rows& departments, const QString& nodeText)
{
    const bool all = nodeText.isEmpty() || nodeText == core::allCategoriesText();
    QList<int> out;
    for (int i = 0; i < departments.size(); ++i)
        if (all || departments[i].text(QStringLiteral("DepCName")) == nodeText)
            out.append(i);
    return out;
}

QList<PendingRow> readDishKitchens(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_ChuPin"),
                         {QStringLiteral("Aut_ID"), QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit1"),
                          kDepartment},
                         {}, {}, QStringLiteral("C_ID, Aut_ID"));
}

bool assignDishToKitchen(QList<PendingRow>& dishes, qint64 dishKey, qint64 department)
{
    for (PendingRow& d : dishes) {
        if (d.key != dishKey)
            continue;
        // The department is not checked until the save; a later move of the same dish replaces
        // this one.
        setPendingValue(d, kDepartment, department);
        // Other states are kept, so an Inserted row stays an insert.
        if (d.state == PendingRow::State::Unchanged)
            d.state = PendingRow::State::Updated;
        return true;
    }
    return false;
}

void saveDishKitchens(Db& db, int rightsMask, QList<PendingRow>& dishes)
{
    core::CheckRight(core::kRightSave, rightsMask, true);
    QSet<qint64> departments;
    for (const PendingRow& d : dishes)
        if (d.state == PendingRow::State::Updated)
            departments.insert(pendingValue(d, kDepartment).toLongLong());
    // Moves to departments 7, 3 and 7 lock 3, then 7, once each. The fixed order keeps two
    // stations from deadlocking on these rows.
    QList<qint64> ordered(departments.begin(), departments.end());
    std::sort(ordered.begin(), ordered.end());
    core::Transaction tx(db);
    // The departments first, in key order: a delete of one of them waits for the moves and
    // then sees its dishes.
    for (qint64 k : ordered)
        if (k <= 0 || db.exec(QStringLiteral("UPDATE B_DepartMentChuPin SET Aut_ID = Aut_ID WHERE Aut_ID = :k"),
                              {{QStringLiteral(":k"), k}}) == 0)
            throw core::ConflictError(core::kChangedMeanwhile);
    QList<PendingRow> rows = dishes;
    saveMasterRows(db, QStringLiteral("B_ChuPin"), QString(), rows);
    tx.commit();
    dishes = rows;
}

} // namespace stock
