#include "tableservice/logic/Checkout.h"
#include "core/logic/BillCalc.h"

#include <QSet>
#include <algorithm>

namespace tableservice {

using namespace core;

namespace {

constexpr qint64 kDay = 86400;

// The walk stops when less than 0.0004 of a day is left: below a hundredth of an hour,
// which is all the room-time rows keep.
bool timeLeft(qint64 seconds) { return seconds * 10000 > 4 * kDay; }

// Wall-clock seconds: the periods are times of day on the restaurant's clock, so days are
// counted on the clock's face, not in elapsed time.
qint64 wallSeconds(const QDateTime& dt)
{
    return QDateTime(dt.date(), dt.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime fromWallSeconds(qint64 s)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
    return QDateTime(utc.date(), utc.time());
}

qint64 secondsOfDay(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0; }

QVariant mv(Money m) { return QVariant::fromValue(m); }
QVariant key(qint64 id) { return id != 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::LongLong)); }

RoomTimeRow roomRow(qint64 from, qint64 to, Money price, int RoomMinuter)
{
    RoomTimeRow r;
    r.BBTime = fromWallSeconds(from);
    r.TTime = fromWallSeconds(to);
    r.HPrice = price;
    r.HAmount = hoursHalfEven(to - from);
    r.HTotal = roomRowTotal(price, r.HAmount, RoomMinuter);
    return r;
}

} // namespace

QList<CheckoutLine> CheckoutBill::shownLines(bool isTCYC) const
{
    if (!isTCYC)
        return lines;
    QList<CheckoutLine> shown;
    for (const CheckoutLine& l : lines)
        if (l.isLive())
            shown.append(l);
    return shown;
}

CheckoutOptions CheckoutOptions::from(const SysOption& o)
{
    CheckoutOptions c;
    c.JYDiscount = o.JYDiscount;
    c.RoomTime = o.RoomTime;
    c.RoomMinuter = o.RoomMinuter;
    c.moLinMode = o.moLinMode;
    c.isTCYC = o.isTCYC;
    return c;
}

Money roomRowTotal(Money HPrice, Money HAmount, int RoomMinuter)
{
    // A unit of no minutes would divide by zero; a negative one would give money back.
    const int minutes = RoomMinuter > 0 ? RoomMinuter : 1;
    const Money unit = divHalfEven(Money::fromInt(minutes), Money::fromInt(60), 2);
    const Money whole = HAmount.truncated(0);
    const Money units = divHalfEven(HAmount - whole, unit, 2).ceiled(0);
    return mulHalfEven(HPrice, whole + unit * (units.raw() / Money::Scale));
}

QList<RoomTimeRow> walkRoomPeriods(const QList<TimedPeriod>& periods, const QDateTime& opened,
                                   const QDateTime& now, Money perRoom, int RoomMinuter)
{
    QList<RoomTimeRow> rows;
    if (!opened.isValid() || !now.isValid())
        return rows;
    const qint64 end = wallSeconds(now);
    qint64 p = wallSeconds(opened);
    if (!timeLeft(end - p))
        return rows;

    struct Span { qint64 s, e; Money price; };
    QList<Span> spans;
    for (const TimedPeriod& t : periods) {
        const qint64 s = secondsOfDay(t.XBDate);
        const qint64 e = secondsOfDay(t.XEDate) + (t.nextDay ? kDay : 0);
        // A period that ends before it starts would walk the clock backwards and count its
        // hours twice; its time is charged at the way's own rate instead.
        if (e > s)
            spans.append({s, e, t.XPrice});
    }
    if (spans.isEmpty()) {
        rows.append(roomRow(p, end, perRoom, RoomMinuter));
        return rows;
    }
    // Walked by the clock, so a period is never passed over by one that starts later.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.s != b.s ? a.s < b.s : a.e < b.e;
    });

    const auto add = [&](qint64 to, Money price) {
        rows.append(roomRow(p, to, price, RoomMinuter));
        p = to;
    };
    // From the day before the opening: a bill opened after midnight may sit in a period
    // that began the evening before.
    qint64 day = wallSeconds(QDateTime(opened.date(), QTime(0, 0))) - kDay;
    while (timeLeft(end - p)) {
        for (const Span& sp : spans) {
            if (p >= end)
                break;
            const qint64 S = day + sp.s, E = day + sp.e;
            if (S > p) {
                if (S >= end) {
                    add(end, perRoom);
                    break;
                }
                add(S, perRoom);
            }
            if (E > p)
                add(qMin(E, end), sp.price);
        }
        day += kDay;
    }
    return rows;
}

