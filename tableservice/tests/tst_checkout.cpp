/*
 * Checks the arithmetic behind settling a restaurant bill, from half-to-even money products up to
 * a bill loaded from, calculated for and written back to a database. Builders in the unnamed
 * namespace make lines, bills and options around one fixed day and clock, and small formatters
 * turn results into string lists, so a failed comparison prints readable amounts. The pure tests
 * hand such bills straight to CalcBill, walkRoomPeriods or the rounding functions. The database
 * tests store a bill with storeBill, then go through loadCheckoutBill, CalcBill and
 * writeCheckoutBill in that order inside a transaction the test owns. Several tests run the back
 * office and the front desk copy side by side, since the two differ in a few rules.
 */
#include "core/logic/BillCalc.h"
#include "tableservice/logic/Checkout.h"
#include "core/logic/Errors.h"
#include "testsupport/TestCatalog.h"

#include <QTest>
#include <functional>

using tableservice::CalcBill;
using tableservice::CheckoutBill;
using tableservice::CheckoutCopy;
using tableservice::CheckoutLine;
using tableservice::CheckoutOptions;
using core::Db;
using core::Money;
using tableservice::RoomTimeRow;
using tableservice::TimedPeriod;
using testsupport::TestCatalog;

// These let bills, options and period lists travel as typed columns of QTest data tables, where
// addColumn and QFETCH go through the meta-type system. The macro has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(tableservice::CheckoutBill)
Q_DECLARE_METATYPE(tableservice::CheckoutOptions)
Q_DECLARE_METATYPE(QList<tableservice::TimedPeriod>)

