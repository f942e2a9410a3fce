#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/logic/Secrets.h"
#include "platform/logic/ProgramFolder.h"
#include "platform/logic/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

Rows TUserTable::byUserID(const QString& userId) const
{
    return m_db().query(QStringLiteral("SELECT * FROM B_User WHERE UserID = :id ORDER BY U_ID"),
                        {{QStringLiteral(":id"), userId}});
}

Rows TUserTable::byReadCard(const QString& cardText) const
{
    return m_db().query(QStringLiteral("SELECT * FROM B_User WHERE ReadCard = :card ORDER BY U_ID"),
                        {{QStringLiteral(":card"), cardText}});
}

Rows TUserTable::all() const
{
    return m_db().query(QStringLiteral("SELECT * FROM B_User ORDER BY U_ID"));
}

ServerAddress serverAddressOf(const QString& server, const QString& portSetting)
{
    ServerAddress a;
    QString host = server.trimmed();
    int port = 0;
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString rest = host.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':')))
                port = rest.mid(1).toInt();
            host = host.mid(1, close - 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = host.section(QLatin1Char(':'), 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.section(QLatin1Char(':'), 0, 0);
        }
    }
    if (port <= 0 || port > 65535) {
        bool ok = false;
        port = portSetting.trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            port = 5432;
    }
    a.host = host;
    a.port = port;
    return a;
}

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
    const auto r = OEMCon->one(QStringLiteral("SELECT * FROM DBOEM ORDER BY Aut_ID"));
    Title = r ? r->text(QStringLiteral("Title")) : QString();
    Version = r && !r->isNull(QStringLiteral("Version")) ? r->money(QStringLiteral("Version")).toString(-1)
                                                          : QString();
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

bool TDM::connectSingleMachine()
{
    const QString data = platform::programPath(QStringLiteral("Data"));
    copyTemplateIfMissing(platform::programPath(QStringLiteral("Template/Template")),
                          data + QStringLiteral("/KaloDB101"));
    copyTemplateIfMissing(platform::programPath(QStringLiteral("Template/Sample")),
                          data + QStringLiteral("/KaloDBSample"));
    const bool sample = platform::markerExists(QStringLiteral("sample"));
    const QString name = sample ? QStringLiteral("KaloDBSample") : QStringLiteral("KaloDB101");
    try {
        DBCon = Db::openSqlite(data + QLatin1Char('/') + name);
    } catch (const DbError&) {
        showInfo(QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！"));
        return false;
    }
    catalogName = name;
    if (sample && ReadRegistryValue(QStringLiteral("LearnAccountNotRun")) != QStringLiteral("true")
        && showLearnAccount)
        showLearnAccount(*this);
    return true;
}

bool TDM::connectNetwork()
{
    auto viaDialog = [this] {
        const bool stored = showLinkDB && showLinkDB(*this);
        return stored && DBCon != nullptr;
    };
    const QString server = storedServer();
    if (server.isEmpty())
        return viaDialog();
    try {
        DBCon = openServer(server, storedUser(), storedPassword());
    } catch (const Error&) {
        DBCon.reset();
        return viaDialog();
    }
    return true;
}

QString TDM::networkCatalog() const
{
    if (m_kind == ProgramKind::Corvane && platform::markerExists(QStringLiteral("sample")))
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
    if (db.serverNow().date() != workstationDate) {
        showInfo(QStringLiteral("跟服务器时间不对应，不可以运行，请纠正系统时间！"));
        return false;
    }
    return true;
}

QString ReadRegistryValue(const QString& name)
{
    return platform::readRegistryValue(name);
}

void WriteRegistryValue(const QString& name, const QString& value)
{
    platform::writeRegistryValue(name, value);
}

} // namespace core
