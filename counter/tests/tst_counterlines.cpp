// The counter bill's lines and header as its keys change them, and the customer lookup of
// its member key.
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "counter/logic/CounterLines.h"
#include "frontdesk/logic/LineKeys.h"
#include "tableservice/logic/Ordering.h"
#include "testsupport/TestCatalog.h"

#include <QTest>

using namespace counter;
using core::Db;
using core::Money;
using core::Row;
using tableservice::DishOrder;
using tableservice::OrderLine;
using testsupport::TestCatalog;

namespace {

// Lies within the special price that newLines sets up: May 2024, Mondays, from 6:00 to 11:00.
// Moving it out of that range changes the prices expected there.
const QDateTime kNow(QDate(2024, 5, 6), QTime(8, 0));   // a Monday

Money m(const char* v)
{
    return Money::parse(QString::fromLatin1(v));
}

// The second unit costs 8 at rate 0.5, and no third unit is stored; giftPriceWayAndUnit relies on
// both. The bar code is "69" before the code, so D1 gets 69D1. The return value is the new row's
// Aut_ID.
qint64 addDish(Db& db, const QString& code, const QString& price, int isPrice = 0)
{
    return db.insertRow(QStringLiteral("B_ChuPin"),
                        {{QStringLiteral("C_ID"), code},
                         {QStringLiteral("C_Name"), QStringLiteral("菜") + code},
                         {QStringLiteral("CodeBar"), QStringLiteral("69") + code},
                         {QStringLiteral("Unit1"), QStringLiteral("份")},
                         {QStringLiteral("UPrice1"), price},
                         {QStringLiteral("Unit2"), QStringLiteral("半份")},
                         {QStringLiteral("UPrice2"), QStringLiteral("8")},
                         {QStringLiteral("Rate2"), QStringLiteral("0.5")},
                         {QStringLiteral("isStop"), 0},
                         {QStringLiteral("isPrice"), isPrice},
                         {QStringLiteral("isKCPrint"), 1}},
                        QStringLiteral("Aut_ID"));
}

// The set meal T1 of three dishes, one portion each, and its composition rows.
std::pair<Row, core::Rows> addSetMeal(Db& db)
{
    // The meal goes in first because its key is needed by each composition row. The dishes M1 to
    // M3 are created on the way, so a test should call this once per catalog.
    const qint64 meal = db.insertRow(QStringLiteral("B_TaoCan"),
                                     {{QStringLiteral("T_ID"), QStringLiteral("T1")}, {QStringLiteral("TName"), QStringLiteral("午餐")},
                                      {QStringLiteral("TPrice"), QStringLiteral("30")}, {QStringLiteral("CPAmount"), 3},
                                      {QStringLiteral("isStop"), 0}},
                                     QStringLiteral("Aut_ID"));
    for (const char* c : {"M1", "M2", "M3"}) {
        const QString code = QString::fromLatin1(c);
        db.insertRow(QStringLiteral("B_TaoCanBOM"), {{QStringLiteral("B_TalCanAut_ID"), meal},
                                                     {QStringLiteral("B_ChuPinAut_ID"), addDish(db, code, QStringLiteral("9"))},
                                                     {QStringLiteral("C_ID"), code},
                                                     {QStringLiteral("C_Name"), QStringLiteral("菜") + code},
                                                     {QStringLiteral("Unit"), QStringLiteral("份")},
                                                     {QStringLiteral("Amount"), 1}});
    }
    // Both parts are read back through the functions of tableservice, so that the order gets rows
    // in the form those functions load. They are a copy of that moment: a later change to
    // B_TaoCanBOM does not reach them, and a test that makes one has to load the composition
    // again.
    return {*tableservice::findSetMeal(db, meal), tableservice::loadSetMealComposition(db, meal)};
}

// Builds an order whose bill already has its number, so no test here depends on numbers being
// handed out. isBillMan decides whether a new line names the operator as its salesperson, and
// isCFPrint whether it is marked for printing.
DishOrder counterOrder(bool isBillMan = true, bool isCFPrint = true)
{
    tableservice::OrderBill bill;
    bill.BNo = QStringLiteral("KC0001");
    bill.R_ID = QStringLiteral("No.1");
    tableservice::OrderOptions o = tableservice::frontDeskOrderOptions(core::ProgramKind::Quillet);
    o.isBillMan = isBillMan;
    o.operatorName = QStringLiteral("收银员甲");
    o.kitchen.isCFPrint = isCFPrint;
    return DishOrder(bill, o);
}

// Turns a refusal into its text so that it can be compared, and gives an empty string when the
// call goes through. Other exceptions are not caught and end the test function, so they cannot
// pass for a refusal.
QString refusal(const std::function<void()>& f)
{
    try {
        f();
    } catch (const core::UserError& e) {
        return e.text();
    }
    return {};
}

// Joins one value of each line in order, so that a single comparison covers the number of lines,
// their sequence and their values. A surplus or lost line shows up as well as a wrong value.
QString column(const DishOrder& order, const std::function<QString(const OrderLine&)>& of)
{
    QStringList out;
    for (const OrderLine& l : order.lines())
        out << of(l);
    return out.join(QLatin1Char(','));
}

// CCIP holds the card text that clientNumberOfCard searches for. A scheme of 0 stands for a
// customer without a discount scheme.
qint64 addClient(Db& db, const QString& C_ID, const QString& CarNo, const QString& Tel, const QString& Mobile,
                 const QString& CCIP = {}, qint64 scheme = 0, qint64 type = 0)
{
    return db.insertRow(QStringLiteral("B_Client"),
                        {{QStringLiteral("C_ID"), C_ID},
                         {QStringLiteral("C_Name"), QStringLiteral("客") + C_ID},
                         {QStringLiteral("CarNo"), CarNo},
                         {QStringLiteral("Tel"), Tel},
                         {QStringLiteral("Mobile"), Mobile},
                         {QStringLiteral("CCIP"), CCIP},
                         {QStringLiteral("disFAAut_ID"), scheme},
                         {QStringLiteral("VAut_ID"), type}},
                        QStringLiteral("Aut_ID"));
}

} // namespace

