// The front desks' order lines on the one order list: numbers at adding, set meals, gifts,
// banquet tables, saved lines changed here, the takeout bill and the save.
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/Ordering.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdio>

using namespace tableservice;
using core::Db;
using core::Money;
using core::Row;
using testsupport::TestCatalog;

namespace {

// Fixed clock for adding dishes, changing units and opening takeout bills, so the outcome doesn't
// depend on the day the tests run. The special price in linesOfTheBill is set up to hold at this
// moment; another date or hour here can make its first price checks fail.
const QDateTime kNow(QDate(2026, 12, 21), QTime(12, 0));   // a Monday

// Inserts one dish and returns its Aut_ID, which threeComponents stores as the link from a set
// meal to the dish. An empty limit switches the sales limit off (isXL 0). A given one sets isXL to
// 1 and puts the number in XlAmount. The counter ysAmount starts at 0, which limitedAtSave relies
// on when it checks that a refused save left it alone.
qint64 addDish(Db& db, const QString& code, const QString& price, const QString& unit2 = {}, const QString& price2 = {},
               const QString& limit = {}, bool isPrice = false)
{
    return db.insertRow(QStringLiteral("B_ChuPin"),
                        {{QStringLiteral("C_ID"), code},
                         {QStringLiteral("C_Name"), QStringLiteral("菜") + code},
                         {QStringLiteral("Unit1"), QStringLiteral("份")},
                         {QStringLiteral("UPrice1"), price},
                         {QStringLiteral("Unit2"), unit2},
                         {QStringLiteral("UPrice2"), price2.isEmpty() ? QStringLiteral("0") : price2},
                         {QStringLiteral("isStop"), 0},
                         {QStringLiteral("isPrice"), isPrice ? 1 : 0},
                         {QStringLiteral("isXL"), limit.isEmpty() ? 0 : 1},
                         {QStringLiteral("XlAmount"), limit.isEmpty() ? QStringLiteral("0") : limit},
                         {QStringLiteral("ysAmount"), QStringLiteral("0")}},
                        QStringLiteral("Aut_ID"));
}

// A bill open at table `rid` (state 2) on `tables` banquet tables.
qint64 addOpenBill(Db& db, const QString& rid, const QString& bno, int tables = 1)
{
    // State 2 is the starting point for the later checks: the tests expect 4 after a successful
    // save and still 2 after a refused one. The table's name is simply its id.
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (:r, :r, 2, :b)"),
            {{":r", rid}, {":b", bno}});
    // The 4 guests are a baseline too. Tests that change the guest count compare MNum with this 4
    // to see whether the save wrote the header.
    const qint64 bill = db.insertRow(QStringLiteral("XFMaster"),
                                     {{QStringLiteral("BNo"), bno}, {QStringLiteral("R_ID"), rid},
                                      {QStringLiteral("MNum"), 4}, {QStringLiteral("isFinish"), 0}},
                                     QStringLiteral("Aut_ID"));
    // The table ids are built from the room and a counter from 0, so room 101 with three tables
    // gets 101-0, 101-1 and 101-2. linesOfTheBill names these ids in brackets when it picks tables
    // for one line.
    for (int i = 0; i < tables; ++i)
        db.insertRow(QStringLiteral("XFRoom"), {{QStringLiteral("XFMasterAut_ID"), bill},
                                                {QStringLiteral("BNo"), bno},
                                                {QStringLiteral("R_ID"), QStringLiteral("%1-%2").arg(rid).arg(i)}});
    return bill;
}

qint64 addSetMeal(Db& db)
{
    return db.insertRow(QStringLiteral("B_TaoCan"),
                        {{QStringLiteral("T_ID"), QStringLiteral("T1")}, {QStringLiteral("TName"), QStringLiteral("午餐")},
                         {QStringLiteral("TPrice"), QStringLiteral("30")}, {QStringLiteral("CPAmount"), QStringLiteral("3")},
                         {QStringLiteral("isStop"), 0}},
                        QStringLiteral("Aut_ID"));
}

