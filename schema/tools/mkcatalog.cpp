// Makes the catalogs of a new installation from the schema.
//
//   mkcatalog --program-dir DIR [--replace]
//       lays "Template/Template", "Template/Sample", "tmp/Temp.db", "Report/sysDit.mdb" and the
//       empty report store file "VAVER.RP" into DIR (the build runs this for build/bin).
//   mkcatalog --postgres --host H [--port P] --user U [--password-file F] [--replace]
//       creates the catalogs kalodb101 and kalodbsample on a PostgreSQL server. The password
//       comes from the file, else from PGPASSWORD, else it is asked for without echo.
//   mkcatalog --upgrade --program-dir DIR
//   mkcatalog --upgrade --postgres --host H [--port P] --user U [--password-file F]
//       brings catalogs made by an older build up to this one (the catalogs under DIR/Data,
//       or kalodb101 and kalodbsample on the server); it changes nothing of a catalog whose
//       rows repeat what must be unique, and lists them.
//
// The seeded operator's password is KALO_ADMIN_PASSWORD or the file of --admin-password-file
// (the sample manager's: KALO_SAMPLE_MANAGER_PASSWORD), else the built-in default. Passwords
// are never taken from the command line, where every user of the machine could read them.

#include "schema/Catalog.h"

#include "core/logic/Db.h"
#include "core/logic/Errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString readSecretFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("无法读取文件 %1").arg(path));
    QString s = QString::fromUtf8(f.readAll());
    // The file's last line break is not part of the password.
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

// Asks on the terminal with echo switched off, so the password is neither shown nor kept
// in the terminal's scroll-back.
QString promptSecret(const QString& prompt)
{
    FILE* tty = fopen("/dev/tty", "r+");
    if (!tty)
        throw core::Error(QStringLiteral("没有终端可以输入密码；请用 --password-file 或 PGPASSWORD"));
    const int fd = fileno(tty);
    fputs(prompt.toLocal8Bit().constData(), tty);
    fflush(tty);
    termios old{};
    const bool haveTerm = tcgetattr(fd, &old) == 0;
    if (haveTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    for (int c = fgetc(tty); c != EOF && c != '\n'; c = fgetc(tty))
        line.append(char(c));
    if (haveTerm)
        tcsetattr(fd, TCSAFLUSH, &old);
    fputs("\n", tty);
    fclose(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

void closeForCopying(core::Db& db)
{
    // The programs copy a template file as it stands; a template in WAL mode would leave
    // part of itself in a side file.
    db.execStored(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

// Builds one SQLite file under a temporary name and moves it into place when complete, so
// a failed run never leaves half a template behind.
template <typename Fill>
void makeSqliteFile(const QString& path, bool replace, Fill fill)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path) && !replace)
        throw core::Error(QStringLiteral("%1 已存在（要重建请加 --replace）").arg(path));
    const QString work = path + QStringLiteral(".making");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(work + suffix);
    {
        auto db = core::Db::openSqlite(work);
        fill(*db);
        closeForCopying(*db);
    }
    QFile::remove(path);
    if (!QFile::rename(work, path))
        throw core::Error(QStringLiteral("无法生成 %1").arg(path));
}

void makeProgramFolder(const QString& dir, bool replace, const schema::CatalogSettings& settings)
{
    const QDir root(dir);
    makeSqliteFile(root.filePath(QStringLiteral("Template/Template")), replace, [&](core::Db& db) {
        schema::createCatalog(db, schema::CatalogKind::Live, settings);
    });
    makeSqliteFile(root.filePath(QStringLiteral("Template/Sample")), replace, [&](core::Db& db) {
        schema::createCatalog(db, schema::CatalogKind::Sample, settings);
    });
    makeSqliteFile(root.filePath(QStringLiteral("tmp/Temp.db")), replace,
                   [](core::Db& db) { schema::createTempFile(db); });
    makeSqliteFile(root.filePath(QStringLiteral("Report/sysDit.mdb")), replace,
                   [](core::Db& db) { schema::createDitFile(db); });
    makeSqliteFile(root.filePath(QStringLiteral("VAVER.RP")), replace,
                   [](core::Db& db) { schema::createReportPackageFile(db); });
}

bool hasUserTables(core::Db& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                    "WHERE table_schema = 'public'"))
               .toLongLong()
        > 0;
}

// Refuses before anything is touched, so a run that stops leaves both catalogs as they were.
void checkServerCatalog(const core::ServerAddress& server, const QString& name, bool replace)
{
    core::ServerAddress admin = server;
    admin.database = QStringLiteral("postgres");
    auto db = core::Db::openPostgres(admin);
    const bool exists = !db->scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"),
                                    {{QStringLiteral(":n"), name}})
                             .isNull();
    if (!exists || replace)
        return;
    core::ServerAddress there = server;
    there.database = name;
    auto existing = core::Db::openPostgres(there);
    if (hasUserTables(*existing))
        throw core::Error(QStringLiteral("数据库 %1 已有数据表，未做任何改动（要重建请加 --replace）").arg(name));
}

