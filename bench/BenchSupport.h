// Shared set-up of the benchmarks: the engines to run on, seeded catalogs and the ratio report.
#pragma once
#include "testsupport/TestCatalog.h"

#include <benchmark/benchmark.h>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

namespace benchsupport {

// The engines a benchmark runs on: SQLite always, PostgreSQL when the test cluster is named.
QStringList engines();
// Runs the registered benchmarks and prints, for each pair "<name>/layer" and "<name>/bare",
// the ratio of their times.
int runWithRatios(int argc, char** argv);

// The bare side of a ratio, written straight on the driver.
// Runs a query, touches every value of every row and answers the row count.
int readAllBare(QSqlDatabase& h, const QString& sql, const QList<std::pair<QString, QVariant>>& params = {});
// An amount as each driver takes it bare: a double on SQLite, decimal text on PostgreSQL.
QVariant bareMoney(bool sqlite, const char* text);
// Runs a query, touches the first `columns` values of each row and answers the row count.
int countRowsBare(QSqlDatabase& h, const QString& sql, int columns);
// The keys a query answers, in order.
QList<qint64> bareKeys(QSqlDatabase& h, const QString& sql);

// A floor of `tables` tables in one hall, in states 1 to 8 in turn, as the board benchmarks
// read it; and the bare query that reads the board's columns of it.
void seedBoardFloor(core::Db& db, int tables);
// The fourth table of that floor, T003, as a busy table: a bill of six lines.
void seedBusyTable(core::Db& db);
extern const QString kBoardBare;

// Whether a bare read steps through its result once: on SQLite, which keeps no copy of it.
// Qt's PostgreSQL driver turns forward-only into fetching row by row, slower on the results
// the programs read, so there the bare side reads the whole result at once, as the programs
// do.
bool bareForwardOnly(const QSqlDatabase& h);

// Another station at work on the floor between two ticks of a board: each call changes the
// state of one table, going round the floor and back (never the chosen T003), so that a tick
// finds a cell to read and paint again, as the boards' timers find them in service. Both sides
// of a pair get it, with the timing paused.
class OtherStation
{
public:
    OtherStation(const testsupport::TestCatalog& catalog, int tables);
    void changeOneTable(benchmark::State& state);

private:
    std::unique_ptr<core::Db> m_db;
    int m_tables;
    int m_changes = 0;
};

// The bare side of a board: the rows its refresh reads by hand-written statements, prepared
// once as a careful program keeps them. With a table chosen, the cells of kBoardBare and the
// chosen table's information, the bills its cell and its open parties name, those bills'
// lines and the open parties: on PostgreSQL one statement, one round trip; on SQLite, where a
// statement costs no round trip and a union costs more than its parts, the board query and
// one statement per part. With none, the board query alone.
class BoardBare
{
public:
    BoardBare(QSqlDatabase& h, bool sqlite, const QString& chosenR_ID = {});
    // Runs the statements, touches every value of every row and answers the row count.
    int read();

private:
    QList<QSqlQuery> m_statements;
};

// The bare side of both boards over the busy floor, with its table T003 chosen or none,
// another station changing a table before each read.
void runBoardBare(benchmark::State& state, testsupport::TestCatalog& catalog, int tables, bool chosen);

} // namespace benchsupport
