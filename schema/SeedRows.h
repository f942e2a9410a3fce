// What the seeds of every subsystem use to write their rows into a new catalog.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QString>

namespace schema {

// A money literal of the seeds ("20.5").
core::Money m(const char* text);

// The hash of a seeded password. Hashing costs about a tenth of a second by design, and
// every test builds its own catalog, so the hash of one password is made once per process
// and reused; a hash is salted and self-contained, so sharing it between catalogs made
// together gives nothing away.
QString cachedHash(const QString& password);

// Seeds a row of one of the schema's tables and gives its key; a table the schema does not
// have is an error of the seeds.
qint64 seedRow(core::Db& db, const QString& table, const core::Params& values);

// The programs rely on some keys of a new catalog (group and operator 1 are the system's
// own; rights rows and exported scripts name a function by its BID): throws when the row
// just seeded did not get the key it must have.
void expectKey(qint64 got, qint64 wanted, const char* what);

// A Windows colour value (0x00BBGGRR), as the board and the grids store colours.
int colour(int r, int g, int b);

} // namespace schema
