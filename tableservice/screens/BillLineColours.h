// How the lists of a bill's lines paint set meals: members on silver, a set meal's own line in dark grey.
#pragma once
#include "core/screens/DataGrid.h"

namespace tableservice {

// The colours of a row whose fields include B_TaoCanAut_ID (set on a set meal's member
// lines) and isTaoCan (the set meal's own line); other rows are black on the grid's own
// background.
core::RowColours billLineColours(const core::GridModel& model, int row);
// The same for a line known by what it is: a set meal's member, the set meal's own line.
core::RowColours setMealLineColours(bool member, bool header);
// Paints the grid's rows by billLineColours.
void paintBillLines(core::DataGrid* grid);

} // namespace tableservice
