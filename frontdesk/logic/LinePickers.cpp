/*
 * Holds the decisions behind the line pickers, apart from their windows. The employee and
 * cooking-way lookups read the database, while the notes and the banquet split are plain text
 * values edited in place. WayNote keeps text and charge in step through add and erase, and
 * confirmed gives the finished text. BanquetSplit is filled from a line's note, changed by add and
 * eraseLast, and queried by holds and count.
 */
#include "frontdesk/logic/LinePickers.h"

#include "core/logic/Errors.h"
#include "core/logic/KeyboardInput.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/Station.h"
#include "tableservice/logic/TableRoutines.h"


using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace frontdesk {

namespace {

const QString kSemicolon = QStringLiteral(";");

} // namespace

PickerKeyColours pickerKeyColours(core::ProgramKind program)
{
    const PosSettings s = readPosSettings(StationParams::forProgram(program).section);
    // The array starts at 0, so panel11 is element 10 and panel12 element 11.
    return {s.Panel[10], s.Panel[11]};
}

// ---------------------------------------------------------------- salesperson

Rows loadSalespeople(Db& db, const QString& codePart)
{
    if (codePart.isEmpty())
        return tableservice::loadActiveEmployees(db);
    // A null isStop counts as still active, and a null code as empty text, which keeps it from
    // turning the whole condition null.
    return db.query(QStringLiteral("SELECT Aut_ID, E_ID, E_Name FROM B_Employee "
                                   "WHERE COALESCE(isStop, 0) = 0 AND LOWER(COALESCE(E_ID, '')) LIKE :p ESCAPE '!' "
                                   "ORDER BY E_ID"),
                    {{":p", tableservice::containsPattern(codePart)}});
}

QString salespersonCaption(const Row& employee)
{
    return QLatin1Char('[') + employee.text(QStringLiteral("E_ID")) + QLatin1Char(']') +
           employee.text(QStringLiteral("E_Name"));
}

// ---------------------------------------------------------------- taste and cooking way

bool WayNote::add(const QString& way, const Money& price)
{
    const QString part = way + kSemicolon;
    if (text.contains(part))
        return false;
    text += part;
    charge += price;
    return true;
}

int WayNote::erase(NoteErase rule, int cursor)
{
    // The charge is one sum and cannot be split back into ways, so the text goes with it as a
    // whole. Ways added at price zero leave the sum at zero and are erased character by character
    // below.
    if (!charge.isZero()) {
        text.clear();
        charge = Money();
        return 0;
    }
    if (rule == NoteErase::Last) {
        text = eraseLastCharacter(text);
        return int(text.size());
    }
    // The cursor comes from outside and may lie beyond the text; it is brought into range before
    // it is used as an index.
    cursor = qBound(0, cursor, int(text.size()));
    if (cursor > 0) {
        // A character outside the basic plane is two code units; it goes whole.
        const int width = cursor >= 2 && text.at(cursor - 1).isLowSurrogate() && text.at(cursor - 2).isHighSurrogate() ? 2 : 1;
        text.remove(cursor - width, width);
    }
    if (text.isEmpty())
        charge = Money();
    return int(text.size());
}

QString WayNote::confirmed() const
{
    // Only the closing semicolon goes: "A;B;" becomes "A;B". Text typed without one is taken as it
    // stands.
    return text.endsWith(kSemicolon) ? text.chopped(1) : text;
}

bool dishHasOwnWays(Db& db, qint64 dishKey)
{
    // Key 0 stands for no dish and is answered without a query.
    return dishKey != 0 && !tableservice::loadDishNotes(db, dishKey).isEmpty();
}

// ---------------------------------------------------------------- bill note

QString eraseLastCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    const int n = int(text.size());
    // The length test comes first because both neighbouring code units are read; a surrogate pair
    // is removed as two units, so no half character is left.
    const int width = n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate() ? 2 : 1;
    return text.left(n - width);
}

// ---------------------------------------------------------------- banquet split

BanquetSplit BanquetSplit::fromNote(const QString& lineNote)
{
    BanquetSplit s;
    QString rest = lineNote;
    int count = 0;
    core::SplitBracketed(QStringLiteral("["), QStringLiteral("]"), s.picked, count, rest);
    s.note = rest;
    return s;
}

bool BanquetSplit::holds(const QString& tableCode) const
{
    // The brackets are part of the search, so table 1 is not found in "[12]".
    return picked.contains(QLatin1Char('[') + tableCode + QLatin1Char(']'));
}

void BanquetSplit::add(const QString& tableCode)
{
    picked += QLatin1Char('[') + tableCode + QLatin1Char(']');
}

void BanquetSplit::eraseLast()
{
    // In "[A1][B2]" the last bracket opens at index 4, and cutting there leaves "[A1]".
    const int open = int(picked.lastIndexOf(QLatin1Char('[')));
    if (open < 0)
        picked.clear();
    else
        picked.truncate(open);
}

int BanquetSplit::count() const
{
    // The split writes to its arguments, so it works on local copies and leaves the picked tables
    // as they are.
    QString inside;
    QString rest = picked;
    int n = 0;
    core::SplitBracketed(QStringLiteral("["), QStringLiteral("]"), inside, n, rest);
    return n;
}

} // namespace frontdesk