// The order and header functions are called directly, without a screen. The tests that need a
// database run once per engine row, each on a catalog of its own, so rows added by one test cannot
// disturb the numbers or lookups of another.
class TstCounterLines : public QObject
{
    Q_OBJECT
private slots:
    void newLines_data() { testsupport::engineRows(); }
    void newLines();
    void quantityKeys_data();
    void quantityKeys();
    void deleteKeepsOtherSetMeals_data() { testsupport::engineRows(); }
    void deleteKeepsOtherSetMeals();
    void giftPriceWayAndUnit_data() { testsupport::engineRows(); }
    void giftPriceWayAndUnit();
    void eatWay_data();
    void eatWay();
    void member_data() { testsupport::engineRows(); }
    void member();
    void lookup_data();
    void lookup();
};

// Dishes are numbered before and after a set meal, its head carries no number but the set
// number; a new line takes the dish's bar code and slip flag, the kitchen option and the
// operator; a special price shows against the list price.
void TstCounterLines::newLines()
{
    QFETCH(QString, engine);
    // Comes before the catalog is opened, so that a row whose engine is not to be used ends here.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("15"));
    addDish(db, QStringLiteral("D2"), QStringLiteral("15"));
    // D2 lists at 15 and costs 12 while the special price holds. The two times carry the day
    // 1899-12-30, the zero day of OLE date values; as an order in 2024 has to match them, the hour
    // is what must be compared, not the whole date and time.
    db.exec(QStringLiteral("INSERT INTO B_MRTJ (C_ID, C_Name, Unit, TPrice, BeginDate, EndDate, BeginTime, EndTime, isForever, "
                           "Week1) VALUES ('D2', '菜D2', '份', 12, :b, :e, :bt, :et, 1, 1)"),
            {{":b", QDateTime(QDate(2024, 5, 1), QTime(0, 0))}, {":e", QDateTime(QDate(2024, 5, 31), QTime(0, 0))},
             {":bt", QDateTime(QDate(1899, 12, 30), QTime(6, 0))}, {":et", QDateTime(QDate(1899, 12, 30), QTime(11, 0))}});
    const auto [meal, parts] = addSetMeal(db);
    DishOrder order = counterOrder();
    QVERIFY(order.addDish(db, QStringLiteral("D1"), {}, kNow));
    QVERIFY(order.addDish(db, QStringLiteral("D2"), {}, kNow));
    order.addSetMeal(meal, parts, kNow);
    // The head of the set meal shows 0 and does not use up a number: D1 and D2 are 1 and 2, and
    // the three dishes after the head go on with 3, 4 and 5.
    QCOMPARE(column(order, [](const OrderLine& l) { return QString::number(l.No); }), QStringLiteral("1,2,0,3,4,5"));
    // The set number ties a head to its dishes. Single dishes have 0, while the head and its three
    // dishes share 1.
    QCOMPARE(column(order, [](const OrderLine& l) { return QString::number(l.TNo); }), QStringLiteral("0,0,1,1,1,1"));
    QCOMPARE(column(order, [](const OrderLine& l) { return l.Unit; }), QStringLiteral("份,份,套,份,份,份"));
    QCOMPARE(order.lines().at(3).C_Name, QStringLiteral("菜M1[套餐]"));
    // The kitchen gets the dishes and not the head, so the head stays unmarked even with isCFPrint
    // on.
    QCOMPARE(column(order, [](const OrderLine& l) { return QString::number(l.isPrint); }), QStringLiteral("1,1,0,1,1,1"));

    // This refers to a line inside the order and not to a copy, so the order must not be changed
    // while d1 or d2 is still in use. The second order further down is a separate object.
    const OrderLine& d1 = order.lines().at(0);
    QCOMPARE(d1.C_BarCode, QStringLiteral("69D1"));
    QVERIFY(d1.isKCPrint);
    QCOMPARE(d1.Operator, QStringLiteral("收银员甲"));
    QCOMPARE(d1.TCEName, QStringLiteral("收银员甲"));
    QCOMPARE(d1.XDate, kNow);
    QVERIFY(!d1.isTJ);
    const OrderLine& d2 = order.lines().at(1);
    // The list price stays on the line beside the price charged. YTotal works from the first and
    // gives 15, Total from the second and gives 12; the difference of 3 is the reduction.
    QCOMPARE(d2.DYPrice, m("15"));
    QCOMPARE(d2.SPrice, m("12"));
    QVERIFY(d2.isTJ);
    QCOMPARE(d2.YTotal(), m("15"));
    QCOMPARE(d2.Total, m("12"));

    // Without the order-taker option the line has no salesperson; without isCFPrint it waits.
    DishOrder other = counterOrder(false, false);
    QVERIFY(other.addDish(db, QStringLiteral("D1"), {}, kNow));
    QCOMPARE(other.lines().at(0).TCEName, QString());
    QVERIFY(!other.lines().at(0).isPrint);
}

