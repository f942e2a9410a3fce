// The bill check: the bills opened in a time window, their content filter and colours, and the corrections of a bill's outcome (walk-out, void, re-open), each in one transaction.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "tableservice/logic/TableRoutines.h"

#include <QDateTime>
#include <QString>

namespace tableservice {

// The right the three corrections need.
inline constexpr int kBillCorrectionRightBit = 8;
// The table code of a bill that has no table of its own.
inline constexpr char kNoTableCode[] = "@-@";

// The bills whose opening time lies from `from` to `to`, both included, every column.
core::Rows loadBillCheck(core::Db& db, const QDateTime& from, const QDateTime& to);
// The columns of that list, for a grid that has no bill to show yet.
QStringList billCheckFields(core::Db& db);

// "内容查询" over the loaded list: each filled box keeps the bills whose column contains the
// text (taken literally, letter case aside), the state keeps all, closed or open bills, and
// the on-account box keeps only on-account bills when ticked and only the others when not.
struct BillCheckFilter
{
    QString BNo, X_ID, C_Name, V_ID;
    BillListFilter state = BillListFilter::All;
    bool onAccount = false;
};
core::Rows filterBillCheck(const core::Rows& rows, const BillCheckFilter& filter);

// The text colour of a listed bill: red while open; once closed black when paid (KType 0),
// brown for a walk-out (2), blue for a void, a bill merged away or any other kind.
enum class BillCheckColour { Open, Paid, WalkOut, Void };
BillCheckColour billCheckColour(const core::Row& bill);

enum class BillCorrection { WalkOut, Void, Reopen };

// Whether the correction is for this bill as listed. Refuses without right 8 (1064), for a
// bill on account or one whose ingredients are costed; false (nothing to do) when the bill
// is closed for a walk-out or void, or open for a re-open.
bool correctionApplies(const core::Row& bill, BillCorrection kind, int mask);

struct CorrectionContext
{
    int mask = 0;                // the screen's rights mask
    bool clearRoom = false;      // option isClearRoom: a walked-out or voided bill's tables are freed
    QString operatorName;        // the journal's Operator of a stored value given back
    QDateTime now;
};

// Corrects the bill with the written reason (empty: 1110, for a re-open 1117), all in one
// transaction, taking the bill only in the state the check above accepts (a bill another
// station changed meanwhile is refused and nothing is written).
// A walk-out or void closes the bill and checks out (or frees) only the tables that still
// carry it. A re-open opens the bill again and undoes its settle: the stored value taken
// goes back to each card with a journal row, the member's or customer's totals and points
// fall by what the bill gave, and the vouchers used are given back; its table, when it is
// free or still shows the bill checked out, shows the bill ordered again.
void correctBill(core::Db& db, qint64 billKey, BillCorrection kind, const QString& reason,
                 const CorrectionContext& ctx);

} // namespace tableservice
