// What the front desks' line pickers decide: the salespeople offered, the taste and cooking-way note with its charge, the bill note, the set-meal choice and the banquet split.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/ProgramKind.h"

#include <QString>
#include <QStringList>

namespace frontdesk {

// The back and font colours (Windows colour values) of the keys a picker builds from rows:
// panel11 and panel12 of the program's station section, as its settings dialog shows them
// on a station never set up.
struct PickerKeyColours
{
    int back = 0;
    int font = 0;
};
PickerKeyColours pickerKeyColours(core::ProgramKind program);

// ---- salesperson

// The answer that asks the caller to take the salesperson off the line.
inline constexpr qint64 kClearSalesperson = -1;

// The employees a line may name, by code; with a typed text only those whose code contains
// it (bound, wildcards taken literally).
core::Rows loadSalespeople(core::Db& db, const QString& codePart);
// "[E_ID]E_Name", the caption of an employee's key.
QString salespersonCaption(const core::Row& employee);

// ---- taste and cooking way

// How the erase key of the note works: Mesaro's removes the character before the cursor,
// Quillet's the last one.
enum class NoteErase { BeforeCursor, Last };

// The note of a line's tastes and cooking ways: each way's text followed by ";", and the
// charge of the ways added since the picker opened.
struct WayNote
{
    QString text;
    core::Money charge;

    // Appends the way unless the note holds it already (prefilled ones too), so a way is
    // never charged twice. Answers whether it was added.
    bool add(const QString& way, const core::Money& price);
    // After a charged way the erase key clears the whole note, so no charge outlives the
    // text it paid for. Answers where the cursor goes.
    int erase(NoteErase rule, int cursor);
    // What the line takes: the note without its last ";".
    QString confirmed() const;
};

// Whether the dish has cooking ways of its own.
bool dishHasOwnWays(core::Db& db, qint64 dishKey);

// ---- bill note

// Removes the last character of a typed text (a Chinese character counts as one).
QString eraseLastCharacter(const QString& text);

// ---- set meal

inline const QString kAllComponents = QStringLiteral("全部");

// The choice of a set meal's dishes: its row, its components, the chosen list (component
// rows with the portions chosen) and the tab that limits what is offered.
class SetMealChoice
{
public:
    // Throws core::UserError when no set meal has the code.
    static SetMealChoice open(core::Db& db, const QString& T_ID);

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
    core::Row m_meal;
    core::Rows m_components;
    core::Rows m_chosen;
    QString m_tab = kAllComponents;
};

// ---- banquet split

// The tables a line goes to, as "[R_ID]" parts in the order picked, and the rest of the
// line's note kept apart.
struct BanquetSplit
{
    QString picked;
    QString note;

    static BanquetSplit fromNote(const QString& lineNote);
    bool holds(const QString& tableCode) const;
    void add(const QString& tableCode);
    // Takes off the last "[..]" part; without one the field is cleared.
    void eraseLast();
    int count() const;
};

} // namespace frontdesk
