#include "core/logic/Db.h"

#include <QAtomicInteger>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <sqlite3.h>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace core {

namespace {

QAtomicInteger<quint64> g_connectionCounter;

QString nextConnectionName()
{
    return QStringLiteral("kalo_db_%1").arg(g_connectionCounter.fetchAndAddOrdered(1));
}

// SQLite's own sum() adds doubles, so ten rows of 0.1 do not total 1. Amounts have four
// decimals, so each value is taken as a count of 1/10000 and added exactly. Whole numbers
// sum to a whole number and an overflow is an error, as with SQLite's own sum(); total()
// is always a float. SQLite hands the state over zero-filled, so every field starts at 0.
struct ExactSum
{
    __int128 units;
    double beyond;        // values too large to count in 1/10000, added as doubles
    qint64 count;
    qint64 fractional;    // values that were not whole numbers
    qint64 huge;          // values counted in `beyond`
};

// Far above any amount and far below what 1/10000 units in 128 bits can hold.
constexpr double kCountable = 1e30;

void addValue(ExactSum* s, sqlite3_value* v, int sign)
{
    s->count += sign;
    if (sqlite3_value_numeric_type(v) == SQLITE_INTEGER) {
        s->units += sign * (__int128(sqlite3_value_int64(v)) * 10000);
        return;
    }
    s->fractional += sign;
    const double d = sqlite3_value_double(v);
    if (!std::isfinite(d) || std::fabs(d) >= kCountable) {
        s->huge += sign;
        s->beyond += sign * d;
        return;
    }
    s->units += sign * __int128(std::llroundl(static_cast<long double>(d) * 10000.0L));
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(ctx, sizeof(ExactSum)));
    if (!s || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    addValue(s, argv[0], 1);
}

void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(ctx, sizeof(ExactSum)));
    if (!s || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    addValue(s, argv[0], -1);
}

void sumResult(sqlite3_context* ctx, bool total)
{
    auto* s = static_cast<ExactSum*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count == 0) {
        if (total)
            sqlite3_result_double(ctx, 0.0);
        else
            sqlite3_result_null(ctx);
        return;
    }
    if (s->huge > 0) {
        sqlite3_result_double(ctx, s->beyond + double(s->units) / 10000.0);
        return;
    }
    if (!total && s->fractional == 0) {
        const __int128 whole = s->units / 10000;
        if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min()) {
            sqlite3_result_error(ctx, "integer overflow", -1);
            return;
        }
        sqlite3_result_int64(ctx, qint64(whole));
        return;
    }
    sqlite3_result_double(ctx, double(s->units) / 10000.0);
}

void sumValue(sqlite3_context* ctx) { sumResult(ctx, false); }
void totalValue(sqlite3_context* ctx) { sumResult(ctx, true); }

void registerSqliteFunctions(QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("SQLite 驱动句柄不可用"));
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_window_function(handle, "sum", 1, flags, nullptr, sumStep, sumValue,
                                       sumValue, sumInverse, nullptr) != SQLITE_OK
        || sqlite3_create_window_function(handle, "total", 1, flags, nullptr, sumStep,
                                          totalValue, totalValue, sumInverse, nullptr)
               != SQLITE_OK)
        throw DbError(QStringLiteral("无法注册 SQLite 函数：%1")
                          .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
}

// The schema gives every text column a length check named "len_<column>_<width>" (on
// SQLite, which keeps any length otherwise, and on PostgreSQL, whose own type check names
// no column). A catalog made without them still says "value too long ... varying(N)".
void refuseOverlongText(const QSqlError& e)
{
    const QString t = e.databaseText() + QLatin1Char(' ') + e.driverText();
    static const QRegularExpression named(QStringLiteral("len_([A-Za-z_][A-Za-z0-9_]*)_(\\d+)(?![A-Za-z0-9_])"));
    if (t.contains(QLatin1String("CHECK constraint failed"), Qt::CaseInsensitive)
        || t.contains(QLatin1String("check constraint"), Qt::CaseInsensitive)) {
        if (const auto m = named.match(t); m.hasMatch())
            throw UserError(QStringLiteral("%1 内容太长，最多 %2 个字符").arg(m.captured(1), m.captured(2)));
    }
    static const QRegularExpression typed(QStringLiteral("value too long for type character varying\\((\\d+)\\)"));
    if (const auto m = typed.match(t); m.hasMatch())
        throw UserError(QStringLiteral("内容太长，最多 %1 个字符").arg(m.captured(1)));
}

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    if (!e.driverText().isEmpty() && !t.contains(e.driverText()))
        t += QStringLiteral(" (") + e.driverText() + QLatin1Char(')');
    return t.trimmed();
}

