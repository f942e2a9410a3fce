/*
 * Tests the settling of counter bills against a real catalogue database, from pricing and payment
 * through the save to what is left behind when a save is refused, fails or is killed. Helpers seed
 * the catalogue and build a sale, which is priced first and given its pay rows after that; a test
 * then pays on those rows, settles, and reads the tables back. The race and kill tests need
 * separate processes, so the executable also acts as a station: main looks at the first argument
 * and runs either one station or the test class. A station reports its outcome as an exit value,
 * which the parent tallies and compares with the state of the shared database.
 */
#include "core/logic/Errors.h"
#include "core/logic/Shifts.h"
#include "counter/logic/CounterSale.h"
#include "platform/logic/IniFile.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <csignal>

using namespace counter;
using core::Db;
using core::Money;
using tableservice::OrderLine;
using testsupport::TestCatalog;

namespace {

// Takes plain ASCII decimal text, so amounts such as 18.64 reach Money as written and do not pass
// through a binary double.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}
// Wraps the amount as a QVariant so that it can be bound as an SQL parameter while staying a
// Money.
QVariant mv(const char* s)
{
    return QVariant::fromValue(m(s));
}

// One fixed moment serves as bill date, line date and settling time. failedSaveDumpsAndReloads
// looks up its log entry by this very second, so changing it means changing the keys there.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));
// The shift that seed() opens and context() settles under; the two must agree, and savesSale
// expects the same number in the saved header.
constexpr int kShift = 7;
// The mode words stand first in a station's argument list, which makes them argv[1] when main
// compares them.
constexpr char kSaleMode[] = "--sale-station";
constexpr char kKillMode[] = "--kill-station";

// A null or missing result also becomes 0 here, because QVariant::toInt gives 0 for what it cannot
// convert.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// Three pay ways, the second paid from a member's stored value, and a second card way so
// that one bill can carry two card payments.
void seed(Db& db)
{
    // Clears the pay ways the catalogue came with, so that the four inserted below are the whole
    // set. savesSale relies on this when it expects exactly four pay rows for a bill.
    db.exec(QStringLiteral("DELETE FROM B_PayWay"));
    // The names are non-ASCII literals and are therefore read as UTF-8, here and in wayRow. The
    // last way has a rate of 7, so 3 units of it count as 21.
    for (const char* way : {"现金", "储值卡", "储值卡二", "美元"})
        db.exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES (:p, :n, :r)"),
                {{":p", QString::fromUtf8(way)}, {":n", QString::fromUtf8(way)},
                 {":r", qstrcmp(way, "美元") == 0 ? mv("7") : mv("1")}});
    // Adds the shift only when its key is not yet there, which avoids inserting the same key
    // twice. It began two hours before kNow and is unfinished, so a sale at kNow falls in an open
    // shift.
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM S_PosClass WHERE Aut_ID = :id"), {{":id", kShift}}) == 0)
        db.exec(QStringLiteral("INSERT INTO S_PosClass (Aut_ID, ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                               "VALUES (:id, '早班', 1, '收银员', 'P1', :b, 0, 0)"),
                {{":id", kShift}, {":b", kNow.addSecs(-7200)}});
}

qint64 addDish(Db& db, const QString& cid, const char* price, qint64 category = 0, bool limited = false, const char* limit = "0",
               const char* sold = "0")
{
    // For a limited dish XlAmount is the limit and ysAmount what has already gone: a limit of 5
    // with 3 sold leaves 2. The generated key comes back through RETURNING, since order lines
    // refer to the dish by key and not by C_ID.
    return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, B_ChuPinTypeAut_ID, isXL, XlAmount, "
                                    "ysAmount, isGQ, isTJ, isZJ) VALUES (:c, :n, '份', :p, :t, :xl, :lim, :sold, 0, 0, 0) "
                                    "RETURNING Aut_ID"),
                     {{":c", cid}, {":n", QStringLiteral("菜") + cid}, {":p", mv(price)}, {":t", category},
                      {":xl", int(limited)}, {":lim", mv(limit)}, {":sold", mv(sold)}});
}

// A scheme of `rate` over one category, and its key.
qint64 addScheme(Db& db, qint64 category, const char* rate)
{
    // The rate is written to the scheme and also to its detail row for the category.
    // refusalsWriteNothing later changes just the detail row.
    const qint64 fa = db.insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('八折', :r) RETURNING Aut_ID"),
                                {{":r", mv(rate)}});
    db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount) VALUES (:f, :t, '01', '类', :r)"),
            {{":f", fa}, {":t", category}, {":r", mv(rate)}});
    // The caller puts this key into the header's disFAAut_ID; 0 there stands for no scheme.
    return fa;
}

OrderLine line(qint64 dish, const QString& cid, const char* price, const char* amount, bool special = false)
{
    // Builds the line as it is before any scheme: selling price equal to list price, and the total
    // derived from them, so 10 at quantity 2 gives 20.
    OrderLine l;
    l.B_ChuPinAut_ID = dish;
    l.C_ID = cid;
    l.C_Name = QStringLiteral("菜") + cid;
    l.Unit = QStringLiteral("份");
    // A special line gets a DYPrice 5 above its selling price, so the two can be told apart. In
    // the pricing test 10 becomes 15, and YTotal must then be 15 × 2 + 3.3 = 33.3 while the amount
    // due stays 23.3.
    l.DYPrice = special ? m(price) + m("5") : m(price);
    l.YPrice = l.SPrice = m(price);
    l.isTJ = special;
    l.Amount = m(amount);
    l.Total = core::mulHalfEven(l.SPrice, l.Amount);
    l.XDate = kNow;
    l.Operator = QStringLiteral("收银员");
    return l;
}

