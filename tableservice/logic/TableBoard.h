// The table board's data and rules: its cells, shared parties, legend, colours, filters, popup items, command rights and the clearing of a table.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/RoomStatus.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <array>
#include <optional>

namespace tableservice {

// One cell of a board. For a shared party the same record holds: R_ID the host table,
// TName its table card, TZContent the host's name, iType and BNo the party's bill, GR_ID its
// sub-table code ("5-B").
struct TRoomStatus
{
    QString R_ID;
    QString TName;
    QString TZContent;
    int iType = 0;
    QString BNo;
    qint64 TAut_ID = 0;
    bool isMessage = false;
    bool isCheck = false;
    bool isFCheck = false;
    bool isMorning = false;
    bool isMoveGo = false;
    bool isLock = false;
    bool isClear = false;
    bool isGroup = false;
    QString MNum;
    QString GR_ID;

    friend bool operator==(const TRoomStatus&, const TRoomStatus&) = default;

    // What a command acting on this cell saw of its table.
    core::SeenTable seen() const { return {iType, BNo, false}; }
};

inline constexpr int kBoardStates = 8;

// Which tables the board shows; each filter replaces the one before.
struct BoardFilter
{
    enum class Kind { All, RoomType, State };
    Kind kind = Kind::All;
    qint64 typeKey = 0;   // Aut_ID of B_CRoomType
    int state = 0;

    static BoardFilter all() { return {}; }
    static BoardFilter byType(qint64 key) { return {Kind::RoomType, key, 0}; }
    static BoardFilter byState(int s) { return {Kind::State, 0, s}; }
};

// The board query: the tables passing the filter in code order, with their type's name.
QList<TRoomStatus> loadRoomCells(core::Db& db, const BoardFilter& filter = {});
// The tables the board shows under `filter`, every column with the kind's name, for the
// board's print (dataset "Query").
core::Rows loadBoardPrintTables(core::Db& db, const BoardFilter& filter);
// Whether the floor holds any table at all (a board has nothing to show without one).
bool floorHasTables(core::Db& db);
// The open shared parties of a table, in the order they sat down.
QList<TRoomStatus> loadSharedCells(core::Db& db, const QString& R_ID);

struct RoomType
{
    qint64 key = 0;
    QString name;   // TName
};
// The table types in their code order (the board's tabs after "全部").
QList<RoomType> loadRoomTypes(core::Db& db);
// The type whose name equals the trimmed tab text.
std::optional<qint64> RoomTypeByName(core::Db& db, const QString& tabText);
// A type tab's caption: the name right-aligned in ten places.
QString roomTypeTabText(const QString& name);

// The legend: one caption per state, "25%", and "%" alone for a share that rounds to 0.
QString shareCaption(int count, int total);
// Shares over every table of the floor, whatever the board's filter. With the cells of the
// whole floor at hand no second query is needed.
std::array<QString, kBoardStates> LegendShares(core::Db& db);
std::array<QString, kBoardStates> LegendShares(const QList<TRoomStatus>& wholeFloor);
// The legend panels' names from left to right, and the state each one stands for.
struct LegendPanel
{
    int state;
    const char* caption;
};
const std::array<LegendPanel, kBoardStates>& legendPanels();
// "P1" .. "P8": the RoomColor row of a state.
QString colorPanelName(int state);

// The colour of each state (index state-1) as Windows colour values: a row's UColor when
// it is set, else its DColor, the rows taken in their stored order for P1 .. P8.
std::array<int, kBoardStates> LoadRoomColors(core::Db& db);
// Keeps a colour chosen by the user for one legend panel.
void storeRoomColor(core::Db& db, const QString& panelName, int color);

// The chosen table as one refresh of its board read it (see loadBoardView): what its panes
// show, in the shapes of the readers of one pane (loadRoomInfo, loadSharedCells,
// loadCellBill, loadBillLines), read in the same statement as the cells.
struct ChosenTableView
{
    QString R_ID;
    std::optional<core::Row> info;
    QList<TRoomStatus> parties;
    // Whether the refresh read the bill of this number: the one the table's cell names and
    // its open parties' are read; for another number the caller reads it apart.
    bool holdsBill(const QString& BNo) const { return !BNo.isEmpty() && billNos.contains(BNo); }
    std::optional<core::Row> bill(const QString& BNo) const;
    core::Rows lines(qint64 billKey) const { return billLines.value(billKey); }

