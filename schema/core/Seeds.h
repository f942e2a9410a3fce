// The seeds of the system tables: administrators, function table, rights, numbering, options.
#pragma once
#include "schema/Catalog.h"

#include "core/logic/Db.h"

#include <QDate>

namespace schema {

// The administrators' group and its operator (keys 1, which the programs rely on).
void seedAdministrators(core::Db& db, const CatalogSettings& settings);
// B_Model from the back office's function list, numbered (BID) in its order.
void seedFunctions(core::Db& db);
// Every right on every function, for the administrators' group and its operator.
void grantEverything(core::Db& db);
// The numbering rules of documents and master data.
void seedNumbering(core::Db& db, const QDate& today);
// The table board's state colours.
void seedRoomColours(core::Db& db);
// The options row, pointing to the default discount scheme and consumption type.
void seedOptions(core::Db& db, const QDate& today, qint64 schemeKey, qint64 wayKey);
// The fixed print templates' rows.
void seedTemplates(core::Db& db);
// The training catalog's restaurant name and address.
void seedSampleCompany(core::Db& db);

} // namespace schema