CounterSale sale(Db& db, const QString& bno, const QList<OrderLine>& lines, qint64 scheme = 0,
                 const tableservice::CheckoutOptions& opts = {})
{
    // Totals are worked out before the pay rows are built, and the rows carry no payment yet. A
    // test that changes s.lines afterwards leaves s.priced as it was, because nothing here prices
    // the sale again.
    CounterSale s;
    s.header.BNo = bno;
    s.header.X_Date = kNow;
    s.header.R_ID = s.header.R_Name = QStringLiteral("No.1");
    s.header.disFAAut_ID = scheme;
    s.lines = lines;
    CalcCounterTotals(db, s, opts);
    s.pays = buildCounterPayRows(db, 1);
    return s;
}

// Gives the index into s.pays that payOnRow expects. Callers pass the result on unchecked, so the
// way must be one that seed() inserted; otherwise they would hand over -1.
int wayRow(const CounterSale& s, const char* way)
{
    for (int i = 0; i < s.pays.size(); ++i)
        if (s.pays[i].PName == QString::fromUtf8(way))
            return i;
    return -1;
}

CounterSaleContext context(const QString& programDir)
{
    // Operator and shift match the row inserted by seed(). The card server and branch fields keep
    // their defaults, and chainServerDownAndReversal fills them in itself. programDir is where a
    // failed save puts its ErrorBill folder and errorlog.ini.
    CounterSaleContext c;
    c.settle.operatorId = QStringLiteral("1");
    c.settle.operatorName = QStringLiteral("收银员");
    c.settle.classId = kShift;
    c.settle.now = kNow;
    c.programDir = programDir;
    return c;
}

void addMember(Db& db, const QString& cid, const char* balance, qint64 scheme = 0)
{
    // Points and spending start at zero, so what a test reads there afterwards comes from its own
    // sale. The scheme key is the member's level, which cardJournalAndPoints expects to see
    // raised.
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, XFTotal, RecordTotal, GZTotal, disFAAut_ID) "
                           "VALUES (:c, :n, :cc, :y, 0, 0, 0, :fa)"),
            {{":c", cid}, {":n", QStringLiteral("会员") + cid}, {":cc", QStringLiteral("CARD-") + cid}, {":y", mv(balance)},
             {":fa", scheme}});
}

// A station that pays bill argv[5] of one dish argv[6] (quantity argv[7]) by the card
// argv[8] or in cash.
int saleStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // argv[2] is the engine and argv[3] the catalogue's location, in the order the race tests
        // list them. main has already made sure that argv[7] exists.
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const qint64 startAt = QByteArray(argv[4]).toLongLong();
        const QString bno = QString::fromLocal8Bit(argv[5]);
        const QString cid = QString::fromLocal8Bit(argv[6]);
        const qint64 dish = db->scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = :c"), {{":c", cid}}).toLongLong();
        // The price is taken from the catalogue and not from the arguments, so the bill agrees
        // with the dish the parent test inserted.
        const Money price = Money::fromVariant(db->scalar(QStringLiteral("SELECT UPrice1 FROM B_ChuPin WHERE Aut_ID = :d"), {{":d", dish}}));
        // The temporary byte array behind constData() lives until the end of this full statement,
        // long enough for line() to parse it. Splitting the expression and keeping only the
        // pointer would leave it dangling.
        CounterSale s = sale(*db, bno, {line(dish, cid, price.toString().toLatin1().constData(), argv[7])});
        // The card is optional: with eight arguments or fewer, counting the program name, the
        // string stays empty and the bill is paid in cash.
        const QString card = argc > 8 ? QString::fromLocal8Bit(argv[8]) : QString();
        payOnRow(s, wayRow(s, card.isEmpty() ? "现金" : "储值卡"), s.due(), card);
        // The sale is complete before the wait, so the stations compete in the settling itself.
        // Each has by then read the catalogue as it was before the race, and a refusal has to come
        // from the checks made while saving.
        testsupport::waitForRace(startAt);
        // Only settling is inside this inner try. A UserError here is an expected loss of the
        // race, while an exception during preparation goes to the outer handler and counts as a
        // broken station.
        try {
            SettleCounterBill(*db, s, context(QDir::tempPath()));
            return testsupport::StationWon;
        } catch (const core::UserError&) {
            return testsupport::StationRefused;
        }
    } catch (const std::exception& e) {
        qWarning("sale station: %s", e.what());
        return testsupport::StationFailed;
    }
}

