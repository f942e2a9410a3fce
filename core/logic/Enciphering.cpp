/*
 * Checks typed passwords against stored ones, opens the link to the card server and makes the
 * workstation's code. checkOperatorPassword() hands the row's value to checkAndUpgradePassword(),
 * which takes its verdict from checkStoredPassword() and writes a hash over an older form that
 * matched. ConnectCardServer() works on a link and an address that the caller holds: the address
 * it leaves behind is where the next attempt starts.
 */
#include "core/logic/Enciphering.h"
#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Secrets.h"
#include "platform/logic/Gbk.h"

#include <QCryptographicHash>
#include <QSysInfo>

namespace core {

namespace {

// The older form's check byte and stream; it must stay as it is to read old values.
quint8 checkByteOf(const QByteArray& plain)
{
    // The start value is also the check byte of an empty text, so an empty text enciphers to "SP".
    quint32 sum = 0xA7;
    for (char c : plain)
        sum = (sum * 31 + quint8(c)) & 0xFF;
    return quint8(sum);
}

quint8 streamByte(int i, quint8 check)
{
    return quint8((0x3D + 29 * i + check) & 0xFF);
}

// The form's digits: sixteen letters that no number and no hexadecimal text contains, so
// an older plain password made of digits (the usual kind) is never taken for this form.
const QLatin1String kDigits("GHJKLMNPQRSTUVWX");

int formDigit(QChar c)
{
    return int(kDigits.indexOf(c));
}

// The check byte goes first because decipher() needs it to rebuild the stream. "1" is 0x31: the
// check is (0xA7 * 31 + 0x31) & 0xFF = 0x6A, the stream byte is 0xA7 and 0x31 ^ 0xA7 = 0x96, so
// the form is "NSRN".
QString encipher(const QString& text)
{
    const QByteArray plain = platform::toGbk(text);
    const quint8 check = checkByteOf(plain);
    QByteArray out;
    out.append(char(check));
    for (int i = 0; i < plain.size(); ++i)
        out.append(char(quint8(plain.at(i)) ^ streamByte(i, check)));
    QString form;
    for (char b : std::as_const(out)) {
        // Where char is signed, a byte from 0x80 up would shift to a negative index without the
        // cast.
        form += kDigits.at(quint8(b) >> 4);
        form += kDigits.at(quint8(b) & 0x0F);
    }
    return form;
}

// An odd length, a character outside the sixteen digits or a check byte that does not fit gives
// the input back, so the result alone does not tell a caller whether anything was deciphered.
QString decipher(const QString& text)
{
    const int len = int(text.size());
    if (len < 2 || len % 2 != 0)
        return text;
    QByteArray bytes;
    for (int i = 0; i < len; i += 2) {
        const int hi = formDigit(text.at(i));
        const int lo = formDigit(text.at(i + 1));
        if (hi < 0 || lo < 0)
            return text;
        bytes.append(char(hi * 16 + lo));
    }
    const quint8 check = quint8(bytes.at(0));
    QByteArray plain;
    for (int i = 1; i < bytes.size(); ++i)
        plain.append(char(quint8(bytes.at(i)) ^ streamByte(i - 1, check)));
    if (checkByteOf(plain) != check)
        return text;
    return platform::fromGbk(plain);
}

} // namespace

QString EncryptText(const QString& text, bool encipher_)
{
    return encipher_ ? encipher(text) : decipher(text);
}

bool isLegacyEnciphered(const QString& stored)
{
    const int len = int(stored.size());
    const int n = len < 3 ? 0 : (len - 2) / 2;
    // "NSRN" gives n = 1 and deciphers to one byte, so it counts; a plain "1234" also gives n = 1
    // but comes back as four bytes. An empty value counts too, with 0 on both sides.
    return platform::toGbk(EncryptText(stored, false)).size() == n;
}

StoredPasswordCheck checkStoredPassword(const QString& stored, const QString& typed)
{
    StoredPasswordCheck r;
    // The hash test comes first, since a hash compared as plain text would be matched by typing
    // the hash itself.
    if (isPasswordHash(stored)) {
        r.matches = verifyPassword(stored, typed);
        return r;
    }
    const QString plain = isLegacyEnciphered(stored) ? EncryptText(stored, false) : stored;
    r.matches = plain == typed;
    // Set on a match alone: only then is the typed text known to be the password that may be
    // hashed.
    r.needsUpgrade = r.matches;
    return r;
}

bool checkAndUpgradePassword(Db& db, const QString& table, const QString& keyColumn,
                             const QVariant& key, const QString& column, const QString& stored,
                             const QString& typed)
{
    QString seen = stored;
    // A value changed by another station between our read and our write is read again;
    // after a few rounds of that the login is refused rather than guessed.
    for (int round = 0; round < 3; ++round) {
        // When another station has stored a hash meanwhile, the next round verifies that hash and
        // returns without a write.
        const StoredPasswordCheck c = checkStoredPassword(seen, typed);
        if (!c.matches)
            return false;
        if (!c.needsUpgrade)
            return true;
        const QString hash = hashPassword(typed);
        int changed = 0;
        // NULL and '' both arrive here as empty. In SQL a comparison with NULL is never true, so
        // "= :old" would miss a NULL column.
        if (seen.isEmpty()) {
            changed = db.exec(QStringLiteral("UPDATE %1 SET %2 = :hash WHERE %3 = :key "
                                             "AND (%2 IS NULL OR %2 = '')")
                                  .arg(table, column, keyColumn),
                              {{QStringLiteral(":hash"), hash}, {QStringLiteral(":key"), key}});
        } else {
            changed = db.exec(QStringLiteral("UPDATE %1 SET %2 = :hash WHERE %3 = :key AND %2 = :old")
                                  .arg(table, column, keyColumn),
                              {{QStringLiteral(":hash"), hash},
                               {QStringLiteral(":key"), key},
                               {QStringLiteral(":old"), seen}});
        }
        if (changed == 1)
            return true;
        const Row now = db.one(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :key")
                                   .arg(column, table, keyColumn),
                               {{QStringLiteral(":key"), key}});
        if (now.count() == 0)
            return false;
        seen = now.isNull(column) ? QString() : now.text(column);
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

// ---------------------------------------------------------------- chain card server

QString defaultCardServerAddress(const CardServerSettings& s)
{
    // A port written in DServer is dropped here; ConnectCardServer() takes the port from DPort.
    return serverAddressOf(s.DServer, s.DPort).host;
}

QString ResolveServerIP(const CardServerSettings& s, QString& cardServerAddress,
                        const CardServerResolver& resolve)
{
    cardServerAddress = resolve ? resolve(s) : defaultCardServerAddress(s);
    return cardServerAddress;
}

bool ConnectCardServer(std::unique_ptr<Db>& SocketCon, const CardServerSettings& s,
                       QString& cardServerAddress, const CardServerOpener& open,
                       const CardServerResolver& resolve)
{
    if (SocketCon)
        return true;
    bool ok = false;
    const int port = s.DPort.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw Error(QStringLiteral("储值卡服务器端口“%1”不是有效的端口号").arg(s.DPort));
    if (cardServerAddress.isEmpty())
        ResolveServerIP(s, cardServerAddress, resolve);
    if (cardServerAddress.isEmpty())
        return false;

    ServerAddress where;
    where.host = cardServerAddress;
    where.port = port;
    where.user = s.DUser;
    where.password = isSealedSecret(s.DPwd) ? openSecret(s.DPwd) : s.DPwd;
    where.database = s.catalog;
    // A DbError counts as a failed attempt, and so does an opener that returns null; other
    // exceptions reach the caller.
    try {
        SocketCon = open ? open(where) : Db::openPostgres(where);
    } catch (const DbError&) {
        SocketCon.reset();
    }
    if (SocketCon)
        return true;
    // The server may have moved: the next attempt uses a fresh address.
    ResolveServerIP(s, cardServerAddress, resolve);
    // False even when the lookup found a new address: connecting to it is left to the next call.
    return false;
}

bool ConnectCardServer(TDM& dm, const CardServerSettings& s, QString& cardServerAddress,
                       const CardServerOpener& open, const CardServerResolver& resolve)
{
    return ConnectCardServer(dm.SocketCon, s, cardServerAddress, open, resolve);
}

// ---------------------------------------------------------------- processor code

QString machineCodeOf(quint32 signature, quint32 featureFlags)
{
    auto hex8 = [](quint32 v) {
        return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
    };
    // Five digits of each are joined and cut to eight, which leaves three of the flags: 0x000306A9
    // and 0xBFEBFBFF give "306A9" and "BFBFF", so the code is "306A9BFB".
    return (hex8(signature).mid(3, 5) + hex8(featureFlags).mid(3, 5)).left(8);
}

QString GetMachineCode()
{
    CpuIdRegisters r;
    if (ReadCPUID(&r))
        return machineCodeOf(r.eax, r.edx);
    QByteArray id = QSysInfo::machineUniqueId();
    // With the host name as the source, renaming the workstation changes its code.
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(8))
        .toUpper();
}

} // namespace core
