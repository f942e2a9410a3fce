/*
 * Tests the old PIN twice through the same member check: once to answer the dialog, without
 * writing, and again inside the transaction that stores the new hash. The stored text read
 * beforehand is passed to both steps. The save uses it as the expected value and refuses when the
 * row holds something else.
 */
#include "stock/logic/MemberPin.h"

#include "core/logic/Errors.h"
#include "core/logic/MemberCardCheck.h"
#include "core/logic/PasswordHash.h"

namespace stock {

using core::UserError;

QString storedMemberPin(core::Db& db, qint64 member)
{
    return db.scalar(QStringLiteral("SELECT CardPWD FROM B_Client WHERE Aut_ID = :k"), {{":k", member}}).toString();
}

PinEntry checkPinEntry(core::Db& db, qint64 member, const QString& stored, const QString& oldPin, const QString& newPin,
                       const QString& again)
{
    // Tested first, so WrongOld is reported even when the new entries differ too.
    if (!core::memberPinCheck(db, member, stored)(oldPin))
        return PinEntry::WrongOld;
    if (newPin != again)
        return PinEntry::NewDiffers;
    return PinEntry::Accepted;
}

void changeMemberPin(core::Db& db, qint64 member, const QString& stored, const QString& oldPin, const QString& newPin)
{
    const QString hash = core::hashPassword(newPin);   // slow: before the row is held
    core::Transaction tx(db);
    // Holds the row, so no other station changes the PIN between the check and the write.
    if (db.exec(QStringLiteral("UPDATE B_Client SET isShenHe = isShenHe WHERE Aut_ID = :k"), {{":k", member}}) != 1)
        throw UserError(core::kChangedMeanwhile);
    // Must follow the update above: only then is the value compared the one the final write
    // replaces.
    if (storedMemberPin(db, member) != stored)
        throw UserError(core::kChangedMeanwhile);
    if (!core::memberPinCheck(db, member, stored)(oldPin))
        throw UserError(QString::fromUtf8(kWrongOldPin));
    db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = :h, isShenHe = 1 WHERE Aut_ID = :k"), {{":h", hash}, {":k", member}});
    tx.commit();
}

} // namespace stock
