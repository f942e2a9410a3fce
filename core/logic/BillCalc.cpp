/*
 * Recomputes the money on an open table bill from its stored lines, its charge row and its
 * discount scheme, then writes back the header and the lines whose amounts changed. RecalcBill
 * drives the rest: it turns the option text into a rounding mode, prices the lines while summing
 * them, adds the fees and rounds the amount due. Its reads and writes share one transaction, and
 * the header update decides whether the lines may be written. The rounding and room-time functions
 * work only on their arguments.
 */
#include "core/logic/BillCalc.h"

#include "core/logic/Options.h"

#include <QHash>

namespace core {

RecalcOptions RecalcOptions::from(const SysOption& option)
{
    RecalcOptions o;
    o.JYDiscount = option.JYDiscount;
    o.RoomTime = option.RoomTime;
    o.moLin = option.moLin;
    return o;
}

// Compares the whole text after trimming, so a spelling that differs by one character falls
// through to RoundAsIs.
int roundingMode(const QString& moLin)
{
    const QString t = moLin.trimmed();
    if (t == QStringLiteral("四舍五入到角"))
        return RoundToJiao;
    if (t == QStringLiteral("抹零到角"))
        return CutToJiao;
    if (t == QStringLiteral("四舍五入到元"))
        return RoundToYuan;
    if (t == QStringLiteral("抹零到元"))
        return CutToYuan;
    return RoundAsIs;
}

// The argument of rounded and truncated is the number of decimals kept. 12.56 gives 12.6, 12.5, 13
// and 12 in modes 1 to 4. Rounding a result again in the same mode leaves it unchanged, which
// RecalcBill relies on.
Money roundedMoney(int mode, Money x)
{
    switch (mode) {
    case RoundAsIs:
        return x;
    case RoundToJiao:
        return x.rounded(1);
    case CutToJiao:
        return x.truncated(1);
    case RoundToYuan:
        return x.rounded(0);
    case CutToYuan:
        return x.truncated(0);
    default:
        // A whole amount has nothing to round, whatever the mode says.
        return x.truncated(0) == x ? x : Money();
    }
}

QString RoundMoney(int mode, Money amount)
{
    return roundedMoney(mode, amount).toString(-1);
}

// Splits the time into whole hours w and a fraction f, and the option decides what f costs. For
// 5400 seconds, w is 1 and f is 0.5: option 1 charges 2 hours, option 2 charges 1 because f must
// exceed one half, option 3 charges 1.5, and the others charge 1.
Money roomUseTime(int RoomTime, qint64 seconds)
{
    if (seconds <= 0)
        seconds = 0;   // an opening time ahead of the clock charges nothing, not a credit
    const Money h = Money::fromInt(seconds) / Money::fromInt(3600);
    const Money w = h.truncated(0);
    const Money f = h - w;
    const Money one = Money::fromInt(1);
    switch (RoomTime) {
    case 1:
        return f > Money::parse(QStringLiteral("0.02")) ? w + one : w;
    case 2:
        return f > Money::parse(QStringLiteral("0.5")) ? w + one : w;
    case 3:
        // The half hour is added even when the fraction is zero, so exactly two hours charge 2.5.
        return f > Money::parse(QStringLiteral("0.51")) ? w + one : w + Money::parse(QStringLiteral("0.5"));
    default:
        return w;
    }
}

namespace {

// Holds the stored and the recomputed amounts of one bill line side by side, so that unchanged
// lines can be left out of the write.
struct Line
{
    qint64 id = 0;
    Money rate, yTotal, total;       // as stored
    Money newRate, newYTotal, newTotal;
};

QVariant mv(Money m) { return QVariant::fromValue(m); }

} // namespace

void RecalcBill(Db& db, const QString& BNo, const RecalcOptions& opts, RecalcCopy copy, const QDateTime& now)
{
    if (BNo.isEmpty())
        return;
    Transaction tx(db);
    const auto open = db.one(
        QStringLiteral("SELECT Aut_ID, isFinish, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, serverRate, "
                       "isMJG, isMServer, isMTea, isMZDXF FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
        {{":bno", BNo}});
    // Nothing has been written at this point, so the commit stores no change.
    if (!open || open->flag(QStringLiteral("isFinish"))) {
        tx.commit();
        return;
    }
    const Row& bill = *open;
    const qint64 billId = bill.integer(QStringLiteral("Aut_ID"));
    const qint64 schemeId = bill.integer(QStringLiteral("disFAAut_ID"));
    const int mode = roundingMode(opts.moLin);
    auto R = [mode](Money x) { return roundedMoney(mode, x); };

    // The scheme's rate per dish, only for the dishes on this bill: a scheme covers whole
    // categories, so its view can be far larger than the bill.
    QHash<qint64, Money> schemeRates;
    // With JYDiscount on, the scheme is applied once to the amount due further down. The map then
    // stays empty and the lines keep their stored rates, otherwise the discount would count twice.
    if (schemeId != 0 && !opts.JYDiscount) {
        db.forEach(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = :f AND Expr1 IN "
                                  "(SELECT B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = :id)"),
                   {{":f", schemeId}, {":id", billId}}, [&](const Row& r) {
                       const qint64 dish = r.integer(QStringLiteral("Expr1"));
                       if (!schemeRates.contains(dish))
                           schemeRates.insert(dish, r.money(QStringLiteral("disCount")));
                   });
    }

    QList<Line> lines;
    // S sums the new discounted line totals, J the JPrice values and Y the new gross totals.
    Money S, J, Y;
    db.forEach(QStringLiteral("SELECT Aut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, Amount, SongAmount, "
                              "TuiAmount, FeiAmount, AddPrice, JPrice, YTotal, Total FROM XFDetail "
                              "WHERE XFMasterAut_ID = :id"),
               {{":id", billId}}, [&](const Row& r) {
                   Line l;
                   l.id = r.integer(QStringLiteral("Aut_ID"));
                   l.rate = r.money(QStringLiteral("disCount"));
                   l.yTotal = r.money(QStringLiteral("YTotal"));
                   l.total = r.money(QStringLiteral("Total"));
                   // A dish the scheme does not list keeps the rate already stored on its line.
                   l.newRate = l.rate;
                   const auto found = schemeRates.constFind(r.integer(QStringLiteral("B_ChuPinAut_ID")));
                   if (found != schemeRates.constEnd())
                       l.newRate = *found;
                   const Money sPrice = r.money(QStringLiteral("SPrice"));
                   const Money amount = r.money(QStringLiteral("Amount"));
                   const Money add = r.money(QStringLiteral("AddPrice"));
                   const Money grossPrice = copy == RecalcCopy::TableFrontDesk ? r.money(QStringLiteral("YPrice")) : sPrice;
                   // Only the discounted total leaves these three quantities out; the gross total
                   // uses the full Amount. With Amount 5, SongAmount 1, TuiAmount 1, both prices
                   // 10, AddPrice 2 and rate 0.8, three portions are charged: newTotal is 26 and
                   // newYTotal is 52.
                   const Money charged = amount - r.money(QStringLiteral("SongAmount"))
                       - r.money(QStringLiteral("TuiAmount")) - r.money(QStringLiteral("FeiAmount"));
                   l.newYTotal = grossPrice * amount + add;
                   // Multiplied out before the one rounding, as the checkout does: a rounded
                   // rate x price would be off by up to half a unit per portion.
                   l.newTotal = mulHalfEven(l.newRate, sPrice, charged) + add;
                   S += l.newTotal;
                   J += r.money(QStringLiteral("JPrice"));
                   Y += l.newYTotal;
                   lines.append(l);
               });

    const auto way = db.one(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney FROM B_XF WHERE Aut_ID = :w"),
                            {{":w", bill.integer(QStringLiteral("B_XFAut_ID"))}});
    // Without a matching B_XF row the tea rate, the minimum and the room price are all zero.
    const Money teaRate = way ? way->money(QStringLiteral("PerMoney")) : Money();
    const Money minimum = way ? way->money(QStringLiteral("ZDXF")) : Money();
    const Money perRoom = way ? way->money(QStringLiteral("RoomMoney")) : Money();
    const Money jgMoney = bill.flag(QStringLiteral("isMJG")) ? Money() : J;
    // serverRate is a percentage of the discounted lines: S of 200 at a rate of 10 gives 20.
    const Money serverMoney = bill.flag(QStringLiteral("isMServer"))
        ? Money()
        : S * bill.money(QStringLiteral("serverRate")) / Money::fromInt(100);
    const Money teaMoney = bill.flag(QStringLiteral("isMTea"))
        ? Money()
        : teaRate * Money::fromInt(bill.integer(QStringLiteral("MNum")));

    // A bill without an opening time has been at the table for no time at all.
    const QDateTime opened = bill.dateTime(QStringLiteral("X_Date"));
    const QDateTime clock = now.isValid() ? now : db.serverNow();
    const Money useTime = roomUseTime(opts.RoomTime, opened.isValid() ? opened.secsTo(clock) : 0);
    const Money roomTotal = perRoom * useTime;

    // The same fees go into net and gross, so the disTotal stored below, gross less net, is just
    // the difference between the line sums Y and S.
    const Money fees = jgMoney + serverMoney + teaMoney + roomTotal;
    const Money net = S + fees;
    const Money gross = Y + fees;
    const Money pay = bill.money(QStringLiteral("Pay"));
    Money total, yTotal;
    if (bill.flag(QStringLiteral("isMZDXF"))) {
        total = net - pay;
        yTotal = gross - pay;
    } else {
        // The minimum is compared before Pay is taken off, and separately for net and gross. With
        // a minimum of 100, net 80, gross 110 and Pay 30, total is 70 and yTotal is 80 before
        // rounding.
        total = minimum <= net ? R(net - pay) : R(minimum - pay);
        yTotal = minimum <= gross ? R(gross - pay) : R(minimum - pay);
    }

    QString rateSet;
    Params headerParams;
    if (opts.JYDiscount) {
        // Without a scheme there is nothing to discount: the rate is 1, never the 0 of a
        // missing row, which would make the bill free.
        Money rate = Money::fromInt(1);
        if (schemeId != 0) {
            const auto scheme = db.one(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = :f"),
                                       {{":f", schemeId}});
            if (scheme && !scheme->isNull(QStringLiteral("discount")))
                rate = scheme->money(QStringLiteral("discount"));
        }
        // Replaces the total worked out from net. yTotal already has Pay taken off, so a yTotal of
        // 80 at rate 0.9 gives 72.
        total = R(yTotal * rate);
        // The SQL fragment and its :rate parameter must be added together, or the statement and
        // its parameters no longer match.
        rateSet = QStringLiteral(", disCount = :rate");
        headerParams.append({":rate", mv(rate)});
    }
    // Needed for the isMZDXF branch, which leaves total unrounded; the other paths have rounded it
    // already and are not changed.
    total = R(total);

    headerParams += Params{{":teaRate", mv(teaRate)}, {":xfTotal", mv(S)}, {":zdxf", mv(minimum)},
                           {":perRoom", mv(perRoom)}, {":jg", mv(jgMoney)}, {":server", mv(serverMoney)},
                           {":tea", mv(teaMoney)}, {":useTime", mv(useTime)}, {":roomTotal", mv(roomTotal)},
                           {":total", mv(total)}, {":yTotal", mv(yTotal)},
                           {":gathRate", mv(Money::fromInt(100))}, {":disTotal", mv(gross - net)},
                           {":id", billId}};
    // The header goes first and only while the bill is open: when another station has
    // just closed it, its checkout's amounts stand and no line is touched.
    const int changed = db.exec(
        QStringLiteral("UPDATE XFMaster SET TeaRate = :teaRate, XFTotal = :xfTotal, ZDXFMoney = :zdxf, "
                       "PerRoom = :perRoom, JGMoney = :jg, ServerMoney = :server, TeaMoney = :tea, "
                       "UseTime = :useTime, RoomTotal = :roomTotal, Total = :total, YTotal = :yTotal, "
                       "GathTotal = 0, GathRate = :gathRate, disTotal = :disTotal%1 "
                       "WHERE Aut_ID = :id AND (isFinish = 0 OR isFinish IS NULL)")
            .arg(rateSet),
        headerParams);
    if (changed == 1) {
        // After an order most lines already hold their amounts; only changed ones are written.
        QList<LineAmounts> dirty;
        for (const Line& l : lines)
            if (l.newRate != l.rate || l.newYTotal != l.yTotal || l.newTotal != l.total)
                dirty.append({l.id, {l.newRate, l.newYTotal, l.newTotal}});
        // The column order must match the values collected above, because they are paired by
        // position.
        writeLineAmounts(db, {QStringLiteral("disCount"), QStringLiteral("YTotal"), QStringLiteral("Total")}, dirty);
    }
    tx.commit();
}

// Each batch is a statement of its own and no transaction is opened here, so a caller that needs
// all lines or none must hold one, as RecalcBill does. An empty list of lines runs nothing, but
// columns must not be empty. A key should occur once, since an UPDATE joined to two rows for one
// line does not define which one wins.
void writeLineAmounts(Db& db, const QStringList& columns, const QList<LineAmounts>& lines)
{
    QStringList sets;
    // column1 of the VALUES list is the key, so the amounts start at column2: with three columns
    // the last is read from v.column4.
    for (qsizetype c = 0; c < columns.size(); ++c)
        sets << QStringLiteral("%1 = v.column%2").arg(columns.at(c)).arg(c + 2);
    constexpr int kPerStatement = 100;
    // 250 lines go out as batches of 100, 100 and 50.
    for (qsizetype from = 0; from < lines.size(); from += kPerStatement) {
        const qsizetype n = qMin<qsizetype>(kPerStatement, lines.size() - from);
        QStringList rows;
        Params params;
        for (qsizetype i = 0; i < n; ++i) {
            const LineAmounts& l = lines.at(from + i);
            const QString k = QString::number(i);
            // A bare parameter in a VALUES list has no target column to take its type from, and
            // PostgreSQL may treat it as text. The casts give the key and the amounts the types
            // that the comparison and the assignments need.
            QStringList cells{QStringLiteral("CAST(:i%1 AS INTEGER)").arg(k)};
            params.append({":i" + k, l.Aut_ID});
            for (qsizetype c = 0; c < columns.size(); ++c) {
                // The underscore keeps names distinct: without it, row 1 column 11 and row 11
                // column 1 would both be :v111.
                const QString name = QStringLiteral(":v%1_%2").arg(k).arg(c);
                cells << QStringLiteral("CAST(%1 AS DECIMAL(19,4))").arg(name);
                // Every line needs one value per column, because value(c) returns a default
                // amount, which is zero, for a missing entry and reports no error.
                params.append({name, mv(l.values.value(c))});
            }
            rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // VALUES columns are named column1.. on both engines.
        db.exec(QStringLiteral("UPDATE XFDetail SET %1 FROM (VALUES %2) AS v WHERE XFDetail.Aut_ID = v.column1")
                    .arg(sets.join(QStringLiteral(", ")), rows.join(QStringLiteral(", "))),
                params);
    }
}

} // namespace core
