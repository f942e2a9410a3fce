// Checking a typed password against the value stored for it, and re-storing older forms as hashes.
#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <QVariant>

namespace core {

struct StoredPasswordCheck
{
    bool matches = false;
    bool needsUpgrade = false;   // matched an older form (plain or enciphered): re-store as a hash
};
// Compares a typed password with a stored value: a hash is verified; an enciphered value is
// compared deciphered; anything else is an older plain value compared as stored.
StoredPasswordCheck checkStoredPassword(const QString& stored, const QString& typed);

// Checks a typed password against `column` of the row `keyColumn` = `key` of `table`, whose
// value was read as `stored`. A match with an older form replaces it by the hash in the same
// step, by compare-and-set on the value read; when another station changed the value first,
// the typed password is checked against what is stored now. The names are checked against
// the catalog before they reach SQL text (DbError when one is not there).
bool checkAndUpgradePassword(Db& db, const QString& table, const QString& keyColumn,
                             const QVariant& key, const QString& column, const QString& stored,
                             const QString& typed);

// The operators' password (B_User.P_WD of the row `user`).
bool checkOperatorPassword(Db& db, const Row& user, const QString& typed);

} // namespace core