// Creates the dishes M1 to M3 as well as their composition rows, since each row needs the Aut_ID
// of an existing dish. The rows are read back through loadSetMealComposition, so the order gets
// them in the form the production reader delivers, not as a hand-built list. The number of dishes
// matches CPAmount 3 in addSetMeal.
core::Rows threeComponents(Db& db, qint64 meal)
{
    for (const char* c : {"M1", "M2", "M3"}) {
        const QString code = QString::fromLatin1(c);
        db.insertRow(QStringLiteral("B_TaoCanBOM"), {{QStringLiteral("B_TalCanAut_ID"), meal},
                                                     {QStringLiteral("B_ChuPinAut_ID"), addDish(db, code, QStringLiteral("9"))},
                                                     {QStringLiteral("C_ID"), code},
                                                     {QStringLiteral("C_Name"), QStringLiteral("菜") + code},
                                                     {QStringLiteral("Unit"), QStringLiteral("份")},
                                                     {QStringLiteral("Amount"), 1}});
    }
    return loadSetMealComposition(db, meal);
}

OrderOptions mesaro()
{
    OrderOptions o = frontDeskOrderOptions(core::ProgramKind::Mesaro);
    o.operatorName = QStringLiteral("张三");
    return o;
}

// Also used to read a single whole-number column, such as iType or MNum, not just for COUNT
// queries.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// Runs the call and returns the number of the UserError's message, or its text when it has no
// number. An empty result means nothing was refused. Exceptions that are not a UserError pass
// through and fail the test, so a database error can't be taken for a refusal.
QString refusal(const std::function<void()>& f)
{
    try {
        f();
    } catch (const core::UserError& e) {
        return e.messageNumber().isEmpty() ? e.text() : e.messageNumber();
    }
    return {};
}

// Joins the line numbers in display order. A set meal's own line shows as 0, so one string checks
// both the order and the numbering.
QString numbers(const DishOrder& order)
{
    QStringList n;
    for (const OrderLine& l : order.lines())
        n << QString::number(l.No);
    return n.join(QLatin1Char(','));
}

// First argument of a child process. twoStationsOrderOnOneTable passes it and main tests for it,
// so both must use this constant.
const char* const kStationMode = "--frontdesk-order-station";

// Child mode: a front desk ordering two dishes for the bill `argv[5]`, opened before the race.
int orderStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        DishOrder order(loadOrderBill(*db, QByteArray(argv[5]).toLongLong()), mesaro());
        order.addDish(*db, QStringLiteral("D1"), {}, kNow);
        order.addDish(*db, QStringLiteral("D2"), {}, kNow);
        // The wait comes after the bill is loaded and the dishes are added, so both stations can
        // hold a view of the bill from before either one saved. Loading after the wait could let
        // the slower station see the other's lines, and the clash of numbers would go untested.
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        order.save(*db);
        // Only an exception counts as a failed station. Whether the lines really arrived is
        // checked by the parent, which counts them in the database.
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Qt Test runs each private slot as a test, once for each row supplied by the slot of the same
// name ending in _data. The tests here take the engine from such a row and build their own
// TestCatalog, so no test depends on rows left by another or on the order of the slots.
class TstFrontDeskOrder : public QObject
{
    Q_OBJECT
private slots:
    void linesOfTheBill_data() { testsupport::engineRows(); }
    void linesOfTheBill();
    void limitedAtSave_data();
    void limitedAtSave();
    void takeoutBill_data() { testsupport::engineRows(); }
    void takeoutBill();
    void savedLineChangedMeanwhile_data();
    void savedLineChangedMeanwhile();
    void savedLinesOnlyOrdersTheTable_data() { testsupport::engineRows(); }
    void savedLinesOnlyOrdersTheTable();
    void twoStationsOrderOnOneTable_data() { testsupport::engineRows(); }
    void twoStationsOrderOnOneTable();
};

