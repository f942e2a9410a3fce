/*
 * Carries two master sets, the categories in B_JG and their notes in B_JGWay, between the database
 * and lists of PendingRow. New rows start as Inserted and reach the database only through a save,
 * which checks the texts first and then leaves the writing to saveMasterRows. Notes depend on a
 * stored category, so a new category has to be saved before its notes can be.
 */
#include "stock/logic/CookingNotes.h"

#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "stock/logic/FrontDeskSetup.h"

#include <algorithm>

namespace stock {

using core::Db;
using core::Money;

namespace {

// Rows marked Deleted are skipped, so a blank row can still be removed. A null value or one of
// spaces only counts as empty.
void requireText(const QList<PendingRow>& rows, const QString& column, const QString& what)
{
    for (const PendingRow& r : rows)
        if (r.state != PendingRow::State::Deleted && pendingValue(r, column).toString().trimmed().isEmpty())
            throw core::UserError(QStringLiteral("%1不能为空").arg(what));
}

} // namespace

QList<PendingRow> readNoteCategories(Db& db)
{
    // Aut_ID settles the order of categories sharing a J_ID.
    return readMasterSet(db, QStringLiteral("B_JG"), {QStringLiteral("Aut_ID"), QStringLiteral("J_ID"), QStringLiteral("JGTYPE")},
                         {}, {}, QStringLiteral("J_ID, Aut_ID"));
}

PendingRow newNoteCategory()
{
    PendingRow row;
    row.state = PendingRow::State::Inserted;
    row.values = {{QStringLiteral("J_ID"), QVariant()}, {QStringLiteral("JGTYPE"), QVariant()}};
    return row;
}

void saveNoteCategories(Db& db, QList<PendingRow>& rows)
{
    requireText(rows, QStringLiteral("JGTYPE"), QStringLiteral("备注类别"));
    saveMasterRows(db, QStringLiteral("B_JG"), QStringLiteral("J_ID"), rows);
}

void deleteNoteCategory(Db& db, qint64 category)
{
    deleteMasterRow(db, QStringLiteral("B_JG"), category);
}

QList<PendingRow> readCookingNotes(Db& db, qint64 category)
{
    if (category <= 0)
        return {};
    return readMasterSet(db, QStringLiteral("B_JGWay"),
                         {QStringLiteral("Aut_ID"), QStringLiteral("B_JGAut_ID"), QStringLiteral("J_ID"), QStringLiteral("JGWay"),
                          QStringLiteral("JPrice")},
                         QStringLiteral("B_JGAut_ID = :k"), {{QStringLiteral(":k"), category}},
                         QStringLiteral("J_ID, Aut_ID"));
}

PendingRow newCookingNote(qint64 category)
{
    PendingRow row;
    row.state = PendingRow::State::Inserted;
    // The key given here may be out of date by the save, which sets it again on each Inserted row.
    row.values = {{QStringLiteral("B_JGAut_ID"), category}, {QStringLiteral("J_ID"), QVariant()},
                  {QStringLiteral("JGWay"), QVariant()}, {QStringLiteral("JPrice"), Money().toVariant()}};
    return row;
}

void saveCookingNotes(Db& db, qint64 category, QList<PendingRow>& rows)
{
    // Also true for an empty list, so a category without a key and without notes passes quietly
    // instead of raising the conflict below.
    if (std::all_of(rows.begin(), rows.end(), [](const PendingRow& r) { return r.state == PendingRow::State::Unchanged; }))
        return;
    requireText(rows, QStringLiteral("JGWay"), QStringLiteral("出品备注"));
    for (const PendingRow& r : rows) {
        const QVariant price = pendingValue(r, QStringLiteral("JPrice"));
        // A null price passes, as does 0; -0.01 is refused.
        if (r.state != PendingRow::State::Deleted && !price.isNull() && Money::fromVariant(price) < Money())
            throw core::UserError(QStringLiteral("价格不可以小于 0"));
    }
    // Work goes on in a copy, so a throw leaves the caller's rows and their states untouched for
    // another try.
    QList<PendingRow> written = rows;
    for (PendingRow& r : written)
        if (r.state == PendingRow::State::Inserted)
            setPendingValue(r, QStringLiteral("B_JGAut_ID"), category);
    core::Transaction tx(db);
    // Setting the key to itself changes no data but locks the row until the transaction ends; a
    // count of 0 means the category is gone.
    if (category <= 0 || db.exec(QStringLiteral("UPDATE B_JG SET Aut_ID = Aut_ID WHERE Aut_ID = :k"),
                                 {{QStringLiteral(":k"), category}}) == 0)
        throw core::ConflictError(core::kChangedMeanwhile);
    saveMasterRows(db, QStringLiteral("B_JGWay"), QString(), written);
    tx.commit();
    rows = written;
}

} // namespace stock
