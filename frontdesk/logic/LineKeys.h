// What the front desks' line keys do to a new line of the order list: one more, one less, a typed number, a cooking way, a delete.
#pragma once
#include "core/logic/Money.h"
#include "tableservice/logic/Ordering.h"

#include <QString>
#include <optional>

namespace frontdesk {

// A number typed for a quantity, a price or the guests: nullopt when nothing was typed;
// anything that is no number is refused (UserError) and the value kept.
std::optional<core::Money> typedNumber(const QString& typed);

// "加一" and "减一" count whole portions; a set meal's dishes follow its quantity and a set
// meal's dish has no quantity of its own (false: nothing changed). One less than one is
// never taken: a line leaves the order only by its delete.
bool addOne(tableservice::DishOrder& order, int row);
bool takeOne(tableservice::DishOrder& order, int row);

// A cooking way goes onto the line once, its charge per portion with it; false when the
// line has it already.
bool addCookingWay(tableservice::DishOrder& order, int row, const QString& caption, core::Money charge);

// The refusal of a set meal's dish: only the whole set meal leaves.
inline const QString kSetMealPartDelete = QStringLiteral("套餐出品不可以删除，要删除必须删除整个套餐!");
// Deletes the line (a set meal with its own dishes), refusing a set meal's dish with
// kSetMealPartDelete (UserError).
void deleteLine(tableservice::DishOrder& order, int row);

// Adds a set meal with the dishes chosen for it, the set meal as it stands in the database
// now: one deleted meanwhile is refused (UserError).
void addChosenSetMeal(core::Db& db, tableservice::DishOrder& order, qint64 setMealKey, const core::Rows& chosen,
                      const QDateTime& now);

} // namespace frontdesk