// A station that saves a card sale of bill K1 and dies at step argv[4] of the save.
int killStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // Steps are numbered from 1 by the parent test, which runs one station for each of 1 to 5.
        const int at = QByteArray(argv[4]).toInt();
        const qint64 dish = db->scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = 'L1'")).toLongLong();
        CounterSale s = sale(*db, QStringLiteral("K1"), {line(dish, QStringLiteral("L1"), "10", "2")});
        // Ties the bill to the one member in the catalogue, whose RecordTotal the parent checks
        // along with the balance.
        s.header.CAut_ID = db->scalar(QStringLiteral("SELECT Aut_ID FROM B_Client")).toLongLong();
        payOnRow(s, wayRow(s, "储值卡"), s.due(), QStringLiteral("M01"));
        CounterSaleContext ctx = context(QDir::tempPath());
        // SIGKILL cannot be caught, so no destructor, handler or rollback of this process runs.
        // Whatever undoes the half-made save must therefore come from the database. The step
        // number is captured by value.
        ctx.afterStep = [at](int step) {
            if (step == at)
                std::raise(SIGKILL);
        };
        SettleCounterBill(*db, s, ctx);
        // Reached only if the save ran through without reporting the wanted step. The parent
        // expects one failed station, so a step that no longer occurs makes its test fail instead
        // of passing unnoticed.
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        qWarning("kill station: %s", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Qt Test runs the private slots one after another and calls the matching _data slot first to
// obtain the rows. Tests that use a database create their own TestCatalog, so no rows carry over
// from one to the next. As the class is defined in a .cpp file, its moc output has to be included
// at the end.
class TstCounterSale : public QObject
{
    Q_OBJECT
private slots:
    void pricing_data();
    void pricing();
    void payAndChange_data();
    void payAndChange();
    void savesSale_data();
    void savesSale();
    void cardJournalAndPoints_data() { testsupport::engineRows(); }
    void cardJournalAndPoints();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void limitedRefusalOnEntry_data() { testsupport::engineRows(); }
    void limitedRefusalOnEntry();
    void failedSaveDumpsAndReloads_data() { testsupport::engineRows(); }
    void failedSaveDumpsAndReloads();
    // Works on files in a temporary folder without a database, so it needs no engine rows and runs
    // once.
    void dumpRefusesBadFiles();
    void chainServerDownAndReversal_data() { testsupport::engineRows(); }
    void chainServerDownAndReversal();
    void fourStationsOneCard_data() { testsupport::engineRows(); }
    void fourStationsOneCard();
    void twoStationsLastPortions_data() { testsupport::engineRows(); }
    void twoStationsLastPortions();
    void stationKilledAtEachStep_data();
    void stationKilledAtEachStep();
};

void TstCounterSale::pricing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("JYDiscount");
    QTest::addColumn<bool>("withScheme");
    QTest::addColumn<bool>("special");
    QTest::addColumn<int>("moLin");
    QTest::addColumn<QString>("sprice");
    QTest::addColumn<QString>("lineTotal");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("disCount");
    // A line of 10 × 2 and one of 3.3 × 1, under a scheme of 0.8 over the first one's category.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // 10 × 2 + 3.3 = 23.3. The last column is the header's discount, which stays 1 as long as
        // no discount is taken on the amount due.
        row("no scheme: lines as they are") << false << false << false << 0 << "10" << "20" << "23.3" << "1";
        // The scheme covers the first dish's category alone: 8 × 2 + 3.3 = 19.3. The header's
        // discount remains 1, as the reduction already sits in the line prices.
        row("scheme on the lines") << false << true << false << 0 << "8" << "16" << "19.3" << "1";
        row("a special line keeps its price") << false << true << true << 0 << "10" << "20" << "23.3" << "1";
        // With JYDiscount the line prices stay whole and the rate applies to the entire sum,
        // including the dish outside the scheme's category: 23.3 × 0.8 = 18.64.
        row("discount on the amount due") << true << true << false << 0 << "10" << "20" << "18.64" << "0.8";
        // The same 18.64, taken to a whole 19 by rounding mode 3.
        row("on the amount due, rounded to yuan") << true << true << false << 3 << "10" << "20" << "19" << "0.8";
    });
}

void TstCounterSale::pricing()
{
    QFETCH(QString, engine);
    QFETCH(bool, JYDiscount);
    QFETCH(bool, withScheme);
    QFETCH(bool, special);
    QFETCH(int, moLin);
    QFETCH(QString, sprice);
    QFETCH(QString, lineTotal);
    QFETCH(QString, due);
    QFETCH(QString, disCount);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    // Categories 11 and 12 differ on purpose, because the scheme below is entered for 11 and has
    // to leave the second dish at 3.3.
    const qint64 dish = addDish(db, QStringLiteral("D1"), "10", 11);
    const qint64 other = addDish(db, QStringLiteral("D2"), "3.3", 12);
    const qint64 scheme = withScheme ? addScheme(db, 11, "0.8") : 0;
    tableservice::CheckoutOptions opts;
    opts.JYDiscount = JYDiscount;
    opts.moLinMode = moLin;
    const CounterSale s = sale(db, QStringLiteral("P1"),
                               {line(dish, QStringLiteral("D1"), "10", "2", special), line(other, QStringLiteral("D2"), "3.3", "1")},
                               scheme, opts);
    // The discounted figures are read from s.priced; s.lines still holds the lines that were
    // handed in.
    QCOMPARE(s.priced.lines[0].SPrice, Money::parse(sprice));
    QCOMPARE(s.priced.lines[0].Total, Money::parse(lineTotal));
    QCOMPARE(s.due(), Money::parse(due));
    QCOMPARE(s.priced.header.disCount, Money::parse(disCount));
    // The header's YTotal is the lines' own, whatever the discount.
    QCOMPARE(s.priced.header.YTotal, core::mulHalfEven(s.lines[0].DYPrice, m("2")) + m("3.3"));
}

