#include "testsupport/TestCatalog.h"
#include "schema/Catalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <cstdlib>

namespace testsupport {

bool postgresConfigured()
{
    return !qEnvironmentVariableIsEmpty("KALO_TEST_PGHOST");
}

core::ServerAddress postgresServer(const QString& database)
{
    core::ServerAddress a;
    a.host = qEnvironmentVariable("KALO_TEST_PGHOST");
    a.port = qEnvironmentVariableIntValue("KALO_TEST_PGPORT");
    if (a.port == 0)
        a.port = 5432;
    a.user = qEnvironmentVariable("KALO_TEST_PGUSER");
    a.password = qEnvironmentVariable("KALO_TEST_PGPASSWORD");
    a.database = database;
    return a;
}

bool engineAvailable(const QString& engine)
{
    return engine != QLatin1String("postgres") || postgresConfigured();
}

void engineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

QString engineRowName(const QString& engine, const QString& row)
{
    return engine + QLatin1Char(':') + row;
}

QTestData& EngineRow::operator()(const QString& name) const
{
    return QTest::newRow(engineRowName(m_engine, name).toUtf8().constData()) << m_engine;
}

void forEachEngine(const std::function<void(const EngineRow& row)>& rows)
{
    for (const char* engine : {"sqlite", "postgres"})
        rows(EngineRow(QString::fromLatin1(engine)));
}

namespace {

// Names of databases this program creates on the test cluster. They are ours, never typed,
// so they may stand in statement text.
QString uniqueDatabaseName(const char* kind)
{
    return QStringLiteral("kt_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromLatin1(kind))
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Runs a statement on the cluster's maintenance database. The connection stays open (one
// per thread, as a connection belongs to its thread): opening one costs about a third of
// copying a catalog.
void runOnCluster(const QString& statement)
{
    static thread_local std::unique_ptr<core::Db> kept;
    if (!kept)
        kept = core::Db::openPostgres(postgresServer());
    try {
        kept->execStored(statement);
    } catch (const std::exception&) {
        // A connection the cluster dropped is opened again; a refused statement fails again.
        kept = core::Db::openPostgres(postgresServer());
        kept->execStored(statement);
    }
}

void createPgDatabase(const QString& name, const QString& from)
{
    // A small catalog copies faster file by file than through the write-ahead log.
    runOnCluster(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8' STRATEGY FILE_COPY")
                     .arg(name, from));
}

void dropPgDatabase(const QString& name)
{
    try {
        runOnCluster(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (const std::exception& e) {
        qWarning("could not drop test database %s: %s", qPrintable(name), e.what());
    }
}

// The catalogs every copy is made from, one per engine, kind and seeded passwords (a test
// may set the passwords' environment variables before it makes its catalog).
class Templates
{
public:
    static Templates& instance()
    {
        static Templates* t = [] {
            auto* made = new Templates;
            // The template databases must go while connections can still be opened, so
            // before the application is torn down.
            if (QCoreApplication::instance())
                qAddPostRoutine(&Templates::dropAll);
            else
                std::atexit(&Templates::dropAll);
            return made;
        }();
        return *t;
    }

    // The SQLite file to copy, or the PostgreSQL database to clone; made on first use.
    QString get(const QString& engine, TestCatalog::Options opts)
    {
        const schema::CatalogSettings settings = schema::CatalogSettings::fromEnvironment();
        const QString key = QStringList{engine, QString::number(opts.sample), settings.adminPassword,
                                        settings.managerPassword}
                                .join(QChar(0));
        auto it = m_made.constFind(key);
        if (it != m_made.constEnd())
            return *it;
        const auto kind = opts.sample ? schema::CatalogKind::Sample : schema::CatalogKind::Live;
        QString made;
        if (engine == QLatin1String("sqlite")) {
            if (!m_dir.isValid())
                qFatal("no temporary folder for the catalog templates");
            made = m_dir.filePath(QStringLiteral("template-%1.db").arg(m_made.size()));
            // Closing the only connection folds the write-ahead log into the file, so the
            // file alone is the whole catalog.
            auto db = core::Db::openSqlite(made);
            schema::createCatalog(*db, kind, settings);
        } else {
            made = uniqueDatabaseName("tpl");
            createPgDatabase(made, QStringLiteral("template0"));
            m_pgTemplates << made;
            // A template must have no connection while it is copied.
            auto db = core::Db::openPostgres(postgresServer(made));
            schema::createCatalog(*db, kind, settings);
        }
        m_made.insert(key, made);
        return made;
    }

    QMutex& mutex() { return m_mutex; }

private:
    static void dropAll()
    {
        Templates& t = instance();
        QMutexLocker lock(&t.m_mutex);
        for (const QString& name : std::as_const(t.m_pgTemplates))
            dropPgDatabase(name);
        t.m_pgTemplates.clear();
        t.m_made.clear();
        // The holder is never destroyed (it must outlive every catalog), so its folder
        // would stay behind after each test program.
        t.m_dir.remove();
    }

    QMutex m_mutex;
    QTemporaryDir m_dir;
    QMap<QString, QString> m_made;
    QStringList m_pgTemplates;
};

} // namespace

TestCatalog::TestCatalog(const QString& engine) : TestCatalog(engine, Options{}) {}

TestCatalog::TestCatalog(const QString& engine, Options opts) : m_engine(engine)
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    if (engine == QLatin1String("sqlite")) {
        m_file = m_dir.filePath(QStringLiteral("catalog.db"));
        if (opts.schema) {
            Templates& t = Templates::instance();
            QMutexLocker lock(&t.mutex());
            const QString from = t.get(engine, opts);
            if (!QFile::copy(from, m_file))
                qFatal("could not copy the catalog template %s", qPrintable(from));
        }
        m_db = core::Db::openSqlite(m_file);
    } else if (engine == QLatin1String("postgres")) {
        if (!postgresConfigured())
            qFatal("postgres test cluster not configured (check postgresConfigured() first)");
        m_pgName = uniqueDatabaseName("c");
        if (opts.schema) {
            Templates& t = Templates::instance();
            QMutexLocker lock(&t.mutex());
            createPgDatabase(m_pgName, t.get(engine, opts));
        } else {
            createPgDatabase(m_pgName, QStringLiteral("template0"));
        }
        m_db = core::Db::openPostgres(postgresServer(m_pgName));
    } else {
        qFatal("unknown engine %s", qPrintable(engine));
    }
}

TestCatalog::~TestCatalog()
{
    m_db.reset();
    if (!m_pgName.isEmpty())
        dropPgDatabase(m_pgName);
}

std::unique_ptr<core::Db> TestCatalog::openAnother() const
{
    if (m_engine == QLatin1String("sqlite"))
        return core::Db::openSqlite(m_file);
    return core::Db::openPostgres(postgresServer(m_pgName));
}

} // namespace testsupport
