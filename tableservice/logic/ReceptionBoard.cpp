/*
 * Reads reservations that fall in a time window of one day and turns them into table cells, lists,
 * colours and dish totals for a board. The window comes from receptionWindow and is passed to the
 * loaders, whose queries include both of its ends. The filter, colour and lookup functions work on
 * rows already loaded and don't touch the database. A cell carries its reservation's number in
 * BNo, which reservationOfCell matches against the loaded list. The one write voids an unplaced
 * reservation and checks its state again in the UPDATE.
 */
#include "tableservice/logic/ReceptionBoard.h"

#include "core/logic/Rights.h"

#include <QMap>

namespace tableservice {

using core::Db;
using core::Row;
using core::Rows;

namespace {

// The NULL test is needed because in SQL a NULL IOType compared with -1 gives NULL, which would
// drop ordinary reservations. Queries using it must alias C_Order as o.
const QString kNotRefund = QStringLiteral("(o.IOType IS NULL OR o.IOType <> -1)");

struct WindowStatus
{
    // 0 means that no row was chosen for the table; loadReservationCells turns it into
    // ReceptionFree.
    int status = 0;
    QString CNo;
};

} // namespace

ReceptionWindow receptionWindow(const QDate& day, const QTime& begin, const QTime& end)
{
    return {QDateTime(day, begin), QDateTime(day, end)};
}

QList<TRoomStatus> loadReservationCells(Db& db, const ReceptionWindow& window, const BoardFilter& filter)
{
    QMap<QString, QList<WindowStatus>> rows;
    // The order by CNo carries over into each table's list, so the first finished entry found
    // below is the one with the lowest number.
    for (const Row& r : db.query(QStringLiteral("SELECT IType, CNo, R_ID FROM vwm_StatusRoom "
                                                "WHERE DDate >= :from AND DDate <= :to ORDER BY CNo"),
                                 {{":from", window.from}, {":to", window.to}}))
        rows[r.text(QStringLiteral("R_ID"))].append(
            {int(r.integer(QStringLiteral("IType"))), r.text(QStringLiteral("CNo"))});
    QMap<QString, WindowStatus> status;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // With rows 3 and 4 on one table nothing is inserted and it shows as free; with rows 3 and
        // 7 the loop below inserts the 7.
        if (it->size() == 1)
            status.insert(it.key(), it->first());
        // Arrived guests hold the table in the window whatever else was booked on it; of
        // several such reservations the first by number is shown.
        for (const WindowStatus& s : *it)
            if (s.status == ReceptionFinished) {
                status.insert(it.key(), s);
                break;
            }
    }
    // A state filter is widened to all tables, because the loop below replaces each cell's state
    // with the one for the window.
    QList<TRoomStatus> cells = loadRoomCells(db, filter.kind == BoardFilter::Kind::State ? BoardFilter::all() : filter);
    for (TRoomStatus& c : cells) {
        // A table missing from the map yields a default WindowStatus, so its status is 0 and its
        // number empty.
        const WindowStatus s = status.value(c.R_ID);
        c.TZContent.clear();
        c.iType = s.status == 0 ? ReceptionFree : s.status;
        c.BNo = s.CNo;
        c.GR_ID.clear();
        c.isGroup = false;
    }
    return cells;
}

const std::array<LegendPanel, kReceptionStates>& receptionLegendPanels()
{
    // Panels stand in display order, with 5 after 7, so look a status up by its number and not by
    // its position.
    static const std::array<LegendPanel, kReceptionStates> panels{{
        {1, "空台"}, {2, "已开台"}, {3, "预订"}, {4, "已安排"}, {6, "已取消"}, {7, "完成"}, {5, "已过期"},
    }};
    return panels;
}

bool cellOpensReservation(int status)
{
    return status == ReceptionOpened || status == ReceptionBooked || status == ReceptionPlaced
           || status == ReceptionCancelled;
}

