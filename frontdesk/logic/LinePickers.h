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
