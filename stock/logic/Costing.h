// Costing the sold dishes: closed bills exploded through their recipes into material rows, the materials taken off the kitchens' stores, and each line's unit cost written.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class QThread;

namespace stock {

inline constexpr int kTagCosting = 9008;

// Data that keeps the bills from being costed, one row per dish, sold unit and fault, with
// the fields C_ID, CC_Name, Unit, DepCName, S_ID, S_Name and Reason: a dish with a recipe
// or kept in stock whose kitchen department has no store (or the store no code), and a
// recipe line whose unit is not one of its material's units (or has no rate).
core::Rows incompleteCostingData(core::Db& db);

// The keys of the bills waiting to be costed (closed, not merged or voided, not costed),
// in key order.
QList<qint64> billsToCost(core::Db& db);

struct CostedBills
{
    int bills = 0;          // bills costed now (others were reopened or costed elsewhere)
    int rows = 0;           // material rows written
    core::Rows incomplete;  // when not empty, nothing of the batch was written
};

// Costs the bills of `bills` in one transaction. Each bill is taken by compare-and-set
// (closed, not kind 1, not costed), so a bill reopened, voided or costed by another
// station since it was selected is left alone. Its lines (set-meal headers aside) are
// exploded into tmpBOMStore, the materials taken off the stores by atomic decrements and
// the line costs written; a line still without a cost gets the dish's cost price by its
// unit. When data of these bills turned incomplete since the check, nothing is written
// and the rows say why.
CostedBills costBills(core::Db& db, const QList<qint64>& bills);

// Takes off stock the material rows that are written but not yet deducted (isCal 0), up
// to `limit` of them in one transaction, each claimed by compare-and-set so that it is
// deducted once whoever else runs; their lines' costs are written again. Answers the rows
// deducted; `seen` is told how many were looked at (0: none was left).
int deductPendingRows(core::Db& db, int limit, int* seen = nullptr);

struct CostingProgress
{
    int done = 0;        // bills (or pending rows) of the run handled
    int total = 0;
    int rowsDone = 0;    // rows of the batch in hand
    int rowsTotal = 0;
};

struct CostingOutcome
{
    enum State { Done, Incomplete, Cancelled, Failed };
    State state = Done;
    int bills = 0;
    int rows = 0;            // material rows written by the run
    int pendingRows = 0;     // rows of earlier runs deducted now
    core::Rows incomplete;   // Incomplete: why
    QString error;           // Failed: the database's reason
};

// The whole run on `db`: the check over every bill to cost before anything is written,
// rows left undeducted by earlier runs, then the bills in short batches, each its own
// transaction, so front desks keep saving meanwhile and a stopped run leaves whole bills.
// `progress` is told after each batch; `cancel` is looked at between batches.
CostingOutcome costSales(core::Db& db, const std::function<void(const CostingProgress&)>& progress = {},
                         const std::atomic<bool>* cancel = nullptr, int batchBills = 1000);

// The run in a worker thread on a connection of its own to the caller's catalog, which
// may write (the background readers' connections may not). Signals arrive on the thread
// that made the object.
class CostingRun : public QObject
{
    Q_OBJECT
public:
    explicit CostingRun(core::Db& db, QObject* parent = nullptr);
    ~CostingRun() override;

    void start();
    // Stops after the batch in hand, which is kept whole.
    void cancel() { m_cancel = true; }
    bool isRunning() const { return m_thread != nullptr; }
    // Waits for the worker to end (after cancel()); outcome() is then set, and finished()
    // is not emitted.
    void wait();
    const CostingOutcome& outcome() const { return m_outcome; }

signals:
    void progress(const stock::CostingProgress& p);
    void finished();

private:
    void workerEnded();

    core::Engine m_engine;
    QString m_file;
    core::ServerAddress m_server;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    CostingOutcome m_ended;       // written by the worker before it ends
    CostingOutcome m_outcome;
};

} // namespace stock

Q_DECLARE_METATYPE(stock::CostingProgress)
