// Filling the rights tables after functions were added: every group and operator gets a row per function.
#pragma once
#include "core/logic/Db.h"

namespace core {

// Adds the missing B_GMRight row of every group for every function; the administrators'
// groups get every right on them, other groups none.
void RefillGroupRights(Db& db);
// Adds the missing B_UMRight row of every operator for every function, without rights.
void RefillUserRights(Db& db);

} // namespace core
