// The one way the programs reach the database: the connection, bound statements, checked names, and the transaction guards.
#pragma once
#include "core/logic/Errors.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace core {

enum class Engine { Sqlite, Postgres };

// Where a network catalog lives. Each value goes to its own driver setter, so nothing typed
// into a dialog can change where the connection goes.
struct ServerAddress
{
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;
};

// Named values bound to a statement: {{":bno", billNo}, {":now", db.serverNow()}}.
// Money, QDateTime and QDate values are converted to each engine's form.
using Params = QList<std::pair<QString, QVariant>>;

// One result row. Field lookup ignores case, since PostgreSQL folds unquoted names.
class Row
{
public:
    Row() = default;
    explicit Row(QSqlRecord rec) : m_rec(std::move(rec)) {}
    bool has(const QString& field) const { return m_rec.indexOf(field) >= 0; }
    QVariant value(const QString& field) const;      // throws DbError on an unknown field
    QVariant value(int index) const { return m_rec.value(index); }
    QString text(const QString& field) const { return value(field).toString(); }
    qint64 integer(const QString& field) const { return value(field).toLongLong(); }
    Money money(const QString& field) const { return Money::fromVariant(value(field)); }
    bool flag(const QString& field) const { return value(field).toInt() != 0; }   // 0/1 columns
    QDateTime dateTime(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    int count() const { return m_rec.count(); }
    QString fieldName(int i) const { return m_rec.fieldName(i); }
    const QSqlRecord& record() const { return m_rec; }

private:
    QSqlRecord m_rec;
};
using Rows = QList<Row>;

// The only way the programs run SQL. Every value is a bound parameter; SQL text is written
// once in the subset both engines run, with unquoted identifiers and 0/1 for booleans.
// A statement the database refuses throws DbError with the driver's reason, except a text
// longer than its column, which throws UserError naming the column and its width.
class Db
{
public:
    // SQLite file; created when missing. WAL, synchronous FULL, busy timeout, the exact
    // sum/total and the helper functions are set up on the connection.
    static std::unique_ptr<Db> openSqlite(const QString& file);
    static std::unique_ptr<Db> openPostgres(const ServerAddress& where);
    // Closes and opens this SQLite connection again on its file, set up as openSqlite does:
    // the maintenance swaps a catalog file in under everyone who holds this Db.
    void reopen();
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    Engine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == Engine::Sqlite; }
    QString connectionName() const { return m_name; }
    // The SQLite file or the PostgreSQL catalog name.
    QString databaseName() const;
    QSqlDatabase& handle() { return m_db; }