namespace {

// Two overloads: literals in the test code arrive as const char*, while values fetched from a data
// table arrive as QString.
Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
Money m(const QString& s) { return Money::parse(s); }
// Wraps an amount so that it can be bound as a query parameter while staying a Money, without a
// detour through a floating-point literal.
QVariant mv(const char* s) { return QVariant::fromValue(m(s)); }

// Expected hours and amounts below are worked out from these fixed moments, so moving the day is
// harmless to most sums but moving the opening or the clock changes room charges.
const QDate kDay(2026, 3, 5);
const QDateTime kOpened(kDay, QTime(18, 0));
const QDateTime kNow = kOpened.addSecs(2 * 3600 + 10 * 60);   // 2 h 10 min at the table

// Gives a time on kDay, or on a later day through dayOffset: at("03:00", 1) is three in the
// morning of 6 March.
QDateTime at(const char* hhmm, int dayOffset = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm")));
}

// A line as ordering leaves it: its amounts worked out at its own rate.
CheckoutLine dish(qint64 dishId, const char* price, const char* amount,
                  const std::function<void(CheckoutLine&)>& tweak = {})
{
    // The order matters here: defaults first, then the tweak, then the derived amounts. A tweak
    // may therefore change a rate, a price or a quantity and have it flow into the totals, but
    // anything it assigns to SPrice, YTotal or Total is overwritten.
    CheckoutLine l;
    // The counter is shared by all calls, so no two lines built in one run carry the same id, even
    // across bills; the first line gets 101.
    static qint64 nextId = 100;
    l.Aut_ID = ++nextId;
    l.B_ChuPinAut_ID = dishId;
    // The three prices start equal. A tweak can pull them apart, as the special line does with a
    // DYPrice of 40 beside a YPrice of 30.
    l.DYPrice = l.YPrice = l.SPrice = m(price);
    l.Amount = m(amount);
    if (tweak)
        tweak(l);
    // A line with isZJ keeps its full price whatever its rate says; otherwise the unit price is
    // rounded by itself, so 0.85 x 12.345 = 10.49325 becomes 10.4932.
    l.SPrice = l.isZJ ? l.YPrice : core::mulHalfEven(l.YPrice, l.disCount);
    // The gross takes the list price and the whole ordered amount, free, returned and voided
    // portions included: dish 2 of schemeBill() gives 25 x 3 + 2 = 77.
    l.YTotal = core::mulHalfEven(l.DYPrice, l.Amount) + l.AddPrice;
    // The net counts only the charged portion and multiplies all three factors before rounding
    // once. Building it from the rounded SPrice would drift: 10.4932 x 3 is 31.4796, while the
    // single rounding gives 31.4798. The extra is added undiscounted.
    l.Total = core::mulHalfEven(l.isZJ ? Money::fromInt(1) : l.disCount, l.YPrice, l.charged()) + l.AddPrice;
    // The stored copies start equal to the current values, as they would for a line just read from
    // the database. A difference between the two later marks a line that still has to be written.
    l.storedDisCount = l.disCount;
    l.storedSPrice = l.SPrice;
    l.storedYTotal = l.YTotal;
    l.storedTotal = l.Total;
    return l;
}

// A bill without scheme or fees: four guests since 18:00, a way with nothing to charge.
CheckoutBill plainBill(QList<CheckoutLine> lines)
{
    // The id, number and opening time are fixed, so that a test only sets what it is about. Room
    // time still passes on such a bill: at kNow the whole-hour rule shows 2 hours used and a room
    // charge of 0.
    CheckoutBill b;
    b.header.Aut_ID = 1;
    b.header.BNo = QStringLiteral("XF0001");
    b.header.X_Date = kOpened;
    b.header.MNum = 4;
    b.header.B_XFAut_ID = 3;
    // An engaged but empty way differs from having none: the case without a way resets this
    // optional and gets other room-time rules at the front desk.
    b.way = tableservice::ConsumptionWay{};
    b.lines = std::move(lines);
    return b;
}

// Five lines under the scheme 7, which gives dishes 1 and 2 0.8 and dish 4 0.9 (its own
// rate 0.9): a line at its scheme rate, one with a free portion and a cooking extra, a
// dish the scheme does not name with a rate given by hand, a dish that takes no discount,
// and a special line at 30 of a dish listed at 40 with its own rate 0.7. Tea 5 a guest,
// service 10 %, room 20 an hour.
CheckoutBill schemeBill()
{
    // The extras of 3 and 1.5 in JPrice add up to the 4.5 expected in JGMoney. Each line exercises
    // a different rule for choosing the rate, so changing one line shifts the sums of all the
    // cases built on this bill.
    CheckoutBill b = plainBill({
        dish(1, "40", "2", [](CheckoutLine& l) { l.JPrice = m("3"); }),
        dish(2, "25", "3", [](CheckoutLine& l) { l.SongAmount = m("1"); l.AddPrice = m("2"); }),
        dish(3, "12.5", "4", [](CheckoutLine& l) {
            // Four ordered, one returned and one voided leave two to charge: 0.95 x 12.5 x 2 =
            // 23.75, against a gross of 12.5 x 4 = 50.
            l.disCount = m("0.95"); l.TuiAmount = m("1"); l.FeiAmount = m("1"); l.JPrice = m("1.5"); }),
        dish(4, "18", "1", [](CheckoutLine& l) { l.isZJ = true; }),
        dish(1, "30", "1", [](CheckoutLine& l) { l.DYPrice = m("40"); l.isTJ = true; l.disCount = m("0.7"); }),
    });
    b.header.disFAAut_ID = 7;
    // Dish 3 is left out on purpose, which makes it keep its own 0.95. Dish 4 is named at 0.9 but
    // still has to come out at 1, because its isZJ flag wins over the scheme.
    b.schemeRates = {{1, m("0.8")}, {2, m("0.8")}, {4, m("0.9")}};
    // The overall rate plays no part in the per-line cases; it is applied to the amount due once
    // JYDiscount is set.
    b.schemeRate = m("0.9");
    // The values are positional: 5 a guest for tea, no minimum charge, 20 an hour for the room and
    // 10 percent service. Reordering the members of ConsumptionWay would silently change their
    // meaning here.
    b.way = tableservice::ConsumptionWay{m("5"), m("0"), m("20"), m("10")};
    return b;
}

// The rounding mode is given by its Chinese name and so must be read as UTF-8. For a stay of 2 h
// 10 min the roomTime codes 0, 1, 2 and 3 are expected to count 2, 3, 2 and 2.5 hours. RoomMinuter
// keeps its default unless a case sets it.
CheckoutOptions options(const char* moLin, int roomTime = 0, bool jy = false)
{
    CheckoutOptions o;
    o.moLinMode = core::roundingMode(QString::fromUtf8(moLin));
    o.RoomTime = roomTime;
    o.JYDiscount = jy;
    return o;
}

// A period that runs past midnight needs nextDay set. Without it, 22:00 to 02:00 ends before it
// starts and is expected to have no effect on the walk.
TimedPeriod period(const char* from, const char* to, const char* price, bool nextDay = false)
{
    return TimedPeriod{QTime::fromString(QString::fromLatin1(from), QStringLiteral("HH:mm")),
                       QTime::fromString(QString::fromLatin1(to), QStringLiteral("HH:mm")), nextDay, m(price)};
}

// "10:00-11:00 @10 1 10": start, end, rate, hours, fee; a day other than the first shows.
QStringList describe(const QList<RoomTimeRow>& rows)
{
    // Seconds are not printed, so a row ending at 10:01:30 reads 10:01; the hours figure beside it
    // still comes from the exact times.
    QStringList out;
    const auto time = [](const QDateTime& t) {
        const qint64 d = kDay.daysTo(t.date());
        return t.toString(QStringLiteral("HH:mm")) + (d ? QStringLiteral("+%1").arg(d) : QString());
    };
    for (const RoomTimeRow& r : rows)
        out << QStringLiteral("%1-%2 @%3 %4 %5").arg(time(r.BBTime), time(r.TTime), r.HPrice.toString(),
                                                     r.HAmount.toString(), r.HTotal.toString());
    return out;
}

// The order is shared by headerOf, storedHeader and the header lists in calcBill_data, so a change
// has to be made in all of them. The names double as column names of XFMaster.
const char* const kHeader[] = {"Total", "YTotal", "XFTotal", "ServerMoney", "TeaMoney",
                               "JGMoney", "UseTime", "RoomTotal", "disTotal", "disCount"};

QStringList headerOf(const tableservice::CheckoutHeader& h)
{
    // Has to follow kHeader entry by entry; a swapped pair would compare the wrong amounts without
    // any compile error.
    const Money values[] = {h.Total, h.YTotal, h.XFTotal, h.ServerMoney, h.TeaMoney,
                            h.JGMoney, h.UseTime, h.RoomTotal, h.disTotal, h.disCount};
    QStringList out;
    for (Money v : values)
        out << v.toString();
    return out;
}

// The column is chosen by a pointer to member, so one helper serves rates as well as totals, in
// the order the bill holds its lines.
QStringList linesOf(const CheckoutBill& b, Money CheckoutLine::*column)
{
    QStringList out;
    for (const CheckoutLine& l : b.lines)
        out << (l.*column).toString();
    return out;
}

// A bill in the catalog with the shape of schemeBill(), plus a dish kept apart from the
// minimum charge, a voucher, two pay rows with typed amounts and a timed period.
struct StoredBill
{
    // The ids the database handed out, kept so that tests can address the stored bill, its scheme
    // and its way without assuming particular numbers.
    qint64 bill = 0, scheme = 0, way = 0;
};

// Rows go in from the bottom up, since each insert returns the id that a later one refers to: dish
// types, dishes, scheme, way, bill, and then the lines, voucher and pay rows.
StoredBill storeBill(Db& db)
{
    StoredBill s;
    const qint64 meat = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (TName) VALUES ('热菜') RETURNING Aut_ID"));
    const qint64 cold = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (TName) VALUES ('凉菜') RETURNING Aut_ID"));
    // The apart flag ends up in isCYZDJ, which keeps a dish out of the comparison with the minimum
    // charge.
    const auto dishRow = [&](const char* code, qint64 type, bool apart) {
        return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isCYZDJ) "
                                        "VALUES (:c, :c, :t, :apart) RETURNING Aut_ID"),
                         {{":c", QString::fromLatin1(code)}, {":t", type}, {":apart", int(apart)}});
    };
    // Three dishes in two types: the first type is named by the scheme below, the second is not,
    // and the third dish is the one kept apart from the minimum.
    const qint64 a = dishRow("A", meat, false), c = dishRow("C", cold, false), w = dishRow("W", cold, true);
    s.scheme = db.insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('九折', :r) RETURNING Aut_ID"),
                         {{":r", mv("0.9")}});
    // The scheme holds a rate for one dish type only. Dish a therefore loads with 0.8, while c and
    // w find no rate; the 0.9 of the scheme itself does not stand in for the missing ones.
    db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, Discount) VALUES (:f, :t, :r)"),
            {{":f", s.scheme}, {":t", meat}, {":r", mv("0.8")}});
    s.way = db.insert(QStringLiteral("INSERT INTO B_XF (X_ID, PerMoney, ZDXF, RoomMoney, FWL) "
                                     "VALUES ('01', :tea, :min, :room, :fwl) RETURNING Aut_ID"),
                      {{":tea", mv("5")}, {":min", mv("300")}, {":room", mv("10")}, {":fwl", mv("10")}});
    // The date of 2000 is only a carrier: loading keeps the time of day, which a test checks as
    // 19:00, and the walk then applies the period to the days of the stay.
    db.exec(QStringLiteral("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XPrice, XDType) VALUES (:w, :b, :e, :p, '')"),
            {{":w", s.way}, {":b", QDateTime(QDate(2000, 1, 1), QTime(19, 0))},
             {":e", QDateTime(QDate(2000, 1, 1), QTime(23, 0))}, {":p", mv("30")}});
    // The total starts at 0 so that a later read shows plainly whether the calculation was
    // written. Two guests at 5 make the tea charge 10.
    s.bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, serverRate, isFinish, "
                       "Total) VALUES ('XF0001', :opened, 2, :pay, :f, :way, 0, 0, 0) RETURNING Aut_ID"),
        {{":opened", kOpened}, {":pay", mv("20")}, {":f", s.scheme}, {":way", s.way}});
    // One price fills all three price columns, and both totals start at 0 for the same reason as
    // in the header. A null rate pointer is bound as a typed null, which stores a line with no
    // rate.
    const auto line = [&](qint64 dishId, const char* rate, const char* price, const char* amount, const char* jPrice) {
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, DYPrice, "
                               "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice, YTotal, Total) "
                               "VALUES (:b, :d, :r, :p, :p, :p, :a, 0, 0, 0, 0, :j, 0, 0)"),
                {{":b", s.bill}, {":d", dishId}, {":r", rate ? mv(rate) : QVariant(QMetaType(QMetaType::Double))},
                 {":p", mv(price)}, {":a", mv(amount)}, {":j", mv(jPrice)}});
    };
    line(a, "1", "12.345", "3", "0");      // 0.8 from the scheme
    line(c, "0.95", "20", "2", "1.5");     // not in the scheme: keeps its rate
    line(w, nullptr, "50", "1", "0");      // stored without a rate; apart from the minimum
    db.exec(QStringLiteral("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, Money) VALUES ('XF0001', :b, 'Q1', :v)"),
            {{":b", s.bill}, {":v", mv("15.5")}});
    // Both pay rows carry a typed 40. CalcBill empties such amounts in memory, so finding 40 in
    // the table after a write proves that the write left these rows alone.
    for (const char* way : {"现金", "储值卡"})
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                               "VALUES (:b, '01', :n, 1, 40, 40)"),
                {{":b", s.bill}, {":n", QString::fromUtf8(way)}});
    return s;
}