// Numbers, units, set meals, gifts, deletes and banquet tables on new lines.
void TstFrontDeskOrder::linesOfTheBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("12"), QStringLiteral("大份"), QStringLiteral("20"));
    addDish(db, QStringLiteral("D2"), QStringLiteral("8"));
    // A special for D1 in its first unit only. Dates from 1 to 31 December, times from 0:00 to
    // 23:59 and the one weekday flag set all have to take in kNow, or D1 would keep its list price
    // of 12.
    db.insertRow(QStringLiteral("B_MRTJ"), {{QStringLiteral("C_ID"), QStringLiteral("D1")}, {QStringLiteral("Unit"), QStringLiteral("份")},
                                            {QStringLiteral("TPrice"), QStringLiteral("10")}, {QStringLiteral("isForever"), 1},
                                            {QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0))},
                                            {QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0))},
                                            {QStringLiteral("BeginTime"), QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
                                            {QStringLiteral("EndTime"), QDateTime(QDate(1900, 1, 1), QTime(23, 59))},
                                            {QStringLiteral("Week1"), 1}});
    const qint64 meal = addSetMeal(db);
    const core::Rows chosen = threeComponents(db, meal);
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"), 3);
    DishOrder order(loadOrderBill(db, bill), mesaro());

    // The special of the first unit: 10 against its list price 12; the second unit has none.
    QVERIFY(order.addDish(db, QStringLiteral("D1"), {}, kNow));
    QCOMPARE(order.lines()[0].SPrice, Money::fromInt(10));
    QCOMPARE(order.lines()[0].DYPrice, Money::fromInt(12));
    QVERIFY(order.lines()[0].isTJ);
    // Lines are counted from 0 but units from 1, so this switches the first line to its second
    // unit. The price is worked out again for that unit: 20, with the special mark gone.
    order.setUnit(db, 0, 2, kNow);
    QCOMPARE(order.lines()[0].Unit, QStringLiteral("大份"));
    QCOMPARE(order.lines()[0].SPrice, Money::fromInt(20));
    QVERIFY(!order.lines()[0].isTJ);
    // No refusal for a dish again (the touch keys take it twice).
    QVERIFY(order.addDish(db, QStringLiteral("D2"), {}, kNow));
    QVERIFY(order.addDish(db, QStringLiteral("D2"), {}, kNow));
    // Takes out the second D2 at index 2. Indexes 0 and 1 remain, so the set meal added next lands
    // at index 2 and its dishes at 3 to 5, the positions used below.
    order.removeLine(2);

    // Lines 1 and 2, the set meal without a number, its dishes 3 to 5 marked "[套餐]".
    order.addSetMeal(*findSetMeal(db, meal), chosen, kNow);
    QCOMPARE(numbers(order), QStringLiteral("1,2,0,3,4,5"));
    QCOMPARE(order.lines()[2].C_Name, QStringLiteral("午餐"));
    QCOMPARE(order.lines()[3].C_Name, QStringLiteral("菜M1[套餐]"));
    // The shared TNo ties the dishes to their set meal, as the meal's own No is 0 and can't serve
    // as a link.
    QCOMPARE(order.lines()[3].TNo, order.lines()[2].TNo);
    // The set meal's quantity carries its dishes; a dish of it is not deleted alone.
    order.setAmount(2, Money::fromInt(2));
    // Index 4 is M2, with 1 portion in each meal: 2 meals give 2, and going back to 1 meal gives
    // 1. The way down matters, since it shows the quantity follows the meal instead of just
    // growing.
    QCOMPARE(order.lines()[4].Amount, Money::fromInt(2));
    order.setAmount(2, Money::fromInt(1));
    QCOMPARE(order.lines()[4].Amount, Money::fromInt(1));
    QCOMPARE(refusal([&] { order.removeLine(3); }), QStringLiteral("1143"));
    // The refusal has to come before the line is touched, so the amount must still be 1 after each
    // try.
    for (const char* q : {"0", "-1"}) {
        QVERIFY(!refusal([&] { order.setAmount(0, Money::parse(QLatin1String(q))); }).isEmpty());
        QCOMPARE(order.lines()[0].Amount, Money::fromInt(1));
    }

    // Given twice: marked once, free, with its approval; the price stays for the record.
    order.giveLine(1, QStringLiteral("经理:李四"));
    order.giveLine(1, QStringLiteral("经理:李四"));
    QCOMPARE(order.lines()[1].C_Name, QStringLiteral("菜D2[赠单]"));
    QCOMPARE(order.lines()[1].TypeName, kGiven);
    QCOMPARE(order.lines()[1].Total, Money());
    QCOMPARE(order.lines()[1].Remark1, QStringLiteral("经理:李四"));

    // Banquet: three tables multiply, none chosen for one line is refused.
    order.setAmount(0, Money::fromInt(2));
    order.byBanquetTables(order.bill().banquetTables);
    QCOMPARE(order.lines()[0].Amount, Money::fromInt(6));
    QVERIFY(!refusal([&] { order.serveAtTables(0, QString()); }).isEmpty());
    QCOMPARE(order.lines()[0].Amount, Money::fromInt(6));
    // Naming tables replaces the multiplied amount. Two tables in brackets give 2, not the earlier
    // 2 portions times 2 tables = 4, and the bracketed text is kept in JGWay.
    order.serveAtTables(0, QStringLiteral("[101-0][101-1]"));
    QCOMPARE(order.lines()[0].Amount, Money::fromInt(2));
    QCOMPARE(order.lines()[0].JGWay, QStringLiteral("[101-0][101-1]"));
    // The counter-case with one banquet table: 2 x 1 stays 2.
    DishOrder one(loadOrderBill(db, addOpenBill(db, QStringLiteral("102"), QStringLiteral("B2"), 1)), mesaro());
    one.addDish(db, QStringLiteral("D2"), {}, kNow);
    one.setAmount(0, Money::fromInt(2));
    one.byBanquetTables(one.bill().banquetTables);
    QCOMPARE(one.lines()[0].Amount, Money::fromInt(2));

    // Deleting the set meal takes its dishes and numbers the rest on.
    order.addDish(db, QStringLiteral("D2"), {}, kNow);
    // Index 2 is the set meal, so indexes 2 to 5 go together. D1, the given D2 and the D2 just
    // added remain and close up to 1, 2, 3.
    order.removeLine(2);
    QCOMPARE(numbers(order), QStringLiteral("1,2,3"));

    // Saved: numbered as shown, the given line free through the checkout, state 4.
    QVERIFY(order.save(db).saved);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 3);
    // Looked up by the marked name because a second D2 was ordered without being given. The mark
    // is what tells the two lines apart.
    const Row given = db.one(QStringLiteral("SELECT No, Amount, SongAmount, Remark1 FROM XFDetail WHERE C_Name = :n"),
                             {{":n", QStringLiteral("菜D2[赠单]")}})
                          .value();
    QCOMPARE(given.integer(QStringLiteral("No")), 2);
    QCOMPARE(given.money(QStringLiteral("Amount")), Money::fromInt(3));   // the banquet's three tables
    // The whole amount is given: SongAmount equals Amount, so the banquet's factor of 3 has to
    // reach both.
    QCOMPARE(given.money(QStringLiteral("SongAmount")), Money::fromInt(3));
    QCOMPARE(given.text(QStringLiteral("Remark1")), QStringLiteral("经理:李四"));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), 4);
    // A successful save empties the list of new lines, so they are not there to be sent a second
    // time.
    QVERIFY(order.lines().isEmpty());
}

