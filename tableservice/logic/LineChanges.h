// The changes made to an open bill after it was ordered: guests, table card, a line's price,
// surcharge and quantity, and the gift, return or void of part of a line. The follow-up
// screens and the table bill's line editor make them all through here, so the limits, the
// bill log texts and the kitchen notices are the same wherever a line is changed.
//
// Each routine is one transaction with its bill log row. It locks the bill, then its table,
// then the line, re-reads what it writes from after the lock, and refuses (ConflictError)
// when the line is gone, its bill was closed, or the line is no longer as the operator was
// shown it: its quantities, price or surcharge moved (kChangedMeanwhile). A typed value
// equal to the stored one writes nothing. Typed texts that are no number are refused with a
// UserError.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/KitchenNotice.h"
#include "core/logic/Money.h"
#include "tableservice/logic/BillLock.h"

#include <QString>

namespace tableservice {

// The width of a line's salesperson name (XFDetail.TCEName): a longer name is cut to it.
inline constexpr int kSalespersonNameLength = 8;

// A bill line as the changes read it, with the bill it belongs to.
struct ChangedLine
{
    qint64 Aut_ID = 0;
    qint64 billKey = 0;
    QString BNo;
    QString R_ID;
    QString C_Name;
    core::Money Amount;
    core::Money SongAmount;
    core::Money TuiAmount;
    core::Money FeiAmount;
    core::Money SPrice;
    core::Money AddPrice;
    core::Money JPrice;     // the cooking notes' surcharge, per portion times the portions charged
    bool isPrice = false;   // a dish whose price is set at the table
    bool isPrint = false;   // released to the kitchen
};

// A line as a screen shows it, from a row of its loaded lines (XFDetail's columns): what a
// change compares the stored line with after its lock.
ChangedLine shownLine(const core::Row& line);

// The bill's lock every save takes first (lockOpenBill, then the bill's table) is BillLock's.

// The line with its bill; ConflictError when the line is gone or its bill is closed.
ChangedLine readOpenLine(core::Db& db, qint64 lineId);
// The same inside the caller's transaction, with the bill, its table and then the line
// locked for a change (every change takes them in this order, so two stations never
// deadlock).
ChangedLine lockOpenLine(core::Db& db, qint64 lineId);

// Gift, return and void; the values are the approval dialog's reason kinds.
enum class LineGrant { Gift = 0, Return = 1, Void = 2 };

// The input caption of the grant ("赠送数量", "退菜数量", "作废数量").
QString grantCaption(LineGrant kind);
// The line's current quantity of the grant's kind (the input's start text).
core::Money grantCurrent(const ChangedLine& line, LineGrant kind);
// The most the grant's own quantity may reach: the ordered quantity less the other two kinds.
core::Money grantLimit(const ChangedLine& line, LineGrant kind);

struct GrantResult
{
    // False when the typed total was the stored one: nothing was written.
    bool changed = false;
    // The kitchen slip of a return or void could not be queued; the change itself is saved.
    bool slipFailed = false;
    QString slipError;
};

// What the operator is told when a return's or void's kitchen slip was not queued.
QString slipFailureText(LineGrant kind, const GrantResult& result);

// Gives, returns or voids part of a line. `typed` is the new total of that kind, not an
// addition; `shown` the line as the operator saw it when choosing it (the limit the keypad
// or input box was given comes from it): when any of its quantities, its price or its
// surcharge moved meanwhile the change is refused (kChangedMeanwhile), and a typed total
// equal to the stored one writes nothing (no log row, no kitchen slip). Refused when it is
// negative or above the limit (a limit of 0 admits only 0), so the charged quantity never
// turns negative. The unit and list prices stay; the cooking notes' surcharge follows the
// portions still charged (a partial return lowers it in proportion), and when nothing of
// the line is left to charge the surcharge typed for the line goes too. Remark1 takes the
// approval text. A return or void then queues the kitchen notices the options ask for,
// inside savepoints: a slip that cannot be written never undoes the change.
GrantResult grantLineQuantity(core::Db& db, const core::KitchenOptions& options, const QString& operatorName,
                              const ChangedLine& shown, LineGrant kind, const QString& typed,
                              const QString& approvalText);

// The follow-up's changes of one value. They answer whether anything was written: an empty
// text, or one equal to the stored value, writes nothing.
// Of the bill: `shown` is the value the operator was shown; a stored value that moved since
// refuses the change (kChangedMeanwhile).
// The guests of an open bill ("人数").
bool changeGuests(core::Db& db, const QString& operatorName, qint64 billKey, const QString& shown, const QString& typed);
// The table card number ("卡号"); the header's Log is appended " 改卡号原号:" + the old number.
bool changeTableCard(core::Db& db, const QString& operatorName, qint64 billKey, const QString& shown,
                     const QString& typed);
// Of a line: `shown` is the line as the screen showed it, refused as the grants are when it moved.
// The unit price of a line whose price is set at the table ("改价"); SPrice and YPrice both take
// it. Other lines change nothing.
bool changeUnitPrice(core::Db& db, const QString& operatorName, const ChangedLine& shown, const QString& typed);
// The surcharge of a line ("加价").
bool changeSurcharge(core::Db& db, const QString& operatorName, const ChangedLine& shown, const QString& typed);
// The ordered quantity ("改数量"). 0 changes nothing; a quantity below what was given,
// returned and voided of the line is refused.
bool changeQuantity(core::Db& db, const QString& operatorName, const ChangedLine& shown, const QString& typed);

} // namespace tableservice