// "加一", "减一" and "数量" on a dish (row 0) or a set meal's head (row 1), its first dish
// (row 2) holding 2 portions per head: the quantities after the key, the dish's surcharge
// following its quantity, and the refusals that keep the line as it was.
void TstCounterLines::quantityKeys_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("start");      // the line's quantity before the key
    QTest::addColumn<QString>("key");        // add, take or a typed quantity
    QTest::addColumn<QString>("amount");     // the line's quantity after it
    QTest::addColumn<QString>("JPrice");     // the dish's surcharge after it (2 per portion)
    QTest::addColumn<QString>("memberAmount");
    QTest::addColumn<QString>("refused");
    // Read a row as line, start, key, then what is expected: quantity, surcharge, quantity of the
    // set meal's first dish, and refusal. With "one more", 2 portions become 3, the surcharge goes
    // from 6 to 9, and the set meal's dish stays at 2 because its head was not touched.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("one more") << 0 << "2" << "add" << "3" << "9" << "2" << "";
        row("typed 3 on 2") << 0 << "2" << "3" << "3" << "9" << "2" << "";
        row("typed 1.5") << 0 << "1" << "1.5" << "1.5" << "4.5" << "2" << "";
        // One less stops at 1 and gives no message, so the key cannot empty a line. The next row
        // shows that a quantity with a fraction also ends at 1: from 2.5 it does not become 1.5.
        row("one less at 1") << 0 << "1" << "take" << "1" << "3" << "2" << "";
        row("one less at 2.5") << 0 << "2.5" << "take" << "1" << "3" << "2" << "";
        // An empty entry counts as no entry: the quantity stays and nothing is refused, unlike 0,
        // a negative number or letters.
        row("typed nothing") << 0 << "2" << "" << "2" << "6" << "2" << "";
        row("typed 0") << 0 << "2" << "0" << "2" << "6" << "2" << "数量必须大于 0。";
        row("typed -1") << 0 << "2" << "-1" << "2" << "6" << "2" << "数量必须大于 0。";
        row("typed abc") << 0 << "2" << "abc" << "2" << "6" << "2" << "“abc” 不是数字。";
        // The dishes follow their head. The first dish has 2 portions per set meal, so two set
        // meals hold 4 and three hold 6, while the surcharge of the single dish remains 3.
        row("head one more") << 1 << "1" << "add" << "2" << "3" << "4" << "";
        row("head typed 3") << 1 << "1" << "3" << "3" << "3" << "6" << "";
        row("head one less at 2") << 1 << "2" << "take" << "1" << "3" << "2" << "";
        // The key has no effect on a dish inside a set meal: it keeps its 2 portions, and no
        // message is given.
        row("a dish of the set meal") << 2 << "1" << "add" << "2" << "3" << "2" << "";
    });
}