void TstFrontDeskOrder::limitedAtSave_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<int>>("amounts");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // The number in the message is what is left when the failing line is reached. Here 3 are
        // wanted and 2 are left, so it says 2. In the next row the first line takes 2 of 3, and
        // the second finds only 1.
        row("3 of 2 left") << QList<int>{3} << QStringLiteral("2") << QStringLiteral("出品【菜L】限量销售，剩下2");
        row("2 and 2 of 3 left") << QList<int>{2, 2} << QStringLiteral("3") << QStringLiteral("出品【菜L】限量销售，剩下1");
    });
}

// A refused limit leaves nothing: no line, no counter raised, the lines kept for another try.
void TstFrontDeskOrder::limitedAtSave()
{
    QFETCH(QString, engine);
    QFETCH(QList<int>, amounts);
    QFETCH(QString, limit);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("L"), QStringLiteral("10"), {}, {}, limit);
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    DishOrder order(loadOrderBill(db, bill), mesaro());
    for (int i = 0; i < amounts.size(); ++i) {
        // Ordering the same dish again makes a new line instead of raising the first, so index i
        // is the line just added. The limit therefore has to be added up across lines.
        order.addDish(db, QStringLiteral("L"), {}, kNow);
        // Going over the limit is accepted here; only the save refuses it.
        order.setAmount(i, Money::fromInt(amounts[i]));
    }
    QCOMPARE(refusal([&] { order.save(db); }), message);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    // In the row with two lines the first would fit by itself. A counter of 2 here would mean that
    // its part of the refused save had stayed.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L'")).toDouble(), 0.0);
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), 2);
    QCOMPARE(order.lines().size(), amounts.size());
}

