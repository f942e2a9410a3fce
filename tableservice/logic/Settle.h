// Closing a table bill at the checkout: paid or on account, each in one transaction, with the stored-value card, vouchers, member totals and the bill's tables.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Login.h"
#include "core/logic/MemberCardCheck.h"
#include "core/logic/Money.h"
#include "core/logic/PrintData.h"
#include "core/logic/StoredValue.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/Vouchers.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tableservice {

// The pay way whose rows are paid from a member's stored value.
inline constexpr char kStoredValuePayWay[] = "储值卡";

// The right the checkout asks of the table board's mask before it takes payment.
inline constexpr int kSettleRightBit = 8;
// The table board's tag: its rights mask governs the checkout's payment and prints.
inline constexpr int kTableBoardTag = 3102;

// What the cashier is told when the bill in the database no longer comes to the amount the
// screen showed (another station ordered, returned or changed it): nothing was written, the
// screen reloads the bill.
inline constexpr char kBillChangedMeanwhile[] = "账单已被其他站点修改，请核对后再结账";

// The front desk's refusal of a close by an operator whose PosRight lacks the payment bit.
inline constexpr char kNoPaymentRight[] = "你没有操作此功能的权限！";

// Operator names are cut to these columns' width (in characters) where they are written.
inline constexpr int kJournalOperatorWidth = core::kStoredValueOperatorWidth;
inline constexpr int kCheckoutOperatorWidth = 10;   // XFMaster.disE_Name

// How an over- or under-payment is treated (iGathType).
enum class GathType : int { Change = 0, WriteOff = 1, Tip = 2 };

// The summary panel: change, write-off or tip from the amount due and the amount received.
struct ChangeResult
{
    core::Money writtenOff;
    core::Money change;
};
ChangeResult CalcChange(GathType type, core::Money amountDue, core::Money received);

// A pay row as the cashier filled it in; Remark is the member's card number (C_ID) on the
// stored-value way and empty elsewhere.
struct SettlePay
{
    qint64 Aut_ID = 0;
    QString PName;
    core::Money Rate = core::Money::fromInt(1);
    core::Money YTotal, PTotal;
    QString Remark;
};

// What the screen holds of the bill besides the calculation.
struct SettleHeader
{
    QString R_ID;
    QString V_ID, C_Name;
    qint64 CAut_ID = 0;
    qint64 tcB_EmployeeAut_ID = 0;
    QString disMemo, GathRemark, Remark;
    bool isTicket = false;
    QString TicketNo;
    core::Money TicketTotal;
    GathType gathType = GathType::Change;
};

// Who closes the bill, and what the settle needs of the options.
struct SettleContext
{
    QString operatorId;          // GathUID
    QString operatorName;        // GathName and the journal's Operator
    int classId = 0;             // the cashier's open shift, re-read by the close
    bool shiftRequired = false;  // option GathClass: no close without an open shift
    int boardMask = 0;           // rights mask of the table board's tag
    // The front desk: the operator's PosRight, whose payment bit (kPosRightPay) stands in
    // for the board mask's; unset at the back office.
    std::optional<int> posRight;
    CheckoutCopy copy = CheckoutCopy::BackOffice;   // the recalculation the close repeats
    bool clearRoom = false;      // option isClearRoom: the tables are freed at once
    CheckoutOptions options;     // the recalculation the close repeats from the database
    QDateTime now;
    // Chain mode: the card server's connection, where the stored-value journal lives; null
    // at the head office, which keeps the journal locally.
    core::Db* cardServer = nullptr;
    QString branchName, branchId;   // options L_Name and L_ID, written on the card server
    // Called once the card server holds this bill's debits and before the local save: a
    // station that stops there leaves them recorded locally for its next try.
    std::function<void()> cardServerPosted;
};

struct SettleInput
{
    CheckoutBill bill;           // as the screen recalculated it: its Total is what the cashier saw
    QDateTime calculatedAt;      // the clock that calculation ran to (room time); null: ctx.now
    SettleHeader header;
    core::Money received, writtenOff, change;
    QList<SettlePay> pays;
    QList<BillVoucher> vouchers;
};

