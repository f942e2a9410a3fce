#include "core/logic/PasswordHash.h"

#include "core/logic/Errors.h"

#include <QRegularExpression>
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

// The most a stored hash may ask for: four times the cost this system writes. A stored value
// that asks for more (a damaged or planted row) would hold the login for minutes or exhaust
// the memory before anyone could tell why, so it is refused before the hash is computed.
constexpr quint64 kMaxMemoryKiB = 4 * (crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
constexpr quint64 kMaxPasses = 4 * crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr quint64 kMaxLanes = 4;

void refuseExcessiveCost(const QString& stored)
{
    static const QRegularExpression params(
        QStringLiteral("^\\$argon2id\\$v=\\d+\\$m=(\\d+),t=(\\d+),p=(\\d+)\\$"));
    const QRegularExpressionMatch m = params.match(stored);
    if (!m.hasMatch())
        return;     // not in the form libsodium reads: it refuses the value itself, at once
    // A number too long to read is beyond every ceiling.
    auto within = [&](int group, quint64 ceiling) {
        bool ok = false;
        const quint64 v = m.captured(group).toULongLong(&ok);
        return ok && v <= ceiling;
    };
    if (!within(1, kMaxMemoryKiB) || !within(2, kMaxPasses) || !within(3, kMaxLanes))
        throw Error(QStringLiteral("存储的密码摘要已损坏（计算参数 m=%1, t=%2, p=%3 超出允许范围），"
                                   "请由管理员重新设置此密码")
                        .arg(m.captured(1).left(20), m.captured(2).left(20), m.captured(3).left(20)));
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
    refuseExcessiveCost(stored);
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
