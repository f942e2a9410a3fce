#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// The test command starts a throwaway PostgreSQL cluster and names it in KALO_TEST_PG*;
// without it the postgres rows are skipped in the test functions.
bool postgresConfigured();
core::ServerAddress postgresServer(const QString& database = QStringLiteral("postgres"));

// Adds the column "engine" with the rows "sqlite" and "postgres" to a data table.
void engineRows();
// The same rows crossed with a test's own rows: call per own row with its name.
QString engineRowName(const QString& engine, const QString& row);

// A fresh catalog in a fresh temporary program folder. On PostgreSQL a database with a
// unique name is created on the test cluster and dropped again at the end.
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