// The bill as the close finds it in the database, inside the caller's transaction and under
// the bill's lock: its lines, deposit and guests as stored now, with the cashier's choices
// (scheme, way, exemptions, vouchers) from `in`, recalculated at the screen's clock. Refuses
// a closed or vanished bill, and one whose amount due is no longer the one the cashier saw
// (kBillChangedMeanwhile).
CheckoutBill recalculateForClose(core::Db& db, const SettleInput& in, const SettleContext& ctx);

// Refuses a close by an operator without the payment right: the front desk's PosRight bit
// when the context carries it, else bit 8 of the table board's mask.
void checkPaymentRight(const SettleContext& ctx);

// Refuses unless amount due = received - change + written off, exactly (message 1077).
void checkSettleBalance(core::Money amountDue, core::Money received, core::Money change, core::Money writtenOff);

// The pieces of the settle that a sale saved in one go (the counter's) shares with it.
// The shift the takings go into is held open until the commit (1156 when it was handed over,
// or when none is open and one is required).
void holdShift(core::Db& db, const SettleContext& ctx);
// The card payments among pay rows: a card number and an amount; a negative one is refused.
QList<SettlePay> cardPaysOf(const QList<SettlePay>& pays);
// The local stored-value journal: each card's balance taken down (never below zero, else
// refused) and one P_VIPMoney row per payment, numbered by the time and "-1", "-2", ...
void writeStoredValueJournal(core::Db& db, const QString& BNo, const QList<SettlePay>& cardPays, const SettleContext& ctx);
// Chain mode, before the local transaction: the debits recorded locally as pending, then
// posted once on ctx.cardServer (M_ID names the bill). True when anything was posted.
bool postCardServerDebits(core::Db& db, const QString& BNo, const QList<SettlePay>& cardPays, const SettleContext& ctx);
// Inside the local transaction that books the debits: they are pending no more.
void forgetCardServerDebits(core::Db& db, const QString& BNo);
// Called from a catch block around the local save: without a card server, or with nothing
// posted or pending, rethrows the error; else gives the debits back on the server and
// throws the error's text with what became of them.
[[noreturn]] void rethrowAfterCardServer(core::Db& db, const QString& BNo, const SettleContext& ctx, bool posted);

// Closes the bill paid, all in one transaction: under the bill's lock the bill recalculated
// from its lines in the database (refused when it no longer comes to the amount the cashier
// saw), the header with the cashier and the amounts, the lines, the pay rows (each must be
// the bill's, their sum the amount received, and due = received - change + written off, else
// 1077), the shift re-read (1156 when it was handed over meanwhile), the stored-value journal
// with the member's balance (never below zero), the voucher rows marked used, the member's
// or customer's totals and points, and the bill's tables checked out (or freed). A write-off
// needs its approval text in GathRemark. Another station that closed the bill first wins:
// this one is refused and nothing is written. Throws UserError.
//
// Chain mode: the debits are recorded locally as pending (XFCardDebit) in a transaction of
// their own before the card server is asked, and removed by the settle that books them. A
// try that finds pending debits of an earlier one reuses them when they are the same and
// gives them back on the server first when they are not, so a station that stopped between
// the server and the local save neither debits twice nor loses the debit. A local failure
// after the server's rows reverses them.
void settleBill(core::Db& db, const SettleInput& in, const SettleContext& ctx);

// Closes the bill on account to its customer, in one transaction with the ledger row, the
// customer's new balance, the cashier, the vouchers used and the tables; the bill is
// recalculated from the database and the shift re-read as in the settle. Refused without
// a customer ("请选择挂账客户！") or beyond the customer's credit limit (1099).
void closeOnAccount(core::Db& db, const SettleInput& in, const SettleContext& ctx);

