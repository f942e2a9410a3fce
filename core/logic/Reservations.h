// The reservation check run on the boards' ticks: reserving tables ahead and voiding missed reservations.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/RoomStatus.h"

#include <QDateTime>

namespace core {

// The two options the reservation check reads, named after their columns.
struct ReservationOptions
{
    Money OrderHour;          // hours before a reservation's time its tables are reserved
    Money orderOverMinuter;   // minutes after it that an unarrived reservation is voided
};

// Reserves the tables of reservations coming due, frees the tables of reservations whose
// guests did not come and voids those reservations. `scanRunning` is the program's re-entry
// flag: a check started from a timer or a nested screen while one runs returns at once.
// `now` is the server's time. Runs outside any transaction: each placement and each release
// is its own, so a table another station took meanwhile is skipped and retried next time.
void CheckReservations(Db& db, const ReservationOptions& opts, bool& scanRunning, const QDateTime& now,
                       const RoomStatusOptions& mode = RoomStatusOptions::backOffice());
void CheckReservations(Db& db, const ReservationOptions& opts, bool& scanRunning,
                       const RoomStatusOptions& mode = RoomStatusOptions::backOffice());

// Modes of the alerts window.
enum AlertMode : int {
    AlertDuplicateDishes = 0,
    AlertReservationConflicts = 1,
};

// What the alerts window lists: dishes whose code is used twice, and reservation conflicts.
struct AlertLists
{
    Rows duplicateDishes;   // C_ID, C_Name, JianPin
    Rows conflicts;         // MDTime, R_ID, orderDate, NowStatus, Remark, BNo
};

AlertLists readAlerts(Db& db);
// Whether the window has something to show in this mode.
bool HasAlerts(const AlertLists& lists, int mode);
// Closing the window forgets the conflicts; a conflict that still exists is written again
// by the next reservation check.
void clearConflicts(Db& db);

} // namespace core
