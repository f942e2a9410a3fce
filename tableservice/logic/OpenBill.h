// Opening a table: the draft a visit starts from, and the one-transaction save of a single, shared, reserved or banquet opening.
#pragma once
#include "core/logic/BillCalc.h"
#include "core/logic/BillNo.h"
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"
#include "core/logic/RoomStatus.h"

#include <QList>
#include <QString>
#include <optional>

namespace tableservice {

// One table of a banquet bill (XFRoom). `seen` is the table's state when the screen showed it;
// rows of "多席" codes are not tables and carry nothing seen.
struct BanquetTable
{
    QString R_ID;
    QString TName;
    QString R_Name;
    bool isMaster = false;
    qint64 Aut_ID = 0;          // the stored row; 0 for a row added in this visit
    core::SeenTable seen = core::SeenTable::nothing();
};

// The header fields of the bill the form edits.
struct BillHeader
{
    qint64 Aut_ID = 0;          // 0 for a new bill
    QString BNo;
    QString R_ID;
    QString R_Name;
    QString X_ID;               // table card
    QString C_Name;
    int MNum = 0;
    QString Remark;
    QString V_ID;
    qint64 CAut_ID = 0;
    qint64 tcB_EmployeeAut_ID = 0;
    qint64 disFAAut_ID = 0;
    qint64 B_XFAut_ID = 0;
    QString TCWay;
    QString OpenUser;
    QDateTime X_Date;
};

// The header fields as a stored bill row holds them.
BillHeader headerOf(const core::Row& master);
// A key column's value: 0 is stored as no key.
QVariant keyOrNull(qint64 key);

// What opening a table needs of the options and the program. The front desk's opening takes
// the same road with its own values.
struct OpenBillOptions
{
    bool ReCardNo = false;
    QString TCWay;
    qint64 disFAAut_ID = 0;     // the default discount scheme
    qint64 XFAut_ID = 0;        // the default consumption type
    QString operatorName;
    core::BillNoContext numbering;
    core::RecalcOptions recalc;
    core::RecalcCopy recalcCopy = core::RecalcCopy::BackOffice;
    core::RoomStatusOptions rooms = core::RoomStatusOptions::backOffice();
    core::ProgramKind program = core::ProgramKind::Corvane;   // whose texts numbered refusals carry
    // A new bill whose card was left empty carries its number as the card (the back office
    // and the quick opening); the front desk's form leaves it empty.
    bool cardFromNumber = true;
};

// What the form starts from: the table as it stood, the bill (new or stored), its tables,
// and for a shared opening the host's bill and card.
struct OpenBillDraft
{
    bool tableFound = false;        // exactly one table row carries the code
    core::TableRow table;           // found only when exactly one row carries the code
    core::SeenTable seen;           // the table as it stood when the draft was read
    bool shared = false;
    int mode = 0;
    QString hostBNo;
    QString hostCard;
    BillHeader bill;
    QList<BanquetTable> rooms;
    QList<BanquetTable> removedRooms;   // stored side tables taken off the banquet in this visit
    qint64 reservationKey = 0;      // mode 3: the reservation found, 0 none
    core::Rows reservations;        // C_Order rows of the bill's number; in mode 3 the arriving one
};

// Reads what the form shows for a visit: `BNo` is empty for a free table, the reservation
// key in mode 3, otherwise the bill to edit.
OpenBillDraft loadOpenBill(core::Db& db, const QString& R_ID, const QString& BNo, bool shared, int mode,
                           const OpenBillOptions& opts);

// The table as a chooser or the draft shows it, for a banquet row added afterwards.
core::SeenTable seeTable(core::Db& db, const QString& R_ID);

// "增加房台": the form's table becomes the main table when the bill has none yet, then the
// chosen ones follow, each with the state it has now.
void addBanquetTables(core::Db& db, OpenBillDraft& draft, const QStringList& codes);
// The banquet's tables as a picker left them: `chosen` the codes in their order, the main
// table among them. Tables not yet on the draft are added with the state they have now; stored
// side tables missing from `chosen` are taken off (freed by the save). A new bill whose list
// is only its main table still becomes a banquet of one table.
void chooseBanquetTables(core::Db& db, OpenBillDraft& draft, const QStringList& chosen);
// "同房多席": n seats of one table, rows that are not tables beyond the first.
void setSeatRows(OpenBillDraft& draft, int n);

// The customer picker's choice on the bill: name, key, salesperson and, when the customer has
// one, the discount scheme; with `cardMode` (the member button) also the card number.
void applyClient(core::Db& db, BillHeader& bill, qint64 clientKey, bool cardMode);

// What the table chooser lists: tables with their type, seats and the status value they
// have, either now or (with a reservation time) in the window around that time.
struct ChooserQuery
{
    enum class State { All, Free, Reserved, InUse };
    State state = State::Free;
    QString excluded;           // the table the chooser was opened for
    QDateTime reservationTime;  // invalid: none
    core::Money orderHour;      // the window's half width in hours
    QString typeName;           // empty: every type
    QString codePart;           // the codes that contain it; empty: every code
};
struct ChooserTable
{
    QString R_ID;
    QString TName;
    int seats = 0;
    int status = 0;             // 0: no value (free in the window)
    QString caption() const;    // "101 (包房)  (8)"
};
QList<ChooserTable> loadChooserTables(core::Db& db, const ChooserQuery& q);
// The code in a chooser caption: the text before " (".
QString chooserCode(const QString& caption);

struct OpenBillResult
{
    QString BNo;
    qint64 Aut_ID = 0;
    int linesCopied = 0;
};

// Saves the draft in one transaction, the arrival's recalculation included. The bill edited
// (or a shared table's host bill) is locked first, then the tables, and only then are they
// compared with the draft: a new bill needs its table free or reserved and still as the draft
// saw it, a shared party needs the table still carrying the host's bill, every table taken
// for a banquet must still stand as it was shown. A side table taken off an open bill's
// banquet is freed while it still stands as this bill's side table. Otherwise core::ConflictError is thrown and
// no bill, number or line is written. With ReCardNo a table card carried by another open bill
// refuses with message 1095 before anything is written.
OpenBillResult saveOpenBill(core::Db& db, const OpenBillDraft& draft, const OpenBillOptions& opts);

// The key of the open bill carrying the number, or 0.
qint64 openBillKey(core::Db& db, const QString& BNo);

// Whether an open bill other than `exceptBNo` carries the table card.
bool tableCardInUse(core::Db& db, const QString& cardNo, const QString& exceptBNo);

// The letter of a new party at a shared table: the first one no open party of the host's
// bill holds.
QChar nextPartyLetter(core::Db& db, const QString& R_ID, const QString& hostBNo);

} // namespace tableservice
