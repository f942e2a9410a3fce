/*
 * Checks the arithmetic of a restaurant bill: rounding modes, charged room time, line totals with
 * their discount rates, and the header amounts built from them. makeBill() stores one fixed bill
 * of four lines, RecalcBill() works on it in the database, and lineTotals() and a read of the
 * header fetch the results for comparison. The expected figures in the tables follow from that
 * fixture, so a change to a price, rate or quantity there moves nearly every one of them. Opening
 * time and current time are constants, which keeps the room charge independent of the clock.
 * Amounts are compared as Money or as its text, not as floating point numbers.
 */
#include "core/logic/BillCalc.h"
#include "testsupport/TestCatalog.h"

#include <QTest>

using core::Db;
using core::Money;
using core::RecalcBill;
using core::RecalcCopy;
using core::RecalcOptions;
using core::RoundMoney;
using testsupport::TestCatalog;

namespace {

Money m(const QString& s) { return Money::parse(s); }
// Wraps the amount as a Money value for binding, so that it reaches the database as an exact
// decimal and not by way of a double.
QVariant mv(const char* s) { return QVariant::fromValue(Money::parse(QString::fromLatin1(s))); }

const QDateTime kOpened(QDate(2026, 3, 5), QTime(18, 0));
// 130 minutes tell the room time rules apart: rule 0 charges 2 hours, rule 1 charges 3 and rule 3
// charges 2.5.
const QDateTime kNow = kOpened.addSecs(2 * 3600 + 10 * 60);   // 2 h 10 min at the table

// The parts of the fixture that the cases vary. The defaults give a bill with a scheme, all fees,
// no minimum charge and no deposit. The two texts are bare pointers, so whatever they point to
// must live until makeBill() has returned.
struct BillSetup
{
    bool scheme = true;
    bool exempt = false;        // no processing, service or tea fee
    bool waiveMinimum = false;
    const char* minimum = "0";
    // The deposit already paid; it is taken off the amount due.
    const char* pay = "0";
};

// A bill of four lines: two dishes of a category the scheme gives 0.8, one the scheme does
// not name (its rate 0.95 was set by hand), one voided; with a gift, a return and a void.
qint64 makeBill(Db& db, const BillSetup& s)
{
    // Only the first category gets a rate in the scheme's detail below. The second is there to
    // show that lines of an unnamed category keep the rate they carry.
    const qint64 meat = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (TName) VALUES ('热菜') RETURNING Aut_ID"));
    const qint64 cold = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (TName) VALUES ('凉菜') RETURNING Aut_ID"));
    const auto dish = [&](const char* code, qint64 type) {
        return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID) "
                                        "VALUES (:c, :c, :t) RETURNING Aut_ID"),
                         {{":c", QString::fromLatin1(code)}, {":t", type}});
    };
    const qint64 a = dish("A", meat), b = dish("B", meat), c = dish("C", cold), d = dish("D", cold);
    // The scheme's own rate of 0.9 differs from the 0.8 of its category, so the results show which
    // of the two was used: 0.8 on the lines, 0.9 on the amount due.
    const qint64 scheme = db.insert(
        QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('九折', :r) RETURNING Aut_ID"), {{":r", mv("0.9")}});
    db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, Discount) VALUES (:f, :t, :r)"),
            {{":f", scheme}, {":t", meat}, {":r", mv("0.8")}});
    const qint64 way = db.insert(
        QStringLiteral("INSERT INTO B_XF (X_ID, PerMoney, ZDXF, RoomMoney) VALUES ('01', :tea, :min, :room) "
                       "RETURNING Aut_ID"),
        {{":tea", mv("5")}, {":min", mv(s.minimum)}, {":room", mv("20")}});
    // One flag fills the three exemption columns, so processing, service and tea fee are waived
    // together. Without a scheme a typed null is bound. The header rate of 0.85 matches no other
    // rate here, which shows whether a run kept it or replaced it.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, serverRate, "
                       "isMJG, isMServer, isMTea, isMZDXF, disCount, isFinish, Total) "
                       "VALUES ('XF0001', :opened, 4, :pay, :f, :way, :rate, :ex, :ex, :ex, :waive, :hdr, 0, 0) "
                       "RETURNING Aut_ID"),
        {{":opened", kOpened}, {":pay", mv(s.pay)}, {":f", s.scheme ? QVariant(scheme) : QVariant(QMetaType(QMetaType::Int))},
         {":way", way}, {":rate", mv("10")}, {":ex", int(s.exempt)}, {":waive", int(s.waiveMinimum)},
         {":hdr", mv("0.85")}});
    // The arguments after the prices are the ordered amount, then what was given, returned and
    // voided, then two surcharges. The charged quantity is the ordered amount less the three: 4 -
    // 0 - 1 - 1 = 2 for the third line.
    const auto line = [&](qint64 dishId, const char* rate, const char* sPrice, const char* yPrice, const char* amount,
                          const char* song, const char* tui, const char* fei, const char* add, const char* jPrice) {
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, Amount, "
                               "SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:b, :d, :r, :s, :y, :a, :song, :tui, :fei, :add, :j)"),
                {{":b", bill}, {":d", dishId}, {":r", mv(rate)}, {":s", mv(sPrice)}, {":y", mv(yPrice)},
                 {":a", mv(amount)}, {":song", mv(song)}, {":tui", mv(tui)}, {":fei", mv(fei)},
                 {":add", mv(add)}, {":j", mv(jPrice)}});
    };
    // The order of these four calls is the order of the expected lists, since lineTotals() sorts
    // by Aut_ID. This line costs 38 x 2 x 0.8 = 60.8 and has a list price of 40, which only the
    // front desk gross uses. Its JPrice of 3 is counted once, not per piece: 3 + 1.5 from the
    // third line makes the 4.5 of the header.
    line(a, "1", "38", "40", "2", "0", "0", "0", "0", "3");
    // Two of three are charged, and AddPrice comes on top without a discount: 25 x 2 x 0.8 + 2 =
    // 42. The gross counts the free one as well: 25 x 3 + 2 = 77.
    line(b, "1", "25", "25", "3", "1", "0", "0", "2", "0");        // one given free
    // 12.5 x 2 x 0.95 = 23.75, and 12.5 x 4 = 50 gross.
    line(c, "0.95", "12.5", "12.5", "4", "0", "1", "1", "0", "1.5"); // one returned, one voided
    // Charged 0, but still 8 in the gross, so a voided dish raises the total discount of the bill.
    line(d, "1", "8", "8", "1", "0", "0", "1", "0", "0");            // voided
    return bill;
}