// Reads the row back from the database rather than from a bill in memory, so it can be compared
// directly with headerOf. The bill must exist, because the first row is taken without a check.
QStringList storedHeader(Db& db, qint64 bill)
{
    const core::Rows rows = db.query(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :b"), {{":b", bill}});
    QStringList out;
    for (const char* c : kHeader)
        out << rows.first().money(QString::fromLatin1(c)).toString();
    return out;
}

// A column name cannot be a bound parameter, so it is put into the text and must come from a fixed
// name in the test code. Sorting by id gives the order in which storeBill inserted the lines.
QStringList storedLines(Db& db, qint64 bill, const char* column)
{
    QStringList out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT %1 FROM XFDetail WHERE XFMasterAut_ID = :b ORDER BY Aut_ID")
                                           .arg(QString::fromLatin1(column)),
                                       {{":b", bill}}))
        out << r.money(QString::fromLatin1(column)).toString();
    return out;
}

} // namespace

// QTest runs each private slot as a test and pairs it with the slot of the same name ending in
// _data. The database tests share engineRows(), which supplies the engine column they fetch, so
// each can run once per engine.
class TstCheckout : public QObject
{
    Q_OBJECT
private slots:
    void halfEven_data();
    void halfEven();
    void halfEvenRefusesWhatMoneyCannotHold();
    void hours_data();
    void hours();
    void roomRowTotal_data();
    void roomRowTotal();
    void walkRoomPeriods_data();
    void walkRoomPeriods();
    void walkCountsEveryMinuteOnce();
    void calcBill_data();
    void calcBill();
    void roundsTheAmountDue_data();
    void roundsTheAmountDue();
    void leavesAClosedBillAlone();
    void showsTheAmountDueOnTheCustomerDisplay();
    void sumsTheShownLinesWithoutAScheme();
    void loadsCalculatesAndWrites_data() { testsupport::engineRows(); }
    void loadsCalculatesAndWrites();
    void neverWritesAClosedBill_data() { testsupport::engineRows(); }
    void neverWritesAClosedBill();
    void writesInsideTheCallersTransaction_data() { testsupport::engineRows(); }
    void writesInsideTheCallersTransaction();
    void loadsTheWayAndItsRows_data() { testsupport::engineRows(); }
    void loadsTheWayAndItsRows();
};

// The cases cover exact halves, where rounding to even differs from ordinary rounding: 0.5 x
// 0.0005 = 0.00025 goes down to 0.0002, and 0.5 x 0.0003 = 0.00015 goes up to the same 0.0002.
// Negative values mirror the positive ones.
void TstCheckout::halfEven_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");      // third factor, divisor, or places
    QTest::addColumn<QString>("expected");
    // One column serves three uses, as the table says; for a two-factor product it stays empty and
    // is not read.
    struct Case { const char* name; const char* op; const char* a; const char* b; const char* c; const char* expected; };
    const Case cases[] = {
        {"product, half down to even", "mul", "0.5", "0.0005", "", "0.0002"},
        {"product, half up to even", "mul", "0.5", "0.0003", "", "0.0002"},
        {"product, negative half", "mul", "-0.5", "0.0005", "", "-0.0002"},
        {"product above half", "mul", "0.85", "12.3451", "", "10.4933"},
        {"rate x price of five places", "mul", "0.85", "12.345", "", "10.4932"},
        {"a third of a half", "mul", "0.3333", "0.5", "", "0.1666"},
        {"three factors once", "mul3", "0.85", "12.345", "3", "31.4798"},
        {"three factors, a half", "mul3", "0.5", "0.001", "0.5", "0.0002"},
        {"three factors, negative quantity", "mul3", "0.85", "12.345", "-3", "-31.4798"},
        {"three factors, big", "mul3", "1", "99999.9999", "9999", "999899999.0001"},
        {"percent of a total", "muldiv", "10", "168.75", "100", "16.875"},
        {"percent, a half up", "muldiv", "15", "0.0001", "10", "0.0002"},
        {"percent, a half down", "muldiv", "5", "0.0001", "10", "0"},
        {"divide to four", "div", "1", "3", "4", "0.3333"},
        {"divide to four, up", "div", "2", "3", "4", "0.6667"},
        {"billing unit of 20 minutes", "div", "20", "60", "2", "0.33"},
        {"units in a remainder", "div", "0.25", "0.33", "2", "0.76"},
        {"two places, half down", "div", "0.125", "1", "2", "0.12"},
        {"two places, half up", "div", "0.135", "1", "2", "0.14"},
        {"two places, negative half", "div", "-0.125", "1", "2", "-0.12"},
        {"whole, half down", "div", "5", "2", "0", "2"},
        {"whole, half up", "div", "7", "2", "0", "4"},
        {"negative divisor", "div", "7", "-2", "0", "-4"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.op) << QString::fromLatin1(c.a) << QString::fromLatin1(c.b)
                              << QString::fromLatin1(c.c) << QString::fromLatin1(c.expected);
}

void TstCheckout::halfEven()
{
    QFETCH(QString, op);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(QString, expected);
    Money got;
    // Picks the function by name. The last branch takes whatever is left as a division with c as
    // its number of places, so a new operation needs its own branch before it.
    if (op == QLatin1String("mul"))
        got = core::mulHalfEven(m(a), m(b));
    else if (op == QLatin1String("mul3"))
        got = core::mulHalfEven(m(a), m(b), m(c));
    else if (op == QLatin1String("muldiv"))
        got = core::mulDivHalfEven(m(a), m(b), m(c));
    else
        got = core::divHalfEven(m(a), m(b), c.toInt());
    QCOMPARE(got, m(expected));
}

void TstCheckout::halfEvenRefusesWhatMoneyCannotHold()
{
    // The amount itself can be parsed, but its square is 8.1 x 10^29, which has to end in a
    // UserError instead of a wrapped number. Dividing by 0.0001 makes the result larger still.
    const Money big = m("900000000000000");
    QVERIFY_THROWS_EXCEPTION(core::UserError, core::mulHalfEven(big, big));
    QVERIFY_THROWS_EXCEPTION(core::UserError, core::mulHalfEven(big, big, big));
    QVERIFY_THROWS_EXCEPTION(core::UserError, core::mulDivHalfEven(big, big, m("0.0001")));
    // A zero divisor has to raise the same UserError as an overflow, so callers have one kind of
    // failure to handle.
    QVERIFY_THROWS_EXCEPTION(core::UserError, core::mulDivHalfEven(m("1"), m("1"), Money()));
    QVERIFY_THROWS_EXCEPTION(core::UserError, core::divHalfEven(m("1"), Money(), 2));
}