void TstCounterSale::payAndChange_data()
{
    QTest::addColumn<QString>("balance");   // empty: no card
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("cardPaid");
    QTest::addColumn<bool>("isShort");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("change");
    // 50 − 38.5 = 11.5 in change.
    QTest::newRow("cash 50 on 38.50") << "" << "50" << "0" << false << "50" << "11.5";
    // The card gives its whole 20 and is flagged as short; cash of 18.5 makes up the 38.5.
    QTest::newRow("card of 20, cash 18.50") << "20" << "18.5" << "20" << true << "38.5" << "0";
    QTest::newRow("card covers all") << "100" << "" << "38.5" << false << "38.5" << "0";
    // Underpaying by 8.5 shows as zero change, not as a negative amount. Refusing such a bill is
    // left to settling, which refusalsWriteNothing covers.
    QTest::newRow("cash short") << "" << "30" << "0" << false << "30" << "0";
}

void TstCounterSale::payAndChange()
{
    QFETCH(QString, balance);
    QFETCH(QString, cash);
    QFETCH(QString, cardPaid);
    QFETCH(bool, isShort);
    QFETCH(QString, paid);
    QFETCH(QString, change);
    // No catalogue is needed: the amount due is set by hand in the priced header, and the two pay
    // rows are built here, cash at index 0 and the card at index 1.
    CounterSale s;
    s.priced.header.Total = m("38.5");
    s.pays = {CounterPayRow{1, -1, QStringLiteral("现金"), QStringLiteral("现金"), m("1"), {}, {}, {}},
              CounterPayRow{2, -1, QStringLiteral("储值卡"), QStringLiteral("储值卡"), m("1"), {}, {}, {}}};
    if (!balance.isEmpty()) {
        bool shortOf = false;
        // cardPayment gives the smaller of amount due and balance, and sets the flag when the
        // balance does not reach. For 38.5 due, a balance of 20 gives 20 and true, a balance of
        // 100 gives 38.5 and false.
        payOnRow(s, 1, cardPayment(s.due(), Money::parse(balance), &shortOf), QStringLiteral("M01"));
        QCOMPARE(shortOf, isShort);
    }
    // An empty column means that the cash row is not touched at all, which also keeps an empty
    // string away from Money::parse.
    if (!cash.isEmpty())
        payOnRow(s, 0, Money::parse(cash));
    QCOMPARE(s.pays[1].pTotal, Money::parse(cardPaid));
    QCOMPARE(s.paid(), Money::parse(paid));
    QCOMPARE(s.change(), Money::parse(change));
    // A negative payment is refused. This comes last, so the sums above are checked on a sale that
    // has seen valid payments only.
    QVERIFY_THROWS_EXCEPTION(core::UserError, payOnRow(s, 0, m("-1")));
}

void TstCounterSale::savesSale_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("X_ID");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // Without a plate number X_ID falls back to a fixed text, while MRemark, checked in the
        // test, keeps the plate as entered, here empty.
        row("no plate") << "" << "前台快餐";
        row("plate number") << "A12" << "A12";
    });
}