    // Runs a statement; returns the rows it changed.
    int exec(const QString& sql, const Params& params = {});
    // Runs "INSERT ... RETURNING <key>" and gives the key.
    qint64 insert(const QString& sql, const Params& params = {});
    // Inserts one row from column names and values: the names are checked against the
    // catalog (they often come from lists kept in code or stored definitions), the values
    // bound. With `keyColumn` the new row's key is returned, otherwise 0.
    qint64 insertRow(const QString& table, const Params& columnValues, const QString& keyColumn = {});
    // Sets `columnValues` on the rows of `table` where every column of `where` equals its
    // value and, when given, `condition` holds too: SQL written in code for what a pair
    // cannot say ("COALESCE(isFinish, 0) = 0", "BNo IS NULL"), never holding a value; its
    // values go in `conditionParams` (placeholders of its own, not ":set…" or ":key…").
    // A null value in `where` matches no row, as "= NULL" does in SQL: a bill number read
    // as null never picks every table without one. Names are checked against the catalog,
    // values bound. Returns the rows changed, so a compare-and-set sees 0 when another
    // station changed the row first. Refuses (DbError) an update without any condition,
    // which would change the whole table.
    int updateRow(const QString& table, const Params& columnValues, const Params& where,
                  const QString& condition = {}, const Params& conditionParams = {});
    Rows query(const QString& sql, const Params& params = {});
    // First row; nullopt when there is none, so a missing row cannot be read by mistake.
    std::optional<Row> one(const QString& sql, const Params& params = {});
    // First column of the first row; a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    // Streams the rows of a large result without holding them all.
    void forEach(const QString& sql, const Params& params, const std::function<void(const Row&)>& fn);
    // Hands each row's values in column order, without a record per row: for the readers
    // of many rows (the table board on every timer tick, the grids). `fields`, when given,
    // is set to the result's columns before the first row (an empty result has them too);
    // `streamed` reads row by row as forEach does, for a long result read in the background.
    // The reader may move the values out of the list it is handed.
    void forEachValues(const QString& sql, const Params& params, const std::function<void(QVariantList&)>& fn,
                       QSqlRecord* fields = nullptr, bool streamed = false);
    // As forEachValues, the statement staying prepared on the connection for the next run:
    // for the few readers that run on every timer tick over a whole floor (the table
    // boards). On PostgreSQL a fresh statement costs a PREPARE and a DEALLOCATE round trip
    // besides its run, on SQLite its parse.
    void forEachKeptValues(const QString& sql, const Params& params, const std::function<void(QVariantList&)>& fn);
    // As exec, the statement staying prepared on the connection (see forEachKeptValues):
    // for one statement run many times in a row with other values, as the lines of a save.
    int execKept(const QString& sql, const Params& params);
    // As query, one and scalar, the statement staying prepared on the connection: for the
    // reads of a save that runs again and again (the counter's sale), each read a round
    // trip less on PostgreSQL and a parse less on SQLite.
    Rows queryKept(const QString& sql, const Params& params = {});
    std::optional<Row> oneKept(const QString& sql, const Params& params = {});
    QVariant scalarKept(const QString& sql, const Params& params = {});
    // As insertRow, the statement staying prepared on the connection.
    qint64 insertRowKept(const QString& table, const Params& columnValues, const QString& keyColumn = {});
    // Runs one statement of a stored script in its stored form (no values bound).
    void execStored(const QString& sql);

    // The database server's clock (on SQLite, the machine's local time), to the second.
    QDateTime serverNow();

    // Table and column names as the catalog has them; used to check names that come from
    // stored definitions before they are put into SQL text.
    bool hasTable(const QString& table);
    bool hasColumn(const QString& table, const QString& column);
    QStringList columns(const QString& table);
    // Throws DbError unless `name` is a plain identifier naming a table (and column) here.
    QString checkedTable(const QString& table);
    QString checkedColumn(const QString& table, const QString& column);

    // The value a parameter is bound as on this engine (exposed for the benchmark). Throws
    // UserError for a text holding a NUL character, which PostgreSQL cannot store and SQLite
    // would cut or compare wrongly, and on SQLite for an amount with decimals beyond what
    // its 64-bit numbers keep exactly (about 5e11).
    QVariant bindValue(const QVariant& v) const;

    bool inTransaction() const { return m_txDepth > 0; }

private:
    friend class Transaction;
    friend class Savepoint;
    Db(Engine e, QString name);
    QSqlQuery prepared(const QString& sql, const Params& params, bool streamed = false);
    // The kept statement of `sql` with `params` bound, prepared on first use; null while it
    // is running (a reader nested in its own loop), when a fresh statement serves instead.
    QSqlQuery* kept(const QString& sql, const Params& params);
    // Runs `fn` on the kept statement of `sql` (or a fresh one, see kept) and lets it go after.
    template <typename Fn>
    auto withKept(const QString& sql, const Params& params, Fn&& fn);
    // The INSERT statement of insertRow, its names checked.
    QString insertRowSql(const QString& table, const Params& columnValues, const QString& keyColumn, Params& params);
    void readValues(QSqlQuery& q, const QString& sql, const std::function<void(QVariantList&)>& fn, QSqlRecord* fields);
    // forEachKeptValues on SQLite, straight on the engine's own statement: the driver would
    // convert every value of a row twice (to UTF-16 in the engine, then into its cache).
    void readKeptSqlite(sqlite3* handle, const QString& sql, const Params& params,
                        const std::function<void(QVariantList&)>& fn);
    sqlite3* sqliteHandle();
    void finalizeKeptSqlite();
    void run(QSqlQuery& q, const QString& sql);
    // The columns of `table` for insertRow and updateRow (DbError for a table that is not
    // here), kept per connection: the schema does not change under a running program, and
    // the frequent saves (a table's state) would otherwise ask the catalog on every write.
    const QStringList& writableColumns(const QString& table);
    // Throws DbError unless `column` is a plain identifier among `known` (of `table`).
    void checkColumnIn(const QString& table, const QStringList& known, const QString& column) const;
    void begin();
    void beginExclusive();
    void commit();
    void rollback();