// Hours are kept to two places, so one hundredth is 36 seconds and the exact halves lie at 18, 54,
// 90 and 126 seconds. 90 s is 0.025 h and goes down to 0.02, while 126 s is 0.035 h and goes up to
// 0.04.
void TstCheckout::hours_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("hours");
    QTest::newRow("nothing") << qint64(0) << "0";
    QTest::newRow("an hour and a half") << qint64(5400) << "1.5";
    QTest::newRow("0.005 h to even") << qint64(18) << "0";
    QTest::newRow("0.015 h to even") << qint64(54) << "0.02";
    QTest::newRow("0.025 h to even") << qint64(90) << "0.02";
    QTest::newRow("0.035 h to even") << qint64(126) << "0.04";
    QTest::newRow("a second short of an hour") << qint64(3599) << "1";
    QTest::newRow("two days") << qint64(2 * 86400) << "48";
}

void TstCheckout::hours()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, hours);
    QCOMPARE(core::hoursHalfEven(seconds), m(hours));
}

// Whole hours are charged as they are, and only the remainder is filled up to billing units. With
// units of 90 minutes, 1.2 h is 1 h plus one started unit of 1.5 h: 2.5 x 20 = 50. A 20-minute
// unit is first rounded to 0.33 h, which makes 2.25 h cost 2.33 x 30 = 69.9.
void TstCheckout::roomRowTotal_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<int>("minuter");
    QTest::addColumn<QString>("total");
    QTest::newRow("a half-hour unit") << "30" << "2.5" << 30 << "75";
    QTest::newRow("part of a half-hour unit") << "30" << "2.1" << 30 << "75";
    QTest::newRow("20 minutes are 0.33 h") << "30" << "2.25" << 20 << "69.9";
    QTest::newRow("whole hours only") << "30" << "3" << 20 << "90";
    // A minute is 1/60 h, rounded to 0.02. The remainder 0.01 fills half a unit and is charged as
    // a whole one: 1.02 x 30 = 30.6. Zero and negative units must give the same.
    QTest::newRow("no unit reads as a minute") << "30" << "1.01" << 0 << "30.6";
    QTest::newRow("a negative unit reads as a minute") << "30" << "1.01" << -5 << "30.6";
    QTest::newRow("hour units") << "25" << "0.4" << 60 << "25";
    QTest::newRow("a unit longer than an hour") << "20" << "1.2" << 90 << "50";
    QTest::newRow("nothing") << "30" << "0" << 30 << "0";
}

void TstCheckout::roomRowTotal()
{
    QFETCH(QString, price);
    QFETCH(QString, hours);
    QFETCH(int, minuter);
    QFETCH(QString, total);
    QCOMPARE(tableservice::roomRowTotal(m(price), m(hours), minuter), m(total));
}

// Each expected row is written in the form describe() prints. The rate of 10 comes from
// walkRoomPeriods() below, which passes it as the way's price for time outside the periods.
void TstCheckout::walkRoomPeriods_data()
{
    QTest::addColumn<QList<TimedPeriod>>("periods");
    QTest::addColumn<QDateTime>("opened");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("minuter");
    QTest::addColumn<QStringList>("rows");
    const QList<TimedPeriod> lunch{period("11:00", "14:00", "30")};
    const QList<TimedPeriod> night{period("22:00", "02:00", "40", true)};
    QTest::newRow("into a period, half-hour units")
        << lunch << at("10:00") << at("13:30") << 30
        << QStringList{"10:00-11:00 @10 1 10", "11:00-13:30 @30 2.5 75"};
    QTest::newRow("20-minute units")
        << lunch << at("11:00") << at("13:15") << 20 << QStringList{"11:00-13:15 @30 2.25 69.9"};
    // 100 minutes are 1.67 h; the remainder 0.67 needs two half-hour units, so 2 hours at 10 are
    // charged.
    QTest::newRow("before the period only")
        << lunch << at("09:00") << at("10:40") << 30 << QStringList{"09:00-10:40 @10 1.67 20"};
    QTest::newRow("through a period into the evening")
        << lunch << at("10:00") << at("16:00") << 30
        << QStringList{"10:00-11:00 @10 1 10", "11:00-14:00 @30 3 90", "14:00-16:00 @10 2 20"};
    QTest::newRow("a night period across midnight")
        << night << at("21:00") << at("03:00", 1) << 30
        << QStringList{"21:00-22:00 @10 1 10", "22:00-02:00+1 @40 4 160", "02:00+1-03:00+1 @10 1 10"};
    // The period began the evening before the opening, so the walk has to consider the previous
    // day's night period too. Looking only at the day of opening would charge this hour at 10.
    QTest::newRow("opened after midnight in the night period")
        << night << at("00:30", 1) << at("01:30", 1) << 30 << QStringList{"00:30+1-01:30+1 @40 1 40"};
    QTest::newRow("opened after midnight, past the night period")
        << night << at("01:00", 1) << at("03:00", 1) << 30
        << QStringList{"01:00+1-02:00+1 @40 1 40", "02:00+1-03:00+1 @10 1 10"};
    QTest::newRow("periods stored out of order")
        << QList<TimedPeriod>{period("17:00", "22:00", "50"), period("11:00", "14:00", "30")} << at("10:00")
        << at("20:00") << 30
        << QStringList{"10:00-11:00 @10 1 10", "11:00-14:00 @30 3 90", "14:00-17:00 @10 3 30",
                       "17:00-20:00 @50 3 150"};
    // In the shared hour from 13:00 to 14:00 the period that started first keeps its price; the
    // second one takes over where the first ends, and no minute is charged twice.
    QTest::newRow("overlapping periods")
        << QList<TimedPeriod>{period("11:00", "14:00", "30"), period("13:00", "16:00", "40")} << at("12:00")
        << at("15:00") << 30 << QStringList{"12:00-14:00 @30 2 60", "14:00-15:00 @40 1 40"};
    // Periods repeat daily. Between 14:00 and 11:00 of the next day lie 21 hours outside the
    // period, and then the same 11:00 start applies again.
    QTest::newRow("into the next day's period")
        << lunch << at("13:00") << at("12:00", 1) << 30
        << QStringList{"13:00-14:00 @30 1 30", "14:00-11:00+1 @10 21 210", "11:00+1-12:00+1 @30 1 30"};
    QTest::newRow("a period ending before it starts counts at the way's rate")
        << QList<TimedPeriod>{period("22:00", "02:00", "40")} << at("21:00") << at("23:00") << 30
        << QStringList{"21:00-23:00 @10 2 20"};
    // 34 seconds are about 0.00039 of a day, just under the limit, so no row is made at all.
    QTest::newRow("under 0.0004 of a day")
        << lunch << QDateTime(kDay, QTime(10, 0, 0)) << QDateTime(kDay, QTime(10, 0, 34)) << 30 << QStringList{};
    // 90 seconds are 0.025 h, shown as 0.02, yet the started half-hour unit is charged in full:
    // 0.5 x 10 = 5.
    QTest::newRow("a hundredth and a half to even")
        << lunch << QDateTime(kDay, QTime(10, 0, 0)) << QDateTime(kDay, QTime(10, 1, 30)) << 30
        << QStringList{"10:00-10:01 @10 0.02 5"};
    // A negative stay gives an empty list, neither a negative row nor a failure.
    QTest::newRow("clock behind the opening") << lunch << at("12:00") << at("11:00") << 30 << QStringList{};
}