void TstCounterSale::savesSale()
{
    QFETCH(QString, engine);
    QFETCH(QString, plate);
    QFETCH(QString, X_ID);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    const qint64 a = addDish(db, QStringLiteral("D1"), "12.5");
    const qint64 b = addDish(db, QStringLiteral("D2"), "13.5");
    CounterSale s = sale(db, QStringLiteral("S1"), {line(a, QStringLiteral("D1"), "12.5", "2"), line(b, QStringLiteral("D2"), "13.5", "1")});
    QCOMPARE(s.due(), m("38.5"));
    s.plate = plate;
    // 30 in cash and 3 at a rate of 7 make 51 against 38.5 due (12.5 × 2 + 13.5), hence 12.5 in
    // change.
    payOnRow(s, wayRow(s, "现金"), m("30"));
    payOnRow(s, wayRow(s, "美元"), m("3"));   // 21 at its rate of 7
    QCOMPARE(s.change(), m("12.5"));
    const CounterSaveResult r = SettleCounterBill(db, s, context(cat.programDir()));
    QVERIFY(!r.alreadySaved);
    const auto h = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = 'S1'"));
    QVERIFY(h);
    QCOMPARE(h->integer(QStringLiteral("Aut_ID")), r.Aut_ID);
    QCOMPARE(h->text(QStringLiteral("X_ID")), X_ID);
    QCOMPARE(h->text(QStringLiteral("MRemark")), plate);
    QCOMPARE(h->money(QStringLiteral("Total")), m("38.5"));
    // The header keeps what was handed over, not what was kept: 51 received less 12.5 returned is
    // the total of 38.5.
    QCOMPARE(h->money(QStringLiteral("GathTotal")), m("51"));
    QCOMPARE(h->money(QStringLiteral("Return")), m("12.5"));
    QCOMPARE(h->money(QStringLiteral("GathRate")), m("100"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->integer(QStringLiteral("ClassID")), kShift);
    QCOMPARE(h->text(QStringLiteral("GathName")), QStringLiteral("收银员"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :id"), {{":id", r.Aut_ID}}), 2);
    // One pay row per pay way, the unpaid ones with nothing, none left under the placeholder.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = :id"), {{":id", r.Aut_ID}}), 4);
    // PTotal holds the converted amount, 21, and not the 3 that was entered.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT PTotal FROM XFPayList WHERE PName = '美元'"))), m("21"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID < 0")), 0);

    // A retry of the same sale writes nothing and says so.
    QVERIFY(SettleCounterBill(db, s, context(cat.programDir())).alreadySaved);
    // The counts stay at one header and four pay rows, so the repeated call added no second set
    // under the same bill number.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);
}

void TstCounterSale::cardJournalAndPoints()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    // The rules are 10 points for each 100 spent, and this level from 20 points on. The sale of 2
    // × 125 = 250 earns 25 and so passes the threshold.
    const qint64 level = db.insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('金卡', 0.9) RETURNING Aut_ID"));
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (100, 10)"));
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID) VALUES (20, :f)"), {{":f", level}});
    addMember(db, QStringLiteral("M01"), "100");
    addMember(db, QStringLiteral("M02"), "300");
    const qint64 dish = addDish(db, QStringLiteral("D1"), "125");
    CounterSale s = sale(db, QStringLiteral("C1"), {line(dish, QStringLiteral("D1"), "125", "2")});
    // V_ID decides who earns the points. M01 pays a part as well, but the checks on points and
    // level look at M02.
    s.header.V_ID = QStringLiteral("M02");
    // The two cards use different pay ways because a pay row holds one card. Together 20 + 230
    // cover the 250 exactly.
    payOnRow(s, wayRow(s, "储值卡"), m("20"), QStringLiteral("M01"));
    payOnRow(s, wayRow(s, "储值卡二"), m("230"), QStringLiteral("M02"));
    const CounterSaveResult r = SettleCounterBill(db, s, context(cat.programDir()));
    const core::Rows journal = db.query(QStringLiteral("SELECT VIP, M_ID, CZTT, CMoney, XFID, Operator FROM P_VIPMoney ORDER BY Aut_ID"));
    QCOMPARE(journal.size(), 2);
    QCOMPARE(journal[0].text(QStringLiteral("VIP")), QStringLiteral("M01"));
    // The suffix numbers the card payments within the bill, which gives two debits of one bill
    // different M_IDs.
    QVERIFY(journal[0].text(QStringLiteral("M_ID")).endsWith(QStringLiteral("-1")));
    QVERIFY(journal[1].text(QStringLiteral("M_ID")).endsWith(QStringLiteral("-2")));
    // A payment is journalled as a negative amount and the balance moves with it: 100 − 20 = 80
    // for M01 and 300 − 230 = 70 for M02.
    QCOMPARE(journal[0].money(QStringLiteral("CMoney")), m("-20"));
    QCOMPARE(journal[0].text(QStringLiteral("CZTT")), QStringLiteral("消费"));
    QCOMPARE(journal[0].text(QStringLiteral("XFID")), QStringLiteral("C1"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = 'M01'"))), m("80"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = 'M02'"))), m("70"));
    // 10 points per 100 on 250, the level reached, the member kept for the receipt.
    const auto member = db.one(QStringLiteral("SELECT RecordTotal, XFTotal, disFAAut_ID FROM B_Client WHERE C_ID = 'M02'"));
    QCOMPARE(member->money(QStringLiteral("RecordTotal")), m("25"));
    QCOMPARE(member->money(QStringLiteral("XFTotal")), m("250"));
    QCOMPARE(member->integer(QStringLiteral("disFAAut_ID")), level);
    QVERIFY(r.member);
    QCOMPARE(r.member->C_ID, QStringLiteral("M02"));
}

namespace {
// Names what goes wrong between building a valid sale and saving it. The data table carries the
// value as an int, so the type need not be registered with Qt's meta-type system, and the test
// casts it back.
enum class Refusal { WrongAmount, ShiftHandedOver, CardShort, SoldOutMeanwhile, NoQuantity, SchemeChanged };
}

void TstCounterSale::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("paid short") << int(Refusal::WrongAmount) << "收款金额不对，请检查！";
        // This row holds a message number, the others a piece of the message text; the check in
        // the test accepts either.
        row("shift handed over before 确定") << int(Refusal::ShiftHandedOver) << "1156";
        row("card emptied meanwhile") << int(Refusal::CardShort) << "储值余额不足";
        row("last portions sold meanwhile") << int(Refusal::SoldOutMeanwhile) << "限量销售，剩下1";
        row("quantity 0") << int(Refusal::NoQuantity) << "数量必须大于 0";
        row("scheme rate changed meanwhile") << int(Refusal::SchemeChanged) << "数据已被其他站点修改";
    });
}

