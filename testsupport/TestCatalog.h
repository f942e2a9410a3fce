// Test catalogs on both engines: a fresh catalog per test case, cloned from one made per program.
#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace testsupport {

// The test command starts a throwaway PostgreSQL cluster and names it in KALO_TEST_PG*;
// without it the postgres rows are skipped in the test functions.
bool postgresConfigured();
core::ServerAddress postgresServer(const QString& database = QStringLiteral("postgres"));
// True when the engine of a test row can run here (SQLite always; PostgreSQL when the test
// cluster is named).
bool engineAvailable(const QString& engine);

// Adds the column "engine" with the rows "sqlite" and "postgres" to a data table.
void engineRows();
// The same rows crossed with a test's own rows: call per own row with its name.
QString engineRowName(const QString& engine, const QString& row);

// One engine's turn at a table of cases: row(name) adds the row "<engine>:<name>" with the
// engine already in it, for the caller to stream the rest of the row's values into.
class EngineRow
{
public:
    explicit EngineRow(const QString& engine) : m_engine(engine) {}
    QTestData& operator()(const QString& name) const;
    QTestData& operator()(const char* name) const { return (*this)(QString::fromUtf8(name)); }
    const QString& engine() const { return m_engine; }

private:
    QString m_engine;
};
// Crosses a table of cases with both engines: `rows` runs once per engine and adds the
// table's rows through the row it is given. The data function adds the column "engine"
// first, then its own columns:
//     QTest::addColumn<QString>("engine");
//     QTest::addColumn<int>("guests");
//     testsupport::forEachEngine([](const testsupport::EngineRow& row) {
//         row("empty table") << 0;
//         row("full table") << 8;
//     });
void forEachEngine(const std::function<void(const EngineRow& row)>& rows);

// A fresh catalog in a fresh temporary program folder. Making a catalog from the schema
// costs far more than copying one, so each program makes each kind of catalog once and
// every TestCatalog is a copy of it: a file copy on SQLite, a database created from a
// template database on PostgreSQL (dropped again at the end, as are the templates when the
// program ends).
class TestCatalog
{
public:
    struct Options
    {
        bool schema = true;       // tables, views and seeds of a live catalog
        bool sample = false;      // with the demo restaurant of the training catalog
    };
    explicit TestCatalog(const QString& engine);
    TestCatalog(const QString& engine, Options opts);
    ~TestCatalog();

    core::Db& db() { return *m_db; }
    QString engine() const { return m_engine; }
    QString programDir() const { return m_dir.path(); }
    // A second, independent connection to the same catalog (another workstation).
    std::unique_ptr<core::Db> openAnother() const;
    QString sqliteFile() const { return m_file; }
    QString pgDatabase() const { return m_pgName; }

private:
    QString m_engine;
    QTemporaryDir m_dir;
    QString m_file;
    QString m_pgName;
    std::unique_ptr<core::Db> m_db;
};

} // namespace testsupport

// Skips the current test row when its engine cannot run here. Use it in the test function
// itself (never in a helper), after QFETCH(QString, engine): a skip returns from the
// function it stands in.
#define KALO_SKIP_UNLESS_ENGINE(engine)                                                       \
    do {                                                                                      \
        if (!::testsupport::engineAvailable(engine))                                          \
            QSKIP("no PostgreSQL test cluster (scripts/testdb.sh start)");                    \
    } while (false)
