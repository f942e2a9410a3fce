/*
 * Prepares and saves set meals and their dish lines as pending rows, which carry column values and
 * a state until they are written. Lines are read for one meal or built new, given a dish, and
 * saved one at a time; the meal row has its own save. Both saves hand a one-row list to
 * saveMasterRows and copy the result back, so the caller's row changes only after that call
 * succeeds. A line can only be saved under a meal that already exists in the database.
 */
#include "stock/logic/SetMeals.h"

#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/Rights.h"
#include "stock/logic/FrontDeskSetup.h"

namespace stock {

using core::Db;
using core::Money;

namespace {

// Serves both reading and building, so a new line has the same columns as a loaded one, except the
// key.
QStringList lineColumns()
{
    return {QStringLiteral("Aut_ID"), QStringLiteral("B_TalCanAut_ID"), QStringLiteral("TName"),
            QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("B_ChuPinAut_ID"),
            QStringLiteral("Unit"), QStringLiteral("Amount"), QStringLiteral("isSel")};
}

} // namespace

QStringList setMealGroups()
{
    QStringList out;
    for (char c = 'A'; c <= 'N'; ++c)
        out.append(QLatin1Char(c) + QStringLiteral("区"));
    return out;
}

QList<PendingRow> readSetMealLines(Db& db, qint64 setMeal)
{
    // A meal not yet saved has no key and so no lines; the query is skipped.
    if (setMeal <= 0)
        return {};
    return readMasterSet(db, QStringLiteral("B_TaoCanBOM"), lineColumns(), QStringLiteral("B_TalCanAut_ID = :k"),
                         {{QStringLiteral(":k"), setMeal}});
}

PendingRow newSetMealLine(qint64 setMeal)
{
    PendingRow line;
    line.state = PendingRow::State::Inserted;
    for (const QString& c : lineColumns())
        line.values.insert(c, QVariant());
    // Taken out again after the loop, so the new line has no key entry at all, not even a null
    // one.
    line.values.remove(QStringLiteral("Aut_ID"));
    setPendingValue(line, QStringLiteral("B_TalCanAut_ID"), setMeal);
    setPendingValue(line, QStringLiteral("Amount"), Money().toVariant());
    setPendingValue(line, QStringLiteral("isSel"), 0);
    return line;
}

void setSetMealDish(PendingRow& line, const DishRef& dish)
{
    setPendingValue(line, QStringLiteral("C_ID"), dish.C_ID);
    setPendingValue(line, QStringLiteral("C_Name"), dish.C_Name);
    setPendingValue(line, QStringLiteral("B_ChuPinAut_ID"), dish.Aut_ID);
    setPendingValue(line, QStringLiteral("Unit"), dish.Unit1);
}

void saveSetMeal(Db& db, int rightsMask, PendingRow& meal)
{
    // Checked before the right, so a missing category is reported first.
    const QVariant category = pendingValue(meal, QStringLiteral("B_TaoCanTypeAut_ID"));
    if (category.isNull() || category.toLongLong() <= 0)
        throw core::UserError::numbered(QStringLiteral("1133"));
    core::CheckRight(core::kRightSave, rightsMask, true);
    QList<PendingRow> rows{meal};
    // Values may have been edited while the state still says Unchanged; comparing them with what
    // was shown marks the row for writing.
    if (rows.first().state == PendingRow::State::Unchanged && rows.first().values != rows.first().shown)
        rows.first().state = PendingRow::State::Updated;
    saveMasterRows(db, QStringLiteral("B_TaoCan"), QStringLiteral("T_ID"), rows);
    meal = rows.first();
}

void saveSetMealLine(Db& db, int rightsMask, qint64 setMeal, PendingRow& line)
{
    core::CheckRight(core::kRightSave, rightsMask, true);
    if (line.state == PendingRow::State::Unchanged)
        return;
    // A line being deleted needs neither a dish nor a valid amount. For the others an empty amount
    // is accepted and only a negative one refused.
    if (line.state != PendingRow::State::Deleted) {
        if (pendingValue(line, QStringLiteral("B_ChuPinAut_ID")).toLongLong() <= 0)
            throw core::UserError(QStringLiteral("请为套餐内容选择出品"));
        const QVariant amount = pendingValue(line, QStringLiteral("Amount"));
        if (!amount.isNull() && Money::fromVariant(amount) < Money())
            throw core::UserError(QStringLiteral("数量不可以小于 0"));
    }
    QList<PendingRow> rows{line};
    // Overrides whatever meal key the line held with the one passed in.
    setPendingValue(rows.first(), QStringLiteral("B_TalCanAut_ID"), setMeal);
    core::Transaction tx(db);
    // The set meal first: a line never outlives a set meal deleted on another station.
    if (db.exec(QStringLiteral("UPDATE B_TaoCan SET Aut_ID = Aut_ID WHERE Aut_ID = :k"), {{QStringLiteral(":k"), setMeal}}) == 0)
        throw core::ConflictError(core::kChangedMeanwhile);
    saveMasterRows(db, QStringLiteral("B_TaoCanBOM"), QString(), rows);
    tx.commit();
    // The list can come back empty; the caller then gets a blank row.
    line = rows.isEmpty() ? PendingRow{} : rows.first();
}

QString setMealPictureFolder(const QString& pictureFolder)
{
    return pictureSubfolder(pictureFolder, QStringLiteral("TalCan"));
}

} // namespace stock
