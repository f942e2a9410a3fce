// A statement read on a second, read-only connection in a worker thread, so a long list (a year of bills) never freezes a window; cancellable while it runs.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

struct sqlite3;

namespace core {

class BackgroundWorker;
struct BackgroundConnection;

// Reads the rows of one statement at a time for a grid. The worker reads on its own connection
// to the caller's catalog (on SQLite the same file, on PostgreSQL the same server and
// catalog), made read-only, so nothing the statement says can write; it sees what is
// committed, not the caller's open transaction. Signals arrive on the thread that made the
// object, where its owner reads the result.
//
// A few worker threads are kept between reads for any query object of the process, and on
// PostgreSQL their connections too, since opening one costs about as much as a short
// report: a read that ends well leaves it for the next, a cancelled or failed one closes it,
// and a kept one is checked before it serves. The last ones close as the application ends.
//
//     auto* q = new BackgroundQuery(db, this);
//     connect(q, &BackgroundQuery::finished, this, [=] {
//         if (q->state() == BackgroundQuery::Done) grid->setReadRows(q->takeResult());
//     });
//     q->start(sql, params);
//
// cancel() stops the statement inside the database: sqlite3_interrupt on SQLite,
// pg_cancel_backend through the caller's connection on PostgreSQL; it is sent again until
// the worker has stopped, so a statement that had not yet reached the server when the
// first one went is stopped too. Destroying a running query cancels it and waits.
class BackgroundQuery : public QObject
{
    Q_OBJECT
public:
    enum State { Idle, Running, Done, Cancelled, Failed };

    explicit BackgroundQuery(Db& db, QObject* parent = nullptr);
    ~BackgroundQuery() override;

    // Starts reading; a query already running is cancelled first and its result dropped.
    void start(const QString& sql, const Params& params = {});
    void cancel();

    State state() const { return m_state; }
    bool isRunning() const { return m_state == Running; }
    int rowsRead() const { return m_rowsRead.load(); }
    // The rows of a finished read (Done); empty otherwise.
    GridRows takeResult();
    // Why the read failed (Failed).
    QString errorText() const { return m_error; }

signals:
    // The statement has gone to the database.
    void started();
    // Rows read so far, a few times a second while rows come in.
    void progress(int rows);
    // Done, cancelled or failed: see state().
    void finished();

private:
    void run(BackgroundConnection& own, const QString& sql, const Params& params, quint64 generation);
    void workerFinished(quint64 generation, int state, const QString& error);
    void sendCancel();
    void stopWorker();

    Db& m_db;
    Engine m_engine;
    QString m_file;                 // SQLite
    ServerAddress m_server;         // PostgreSQL
    QString m_target;               // which kept workers may serve
    State m_state = Idle;
    QString m_error;
    GridRows m_result;
    std::shared_ptr<BackgroundWorker> m_worker;   // while a read runs
    quint64 m_generation = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_rowsRead{0};
    QTimer m_cancelAgain;

    // What cancel() reaches while the worker's connection is open.
    QMutex m_lock;
    sqlite3* m_sqlite = nullptr;
    qint64 m_backendPid = 0;
    GridRows m_pending;             // the worker's rows, handed over under the lock
};

} // namespace core
