#pragma once
#include "core/logic/Db.h"
#include "platform/logic/Processor.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace core {

class TDM;

// ---------------------------------------------------------------- stored passwords

// The enciphered form older data keeps passwords in: a text of n bytes (GBK) becomes 2n + 2
// characters, and deciphering gives it back exactly. It is an obfuscation, not a protection:
// it is kept only so that such stored values are recognised and replaced by a hash at the
// next successful login. Deciphering a text that is not of this form gives the text back
// unchanged (never one of (length - 2) div 2 bytes).
QString EncryptText(const QString& text, bool encipher);

// Whether a stored value is in the enciphered form: its deciphered text has exactly
// n = (length - 2) div 2 bytes (n = 0 for values shorter than 3).
bool isLegacyEnciphered(const QString& stored);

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
// the typed password is checked against what is stored now. Table and column names are the
// caller's constants, never outside input.
bool checkAndUpgradePassword(Db& db, const QString& table, const QString& keyColumn,
                             const QVariant& key, const QString& column, const QString& stored,
                             const QString& typed);

// The operators' password (B_User.P_WD of the row `user`).
bool checkOperatorPassword(Db& db, const Row& user, const QString& typed);

// ---------------------------------------------------------------- chain card server

// The card server's settings as the branch's stored-value settings hold them; DPwd opened
// (a sealed value is opened here too). `catalog` is the head office's catalog on that server.
struct CardServerSettings
{
    QString DServer, DUser, DPwd, DPort;
    QString catalog = QStringLiteral("kalodb101");
};

// Opens the link; throws DbError when the server cannot be reached.
using CardServerOpener = std::function<std::unique_ptr<Db>(const ServerAddress&)>;
// Finds the server's address from the settings; empty when unknown.
using CardServerResolver = std::function<QString(const CardServerSettings&)>;

// The default lookup: the host named by DServer ("host", "host:port", "[v6]:port").
QString defaultCardServerAddress(const CardServerSettings& s);

// Looks the server's address up and stores it (empty when none is found) as the last
// address obtained.
QString ResolveServerIP(const CardServerSettings& s, QString& cardServerAddress,
                        const CardServerResolver& resolve = {});

// True when the link is open afterwards. An open link is kept and answered at once. Else
// the link is made to the last address obtained (looked up first when there is none yet: an
// empty address would mean this workstation's own server) on the port DPort; after a failure
// the address is looked up again for the next attempt. DPort that is not a port number
// throws core::Error. The opener defaults to a PostgreSQL connection.
bool ConnectCardServer(std::unique_ptr<Db>& SocketCon, const CardServerSettings& s,
                       QString& cardServerAddress, const CardServerOpener& open = {},
                       const CardServerResolver& resolve = {});
// The same on the data module's link.
bool ConnectCardServer(TDM& dm, const CardServerSettings& s, QString& cardServerAddress,
                       const CardServerOpener& open = {}, const CardServerResolver& resolve = {});

// ---------------------------------------------------------------- processor code

using platform::CpuIdRegisters;
using platform::ReadCPUID;

// Digits 4 to 8 of the signature and digits 4 to 6 of the feature flags, each written as
// eight upper-case hexadecimal digits.
QString machineCodeOf(quint32 signature, quint32 featureFlags);

// The workstation's eight-character code: from the processor identification, or, where
// there is none, a stable code made from the machine's id.
QString GetMachineCode();

} // namespace core