// SQLite keeps a number as a 64-bit integer or a double, and turns even a decimal text into
// a double in a DECIMAL column. Every whole amount Money holds is exact as a double, and
// so is one with decimals below 2^39 (the double's error stays under half of 1/10000);
// above that an amount is kept only where its double happens to read back the same, and
// refused otherwise rather than stored a little different.
double sqliteAmount(Money m)
{
    const double d = m.toDouble();
    constexpr qint64 exactBelow = (qint64(1) << 39) * Money::Scale;
    if (m.raw() % Money::Scale == 0 || (m.raw() < exactBelow && m.raw() > -exactBelow))
        return d;
    if (Money::fromDouble(d) != m)
        throw UserError(QStringLiteral("金额 %1 的小数超出单机数据库能准确保存的范围").arg(m.toString()));
    return d;
}

const QRegularExpression& identifierPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

} // namespace

QString inListPlaceholders(const QString& prefix, const QVariantList& values, Params& params)
{
    qsizetype width = 1;
    while (width < values.size())
        width *= 2;
    QString out;
    for (qsizetype i = 0; i < width && !values.isEmpty(); ++i) {
        const QString name = QLatin1Char(':') + prefix + QString::number(i);
        if (i > 0)
            out += QLatin1String(", ");
        out += name;
        params.append({name, values[qMin(i, values.size() - 1)]});
    }
    return out;
}

QString dbDateTimeText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseDbDateTime(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // The stored form itself, read on every row of a board or a report, without the
    // general parser's cost; anything else goes through the formats below.
    if (s.size() == 19 || s.size() == 10) {
        const auto digits = [&s](qsizetype from, qsizetype n, int& out) {
            out = 0;
            for (qsizetype i = from; i < from + n; ++i) {
                const char16_t c = s[i].unicode();
                if (c < u'0' || c > u'9')
                    return false;
                out = out * 10 + int(c - u'0');
            }
            return true;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
        const bool datePart = s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') && digits(0, 4, y) && digits(5, 2, mo)
            && digits(8, 2, d);
        const bool timePart = s.size() == 10
            || ((s[10] == QLatin1Char(' ') || s[10] == QLatin1Char('T')) && s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':')
                && digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, sec));
        if (datePart && timePart) {
            const QDate date(y, mo, d);
            const QTime time(h, mi, sec);
            const QDateTime dt(date, time);
            if (dt.isValid())
                return dt;
        }
    }
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm",
                            "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(s, Qt::ISODate);
}

QVariant Row::value(const QString& field) const
{
    const int i = m_rec.indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("结果中没有字段 %1").arg(field));
    return m_rec.value(i);
}

QDateTime Row::dateTime(const QString& field) const
{
    return parseDbDateTime(value(field));
}

Db::Db(Engine e, QString name) : m_engine(e), m_name(std::move(name)) {}

Db::~Db()
{
    if (m_db.isOpen() && m_txDepth > 0)
        m_db.exec(QStringLiteral("ROLLBACK"));
    m_kept.clear();
    finalizeKeptSqlite();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<Db> Db::openSqlite(const QString& file)
{
    std::unique_ptr<Db> db(new Db(Engine::Sqlite, nextConnectionName()));
    db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_name);
    db->m_db.setDatabaseName(file);
    // Three programs of one machine share the file: waiting beats failing at once.
    db->m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    if (!db->m_db.open())
        throw DbError(QStringLiteral("无法打开数据库 %1：%2").arg(file, errorText(db->m_db.lastError())));
    db->m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    db->execStored(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->execStored(QStringLiteral("PRAGMA synchronous=FULL"));
    registerSqliteFunctions(db->m_db);
    return db;
}

void Db::reopen()
{
    if (m_engine != Engine::Sqlite)
        throw DbError(QStringLiteral("只有单机数据库可以重新打开"));
    if (m_txDepth > 0)
        throw DbError(QStringLiteral("事务进行中，不能重新打开数据库"));
    m_kept.clear();
    finalizeKeptSqlite();
    m_db.close();
    m_writableColumns.clear();   // another file may stand here now
    if (!m_db.open())
        throw DbError(QStringLiteral("无法打开数据库 %1：%2").arg(m_db.databaseName(), errorText(m_db.lastError())));
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    execStored(QStringLiteral("PRAGMA journal_mode=WAL"));
    execStored(QStringLiteral("PRAGMA synchronous=FULL"));
    registerSqliteFunctions(m_db);
}

std::unique_ptr<Db> Db::openPostgres(const ServerAddress& where)
{
    std::unique_ptr<Db> db(new Db(Engine::Postgres, nextConnectionName()));
    db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), db->m_name);
    db->m_db.setHostName(where.host);
    db->m_db.setPort(where.port);
    db->m_db.setUserName(where.user);
    db->m_db.setPassword(where.password);
    db->m_db.setDatabaseName(where.database);
    db->m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db->m_db.open())
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：%2")
                          .arg(where.host, errorText(db->m_db.lastError())));
    // Numeric values arrive as text and are parsed exactly.
    db->m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return db;
}

