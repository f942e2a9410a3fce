// Login passwords and PINs as argon2id hashes: making and checking them.
#pragma once
#include <QString>

namespace core {

// Login passwords and PINs are kept only as argon2id hashes in the self-describing text
// form ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), so the cost can be raised later
// without breaking the hashes already stored.
QString hashPassword(const QString& password);
// True when `typed` is the password that `stored` is a hash of; false for anything that is
// not a hash of ours. A hash whose cost parameters are far beyond what hashPassword writes
// is a bad stored value: it throws core::Error (the error handler shows and logs it)
// instead of keeping the login busy for minutes.
bool verifyPassword(const QString& stored, const QString& typed);
// True when `stored` is in our hash form (as opposed to an older stored form).
bool isPasswordHash(const QString& stored);

} // namespace core