// Gives one column of the bill's lines as text in the order they were inserted. The column name is
// put into the SQL text, because a name cannot be bound as a value; it serves the rates and gross
// amounts as well as the totals.
QStringList lineTotals(Db& db, qint64 bill, const char* column)
{
    QStringList out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT %1 FROM XFDetail WHERE XFMasterAut_ID = :b ORDER BY Aut_ID")
                                           .arg(QString::fromLatin1(column)),
                                       {{":b", bill}}))
        out << r.money(QString::fromLatin1(column)).toString();
    return out;
}

} // namespace

// Qt Test calls the _data function first and then runs the test once per row. The first two tests
// need no database and so have no engine column.
class TstBillCalc : public QObject
{
    Q_OBJECT
private slots:
    void roundMoney_data();
    void roundMoney();
    void roomUseTime_data();
    void roomUseTime();
    void recalcBill_data();
    void recalcBill();
    void leavesClosedBillsAlone_data() { testsupport::engineRows(); }
    void leavesClosedBillsAlone();
    void writesEveryLineOfALongBill_data() { testsupport::engineRows(); }
    void writesEveryLineOfALongBill();
    void roundsALineTotalOnce_data();
    void roundsALineTotalOnce();
};

void TstBillCalc::roundMoney_data()
{
    QTest::addColumn<QString>("moLin");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    // These texts are the setting's values as roundingMode() has to recognise them, character for
    // character. Any edit here would turn the case into one of unknown text, which leaves the
    // amount as it is.
    const char* const asIs = "不抹零";
    const char* const roundJiao = "四舍五入到角";
    const char* const cutJiao = "抹零到角";
    const char* const roundYuan = "四舍五入到元";
    const char* const cutYuan = "抹零到元";
    struct Case { const char* name; const char* mode; const char* amount; const char* expected; };
    // Halves go away from zero on both sides (12.45 to 12.5, -12.45 to -12.5), while cutting goes
    // towards zero (-12.37 to -12.3). The text drops zero decimals, and a small negative amount
    // rounds to "0" without a sign. The last case carries through the whole number: 123456789.96
    // becomes 123456790.
    const Case cases[] = {
        {"zero", roundYuan, "0", "0"},
        {"whole amount, round", roundJiao, "15", "15"},
        {"whole amount, cut", cutYuan, "15", "15"},
        {"whole negative amount", cutJiao, "-15", "-15"},
        {"as is", asIs, "12.46", "12.46"},
        {"as is, four places", asIs, "-12.3456", "-12.3456"},
        {"unknown text keeps", "其他", "12.345", "12.345"},
        {"empty text keeps", "", "12.345", "12.345"},
        {"to jiao", roundJiao, "12.46", "12.5"},
        {"to jiao drops a zero decimal", roundJiao, "12.04", "12"},
        {"to jiao 12.06", roundJiao, "12.06", "12.1"},
        {"to jiao, half away", roundJiao, "12.45", "12.5"},
        {"to jiao, negative half away", roundJiao, "-12.45", "-12.5"},
        {"to jiao, tiny negative", roundJiao, "-0.04", "0"},
        {"cut to jiao", cutJiao, "12.46", "12.4"},
        {"cut to jiao 12.37", cutJiao, "12.37", "12.3"},
        {"cut to jiao 12.04", cutJiao, "12.04", "12"},
        {"cut to jiao, negative towards zero", cutJiao, "-12.37", "-12.3"},
        {"to yuan down", roundYuan, "12.46", "12"},
        {"to yuan up", roundYuan, "12.6", "13"},
        {"to yuan, half away", roundYuan, "12.5", "13"},
        {"to yuan, negative half away", roundYuan, "-12.5", "-13"},
        {"cut to yuan", cutYuan, "12.97", "12"},
        {"cut to yuan 12.6", cutYuan, "12.6", "12"},
        {"cut to yuan, negative towards zero", cutYuan, "-12.97", "-12"},
        {"smallest amount", asIs, "0.0001", "0.0001"},
        {"large amount", roundJiao, "123456789.96", "123456790"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.mode) << QString::fromLatin1(c.amount)
                              << QString::fromLatin1(c.expected);
}

void TstBillCalc::roundMoney()
{
    QFETCH(QString, moLin);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    const int mode = core::roundingMode(moLin);
    // Both forms are checked, the text and the value, because the text alone also fixes how many
    // decimals are shown.
    QCOMPARE(RoundMoney(mode, m(amount)), expected);
    QCOMPARE(core::roundedMoney(mode, m(amount)), m(expected));
    // A mode outside the five keeps a whole amount and gives "0" for any other.
    const bool whole = m(amount).truncated(0) == m(amount);
    // 5 and -1 lie just outside the range on either side. The input can serve as the expected text
    // because the whole amounts of the table are written without decimals.
    QCOMPARE(RoundMoney(5, m(amount)), whole ? amount : QStringLiteral("0"));
    QCOMPARE(RoundMoney(-1, m(amount)), whole ? amount : QStringLiteral("0"));
}

void TstBillCalc::roomUseTime_data()
{
    QTest::addColumn<int>("roomTime");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("hours");
    struct Case { const char* name; int mode, minutes; const char* hours; };
    // The boundaries are what matters. Under rule 1, 121 minutes leave 0.0167 hours over and stay
    // at 2, while 122 leave 0.0333 and make 3. Under rule 2 exactly half an hour is not yet
    // charged, but one minute more is. Rule 3 adds a half hour even at exactly 2 hours. An unknown
    // rule counts whole hours, as rule 0 does.
    const Case cases[] = {
        {"whole hours, 2h10", 0, 130, "2"},
        {"past 0.02 h, 2h10", 1, 130, "3"},
        {"past 0.02 h, 2h01", 1, 121, "2"},
        {"past 0.02 h, 2h02", 1, 122, "3"},
        {"past half, 2h10", 2, 130, "2"},
        {"past half, exactly half", 2, 150, "2"},
        {"past half, 2h31", 2, 151, "3"},
        {"half hours, 2h10", 3, 130, "2.5"},
        {"half hours, exactly 2h", 3, 120, "2.5"},
        {"half hours, 2h31", 3, 151, "3"},
        {"unknown rule, 2h50", 7, 170, "2"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << c.mode << c.minutes << QString::fromLatin1(c.hours);
}

void TstBillCalc::roomUseTime()
{
    QFETCH(int, roomTime);
    QFETCH(int, minutes);
    QFETCH(QString, hours);
    // The function takes seconds; the table is in minutes to stay readable.
    QCOMPARE(core::roomUseTime(roomTime, qint64(minutes) * 60), m(hours));
}

void TstBillCalc::recalcBill_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("scheme");
    QTest::addColumn<bool>("jyDiscount");
    QTest::addColumn<int>("roomTime");
    QTest::addColumn<QString>("moLin");
    QTest::addColumn<bool>("frontDesk");
    QTest::addColumn<bool>("exempt");
    QTest::addColumn<bool>("waiveMinimum");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("pay");
    QTest::addColumn<QStringList>("rates");      // per line after the run
    QTest::addColumn<QStringList>("lineTotals");
    QTest::addColumn<QStringList>("lineGross");
    // XFTotal ServerMoney TeaMoney JGMoney UseTime RoomTotal Total YTotal disTotal disCount
    QTest::addColumn<QStringList>("header");

    // One entry per line in fixture order. The scheme replaces the first two rates; the third
    // keeps the 0.95 set by hand and the fourth its 1, as the scheme does not name their category.
    const QStringList schemeRates{"0.8", "0.8", "0.95", "1"};
    const QStringList keptRates{"1", "1", "0.95", "1"};
    const QStringList schemeTotals{"60.8", "42", "23.75", "0"};
    const QStringList keptTotals{"76", "52", "23.75", "0"};
    // SPrice times the full ordered amount, plus AddPrice. The front desk takes YPrice instead,
    // which changes the first line alone: 40 x 2 = 80 in place of 76.
    const QStringList gross{"76", "77", "50", "8"};
    struct Case { const char* name; bool scheme, jy; int roomTime; const char* moLin; bool front, exempt, waive;
                  const char* minimum; const char* pay; QStringList rates, totals, gross, header; };
    // Lines: S = 126.55 with the scheme (151.75 without), J = 4.5, Y = 211 (215 at list prices).
    // Fees: service 10% of S, tea 5 x 4 guests, room 20 an hour.
    const Case cases[] = {
        {"scheme per line with every fee", true, false, 1, "四舍五入到角", false, false, false, "0", "0",
         schemeRates, schemeTotals, gross,
         {"126.55", "12.655", "20", "4.5", "3", "60", "223.7", "308.2", "84.45", "0.85"}},
        {"front desk grosses at list price", true, false, 1, "四舍五入到角", true, false, false, "0", "0",
         schemeRates, schemeTotals, {"80", "77", "50", "8"},
         {"126.55", "12.655", "20", "4.5", "3", "60", "223.7", "312.2", "88.45", "0.85"}},
        {"fees waived, whole hours", true, false, 0, "不抹零", false, true, false, "0", "0",
         schemeRates, schemeTotals, gross,
         {"126.55", "0", "0", "0", "2", "40", "166.55", "251", "84.45", "0.85"}},
        {"minimum charge less the deposit", true, false, 0, "不抹零", false, true, false, "300", "50",
         schemeRates, schemeTotals, gross,
         {"126.55", "0", "0", "0", "2", "40", "250", "250", "84.45", "0.85"}},
        {"minimum under the amounts", true, false, 0, "抹零到元", false, true, false, "160", "0",
         schemeRates, schemeTotals, gross,
         {"126.55", "0", "0", "0", "2", "40", "166", "251", "84.45", "0.85"}},
        {"minimum waived", true, false, 0, "抹零到元", false, true, true, "300", "50.35",
         schemeRates, schemeTotals, gross,
         {"126.55", "0", "0", "0", "2", "40", "116", "200.65", "84.45", "0.85"}},
        {"discount on the amount due", true, true, 3, "不抹零", false, true, false, "0", "0",
         keptRates, keptTotals, gross,
         {"151.75", "0", "0", "0", "2.5", "50", "234.9", "261", "59.25", "0.9"}},
        {"discount on the amount due, no scheme", false, true, 0, "不抹零", false, true, false, "0", "0",
         keptRates, keptTotals, gross,
         {"151.75", "0", "0", "0", "2", "40", "251", "251", "59.25", "1"}},
        {"no scheme keeps the rates", false, false, 2, "四舍五入到元", false, false, false, "0", "0",
         keptRates, keptTotals, gross,
         {"151.75", "15.175", "20", "4.5", "2", "40", "231", "291", "59.25", "0.85"}},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.scheme << c.jy << c.roomTime << QString::fromUtf8(c.moLin) << c.front << c.exempt
                << c.waive << QString::fromLatin1(c.minimum) << QString::fromLatin1(c.pay) << c.rates << c.totals
                << c.gross << c.header;
    });
}

void TstBillCalc::recalcBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(bool, scheme);
    QFETCH(bool, jyDiscount);
    QFETCH(int, roomTime);
    QFETCH(QString, moLin);
    QFETCH(bool, frontDesk);
    QFETCH(bool, exempt);
    QFETCH(bool, waiveMinimum);
    QFETCH(QString, minimum);
    QFETCH(QString, pay);
    QFETCH(QStringList, rates);
    QFETCH(QStringList, lineTotals);
    QFETCH(QStringList, lineGross);
    QFETCH(QStringList, header);

    TestCatalog cat(engine);
    Db& db = cat.db();
    // BillSetup keeps only pointers, so these arrays must be named variables. Taking constData()
    // from a temporary would leave the setup pointing at freed memory before makeBill() reads it.
    const QByteArray minimumText = minimum.toLatin1(), payText = pay.toLatin1();
    BillSetup setup;
    setup.scheme = scheme;
    setup.exempt = exempt;
    setup.waiveMinimum = waiveMinimum;
    setup.minimum = minimumText.constData();
    setup.pay = payText.constData();
    const qint64 bill = makeBill(db, setup);

    RecalcOptions opts;
    opts.JYDiscount = jyDiscount;
    opts.RoomTime = roomTime;
    opts.moLin = moLin;
    // The time is passed in, so the room charge rests on 130 minutes however long the test takes.
    RecalcBill(db, QStringLiteral("XF0001"), opts, frontDesk ? RecalcCopy::TableFrontDesk : RecalcCopy::BackOffice,
               kNow);

    // The leading :: is needed because QFETCH has declared a local variable of the same name,
    // which hides the function.
    QCOMPARE(::lineTotals(db, bill, "disCount"), rates);
    QCOMPARE(::lineTotals(db, bill, "Total"), lineTotals);
    QCOMPARE(::lineTotals(db, bill, "YTotal"), lineGross);
    const core::Row h = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :b"), {{":b", bill}}).value();
    // Same order as the header column of the data table; the two lists are compared by position.
    const char* const columns[] = {"XFTotal", "ServerMoney", "TeaMoney", "JGMoney", "UseTime",
                                   "RoomTotal", "Total", "YTotal", "disTotal", "disCount"};
    QStringList got;
    for (const char* c : columns)
        got << h.money(QString::fromLatin1(c)).toString();
    QCOMPARE(got, header);
    // The rates and the minimum are written to the bill even in the cases that waive the fee or
    // the minimum. Only the resulting amounts are 0 there.
    QCOMPARE(h.money(QStringLiteral("TeaRate")), m(QStringLiteral("5")));
    QCOMPARE(h.money(QStringLiteral("PerRoom")), m(QStringLiteral("20")));
    QCOMPARE(h.money(QStringLiteral("ZDXFMoney")), m(minimum));
    QCOMPARE(h.money(QStringLiteral("GathRate")), m(QStringLiteral("100")));

    // A second run over the stored amounts comes to the same bill.
    RecalcBill(db, QStringLiteral("XF0001"), opts, frontDesk ? RecalcCopy::TableFrontDesk : RecalcCopy::BackOffice,
               kNow);
    QCOMPARE(::lineTotals(db, bill, "Total"), lineTotals);
    // Position 6 of the header list is Total, the amount due after minimum, deposit and rounding.
    QCOMPARE(db.one(QStringLiteral("SELECT Total FROM XFMaster WHERE Aut_ID = :b"), {{":b", bill}}).value()
                 .money(QStringLiteral("Total")).toString(),
             header.at(6));
}