// A takeout bill's header lives in memory until its first save; a refused save leaves no
// header, and the next writes header and lines once, the lines pointing at it.
void TstFrontDeskOrder::takeoutBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("12"));
    addDish(db, QStringLiteral("L"), QStringLiteral("10"), {}, {}, QStringLiteral("1"));
    TakeoutDefaults d;
    d.TCWay = QStringLiteral("比例提成");
    d.operatorName = QStringLiteral("张三");
    // Builds the header with its bill number but writes no XFMaster row, as the count of 0 further
    // down shows.
    const OrderBill fresh = newTakeoutBill(db, d, kNow);
    QVERIFY(!fresh.BNo.isEmpty());
    QCOMPARE(fresh.R_ID, kTakeoutTable);
    // Each screen takes its own number, also one left without saving.
    QVERIFY(newTakeoutBill(db, d, kNow).BNo != fresh.BNo);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);

    DishOrder order(fresh, mesaro());
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    order.addDish(db, QStringLiteral("L"), {}, kNow);
    order.setAmount(1, Money::fromInt(2));
    // L has a limit of 1 and 2 are ordered. D1 would be fine alone, yet neither it nor the header
    // may be written.
    QVERIFY(!refusal([&] { order.save(db); }).isEmpty());
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);

    // The same order object is corrected and saved again without loading anything, so the refused
    // save must have left both the header in memory and the lines usable.
    order.setAmount(1, Money::fromInt(1));
    const SaveOrderResult saved = order.save(db);
    QVERIFY(saved.saved);
    QCOMPARE(saved.BNo, fresh.BNo);
    const Row h = db.one(QStringLiteral("SELECT * FROM XFMaster")).value();
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(h.text(QStringLiteral("BNo")), fresh.BNo);
    QCOMPARE(h.text(QStringLiteral("X_ID")), fresh.BNo);
    QCOMPARE(h.text(QStringLiteral("R_ID")), kTakeoutTable);
    QCOMPARE(h.text(QStringLiteral("R_Name")), kTakeoutTable);
    QCOMPARE(h.text(QStringLiteral("TCWay")), QStringLiteral("比例提成"));
    QCOMPARE(h.text(QStringLiteral("OpenUser")), QStringLiteral("张三"));
    QCOMPARE(h.flag(QStringLiteral("isFinish")), false);
    // The lines are counted by the header's Aut_ID, an id that exists only once the header row is
    // inserted. Lines written without it would not be found here.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"),
                   {{":k", h.integer(QStringLiteral("Aut_ID"))}}),
             2);
    // One D1 at 12 and one L at 10 make 22.
    QCOMPARE(h.money(QStringLiteral("XFTotal")), Money::fromInt(22));
    // Nothing is written twice.
    QVERIFY(!order.save(db).saved || count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")) == 2);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
}