void priceLineAtRate(CheckoutLine& l)
{
    const Money rate = l.isZJ ? Money::fromInt(1) : l.disCount;
    l.SPrice = l.isZJ ? l.YPrice : mulHalfEven(l.YPrice, l.disCount);
    // Rate, price and quantity multiplied out before the one rounding: a price rounded
    // first would be off by up to half a unit per portion.
    l.Total = mulHalfEven(rate, l.YPrice, l.charged()) + l.AddPrice;
}

CheckoutBill CalcBill(CheckoutBill bill, const CheckoutOptions& opts, const QDateTime& now, CheckoutCopy copy,
                      const CustomerDisplay& display)
{
    CheckoutHeader& h = bill.header;
    if (h.isFinish)
        return bill;
    const Money one = Money::fromInt(1);
    const Money zero;
    const bool hasScheme = h.disFAAut_ID != 0;
    const auto R = [&opts](Money x) { return roundedMoney(opts.moLinMode, x); };

    // Lines are repriced only under a scheme; without one they stand as they were stored.
    const bool counter = copy == CheckoutCopy::Counter;
    if (hasScheme && !(counter && opts.JYDiscount)) {
        for (CheckoutLine& l : bill.lines) {
            if (counter) {
                const auto found = bill.schemeRates.constFind(l.B_ChuPinAut_ID);
                if (found != bill.schemeRates.constEnd())
                    l.disCount = l.isTJ || l.isZJ ? one : *found;
                l.YTotal = mulHalfEven(l.DYPrice, l.Amount) + l.AddPrice;
                if (l.isTJ && !l.isZJ) {
                    l.SPrice = l.YPrice;
                    l.Total = mulHalfEven(l.YPrice, l.charged()) + l.AddPrice;
                } else {
                    priceLineAtRate(l);
                }
                continue;
            }
            if (opts.JYDiscount) {
                // The discount goes on the amount due; a special line keeps its own.
                if (!l.isTJ)
                    l.disCount = one;
            } else {
                const auto found = bill.schemeRates.constFind(l.B_ChuPinAut_ID);
                if (found != bill.schemeRates.constEnd()) {
                    if (l.isZJ)
                        l.disCount = one;
                    else if (!l.isTJ)
                        l.disCount = *found;
                }
            }
            l.YTotal = mulHalfEven(l.DYPrice, l.Amount) + l.AddPrice;
            priceLineAtRate(l);
        }
    }

    // The sums are over the lines the screen holds: all of them after repricing, else only
    // the live ones when the option hides the rest.
    const bool allLines = hasScheme || !opts.isTCYC;
    Money J, Y, T, X;
    for (const CheckoutLine& l : bill.lines) {
        if (l.isCYZDJ)
            X += l.Total;
        if (!allLines && !l.isLive())
            continue;
        J += l.JPrice;
        Y += l.YTotal;
        T += l.Total;
    }

    const ConsumptionWay way = bill.way.value_or(ConsumptionWay{});
    h.TeaRate = way.PerMoney;
    h.XFTotal = Y;
    h.ZDXFMoney = way.ZDXF;
    h.PerRoom = way.RoomMoney;
    h.JGMoney = h.isMJG ? zero : J;
    h.serverRate = way.FWL;
    h.ServerMoney = h.isMServer ? zero : mulDivHalfEven(h.serverRate, T, Money::fromInt(100));
    h.TeaMoney = h.isMTea ? zero : h.TeaRate * h.MNum;

    // A bill without a way at the front desk has no periods and is charged by the hour.
    const QList<TimedPeriod> periods =
        copy == CheckoutCopy::TableFrontDesk && !bill.way ? QList<TimedPeriod>{} : bill.periods;
    if (!bill.storedRoomTimes.isEmpty()) {
        bill.roomTimes = bill.storedRoomTimes;
    } else if (periods.isEmpty()) {
        bill.roomTimes.clear();
        h.UseTime = roomUseTime(opts.RoomTime, h.X_Date.isValid() && now.isValid() ? h.X_Date.secsTo(now) : 0);
    } else {
        bill.roomTimes = walkRoomPeriods(periods, h.X_Date, now, h.PerRoom, opts.RoomMinuter);
        h.UseTime = zero;
    }
    if (!bill.roomTimes.isEmpty()) {
        h.UseTime = zero;
        h.RoomTotal = zero;
        for (const RoomTimeRow& r : bill.roomTimes) {
            h.UseTime += r.HAmount;
            h.RoomTotal += r.HTotal;
        }
    } else {
        h.RoomTotal = mulHalfEven(h.PerRoom, h.UseTime);
    }

    const Money fees = h.JGMoney + h.ServerMoney + h.TeaMoney + h.RoomTotal;
    const Money net = T + fees;
    const Money gross = Y + fees;

    // The amount-due discount is on what was consumed; the deposit is money already paid
    // and comes off afterwards, undiscounted.
    Money rate = one;
    if (opts.JYDiscount && hasScheme && bill.schemeRate)
        rate = *bill.schemeRate;
    const auto due = [&](Money x) { return (opts.JYDiscount ? mulHalfEven(x, rate) : x) - h.Pay; };
    if (counter) {
        h.Total = R(due(net));
        h.YTotal = Y;
    } else if (h.isMZDXF) {
        h.Total = opts.JYDiscount ? R(due(net)) : due(net);
        h.YTotal = gross - h.Pay;
    } else {
        // The minimum is measured without the dishes set apart from it, which come on top.
        const Money Z = h.ZDXFMoney;
        h.Total = R(due(Z <= net - X ? net : Z + X));
        h.YTotal = Z <= gross ? R(gross - h.Pay) : R(Z - h.Pay);
    }
    h.GathTotal = zero;
    h.GathRate = Money::fromInt(100);
    h.disTotal = gross - net;
    h.disCount = opts.JYDiscount ? rate : one;

    // Vouchers pay for the bill, they never turn into change: they bring the amount due to
    // nothing at most, and leave alone an amount the deposit already took below zero.
    Money vouchers;
    for (Money v : bill.vouchers)
        vouchers += v;
    const Money used = std::clamp(vouchers, zero, std::max(h.Total, zero));
    h.Total = copy == CheckoutCopy::TableFrontDesk ? h.Total - used : R(h.Total - used);

    for (CheckoutPayRow& r : bill.payRows) {
        r.YTotal = zero;
        r.PTotal = zero;
    }
    bill.summary = CheckoutSummary{h.Total, zero, zero, zero};
    if (display)
        display(QStringLiteral("合计:"), h.Total.toString());
    return bill;
}