    QStringList billNos;
    QHash<QString, core::Row> bills;            // the first of each number, by key order
    QHash<qint64, core::Rows> billLines;        // by bill key
};

// One refresh of a board: the cells passing the filter, the legend's shares over the whole
// floor and, when `chosenR_ID` names a table among those cells, what its panes show (its
// bill the one its cell names). One statement however many panes the board shows: the
// board query, with the chosen table's panes and, on a filtered board, the floor's count of
// each state riding in it.
struct BoardView
{
    QList<TRoomStatus> cells;
    std::array<QString, kBoardStates> shares;
    std::optional<ChosenTableView> chosen;   // set when the table asked for is on the board
};
BoardView loadBoardView(core::Db& db, const BoardFilter& filter, const QString& chosenR_ID = {});

// The table information panel "房台信息" of one table (type, code, name, guests, way and
// the way's fees); nullopt when the table is gone.
std::optional<core::Row> loadRoomInfo(core::Db& db, const QString& R_ID);
// The bill a cell shows (with its Total) and its lines with their Amount (none when the
// cell has no bill).
std::optional<core::Row> loadCellBill(core::Db& db, const QString& BNo);
core::Rows loadBillLines(core::Db& db, qint64 billKey);
// Every column of a bill's lines in the order they were written.
core::Rows loadAllBillLines(core::Db& db, qint64 billKey);

// The commands of the board.
enum class BoardCommand {
    Open,               // "开单" button, "开台", "开单", a double click
    Order,              // "点菜"
    NotifyKitchen,      // "知会厨部" / "知会厨房"
    FollowUp,           // "跟单"
    Checkout,           // "结账"
    Clear,              // "清台"
    CancelReservation,  // "取消预订"
    Preview,            // "预览"
    Print,              // "打印"
};
// The right bit a command needs in the board's mask (0: none).
int commandRight(BoardCommand command);
// Whether a command acts on a table in this state (the states its button serves).
bool commandServesState(BoardCommand command, int state);

// Which popup items a cell shows.
struct PopupItems
{
    bool open = false;         // 开台
    bool order = false;        // 点菜
    bool bill = false;         // 开单
    bool notify = false;       // 知会厨房
    bool checkout = false;     // 结账
    bool clear = false;        // 清台
    bool cancelReservation = false;   // 取消预订
    bool separator = false;    // before 清台 on a shared cell
};
PopupItems tablePopup(int state);
PopupItems sharedPopup(int state);

// How a double click or "开单" enters a table: the opening first for a free table, then its
// bill for a table in use (read again, since the opening changed it), the arrival for a
// reserved one.
bool entersByOpening(int state);        // 1
bool entersByTableBill(int state);      // 2, 4, 5, 6, 7
bool entersByArrival(int state);        // 3
bool sharedEntersBill(int state);       // 2, 4 .. 7

// Clearing a table that the board showed as `cell`.
enum class ClearStep {
    ClearAtOnce,        // checked out: the bill is taken off the table
    AskFirst,           // opened without lines: message 1100 asks
    SharedPartiesOpen,  // opened with shared parties still at the table: message 1101
    Nothing,            // no clearing in this state
};
ClearStep clearStep(core::Db& db, const TRoomStatus& cell);

// Clears the table as the board showed it, in one transaction. An opened table loses its
// bill only while that bill has no lines in the database (an order saved meanwhile by
// another station is never thrown away); the bill's XFRoom rows go with it. A checked-out
// table keeps its closed bill. A change of the table since the board read it throws
// ConflictError and nothing is changed.
void clearTable(core::Db& db, const TRoomStatus& cell);
// Clears one shared party (`party` a shared cell, `host` the host table as the board showed
// it). The party's bill is not left open: an open one without lines is removed with its
// XFRoom rows, one with lines is refused; a paid one stays as it is.
void clearSharedParty(core::Db& db, const TRoomStatus& party, const TRoomStatus& host);
// "取消预订": the reservation leaves the table and is voided.
void cancelReservation(core::Db& db, const TRoomStatus& cell);

} // namespace tableservice