QString Db::databaseName() const
{
    return m_db.databaseName();
}

QVariant Db::bindValue(const QVariant& v) const
{
    if (!v.isValid())
        return v;
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Money>()) {
        const Money m = v.value<Money>();
        // SQLite compares a text parameter above every number, so amounts go as numbers;
        // PostgreSQL infers DECIMAL from the column and takes the exact text.
        if (m_engine == Engine::Sqlite)
            return sqliteAmount(m);
        return m.toString(4);
    }
    if (v.isNull())
        return v;
    if (t.id() == QMetaType::QString && v.toString().contains(QChar(0)))
        throw UserError(QStringLiteral("输入的内容含有不可用的字符"));
    switch (t.id()) {
    case QMetaType::QDateTime:
        return dbDateTimeText(v.toDateTime());
    case QMetaType::QDate:
        // A day is its midnight: SQLite compares stored date-times as text, where a bare
        // "YYYY-MM-DD" would sort before that same day's "YYYY-MM-DD 00:00:00".
        return dbDateTimeText(v.toDate().startOfDay());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

void Db::run(QSqlQuery& q, const QString& sql)
{
    if (!q.exec()) {
        refuseOverlongText(q.lastError());
        throw DbError(errorText(q.lastError()), sql);
    }
}

QSqlQuery Db::prepared(const QString& sql, const Params& params, bool streamed)
{
    QSqlQuery q(m_db);
    // SQLite keeps no copy of a result it steps through once. The PostgreSQL driver turns
    // forward-only into fetching row by row, which pays off only for long streamed results
    // and costs time on the short ones the programs mostly read.
    q.setForwardOnly(isSqlite() || streamed);
    if (!q.prepare(sql))
        throw DbError(errorText(q.lastError()), sql);
    for (const auto& [name, value] : params)
        q.bindValue(name, bindValue(value));
    return q;
}

int Db::exec(const QString& sql, const Params& params)
{
    QSqlQuery q = prepared(sql, params);
    run(q, sql);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

qint64 Db::insert(const QString& sql, const Params& params)
{
    QSqlQuery q = prepared(sql, params);
    run(q, sql);
    if (!q.next())
        throw DbError(QStringLiteral("插入后没有返回新行的编号"), sql);
    const qint64 key = q.value(0).toLongLong();
    q.finish();
    return key;
}

Rows Db::query(const QString& sql, const Params& params)
{
    QSqlQuery q = prepared(sql, params);
    run(q, sql);
    Rows rows;
    while (q.next())
        rows.append(Row(q.record()));
    if (q.lastError().isValid())
        throw DbError(errorText(q.lastError()), sql);
    q.finish();
    return rows;
}

std::optional<Row> Db::one(const QString& sql, const Params& params)
{
    QSqlQuery q = prepared(sql, params);
    run(q, sql);
    std::optional<Row> r;
    if (q.next())
        r = Row(q.record());
    q.finish();
    return r;
}

QVariant Db::scalar(const QString& sql, const Params& params)
{
    QSqlQuery q = prepared(sql, params);
    run(q, sql);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

void Db::forEach(const QString& sql, const Params& params, const std::function<void(const Row&)>& fn)
{
    QSqlQuery q = prepared(sql, params, true);
    run(q, sql);
    while (q.next())
        fn(Row(q.record()));
    if (q.lastError().isValid())
        throw DbError(errorText(q.lastError()), sql);
    q.finish();
}

QSqlQuery* Db::kept(const QString& sql, const Params& params)
{
    // The readers of a tick and the statements of the frequent saves are kept; a caller
    // building endless texts must not make the connection keep them all, so the statement
    // used longest ago makes room.
    constexpr qsizetype kMostKept = 64;
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        if (m_kept.size() >= kMostKept) {
            auto oldest = m_kept.end();
            for (auto k = m_kept.begin(); k != m_kept.end(); ++k)
                if (!k->query->isActive() && (oldest == m_kept.end() || k->lastUse < oldest->lastUse))
                    oldest = k;
            if (oldest == m_kept.end())
                return nullptr;
            m_kept.erase(oldest);
        }
        it = m_kept.insert(sql, KeptStatement{std::make_shared<QSqlQuery>(prepared(sql, params)), ++m_keptUses});
        return it->query.get();
    }
    QSqlQuery* q = it->query.get();
    if (q->isActive())
        return nullptr;
    it->lastUse = ++m_keptUses;
    // A text of SQL names the same placeholders on every run, so each is bound again. (Not
    // by position: that would add positional names beside the named ones, and a statement
    // naming a placeholder twice would then count its values wrong.)
    for (const auto& [name, value] : params)
        q->bindValue(name, bindValue(value));
    return q;
}

template <typename Fn>
auto Db::withKept(const QString& sql, const Params& params, Fn&& fn)
{
    std::optional<QSqlQuery> fresh;
    QSqlQuery* kept = this->kept(sql, params);
    if (!kept)
        kept = &fresh.emplace(prepared(sql, params));
    QSqlQuery& q = *kept;
    // A kept statement is let go of whatever happens below: on SQLite a statement left
    // running holds its read snapshot and keeps a later commit of this connection waiting.
    struct Finish
    {
        QSqlQuery& q;
        ~Finish() { q.finish(); }
    } finish{q};
    return fn(q);
}

void Db::readValues(QSqlQuery& q, const QString& sql, const std::function<void(QVariantList&)>& fn,
                    QSqlRecord* fields)
{
    run(q, sql);
    const QSqlRecord columns = q.record();
    if (fields)
        *fields = columns;
    QVariantList values(columns.count());
    while (q.next()) {
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = q.value(int(i));
        fn(values);
    }
    if (q.lastError().isValid())
        throw DbError(errorText(q.lastError()), sql);
}

void Db::forEachValues(const QString& sql, const Params& params, const std::function<void(QVariantList&)>& fn,
                       QSqlRecord* fields, bool streamed)
{
    QSqlQuery q = prepared(sql, params, streamed);
    readValues(q, sql, fn, fields);
    q.finish();
}

void Db::forEachKeptValues(const QString& sql, const Params& params, const std::function<void(QVariantList&)>& fn)
{
    if (isSqlite())
        if (sqlite3* h = sqliteHandle()) {
            readKeptSqlite(h, sql, params, fn);
            return;
        }
    withKept(sql, params, [&](QSqlQuery& q) { readValues(q, sql, fn, nullptr); });
}

sqlite3* Db::sqliteHandle()
{
    const QVariant h = m_db.driver() ? m_db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

void Db::finalizeKeptSqlite()
{
    // Every statement goes before the connection closes, which it would keep open otherwise.
    for (const auto& k : std::as_const(m_keptSqlite))
        sqlite3_finalize(k->stmt);
    m_keptSqlite.clear();
}

void Db::readKeptSqlite(sqlite3* handle, const QString& sql, const Params& params,
                        const std::function<void(QVariantList&)>& fn)
{
    constexpr qsizetype kMostKept = 32;
    const auto fail = [&] { throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), sql); };
    std::shared_ptr<KeptSqlite> kept = m_keptSqlite.value(sql);
    sqlite3_stmt* stmt = nullptr;
    if (kept && !kept->running) {
        stmt = kept->stmt;
    } else {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            fail();
        }
        if (kept) {
            kept.reset();   // its own loop reads it: this run has a statement of its own
        } else {
            if (m_keptSqlite.size() >= kMostKept) {
                auto oldest = m_keptSqlite.end();
                for (auto k = m_keptSqlite.begin(); k != m_keptSqlite.end(); ++k)
                    if (!(*k)->running && (oldest == m_keptSqlite.end() || (*k)->lastUse < (*oldest)->lastUse))
                        oldest = k;
                if (oldest != m_keptSqlite.end()) {
                    sqlite3_finalize((*oldest)->stmt);
                    m_keptSqlite.erase(oldest);
                }
            }
            if (m_keptSqlite.size() < kMostKept) {
                kept = std::make_shared<KeptSqlite>();
                kept->stmt = stmt;
                m_keptSqlite.insert(sql, kept);
            }
        }
    }
    // A kept statement is reset whatever happens below: one left running holds its read
    // snapshot and keeps a later commit of this connection waiting.
    struct Release
    {
        sqlite3_stmt* stmt;
        KeptSqlite* kept;
        ~Release()
        {
            if (!kept) {
                sqlite3_finalize(stmt);
                return;
            }
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            kept->running = false;
        }
    } release{stmt, kept.get()};
    if (kept) {
        kept->running = true;
        kept->lastUse = ++m_keptUses;
    }
    for (const auto& [name, raw] : params) {
        const int at = sqlite3_bind_parameter_index(stmt, name.toUtf8().constData());
        if (at == 0)
            continue;   // a value the statement does not name, as the driver ignores it
        const QVariant v = bindValue(raw);
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, at);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                // A null array or text is a null, as the driver binds them.
                const QByteArray b = v.toByteArray();
                rc = b.isNull() ? sqlite3_bind_null(stmt, at)
                                : sqlite3_bind_blob(stmt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString t = v.toString();
                rc = t.isNull() ? sqlite3_bind_null(stmt, at)
                                : sqlite3_bind_text16(stmt, at, t.utf16(), int(t.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail();
    }
    const int columns = sqlite3_column_count(stmt);
    QVariantList values(columns);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail();
        // The values as the driver gives them: integers as qlonglong, amounts as doubles,
        // a null as a null text.
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                values[i] = qlonglong(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                values[i] = sqlite3_column_double(stmt, i);
                break;
            case SQLITE_NULL:
                values[i] = QVariant(QMetaType::fromType<QString>());
                break;
            case SQLITE_BLOB:
                values[i] = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
                break;
            default:
                values[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                              sqlite3_column_bytes(stmt, i));
                break;
            }
        }
        fn(values);
    }
}