void TstFrontDeskOrder::savedLineChangedMeanwhile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // "nothing" is the control case in which the save succeeds. The next four change the saved
        // line, and "guests" changes only the header.
        for (const char* m : {"nothing", "quantity", "price", "returned", "voided", "guests"})
            row(m) << m;
    });
}

// A market price typed on a saved line is written by the next save, unless another station
// changed that line (or the header) since it was shown: then nothing at all is written.
void TstFrontDeskOrder::savedLineChangedMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("12"));
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    const qint64 line = db.insertRow(QStringLiteral("XFDetail"),
                                     {{QStringLiteral("XFMasterAut_ID"), bill}, {QStringLiteral("No"), 1},
                                      {QStringLiteral("C_ID"), QStringLiteral("SEA")}, {QStringLiteral("C_Name"), QStringLiteral("海鲜")},
                                      {QStringLiteral("Amount"), 1}, {QStringLiteral("SPrice"), 50}, {QStringLiteral("YPrice"), 50},
                                      {QStringLiteral("DYPrice"), 50}, {QStringLiteral("disCount"), 1}, {QStringLiteral("isPrice"), 1}},
                                     QStringLiteral("Aut_ID"));
    DishOrder order(loadOrderBill(db, bill), mesaro());
    QCOMPARE(order.bill().saved.size(), 1);
    // The index counts in bill().saved, the lines already in the database, and not in lines(). The
    // price and the guest count stay in memory until the save.
    order.setSavedPrice(0, Money::fromInt(88));
    order.setGuests(6);
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    // New lines number on from the saved ones: the bill already holds No 1.
    QCOMPARE(order.lines()[0].No, 2);

    // A second connection to the same catalog plays the other station. Its change must fall
    // between loadOrderBill and save; made earlier, it would be part of the loaded bill and no
    // conflict would arise.
    auto other = testsupport::openCatalogAt(engine, testsupport::catalogLocation(cat));
    // "nothing" and "guests" both end in an empty string here, so the saved line is left alone for
    // them.
    const QString change = meanwhile == QLatin1String("quantity") ? QStringLiteral("Amount = 2")
                           : meanwhile == QLatin1String("price")  ? QStringLiteral("SPrice = 60")
                           : meanwhile == QLatin1String("returned") ? QStringLiteral("TuiAmount = 1")
                           : meanwhile == QLatin1String("voided")   ? QStringLiteral("FeiAmount = 1")
                                                                    : QString();
    if (!change.isEmpty())
        other->exec(QStringLiteral("UPDATE XFDetail SET %1 WHERE Aut_ID = :k").arg(change), {{":k", line}});
    if (meanwhile == QLatin1String("guests"))
        other->exec(QStringLiteral("UPDATE XFMaster SET MNum = 5 WHERE Aut_ID = :k"), {{":k", bill}});

    if (meanwhile == QLatin1String("nothing")) {
        QVERIFY(order.save(db).saved);
        QCOMPARE(db.scalar(QStringLiteral("SELECT SPrice FROM XFDetail WHERE Aut_ID = :k"), {{":k", line}}).toDouble(), 88.0);
        QCOMPARE(count(db, QStringLiteral("SELECT MNum FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}), 6);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 2);
        QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), 4);
        return;
    }
    // Stays false if the save goes through or the conflict carries another text, and both fail the
    // test.
    bool conflict = false;
    try {
        order.save(db);
    } catch (const core::ConflictError& e) {
        conflict = e.text() == kChangedMeanwhile;
    }
    QVERIFY(conflict);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);
    // Compared with "not 88" because the value depends on the row: 60 where the other station
    // changed the price, otherwise still 50. The guest count works the same way, 5 or 4 but never
    // the 6 set here.
    QVERIFY(db.scalar(QStringLiteral("SELECT SPrice FROM XFDetail WHERE Aut_ID = :k"), {{":k", line}}).toDouble() != 88.0);
    QVERIFY(count(db, QStringLiteral("SELECT MNum FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}) != 6);
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), 2);
    // Read again, the new line stays and goes in on what stands now.
    order.rebase(loadOrderBill(db, bill));
    QCOMPARE(order.lines().size(), 1);
    QVERIFY(order.save(db).saved);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 2);
}

