/*
 * Seals texts with libsodium's secretbox under a random key kept in a file, and opens them again.
 * Sealing and opening both get the key from siteKey, which reads the file or creates it on first
 * use. The marker prefix steers openSecret: marked text is decoded and authenticated, anything
 * else passes through unchanged. Failures are thrown as Error.
 */
#include "core/logic/Secrets.h"
#include "core/logic/Errors.h"
#include "platform/logic/SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

const QString kMarker = QStringLiteral("sealed1:");

void initSodium()
{
    // sodium_init returns 1 when the library is already initialised, so repeated calls pass and
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("无法初始化加密库"));
}

bool readKey(const QString& path, QByteArray* key)
{
    QFile f(path);
    // Only a missing file answers false and lets siteKey create one. An unreadable or wrong-sized
    // file throws instead, because a replacement key could not open the values sealed with the old
    // one.
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取本机密钥文件 %1").arg(path));
    *key = f.readAll();
    if (key->size() != int(crypto_secretbox_KEYBYTES))
        throw Error(QStringLiteral("本机密钥文件 %1 已损坏").arg(path));
    return true;
}

// The key is made once per site. It is written whole to a private file first and then
// linked into place, which fails if the key exists: a second program starting at the same
// moment reads the first one's complete key instead of a half-written file or its own.
QByteArray siteKey()
{
    initSodium();
    const QString path = platform::siteKeyPath();
    QByteArray key;
    if (readKey(path, &key))
        return key;
    QDir().mkpath(QFileInfo(path).absolutePath());
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), size_t(key.size()));
    const QByteArray native = QFile::encodeName(path);
    // The process id keeps two programs' temporary files apart. The file sits beside the key
    // because a hard link cannot cross file systems.
    const QByteArray temp = native + ".new." + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("无法创建本机密钥文件 %1").arg(path));
    const ssize_t n = ::write(fd, key.constData(), size_t(key.size()));
    // A short write counts as a failure, and fsync comes before the link so that the final name
    // never points at unsaved bytes.
    const bool written = n == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), native.constData()) == 0;
    // Saved at once, since unlink may overwrite errno.
    const int linkErrno = errno;
    ::unlink(temp.constData());
    if (linked)
        return key;
    if (written && linkErrno == EEXIST && readKey(path, &key))
        return key;
    throw Error(QStringLiteral("无法写入本机密钥文件 %1").arg(path));
}

} // namespace

bool isSealedSecret(const QString& stored)
{
    return stored.startsWith(kMarker);
}

QString sealSecret(const QString& plain)
{
    const QByteArray key = siteKey();
    const QByteArray msg = plain.toUtf8();
    // The layout is a 24-byte nonce, a 16-byte tag, then cipher text as long as the message: 10
    // bytes of text give 50 before base64.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce for each call makes equal texts seal differently, so sealed values cannot be
    // compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(msg.constData()),
                          static_cast<unsigned long long>(msg.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kMarker + QString::fromLatin1(out.toBase64());
}

QString openSecret(const QString& stored)
{
    if (!isSealedSecret(stored))
        return stored;
    const QByteArray key = siteKey();
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray data = decoded.decoded;
    const int head = int(crypto_secretbox_NONCEBYTES);
    const int mac = int(crypto_secretbox_MACBYTES);
    // A size of exactly head + mac is valid: it is a sealed empty text.
    if (!decoded || data.size() < head + mac)
        throw Error(QStringLiteral("加密的设置值已损坏"));
    QByteArray plain(data.size() - head - mac, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + head,
                                   static_cast<unsigned long long>(data.size() - head), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        throw Error(QStringLiteral("加密的设置值无法用本机密钥解开"));
    return QString::fromUtf8(plain);
}

} // namespace core
