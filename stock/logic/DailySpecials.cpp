/*
 * Keeps the rows of B_MRTJ as editable PendingRow records: they are loaded or newly made, changed
 * in memory, then written back together. specialColumns is the one list of fields that new rows,
 * loaded rows and the SELECT share. Choosing a dish or a unit copies codes, names and prices out
 * of the caller's dish list into the row and marks a loaded row as changed, and saveSpecials
 * relies on that state. A new row starts without a dish, so TakeSpecialDish has to succeed on it
 * before saveSpecials will accept it.
 */
#include "stock/logic/DailySpecials.h"

#include "core/logic/Errors.h"

namespace stock {

using core::Db;
using core::Money;

namespace {

// The daily window is a time of day; it is stored on the first day of the calendar the
// stored times were always written on.
QDateTime timeOfDay(int h, int m)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

// A column that is absent or null reads as an empty string, so callers need no check of their own.
QString text(const PendingRow& p, const char* column)
{
    return p.values.value(QString::fromLatin1(column)).toString();
}

} // namespace

// Aut_ID is left out on purpose: loadSpecials selects it separately and keeps it as the row's key,
// not among the values.
const QStringList& specialColumns()
{
    static const QStringList columns = {
        QStringLiteral("B_ChuPinAut_ID"), QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit"),
        QStringLiteral("SPrice"), QStringLiteral("TPrice"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
        QStringLiteral("BeginTime"), QStringLiteral("EndTime"), QStringLiteral("isForever"), QStringLiteral("Week1"),
        QStringLiteral("Week2"), QStringLiteral("Week3"), QStringLiteral("Week4"), QStringLiteral("Week5"),
        QStringLiteral("Week6"), QStringLiteral("Week7"), QStringLiteral("isDiscount"), QStringLiteral("Memo")};
    return columns;
}

PendingRow newSpecial(const QDate& today)
{
    PendingRow p;
    p.state = PendingRow::State::Inserted;
    // Every column gets an entry first, so those not set below, such as the dish and its prices,
    // are present as null.
    for (const QString& c : specialColumns())
        p.values.insert(c, QVariant());
    p.values.insert(QStringLiteral("BeginDate"), today.startOfDay());
    // A special made on 1 March ends on 8 March, and the Valid filter still shows it on that last
    // day.
    p.values.insert(QStringLiteral("EndDate"), today.addDays(7).startOfDay());
    p.values.insert(QStringLiteral("BeginTime"), timeOfDay(6, 0));
    p.values.insert(QStringLiteral("EndTime"), timeOfDay(23, 59));
    p.values.insert(QStringLiteral("isForever"), 1);
    for (int d = 1; d <= 7; ++d)
        p.values.insert(QStringLiteral("Week%1").arg(d), 1);
    p.values.insert(QStringLiteral("isDiscount"), 0);
    p.values.insert(QStringLiteral("Memo"), QString());
    return p;
}

// Answers false and leaves the row untouched when the code is not in the list. Otherwise the unit
// and price go back to the dish's first unit, replacing any chosen before.
bool TakeSpecialDish(PendingRow& special, const QList<DishRef>& dishes, const QString& C_ID)
{
    const DishRef* d = findDishByCode(dishes, C_ID);
    if (!d)
        return false;
    special.values.insert(QStringLiteral("C_ID"), d->C_ID);
    special.values.insert(QStringLiteral("C_Name"), d->C_Name);
    special.values.insert(QStringLiteral("B_ChuPinAut_ID"), d->Aut_ID);
    special.values.insert(QStringLiteral("Unit"), d->Unit1);
    special.values.insert(QStringLiteral("SPrice"), d->UPrice1.toVariant());
    // An Inserted row keeps its state, since turning it into Updated would lose the fact that it
    // is not stored yet.
    if (special.state == PendingRow::State::Unchanged)
        special.state = PendingRow::State::Updated;
    return true;
}

QStringList FillSpecialUnits(const PendingRow& special, const QList<DishRef>& dishes)
{
    const DishRef* d = findDishByCode(dishes, text(special, "C_ID"));
    return d ? d->units() : QStringList();
}

// An empty or unknown unit, or a dish not in the list, still stores the unit but resets SPrice to
// a default Money.
void setSpecialUnit(PendingRow& special, const QList<DishRef>& dishes, const QString& unit)
{
    Money price;
    if (const DishRef* d = findDishByCode(dishes, text(special, "C_ID"))) {
        if (!unit.isEmpty() && unit == d->Unit1)
            price = d->UPrice1;
        else if (!unit.isEmpty() && unit == d->Unit2)
            price = d->UPrice2;
        else if (!unit.isEmpty() && unit == d->Unit3)
            price = d->UPrice3;
    }
    bool changed = text(special, "Unit") != unit;
    special.values.insert(QStringLiteral("Unit"), unit);
    // Null is tested apart because it may convert to the same Money as the default price, and the
    // column would then stay null.
    if (Money::fromVariant(special.values.value(QStringLiteral("SPrice"))) != price
        || special.values.value(QStringLiteral("SPrice")).isNull()) {
        special.values.insert(QStringLiteral("SPrice"), price.toVariant());
        changed = true;
    }
    if (changed && special.state == PendingRow::State::Unchanged)
        special.state = PendingRow::State::Updated;
}

QList<PendingRow> loadSpecials(Db& db, SpecialsShown shown, const QDate& reference)
{
    QString where;
    if (shown == SpecialsShown::Valid)
        where = QStringLiteral(" WHERE isForever = 1 AND EndDate >= :ref");
    else if (shown == SpecialsShown::Invalid)
        where = QStringLiteral(" WHERE (isForever IS NULL OR isForever = 0) AND EndDate < :ref");
    core::Params params;
    // The date is bound only when a filter uses it, as the unfiltered query has no :ref
    // placeholder.
    if (!where.isEmpty())
        params.append({QStringLiteral(":ref"), reference.startOfDay()});
    QList<PendingRow> out;
    for (const core::Row& r :
         db.query(QStringLiteral("SELECT Aut_ID, %1 FROM B_MRTJ%2 ORDER BY C_ID, Aut_ID")
                      .arg(specialColumns().join(QStringLiteral(", ")), where),
                  params)) {
        PendingRow p;
        p.key = r.integer(QStringLiteral("Aut_ID"));
        for (const QString& c : specialColumns()) {
            // Both copies start equal; edits touch only values, so shown keeps what was read.
            p.shown.insert(c, r.value(c));
            p.values.insert(c, r.value(c));
        }
        out.append(p);
    }
    return out;
}

void saveSpecials(Db& db, QList<PendingRow>& specials)
{
    // All rows are checked before the first write, so one special without a dish stops the whole
    // save. A null dish key converts to 0 and is caught too; rows in other states are not checked.
    for (const PendingRow& p : specials)
        if ((p.state == PendingRow::State::Inserted || p.state == PendingRow::State::Updated)
            && p.values.value(QStringLiteral("B_ChuPinAut_ID")).toLongLong() <= 0)
            throw core::UserError(QStringLiteral("请为每条特价选择出品"));
    saveMasterRows(db, QStringLiteral("B_MRTJ"), QString(), specials);
}

// Expects the Aut_ID that loadSpecials put in the row's key.
void deleteSpecial(Db& db, qint64 special)
{
    deleteMasterRow(db, QStringLiteral("B_MRTJ"), special);
}

} // namespace stock
