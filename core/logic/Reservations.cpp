#include "core/logic/Reservations.h"

namespace core {

namespace {

// Clears the re-entry flag however the check ends.
struct ScanFlag
{
    bool& running;
    ~ScanFlag() { running = false; }
};

qint64 wholeSeconds(Money amount, qint64 secondsPerUnit)
{
    return (amount * secondsPerUnit).raw() / Money::Scale;
}

// Reservation rows that are no deposit refunds, still waiting for their guests.
const QString kWaiting = QStringLiteral("(o.IOType <> -1 OR o.IOType IS NULL) AND COALESCE(o.isFinish, 0) = 0");

} // namespace

void CheckReservations(Db& db, const ReservationOptions& opts, bool& scanRunning,
                       const RoomStatusOptions& mode)
{
    CheckReservations(db, opts, scanRunning, db.serverNow(), mode);
}

void CheckReservations(Db& db, const ReservationOptions& opts, bool& scanRunning, const QDateTime& now,
                       const RoomStatusOptions& mode)
{
    if (scanRunning)
        return;
    scanRunning = true;
    const ScanFlag flag{scanRunning};

    const QDateTime dayStart(now.date(), QTime(0, 0));
    const QDateTime dueUntil = now.addSecs(wholeSeconds(opts.OrderHour, 3600));
    const QDateTime expiredBy = now.addSecs(-wholeSeconds(opts.orderOverMinuter, 60));

    // Reserve the tables of reservations coming due. A table in use only records a
    // conflict, and the reservation stays unplaced to be tried again on the next check.
    const Rows due = db.query(QStringLiteral("SELECT o.Aut_ID, r.R_ID FROM C_Order o "
                                             "JOIN C_OrderRoom r ON r.C_OrderAut_ID = o.Aut_ID "
                                             "WHERE %1 AND r.R_ID IS NOT NULL AND r.R_ID <> '' "
                                             "AND o.Status = 0 AND o.DDate >= :from AND o.DDate <= :until "
                                             "ORDER BY o.DDate, o.Aut_ID, r.Aut_ID")
                                  .arg(kWaiting),
                              {{":from", dayStart}, {":until", dueUntil}});
    for (const Row& r : due) {
        try {
            // The scan read the reservation, not the table: a reservation takes only a table
            // that SetRoomStatus itself finds free, and only while it stays so.
            SetRoomStatus(db, r.text(QStringLiteral("R_ID")), KindState, RoomReserved,
                          QString::number(r.integer(QStringLiteral("Aut_ID"))), SeenTable::nothing(), mode);
        } catch (const ConflictError&) {
            // another station placed or opened it meanwhile
        }
    }

    // Free the tables of reservations whose guests did not come: only a table that still
    // holds this reservation. One that a walk-in party was given meanwhile keeps its bill.
    const Rows expired = db.query(QStringLiteral("SELECT o.Aut_ID, r.R_ID FROM C_Order o "
                                                 "JOIN C_OrderRoom r ON r.C_OrderAut_ID = o.Aut_ID "
                                                 "WHERE %1 AND o.Status = 1 AND o.DDate <= :limit "
                                                 "ORDER BY o.DDate, o.Aut_ID, r.Aut_ID")
                                      .arg(kWaiting),
                                  {{":limit", expiredBy}});
    for (const Row& r : expired) {
        const QString key = QString::number(r.integer(QStringLiteral("Aut_ID")));
        try {
            SetRoomStatus(db, r.text(QStringLiteral("R_ID")), KindState, RoomFree, QString(),
                          SeenTable{RoomReserved, key}, mode);
        } catch (const ConflictError&) {
            // the table serves someone else now
        }
    }

    db.exec(QStringLiteral("UPDATE C_Order SET Status = 3 "
                           "WHERE (IOType <> -1 OR IOType IS NULL) AND COALESCE(isFinish, 0) = 0 "
                           "AND Status = 1 AND DDate <= :limit"),
            {{":limit", expiredBy}});
}

AlertLists readAlerts(Db& db)
{
    AlertLists lists;
    lists.duplicateDishes = db.query(QStringLiteral("SELECT C_ID, C_Name, JianPin FROM B_ChuPin "
                                                    "WHERE C_ID IN (SELECT C_ID FROM B_ChuPin "
                                                    "GROUP BY C_ID HAVING COUNT(*) > 1) "
                                                    "ORDER BY C_ID, Aut_ID"));
    lists.conflicts = db.query(QStringLiteral("SELECT MDTime, R_ID, orderDate, NowStatus, Remark, BNo "
                                              "FROM tmp_MDRoom ORDER BY MDTime, Aut_ID"));
    return lists;
}

bool HasAlerts(const AlertLists& lists, int mode)
{
    switch (mode) {
    case AlertDuplicateDishes:
        return !lists.duplicateDishes.isEmpty();
    case AlertReservationConflicts:
        return !lists.conflicts.isEmpty();
    default:
        return false;
    }
}

void clearConflicts(Db& db)
{
    db.exec(QStringLiteral("DELETE FROM tmp_MDRoom"));
}

} // namespace core
