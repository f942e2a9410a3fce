// The checkout's recalculation of one open table bill: a pure function over the bill's rows, with the loader and writer around it.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/Options.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace tableservice {

// A bill line (XFDetail) as the checkout sees it. The stored* values are those the loader
// read, so the writer can tell which lines the calculation changed.
struct CheckoutLine
{
    qint64 Aut_ID = 0;
    qint64 B_ChuPinAut_ID = 0;
    QString C_Name, Unit;            // what the lists and prints show of the dish
    qint64 B_TaoCanAut_ID = 0;       // a set meal's member line
    bool isTaoCan = false;           // a set meal's own line
    core::Money DYPrice, YPrice, SPrice, disCount = core::Money::fromInt(1);
    bool isTJ = false, isZJ = false;
    bool isCYZDJ = false;            // the dish does not count towards the minimum charge
    bool isGift = false;             // ordered as given free: a new rate leaves its net amount 0
    core::Money Amount, SongAmount, TuiAmount, FeiAmount;
    core::Money AddPrice, JPrice;
    core::Money YTotal, Total;
    core::Money storedDisCount, storedSPrice, storedYTotal, storedTotal;
    QString C_ID;                    // the dish's code, whose row the prints offer

    core::Money charged() const { return Amount - SongAmount - TuiAmount - FeiAmount; }
    // Shown under the option isTCYC: something of the line is still ordered.
    bool isLive() const { return Amount - TuiAmount - FeiAmount > core::Money(); }
};

// The bill header (XFMaster): what the calculation reads, then what it writes.
struct CheckoutHeader
{
    qint64 Aut_ID = 0;
    QString BNo;
    bool isFinish = false;
    QDateTime X_Date;
    qint64 MNum = 0;
    core::Money Pay;                       // deposit already paid
    qint64 disFAAut_ID = 0, B_XFAut_ID = 0;
    bool isMJG = false, isMServer = false, isMTea = false, isMZDXF = false;

    core::Money disCount, TeaRate, XFTotal, ZDXFMoney, PerRoom, JGMoney, serverRate, ServerMoney,
        TeaMoney, UseTime, RoomTotal, YTotal, Total, GathTotal, GathRate, disTotal;
};

// The bill's consumption way (B_XF).
struct ConsumptionWay
{
    core::Money PerMoney, ZDXF, RoomMoney, FWL;
};

// A timed period of the way (B_XFTime): only the times of day count.
struct TimedPeriod
{
    QTime XBDate, XEDate;
    bool nextDay = false;            // XDType "次日": the period ends on the following day
    core::Money XPrice;                    // room fee per hour within the period
};

// A stretch of room time (XFTime).
struct RoomTimeRow
{
    QDateTime BBTime, TTime;
    core::Money HPrice, HAmount, HTotal;
};

// A pay row (XFPayList); every recalculation empties the typed amounts.
struct CheckoutPayRow
{
    qint64 Aut_ID = 0;
    QString P_ID, PName;
    core::Money Rate, YTotal, PTotal;
};

// The checkout screen's summary panel.
struct CheckoutSummary
{
    core::Money amountDue, received, writtenOff, change;
};

// Everything the checkout holds of one bill. The screen edits it (line discounts,
// vouchers, exemptions) and hands it to CalcBill on every change.
struct CheckoutBill
{
    CheckoutHeader header;
    QList<CheckoutLine> lines;                 // every line of the bill, by Aut_ID
    std::optional<ConsumptionWay> way;         // none when the bill's way is unknown
    QList<TimedPeriod> periods;
    QList<RoomTimeRow> storedRoomTimes;        // XFTime rows of the bill, used as they are
    QList<RoomTimeRow> roomTimes;              // the rows the room fee came from
    QHash<qint64, core::Money> schemeRates;          // dish -> rate of the bill's scheme
    std::optional<core::Money> schemeRate;           // the scheme's own rate, none without a row
    QList<core::Money> vouchers;
    QList<CheckoutPayRow> payRows;
    CheckoutSummary summary;

    // The lines the screen lists under the option isTCYC.
    QList<CheckoutLine> shownLines(bool isTCYC) const;
};

// The options the calculation reads, named after their columns.
struct CheckoutOptions
{
    bool JYDiscount = false;         // discount on the amount due instead of per line
    int RoomTime = 0;                // how the hours of the hours mode are counted
    int RoomMinuter = 0;             // billing unit in minutes inside timed periods; 0 reads as 1
    int moLinMode = 0;               // RoundingMode of the option moLin
    bool isTCYC = false;             // the screen hides lines with nothing left ordered

    static CheckoutOptions from(const core::SysOption& o);
};

// The table-service front desk's copy deducts the vouchers without rounding again and
// shows the amount due on the customer display. The counter's bill has no way, room time or
// deposit: its lines are left as they are under the amount-due discount, a special line is
// priced at rate 1 like a market-price one, and the header's YTotal is the lines' own sum.
enum class CheckoutCopy { BackOffice, TableFrontDesk, Counter };

// Shows a label and an amount text on the customer display ("合计:", "88.5").
using CustomerDisplay = std::function<void(const QString& label, const QString& amount)>;

// Prices a line at its rate: the selling price and the net amount. The one line formula of
// the checkout, for the recalculation and for a rate changed by hand alike.
void priceLineAtRate(CheckoutLine& l);

// Recalculates an open bill in memory: line rates and prices from the scheme, the fees,
// room time, minimum charge, the amount-due discount, the deposit and the vouchers, rounded
// by moLin. A closed bill comes back as it went in. `now` is the clock the room time runs
// to. With the front desk's copy, `display` (when set) gets "合计:" and the amount due.
CheckoutBill CalcBill(CheckoutBill bill, const CheckoutOptions& opts, const QDateTime& now,
                      CheckoutCopy copy = CheckoutCopy::BackOffice, const CustomerDisplay& display = {});

// Reads a bill for the checkout by its number: header, every line, way, periods, stored
// room-time rows, the scheme's rates for the bill's dishes, vouchers and pay rows. No bill
// of that number gives nothing. The front desk's copy reads no periods for a bill whose
// way is not a known way, so such a bill is charged in the hours mode.
std::optional<CheckoutBill> loadCheckoutBill(core::Db& db, const QString& BNo,
                                             CheckoutCopy copy = CheckoutCopy::BackOffice);
// The pieces the screen reads again after the cashier switches the scheme or the way.
void loadCheckoutScheme(core::Db& db, CheckoutBill& bill);
// The same for a bill held in memory: the rates of its lines' dishes.
void loadCheckoutSchemeFor(core::Db& db, CheckoutBill& bill);
void loadCheckoutWay(core::Db& db, CheckoutBill& bill, CheckoutCopy copy = CheckoutCopy::BackOffice);

// Writes the calculated header and the lines it changed, inside the caller's transaction.
// A bill that is closed, in memory or meanwhile by another station, is not touched: the
// answer is then false and nothing is written.
bool writeCheckoutBill(core::Db& db, const CheckoutBill& bill);

// The room-time rows of a bill opened at `opened` under the way's periods, up to `now`;
// `perRoom` is the rate outside every period. Each minute falls into exactly one row.
QList<RoomTimeRow> walkRoomPeriods(const QList<TimedPeriod>& periods, const QDateTime& opened,
                                   const QDateTime& now, core::Money perRoom, int RoomMinuter);
// A room-time row's fee: whole hours at the rate, the rest in whole billing units.
core::Money roomRowTotal(core::Money HPrice, core::Money HAmount, int RoomMinuter);

} // namespace tableservice
