// The seeds of the catalogue, front-desk setup, members and stock, and the training catalog's menu.
#pragma once
#include "schema/Catalog.h"

#include "core/logic/Db.h"

#include <QDateTime>

namespace schema {

// The default consumption type ("00") and discount scheme ("不折扣"); their keys.
qint64 seedDefaultConsumptionType(core::Db& db);
qint64 seedDefaultDiscountScheme(core::Db& db);
void seedPayWays(core::Db& db);
// The reasons offered for gifts, returns, voids and discounts.
void seedMemos(core::Db& db);
// The captions of the stock movement kinds.
void seedMovementCaptions(core::Db& db);
// The one stored-value settings row.
void seedCardServerSettings(core::Db& db);
// The demo restaurant's store, departments, kitchens, dishes, set meal, staff and member.
void seedSampleCatalogue(core::Db& db, const CatalogSettings& settings, const QDateTime& now);

} // namespace schema
