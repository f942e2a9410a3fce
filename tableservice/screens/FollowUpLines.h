// The list of a bill's lines on the follow-up screens of both programs: its columns, titles and formats.
#pragma once
#include "core/logic/Db.h"

#include <optional>

class QWidget;

namespace core {
class DataGrid;
}

namespace tableservice {

// Fills `grid` with `lines` (rows of loadAllBillLines) in the follow-up's columns, the keys
// Aut_ID, B_TaoCanAut_ID and isPrice hidden after them; the first fill gives the columns
// their titles and formats. `withOutputFlag` adds isChuPin "出品" (the front desk's list).
void showFollowUpLines(core::DataGrid* grid, const core::Rows& lines, bool withOutputFlag = false);

// Shows the bill header (loadFollowUpHeader's row; none: every field empty) in the form's
// read-only fields named edt + the column (edtR_ID, edtX_Date, edtXFTotal, ...): dates as
// "yyyy-MM-dd HH:mm:ss", amounts with two places. Columns the form has no field for are left out.
void showFollowUpHeader(QWidget* form, const std::optional<core::Row>& header);

// The lines of the bill a follow-up screen shows in its grid, and its current line.
class FollowUpLineList
{
public:
    FollowUpLineList(core::DataGrid* grid, bool withOutputFlag) : m_grid(grid), m_withOutputFlag(withOutputFlag) {}

    // Reads the lines of the bill `billKey` again (0: none), the current line staying on the
    // line it was on while that is still there.
    void load(core::Db& db, qint64 billKey);
    const core::Rows& lines() const { return m_lines; }
    // Null when the bill has no lines.
    const core::Row* current() const;
    // The current line's key; 0 when the bill has no lines.
    qint64 currentId() const;
    // The line with that key, or the first when it is not there.
    void select(qint64 lineId);
    // `by` lines down (negative: up), stopping at the first and the last.
    void step(int by);

private:
    void setCurrentRow(int row);

    core::DataGrid* m_grid;
    bool m_withOutputFlag;
    core::Rows m_lines;
};

} // namespace tableservice