void TstBillCalc::leavesClosedBillsAlone()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = makeBill(db, BillSetup{});
    // 999 is no sum the fixture can give, so a recalculation would be noticed at once.
    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, Total = 999 WHERE Aut_ID = :b"), {{":b", bill}});
    const QStringList before = lineTotals(db, bill, "Total");

    RecalcOptions opts;
    // Three calls that must do nothing and must not throw: a closed bill, no bill number, and a
    // number that does not exist.
    RecalcBill(db, QStringLiteral("XF0001"), opts, RecalcCopy::BackOffice, kNow);
    RecalcBill(db, QString(), opts, RecalcCopy::BackOffice, kNow);
    RecalcBill(db, QStringLiteral("XF9999"), opts, RecalcCopy::BackOffice, kNow);

    QCOMPARE(lineTotals(db, bill, "Total"), before);
    const core::Row h = db.one(QStringLiteral("SELECT Total, TeaRate, UseTime FROM XFMaster WHERE Aut_ID = :b"),
                               {{":b", bill}}).value();
    QCOMPARE(h.money(QStringLiteral("Total")), Money::fromInt(999));
    // makeBill() does not fill these two columns. A run would have written 5 and the hours used,
    // so reading them as zero shows that the header was not touched.
    QCOMPARE(h.money(QStringLiteral("TeaRate")), Money());
    QCOMPARE(h.money(QStringLiteral("UseTime")), Money());
}