void TstCheckout::walkRoomPeriods()
{
    QFETCH(QList<TimedPeriod>, periods);
    QFETCH(QDateTime, opened);
    QFETCH(QDateTime, now);
    QFETCH(int, minuter);
    QFETCH(QStringList, rows);
    QCOMPARE(describe(tableservice::walkRoomPeriods(periods, opened, now, m("10"), minuter)), rows);
}

// Checks properties instead of amounts: the rows start at the opening, end at the clock, run
// forward, and each begins exactly where the one before ended. Together these mean that no time is
// lost or counted twice, whatever periods apply.
void TstCheckout::walkCountsEveryMinuteOnce()
{
    // Day, night and overlapping periods, stored out of order, and one that ends before it
    // starts; openings every 17 minutes over two days, each stay up to a day and a half.
    const QList<TimedPeriod> periods{period("17:00", "21:30", "50"), period("11:00", "14:00", "30"),
                                     period("21:00", "03:00", "40", true), period("13:30", "15:00", "35"),
                                     period("06:00", "05:00", "45")};
    // Steps of 17 minutes make the openings land before, inside, on and after the period edges;
    // 170 openings with eight stays each give 1360 walks.
    for (int start = 0; start < 2 * 24 * 60; start += 17) {
        const QDateTime opened = QDateTime(kDay, QTime(0, 0)).addSecs(qint64(start) * 60);
        for (int stay : {1, 25, 59, 61, 179, 600, 1439, 2160}) {
            const QDateTime now = opened.addSecs(qint64(stay) * 60);
            const QList<RoomTimeRow> rows = tableservice::walkRoomPeriods(periods, opened, now, m("10"), 30);
            // Guards the first() and last() calls below. Even the shortest stay, one minute, lies
            // above the limit under which the walk makes no row.
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows.first().BBTime, opened);
            QCOMPARE(rows.last().TTime, now);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // A row of no length would still pass the joining check, so it has to be ruled out
                // separately. On failure the message shows the whole walk.
                QVERIFY2(rows.at(i).BBTime < rows.at(i).TTime, qPrintable(describe(rows).join(QStringLiteral(", "))));
                if (i > 0)
                    QCOMPARE(rows.at(i).BBTime, rows.at(i - 1).TTime);
            }
        }
    }
}

