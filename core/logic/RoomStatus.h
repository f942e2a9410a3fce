// The table-state machine of B_CRoom: states, the changes allowed between them, compare-and-set writes.
#pragma once
#include "core/logic/Db.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

namespace core {

// Table states kept in B_CRoom.iType.
enum RoomState : int {
    RoomNoState = 0,      // the kinds other than KindState move no state
    RoomFree = 1,         // 空台
    RoomOpened = 2,       // 已开台
    RoomReserved = 3,     // 预订 (BNo holds the reservation key)
    RoomOrdered = 4,      // 已点菜
    RoomServed = 5,       // 菜上齐
    RoomCheckedOut = 6,   // 已结账
    RoomBanquetSide = 7,  // 开席
    RoomBillAsked = 8,    // 买单
};

// Kinds of change SetRoomStatus makes: 0 moves the state, 11 clears a bill from the table,
// the others set one status flag.
enum RoomStatusKind : int {
    KindState = 0,
    KindChecked = 1,
    KindFChecked = 2,
    KindMorningOn = 5,
    KindMorningOff = 6,
    KindMessage = 7,
    KindMoveGoOn = 9,
    KindMoveGoOff = 10,
    KindClear = 11,
    KindLockOn = 12,
    KindLockOff = 13,
    KindClearFlagOn = 14,
    KindClearFlagOff = 15,
};

// The program's flavour of the state machine. The front desk's touch board is refreshed by
// its own callers and shows no conflict window; it also closes a shared table's party
// without waiting for the other parties.
struct RoomStatusOptions
{
    // State 6 on a sub-bill leaves the table's state while another party is still open.
    bool waitForOtherParties = true;
    // A placement on a table in use asks for the conflict window.
    bool showConflicts = true;
    // Open boards are told which table changed.
    bool redrawBoards = true;

    static RoomStatusOptions backOffice() { return {}; }
    static RoomStatusOptions frontDesk() { return {false, false, false}; }
};

// What a caller saw of a table when it decided on the change (the board's cell, the bill
// it opened). When the row no longer looks like this, another station got there first.
// A caller that read nothing of the table says so with SeenTable::nothing(): then only
// what SetRoomStatus reads itself is compared, and two stations opening one table from
// a stale board would both be let through.
struct SeenTable
{
    int iType = RoomFree;
    QString bno;
    bool nothingSeen = false;

    static SeenTable nothing() { return {RoomNoState, QString(), true}; }
};

// Moves the table `rid` as `kind` says; `state` counts only for KindState (RoomNoState
// otherwise), `bno` is the bill (RoomReserved: the reservation key). Runs inside the
// caller's transaction, so its writes commit or roll back with the caller's; called alone
// (a board's single command) it keeps its own few writes together the same way. Every
// write to the table row is a compare-and-set on the state it read: a table changed
// meanwhile by another station, or one that no longer looks like `seen`, throws
// ConflictError and the whole transaction is lost. A table code that no row carries
// changes nothing (and throws ConflictError when the caller saw one).
void SetRoomStatus(Db& db, const QString& rid, RoomStatusKind kind, RoomState state, const QString& bno,
                   const SeenTable& seen, const RoomStatusOptions& opts = RoomStatusOptions::backOffice());

// Moves the table to state 5 once nothing of the open bill `billId` is left to serve.
void MarkTableServed(Db& db, const QString& rid, const QString& bno, qint64 billId,
                     const RoomStatusOptions& opts = RoomStatusOptions::backOffice());

// Tells open boards that tables changed. The state machine runs inside its caller's
// transaction, so the news is held and delivered from the event loop, after the caller's
// handler has committed (or rolled back: a board that reloads then shows the truth either
// way). Calls from other threads are delivered on the application's thread.
class BoardNotifier : public QObject
{
    Q_OBJECT
public:
    static BoardNotifier& instance();

    // Queue a redraw for this table (coalesced until delivered).
    void tableChanged(const QString& tableCode);
    // Queue the alerts window in this mode (1 = reservation conflicts).
    void alertsWanted(int mode);
    // Deliver what is queued now; a caller that has just committed may call it.
    void flush();

signals:
    void boardChanged(const QString& tableCode);
    void alertsRequested(int mode);

private:
    BoardNotifier();
    void schedule();

    QMutex m_lock;
    QList<QString> m_tables;
    QSet<int> m_alertModes;
    bool m_scheduled = false;
};

} // namespace core