Rows loadReservationList(Db& db, const ReceptionWindow& window)
{
    return db.query(QStringLiteral("SELECT o.Aut_ID, o.CNo, o.C_ID, o.CName, o.Tel, o.MNum, o.RNum, o.DDate, o.ODate, "
                                   "o.CType, o.DPay, o.E_Name, o.Remark, o.Status, o.isFinish, o.IOType, o.operator "
                                   "FROM C_Order o WHERE %1 AND o.DDate >= :from AND o.DDate <= :to "
                                   "ORDER BY o.DDate, o.Aut_ID")
                        .arg(kNotRefund),
                    {{":from", window.from}, {":to", window.to}});
}

Rows filterReservationList(const Rows& rows, ReservationListFilter filter)
{
    Rows out;
    for (const Row& r : rows) {
        const int s = int(r.integer(QStringLiteral("Status")));
        bool keep = true;
        switch (filter) {
        case ReservationListFilter::All: break;
        case ReservationListFilter::Placed: keep = s == 1; break;
        case ReservationListFilter::Void: keep = s == 2 || s == 3; break;
        case ReservationListFilter::Unplaced: keep = s == 0; break;
        }
        if (keep)
            out.append(r);
    }
    return out;
}

int reservationTextColor(const Row& r)
{
    // Tested before Status, since a finished reservation keeps its Status, and 1 would otherwise
    // colour it blue.
    if (r.flag(QStringLiteral("isFinish")))
        return 0x000000;
    switch (int(r.integer(QStringLiteral("Status")))) {
    case 0: return 0xFF0000;
    case 1: return 0x0000FF;
    case 2:
    case 3: return 0x008000;
    default: return 0x000000;
    }
}

int findReservationByGuest(const Rows& rows, const QString& name)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].text(QStringLiteral("CName")).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<Row> reservationOfCell(const Rows& rows, const QString& CNo)
{
    // Free cells have an empty BNo, which must not match a listed row that has no number.
    if (CNo.isEmpty())
        return std::nullopt;
    for (const Row& r : rows)
        if (r.text(QStringLiteral("CNo")) == CNo)
            return r;
    return std::nullopt;
}

Rows loadReservationMenu(Db& db, const ReceptionWindow& window)
{
    // Amounts add up across reservations: 2 and 3 of the same dish give one row of 5, while a
    // different JGWay or Unit keeps its own row.
    return db.query(QStringLiteral("SELECT m.C_ID, m.C_Name, m.Unit, m.JGWay, SUM(m.Amount) AS IAmount "
                                   "FROM C_OrderMenu m JOIN C_Order o ON o.Aut_ID = m.C_OrderAut_ID "
                                   "WHERE %1 AND o.DDate >= :from AND o.DDate <= :to "
                                   "GROUP BY m.C_ID, m.C_Name, m.Unit, m.JGWay ORDER BY m.C_ID, m.C_Name")
                        .arg(kNotRefund),
                    {{":from", window.from}, {":to", window.to}});
}

bool cancelUnplacedReservation(Db& db, const Row& reservation, int mask, core::ProgramKind program)
{
    core::CheckRight(core::kRightSave, mask, true, program);
    // Judges the row as the list showed it, so a reservation already known to be placed, void or
    // finished returns false without a write.
    if (reservation.integer(QStringLiteral("Status")) != 0 || reservation.flag(QStringLiteral("isFinish")))
        return false;
    // Repeats the state test in the database, where NULL counts as 0. No changed row means the
    // state moved on after the list was read.
    const int changed = db.exec(QStringLiteral("UPDATE C_Order SET Status = 3 WHERE Aut_ID = :k AND COALESCE(Status, 0) = 0 "
                                               "AND COALESCE(isFinish, 0) = 0"),
                                {{":k", reservation.integer(QStringLiteral("Aut_ID"))}});
    if (changed == 0)
        throw core::ConflictError(QStringLiteral("预订 %1 已被安排、开台或取消，请刷新后再操作。")
                                      .arg(reservation.text(QStringLiteral("CNo"))));
    return true;
}

} // namespace tableservice
