// A table's state on the floor (B_CRoom): its named states, reading its row, and the one state machine that changes it.
#pragma once
#include "core/logic/Db.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <span>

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

// States callers test together. In SQL they go in as roomStatesSql(kTableInUse), so a filter
// names them ("iType IN (%1)") and never spells the numbers.
// A table serving a bill of its own (a move may join it).
inline constexpr RoomState kTableInUse[] = {RoomOpened, RoomOrdered, RoomServed, RoomCheckedOut};
// A table whose bill has dishes ordered (the checkout may ask for the bill first).
inline constexpr RoomState kTableOrdered[] = {RoomOrdered, RoomServed, RoomCheckedOut};

// Whether `iType` is one of `states`.
bool isRoomStateIn(int iType, std::span<const RoomState> states);
// "2, 4, 5, 6": the numbers of `states` for an IN list of SQL written in code.
QString roomStatesSql(std::span<const RoomState> states);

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

// A table's row of B_CRoom with its kind's name (B_CRoomType.TName).
struct TableRow
{
    bool found = false;     // false: no row carries the code; everything else is empty
    qint64 id = 0;          // Aut_ID
    QString R_ID;
    QString TZContent;
    qint64 TAut_ID = 0;     // the kind
    QString TName;
    qint64 fAut_ID = 0;
    int MNum = 0;
    int iType = RoomNoState;
    QString BNo;
    bool isGroup = false;
    QString GR_ID;

    // What a caller saw of the table, to hand to SetRoomStatus.
    SeenTable seen() const { return {iType, BNo, false}; }
};

// The table `rid`. Codes are not unique in B_CRoom; the first row carrying the code (by
// Aut_ID) is the table. Inside a save, read it inside the save's transaction.
TableRow readTable(Db& db, const QString& rid);
// The table the bill `bno` stands on (its first row by Aut_ID), or found == false.
TableRow readTableOfBill(Db& db, const QString& bno);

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

// Moves the open bill `billId` from state 4 to 5 once nothing of it is left to serve (a set
// meal counts by its members). It takes the bill first and reads the lines and the table
// after; a table or party in another state, or holding another bill, is left alone.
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
