/*
 * Computes an argon2id hash the first time a password is asked for and answers later calls from a
 * map shared by all threads under one mutex.
 */
#include "testsupport/FixtureHash.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>
#include <sodium.h>

namespace testsupport {

QString fixtureHash(const QString& password)
{
    static QMutex mutex;
    static QHash<QString, QString> made;
    // Held through the hashing as well, so two threads asking for the same new password cannot
    // both compute it.
    QMutexLocker lock(&mutex);
    const auto it = made.constFind(password);
    if (it != made.constEnd())
        return *it;
    if (sodium_init() < 0)
        qFatal("the hashing library cannot start");
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_argon2id_OPSLIMIT_MIN,
                                   crypto_pwhash_argon2id_MEMLIMIT_MIN)
        != 0)
        qFatal("no hash for a fixture's password");
    const QString hash = QString::fromLatin1(out);
    made.insert(password, hash);
    return hash;
}

} // namespace testsupport