int Db::execKept(const QString& sql, const Params& params)
{
    return withKept(sql, params, [&](QSqlQuery& q) {
        run(q, sql);
        return q.numRowsAffected();
    });
}

Rows Db::queryKept(const QString& sql, const Params& params)
{
    return withKept(sql, params, [&](QSqlQuery& q) {
        run(q, sql);
        Rows rows;
        while (q.next())
            rows.append(Row(q.record()));
        if (q.lastError().isValid())
            throw DbError(errorText(q.lastError()), sql);
        return rows;
    });
}

std::optional<Row> Db::oneKept(const QString& sql, const Params& params)
{
    return withKept(sql, params, [&](QSqlQuery& q) {
        run(q, sql);
        std::optional<Row> r;
        if (q.next())
            r = Row(q.record());
        return r;
    });
}

QVariant Db::scalarKept(const QString& sql, const Params& params)
{
    return withKept(sql, params, [&](QSqlQuery& q) {
        run(q, sql);
        QVariant v;
        if (q.next())
            v = q.value(0);
        return v;
    });
}

void Db::execStored(const QString& sql)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        refuseOverlongText(q.lastError());
        throw DbError(errorText(q.lastError()), sql);
    }
    q.finish();
}

QDateTime Db::serverNow()
{
    const QVariant v = isSqlite()
        ? scalar(QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')"))
        : scalar(QStringLiteral("SELECT LOCALTIMESTAMP(0)"));
    QDateTime dt = parseDbDateTime(v);
    if (!dt.isValid())
        throw DbError(QStringLiteral("无法读取服务器时间"));
    return dt;
}

bool Db::hasTable(const QString& table)
{
    const QStringList names = m_db.tables(QSql::AllTables);
    for (const QString& n : names)
        if (n.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Db::checkColumnIn(const QString& table, const QStringList& known, const QString& column) const
{
    if (!identifierPattern().match(column).hasMatch() || !known.contains(column, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("数据表 %1 没有字段 %2").arg(table, column));
}

const QStringList& Db::writableColumns(const QString& table)
{
    if (!identifierPattern().match(table).hasMatch())
        throw DbError(QStringLiteral("没有数据表 %1").arg(table));
    const QString key = table.toLower();
    if (const auto it = m_writableColumns.constFind(key); it != m_writableColumns.constEnd())
        return *it;
    checkedTable(table);
    const QStringList known = columns(table);
    if (known.isEmpty())
        throw DbError(QStringLiteral("没有数据表 %1").arg(table));
    return *m_writableColumns.insert(key, known);
}

namespace {

// ":<prefix><i>", made once for the common widths: the saves name dozens of columns.
QString holderName(QLatin1StringView prefix, qsizetype i)
{
    struct Names
    {
        QLatin1StringView prefix;
        QStringList names;
    };
    static const std::array<Names, 3> cached = [] {
        std::array<Names, 3> out{Names{QLatin1StringView(":v"), {}}, Names{QLatin1StringView(":set"), {}},
                                 Names{QLatin1StringView(":key"), {}}};
        for (Names& n : out)
            for (int k = 0; k < 128; ++k)
                n.names << n.prefix + QString::number(k);
        return out;
    }();
    for (const Names& n : cached)
        if (n.prefix == prefix && i < n.names.size())
            return n.names[i];
    return prefix + QString::number(i);
}

} // namespace

QString Db::insertRowSql(const QString& table, const Params& columnValues, const QString& keyColumn, Params& params)
{
    const QStringList& known = writableColumns(table);
    auto check = [&](const QString& column) { checkColumnIn(table, known, column); };
    QString names;
    QString holders;
    for (qsizetype i = 0; i < columnValues.size(); ++i) {
        check(columnValues[i].first);
        const QString holder = holderName(QLatin1StringView(":v"), i);
        if (i > 0) {
            names += QLatin1String(", ");
            holders += QLatin1String(", ");
        }
        names += columnValues[i].first;
        holders += holder;
        params.append({holder, columnValues[i].second});
    }
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + holders
        + QLatin1Char(')');
    if (!keyColumn.isEmpty()) {
        check(keyColumn);
        sql += QStringLiteral(" RETURNING ") + keyColumn;
    }
    return sql;
}

qint64 Db::insertRow(const QString& table, const Params& columnValues, const QString& keyColumn)
{
    Params params;
    const QString sql = insertRowSql(table, columnValues, keyColumn, params);
    if (keyColumn.isEmpty()) {
        exec(sql, params);
        return 0;
    }
    return insert(sql, params);
}

qint64 Db::insertRowKept(const QString& table, const Params& columnValues, const QString& keyColumn)
{
    Params params;
    const QString sql = insertRowSql(table, columnValues, keyColumn, params);
    return withKept(sql, params, [&](QSqlQuery& q) -> qint64 {
        run(q, sql);
        if (keyColumn.isEmpty())
            return 0;
        if (!q.next())
            throw DbError(QStringLiteral("插入后没有返回新行的编号"), sql);
        return q.value(0).toLongLong();
    });
}

int Db::updateRow(const QString& table, const Params& columnValues, const Params& where,
                  const QString& condition, const Params& conditionParams)
{
    const QStringList& known = writableColumns(table);
    if (columnValues.isEmpty())
        throw DbError(QStringLiteral("更新数据表 %1 时没有给出字段").arg(table));
    if (where.isEmpty() && condition.trimmed().isEmpty())
        throw DbError(QStringLiteral("更新数据表 %1 时没有给出条件").arg(table));
    QStringList sets;
    QStringList tests;
    Params params;
    for (qsizetype i = 0; i < columnValues.size(); ++i) {
        checkColumnIn(table, known, columnValues[i].first);
        const QString holder = holderName(QLatin1StringView(":set"), i);
        sets << columnValues[i].first + QStringLiteral(" = ") + holder;
        params.append({holder, columnValues[i].second});
    }
    for (qsizetype i = 0; i < where.size(); ++i) {
        checkColumnIn(table, known, where[i].first);
        const QString holder = holderName(QLatin1StringView(":key"), i);
        tests << where[i].first + QStringLiteral(" = ") + holder;
        params.append({holder, where[i].second});
    }
    if (!condition.trimmed().isEmpty())
        tests << QLatin1Char('(') + condition + QLatin1Char(')');
    params.append(conditionParams);
    return exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(table, sets.join(QStringLiteral(", ")), tests.join(QStringLiteral(" AND "))),
                params);
}

QStringList Db::columns(const QString& table)
{
    QStringList out;
    if (!identifierPattern().match(table).hasMatch())
        return out;
    const QSqlRecord rec = m_db.record(isSqlite() ? table : table.toLower());
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

bool Db::hasColumn(const QString& table, const QString& column)
{
    for (const QString& c : columns(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Db::checkedTable(const QString& table)
{
    if (!identifierPattern().match(table).hasMatch() || !hasTable(table))
        throw DbError(QStringLiteral("没有数据表 %1").arg(table));
    return table;
}

QString Db::checkedColumn(const QString& table, const QString& column)
{
    checkedTable(table);
    if (!identifierPattern().match(column).hasMatch() || !hasColumn(table, column))
        throw DbError(QStringLiteral("数据表 %1 没有字段 %2").arg(table, column));
    return column;
}

void Db::begin()
{
    // IMMEDIATE takes the write lock at once, so two programs never both read, then
    // collide on their first write and lose a whole save to SQLITE_BUSY.
    execStored(isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

void Db::beginExclusive()
{
    if (isSqlite()) {
        execStored(QStringLiteral("BEGIN EXCLUSIVE"));
        return;
    }
    // No lock covers a whole PostgreSQL catalog; locking each of its tables in EXCLUSIVE
    // mode keeps every writer out and lets readers on, as SQLite's does in WAL mode. The
    // names come from the catalog itself; one statement takes them all, so no writer can
    // slip in between two of them.
    QStringList tables;
    for (const QString& t : m_db.tables(QSql::Tables))
        if (identifierPattern().match(t).hasMatch())
            tables << t;
    execStored(QStringLiteral("BEGIN"));
    if (tables.isEmpty())
        return;
    try {
        execStored(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
    } catch (...) {
        rollback();
        throw;
    }
}

void Db::commit()
{
    execStored(QStringLiteral("COMMIT"));
}

void Db::rollback()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

Transaction::Transaction(Db& db) : m_db(db), m_outer(db.m_txDepth == 0)
{
    if (m_outer) {
        m_db.begin();
        m_db.m_rollbackOnly = false;
    }
    ++m_db.m_txDepth;
}

Transaction::Transaction(Db& db, Exclusive) : m_db(db), m_outer(true)
{
    if (m_db.m_txDepth > 0)
        throw DbError(QStringLiteral("独占事务不能加入已经开始的事务"));
    m_db.beginExclusive();
    m_db.m_rollbackOnly = false;
    ++m_db.m_txDepth;
}

ExclusiveTransaction::ExclusiveTransaction(Db& db) : m_tx(db, Transaction::Exclusive{}) {}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_txDepth;
    if (m_outer)
        m_db.rollback();
    else
        m_db.m_rollbackOnly = true;   // the caller's save must not commit a half
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!m_outer) {
        m_done = true;
        --m_db.m_txDepth;
        return;
    }
    if (m_db.m_rollbackOnly) {
        m_done = true;
        --m_db.m_txDepth;
        m_db.rollback();
        throw DbError(QStringLiteral("保存被中止：其中一步失败，全部撤销"));
    }
    try {
        m_db.commit();
    } catch (...) {
        m_done = true;
        --m_db.m_txDepth;
        m_db.rollback();
        throw;
    }
    m_done = true;
    --m_db.m_txDepth;
}

Savepoint::Savepoint(Db& db) : m_db(db)
{
    if (!m_db.inTransaction()) {
        m_own.emplace(m_db);
        return;
    }
    // Each guard has its own name, so nested ones and ones made one after another never
    // take back each other's work.
    m_name = QStringLiteral("kalo_sp_%1").arg(++m_db.m_savepoints);
    m_db.execStored(QStringLiteral("SAVEPOINT ") + m_name);
    m_rollbackOnlyBefore = m_db.m_rollbackOnly;
}

Savepoint::~Savepoint()
{
    if (m_done || m_own)
        return;   // a transaction of its own rolls back by itself
    try {
        m_db.execStored(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
        m_db.execStored(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
        // What failed inside is taken back, so it no longer spoils the caller's save.
        m_db.m_rollbackOnly = m_rollbackOnlyBefore;
    } catch (const Error&) {
        // The engine dropped the whole transaction (or the connection); the caller must not
        // commit what is left.
        m_db.m_rollbackOnly = true;
    }
}

void Savepoint::release()
{
    if (m_done)
        return;
    if (m_own) {
        m_own->commit();
        m_done = true;
        return;
    }
    m_db.execStored(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    m_done = true;
}

} // namespace core
