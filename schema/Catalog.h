#pragma once
#include "core/logic/Db.h"

namespace schema {

enum class CatalogKind { Live, Sample };

// Creates every table, index and view of the business catalog on an empty database and
// seeds what a new catalog needs; the sample kind adds the demo restaurant.
void createCatalog(core::Db& db, CatalogKind kind);

} // namespace schema