// Each row pairs a bill with its options and clock, and the expected lists follow from the sums
// noted beside it. In the header list, disTotal is the gross of the lines less their net, without
// fees.
void TstCheckout::calcBill_data()
{
    QTest::addColumn<CheckoutBill>("bill");
    QTest::addColumn<CheckoutOptions>("opts");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("rates");        // per line after the run
    QTest::addColumn<QStringList>("lineTotals");
    QTest::addColumn<QStringList>("header");       // as kHeader, back office
    QTest::addColumn<QStringList>("frontHeader");  // the front desk, where it differs

    // An empty list stands for a front desk result equal to the back office one; calcBill() makes
    // the substitution.
    const QStringList same;
    // schemeBill() under its scheme: rates 0.8, 0.8, 0.95 kept, 1 for the dish without
    // discount, 0.7 kept on the special line; totals 64, 20 x 2 + 2, 0.95 x 12.5 x 2, 18,
    // 0.7 x 30. T = 168.75, Y = 80 + 77 + 50 + 18 + 40 = 265, J = 4.5.
    const QStringList schemeRates{"0.8", "0.8", "0.95", "1", "0.7"};
    // The free portion is not charged, but the cooking extra is added after the discount: 25 x 0.8
    // x 2 + 2 = 42.
    const QStringList schemeTotals{"64", "42", "23.75", "18", "21"};
    {
        // service 16.875, tea 20, room 3 h x 20 = 60: net 270.125, gross 366.375
        QTest::newRow("scheme per line, every fee")
            << schemeBill() << options("四舍五入到角", 1) << kNow << schemeRates << schemeTotals
            << QStringList{"270.1", "366.4", "265", "16.875", "20", "4.5", "3", "60", "96.25", "1"} << same;
    }
    {
        CheckoutBill b = schemeBill();
        // The scheme's rates stay in the bill and only its id is cleared, which shows that the id
        // decides whether they are applied. Service follows the net of the lines, 10 percent of
        // 194.75, and the same 19.475 is also added to the gross.
        b.header.disFAAut_ID = 0;
        // As ordered: 80 + 52 + 23.75 + 18 + 21 = 194.75; service 19.475, room 2 h = 40
        QTest::newRow("no scheme leaves the lines")
            << b << options("不抹零", 0) << kNow << QStringList{"1", "1", "0.95", "1", "0.7"}
            << QStringList{"80", "52", "23.75", "18", "21"}
            << QStringList{"278.725", "348.975", "265", "19.475", "20", "4.5", "2", "40", "70.25", "1"} << same;
    }
    {
        CheckoutBill b = schemeBill();
        b.header.isMJG = b.header.isMServer = b.header.isMTea = true;
        // 2 h 10 min is 2 h when only a past half hour counts: 40. net 208.75, gross 305
        QTest::newRow("fees exempted, cut to yuan")
            << b << options("抹零到元", 2) << kNow << schemeRates << schemeTotals
            << QStringList{"208", "305", "265", "0", "0", "0", "2", "40", "96.25", "1"} << same;
    }
    {
        CheckoutBill b = schemeBill();
        // The three flags drop the extras, the service and the tea in turn to 0. The room has no
        // part in them and is still charged.
        b.header.isMJG = b.header.isMServer = b.header.isMTea = true;
        // Lines at 1 except the special one: 80 + 52 + 25 + 18 + 21 = 196; half-hours 2.5 h = 50;
        // net 246 x 0.9 = 221.4, gross 315
        QTest::newRow("discount on the amount due")
            << b << options("不抹零", 3, true) << kNow << QStringList{"1", "1", "1", "1", "0.7"}
            << QStringList{"80", "52", "25", "18", "21"}
            << QStringList{"221.4", "315", "265", "0", "0", "0", "2.5", "50", "69", "0.9"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(20, "1000", "1")});
        b.header.disFAAut_ID = 7;
        b.schemeRate = m("0.8");
        // The order of the two steps shows in the result: taking off the deposit first would give
        // (1000 - 500) x 0.8 = 400 instead of 300. The gross never sees the rate, so it is 1000 -
        // 500 = 500.
        b.header.Pay = m("500");
        // 1000 x 0.8 = 800 less the deposit of 500
        QTest::newRow("amount-due discount before the deposit")
            << b << options("不抹零", 0, true) << kNow << QStringList{"1"} << QStringList{"1000"}
            << QStringList{"300", "500", "1000", "0", "0", "0", "2", "0", "0", "0.8"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "200", "1"), dish(11, "100", "1", [](CheckoutLine& l) { l.isCYZDJ = true; })});
        b.way->ZDXF = m("500");
        // 300 - 100 apart is below 500: 500 + 100; the gross only reaches the minimum
        QTest::newRow("minimum charge with a dish apart")
            << b << options("不抹零") << kNow << QStringList{"1", "1"} << QStringList{"200", "100"}
            << QStringList{"600", "500", "300", "0", "0", "0", "2", "0", "0", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "200", "1"), dish(11, "100", "1", [](CheckoutLine& l) { l.isCYZDJ = true; })});
        b.way->ZDXF = m("150");
        // Rounding to yuan first would leave 300 - 0.45 = 299.55. Taking the deposit off first
        // gives 299.55 and then 300, for the net and the gross alike.
        b.header.Pay = m("0.45");
        // 200 without the dish apart covers 150; 299.55 to yuan
        QTest::newRow("minimum reached, deposit before rounding")
            << b << options("四舍五入到元") << kNow << QStringList{"1", "1"} << QStringList{"200", "100"}
            << QStringList{"300", "300", "300", "0", "0", "0", "2", "0", "0", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "200", "1"), dish(11, "100", "1")});
        b.way->ZDXF = m("500");
        b.header.isMZDXF = true;
        b.header.Pay = m("50.35");
        // 300 - 50.35; the back office rounds when it takes off the vouchers, the front desk not
        QTest::newRow("minimum waived")
            << b << options("抹零到元") << kNow << QStringList{"1", "1"} << QStringList{"200", "100"}
            << QStringList{"249", "249.65", "300", "0", "0", "0", "2", "0", "0", "1"}
            << QStringList{"249.65", "249.65", "300", "0", "0", "0", "2", "0", "0", "1"};
    }
    {
        CheckoutBill b = plainBill({dish(10, "40", "2")});
        // The vouchers sum to 100 against a bill of 80 and stop at 0; no change is given on them.
        // The gross stays at 80, since vouchers are not taken off it.
        b.vouchers = {m("60"), m("40")};
        QTest::newRow("vouchers above the amount due")
            << b << options("不抹零") << kNow << QStringList{"1"} << QStringList{"80"}
            << QStringList{"0", "80", "80", "0", "0", "0", "2", "0", "0", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "98.6", "1")});
        // The second rounding takes the half away from zero, 88.5 to 89, where half to even would
        // give 88.
        b.vouchers = {m("10.5")};
        // 98.6 to yuan is 99; less 10.5 is 88.5, which the back office rounds again
        QTest::newRow("voucher on a rounded amount")
            << b << options("四舍五入到元") << kNow << QStringList{"1"} << QStringList{"98.6"}
            << QStringList{"89", "99", "98.6", "0", "0", "0", "2", "0", "0", "1"}
            << QStringList{"88.5", "99", "98.6", "0", "0", "0", "2", "0", "0", "1"};
    }
    {
        CheckoutBill b = plainBill({dish(10, "80", "1")});
        // Unlike vouchers, a deposit may push the amount due below zero. Once it is negative, the
        // voucher must not lower it to -30.
        b.header.Pay = m("100");
        b.vouchers = {m("10")};
        // The deposit leaves 20 to give back; a voucher adds nothing to that
        QTest::newRow("deposit above the bill, voucher unused")
            << b << options("不抹零") << kNow << QStringList{"1"} << QStringList{"80"}
            << QStringList{"-20", "-20", "80", "0", "0", "0", "2", "0", "0", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(5, "12.345", "3")});
        b.header.disFAAut_ID = 7;
        b.schemeRates = {{5, m("0.85")}};
        // SPrice 10.49325 to even 10.4932; the total is 31.47975 rounded once
        QTest::newRow("rate x price of five places")
            << b << options("不抹零") << kNow << QStringList{"0.85"} << QStringList{"31.4798"}
            << QStringList{"31.4798", "37.035", "37.035", "0", "0", "0", "2", "0", "5.5552", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "100", "1")});
        b.header.X_Date = at("10:00");
        b.way->RoomMoney = m("10");
        b.periods = {period("11:00", "14:00", "30")};
        CheckoutOptions o = options("不抹零");
        // RoomTime plays no part when there are timed periods; the unit length in minutes decides
        // how a started part is charged. UseTime sums the rows, 1 + 2.5 = 3.5.
        o.RoomMinuter = 30;
        // 10:00-11:00 at 10 and 11:00-13:30 at 30 in half-hour units: 10 + 75
        QTest::newRow("timed periods")
            << b << o << at("13:30") << QStringList{"1"} << QStringList{"100"}
            << QStringList{"185", "185", "100", "0", "0", "0", "3.5", "85", "0", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "100", "1")});
        // Dropping the way while keeping the periods separates the two copies, which is why this
        // case needs its own front desk header.
        b.way.reset();
        b.header.X_Date = at("10:00");
        b.periods = {period("11:00", "14:00", "30")};
        CheckoutOptions o = options("不抹零", 0);
        o.RoomMinuter = 30;
        // The back office walks the periods at a rate of 0 outside them; the front desk has
        // no periods without a way and counts 3 whole hours at 0
        QTest::newRow("no consumption way")
            << b << o << at("13:30") << QStringList{"1"} << QStringList{"100"}
            << QStringList{"175", "175", "100", "0", "0", "0", "3.5", "75", "0", "1"}
            << QStringList{"100", "100", "100", "0", "0", "0", "3", "0", "0", "1"};
    }
    {
        CheckoutBill b = plainBill({dish(10, "100", "1")});
        b.way->RoomMoney = m("10");
        b.periods = {period("11:00", "14:00", "30")};
        // Stored rows win over the way's rate, over the timed periods and over the clock: the
        // second row ends at 20:15, after kNow, and is still taken whole. Hours and fee are plain
        // sums, 1.5 + 0.75 = 2.25 and 30 + 22.5 = 52.5.
        b.storedRoomTimes = {RoomTimeRow{at("18:00"), at("19:30"), m("20"), m("1.5"), m("30")},
                             RoomTimeRow{at("19:30"), at("20:15"), m("30"), m("0.75"), m("22.5")}};
        QTest::newRow("stored room-time rows as they are")
            << b << options("不抹零") << kNow << QStringList{"1"} << QStringList{"100"}
            << QStringList{"152.5", "152.5", "100", "0", "0", "0", "2.25", "52.5", "0", "1"} << same;
    }
    {
        CheckoutBill b = plainBill({dish(10, "80", "1")});
        b.way->RoomMoney = m("10");
        b.header.X_Date = kNow.addSecs(3600);
        // A clock behind the opening counts no time, not a credit; the half-hour rule
        // still charges its half hour
        QTest::newRow("opened after the clock")
            << b << options("不抹零", 3) << kNow << QStringList{"1"} << QStringList{"80"}
            << QStringList{"85", "85", "80", "0", "0", "0", "0.5", "5", "0", "1"} << same;
    }
}

// Runs each case three times: as back office, as front desk from the same input bill, and once
// more on the back office result.
void TstCheckout::calcBill()
{
    QFETCH(CheckoutBill, bill);
    QFETCH(CheckoutOptions, opts);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, rates);
    QFETCH(QStringList, lineTotals);
    QFETCH(QStringList, header);
    QFETCH(QStringList, frontHeader);

    // Gives the bill a pay row with typed amounts, so that the checks below can see a
    // recalculation empty them.
    bill.payRows = {tableservice::CheckoutPayRow{1, QStringLiteral("01"), QStringLiteral("现金"), m("1"), m("50"), m("50")}};
    const CheckoutBill back = CalcBill(bill, opts, now);
    QCOMPARE(linesOf(back, &CheckoutLine::disCount), rates);
    QCOMPARE(linesOf(back, &CheckoutLine::Total), lineTotals);
    QCOMPARE(headerOf(back.header), header);
    QCOMPARE(back.summary.amountDue, back.header.Total);
    QCOMPARE(back.payRows.first().YTotal, Money());
    QCOMPARE(back.payRows.first().PTotal, Money());
    QCOMPARE(back.header.GathRate, Money::fromInt(100));

    // Line totals must agree between the copies in each case; only the header may differ.
    const CheckoutBill front = CalcBill(bill, opts, now, CheckoutCopy::TableFrontDesk);
    QCOMPARE(linesOf(front, &CheckoutLine::Total), lineTotals);
    QCOMPARE(headerOf(front.header), frontHeader.isEmpty() ? header : frontHeader);

    // Recalculating the result changes nothing: a key press that changes nothing keeps the bill.
    QCOMPARE(headerOf(CalcBill(back, opts, now).header), header);
}

