/*
 * Creates throwaway catalogs for tests on SQLite or PostgreSQL. The constructor opens a database
 * by engine name and fills it with the schema if asked; the destructor drops the server database,
 * while the temporary folder removes itself. Creating and dropping go through a short admin
 * connection to another database, since PostgreSQL cannot drop the one a session is connected to.
 */
#include "core/tests/support/TestCatalog.h"
#include "schema/Catalog.h"

#include <QRandomGenerator>
#include <QTest>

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
    // An unset or non-numeric variable reads as 0, which selects the usual PostgreSQL port.
    if (a.port == 0)
        a.port = 5432;
    a.user = qEnvironmentVariable("KALO_TEST_PGUSER");
    a.password = qEnvironmentVariable("KALO_TEST_PGPASSWORD");
    a.database = database;
    return a;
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

TestCatalog::TestCatalog(const QString& engine) : TestCatalog(engine, Options{}) {}

TestCatalog::TestCatalog(const QString& engine, Options opts) : m_engine(engine)
{
    // Checked for both engines, as programDir() hands this folder out in either case.
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    if (engine == QLatin1String("sqlite")) {
        m_file = m_dir.filePath(QStringLiteral("catalog.db"));
        m_db = core::Db::openSqlite(m_file);
    } else if (engine == QLatin1String("postgres")) {
        if (!postgresConfigured())
            qFatal("postgres test cluster not configured (check postgresConfigured() first)");
        // The name is ours, never typed, so it may stand in the statement text.
        m_pgName = QStringLiteral("kt_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        {
            // The block ends the admin connection before the new database is opened. template0
            // allows the encoding to be chosen whatever template1 uses.
            auto admin = core::Db::openPostgres(postgresServer());
            admin->execStored(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                                  .arg(m_pgName));
        }
        m_db = core::Db::openPostgres(postgresServer(m_pgName));
    } else {
        qFatal("unknown engine %s", qPrintable(engine));
    }
    // The sample option has no effect when schema is false.
    if (opts.schema)
        schema::createCatalog(*m_db, opts.sample ? schema::CatalogKind::Sample
                                                 : schema::CatalogKind::Live);
}

TestCatalog::~TestCatalog()
{
    // Closes our own connection first; FORCE then ends others, such as those from openAnother().
    m_db.reset();
    if (!m_pgName.isEmpty()) {
        // An exception leaving a destructor would end the test process, so a std::exception is
        // logged instead.
        try {
            auto admin = core::Db::openPostgres(postgresServer());
            admin->execStored(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (const std::exception& e) {
            qWarning("could not drop test database %s: %s", qPrintable(m_pgName), e.what());
        }
    }
}

std::unique_ptr<core::Db> TestCatalog::openAnother() const
{
    if (m_engine == QLatin1String("sqlite"))
        return core::Db::openSqlite(m_file);
    return core::Db::openPostgres(postgresServer(m_pgName));
}

} // namespace testsupport