void TstCounterLines::quantityKeys()
{
    QFETCH(QString, engine);
    QFETCH(int, row);
    QFETCH(QString, start);
    QFETCH(QString, key);
    QFETCH(QString, amount);
    QFETCH(QString, JPrice);
    QFETCH(QString, memberAmount);
    QFETCH(QString, refused);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("15"));
    // Just the meal's row is kept. The composition changes in the next statements and is loaded
    // again when the meal is added to the order.
    const Row meal = addSetMeal(db).first;
    // Two portions of the first dish, none of the third, per set meal.
    db.exec(QStringLiteral("UPDATE B_TaoCanBOM SET Amount = 2 WHERE C_ID = 'M1'"));
    // Without the third dish the order has four lines: D1 at 0, the head at 1, M1 at 2 and M2 at
    // 3. The row column of the data counts on these positions.
    db.exec(QStringLiteral("DELETE FROM B_TaoCanBOM WHERE C_ID = 'M3'"));
    DishOrder order = counterOrder();
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    order.addSetMeal(meal, tableservice::loadSetMealComposition(db, meal.integer(QStringLiteral("Aut_ID"))), kNow);
    // The cooking way costs 3 a portion and is added before the starting quantity is set, so the
    // surcharge has already followed once when the key comes: a start of 2 gives 6.
    QVERIFY(frontdesk::addCookingWay(order, 0, QStringLiteral("加辣"), m("3")));
    // For row 2 the start goes to the head, since the quantity of a dish in a set meal comes from
    // its head.
    order.setAmount(row == 0 ? 0 : 1, Money::parse(start));

    const QString why = refusal([&] {
        if (key == QStringLiteral("add"))
            frontdesk::addOne(order, row);
        else if (key == QStringLiteral("take"))
            frontdesk::takeOne(order, row);
        else
            typeAmount(order, row, key);
    });
    // A refusal alone is not enough: the comparisons after it also run for refused keys and check
    // that quantity and surcharge are still those from before.
    QCOMPARE(why, refused);
    QCOMPARE(order.lines().at(row).Amount, Money::parse(amount));
    QCOMPARE(order.lines().at(0).JPrice, Money::parse(JPrice));
    QCOMPARE(order.lines().at(2).Amount, Money::parse(memberAmount));
    const OrderLine& dish = order.lines().at(0);
    // The surcharge is kept apart from Total: 3 portions at 15 give a Total of 45, and the 9 stand
    // in JPrice alone. These two checks also run when the key went to the set meal.
    QCOMPARE(dish.Total, core::mulHalfEven(dish.SPrice, dish.Amount));
    QCOMPARE(dish.YTotal(), core::mulHalfEven(dish.DYPrice, dish.Amount));
}

// Deleting a set meal's head takes its own dishes only, never those of another head of the
// same set meal; a dish of a set meal is refused; the numbers close up after a delete.
void TstCounterLines::deleteKeepsOtherSetMeals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("15"));
    const auto [meal, parts] = addSetMeal(db);
    DishOrder order = counterOrder();
    order.addSetMeal(meal, parts, kNow);
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    // The same set meal a second time gets set number 2. Its code T1 is equal to that of the
    // first, so a delete that went by code would take both.
    order.addSetMeal(meal, parts, kNow);
    QCOMPARE(column(order, [](const OrderLine& l) { return QString::number(l.No); }), QStringLiteral("0,1,2,3,4,0,5,6,7"));

    QCOMPARE(refusal([&] { frontdesk::deleteLine(order, 2); }), frontdesk::kSetMealPartDelete);
    QCOMPARE(order.lines().size(), 9);
    // Takes four of the nine lines, the head and its three dishes, and leaves D1 and the second
    // set meal.
    frontdesk::deleteLine(order, 0);
    QCOMPARE(column(order, [](const OrderLine& l) { return l.C_ID; }), QStringLiteral("D1,T1,M1,M2,M3"));
    // Set numbers do not close up as line numbers do: the set meal that is left keeps 2, although
    // there is no set 1 any more.
    QCOMPARE(column(order, [](const OrderLine& l) { return QString::number(l.TNo); }), QStringLiteral("0,2,2,2,2"));
    QCOMPARE(column(order, [](const OrderLine& l) { return QString::number(l.No); }), QStringLiteral("1,0,2,3,4"));
    // The first call deletes D1, which brings the head to position 0. The second call then takes
    // the head with its three dishes.
    frontdesk::deleteLine(order, 0);
    frontdesk::deleteLine(order, 0);
    QVERIFY(order.lines().isEmpty());
    // The bill keeps its number for a next line.
    QCOMPARE(order.bill().BNo, QStringLiteral("KC0001"));
}

