// Daily specials: a new special's defaults, taking its dish and unit, the lists "全部",
// "有效" and "无效", and the batch save.
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/Dishes.h"
#include "stock/logic/MasterData.h"

#include <QDate>

namespace stock {

// The columns of a special its screen edits, in the grid's order.
const QStringList& specialColumns();

// A new special from `today` to `today` + 7, 06:00 to 23:59, active, every weekday.
PendingRow newSpecial(const QDate& today);

// Gives the special the dish of `C_ID` (exactly one among `dishes`, else false and nothing
// changes): code, name, key, the small unit and its price.
bool TakeSpecialDish(PendingRow& special, const QList<DishRef>& dishes, const QString& C_ID);
// The units the special's dish offers (its non-empty Unit1..Unit3).
QStringList FillSpecialUnits(const PendingRow& special, const QList<DishRef>& dishes);
// Sets the unit and, when it differs, SPrice to that unit's price (0 for a unit the dish
// does not have).
void setSpecialUnit(PendingRow& special, const QList<DishRef>& dishes, const QString& unit);

// Which specials a reload lists.
enum class SpecialsShown { All, Valid, Invalid };
// "有效": active and not ended before `reference`; "无效": inactive and ended before it.
QList<PendingRow> loadSpecials(core::Db& db, SpecialsShown shown, const QDate& reference);
// Writes the pending specials in one transaction (each with a dish, refused when changed
// meanwhile on another station).
void saveSpecials(core::Db& db, QList<PendingRow>& specials);
void deleteSpecial(core::Db& db, qint64 special);

} // namespace stock
