// Discount schemes: the factor on the amount due and the factor per dish category, kept as
// batch sets on their screen, checked before they are written.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "stock/logic/MasterData.h"

namespace stock {

// A factor is a fraction of the price: above 0 and at most 1 (0.8 is 20 % off). Throws
// UserError for any other text, so a typed "8" never multiplies the prices.
core::Money checkDiscountFactor(const QString& text);

QList<PendingRow> loadSchemes(core::Db& db);
// A new scheme: factor 1 (no discount).
PendingRow newScheme();
// Writes the schemes' pending inserts and updates (factors checked) in one transaction.
void saveSchemes(core::Db& db, QList<PendingRow>& schemes);
// Deletes a scheme and its category factors at once; a scheme that is the options' default
// or that customers or points levels use is refused, saying which.
void deleteScheme(core::Db& db, qint64 scheme);

// The category factors of a scheme, by code; none for a scheme without key.
QList<PendingRow> loadFactors(core::Db& db, qint64 scheme);
// Adds, at once, a factor 1 for every dish category the scheme has none for; answers how
// many were added.
int importCategories(core::Db& db, qint64 scheme);
// Sets every factor of the set to `factor` (pending until saveFactors).
void setAllFactors(QList<PendingRow>& factors, core::Money factor);
void saveFactors(core::Db& db, QList<PendingRow>& factors);
// Deletes one factor row at once.
void deleteFactor(core::Db& db, qint64 factor);

} // namespace stock
