#include "core/logic/PasswordHash.h"

#include "core/logic/Errors.h"

#include <sodium.h>

namespace core {

namespace {

void ensureSodium()
{
    // sodium_init is safe to call again and from several threads; below 0 means the
    // library cannot give us random numbers, and then no hash may be made at all.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("密码库初始化失败"));
}

} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("无法生成密码摘要（内存不足）"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& stored, const QString& typed)
{
    if (!isPasswordHash(stored))
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(), quint64(pw.size())) == 0;
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
        && stored.size() < int(crypto_pwhash_STRBYTES);
}

} // namespace core
