#include "core/logic/BackgroundQuery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QThread>
#include <QWaitCondition>

#include <sqlite3.h>
#include <functional>

namespace core {

// A worker's connection, the thread's own.
struct BackgroundConnection
{
    std::unique_ptr<Db> db;
};

// A thread that runs one read at a time on its own connection, kept between reads.
class BackgroundWorker
{
public:
    explicit BackgroundWorker(QString target) : m_target(std::move(target))
    {
        m_thread = QThread::create([this] { loop(); });
        m_thread->setObjectName(QStringLiteral("BackgroundQuery"));
        m_thread->start();
    }
    ~BackgroundWorker()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            m_wake.wakeAll();
        }
        m_thread->wait();
        delete m_thread;
    }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    const QString& target() const { return m_target; }
    void post(std::function<void(BackgroundConnection&)> job)
    {
        QMutexLocker lock(&m_mutex);
        m_job = std::move(job);
        m_busy = true;
        m_wake.wakeAll();
    }
    // Whether the posted read has returned, waiting at most `msecs` (-1: as long as it takes).
    bool waitIdle(int msecs)
    {
        const QDeadlineTimer until = msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
        QMutexLocker lock(&m_mutex);
        while (m_busy)
            if (!m_idle.wait(&m_mutex, until))
                return !m_busy;
        return true;
    }
    // Idle with its connection open: worth keeping for the next read.
    bool keepsConnection()
    {
        QMutexLocker lock(&m_mutex);
        return !m_busy && m_open;
    }

private:
    void loop()
    {
        BackgroundConnection own;
        for (;;) {
            std::function<void(BackgroundConnection&)> job;
            {
                QMutexLocker lock(&m_mutex);
                while (!m_job && !m_stop)
                    m_wake.wait(&m_mutex);
                if (m_stop)
                    break;
                job = std::move(m_job);
                m_job = nullptr;
            }
            job(own);
            QMutexLocker lock(&m_mutex);
            m_open = own.db != nullptr;
            m_busy = false;
            m_idle.wakeAll();
        }
        own.db.reset();   // closed on the thread that opened it
    }

    QString m_target;
    QThread* m_thread = nullptr;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_idle;
    std::function<void(BackgroundConnection&)> m_job;
    bool m_busy = false;
    bool m_open = false;
    bool m_stop = false;
};

namespace {

// Thrown from the row hook to stop reading once a cancel came between two rows.
struct Stopped
{
};

constexpr int kProgressMsecs = 200;
constexpr int kCancelAgainMsecs = 200;
// Idle workers kept for the whole process; a grid and a report reading at once need two.
constexpr int kMostIdle = 2;

// The idle workers of the process, newest first.
class WorkerPool
{
public:
    std::shared_ptr<BackgroundWorker> take(const QString& target)
    {
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 0; i < m_idle.size(); ++i)
            if (m_idle[i]->target() == target)
                return m_idle.takeAt(i);
        lock.unlock();
        return std::make_shared<BackgroundWorker>(target);
    }
    void giveBack(std::shared_ptr<BackgroundWorker> worker)
    {
        std::shared_ptr<BackgroundWorker> dropped;
        if (!worker->keepsConnection())
            return;   // its thread ends as the last reference goes
        QMutexLocker lock(&m_mutex);
        m_idle.prepend(std::move(worker));
        if (m_idle.size() > kMostIdle)
            dropped = m_idle.takeLast();
        lock.unlock();
    }
    void clear()
    {
        QList<std::shared_ptr<BackgroundWorker>> all;
        QMutexLocker lock(&m_mutex);
        all.swap(m_idle);
        lock.unlock();
        all.clear();   // each closes its connection on its own thread and ends
    }

private:
    QMutex m_mutex;
    QList<std::shared_ptr<BackgroundWorker>> m_idle;
};

WorkerPool& workerPool()
{
    // Never destroyed with the statics: the kept connections close as the application goes,
    // while the database drivers are still there.
    static WorkerPool* pool = [] {
        auto* p = new WorkerPool;
        qAddPostRoutine([] { workerPool().clear(); });
        return p;
    }();
    return *pool;
}

} // namespace

BackgroundQuery::BackgroundQuery(Db& db, QObject* parent) : QObject(parent), m_db(db), m_engine(db.engine())
{
    // Where to connect is read here, on the caller's thread, which owns its connection.
    if (m_engine == Engine::Sqlite) {
        m_file = db.databaseName();
    } else {
        const QSqlDatabase& h = db.handle();
        m_server = {h.hostName(), h.port(), h.userName(), h.password(), h.databaseName()};
    }
    m_target = m_engine == Engine::Sqlite
        ? QStringLiteral("sqlite\n") + m_file
        : QStringList{QStringLiteral("postgres"), m_server.host, QString::number(m_server.port), m_server.user,
                      m_server.password, m_server.database}
              .join(QLatin1Char('\n'));
    m_cancelAgain.setInterval(kCancelAgainMsecs);
    connect(&m_cancelAgain, &QTimer::timeout, this, &BackgroundQuery::sendCancel);
}

BackgroundQuery::~BackgroundQuery()
{
    stopWorker();
}

