// Bill recalculation and money rounding: the totals of a bill from its lines and the options.
#pragma once
#include "core/logic/Db.h"

#include <QDateTime>
#include <QString>

namespace core {

// Rounding of bill totals, as chosen by the option moLin.
enum RoundingMode : int {
    RoundAsIs = 0,        // "不抹零" and any text not listed below
    RoundToJiao = 1,      // "四舍五入到角"
    CutToJiao = 2,        // "抹零到角"
    RoundToYuan = 3,      // "四舍五入到元"
    CutToYuan = 4,        // "抹零到元"
};
int roundingMode(const QString& moLin);

// The text stored as a bill's rounded total: rounding halves away from zero, cutting
// towards zero, a zero decimal dropped ("12.04" to jiao gives "12"); 0 gives "0". A whole
// amount is kept in every mode; any other amount in a mode outside 0..4 gives "0". Amounts
// carry four decimals, so the text never needs an exponent.
QString RoundMoney(int mode, Money amount);
// The same rounding as an amount, for sums that go on being computed.
Money roundedMoney(int mode, Money amount);

// The room hours charged for `seconds` at the table under the option RoomTime:
// 0 whole hours only; 1 an hour more past 0.02 h; 2 past half an hour; 3 an hour more past
// 0.51 h and half an hour otherwise (even for none); other values whole hours.
Money roomUseTime(int RoomTime, qint64 seconds);

// The options the recalculation reads, named after their columns.
struct SysOption;

struct RecalcOptions
{
    bool JYDiscount = false;   // discount on the amount due instead of per line
    int RoomTime = 0;
    QString moLin;

    static RecalcOptions from(const SysOption& option);
};

// The table-service front desk prices a line's gross amount at its price before discount.
enum class RecalcCopy { BackOffice, TableFrontDesk };

// Recomputes an open table bill's lines and totals from the database so boards and bill
// forms show current amounts; the checkout computes them again. An empty number, an
// unknown or a closed bill changes nothing. Runs in one transaction (the caller's, if any);
// a bill closed by another station meanwhile is left as that station wrote it.
// `now` is the clock the room time is measured to; invalid = the server's time.
void RecalcBill(Db& db, const QString& BNo, const RecalcOptions& opts,
                RecalcCopy copy = RecalcCopy::BackOffice, const QDateTime& now = {});

// Amounts to store on one bill line: its key and one value per column written.
struct LineAmounts
{
    qint64 Aut_ID = 0;
    QList<Money> values;
};
// Stores the amounts of many XFDetail lines, many to a statement, since on a server each
// statement is a round trip. `columns` are money columns of XFDetail named in the code.
void writeLineAmounts(Db& db, const QStringList& columns, const QList<LineAmounts>& lines);

} // namespace core