void TstBillCalc::writesEveryLineOfALongBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = makeBill(db, BillSetup{});
    // Dish A belongs to the category the scheme gives 0.8, so all the added lines take that rate
    // although they are stored with 1.
    const qint64 dish = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = 'A'")).toLongLong();
    // Lines beyond the four of the fixture: line i costs i + 1 and the scheme gives 0.8.
    constexpr int kExtra = 230;
    // No two of these lines have the same price, so a total written to the wrong line shows up.
    // The quantities given, returned and voided are left out and have to count as nothing.
    for (int i = 0; i < kExtra; ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, Amount) "
                               "VALUES (:b, :d, 1, :p, :p, 1)"),
                {{":b", bill}, {":d", dish}, {":p", QVariant::fromValue(Money::fromInt(i + 1))}});

    RecalcBill(db, QStringLiteral("XF0001"), RecalcOptions{}, RecalcCopy::BackOffice, kNow);

    const QStringList totals = lineTotals(db, bill, "Total");
    // 234 lines; the four of the fixture come first because they were inserted first.
    QCOMPARE(totals.size(), 4 + kExtra);
    QCOMPARE(totals.mid(0, 4), (QStringList{"60.8", "42", "23.75", "0"}));
    // From 0.8 for the first added line to 184 for the last.
    for (int i = 0; i < kExtra; ++i)
        QCOMPARE(totals.at(4 + i), (Money::fromInt(i + 1) * m(QStringLiteral("0.8"))).toString());
    // S = 126.55 + 0.8 x (1 + ... + 230)
    QCOMPARE(db.one(QStringLiteral("SELECT XFTotal FROM XFMaster WHERE Aut_ID = :b"), {{":b", bill}}).value()
                 .money(QStringLiteral("XFTotal")),
             m(QStringLiteral("126.55")) + m(QStringLiteral("0.8")) * Money::fromInt(kExtra * (kExtra + 1) / 2));
}