void TstCounterSale::refusalsWriteNothing()
{
    QFETCH(QString, engine);
    QFETCH(int, refusal);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    addMember(db, QStringLiteral("M01"), "100");
    const qint64 dish = addDish(db, QStringLiteral("L1"), "10", 11, true, "5", "2");
    const qint64 scheme = addScheme(db, 11, "0.8");
    // A sale that would pass as it stands: 20 less the scheme makes 16, the card holds 100, and 3
    // of the 5 portions are left for the 2 wanted. Each case below then spoils one thing.
    CounterSale s = sale(db, QStringLiteral("R1"), {line(dish, QStringLiteral("L1"), "10", "2")}, scheme);
    payOnRow(s, wayRow(s, "储值卡"), s.due(), QStringLiteral("M01"));
    switch (Refusal(refusal)) {
    case Refusal::WrongAmount:
        // The card row gets 15 against 16 due.
        payOnRow(s, wayRow(s, "储值卡"), s.due() - m("1"), QStringLiteral("M01"));
        break;
    case Refusal::ShiftHandedOver:
        db.exec(QStringLiteral("UPDATE S_PosClass SET isFinish = 1"));
        break;
    case Refusal::CardShort:
        // The balance drops to 10 after the 16 was entered on the card row, so settling has to
        // look at the stored balance again.
        db.exec(QStringLiteral("UPDATE B_Client SET YMoney = 10"));
        break;
    case Refusal::SoldOutMeanwhile:
        // 4 of 5 are now sold. One portion is left for a line of two, which is the 1 in the
        // expected message.
        db.exec(QStringLiteral("UPDATE B_ChuPin SET ysAmount = 4"));
        break;
    case Refusal::NoQuantity:
        // The quantity is cleared after pricing, so s.priced still shows the old total; the
        // refusal has to come from the check of the line.
        s.lines[0].Amount = Money();
        break;
    case Refusal::SchemeChanged:
        // The bill was priced at 0.8 and the catalogue now says 0.5. The sale is refused rather
        // than saved at either rate.
        db.exec(QStringLiteral("UPDATE disFADetail SET Discount = 0.5"));
        break;
    }
    try {
        SettleCounterBill(db, s, context(cat.programDir()));
        // QFAIL returns from the test function, so the checks below run only after a refusal. An
        // exception other than UserError is not caught here and fails the test.
        QFAIL("saved");
    } catch (const core::UserError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(message) || e.messageNumber() == message, e.what());
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    // A refusal leaves no dump behind, unlike the failed save in failedSaveDumpsAndReloads, which
    // does write the ErrorBill folder.
    QVERIFY(!QDir(QDir(cat.programDir()).filePath(QStringLiteral("ErrorBill"))).exists());
    // In the excluded case the test itself set the amount to 4. In the others it must still be the
    // 2 that was seeded, so no portions stay booked.
    if (Refusal(refusal) != Refusal::SoldOutMeanwhile)
        QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin"))), m("2"));
}

void TstCounterSale::limitedRefusalOnEntry()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    const qint64 free = addDish(db, QStringLiteral("D1"), "10");
    const qint64 limited = addDish(db, QStringLiteral("L1"), "10", 0, true, "5", "3");
    // Two portions are left (5 − 3), and asking for exactly two is allowed; an empty string means
    // no refusal. The 9 of the other dish pass because it has no limit.
    QCOMPARE(limitedSaleRefusal(db, {line(free, QStringLiteral("D1"), "10", "9"), line(limited, QStringLiteral("L1"), "10", "2")}),
             QString());
    // One more than is left is refused, and the text names the dish and the remaining 2, not the
    // quantity asked for.
    QCOMPARE(limitedSaleRefusal(db, {line(free, QStringLiteral("D1"), "10", "9"), line(limited, QStringLiteral("L1"), "10", "3")}),
             QStringLiteral("出品【菜L1】限量销售，剩下2"));
    // Only tested: nothing is booked.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), m("3"));
}

