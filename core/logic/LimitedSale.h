// Daily limits of dishes: booking sold quantities against the limit and the sold-out mark.
#pragma once
#include "core/logic/Db.h"

#include <QString>

namespace core {

// Books `quantity` of the dish `C_ID` against its daily limit. A dish that is not limited
// (no single B_ChuPin row with isXL = 1 and that code) always passes and nothing changes.
// A quantity above the rest is refused: the result is false and `quantity` becomes the
// rest (never below 0, also when the limit was lowered under what is already sold).
// Otherwise the quantity is booked (unless `testOnly`) and the dish is marked sold out
// when the limit is reached; the result is true.
//
// The booking is one conditional update that only succeeds while the quantity still fits,
// so two stations cannot both take the last portions. It opens no transaction of its own:
// the caller's rollback takes the booking back. A negative quantity gives back.
bool CheckLimitedSale(Db& db, const QString& C_ID, Money& quantity, bool testOnly = false);

// Gives back `quantity` of a limited dish (a returned or voided line): what was sold goes
// down, never below 0 (nothing for a quantity of 0 or less), and a dish that the limit had marked sold out is offered again.
void giveBackLimitedSale(Db& db, const QString& C_ID, Money quantity);

} // namespace core
