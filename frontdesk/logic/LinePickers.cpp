#include "frontdesk/logic/LinePickers.h"

#include "core/logic/Errors.h"
#include "core/logic/KeyboardInput.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/Station.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/logic/TableRoutines.h"

#include <QSqlRecord>

#include <algorithm>

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace frontdesk {

namespace {

const QString kSemicolon = QStringLiteral(";");

// A component stored without portions is served as one, as the order's save counts it.
Money portionsOf(const Row& component)
{
    const Money a = component.money(QStringLiteral("Amount"));
    return a.isZero() ? Money::fromInt(1) : a;
}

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

PickerKeyColours pickerKeyColours(core::ProgramKind program)
{
    const PosSettings s = readPosSettings(StationParams::forProgram(program).section);
    return {s.Panel[10], s.Panel[11]};
}

// ---------------------------------------------------------------- salesperson

Rows loadSalespeople(Db& db, const QString& codePart)
{
    if (codePart.isEmpty())
        return tableservice::loadActiveEmployees(db);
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
    if (!charge.isZero()) {
        text.clear();
        charge = Money();
        return 0;
    }
    if (rule == NoteErase::Last) {
        text = eraseLastCharacter(text);
        return int(text.size());
    }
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
    return text.endsWith(kSemicolon) ? text.chopped(1) : text;
}

bool dishHasOwnWays(Db& db, qint64 dishKey)
{
    return dishKey != 0 && !tableservice::loadDishNotes(db, dishKey).isEmpty();
}

// ---------------------------------------------------------------- bill note

QString eraseLastCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    const int n = int(text.size());
    const int width = n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate() ? 2 : 1;
    return text.left(n - width);
}

// ---------------------------------------------------------------- set meal

SetMealChoice SetMealChoice::open(Db& db, const QString& T_ID)
{
    const auto meal = db.one(QStringLiteral("SELECT * FROM B_TaoCan WHERE T_ID = :t"), {{":t", T_ID}});
    if (!meal)
        throw core::UserError(QStringLiteral("没有编号为 %1 的套餐").arg(T_ID));
    SetMealChoice c;
    c.m_meal = *meal;
    c.m_components = tableservice::loadSetMealComposition(db, meal->integer(QStringLiteral("Aut_ID")));
    return c;
}

QStringList SetMealChoice::tabs() const
{
    QStringList out{kAllComponents};
    for (const Row& r : m_components) {
        const QString group = r.text(QStringLiteral("TName"));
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

bool SetMealChoice::servesEverything() const
{
    Money sum;
    for (const Row& r : m_components)
        sum += portionsOf(r);
    return !m_components.isEmpty() && sum == portionsDue();
}

void SetMealChoice::chooseEverything()
{
    m_tab = kAllComponents;
    while (!available().isEmpty())
        choose(0);
}

void SetMealChoice::placeFixed()
{
    for (const Row& r : m_components) {
        const bool taken = std::any_of(m_chosen.begin(), m_chosen.end(), [&](const Row& c) { return sameComponent(c, r); });
        if (r.flag(QStringLiteral("isSel")) && !taken)
            m_chosen.append(withPortions(r, portionsOf(r)));
    }
}

void SetMealChoice::choose(int availableRow)
{
    const Rows offered = available();
    if (availableRow < 0 || availableRow >= offered.size())
        return;
    const Row& r = offered[availableRow];
    m_chosen.append(withPortions(r, portionsOf(r)));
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

bool SetMealChoice::addsUp() const
{
    Money sum;
    for (const Row& r : m_chosen)
        sum += r.money(QStringLiteral("Amount"));
    return sum == portionsDue();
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
    return picked.contains(QLatin1Char('[') + tableCode + QLatin1Char(']'));
}

void BanquetSplit::add(const QString& tableCode)
{
    picked += QLatin1Char('[') + tableCode + QLatin1Char(']');
}

void BanquetSplit::eraseLast()
{
    const int open = int(picked.lastIndexOf(QLatin1Char('[')));
    if (open < 0)
        picked.clear();
    else
        picked.truncate(open);
}

int BanquetSplit::count() const
{
    QString inside;
    QString rest = picked;
    int n = 0;
    core::SplitBracketed(QStringLiteral("["), QStringLiteral("]"), inside, n, rest);
    return n;
}

} // namespace frontdesk