void BackgroundQuery::start(const QString& sql, const Params& params)
{
    stopWorker();
    m_cancel = false;
    m_rowsRead = 0;
    m_error.clear();
    m_result = {};
    m_state = Running;
    const quint64 generation = ++m_generation;
    m_worker = workerPool().take(m_target);
    m_worker->post([this, sql, params, generation](BackgroundConnection& own) { run(own, sql, params, generation); });
}

void BackgroundQuery::run(BackgroundConnection& own, const QString& sql, const Params& params, quint64 generation)
{
    State state = Done;
    QString error;
    GridRows rows;
    try {
        const auto open = [&] {
            own = {};
            if (m_engine == Engine::Sqlite) {
                own.db = Db::openSqlite(m_file);
                own.db->execStored(QStringLiteral("PRAGMA query_only = 1"));
            } else {
                own.db = Db::openPostgres(m_server);
                own.db->execStored(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
            }
        };
        const bool kept = own.db != nullptr;
        if (!kept)
            open();
        qint64 pid = 0;
        if (m_engine == Engine::Postgres) {
            // A kept connection serves only while its server still answers (a restart, a
            // catalog dropped and made again).
            try {
                pid = own.db->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            } catch (const Error&) {
                if (!kept)
                    throw;
                open();
                pid = own.db->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            }
        }
        {
            QMutexLocker lock(&m_lock);
            if (m_engine == Engine::Sqlite) {
                const QVariant h = own.db->handle().driver()->handle();
                if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                    m_sqlite = *static_cast<sqlite3* const*>(h.data());
            } else {
                m_backendPid = pid;
            }
        }
        // Whatever ends the read, cancel() must not reach the connection once it closes.
        struct Forget
        {
            BackgroundQuery* q;
            ~Forget()
            {
                QMutexLocker lock(&q->m_lock);
                q->m_sqlite = nullptr;
                q->m_backendPid = 0;
            }
        } forget{this};
        if (m_cancel)
            throw Stopped{};
        QMetaObject::invokeMethod(this, [this, generation] {
            if (generation == m_generation)
                emit started();
        }, Qt::QueuedConnection);
        QElapsedTimer since;
        since.start();
        rows = readGridRows(*own.db, sql, params, [&](int n) {
            m_rowsRead = n;
            if (m_cancel)
                throw Stopped{};
            if (since.elapsed() >= kProgressMsecs) {
                since.restart();
                QMetaObject::invokeMethod(this, [this, generation, n] {
                    if (generation == m_generation)
                        emit progress(n);
                }, Qt::QueuedConnection);
            }
        }, true);
        if (m_cancel)
            throw Stopped{};
    } catch (const Stopped&) {
        state = Cancelled;
    } catch (const Error& e) {
        // A statement stopped by the cancel fails with the driver's "interrupted" or
        // "canceling statement"; that is the cancel, not a failure.
        state = m_cancel ? Cancelled : Failed;
        error = e.text();
    } catch (const std::exception& e) {
        state = m_cancel ? Cancelled : Failed;
        error = QString::fromLocal8Bit(e.what());
    }
    // A cancel may still be on its way to a connection that was stopped: it is not kept.
    // Nor is one to an SQLite file, which opens at little cost, and whose idle reader would
    // keep the maintenance from taking the file for itself.
    if (state != Done || m_engine == Engine::Sqlite)
        own = {};
    if (state == Done) {
        QMutexLocker lock(&m_lock);
        m_pending = std::move(rows);
    }
    QMetaObject::invokeMethod(this, [this, generation, state, error] {
        workerFinished(generation, int(state), error);
    }, Qt::QueuedConnection);
}

void BackgroundQuery::workerFinished(quint64 generation, int state, const QString& error)
{
    if (generation != m_generation || !m_worker)
        return;     // a read that was replaced or stopped
    m_worker->waitIdle(-1);
    workerPool().giveBack(std::exchange(m_worker, nullptr));
    m_cancelAgain.stop();
    m_state = State(state);
    m_error = m_state == Failed ? error : QString();
    {
        QMutexLocker lock(&m_lock);
        if (m_state == Done)
            m_result = std::move(m_pending);
        m_pending = {};
    }
    emit finished();
}

void BackgroundQuery::cancel()
{
    if (m_state != Running)
        return;
    m_cancel = true;
    sendCancel();
    m_cancelAgain.start();
}

void BackgroundQuery::sendCancel()
{
    QMutexLocker lock(&m_lock);
    if (m_sqlite) {
        sqlite3_interrupt(m_sqlite);
    } else if (m_backendPid != 0) {
        try {
            m_db.scalar(QStringLiteral("SELECT pg_cancel_backend(:pid)"), {{":pid", m_backendPid}});
        } catch (const Error&) {
            // The caller's connection cannot send it now (a failed transaction); the next
            // attempt or the check between rows stops the read.
        }
    }
}

void BackgroundQuery::stopWorker()
{
    if (!m_worker)
        return;
    m_cancel = true;
    sendCancel();
    while (!m_worker->waitIdle(kCancelAgainMsecs))
        sendCancel();
    workerPool().giveBack(std::exchange(m_worker, nullptr));
    m_cancelAgain.stop();
    QMutexLocker lock(&m_lock);
    m_pending = {};
}

GridRows BackgroundQuery::takeResult()
{
    return std::exchange(m_result, GridRows{});
}

} // namespace core