void TstBillCalc::roundsALineTotalOnce_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total");
    struct Case { const char* name; const char* rate; const char* price; const char* amount; const char* total; };
    // Line totals are kept to four places and a half goes to the even digit, unlike roundMoney,
    // where it goes away from zero. So 31.47975 becomes 31.4798, and 0.00015 becomes 0.0002. The
    // last case is no tie: 0.88 x 19.9 x 1.255 = 21.97756, which gives 21.9776.
    const Case cases[] = {
        // 0.85 x 12.345 = 10.49325; rounded first, x 3 would give 31.4799
        {"rate x price of five places", "0.85", "12.345", "3", "31.4798"},
        // 0.5 x 0.0005 = 0.00025 exactly: the half goes to the even neighbour
        {"a half to even", "0.5", "0.0005", "1", "0.0002"},
        {"a half to even, upwards", "0.5", "0.0003", "1", "0.0002"},
        {"quantity of three places", "0.88", "19.9", "1.255", "21.9776"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromLatin1(c.rate) << QString::fromLatin1(c.price)
                << QString::fromLatin1(c.amount) << QString::fromLatin1(c.total);
    });
}

void TstBillCalc::roundsALineTotalOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, rate);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, total);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // A bare bill without scheme, price rule or fees, so the line keeps the rate it is stored with
    // and its total depends on rate, price and quantity alone.
    const qint64 bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, MNum, isFinish) "
                                                 "VALUES ('XF0002', :opened, 1, 0) RETURNING Aut_ID"),
                                  {{":opened", kOpened}});
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, Amount) "
                           "VALUES (:b, 1, :r, :p, :p, :a)"),
            {{":b", bill}, {":r", QVariant::fromValue(m(rate))}, {":p", QVariant::fromValue(m(price))},
             {":a", QVariant::fromValue(m(amount))}});
    // Opening time and current time are the same, so no time has passed on this bill.
    RecalcBill(db, QStringLiteral("XF0002"), RecalcOptions{}, RecalcCopy::BackOffice, kOpened);
    QCOMPARE(lineTotals(db, bill, "Total"), QStringList{total});
}

QTEST_GUILESS_MAIN(TstBillCalc)
#include "tst_billcalc.moc"
