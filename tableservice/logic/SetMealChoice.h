// Choosing the dishes of a set meal that go to the kitchen: what is offered, what is chosen with its portions, and when the choice adds up.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QString>
#include <QStringList>

namespace tableservice {

// The portions a component row serves: its Amount, or one when it has none, as the
// order's set-meal lines count it.
core::Money componentPortions(const core::Row& component);

inline const QString kAllComponents = QStringLiteral("全部");

// The choice of a set meal's dishes: its row, its components, the chosen list (component
// rows with the portions chosen) and the tab that limits what is offered.
class SetMealChoice
{
public:
    // By code or by key; throws core::UserError when there is no such set meal.
    static SetMealChoice open(core::Db& db, const QString& T_ID);
    static SetMealChoice ofKey(core::Db& db, qint64 key);

    const core::Row& setMeal() const { return m_meal; }
    core::Money portionsDue() const { return m_meal.money(QStringLiteral("CPAmount")); }
    // "全部", then each group name of the components in their order.
    QStringList tabs() const;
    void setTab(const QString& tab) { m_tab = tab; }
    QString tab() const { return m_tab; }

    // The components of the tab that are not chosen yet.
    core::Rows available() const;
    const core::Rows& chosen() const { return m_chosen; }

    // When every component together makes the portions due, the meal needs no choice.
    bool servesEverything() const;
    void chooseEverything();
    void placeFixed();

    // Adds the available row; a component stored without portions counts one.
    void choose(int availableRow);
    // A fixed component stays; answers whether the row went.
    bool remove(int chosenRow);
    // A number above 0 becomes the row's portions; throws core::UserError for anything
    // else and for a fixed row, leaving the row as it was. An empty text changes nothing.
    void setPortions(int chosenRow, const QString& typed);
    // The chosen portions make exactly the portions due.
    bool addsUp() const;

private:
    static SetMealChoice of(core::Db& db, const core::Row& meal);

    core::Row m_meal;
    core::Rows m_components;
    core::Rows m_chosen;
    QString m_tab = kAllComponents;
};

} // namespace tableservice
