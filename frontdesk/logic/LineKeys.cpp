/*
 * Applies the line keys to an order held in memory, addressing each line by its row. Each function
 * reads the line first, refuses what the key may not do, and only then changes the order through
 * its own setters. A false result means nothing changed, while a UserError carries text for the
 * user. Only adding a set meal reads the database.
 */
#include "frontdesk/logic/LineKeys.h"

#include "core/logic/Errors.h"

using core::Money;
using tableservice::DishOrder;
using tableservice::OrderLine;

namespace frontdesk {

std::optional<Money> typedNumber(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    Money m;
    if (!Money::tryParse(t, &m))
        throw core::UserError(QStringLiteral("“%1” 不是数字。").arg(t));
    return m;
}

bool addOne(DishOrder& order, int row)
{
    const OrderLine& l = order.lines().at(row);
    if (l.isMember())
        return false;
    // The fraction is dropped before counting, so 2.5 becomes 3 and not 3.5.
    order.setAmount(row, l.Amount.truncated(0) + Money::fromInt(1));
    return true;
}

bool takeOne(DishOrder& order, int row)
{
    const OrderLine& l = order.lines().at(row);
    if (l.isMember())
        return false;
    // 2.5 becomes 2 - 1 = 1 and is taken; 1.5 becomes 1 - 1 = 0 and is refused, leaving the line
    // at 1.5.
    const Money less = l.Amount.truncated(0) - Money::fromInt(1);
    if (less < Money::fromInt(1))
        return false;
    order.setAmount(row, less);
    return true;
}

bool addCookingWay(DishOrder& order, int row, const QString& caption, Money charge)
{
    const OrderLine& l = order.lines().at(row);
    // Compares whole parts between semicolons, so a caption that is merely a piece of a longer way
    // still counts as new.
    if (l.JGWay.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(caption))
        return false;
    const QString note = l.JGWay.isEmpty() ? caption : l.JGWay + QLatin1Char(';') + caption;
    order.setNotes(row, l.TypeName, note, l.notePrice + charge);
    return true;
}

void deleteLine(DishOrder& order, int row)
{
    if (order.lines().at(row).isMember())
        throw core::UserError(kSetMealPartDelete);
    order.removeLine(row);
}

void addChosenSetMeal(core::Db& db, DishOrder& order, qint64 setMealKey, const core::Rows& chosen, const QDateTime& now)
{
    const std::optional<core::Row> meal = tableservice::findSetMeal(db, setMealKey);
    if (!meal)
        throw core::UserError(QStringLiteral("套餐已被删除，请刷新后再试"));
    order.addSetMeal(*meal, chosen, now);
}

} // namespace frontdesk
