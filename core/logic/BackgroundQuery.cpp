#include "core/logic/BackgroundQuery.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

namespace core {

namespace {

// Thrown from the row hook to stop reading once a cancel came between two rows.
struct Stopped
{
};

constexpr int kProgressMsecs = 200;
constexpr int kCancelAgainMsecs = 200;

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
    m_thread = QThread::create([this, sql, params, generation] { run(sql, params, generation); });
    m_thread->setObjectName(QStringLiteral("BackgroundQuery"));
    m_thread->start();
}

void BackgroundQuery::run(const QString& sql, const Params& params, quint64 generation)
{
    State state = Done;
    QString error;
    GridRows rows;
    try {
        std::unique_ptr<Db> own = m_engine == Engine::Sqlite ? Db::openSqlite(m_file) : Db::openPostgres(m_server);
        if (m_engine == Engine::Sqlite)
            own->execStored(QStringLiteral("PRAGMA query_only = 1"));
        else
            own->execStored(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        {
            QMutexLocker lock(&m_lock);
            if (m_engine == Engine::Sqlite) {
                const QVariant h = own->handle().driver()->handle();
                if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                    m_sqlite = *static_cast<sqlite3* const*>(h.data());
            } else {
                m_backendPid = own->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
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
        rows = readGridRows(*own, sql, params, [&](int n) {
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
    if (generation != m_generation || !m_thread)
        return;     // a read that was replaced or stopped
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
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
    if (!m_thread)
        return;
    m_cancel = true;
    sendCancel();
    while (!m_thread->wait(kCancelAgainMsecs))
        sendCancel();
    delete m_thread;
    m_thread = nullptr;
    m_cancelAgain.stop();
    QMutexLocker lock(&m_lock);
    m_pending = {};
}

GridRows BackgroundQuery::takeResult()
{
    return std::exchange(m_result, GridRows{});
}

} // namespace core
