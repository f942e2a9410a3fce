// The seeds of table service: the training catalog's rooms and tables.
#pragma once
#include "core/logic/Db.h"

namespace schema {

// Two kinds of table with six tables, served by the consumption type `wayKey`.
void seedSampleTables(core::Db& db, qint64 wayKey);

} // namespace schema