// The item discount factor typed by the cashier: empty reads 1, above 1 becomes 1, zero,
// negative or not a number is refused.
core::Money itemDiscountFactor(const QString& typed);

// Puts an approved item discount on a line of an open bill: its approval text, the special
// flag that keeps the rate through scheme changes, and the rate. Refused on a closed bill.
void writeItemDiscount(core::Db& db, qint64 lineId, core::Money factor, const QString& approval);
// The checkout's item discount: the same under the bill's and the line's lock, with the line
// priced at the rate by the checkout's line formula (a line given free stays as it is), so the
// bill in the database comes to what the checkout shows and its settle finds the same amount.
void writeCheckoutItemDiscount(core::Db& db, qint64 lineId, core::Money factor, const QString& approval);

// Whether the customer may buy on account (isGZ); false for no customer or an unknown one.
bool clientMayBuyOnAccount(core::Db& db, qint64 clientId);

// The member whose card number (C_ID) is typed, when exactly one has it (else 1090).
struct MemberRow
{
    qint64 Aut_ID = 0;
    QString C_ID, C_Name, CCIP;
    qint64 B_EmployeeAut_ID = 0;
    qint64 disFAAut_ID = 0;
    core::Money YMoney;
};
MemberRow findMemberByCardNo(core::Db& db, const QString& C_ID);
// A member found by the typed card number may be attached only with the card's PIN where the
// card settings ask for it (isUMIMa), the same PIN a swipe asks: `askPin` is called with the
// member's check, and false comes back when it was not given. Without the setting, true.
bool typedMemberAllowed(core::Db& db, const MemberRow& member, const core::PinAsker& askPin);
// The member whose card text (CCIP) is swiped, when exactly one has it.
std::optional<MemberRow> findMemberByCardText(core::Db& db, const QString& CCIP);
// The client of that key (a customer picked for the bill), if there is one.
std::optional<MemberRow> findClientByKey(core::Db& db, qint64 key);

// Updates the client's totals and points after a settle: by key, or by member number when
// the key is 0.
void UpdateMemberTotals(core::Db& db, qint64 clientKey, const QString& memberNo, core::Money billTotal,
                        const QDateTime& now);

// The points a settle gives for a bill's total by the first points rule (none when the
// rule's amount is 0); a re-opened bill takes the same back.
core::Money settlePoints(core::Db& db, core::Money billTotal);

// The bill's own table and every table of its XFRoom rows go to checked out, and are freed
// with `clearRoom`; only a table that still carries the bill is changed. Runs inside the
// caller's transaction.
void FinishTables(core::Db& db, const QString& ownTable, const QString& BNo, bool clearRoom);

// Finishes the tables of a bill already closed once more (the checkout's hidden "重新计算"),
// in a transaction of its own; an open or unknown bill is left alone (false).
bool refinishTables(core::Db& db, const QString& BNo, bool clearRoom);

// Creates the bill's pay rows, one per pay way, when it has none yet; both stations that
// open a new bill at once end with one set.
void ensurePayRows(core::Db& db, qint64 billKey);

// ---------------------------------------------------------------- what the checkout shows

// A gift given on a bill (XFlwList); Aut_ID is 0 until the row is written.
struct BillGift
{
    qint64 Aut_ID = 0;
    qint64 B_LWAut_ID = 0;
    QString L_ID, L_Name;
    core::Money Amount = core::Money::fromInt(1);
    QDateTime LDate;
};

// A gift the restaurant gives (B_LW not stopped); Total is the amount due from which it may be given.
struct GiftChoice
{
    qint64 Aut_ID = 0;
    QString L_ID, L_Name;
    core::Money Total;
};

// Where the checkout was opened from: a table, a bill number, or both.
struct SettleRequest
{
    QString R_ID, BNo;
    bool billFirst = false;          // option GathMD: the bill is asked for before it is paid
    qint64 defaultWay = 0;           // option XFAut_ID, for an open bill without a way; 0 keeps none
    QString operatorName;            // written into disE_Name of an open bill
    bool writeOperator = true;       // the front desk leaves disE_Name as stored
    CheckoutCopy copy = CheckoutCopy::BackOffice;
};

