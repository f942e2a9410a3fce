/*
 * Keeps a working choice of set-meal components in memory: opening a meal loads its row and
 * composition, and what is offered is worked out afresh from the components less those already
 * chosen. Chosen entries are copies that carry their own portions and are matched to the loaded
 * components by key. A caller places the fixed components and picks offered rows until the chosen
 * portions equal the meal's due; nothing is written to the database here.
 */
#include "tableservice/logic/SetMealChoice.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/Ordering.h"

#include <QSqlRecord>

#include <algorithm>

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace tableservice {

namespace {

// The portions go into a copied record, so the loaded component keeps its stored Amount and is
// offered with it again after a removal.
Row withPortions(const Row& component, const Money& portions)
{
    QSqlRecord rec = component.record();
    rec.setValue(QStringLiteral("Amount"), portions.toVariant());
    return Row(rec);
}

bool sameComponent(const Row& a, const Row& b)
{
    return a.integer(QStringLiteral("Aut_ID")) == b.integer(QStringLiteral("Aut_ID"));
}

} // namespace

Money componentPortions(const Row& component)
{
    const Money a = component.money(QStringLiteral("Amount"));
    return a.isZero() ? Money::fromInt(1) : a;
}

SetMealChoice SetMealChoice::open(Db& db, const QString& T_ID)
{
    const auto meal = db.one(QStringLiteral("SELECT * FROM B_TaoCan WHERE T_ID = :t"), {{":t", T_ID}});
    if (!meal)
        throw core::UserError(QStringLiteral("没有编号为 %1 的套餐").arg(T_ID));
    return of(db, *meal);
}

SetMealChoice SetMealChoice::ofKey(Db& db, qint64 key)
{
    const auto meal = findSetMeal(db, key);
    if (!meal)
        throw core::UserError(QStringLiteral("套餐已不存在"));
    return of(db, *meal);
}

SetMealChoice SetMealChoice::of(Db& db, const Row& meal)
{
    SetMealChoice c;
    c.m_meal = meal;
    c.m_components = loadSetMealComposition(db, meal.integer(QStringLiteral("Aut_ID")));
    return c;
}

QStringList SetMealChoice::tabs() const
{
    QStringList out{kAllComponents};
    for (const Row& r : m_components) {
        const QString group = r.text(QStringLiteral("TName"));
        // mid(1) leaves the leading kAllComponents out of the duplicate test; components without a
        // group appear only under that first tab.
        if (!group.isEmpty() && !out.mid(1).contains(group))
            out.append(group);
    }
    return out;
}

Rows SetMealChoice::available() const
{
    Rows out;
    for (const Row& r : m_components) {
        if (m_tab != kAllComponents && r.text(QStringLiteral("TName")) != m_tab)
            continue;
        const bool taken = std::any_of(m_chosen.begin(), m_chosen.end(), [&](const Row& c) { return sameComponent(c, r); });
        if (!taken)
            out.append(r);
    }
    return out;
}

// Components of 2, none and 1 portions sum to 2 + 1 + 1 = 4 and serve everything when 4 are due; a
// meal without components never does.
bool SetMealChoice::servesEverything() const
{
    Money sum;
    for (const Row& r : m_components)
        sum += componentPortions(r);
    return !m_components.isEmpty() && sum == portionsDue();
}

void SetMealChoice::chooseEverything()
{
    // The tab is reset first, otherwise only its group would be chosen. choose(0) takes the first
    // offered row out of available(), which ends the loop.
    m_tab = kAllComponents;
    while (!available().isEmpty())
        choose(0);
}

void SetMealChoice::placeFixed()
{
    for (const Row& r : m_components) {
        const bool taken = std::any_of(m_chosen.begin(), m_chosen.end(), [&](const Row& c) { return sameComponent(c, r); });
        if (r.flag(QStringLiteral("isSel")) && !taken)
            m_chosen.append(withPortions(r, componentPortions(r)));
    }
}

void SetMealChoice::choose(int availableRow)
{
    const Rows offered = available();
    if (availableRow < 0 || availableRow >= offered.size())
        return;
    const Row& r = offered[availableRow];
    m_chosen.append(withPortions(r, componentPortions(r)));
}

bool SetMealChoice::remove(int chosenRow)
{
    if (chosenRow < 0 || chosenRow >= m_chosen.size() || m_chosen[chosenRow].flag(QStringLiteral("isSel")))
        return false;
    m_chosen.removeAt(chosenRow);
    return true;
}

void SetMealChoice::setPortions(int chosenRow, const QString& typed)
{
    if (chosenRow < 0 || chosenRow >= m_chosen.size() || typed.trimmed().isEmpty())
        return;
    if (m_chosen[chosenRow].flag(QStringLiteral("isSel")))
        throw core::UserError(QStringLiteral("套餐必选出品的数量不可以修改"));
    Money portions;
    if (!Money::tryParse(typed.trimmed(), &portions) || portions <= Money())
        throw core::UserError(QStringLiteral("出品数量必须是大于 0 的数字"));
    m_chosen[chosenRow] = withPortions(m_chosen[chosenRow], portions);
}

// Chosen rows had their portions written on choosing, so Amount is summed as it stands, without
// the fallback to one.
bool SetMealChoice::addsUp() const
{
    Money sum;
    for (const Row& r : m_chosen)
        sum += r.money(QStringLiteral("Amount"));
    return sum == portionsDue();
}

} // namespace tableservice
