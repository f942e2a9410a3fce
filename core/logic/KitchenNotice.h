// Kitchen flags of bill lines and the notice queue S_PrintList, read by the kitchen printing program.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QString>
#include <functional>

// What the system hands to the kitchen printing program, which runs outside the suite and
// reads two things only: the kitchen columns of the bill lines in XFDetail and the notice
// rows of S_PrintList. Column names and values here are that program's contract.
//
// None of these routines opens a transaction of its own: inside a caller's transaction
// their writes belong to it. The opening of the business day is the one exception.
namespace core {
struct SysOption;

// The option columns of S_Option that decide what reaches the kitchen.
struct KitchenOptions
{
    bool isCFPrint = false;   // new lines go to the kitchen as soon as the order is saved
    bool ZFZHCB = false;      // a return or void queues a department slip
    bool BFTDL = false;       // a return or void queues an item slip
    bool ZDTDL = false;       // a table move queues a notice

    static KitchenOptions from(const SysOption& option);
};

// The kitchen columns a new bill line is saved with: released at once when isCFPrint is on
// (else it waits for a send-to-kitchen command), and waiting on the output screen.
struct NewLineKitchen
{
    bool isPrint = false;
    bool isChuPin = false;
    Money ChuPinAmount;
};
NewLineKitchen newLineKitchen(const KitchenOptions& options);

// Send-to-kitchen of one line: isPrint only ever goes from 0 to 1. False when the line
// does not exist or was released already.
bool releaseLineToKitchen(Db& db, qint64 lineId);

// A line that the notify-kitchen command sent with its notice is marked PrintType 1.
void markLineSentWithNotice(Db& db, qint64 lineId);

// The printer name that addresses every kitchen printer. Mesaro's bill-note notice
// writes its own form of it.
inline const QString kAllPrinters = QStringLiteral("@allPrint");
inline const QString kFrontDeskAllPrinters = QStringLiteral("allPrint");

enum class LineChange { Return, Void };
// The action word of a change as the kitchen slip prints it: "退菜" or "作废".
QString lineChangeWord(LineChange change);

// Department slip of a returned or voided line, addressed to the main and second printer
// of the dish's first kitchen department. `orderedAmount` and `newQuantity` are printed
// in the slip's text (" 原数量 3 退菜 数量 1"); the line's new returned or voided total is
// what `newQuantity` carries. Writes nothing (false) when the line does not exist or its
// dish prints in no department. A failure to write is thrown to the caller.
bool QueueKitchenPrint(Db& db, qint64 lineId, Money orderedAmount, Money newQuantity,
                       LineChange change);

// Item slip of a returned or voided line, for every printer, read from the line as saved:
// its quantity is the line's returned plus voided total, so a second change reports the
// total, not the difference. A slip never stops the change it reports: a failure is
// dropped (false, its reason in `failure` when given) and a caller's transaction stays usable.
bool QueueKitchenChange(Db& db, qint64 lineId, QString* failure = nullptr);
// Mesaro's follow-up screen calls the same slip by this name.
inline bool QueueVoidSlip(Db& db, qint64 lineId) { return QueueKitchenChange(db, lineId); }

// What a return or void sends to the kitchen after the line is saved: the department slip
// with ZFZHCB, then the item slip with BFTDL. Each runs inside a savepoint, so a slip that
// cannot be written never takes the change with it: the reasons are answered (empty when
// nothing failed) for the screen to show.
QString queueLineChangeNotices(Db& db, const KitchenOptions& options, qint64 lineId,
                            Money orderedAmount, Money newQuantity, LineChange change);

// Table-move notice of a bill, read after the move was committed (its new table, the
// note of where it came from). Written only with ZDTDL; a failure is dropped like an item
// slip's (its reason in `failure` when given). True when a row was written.
bool QueueMoveNotice(Db& db, const KitchenOptions& options, qint64 billId, QString* failure = nullptr);

// Bill-note notice: the note travels alone because no line was sent with it. The note is
// the one being sent, which the bill header receives only after the notice. Throws when
// the bill does not exist or the row cannot be written.
void QueueBillNoteNotice(Db& db, qint64 billId, const QString& billNote, const QString& operatorName);
// Mesaro's form of it writes no Operator, Printorder or PrintType and its own printer name.
void QueueFrontDeskBillNoteNotice(Db& db, qint64 billId, const QString& billNote,
                                  const QString& printName = kFrontDeskAllPrinters);

// Opening of the business day: clears what was sold of limited dishes and the sold-out
// marks, empties the notice queue, counts every existing line as put out, served up to
// its charged-for quantity and released to the kitchen, and resets the departments'
// counters. Refused (false, nothing changed) while any bill is open. One transaction, so
// a failure leaves yesterday as it was; only rows that change are written, so history
// is not rewritten every day. `progress` hears 10, 20 ... 90 along the way.
bool openBusinessDay(Db& db, const std::function<void(int)>& progress = {});

} // namespace core
