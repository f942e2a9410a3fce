// Moving dishes to kitchen departments in one batch: the departments a node of the
// department tree selects, every dish with its department, and the one save of the moves.
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/MasterData.h"

#include <QList>
#include <QString>

namespace stock {

// The kitchen departments in code order: Aut_ID, DepC_ID, DepCName.
core::Rows readKitchenDepartments(core::Db& db);
// The departments a node of the flat tree of names selects, as indexes into `departments`:
// every one under "全部" (or no node), else those of that name.
QList<int> kitchenDepartmentsOfNode(const core::Rows& departments, const QString& nodeText);

// Every dish with its kitchen department, as the screen's set: Aut_ID, C_ID, C_Name, Unit1,
// B_DepartMentChuPinAut_ID.
QList<PendingRow> readDishKitchens(core::Db& db);
// Gives the dish `dishKey` of `dishes` the department `department` (pending); false when no
// dish of the set has that key.
bool assignDishToKitchen(QList<PendingRow>& dishes, qint64 dishKey, qint64 department);
// Writes the pending moves in one transaction under the save right (1064): each department
// a dish moves to is locked and must still be there, and a dish changed meanwhile on another
// station (moved elsewhere, renamed) is refused with the reload message, writing nothing.
void saveDishKitchens(core::Db& db, int rightsMask, QList<PendingRow>& dishes);

} // namespace stock