// One bill as the checkout opens it, read in one place. Nothing here is recalculated.
struct SettleBillView
{
    bool found = false;              // false: no such bill (merged into another meanwhile)
    QString R_ID, BNo;
    int tableState = core::RoomNoState;   // of the table carrying the bill, as read
    bool askBill = false;            // the settle button reads "买单"
    CheckoutBill bill;
    SettleHeader header;
    int KType = 0;                   // 1 void or merged away, 2 walk-out
    core::Money storedReceived, storedWrittenOff, storedChange;
    QList<SettlePay> pays;
    QList<BillVoucher> vouchers;     // those stored with the bill by its settle
    QList<BillGift> gifts;
    core::Rows log;                  // the bill log: LDate, Operator, sType, Log
};

// Reads the bill for the checkout. With a bill number: that bill, and the table carrying it
// decides "买单" (option GathMD on a table whose dishes are ordered). With the table only: the
// table's current bill, and never "买单". An open bill gets its pay rows made (once) and the
// operator's name in disE_Name, and takes the default way when it has none.
SettleBillView loadSettleBill(core::Db& db, const SettleRequest& request);

// The discount schemes (Aut_ID, disName) and one scheme's rates (ID, TName, Discount).
core::Rows loadDiscountSchemes(core::Db& db);
core::Rows loadSchemeDetail(core::Db& db, qint64 scheme);
// The gifts that may be given, in their order.
QList<GiftChoice> loadGiftChoices(core::Db& db);
// The bill log of a bill number, oldest first.
core::Rows loadBillLog(core::Db& db, const QString& BNo);

// What the member and on-account pages show of a client (B_Client).
struct ClientView
{
    qint64 Aut_ID = 0;
    QString C_ID, C_Name;
    core::Money YMoney, RecordTotal, XFTotal, GZMoney, GZTotal;
    bool isGZ = false;
};
std::optional<ClientView> loadMemberView(core::Db& db, const QString& V_ID);
std::optional<ClientView> loadCustomerView(core::Db& db, qint64 CAut_ID);
// The customer's on-account ledger, oldest first (the last row is the current balance):
// GDate, GType, BNo, IMoney, OMoney, SMoney, Operator, Memo.
core::Rows loadClientLedger(core::Db& db, qint64 CAut_ID);

// Whether a gift may be given now: only on a closed bill unless option GathLW (1096), and only
// when the amount due reaches the gift's Total (1079).
void checkGiftAllowed(bool GathLW, bool billClosed, core::Money amountDue, const GiftChoice& gift);
// The quantity typed for a gift not yet written: a number above 0.
core::Money giftQuantity(const QString& typed);
// Writes the bill's new gift rows and deletes the removed ones (by key), in one transaction;
// the new rows get their keys.
void saveGifts(core::Db& db, const QString& BNo, QList<BillGift>& gifts, const QList<qint64>& removed);

// What the checkout holds of the bill at a print: its calculation, the amounts and pay rows.
struct SettlePrintState
{
    CheckoutBill bill;
    core::Money received, change, writtenOff;
    QList<SettlePay> pays;
    bool isTCYC = false;             // the lines shown, as the screen lists them
    QString dishCode;                // the dish (C_ID) of the line the cashier is on; empty: none
};
// The datasets of the receipt (999), the consumption bill (997) and the on-account slip (998):
// RMDSQueryMaster (the bill's header, with an open bill's amounts as calculated),
// RMDSQueryDetail (the shown lines), RMDSQueryPayList (997: only the ways paid) and
// RMDSQueryChuPin (the B_ChuPin row of `dishCode`).
core::PrintData settlePrintData(core::Db& db, const SettlePrintState& state, int tag);
// The fields of the detail dataset, which a template may ask for.
const QStringList& settleLineFields();

} // namespace tableservice
