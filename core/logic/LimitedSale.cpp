#include "core/logic/LimitedSale.h"

namespace core {

namespace {

// Amounts are compared with half a unit of the fourth decimal to spare: SQLite keeps
// DECIMAL columns as doubles, and 7.1 + 2.9 there is not exactly 10.
const QString kBook = QStringLiteral(
    "UPDATE B_ChuPin SET ysAmount = COALESCE(ysAmount, 0) + :q, "
    "isGQ = CASE WHEN COALESCE(ysAmount, 0) + :q >= COALESCE(XlAmount, 0) - 0.00005 THEN 1 ELSE isGQ END "
    "WHERE Aut_ID = :id AND isXL = 1 AND COALESCE(ysAmount, 0) + :q <= COALESCE(XlAmount, 0) + 0.00005");

// Only a mark the limit set is lifted: a dish that was sold out while its sold quantity
// had reached the limit. A dish marked sold out by hand below its limit stays marked.
const QString kGiveBack = QStringLiteral(
    "UPDATE B_ChuPin SET "
    "ysAmount = CASE WHEN COALESCE(ysAmount, 0) - :q < 0.00005 THEN 0 ELSE COALESCE(ysAmount, 0) - :q END, "
    "isGQ = CASE WHEN COALESCE(ysAmount, 0) >= COALESCE(XlAmount, 0) - 0.00005 "
    "AND COALESCE(ysAmount, 0) - :q < COALESCE(XlAmount, 0) - 0.00005 THEN 0 ELSE isGQ END, "
    "GQTime = CASE WHEN COALESCE(ysAmount, 0) >= COALESCE(XlAmount, 0) - 0.00005 "
    "AND COALESCE(ysAmount, 0) - :q < COALESCE(XlAmount, 0) - 0.00005 THEN NULL ELSE GQTime END "
    "WHERE Aut_ID = :id AND isXL = 1");

// The limited row of a dish, or an empty row when the dish is not limited (none, or a
// code that several limited rows share).
Row limitedRow(Db& db, const QString& cId)
{
    const Rows rows = db.queryKept(
        QStringLiteral("SELECT Aut_ID, XlAmount, ysAmount FROM B_ChuPin WHERE isXL = 1 AND C_ID = :c"),
        {{":c", cId}});
    return rows.size() == 1 ? rows.first() : Row();
}

} // namespace

bool CheckLimitedSale(Db& db, const QString& C_ID, Money& quantity, bool testOnly)
{
    if (quantity.isNegative()) {
        if (!testOnly)
            giveBackLimitedSale(db, C_ID, -quantity);
        return true;
    }
    // Another station may book between the read and the update; then the rest is read
    // again and the quantity is judged against what is left now.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const Row dish = limitedRow(db, C_ID);
        if (dish.count() == 0)
            return true;
        const Money rest = dish.money(QStringLiteral("XlAmount")) - dish.money(QStringLiteral("ysAmount"));
        if (quantity > rest) {
            quantity = rest.isNegative() ? Money() : rest;
            return false;
        }
        if (testOnly)
            return true;
        if (db.execKept(kBook, {{":q", QVariant::fromValue(quantity)},
                                {":id", dish.integer(QStringLiteral("Aut_ID"))}})
            == 1)
            return true;
    }
    throw ConflictError(QStringLiteral("出品【%1】的限量正被其他站点修改，请重试").arg(C_ID));
}

void giveBackLimitedSale(Db& db, const QString& C_ID, Money quantity)
{
    if (quantity <= Money())
        return;
    const Row dish = limitedRow(db, C_ID);
    if (dish.count() == 0)
        return;
    db.exec(kGiveBack, {{":q", QVariant::fromValue(quantity)}, {":id", dish.integer(QStringLiteral("Aut_ID"))}});
}

} // namespace core