    Engine m_engine;
    QString m_name;
    QSqlDatabase m_db;
    int m_txDepth = 0;
    bool m_rollbackOnly = false;
    int m_savepoints = 0;   // numbers the savepoints of this connection
    QHash<QString, QStringList> m_writableColumns;   // by lower-case table name
    struct KeptStatement
    {
        std::shared_ptr<QSqlQuery> query;
        quint64 lastUse = 0;
    };
    QHash<QString, KeptStatement> m_kept;   // by SQL text, see forEachKeptValues
    struct KeptSqlite
    {
        sqlite3_stmt* stmt = nullptr;
        quint64 lastUse = 0;
        bool running = false;
    };
    QHash<QString, std::shared_ptr<KeptSqlite>> m_keptSqlite;   // forEachKeptValues on SQLite
    quint64 m_keptUses = 0;
};

// Rolls back unless commit() runs. Nested guards join the outermost one: routines that
// are called inside a caller's transaction open none of their own.
class Transaction
{
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    friend class ExclusiveTransaction;
    struct Exclusive {};
    Transaction(Db& db, Exclusive);

    Db& m_db;
    bool m_outer;
    bool m_done = false;
};

// A transaction that keeps every other connection from writing until it ends (SQLite:
// BEGIN EXCLUSIVE, which outside WAL mode keeps readers away too; PostgreSQL: every table
// of the catalog locked in EXCLUSIVE mode, so others may still read). For maintenance that
// must see the catalog still. It cannot join a caller's transaction, which began without
// the lock: made inside one it throws DbError. Transactions and savepoints made inside it
// join it as they join a Transaction. Rolls back unless commit() runs.
class ExclusiveTransaction
{
public:
    explicit ExclusiveTransaction(Db& db);
    void commit() { m_tx.commit(); }

private:
    Transaction m_tx;
};

// A step that may fail without spoiling its caller's save (a kitchen slip, a notice):
// unless release() runs, everything done since the guard was made is taken back, and the
// caller's transaction goes on as if the step had not been tried. Inside a Transaction it
// is a savepoint of that transaction (nested guards nest); alone it is a transaction of
// its own that release() commits. PostgreSQL refuses every statement after a failed one
// until the transaction rolls back, so this is the only way to let a step fail there.
class Savepoint
{
public:
    explicit Savepoint(Db& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();

private:
    Db& m_db;
    QString m_name;
    std::optional<Transaction> m_own;
    bool m_rollbackOnlyBefore = false;
    bool m_done = false;
};

// Placeholders ":<prefix>0, :<prefix>1, ..." for an IN list of `values`, appended to
// `params`. The list is padded to the next power of two by repeating its last value (the
// same test), so a kept statement serves every list of about that length.
QString inListPlaceholders(const QString& prefix, const QVariantList& values, Params& params);

// Date-time values as both engines store them ("YYYY-MM-DD HH:MM:SS").
QString dbDateTimeText(const QDateTime& dt);
QDateTime parseDbDateTime(const QVariant& v);

} // namespace core