std::optional<CheckoutBill> loadCheckoutBill(Db& db, const QString& BNo, CheckoutCopy copy)
{
    if (BNo.isEmpty())
        return std::nullopt;
    const Rows headers = db.query(
        QStringLiteral("SELECT Aut_ID, BNo, isFinish, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, isMJG, isMServer, "
                       "isMTea, isMZDXF, disCount, TeaRate, XFTotal, ZDXFMoney, PerRoom, JGMoney, serverRate, "
                       "ServerMoney, TeaMoney, UseTime, RoomTotal, YTotal, Total, GathTotal, GathRate, disTotal "
                       "FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
        {{":bno", BNo}});
    if (headers.isEmpty())
        return std::nullopt;
    const Row& r = headers.first();
    CheckoutBill bill;
    CheckoutHeader& h = bill.header;
    h.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    h.BNo = r.text(QStringLiteral("BNo"));
    h.isFinish = r.flag(QStringLiteral("isFinish"));
    h.X_Date = r.dateTime(QStringLiteral("X_Date"));
    h.MNum = r.integer(QStringLiteral("MNum"));
    h.Pay = r.money(QStringLiteral("Pay"));
    h.disFAAut_ID = r.integer(QStringLiteral("disFAAut_ID"));
    h.B_XFAut_ID = r.integer(QStringLiteral("B_XFAut_ID"));
    h.isMJG = r.flag(QStringLiteral("isMJG"));
    h.isMServer = r.flag(QStringLiteral("isMServer"));
    h.isMTea = r.flag(QStringLiteral("isMTea"));
    h.isMZDXF = r.flag(QStringLiteral("isMZDXF"));
    const std::pair<Money CheckoutHeader::*, const char*> stored[] = {
        {&CheckoutHeader::disCount, "disCount"},       {&CheckoutHeader::TeaRate, "TeaRate"},
        {&CheckoutHeader::XFTotal, "XFTotal"},         {&CheckoutHeader::ZDXFMoney, "ZDXFMoney"},
        {&CheckoutHeader::PerRoom, "PerRoom"},         {&CheckoutHeader::JGMoney, "JGMoney"},
        {&CheckoutHeader::serverRate, "serverRate"},   {&CheckoutHeader::ServerMoney, "ServerMoney"},
        {&CheckoutHeader::TeaMoney, "TeaMoney"},       {&CheckoutHeader::UseTime, "UseTime"},
        {&CheckoutHeader::RoomTotal, "RoomTotal"},     {&CheckoutHeader::YTotal, "YTotal"},
        {&CheckoutHeader::Total, "Total"},             {&CheckoutHeader::GathTotal, "GathTotal"},
        {&CheckoutHeader::GathRate, "GathRate"},       {&CheckoutHeader::disTotal, "disTotal"},
    };
    for (const auto& [member, column] : stored)
        h.*member = r.money(QString::fromLatin1(column));

    // The columns by position: a bill is read on every opening of the checkout, and looking
    // each field up by name would cost more than the rest of the reading.
    enum Col { Id, Dish, DYPrice, YPrice, SPrice, Rate, TJ, ZJ, Amount, Song, Tui, Fei, Add, JPrice, YTotal, Total, Apart, Kind,
               Name, Unit, SetMeal, SetMealLine, Code };
    db.forEach(QStringLiteral("SELECT d.Aut_ID, d.B_ChuPinAut_ID, d.DYPrice, d.YPrice, d.SPrice, d.disCount, d.isTJ, "
                              "d.isZJ, d.Amount, d.SongAmount, d.TuiAmount, d.FeiAmount, d.AddPrice, d.JPrice, "
                              "d.YTotal, d.Total, c.isCYZDJ, d.TypeName, d.C_Name, d.Unit, d.B_TaoCanAut_ID, d.isTaoCan, d.C_ID "
                              "FROM XFDetail d "
                              "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
                              "WHERE d.XFMasterAut_ID = :id ORDER BY d.Aut_ID"),
               {{":id", h.Aut_ID}}, [&](const Row& d) {
                   const auto money = [&d](Col c) { return Money::fromVariant(d.value(c)); };
                   const auto flag = [&d](Col c) { return d.value(c).toInt() != 0; };
                   CheckoutLine l;
                   l.Aut_ID = d.value(Id).toLongLong();
                   l.B_ChuPinAut_ID = d.value(Dish).toLongLong();
                   l.C_Name = d.value(Name).toString();
                   l.Unit = d.value(Unit).toString();
                   l.C_ID = d.value(Code).toString();
                   l.B_TaoCanAut_ID = d.value(SetMeal).toLongLong();
                   l.isTaoCan = flag(SetMealLine);
                   l.DYPrice = money(DYPrice);
                   l.YPrice = money(YPrice);
                   l.SPrice = money(SPrice);
                   l.storedDisCount = money(Rate);
                   // A line stored without a rate has not been discounted, not given away.
                   l.disCount = d.value(Rate).isNull() ? Money::fromInt(1) : l.storedDisCount;
                   l.isTJ = flag(TJ);
                   l.isZJ = flag(ZJ);
                   l.isCYZDJ = flag(Apart);
                   l.isGift = d.value(Kind).toString() == QStringLiteral("赠单");
                   l.Amount = money(Amount);
                   l.SongAmount = money(Song);
                   l.TuiAmount = money(Tui);
                   l.FeiAmount = money(Fei);
                   l.AddPrice = money(Add);
                   l.JPrice = money(JPrice);
                   l.YTotal = money(YTotal);
                   l.Total = money(Total);
                   l.storedSPrice = l.SPrice;
                   l.storedYTotal = l.YTotal;
                   l.storedTotal = l.Total;
                   bill.lines.append(l);
               });

    loadCheckoutWay(db, bill, copy);
    loadCheckoutScheme(db, bill);

    for (const Row& t : db.query(QStringLiteral("SELECT BBTime, TTime, HPrice, HAmount, HTotal FROM XFTime "
                                                "WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                                 {{":id", h.Aut_ID}}))
        bill.storedRoomTimes.append(RoomTimeRow{t.dateTime(QStringLiteral("BBTime")), t.dateTime(QStringLiteral("TTime")),
                                                t.money(QStringLiteral("HPrice")), t.money(QStringLiteral("HAmount")),
                                                t.money(QStringLiteral("HTotal"))});
    bill.roomTimes = bill.storedRoomTimes;
    for (const Row& v : db.query(QStringLiteral("SELECT Money FROM XFTicket WHERE BNo = :bno ORDER BY Aut_ID"),
                                 {{":bno", h.BNo}}))
        bill.vouchers.append(v.money(QStringLiteral("Money")));
    for (const Row& p : db.query(QStringLiteral("SELECT Aut_ID, P_ID, PName, Rate, YTotal, PTotal FROM XFPayList "
                                                "WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                                 {{":id", h.Aut_ID}}))
        bill.payRows.append(CheckoutPayRow{p.integer(QStringLiteral("Aut_ID")), p.text(QStringLiteral("P_ID")),
                                           p.text(QStringLiteral("PName")), p.money(QStringLiteral("Rate")),
                                           p.money(QStringLiteral("YTotal")), p.money(QStringLiteral("PTotal"))});
    bill.summary.amountDue = h.Total;
    return bill;
}

void loadCheckoutWay(Db& db, CheckoutBill& bill, CheckoutCopy copy)
{
    const qint64 wayId = bill.header.B_XFAut_ID;
    bill.way.reset();
    bill.periods.clear();
    if (wayId != 0) {
        const Rows ways = db.query(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney, FWL FROM B_XF WHERE Aut_ID = :w"),
                                   {{":w", wayId}});
        if (!ways.isEmpty())
            bill.way = ConsumptionWay{ways.first().money(QStringLiteral("PerMoney")), ways.first().money(QStringLiteral("ZDXF")),
                                      ways.first().money(QStringLiteral("RoomMoney")), ways.first().money(QStringLiteral("FWL"))};
    }
    // The front desk reads the periods of the way it shows, and there is none to show for
    // a way that does not exist.
    if (wayId == 0 || (copy == CheckoutCopy::TableFrontDesk && !bill.way))
        return;
    for (const Row& t : db.query(QStringLiteral("SELECT XBDate, XEDate, XPrice, XDType FROM B_XFTime "
                                                "WHERE B_XFAut_ID = :w ORDER BY Aut_ID"),
                                 {{":w", wayId}}))
        bill.periods.append(TimedPeriod{t.dateTime(QStringLiteral("XBDate")).time(), t.dateTime(QStringLiteral("XEDate")).time(),
                                        t.text(QStringLiteral("XDType")).trimmed() == QStringLiteral("次日"),
                                        t.money(QStringLiteral("XPrice"))});
}

void loadCheckoutScheme(Db& db, CheckoutBill& bill)
{
    const qint64 scheme = bill.header.disFAAut_ID;
    bill.schemeRates.clear();
    bill.schemeRate.reset();
    if (scheme == 0)
        return;
    const QVariant rate = db.scalar(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = :f"), {{":f", scheme}});
    if (!rate.isNull())
        bill.schemeRate = Money::fromVariant(rate);
    // Only the dishes on this bill: a scheme covers whole categories, so its view can be far
    // larger than the bill.
    db.forEach(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = :f AND Expr1 IN "
                              "(SELECT B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = :id)"),
               {{":f", scheme}, {":id", bill.header.Aut_ID}}, [&](const Row& r) {
                   const qint64 dish = r.integer(QStringLiteral("Expr1"));
                   if (!bill.schemeRates.contains(dish))
                       bill.schemeRates.insert(dish, r.money(QStringLiteral("disCount")));
               });
}

void loadCheckoutSchemeFor(Db& db, CheckoutBill& bill)
{
    const qint64 scheme = bill.header.disFAAut_ID;
    bill.schemeRates.clear();
    bill.schemeRate.reset();
    if (scheme == 0 || bill.lines.isEmpty())
        return;
    // Both reads are kept prepared: the counter prices every change of its lines with them,
    // and its save reads them again.
    const QVariant rate = db.scalarKept(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = :f"), {{":f", scheme}});
    if (!rate.isNull())
        bill.schemeRate = Money::fromVariant(rate);
    Params params{{QStringLiteral(":f"), scheme}};
    QVariantList dishes;
    QSet<qint64> seen;
    for (const CheckoutLine& l : bill.lines)
        if (!seen.contains(l.B_ChuPinAut_ID)) {
            seen.insert(l.B_ChuPinAut_ID);
            dishes << l.B_ChuPinAut_ID;
        }
    const QString sql = QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = :f AND Expr1 IN (%1)")
                            .arg(core::inListPlaceholders(QStringLiteral("d"), dishes, params));
    for (const Row& r : db.queryKept(sql, params)) {
        const qint64 dish = r.integer(QStringLiteral("Expr1"));
        if (!bill.schemeRates.contains(dish))
            bill.schemeRates.insert(dish, r.money(QStringLiteral("disCount")));
    }
}

bool writeCheckoutBill(Db& db, const CheckoutBill& bill)
{
    const CheckoutHeader& h = bill.header;
    if (h.isFinish || h.Aut_ID == 0)
        return false;
    Transaction tx(db);   // joins the caller's
    // The header goes first and only while the bill is open: when another station has just
    // closed it, its checkout's amounts stand and no line is touched.
    const int changed = db.exec(
        QStringLiteral("UPDATE XFMaster SET disFAAut_ID = :scheme, B_XFAut_ID = :way, isMJG = :mjg, "
                       "isMServer = :mserver, isMTea = :mtea, isMZDXF = :mzdxf, disCount = :disCount, "
                       "TeaRate = :teaRate, XFTotal = :xfTotal, ZDXFMoney = :zdxf, PerRoom = :perRoom, "
                       "JGMoney = :jg, serverRate = :serverRate, ServerMoney = :server, TeaMoney = :tea, "
                       "UseTime = :useTime, RoomTotal = :roomTotal, YTotal = :yTotal, Total = :total, "
                       "GathTotal = :gathTotal, GathRate = :gathRate, disTotal = :disTotal "
                       "WHERE Aut_ID = :id AND (isFinish = 0 OR isFinish IS NULL)"),
        {{":scheme", key(h.disFAAut_ID)}, {":way", key(h.B_XFAut_ID)}, {":mjg", int(h.isMJG)},
         {":mserver", int(h.isMServer)}, {":mtea", int(h.isMTea)}, {":mzdxf", int(h.isMZDXF)},
         {":disCount", mv(h.disCount)}, {":teaRate", mv(h.TeaRate)}, {":xfTotal", mv(h.XFTotal)},
         {":zdxf", mv(h.ZDXFMoney)}, {":perRoom", mv(h.PerRoom)}, {":jg", mv(h.JGMoney)},
         {":serverRate", mv(h.serverRate)}, {":server", mv(h.ServerMoney)}, {":tea", mv(h.TeaMoney)},
         {":useTime", mv(h.UseTime)}, {":roomTotal", mv(h.RoomTotal)}, {":yTotal", mv(h.YTotal)},
         {":total", mv(h.Total)}, {":gathTotal", mv(h.GathTotal)}, {":gathRate", mv(h.GathRate)},
         {":disTotal", mv(h.disTotal)}, {":id", h.Aut_ID}});
    if (changed != 1) {
        tx.commit();   // nothing was written, so the caller's transaction may go on
        return false;
    }

    // Only lines whose amounts differ from what was read.
    QList<LineAmounts> dirty;
    for (const CheckoutLine& l : bill.lines)
        if (l.disCount != l.storedDisCount || l.SPrice != l.storedSPrice || l.YTotal != l.storedYTotal
            || l.Total != l.storedTotal)
            dirty.append({l.Aut_ID, {l.disCount, l.SPrice, l.YTotal, l.Total}});
    writeLineAmounts(db, {QStringLiteral("disCount"), QStringLiteral("SPrice"), QStringLiteral("YTotal"),
                          QStringLiteral("Total")},
                     dirty);
    tx.commit();
    return true;
}

} // namespace tableservice