// "赠送" twice marks the name once and charges nothing; an empty reason changes nothing;
// "价格" marks the line priced apart; a cooking way twice goes on once; the unit keys
// carry each unit's price and rate.
void TstCounterLines::giftPriceWayAndUnit()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("D1"), QStringLiteral("15"), 1);
    DishOrder order = counterOrder();
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    order.addDish(db, QStringLiteral("D1"), {}, kNow);

    // A reason of blanks counts as empty. The return value tells the caller that the line was not
    // changed.
    QVERIFY(!giveCounterLine(order, 0, QStringLiteral("  ")));
    QCOMPARE(order.lines().at(0).TypeName, tableservice::kOrdered);
    QVERIFY(giveCounterLine(order, 0, QStringLiteral("老顾客")));
    QVERIFY(giveCounterLine(order, 0, QStringLiteral("老顾客")));
    QCOMPARE(order.lines().at(0).C_Name, QStringLiteral("菜D1[赠单]"));
    QCOMPARE(order.lines().at(0).TypeName, tableservice::kGiven);
    QCOMPARE(order.lines().at(0).Remark1, QStringLiteral("老顾客"));
    QCOMPARE(order.lines().at(0).Total, Money());

    // Both refusals come before anything is written, as the check of isTJ after them shows; the
    // line is not marked until a valid price arrives.
    QCOMPARE(refusal([&] { typePrice(order, 1, QStringLiteral("x1")); }), QStringLiteral("“x1” 不是数字。"));
    QCOMPARE(refusal([&] { typePrice(order, 1, QStringLiteral("-2")); }), QStringLiteral("价格不可以小于 0。"));
    QVERIFY(!order.lines().at(1).isTJ);
    typePrice(order, 1, QStringLiteral("18"));
    // The typed price replaces SPrice and YPrice alike, so at this point the line is charged 18 in
    // place of its listed 15.
    QCOMPARE(order.lines().at(1).SPrice, m("18"));
    QCOMPARE(order.lines().at(1).YPrice, m("18"));
    QVERIFY(order.lines().at(1).isTJ);
    QCOMPARE(order.lines().at(1).Total, m("18"));

    QVERIFY(frontdesk::addCookingWay(order, 1, QStringLiteral("加辣"), m("2")));
    // The return value false says that the way was already on the line. Name and surcharge are
    // then not added again, which is why JPrice ends at 2 and not at 4.
    QVERIFY(!frontdesk::addCookingWay(order, 1, QStringLiteral("加辣"), m("2")));
    QVERIFY(frontdesk::addCookingWay(order, 1, QStringLiteral("少盐"), Money()));
    QCOMPARE(order.lines().at(1).JGWay, QStringLiteral("加辣;少盐"));
    QCOMPARE(order.lines().at(1).JPrice, m("2"));

    // There are places for three units even if a dish has fewer; a place without a unit has an
    // empty caption. addDish stores no rate for the first unit, and its key carries 1 all the
    // same.
    const auto keys = unitKeysOf(*db.one(QStringLiteral("SELECT * FROM B_ChuPin WHERE C_ID = 'D1'")));
    QCOMPARE(keys[0].caption, QStringLiteral("份"));
    QCOMPARE(keys[0].rate, m("1"));
    QCOMPARE(keys[1].caption, QStringLiteral("半份"));
    QCOMPARE(keys[1].price, m("8"));
    QCOMPARE(keys[1].rate, m("0.5"));
    QCOMPARE(keys[2].caption, QString());
    QVERIFY(takesUnitKeys(order.lines().at(1)));
}

void TstCounterLines::eatWay_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("after");
    QTest::newRow("none yet") << "" << kEatIn << kEatIn;
    QTest::newRow("takeaway after eat-in") << kEatIn << kTakeAway << kTakeAway;
    QTest::newRow("eat-in again") << kEatIn << kEatIn << kEatIn;
    // The word is searched for within the remark. As it is already there, the remark stays whole
    // and "快" is not lost.
    QTest::newRow("the word within") << QStringLiteral("外卖 快") << kTakeAway << QStringLiteral("外卖 快");
    // A remark without the word is replaced and not extended, so "不要辣" is gone afterwards.
    QTest::newRow("another remark replaced") << QStringLiteral("不要辣") << kTakeAway << kTakeAway;
}

