// The member's card fields the stored-value and points screens show side by side (edtC_ID, edtC_Name, ...).
#pragma once
#include "core/logic/Db.h"

class QWidget;

namespace stock {

// Fills the read-only boxes "edt<column>" of `form` from the first member row, or empties
// them when there is none. Amounts show with two places, dates without their time.
void showMemberFields(QWidget* form, const core::Rows& rows);

} // namespace stock
