/*
 * Accepts a typed password against whichever stored form a row still has, and turns an older form
 * into a hash on a match. checkOperatorPassword feeds the B_User row to checkAndUpgradePassword,
 * which judges each value it sees with checkStoredPassword and writes only while the row still
 * holds that value.
 */
#include "core/logic/PasswordCheck.h"
#include "core/logic/LegacyCipher.h"
#include "core/logic/PasswordHash.h"

namespace core {

StoredPasswordCheck checkStoredPassword(const QString& stored, const QString& typed)
{
    StoredPasswordCheck r;
    // The hash form is tested first, so a hash is never compared as plain text. verifyPassword
    // throws for a hash with excessive cost, and that passes through to the caller.
    if (isPasswordHash(stored)) {
        r.matches = verifyPassword(stored, typed);
        return r;
    }
    const QString plain = isLegacyEnciphered(stored) ? EncryptText(stored, false) : stored;
    r.matches = plain == typed;
    r.needsUpgrade = r.matches;
    return r;
}

bool checkAndUpgradePassword(Db& db, const QString& table_, const QString& keyColumn_,
                             const QVariant& key, const QString& column_, const QString& stored,
                             const QString& typed)
{
    const QString table = db.checkedTable(table_);
    const QString keyColumn = db.checkedColumn(table, keyColumn_);
    const QString column = db.checkedColumn(table, column_);
    QString seen = stored;
    // A value changed by another station between our read and our write is read again;
    // after a few rounds of that the login is refused rather than guessed.
    for (int round = 0; round < 3; ++round) {
        const StoredPasswordCheck c = checkStoredPassword(seen, typed);
        if (!c.matches)
            return false;
        if (!c.needsUpgrade)
            return true;
        const QString hash = hashPassword(typed);
        int changed = 0;
        // seen is empty for both NULL and '', and in SQL an equality never matches NULL, so this
        // case needs its own condition.
        if (seen.isEmpty())
            changed = db.updateRow(table, {{column, hash}}, {{keyColumn, key}},
                                   QStringLiteral("%1 IS NULL OR %1 = ''").arg(column));
        else
            changed = db.updateRow(table, {{column, hash}}, {{keyColumn, key}, {column, seen}});
        if (changed == 1)
            return true;
        const auto now = db.one(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :key")
                                    .arg(column, table, keyColumn),
                                {{QStringLiteral(":key"), key}});
        if (!now)
            return false;
        // If another station has just stored the hash of the same password, the next round
        // verifies it and returns true without writing.
        seen = now->isNull(column) ? QString() : now->text(column);
    }
    return false;
}

bool checkOperatorPassword(Db& db, const Row& user, const QString& typed)
{
    const QString stored = user.isNull(QStringLiteral("P_WD")) ? QString()
                                                                : user.text(QStringLiteral("P_WD"));
    return checkAndUpgradePassword(db, QStringLiteral("B_User"), QStringLiteral("U_ID"),
                                   user.value(QStringLiteral("U_ID")), QStringLiteral("P_WD"),
                                   stored, typed);
}

} // namespace core
