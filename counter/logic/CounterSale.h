// The counter's checkout and sale: pricing the bill in memory, its pay rows and change, the save of the whole sale in one transaction, and the dump of a failed save with its reload.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "counter/logic/CounterBill.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/logic/Settle.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace counter {

inline constexpr char kCounterNoTable[] = "前台快餐";           // X_ID of a sale without a plate number
inline constexpr char kCounterWrongAmount[] = "收款金额不对，请检查！";
inline constexpr char kCounterSaveFailed[] = "保存收款时，程序出错！";
inline constexpr char kCounterCardShort[] = "储值卡余额不足，需另加其他收款方式结算！";
inline constexpr char kCounterNotOnShift[] = "此机不是你当班或者还没有当班，不可以收银！";
inline constexpr char kCounterAlreadySaved[] = "这张单已经保存过了，不会再保存一次。";
inline constexpr char kCounterSaveLogSection[] = "QuilletSaveLog";
inline constexpr char kErrorBillFolder[] = "ErrorBill";

// A pay row of the checkout (XFPayList), held in memory until the sale is saved. Aut_ID is
// its place in the checkout (1, 2, ...); XFMasterAut_ID the placeholder key, the operator's
// U_ID negated, until the save gives it the bill's.
struct CounterPayRow
{
    qint64 Aut_ID = 0;
    qint64 XFMasterAut_ID = 0;
    QString P_ID, PName;
    core::Money Rate = core::Money::fromInt(1);
    core::Money YTotal, pTotal;
    QString Remark;                 // the stored-value card's number, empty for other ways
};

// A delivery record (XFSongCan): what a delivery order writes with its bill (CName, Tel,
// Address) and, on the dispatch screen, the marks there, which start as read.
struct DeliveryRecord
{
    qint64 Aut_ID = 0;
    qint64 XFMasterAut_ID = 0;
    QString BNo, CName, Tel, Address, SName;
    bool isFinish = false;      // dispatched
    bool isGath = false;        // settled
};

// The sale as the checkout holds it: the bill's header and lines, what the checkout sets on
// the header, the priced bill and the pay rows.
struct CounterSale
{
    CounterHeader header;
    qint64 tcB_EmployeeAut_ID = 0;
    QString disMemo, GathRemark;
    QList<tableservice::OrderLine> lines;
    tableservice::CheckoutBill priced;      // CalcCounterTotals' answer
    QList<CounterPayRow> pays;
    QString plate;                  // the plate-number box "牌号"
    // Set for a delivery order, which has no pay rows: it is paid when it is settled.
    std::optional<DeliveryRecord> delivery;

    core::Money due() const { return priced.header.Total; }
    core::Money paid() const;
    // Paid beyond the amount due; nothing while short.
    core::Money change() const;
};

// The bill in memory as the checkout calculation reads it (no way, room time or deposit).
tableservice::CheckoutBill counterCheckoutBill(const CounterHeader& header, const QList<tableservice::OrderLine>& lines);

// Prices the lines by the header's discount scheme (rates of vwm_DisFA for the dishes on the
// bill, read now) and totals the bill with the shop's rounding: `sale.priced`, whose header
// carries YTotal, Total and disCount. Under the amount-due discount the lines stay as they
// are and the sum is discounted at the scheme's rate.
void CalcCounterTotals(core::Db& db, CounterSale& sale, const tableservice::CheckoutOptions& opts);

// The amount due of the bill in progress as the checkout will price it: what the running
// total, the display and the delivery orders show.
core::Money counterDue(core::Db& db, const CounterHeader& header, const QList<tableservice::OrderLine>& lines,
                       const tableservice::CheckoutOptions& opts);

// The schemes the checkout offers as keys, those that discount (rate not 1), in their order:
// Aut_ID, disName, discount.
core::Rows counterDiscountSchemes(core::Db& db);

// One pay row per pay way (B_PayWay, in its order), none with an amount, under the
// placeholder key of the operator.
QList<CounterPayRow> buildCounterPayRows(core::Db& db, qint64 operatorId);

// Writes the pay rows under the bill's key as the sale stores them (inside the caller's
// transaction).
void writeCounterPayRows(core::Db& db, qint64 billKey, const QList<CounterPayRow>& pays);