void TstCheckout::roundsTheAmountDue_data()
{
    QTest::addColumn<QString>("moLin");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("pay");
    QTest::addColumn<QString>("total");
    const char* const modes[] = {"不抹零", "四舍五入到角", "抹零到角", "四舍五入到元", "抹零到元"};
    // The five totals stand in the order of the modes array, which the inner loop below uses to
    // pair them by index.
    struct Case { const char* name; const char* price; const char* pay; const char* totals[5]; };
    const Case cases[] = {
        {"12.46", "12.46", "0", {"12.46", "12.5", "12.4", "12", "12"}},
        {"12.6", "12.6", "0", {"12.6", "12.6", "12.6", "13", "12"}},
        {"a half", "12.45", "0", {"12.45", "12.5", "12.4", "12", "12"}},
        {"a whole amount", "15", "0", {"15", "15", "15", "15", "15"}},
        {"four places", "12.3456", "0", {"12.3456", "12.3", "12.3", "12", "12"}},
        {"owed back by the deposit", "10", "22.46", {"-12.46", "-12.5", "-12.4", "-12", "-12"}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(modes[i]), QString::fromLatin1(c.name))))
                << QString::fromUtf8(modes[i]) << QString::fromLatin1(c.price) << QString::fromLatin1(c.pay)
                << QString::fromLatin1(c.totals[i]);
}

void TstCheckout::roundsTheAmountDue()
{
    QFETCH(QString, moLin);
    QFETCH(QString, price);
    QFETCH(QString, pay);
    QFETCH(QString, total);
    // Keeps the bytes alive for the pointer that dish() takes.
    const QByteArray p = price.toLatin1();
    CheckoutBill b = plainBill({dish(10, p.constData(), "1")});
    b.header.Pay = m(pay);
    CheckoutOptions o;
    o.moLinMode = core::roundingMode(moLin);
    o.RoomTime = 0;
    // One minute after opening, with whole hours counted and a way that charges nothing, no fee
    // can blur the amount being rounded.
    const QDateTime justOpened = kOpened.addSecs(60);
    QCOMPARE(CalcBill(b, o, justOpened).header.Total, m(total));
    QCOMPARE(CalcBill(b, o, justOpened, CheckoutCopy::TableFrontDesk).header.Total, m(total));
}

// A settled bill has to come back untouched: total, lines and typed payments stay, and the
// customer display is not called.
void TstCheckout::leavesAClosedBillAlone()
{
    CheckoutBill b = schemeBill();
    b.header.isFinish = true;
    // 999 is far from what the lines would sum to, so any recalculation would show.
    b.header.Total = m("999");
    b.payRows = {tableservice::CheckoutPayRow{1, QStringLiteral("01"), QStringLiteral("现金"), m("1"), m("50"), m("50")}};
    bool shown = false;
    const CheckoutBill after = CalcBill(b, options("四舍五入到角", 1), kNow, CheckoutCopy::TableFrontDesk,
                                        [&](const QString&, const QString&) { shown = true; });
    QCOMPARE(after.header.Total, m("999"));
    QCOMPARE(linesOf(after, &CheckoutLine::Total), linesOf(b, &CheckoutLine::Total));
    QCOMPARE(after.payRows.first().PTotal, m("50"));
    QVERIFY(!shown);
}

// The list must hold exactly one entry, which also checks that one calculation calls the display
// once. The amount is the front desk's 88.5, after the voucher and without the second rounding to
// 89.
void TstCheckout::showsTheAmountDueOnTheCustomerDisplay()
{
    CheckoutBill b = plainBill({dish(10, "98.6", "1")});
    b.vouchers = {m("10.5")};
    QStringList shown;
    const auto display = [&](const QString& label, const QString& amount) { shown << label + amount; };
    CalcBill(b, options("四舍五入到元"), kNow, CheckoutCopy::TableFrontDesk, display);
    QCOMPARE(shown, QStringList{QStringLiteral("合计:88.5")});
}

void TstCheckout::sumsTheShownLinesWithoutAScheme()
{
    // A voided line at a list price of 8: the screen that hides dead lines does not hold it,
    // so its gross does not reach the sums unless a scheme reloads every line.
    CheckoutBill b = plainBill({dish(10, "40", "1"), dish(11, "8", "1", [](CheckoutLine& l) { l.FeiAmount = m("1"); })});
    CheckoutOptions o = options("不抹零");
    QCOMPARE(CalcBill(b, o, kNow).header.XFTotal, m("48"));
    o.isTCYC = true;
    QCOMPARE(CalcBill(b, o, kNow).header.XFTotal, m("40"));
    QCOMPARE(b.shownLines(true).size(), 1);
    // Choosing a scheme brings the hidden line back into the sum although isTCYC is still set. The
    // bill holds no rates for this scheme, so the change comes from the choice of lines alone.
    b.header.disFAAut_ID = 7;
    QCOMPARE(CalcBill(b, o, kNow).header.XFTotal, m("48"));
}

