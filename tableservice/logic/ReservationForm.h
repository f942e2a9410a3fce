// Reservations: the form's draft with its tables, dishes and invitees, the checks and the one-transaction save, the delete, and the deposit refunds.
#pragma once
#include "core/logic/BillNo.h"
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/ProgramKind.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Operator.h"
#include "tableservice/logic/Ordering.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace tableservice {

inline const QString kReserveTables = QStringLiteral("订台");
inline const QString kReserveBanquet = QStringLiteral("订席");
inline const QString kRefundType = QStringLiteral("退订");

// A reservation's row in C_Order (a refund row uses the same fields).
struct ReservationHeader
{
    qint64 Aut_ID = 0;          // 0 until saved
    QString CNo;
    QString C_ID;               // 手工单号
    QString CType = kReserveTables;
    qint64 CAut_ID = 0;
    QString CName;
    QString Tel;
    int MNum = 0;
    int RNum = 0;
    QDateTime ODate;
    QDateTime DDate;
    qint64 B_EmployeeAut_ID = 0;
    QString E_ID;
    QString E_Name;
    QString Remark;
    core::Money DPay;
    int Status = 0;
    bool isFinish = false;
    QString operatorName;       // column operator
    qint64 GathUID = 0;
    QString GathName;
    bool isPayGath = false;
    QString BNo;
    bool isReturn = false;
    QString CBNo;               // a refund row: the refunded reservation's CNo

    friend bool operator==(const ReservationHeader&, const ReservationHeader&) = default;
};

struct ReservationTable
{
    qint64 Aut_ID = 0;          // the stored row; 0 for one added in this visit
    QString R_ID;
    QString TName;              // the table's type, for the banquet rows of the arrival
    QString R_Name;
};

// A pre-ordered dish: the columns of a bill line, kept by name as C_OrderMenu holds them.
struct ReservationDish
{
    qint64 Aut_ID = 0;
    QVariantMap columns;
    // A column by name, letter case aside (PostgreSQL hands the names in lower case).
    QVariant value(const QString& column) const;
    QString text(const char* column) const { return value(QString::fromLatin1(column)).toString(); }
    core::Money money(const char* column) const { return core::Money::fromVariant(value(QString::fromLatin1(column))); }
};

struct ReservationGuest
{
    QString BName;
    QString Remark;
    friend bool operator==(const ReservationGuest&, const ReservationGuest&) = default;
};

// What the reservation form edits. Rows of the lists removed in this visit are remembered
// so that the save takes them out of the database.
struct ReservationDraft
{
    ReservationHeader order;
    QList<ReservationTable> tables;
    QList<ReservationDish> dishes;
    QList<ReservationGuest> guests;
    QList<qint64> removedTables;     // Aut_ID of C_OrderRoom rows
    QList<qint64> removedDishes;     // Aut_ID of C_OrderMenu rows

    bool isNew() const { return order.Aut_ID == 0; }
    bool finished() const { return order.isFinish; }
    bool voided() const { return order.Status == 2 || order.Status == 3; }
    // A finished or void reservation is shown and never changed.
    bool readOnly() const { return finished() || voided(); }
};

// Who works on reservations and with which rights.
struct ReservationContext
{
    int mask = 0;                   // rights mask of the reservation's tag
    QString operatorName;
    qint64 operatorKey = 0;         // U_ID
    core::BillNoContext numbering;
    core::ProgramKind program = core::ProgramKind::Corvane;
    core::RoomStatusOptions rooms = core::RoomStatusOptions::backOffice();
};

// The context of the operator logged in, in the program, with the screen's mask.
ReservationContext reservationContextOf(const core::Operator& op, core::ProgramKind program, int mask);

// A new reservation: the next "C_Order" number, entered now, due today at 12:00, taken by
// the operator, "订台".
ReservationDraft newReservation(core::Db& db, const ReservationContext& ctx, const QDateTime& now);
// The stored reservation with its three lists; nullopt when no reservation has the number.
std::optional<ReservationDraft> loadReservation(core::Db& db, const QString& CNo);

// "市别": the arrival keeps its day and takes the period's time; an unknown name keeps it.
QDateTime mealPeriodArrival(const QDateTime& arrival, const QString& period);
const QStringList& reservationMealPeriods();

// The customer picker's choice: the guest's name, telephone and salesperson, and its key.
void applyReservationClient(core::Db& db, ReservationHeader& order, qint64 clientKey);

// "安排房号": the codes that name exactly one table and are not yet listed are appended,
// with the table's name and type.
void addReservationTables(core::Db& db, ReservationDraft& draft, const QStringList& codes);
void removeReservationTable(ReservationDraft& draft, int row);
// "选择菜品": the lines the ordering screen collected, as pre-ordered dishes.
void addReservationDishes(ReservationDraft& draft, const QList<OrderLine>& lines);
void removeReservationDish(ReservationDraft& draft, int row);

// Saves the draft in one transaction: the reservation row, then its tables, dishes and
// invitees. Refuses without the save right (1064), without a guest name (1107), with an
// arrival sooner than 28.8 minutes from `now` (1118) and without a table (1119). A table
// taken off a reservation already placed on it is freed. A stored reservation that was
// seated or voided meanwhile is refused and nothing changes; so is a change of the deposit
// or of "计消费" once a refund was made. Answers the saved draft (keys
// filled, nothing removed pending).
ReservationDraft saveReservation(core::Db& db, const ReservationDraft& draft, const ReservationContext& ctx,
                                 const QDateTime& now);

// The reservation's "删除(F8)" (right 16): a reservation whose guests have not arrived and
// whose deposit is nil or refunded whole goes with its tables (freed when it holds them), dishes
// and invitees, in one transaction. Any other is refused with the reason.
void deleteReservation(core::Db& db, qint64 key, const ReservationContext& ctx);

// ---- deposit refunds

struct RefundSearch
{
    QString CNo, C_ID, CName, Tel;     // each filled one must be contained
    QDateTime from, to;                // ODate, both included
};
// Reservations whose deposit does not count toward the bill and is not refunded yet.
core::Rows searchRefundable(core::Db& db, const RefundSearch& search);
// The refund rows entered between the two times, newest first.
core::Rows listRefunds(core::Db& db, const QDateTime& from, const QDateTime& to);

// "选定进行退订": a refund row for the chosen reservation, what earlier refunds left of its
// deposit proposed.
ReservationHeader newRefund(core::Db& db, const core::Row& reservation, const ReservationContext& ctx,
                            const QDateTime& now);
// Saves the refund in one transaction and marks the reservation refunded once its whole
// deposit went back (a partial refund leaves the rest to be refunded later). Needs the save
// right (1064); an amount of 0 is refused (1148), so is one below 0 or above the deposit
// left (refunds of other stations included), and a deposit that counts toward the bill.
// Answers the refund's key.
qint64 SaveRefund(core::Db& db, const ReservationHeader& refund, const ReservationContext& ctx);
// The deposit a bill opened from the reservation is credited with: what the refunds left of
// it, when it counts toward the bill ("计消费"); 0 otherwise.
core::Money creditedDeposit(core::Db& db, qint64 reservationKey);

// Deletes a refund row and gives its reservation back its refund mark, in one transaction
// (the save right, 1064).
void deleteRefund(core::Db& db, qint64 refundKey, const ReservationContext& ctx);

} // namespace tableservice