void TstCounterSale::failedSaveDumpsAndReloads()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    addMember(db, QStringLiteral("M01"), "100");
    const qint64 dish = addDish(db, QStringLiteral("L1"), "10", 0, true, "5", "0");
    // The slash in the bill number is deliberate: it cannot stand in a file name, so the dump
    // files drop it while the number stored inside them keeps it.
    CounterSale s = sale(db, QStringLiteral("KC/0001"), {line(dish, QStringLiteral("L1"), "10", "2")});
    s.plate = QStringLiteral("A7");
    // 15 by card and 10 in cash on 20 due. The card must end at 100 − 15 = 85 once the sale is
    // finally saved.
    payOnRow(s, wayRow(s, "储值卡"), m("15"), QStringLiteral("M01"));
    payOnRow(s, wayRow(s, "现金"), m("10"));
    // The pay rows' table is out of reach: the save fails after the header and the lines.
    db.execStored(QStringLiteral("ALTER TABLE XFPayList RENAME TO XFPayListAway"));
    try {
        SettleCounterBill(db, s, context(cat.programDir()));
        QFAIL("saved");
    } catch (const core::UserError& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("保存收款时，程序出错！")));
    }
    // The table gets its name back before anything else, as the reloaded sale is saved into it
    // further down.
    db.execStored(QStringLiteral("ALTER TABLE XFPayListAway RENAME TO XFPayList"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    // The portions are back at zero, so the failed save undid its booking together with the
    // header.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin"))), Money());

    const QString folder = QDir(cat.programDir()).filePath(QStringLiteral("ErrorBill"));
    // One sale makes three files: header, lines and pay rows. The listing below reports them as a
    // single dump under the shared base name.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("KC0001.xml"), QStringLiteral("KC0001Detail.xml"), QStringLiteral("KC0001Pay.xml")}));
    QCOMPARE(listCounterDumps(folder), QStringList{QStringLiteral("KC0001")});
    platform::IniFile log(QDir(cat.programDir()).filePath(QStringLiteral("errorlog.ini")));
    // The log entry's key is the settling time from the context, which is why the fixed kNow can
    // be searched for.
    QVERIFY(!log.readString(QStringLiteral("QuilletSaveLog"), QStringLiteral("2026-03-05 12:00:00"), QString()).isEmpty());
    // A second error of the same second is kept beside the first.
    writeCounterSaveLog(cat.programDir(), QStringLiteral("second"), kNow);
    QVERIFY(!log.readString(QStringLiteral("QuilletSaveLog"), QStringLiteral("2026-03-05 12:00:00"), QString()).isEmpty());
    QCOMPARE(log.readString(QStringLiteral("QuilletSaveLog"), QStringLiteral("2026-03-05 12:00:00 #2"), QString()),
             QStringLiteral("second"));

    // The dump read back is the same sale; saved twice, it is one sale.
    for (int i = 0; i < 2; ++i) {
        CounterSale back = loadCounterDump(folder, QStringLiteral("KC0001"));
        QCOMPARE(back.header.BNo, QStringLiteral("KC/0001"));
        QCOMPARE(back.plate, QStringLiteral("A7"));
        QCOMPARE(back.lines.size(), 1);
        QCOMPARE(back.pays.size(), s.pays.size());
        // A loaded sale is priced again before its amount due is read or it is settled.
        CalcCounterTotals(db, back, {});
        QCOMPARE(back.due(), m("20"));
        // The first pass saves the sale; the second loads the same files, finds the bill number
        // already saved and reports that.
        QCOMPARE(SettleCounterBill(db, back, context(cat.programDir())).alreadySaved, i == 1);
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 1);
    // The effects are there once despite two passes: 2 portions booked and a balance of 85, not 4
    // and 70.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin"))), m("2"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("85"));
}

void TstCounterSale::dumpRefusesBadFiles()
{
    QTemporaryDir dir;
    CounterSale s;
    // A number that looks like a path must not lead out of the folder: writing reduces it to the
    // file name B1.
    s.header.BNo = QStringLiteral("../B1");
    s.header.X_Date = kNow;
    s.lines = {line(1, QStringLiteral("D1"), "10", "1")};
    s.pays = {CounterPayRow{1, -1, QStringLiteral("现金"), QStringLiteral("现金"), m("1"), m("10"), m("10"), {}}};
    dumpCounterSale(dir.path(), s);
    QCOMPARE(listCounterDumps(dir.path()), QStringList{QStringLiteral("B1")});
    QCOMPARE(loadCounterDump(dir.path(), QStringLiteral("B1")).lines.first().Amount, m("1"));
    // Loading is stricter than writing. A name containing a path is refused, not reduced to B1.
    QVERIFY_THROWS_EXCEPTION(core::UserError, loadCounterDump(dir.path(), QStringLiteral("../B1")));
    // A field that does not read refuses the whole dump.
    QFile f(QDir(dir.path()).filePath(QStringLiteral("B1Detail.xml")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // Depends on the exact text the dump writes. If that form changes, nothing is replaced, the
    // file still loads, and the check below fails.
    text.replace("<field name=\"Amount\">1</field>", "<field name=\"Amount\">x</field>");
    // Truncation keeps leftovers of the old content out of the file, whatever the new length.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QVERIFY_THROWS_EXCEPTION(core::UserError, loadCounterDump(dir.path(), QStringLiteral("B1")));
}

void TstCounterSale::chainServerDownAndReversal()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    // A second, separate catalogue plays the card server, so its rows can be told apart from the
    // local ones.
    TestCatalog server(engine);
    Db& db = cat.db();
    seed(db);
    // The local balance is 0 and the server's is 100. The payment of 30 can succeed only if the
    // server's balance is the one used.
    addMember(db, QStringLiteral("M01"), "0");
    addMember(server.db(), QStringLiteral("M01"), "100");
    const qint64 dish = addDish(db, QStringLiteral("D1"), "10");
    CounterSale s = sale(db, QStringLiteral("H1"), {line(dish, QStringLiteral("D1"), "10", "3")});
    payOnRow(s, wayRow(s, "储值卡"), m("30"), QStringLiteral("M01"));

    // The server out of reach: 1193, nothing kept anywhere.
    {
        // A further connection to the server is opened and closed again, which makes it unusable
        // while server.db() stays open for the checks that follow.
        auto down = server.openAnother();
        down->handle().close();
        CounterSaleContext ctx = context(cat.programDir());
        ctx.settle.cardServer = down.get();
        try {
            SettleCounterBill(db, s, ctx);
            QFAIL("saved");
        } catch (const core::UserError& e) {
            QCOMPARE(e.messageNumber(), QStringLiteral("1193"));
        }
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    }
    // The local save failing after the server's rows: they are given back.
    CounterSaleContext ctx = context(cat.programDir());
    // From here on the context points to the working server connection, and both remaining saves
    // use it.
    ctx.settle.cardServer = &server.db();
    ctx.settle.branchName = QStringLiteral("分店");
    ctx.settle.branchId = QStringLiteral("F1");
    db.execStored(QStringLiteral("ALTER TABLE XFPayList RENAME TO XFPayListAway"));
    try {
        SettleCounterBill(db, s, ctx);
        QFAIL("saved");
    } catch (const core::UserError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("扣款已退回")), e.what());
    }
    db.execStored(QStringLiteral("ALTER TABLE XFPayListAway RENAME TO XFPayList"));
    // The failed local save leaves the server with no journal row and the full 100, and no
    // XFCardDebit row remains on the local side.
    QCOMPARE(count(server.db(), QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("100"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFCardDebit")), 0);
    // Saved again, the server holds the debit once, under the bill's number.
    SettleCounterBill(db, s, ctx);
    QCOMPARE(count(server.db(), QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE XFID = 'H1' AND M_ID LIKE 'H1%'")), 1);
    // 100 − 30 = 70: the attempt that was given back did not count, the repeated one counted once.
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("70"));
    // With a card server the debit is journalled there and not in the local P_VIPMoney.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFCardDebit")), 0);
}

void TstCounterSale::fourStationsOneCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    // 90 covers three bills of 30, so with four stations exactly one has to be refused, whichever
    // comes last.
    addMember(db, QStringLiteral("M01"), "90");
    addDish(db, QStringLiteral("D1"), "30");
    // One start moment is computed for all stations and passed to them as text.
    const QString startAt = QString::number(testsupport::raceStart());
    QList<QStringList> stations;
    // The bills are numbered B0 to B3. With equal numbers a station could be told that its bill
    // was already saved, and the race would no longer be about the card.
    for (int i = 0; i < 4; ++i)
        stations << QStringList{QString::fromLatin1(kSaleMode), engine, testsupport::catalogLocation(cat), startAt,
                                QStringLiteral("B%1").arg(i), QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("M01")};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.won, 3);
    QCOMPARE(tally.refused, 1);
    // The balance ends at exactly zero. A lost update would leave money on the card although three
    // bills were saved.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), Money());
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 3);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 3);
}

