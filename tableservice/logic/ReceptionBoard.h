// The reception board's data and rules: every table's reservation status in a day's time window, the legend, the window's reservations with their colours and filters, the pre-ordered dishes, and "取消预定".
#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"
#include "tableservice/logic/TableBoard.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <array>
#include <optional>

namespace tableservice {

// Reservation statuses of a table in the window, as the board colours them.
enum ReceptionStatus : int {
    ReceptionFree = 1,        // 空台
    ReceptionOpened = 2,      // 已开台
    ReceptionBooked = 3,      // 预订
    ReceptionPlaced = 4,      // 已安排
    ReceptionExpired = 5,     // 已过期
    ReceptionCancelled = 6,   // 已取消
    ReceptionFinished = 7,    // 完成
};
inline constexpr int kReceptionStates = 7;

// The board's window: the chosen day from the begin time to the end time.
struct ReceptionWindow
{
    QDateTime from;
    QDateTime to;
};
ReceptionWindow receptionWindow(const QDate& day, const QTime& begin, const QTime& end);

// One cell per table in code order (the filter keeps a type; a state filter is not offered
// here): TName the type's name, TZContent empty, iType the table's status in the window (1
// when it has none), BNo the reservation's CNo, MNum its seats. A table with exactly one
// reservation row in the window takes that row's status; one whose guests arrived in the
// window shows 7 with that reservation, whatever else it holds; any other, two or more
// rows, counts as free.
QList<TRoomStatus> loadReservationCells(core::Db& db, const ReceptionWindow& window, const BoardFilter& filter = {});

// The legend panels from left to right: 空台, 已开台, 预订, 已安排, 已取消, 完成, 已过期.
const std::array<LegendPanel, kReceptionStates>& receptionLegendPanels();

// Whether a double click on a cell opens its reservation (statuses 2, 3, 4 and 6).
bool cellOpensReservation(int status);

// "【预订单】": the reservations due in the window (refund rows are none).
core::Rows loadReservationList(core::Db& db, const ReceptionWindow& window);
enum class ReservationListFilter {
    All,        // 全部
    Placed,     // 安排: Status 1
    Void,       // 作废: Status 2 or 3
    Unplaced,   // 未安排: Status 0
};
core::Rows filterReservationList(const core::Rows& rows, ReservationListFilter filter);
// The text colour of a reservation in the list as 0xRRGGBB: unplaced red, placed blue,
// void green; one whose guests arrived black, whatever its status.
int reservationTextColor(const core::Row& reservation);
// "定位客人": the first reservation whose guest is `name` (letter case aside), or -1.
int findReservationByGuest(const core::Rows& rows, const QString& name);
// The reservation of a cell's CNo in the list.
std::optional<core::Row> reservationOfCell(const core::Rows& rows, const QString& CNo);

// "【订菜清单】": the window's pre-ordered dishes summed by code, name, unit and notes (IAmount).
core::Rows loadReservationMenu(core::Db& db, const ReceptionWindow& window);

// "取消预定" (right 8 of the board): only a reservation not yet placed on its tables is
// voided here. False (nothing changed) for one in any other state as the list showed it; a
// reservation placed or seated by another station since the list was read is refused.
bool cancelUnplacedReservation(core::Db& db, const core::Row& reservation, int mask,
                               core::ProgramKind program = core::ProgramKind::Corvane);

} // namespace tableservice
