// The list of a bill's lines on the follow-up screens of both programs: its columns, titles and formats.
#pragma once
#include "core/logic/Db.h"

namespace core {
class DataGrid;
}

namespace tableservice {

// Fills `grid` with `lines` (rows of loadAllBillLines) in the follow-up's columns, the keys
// Aut_ID, B_TaoCanAut_ID and isPrice hidden after them; the first fill gives the columns
// their titles and formats. `withOutputFlag` adds isChuPin "出品" (the front desk's list).
void showFollowUpLines(core::DataGrid* grid, const core::Rows& lines, bool withOutputFlag = false);

} // namespace tableservice
