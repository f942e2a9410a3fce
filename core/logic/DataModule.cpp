#include "core/logic/DataModule.h"
#include "core/logic/Branding.h"
#include "core/logic/Errors.h"
#include "core/logic/Secrets.h"
#include "core/logic/ServerAddress.h"
#include "core/logic/Services.h"
#include "core/logic/StartUp.h"
#include "platform/logic/ProgramFolder.h"
#include "platform/logic/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

TDM::TDM(ProgramKind kind)
    : TableUser([this]() -> Db& {
          if (!DBCon)
              throw DbError(QStringLiteral("业务数据库尚未连接"));
          return *DBCon;
      }),
      m_kind(kind)
{
}

TDM::~TDM() = default;

namespace {

std::unique_ptr<Db> openLocalFile(const QString& rel)
{
    const QString path = platform::programPath(rel);
    // Opening would make an empty file where the shipped one is missing.
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("找不到本地数据文件 %1").arg(path));
    return Db::openSqlite(path);
}

} // namespace

void TDM::openConDit()
{
    ConDit.reset();
    ConDit = openLocalFile(QStringLiteral("Report/sysDit.mdb"));
}

void TDM::openOEM()
{
    OEMCon.reset();
    OEMCon = openLocalFile(QStringLiteral("tmp/Temp.db"));
    const Branding b = readBranding(*OEMCon);
    Title = b.Title;
    Version = b.Version;
}

void copyTemplateIfMissing(const QString& templatePath, const QString& target)
{
    if (QFileInfo::exists(target))
        return;
    if (!QFileInfo::exists(templatePath))
        throw DbError(QStringLiteral("找不到数据库模板 %1").arg(templatePath));
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(templatePath, part) || !QFile::rename(part, target)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("无法从模板 %1 建立数据库 %2").arg(templatePath, target));
    }
}

bool TDM::ConnectDatabase()
{
    openOEM();
    DBCon.reset();
    catalogName.clear();
    if (!platform::markerExists(QStringLiteral("net")))
        return connectSingleMachine();
    return connectNetwork();
}

void TDM::logError(const QString& text) const
{
    // A log that cannot be written must not hide the error itself.
    try {
        writeErrorLog(m_kind, text);
    } catch (const Error&) {
    }
}

bool TDM::connectSingleMachine()
{
    const QString data = platform::programPath(QStringLiteral("Data"));
    copyTemplateIfMissing(platform::programPath(QStringLiteral("Template/Template")),
                          data + QStringLiteral("/KaloDB101"));
    copyTemplateIfMissing(platform::programPath(QStringLiteral("Template/Sample")),
                          data + QStringLiteral("/KaloDBSample"));
    const bool sample = trainingCatalog || platform::markerExists(QStringLiteral("sample"));
    const QString name = sample ? QStringLiteral("KaloDBSample") : QStringLiteral("KaloDB101");
    try {
        DBCon = Db::openSqlite(data + QLatin1Char('/') + name);
    } catch (const DbError& e) {
        // The driver's reason (a damaged file, no permission, a full disk) is what tells
        // the site what to repair, so it is kept in the message and in the log.
        const QString text =
            QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！\n%1").arg(e.text());
        logError(text);
        throw UserError(text);
    }
    catalogName = name;
    if (sample && ReadRegistryValue(QStringLiteral("LearnAccountNotRun")) != QStringLiteral("true"))
        if (const auto chooser = services().showLearnAccount)
            chooser(*this);
    return true;
}

bool TDM::connectNetwork()
{
    auto viaDialog = [this] {
        const auto dialog = services().showLinkDB;
        const bool stored = dialog && dialog(*this);
        return stored && DBCon != nullptr;
    };
    const QString server = storedServer();
    if (server.isEmpty())
        return viaDialog();
    try {
        DBCon = openServer(server, storedUser(), storedPassword());
    } catch (const Error& e) {
        DBCon.reset();
        // The dialog asks for new settings without saying why the stored ones failed;
        // the log keeps the reason.
        logError(QStringLiteral("无法连接数据库服务器：%1").arg(e.text()));
        return viaDialog();
    }
    return true;
}

QString TDM::networkCatalog() const
{
    // Every program of a station with the marker works on the training catalog: the front
    // desks' title says "学习帐套", so trainees' sales must not reach the live books.
    if (trainingCatalog || platform::markerExists(QStringLiteral("sample")))
        return sampleCatalog;
    return liveCatalog;
}

std::unique_ptr<Db> TDM::openServer(const QString& server, const QString& user,
                                    const QString& password) const
{
    ServerAddress a = serverAddressOf(server, ReadRegistryValue(QStringLiteral("DBPort")));
    a.user = user;
    a.password = password;
    a.database = networkCatalog();
    return Db::openPostgres(a);
}

bool TDM::linkServer(const QString& server, const QString& user, const QString& password)
{
    DBCon.reset();
    try {
        DBCon = openServer(server, user, password);
    } catch (const Error&) {
        DBCon.reset();
        return false;
    }
    // Sealed before anything is written, so a failure cannot leave the password in clear.
    const QString sealed = sealSecret(password);
    WriteRegistryValue(QStringLiteral("DBServer"), server);
    WriteRegistryValue(QStringLiteral("DBUser"), user);
    WriteRegistryValue(QStringLiteral("DBPWD"), sealed);
    return true;
}

QString TDM::storedServer() const
{
    return ReadRegistryValue(QStringLiteral("DBServer"));
}

QString TDM::storedUser() const
{
    return ReadRegistryValue(QStringLiteral("DBUser"));
}

QString TDM::storedPassword() const
{
    const QString raw = ReadRegistryValue(QStringLiteral("DBPWD"));
    if (raw.isEmpty() || isSealedSecret(raw))
        return openSecret(raw);
    // A password left in clear by an older installation is taken once and sealed.
    WriteRegistryValue(QStringLiteral("DBPWD"), sealSecret(raw));
    return raw;
}

bool CheckServerDate(Db& db, const QDate& workstationDate)
{
    if (db.serverNow().date() != workstationDate)
        throw UserError(QStringLiteral("跟服务器时间不对应，不可以运行，请纠正系统时间！"));
    return true;
}

QString ReadRegistryValue(const QString& name)
{
    return platform::readRegistryValue(name);
}

bool WriteRegistryValue(const QString& name, const QString& value)
{
    return platform::writeRegistryValue(name, value);
}

} // namespace core