void TstCounterSale::twoStationsLastPortions()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    // Three portions are left (5 − 2) and both stations want two: either sale fits alone, both
    // together do not.
    addDish(db, QStringLiteral("L1"), "10", 0, true, "5", "2");
    const QString startAt = QString::number(testsupport::raceStart());
    QList<QStringList> stations;
    // No card argument is given, so these stations pay in cash and the portions are the one thing
    // they compete for.
    for (int i = 0; i < 2; ++i)
        stations << QStringList{QString::fromLatin1(kSaleMode), engine, testsupport::catalogLocation(cat), startAt,
                                QStringLiteral("L%1").arg(i), QStringLiteral("L1"), QStringLiteral("2")};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    // 2 already sold plus the winner's 2; the loser's portions are not counted.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin"))), m("4"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
}

void TstCounterSale::stationKilledAtEachStep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("step");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // The numbers are those that SettleCounterBill passes to afterStep. A step added to the
        // save needs a higher bound here to be covered.
        for (int step = 1; step <= 5; ++step)
            row(QStringLiteral("killed after step %1").arg(step)) << step;
    });
}

void TstCounterSale::stationKilledAtEachStep()
{
    QFETCH(QString, engine);
    QFETCH(int, step);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    addMember(db, QStringLiteral("M01"), "100");
    addDish(db, QStringLiteral("L1"), "10", 0, true, "5", "0");
    // A single station is enough, as the point is its death in the middle of the save and not a
    // race.
    const testsupport::StationTally tally = testsupport::runStations(
        {{QString::fromLatin1(kKillMode), engine, testsupport::catalogLocation(cat), QString::number(step)}});
    // A killed process returns none of the station results and is tallied as failed.
    QCOMPARE(tally.failed, 1);
    // Nothing of the sale stands: its number is free for the save that follows.
    if (db.isSqlite())
        db.reopen();
    // Table names cannot be bound as SQL parameters, so they are put into the statement text from
    // this fixed list.
    for (const char* table : {"XFMaster", "XFDetail", "XFPayList", "P_VIPMoney"})
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0);
    // Portions, balance and points are updates of existing rows, which the row counts above would
    // not reveal if they survived.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin"))), Money());
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("100"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT RecordTotal FROM B_Client"))), Money());
}

// The station modes are checked before Qt Test sees the arguments, since it would try to read them
// as its own options. The station functions create their own QCoreApplication, so the one below
// must come after these branches: a process may hold just one.
int main(int argc, char** argv)
{
    // The counts include the program name. A sale station needs arguments up to argv[7], with the
    // card after that optional; a kill station needs them up to argv[4].
    if (argc >= 8 && qstrcmp(argv[1], kSaleMode) == 0)
        return saleStation(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kKillMode) == 0)
        return killStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstCounterSale test;
    // qExec returns the number of failed tests, so the exit code is 0 when the run succeeds.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_countersale.moc"