void makeServerCatalog(const core::ServerAddress& server, const QString& name,
                       schema::CatalogKind kind, const schema::CatalogSettings& settings)
{
    core::ServerAddress admin = server;
    admin.database = QStringLiteral("postgres");
    {
        auto db = core::Db::openPostgres(admin);
        // The names are this program's own constants, never typed by a user.
        if (!db->scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"),
                        {{QStringLiteral(":n"), name}})
                 .isNull())
            db->execStored(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
        db->execStored(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
    }
    core::ServerAddress there = server;
    there.database = name;
    auto db = core::Db::openPostgres(there);
    schema::createCatalog(*db, kind, settings);
}

// Upgrades each catalog on its own; a refused one is reported and the others still go.
bool upgradeCatalogs(const QList<std::pair<QString, std::function<std::unique_ptr<core::Db>()>>>& catalogs)
{
    bool allDone = true;
    for (const auto& [name, open] : catalogs) {
        try {
            auto db = open();
            const QStringList done = schema::upgradeCatalog(*db);
            QTextStream out(stdout);
            out << name << ": " << (done.isEmpty() ? QStringLiteral("已是最新") : done.join(QStringLiteral("；"))) << '\n';
        } catch (const core::Error& e) {
            err() << "mkcatalog: " << name << ": " << e.text() << '\n';
            allDone = false;
        }
    }
    return allDone;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mkcatalog"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("生成新帐套：程序目录下的模板文件，或服务器上的 kalodb101 与 kalodbsample"));
    p.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("program-dir"), QStringLiteral("程序目录"), QStringLiteral("dir"));
    const QCommandLineOption pgOpt(QStringLiteral("postgres"), QStringLiteral("在 PostgreSQL 服务器上建帐套"));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("服务器"), QStringLiteral("host"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("端口"), QStringLiteral("port"),
                                     QStringLiteral("5432"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("用户"), QStringLiteral("user"));
    const QCommandLineOption pwFileOpt(QStringLiteral("password-file"), QStringLiteral("存放服务器口令的文件"),
                                       QStringLiteral("file"));
    const QCommandLineOption adminPwOpt(QStringLiteral("admin-password-file"),
                                        QStringLiteral("存放默认操作员口令的文件"), QStringLiteral("file"));
    const QCommandLineOption replaceOpt(QStringLiteral("replace"), QStringLiteral("重建已有的帐套或文件"));
    const QCommandLineOption upgradeOpt(QStringLiteral("upgrade"), QStringLiteral("升级已有的帐套"));
    p.addOptions({dirOpt, pgOpt, hostOpt, portOpt, userOpt, pwFileOpt, adminPwOpt, replaceOpt, upgradeOpt});
    p.process(app);

    try {
        schema::CatalogSettings settings = schema::CatalogSettings::fromEnvironment();
        if (p.isSet(adminPwOpt))
            settings.adminPassword = readSecretFile(p.value(adminPwOpt));
        const bool replace = p.isSet(replaceOpt);

        if (p.isSet(pgOpt)) {
            if (!p.isSet(hostOpt) || !p.isSet(userOpt))
                throw core::Error(QStringLiteral("--postgres 需要 --host 与 --user"));
            core::ServerAddress server;
            server.host = p.value(hostOpt);
            bool ok = false;
            server.port = p.value(portOpt).toInt(&ok);
            if (!ok || server.port <= 0 || server.port > 65535)
                throw core::Error(QStringLiteral("端口 %1 不合法").arg(p.value(portOpt)));
            server.user = p.value(userOpt);
            if (p.isSet(pwFileOpt))
                server.password = readSecretFile(p.value(pwFileOpt));
            else if (qEnvironmentVariableIsSet("PGPASSWORD"))
                server.password = qEnvironmentVariable("PGPASSWORD");
            else
                server.password = promptSecret(QStringLiteral("%1@%2 的口令：").arg(server.user, server.host));
            const QString live = QStringLiteral("kalodb101");
            const QString sample = QStringLiteral("kalodbsample");
            if (p.isSet(upgradeOpt)) {
                auto on = [server](const QString& name) {
                    return [server, name] {
                        core::ServerAddress there = server;
                        there.database = name;
                        return core::Db::openPostgres(there);
                    };
                };
                return upgradeCatalogs({{live, on(live)}, {sample, on(sample)}}) ? 0 : 1;
            }
            checkServerCatalog(server, live, replace);
            checkServerCatalog(server, sample, replace);
            makeServerCatalog(server, live, schema::CatalogKind::Live, settings);
            makeServerCatalog(server, sample, schema::CatalogKind::Sample, settings);
            QTextStream(stdout) << "kalodb101, kalodbsample: " << server.host << ':' << server.port << '\n';
            return 0;
        }
        if (!p.isSet(dirOpt)) {
            err() << "mkcatalog: --program-dir 或 --postgres\n";
            p.showHelp(2);
        }
        if (p.isSet(upgradeOpt)) {
            const QDir data(QDir(p.value(dirOpt)).filePath(QStringLiteral("Data")));
            QList<std::pair<QString, std::function<std::unique_ptr<core::Db>()>>> catalogs;
            for (const QString& name : {QStringLiteral("KaloDB101"), QStringLiteral("KaloDBSample")}) {
                const QString file = data.filePath(name);
                if (QFileInfo::exists(file))
                    catalogs.append({file, [file] { return core::Db::openSqlite(file); }});
            }
            if (catalogs.isEmpty())
                throw core::Error(QStringLiteral("%1 下没有帐套").arg(data.path()));
            return upgradeCatalogs(catalogs) ? 0 : 1;
        }
        makeProgramFolder(p.value(dirOpt), replace, settings);
        return 0;
    } catch (const core::Error& e) {
        err() << "mkcatalog: " << e.text() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err() << "mkcatalog: " << e.what() << '\n';
        return 1;
    }
}