// The full path on a real engine. It checks the loaded bill before calculating, so that a wrong
// amount further down can be told apart from a wrong load.
void TstCheckout::loadsCalculatesAndWrites()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const StoredBill s = storeBill(db);

    const std::optional<CheckoutBill> loaded = tableservice::loadCheckoutBill(db, QStringLiteral("XF0001"));
    QVERIFY(loaded);
    QCOMPARE(loaded->header.Aut_ID, s.bill);
    QCOMPARE(loaded->header.X_Date, kOpened);
    QCOMPARE(loaded->header.Pay, m("20"));
    QCOMPARE(loaded->lines.size(), 3);
    QCOMPARE(loaded->lines.at(0).YPrice, m("12.345"));
    // The line was stored with a null rate, which has to load as 1; read as 0 it would make the
    // dish free.
    QCOMPARE(loaded->lines.at(2).disCount, m("1"));
    QVERIFY(loaded->lines.at(2).isCYZDJ && !loaded->lines.at(0).isCYZDJ);
    // Only dish a belongs to a type the scheme names, so one rate is loaded for three lines.
    QCOMPARE(loaded->schemeRates.size(), 1);
    QCOMPARE(loaded->schemeRate, std::optional<Money>(m("0.9")));
    QVERIFY(loaded->way);
    QCOMPARE(loaded->way->ZDXF, m("300"));
    QCOMPARE(loaded->periods.size(), 1);
    QCOMPARE(loaded->periods.first().XBDate, QTime(19, 0));
    QCOMPARE(loaded->vouchers, QList<Money>{m("15.5")});
    QCOMPARE(loaded->payRows.size(), 2);
    QVERIFY(!tableservice::loadCheckoutBill(db, QStringLiteral("XF9999")));

    CheckoutOptions o = options("四舍五入到角");
    o.RoomMinuter = 30;
    // Lines: 0.8 x 12.345 x 3 = 29.628, 0.95 x 20 x 2 = 38, 50 (apart). T = 117.628, Y = 127.035,
    // J = 1.5; service 11.7628, tea 10; room 18:00-19:00 at 10, 19:00-20:10 at 30 in
    // half-hour units (1.17 h: 45): 55. net 195.8908, gross 205.2978.
    // Minimum 300 > 195.8908 - 50: 300 + 50 - 20 = 330; gross under 300: 300 - 20 = 280;
    // less the voucher 15.5 = 314.5.
    const CheckoutBill calc = CalcBill(*loaded, o, kNow);
    QCOMPARE(linesOf(calc, &CheckoutLine::Total), (QStringList{"29.628", "38", "50"}));
    // 70 minutes are 1.17 h; the remainder 0.17 starts one half-hour unit, so 1.5 x 30 = 45 is
    // charged while the row still shows 1.17.
    QCOMPARE(describe(calc.roomTimes), (QStringList{"18:00-19:00 @10 1 10", "19:00-20:10 @30 1.17 45"}));
    QCOMPARE(headerOf(calc.header),
             (QStringList{"314.5", "280", "127.035", "11.7628", "10", "1.5", "2.17", "55", "9.407", "1"}));

    {
        // The write does not commit by itself. Without the commit below, leaving this block would
        // undo it and the reads that follow would find zeros.
        core::Transaction tx(db);
        QVERIFY(tableservice::writeCheckoutBill(db, calc));
        tx.commit();
    }
    QCOMPARE(storedHeader(db, s.bill), headerOf(calc.header));
    QCOMPARE(storedLines(db, s.bill, "Total"), (QStringList{"29.628", "38", "50"}));
    // Each stored unit price is the rounded rate times the price: 0.8 x 12.345 = 9.876 and 0.95 x
    // 20 = 19.
    QCOMPARE(storedLines(db, s.bill, "SPrice"), (QStringList{"9.876", "19", "50"}));
    QCOMPARE(storedLines(db, s.bill, "disCount"), (QStringList{"0.8", "0.95", "1"}));
    QCOMPARE(storedLines(db, s.bill, "YTotal"), (QStringList{"37.035", "40", "50"}));
    // Typed amounts are emptied in the screen only; the room-time rows are not stored.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = :b AND PTotal = 40"),
                       {{":b", s.bill}}).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFTime")).toInt(), 0);

    // Read back, the bill calculates to the same amounts and has no line left to write.
    const CheckoutBill again = CalcBill(*tableservice::loadCheckoutBill(db, QStringLiteral("XF0001")), o, kNow);
    QCOMPARE(headerOf(again.header), headerOf(calc.header));
    for (const CheckoutLine& l : again.lines)
        QVERIFY(l.Total == l.storedTotal && l.SPrice == l.storedSPrice && l.disCount == l.storedDisCount);
}

// Covers both ways to meet a settled bill: settled elsewhere after it was loaded, and already
// settled when loaded.
void TstCheckout::neverWritesAClosedBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const StoredBill s = storeBill(db);
    const CheckoutBill calc = CalcBill(*tableservice::loadCheckoutBill(db, QStringLiteral("XF0001")), options("不抹零"), kNow);

    // Another station settles the bill while this one still shows it.
    const std::unique_ptr<Db> other = cat.openAnother();
    other->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, Total = 999 WHERE Aut_ID = :b"), {{":b", s.bill}});
    {
        core::Transaction tx(db);
        QVERIFY(!tableservice::writeCheckoutBill(db, calc));
        // Committing after the refusal gives the checks below their weight: the zeros in the lines
        // show that nothing was written, not that something was rolled back.
        tx.commit();
    }
    QCOMPARE(storedHeader(db, s.bill).first(), QStringLiteral("999"));
    QCOMPARE(storedLines(db, s.bill, "Total"), (QStringList{"0", "0", "0"}));

    // Loaded closed, it is neither recalculated nor written.
    const CheckoutBill closed = *tableservice::loadCheckoutBill(db, QStringLiteral("XF0001"));
    QVERIFY(closed.header.isFinish);
    const CheckoutBill same = CalcBill(closed, options("不抹零"), kNow);
    QCOMPARE(same.header.Total, m("999"));
    QVERIFY(!tableservice::writeCheckoutBill(db, same));
}

// The write must succeed and yet leave its fate to the transaction around it, so that payment and
// calculation can be saved or dropped together.
void TstCheckout::writesInsideTheCallersTransaction()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const StoredBill s = storeBill(db);
    const CheckoutBill calc = CalcBill(*tableservice::loadCheckoutBill(db, QStringLiteral("XF0001")), options("不抹零"), kNow);
    {
        // The transaction ends with its scope and without a commit, which rolls the write back.
        core::Transaction tx(db);
        QVERIFY(tableservice::writeCheckoutBill(db, calc));
        // the caller's save fails later: nothing of the calculation stays
    }
    QCOMPARE(storedHeader(db, s.bill).first(), QStringLiteral("0"));
    QCOMPARE(storedLines(db, s.bill, "Total"), (QStringList{"0", "0", "0"}));
}

void TstCheckout::loadsTheWayAndItsRows()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const StoredBill s = storeBill(db);
    // The row covers 1.5 hours at 20, which matches neither the way's rate of 10 nor its evening
    // period at 30, so the expected fee of 30 can only come from here.
    db.exec(QStringLiteral("INSERT INTO XFTime (XFMasterAut_ID, BBTime, TTime, HPrice, HAmount, HTotal) "
                           "VALUES (:b, :from, :to, 20, 1.5, 30)"),
            {{":b", s.bill}, {":from", at("18:00")}, {":to", at("19:30")}});
    const CheckoutBill stored = *tableservice::loadCheckoutBill(db, QStringLiteral("XF0001"));
    QCOMPARE(describe(stored.storedRoomTimes), QStringList{"18:00-19:30 @20 1.5 30"});
    const CheckoutBill calc = CalcBill(stored, options("不抹零"), kNow);
    QCOMPARE(calc.header.UseTime, m("1.5"));
    QCOMPARE(calc.header.RoomTotal, m("30"));

    // Periods left behind by a way that is gone: the back office still walks them, the
    // front desk charges such a bill by the hour.
    const qint64 gone = s.way + 1000;
    db.exec(QStringLiteral("UPDATE B_XFTime SET B_XFAut_ID = :g"), {{":g", gone}});
    db.exec(QStringLiteral("UPDATE XFMaster SET B_XFAut_ID = :g"), {{":g", gone}});
    const CheckoutBill back = *tableservice::loadCheckoutBill(db, QStringLiteral("XF0001"));
    QVERIFY(!back.way);
    QCOMPARE(back.periods.size(), 1);
    // The copy matters when loading too: the front desk leaves such periods out already here, so
    // CalcBill has none to walk.
    const CheckoutBill front = *tableservice::loadCheckoutBill(db, QStringLiteral("XF0001"), CheckoutCopy::TableFrontDesk);
    QVERIFY(!front.way);
    QVERIFY(front.periods.isEmpty());

    // The cashier switches the scheme: only its rates are read again.
    CheckoutBill switched = stored;
    switched.header.disFAAut_ID = 0;
    tableservice::loadCheckoutScheme(db, switched);
    QVERIFY(switched.schemeRates.isEmpty());
    QVERIFY(!switched.schemeRate);
    switched.header.disFAAut_ID = s.scheme;
    tableservice::loadCheckoutScheme(db, switched);
    QCOMPARE(switched.schemeRates.size(), 1);
}

// Runs the tests on a core application without a window system. The include after it is needed
// because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TstCheckout)
#include "tst_checkout.moc"