// Books `amount` on a pay row: YTotal the amount, pTotal at the way's rate. A negative
// amount is refused.
void payOnRow(CounterSale& sale, int row, core::Money amount, const QString& card = {});

// What the stored-value card pays: the amount due, or the member's whole balance when that
// is less (`short` is then set, for the cashier's message).
core::Money cardPayment(core::Money due, core::Money balance, bool* isShort);

// The limited dishes on the lines that no longer fit, tested without booking; empty when
// every line fits. The text is the checkout's refusal.
QString limitedSaleRefusal(core::Db& db, const QList<tableservice::OrderLine>& lines);

// What the save needs besides the sale: the operator, the options, the clock and, in chain
// mode, the card server (tableservice's settle context); the shift the cashier was on when
// the checkout opened (0: none) and the station's shift setting.
struct CounterSaleContext
{
    tableservice::SettleContext settle;
    QString stationShift;
    QString programDir;             // where "ErrorBill" and "errorlog.ini" live
    // Called inside the save's transaction after each of its steps (1 header, 2 lines,
    // 3 pay rows, 4 stored value, 5 member): where a station may stop dead.
    std::function<void(int step)> afterStep;
};

// The shift takings received now are booked into, read inside the caller's transaction: the
// one the cashier was on when the screen opened, still open; with shifts not required and
// none open, 0. A shift handed over since refuses (1156).
int counterShiftForSale(core::Db& db, const CounterSaleContext& ctx);

struct CounterSaveResult
{
    bool alreadySaved = false;      // a retry of a sale saved before: nothing written
    qint64 Aut_ID = 0;
    std::optional<tableservice::MemberRow> member;   // for the receipt
};

// Saves the paid sale in one transaction: header (plate, amounts, cashier, shift re-read),
// lines with their limited sales booked, one pay row per pay way, the stored-value journal
// with the balance (or the card server in chain mode, given back when the local save fails)
// and the member's totals, points and level. The bill's number makes the sale unique: a
// sale already saved under it is not written again (alreadySaved). Refusals (UserError):
// a wrong amount, a quantity not above 0, a shift handed over, a card short, a limited dish
// sold out meanwhile, a price changed meanwhile. Any other failure is written to the log
// and dumped to "ErrorBill" before it is thrown as kCounterSaveFailed.
CounterSaveResult SettleCounterBill(core::Db& db, const CounterSale& sale, const CounterSaleContext& ctx);

// The pieces of the save a delivery order shares, run inside the caller's transaction: the
// limited sales of the lines booked (a dish sold out meanwhile refused); the lines written
// under the bill; whether a bill of that number is stored.
void bookCounterLimitedSales(core::Db& db, const QList<tableservice::OrderLine>& lines);
void writeCounterLines(core::Db& db, qint64 billKey, const CounterSale& sale, const tableservice::CheckoutBill& priced);
bool counterBillSaved(core::Db& db, const QString& BNo);

// The opening of a counter save, inside the caller's transaction: the sale's shift held in
// `s`, then, under the shift's row (a second try of the same bill waits there and then finds
// it), nothing when a bill of that number is stored, else the sale priced again from the
// database; a due that moved since the screen showed it is refused with the reload message.
std::optional<CounterSale> openCounterSave(core::Db& db, const CounterSale& sale, const CounterSaleContext& ctx,
                                           tableservice::SettleContext& s);

// ---------------------------------------------------------------- the dump of a failed save

// A bill number as a file name: only letters, digits, '-' and '_' are kept.
QString dumpName(const QString& BNo);
// Writes the sale into three files of `folder` (made when missing): name.xml (header),
// nameDetail.xml (lines) and namePay.xml (pay rows), every row marked as not yet stored; a
// delivery order has nameSongCan.xml (its delivery record) in place of the pay rows.
void dumpCounterSale(const QString& folder, const CounterSale& sale);
// The names of the dumps in `folder` (those with all three files), sorted.
QStringList listCounterDumps(const QString& folder);
// Reads a dump back; a file missing or a field that does not read is refused (UserError).
CounterSale loadCounterDump(const QString& folder, const QString& name);
// The log entry of a failed save, under the time; a second error within the same second is
// kept beside the first.
void writeCounterSaveLog(const QString& programDir, const QString& text, const QDateTime& now);

} // namespace counter