void TstCounterLines::eatWay()
{
    QFETCH(QString, remark);
    QFETCH(QString, word);
    QFETCH(QString, after);
    CounterHeader h;
    h.Remark = remark;
    setEatWay(h, word);
    QCOMPARE(h.Remark, after);
}

// The member becomes the bill's with the rate of its scheme; a scheme without a row keeps
// the bill's rate.
void TstCounterLines::member()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 scheme = db.insertRow(QStringLiteral("disFA"), {{QStringLiteral("disName"), QStringLiteral("九折")},
                                                                 {QStringLiteral("discount"), QStringLiteral("0.9")}},
                                       QStringLiteral("Aut_ID"));
    const qint64 vip = addClient(db, QStringLiteral("V01"), {}, {}, {}, {}, scheme);
    // No scheme has a key that high in this catalog, so the client points at a row that is not
    // there.
    const qint64 lost = addClient(db, QStringLiteral("V02"), {}, {}, {}, {}, scheme + 100);
    CounterHeader h;
    attachMember(db, h, *db.one(QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = :k"), {{":k", vip}}));
    QCOMPARE(h.CAut_ID, vip);
    QCOMPARE(h.C_Name, QStringLiteral("客V01"));
    QCOMPARE(h.V_ID, QStringLiteral("V01"));
    QCOMPARE(h.disFAAut_ID, scheme);
    QCOMPARE(h.disCount, m("0.9"));
    CounterHeader other;
    attachMember(db, other, *db.one(QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = :k"), {{":k", lost}}));
    // The header still takes over the scheme's key as the client has it; just the rate stays at
    // the 1 of a new header.
    QCOMPARE(other.disFAAut_ID, scheme + 100);
    QCOMPARE(other.disCount, m("1"));
}

// The lookup finds one customer or none: the number matches C_ID or CarNo, the telephone
// Tel or Mobile and wins when both are typed; a swiped card gives its customer's number.
void TstCounterLines::lookup_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("found");      // C_ID, empty for none
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("by number") << "V01" << "" << "V01";
        row("by identity number") << "4401" << "" << "V02";
        // V03 is the C_ID of one customer and the CarNo of another. With two matches the lookup
        // gives none instead of choosing one.
        row("one's number, another's identity") << "V03" << "" << "";
        row("by telephone") << "" << "8801" << "V01";
        row("by mobile") << "" << "139" << "V02";
        row("telephone first") << "V02" << "8801" << "V01";
        row("unknown") << "X9" << "" << "";
        // The customer V03 has neither CarNo nor telephone. An empty entry must not be compared
        // with those empty columns, or it would find V03.
        row("nothing typed") << "" << "" << "";
        // The text has to reach the database as a value. As part of the statement its OR would
        // hold for the whole table; as a value it equals no number.
        row("a quote stays text") << "V01' OR '1'='1" << "" << "";
    });
}

void TstCounterLines::lookup()
{
    QFETCH(QString, engine);
    QFETCH(QString, number);
    QFETCH(QString, phone);
    QFETCH(QString, found);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // CarNo of V01 is the number of the third customer; the data row for an ambiguous number needs
    // this pair.
    addClient(db, QStringLiteral("V01"), QStringLiteral("V03"), QStringLiteral("8801"), {}, QStringLiteral("CARD1"));
    addClient(db, QStringLiteral("V02"), QStringLiteral("4401"), {}, QStringLiteral("139"));
    addClient(db, QStringLiteral("V03"), {}, {}, {});
    const std::optional<Row> client = lookupClient(db, number, phone);
    // An empty string stands for no result, which works because the customers here all have a
    // C_ID.
    QCOMPARE(client ? client->text(QStringLiteral("C_ID")) : QString(), found);

    QCOMPARE(clientNumberOfCard(db, QStringLiteral("CARD1")).value_or(QString()), QStringLiteral("V01"));
    QVERIFY(!clientNumberOfCard(db, QStringLiteral("CARD9")));
    // Two of the customers have no card, so an empty card text has to be turned away instead of
    // matching their empty CCIP.
    QVERIFY(!clientNumberOfCard(db, QString()));
}

// No widget is used here, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TstCounterLines)
#include "tst_counterlines.moc"