// A bill of saved lines only is recalculated and shown ordered; a bill without any line
// sends nothing, not even a changed guest count.
void TstFrontDeskOrder::savedLinesOnlyOrdersTheTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 empty = addOpenBill(db, QStringLiteral("102"), QStringLiteral("B2"));
    DishOrder none(loadOrderBill(db, empty), mesaro());
    // The guest count is the only change on a bill without lines. The save reports nothing saved
    // and MNum stays at 4.
    none.setGuests(9);
    QVERIFY(!none.save(db).saved);
    QCOMPARE(count(db, QStringLiteral("SELECT MNum FROM XFMaster WHERE Aut_ID = :k"), {{":k", empty}}), 4);

    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    // Two portions at 7 make the 14 expected in XFTotal below. The header was inserted without a
    // total, so the figure can only come from the save recalculating the bill.
    db.insertRow(QStringLiteral("XFDetail"), {{QStringLiteral("XFMasterAut_ID"), bill}, {QStringLiteral("No"), 1},
                                              {QStringLiteral("C_ID"), QStringLiteral("D1")}, {QStringLiteral("Amount"), 2},
                                              {QStringLiteral("SPrice"), 7}, {QStringLiteral("YPrice"), 7},
                                              {QStringLiteral("DYPrice"), 7}, {QStringLiteral("disCount"), 1}});
    DishOrder order(loadOrderBill(db, bill), mesaro());
    QVERIFY(order.save(db).saved);
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), 4);
    QCOMPARE(db.scalar(QStringLiteral("SELECT XFTotal FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}).toDouble(), 14.0);
}

// Two stations opened their screens on one opened table; both orders are saved, numbered
// one after the other, and the table shows ordered.
void TstFrontDeskOrder::twoStationsOrderOnOneTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("5"));
    addDish(db, QStringLiteral("D2"), QStringLiteral("6"));
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    const qint64 startAt = testsupport::raceStart(2500);
    // One start time is worked out here and handed to both children, so they save at the same
    // moment. This process only reads the database once they have ended.
    const QStringList args{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat),
                           QString::number(startAt), QString::number(bill)};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 2);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 4);
    // Each station numbered its own lines without knowing of the other's. Four lines, four
    // different numbers and a highest of 4 together mean exactly 1 to 4, so the save has to number
    // against what is stored by then.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT No) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 4);
    QCOMPARE(count(db, QStringLiteral("SELECT MAX(No) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 4);
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), 4);
    // Each station orders 5 + 6 = 11, so the total of 22 shows that the later save counted the
    // other's lines as well.
    QCOMPARE(db.scalar(QStringLiteral("SELECT XFTotal FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}).toDouble(), 22.0);
}

int main(int argc, char** argv)
{
    // Checked before anything else, as a child must not run the tests again and orderStation
    // creates its own QCoreApplication, of which a process may have only one. Six arguments are
    // the least that makes argv[5] readable there.
    if (argc >= 6 && qstrcmp(argv[1], kStationMode) == 0)
        return orderStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstFrontDeskOrder t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frontdeskorder.moc"
