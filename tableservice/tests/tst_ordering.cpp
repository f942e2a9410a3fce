#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/Ordering.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <cstdio>

using namespace tableservice;
using core::Db;
using core::Money;
using core::Row;
using testsupport::TestCatalog;

namespace {

const QDateTime kNow(QDate(2026, 12, 21), QTime(12, 0));   // a Monday

struct DishRow
{
    QString code;
    QString price = QStringLiteral("10");
    QString unit2;
    QString price2;
    bool soldOut = false;
    bool limited = false;
    QString limit, sold;
};

DishRow dishRow(const QString& code, const QString& price = QStringLiteral("10"), const QString& unit2 = {},
              const QString& price2 = {})
{
    DishRow d;
    d.code = code;
    d.price = price;
    d.unit2 = unit2;
    d.price2 = price2;
    return d;
}

qint64 addDish(Db& db, const DishRow& d)
{
    return db.insertRow(QStringLiteral("B_ChuPin"),
                        {{QStringLiteral("C_ID"), d.code},
                         {QStringLiteral("C_Name"), QStringLiteral("菜") + d.code},
                         {QStringLiteral("JianPin"), QStringLiteral("C") + d.code},
                         {QStringLiteral("Unit1"), QStringLiteral("份")},
                         {QStringLiteral("UPrice1"), d.price},
                         {QStringLiteral("Unit2"), d.unit2},
                         {QStringLiteral("UPrice2"), d.price2.isEmpty() ? QStringLiteral("0") : d.price2},
                         {QStringLiteral("isStop"), 0},
                         {QStringLiteral("isGQ"), d.soldOut ? 1 : 0},
                         {QStringLiteral("isXL"), d.limited ? 1 : 0},
                         {QStringLiteral("XlAmount"), d.limit.isEmpty() ? QStringLiteral("0") : d.limit},
                         {QStringLiteral("ysAmount"), d.sold.isEmpty() ? QStringLiteral("0") : d.sold}},
                        QStringLiteral("Aut_ID"));
}

// A bill open at table `rid` (state 2) with `lines` earlier lines.
qint64 addOpenBill(Db& db, const QString& rid, const QString& bno, int lines = 0)
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (:r, :r, 2, :b)"),
            {{":r", rid}, {":b", bno}});
    const qint64 bill = db.insertRow(QStringLiteral("XFMaster"),
                                     {{QStringLiteral("BNo"), bno}, {QStringLiteral("R_ID"), rid},
                                      {QStringLiteral("MNum"), 4}, {QStringLiteral("isFinish"), 0}},
                                     QStringLiteral("Aut_ID"));
    for (int i = 1; i <= lines; ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, Amount, SPrice, Total) "
                               "VALUES (:k, :n, 'OLD', 1, 5, 5)"),
                {{":k", bill}, {":n", i}});
    return bill;
}

OrderOptions options()
{
    OrderOptions o;
    o.isBillMan = true;
    o.operatorName = QStringLiteral("张三");
    return o;
}

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

int tableState(Db& db, const QString& rid)
{
    return count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}});
}

QString numberOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const core::UserError& e) {
        return e.messageNumber().isEmpty() ? QString::fromUtf8(e.what()) : e.messageNumber();
    }
    return {};
}

const char* const kStationMode = "--order-station";

// Child mode: one station ordering `argv[5]` portions of dish L on its own table.
int orderStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const qint64 billKey = QByteArray(argv[5]).toLongLong();
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        DishOrder order(loadOrderBill(*db, billKey), options());
        order.addDish(*db, QStringLiteral("L"), {}, kNow);
        order.setAmount(0, Money::fromInt(2));
        testsupport::waitForRace(startAt);
        try {
            order.save(*db);
        } catch (const core::ConflictError& e) {
            std::fprintf(stderr, "station: %s\n", e.what());
            return testsupport::StationFailed;
        } catch (const core::UserError&) {
            return testsupport::StationRefused;
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

const char* const kManyMode = "--order-many";
const char* const kLoopMode = "--order-loop";

// Child mode: one station ordering `argv[5]` times two dishes for one bill, each order saved alone.
int orderManyStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const qint64 billKey = QByteArray(argv[5]).toLongLong();
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        for (int i = QByteArray(argv[6]).toInt(); i > 0; --i) {
            DishOrder order(loadOrderBill(*db, billKey), options());
            order.addDish(*db, QStringLiteral("D1"), {}, kNow);
            order.addDish(*db, QStringLiteral("D2"), {}, kNow);
            order.save(*db);
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

// Child mode: a station saving one dish after another for a bill until it is killed.
int orderLoopStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const qint64 billKey = QByteArray(argv[4]).toLongLong();
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0; i < 100000; ++i) {
            DishOrder order(loadOrderBill(*db, billKey), options());
            order.addDish(*db, QStringLiteral("D1"), {}, kNow);
            order.save(*db);
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

// The bill's totals as stored, and as recalculated from its lines now (taken back after).
QString storedTotals(Db& db, qint64 bill)
{
    const Row r = db.one(QStringLiteral("SELECT XFTotal, YTotal, disTotal, Total FROM XFMaster WHERE Aut_ID = :k"),
                         {{":k", bill}})
                      .value();
    return QStringList{r.money(QStringLiteral("XFTotal")).toString(), r.money(QStringLiteral("YTotal")).toString(),
                       r.money(QStringLiteral("disTotal")).toString(), r.money(QStringLiteral("Total")).toString()}
        .join(QLatin1Char(' '));
}

QString recalculatedTotals(Db& db, qint64 bill, const QString& bno)
{
    core::Transaction tx(db);   // never committed
    core::RecalcBill(db, bno, {});
    return storedTotals(db, bill);
}

} // namespace

class TstOrdering : public QObject
{
    Q_OBJECT
private slots:
    void orderSavedAndReadBack_data() { testsupport::engineRows(); }
    void orderSavedAndReadBack();
    void addDishRefusals_data();
    void addDishRefusals();
    void setMealEditing_data() { testsupport::engineRows(); }
    void setMealEditing();
    void notesAndQuantities_data() { testsupport::engineRows(); }
    void notesAndQuantities();
    void limitedDishRefusedAtSave_data() { testsupport::engineRows(); }
    void limitedDishRefusedAtSave();
    void kitchenFlags_data();
    void kitchenFlags();
    void recalcFailureSavesNothing_data() { testsupport::engineRows(); }
    void recalcFailureSavesNothing();
    void reservationWritesNothing_data() { testsupport::engineRows(); }
    void reservationWritesNothing();
    void dailySpecials_data();
    void dailySpecials();
    void dishFilter_data() { testsupport::engineRows(); }
    void dishFilter();
    void twoProcessesLastPortions_data() { testsupport::engineRows(); }
    void twoProcessesLastPortions();
    void twoStationsOrderForOneBill_data();
    void twoStationsOrderForOneBill();
    void orderForAPartyBeingCleared_data() { testsupport::engineRows(); }
    void orderForAPartyBeingCleared();
    void eightStationsOrderForOneBill_data() { testsupport::engineRows(); }
    void eightStationsOrderForOneBill();
    void killedStationLeavesTotalsWithItsLines_data() { testsupport::engineRows(); }
    void killedStationLeavesTotalsWithItsLines();
};

void TstOrdering::orderSavedAndReadBack()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"), 3);
    addDish(db, dishRow(QStringLiteral("D1"), QStringLiteral("12")));
    addDish(db, dishRow(QStringLiteral("D2"), QStringLiteral("8")));
    const qint64 m1 = addDish(db, dishRow(QStringLiteral("M1")));
    const qint64 m2 = addDish(db, dishRow(QStringLiteral("M2")));
    const qint64 meal = db.insertRow(QStringLiteral("B_TaoCan"),
                                     {{QStringLiteral("T_ID"), QStringLiteral("T1")}, {QStringLiteral("TName"), QStringLiteral("午餐")},
                                      {QStringLiteral("TPrice"), QStringLiteral("30")}, {QStringLiteral("CPAmount"), QStringLiteral("3")},
                                      {QStringLiteral("isStop"), 0}},
                                     QStringLiteral("Aut_ID"));
    for (const auto& [key, code, amount] : {std::tuple{m1, QStringLiteral("M1"), QStringLiteral("1")},
                                            std::tuple{m2, QStringLiteral("M2"), QStringLiteral("2")}})
        db.exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel) "
                               "VALUES (:t, :k, :c, :c, '份', :a, 1)"),
                {{":t", meal}, {":k", key}, {":c", code}, {":a", amount}});

    DishOrder order(loadOrderBill(db, bill), options());
    order.addSetMeal(db.one(QStringLiteral("SELECT * FROM B_TaoCan WHERE Aut_ID = :k"), {{":k", meal}}).value(),
                     db.query(QStringLiteral("SELECT * FROM B_TaoCanBOM ORDER BY Aut_ID")), kNow);
    QVERIFY(order.addDish(db, QStringLiteral("D1"), {}, kNow));
    QVERIFY(order.addDish(db, QStringLiteral("D2"), {}, kNow));
    order.setAmount(4, Money::fromInt(2));
    order.setNotes(4, kGiven, QStringLiteral("少辣"), Money());
    const SaveOrderResult r = order.save(db);
    QVERIFY(r.saved);
    QVERIFY(order.lines().isEmpty());

    const core::Rows rows = db.query(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = :k AND C_ID <> 'OLD' "
                                                    "ORDER BY Aut_ID"),
                                     {{":k", bill}});
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].text(QStringLiteral("C_Name")), QStringLiteral("午餐[套餐]"));
    QVERIFY(rows[0].flag(QStringLiteral("isTaoCan")));
    QCOMPARE(rows[0].integer(QStringLiteral("No")), 0);      // the header is not numbered
    // Only members carry the set meal's key.
    for (int i : {0, 3, 4})
        QVERIFY(rows[i].isNull(QStringLiteral("B_TaoCanAut_ID")));
    QCOMPARE(rows[0].money(QStringLiteral("Total")), Money::fromInt(30));
    QCOMPARE(rows[1].integer(QStringLiteral("No")), 5);
    QCOMPARE(rows[2].integer(QStringLiteral("No")), 6);
    QCOMPARE(rows[3].integer(QStringLiteral("No")), 7);
    QCOMPARE(rows[4].integer(QStringLiteral("No")), 8);
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(rows[i].integer(QStringLiteral("B_TaoCanAut_ID")), meal);
        QCOMPARE(rows[i].integer(QStringLiteral("TNO")), rows[0].integer(QStringLiteral("TNO")));
        QCOMPARE(rows[i].money(QStringLiteral("Total")), Money());
    }
    QCOMPARE(rows[2].money(QStringLiteral("Amount")), Money::fromInt(2));
    QCOMPARE(rows[3].money(QStringLiteral("Total")), Money::fromInt(12));
    QCOMPARE(rows[3].text(QStringLiteral("TypeName")), kOrdered);
    QCOMPARE(rows[3].text(QStringLiteral("Operator")), QStringLiteral("张三"));
    // The free line keeps its quantity given away.
    QCOMPARE(rows[4].text(QStringLiteral("TypeName")), kGiven);
    QCOMPARE(rows[4].money(QStringLiteral("Amount")), Money::fromInt(2));
    QCOMPARE(rows[4].money(QStringLiteral("SongAmount")), Money::fromInt(2));
    QCOMPARE(rows[4].money(QStringLiteral("Total")), Money());
    QCOMPARE(rows[4].text(QStringLiteral("JGWay")), QStringLiteral("少辣"));
    QCOMPARE(tableState(db, QStringLiteral("101")), int(core::RoomOrdered));
}

void TstOrdering::addDishRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("dish");          // the second dish added
    QTest::addColumn<bool>("billMan");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("answer");           // to "again?"
    QTest::addColumn<bool>("reservation");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("lines");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("no order-taker") << "D2" << false << false << false << false << "1089" << 0;
        row("sold out") << "GQ" << true << false << false << false << "1085" << 1;
        row("sold out for a reservation") << "GQ" << true << false << false << true << "" << 2;
        row("limit used up") << "XL" << true << false << false << false << "1086" << 1;
        row("limit with a rest") << "XR" << true << false << false << false << "" << 2;
        row("again, not allowed") << "D1" << true << false << false << false << "1094" << 1;
        row("again, answered no") << "D1" << true << true << false << false << "" << 1;
        row("again, answered yes") << "D1" << true << true << true << false << "" << 2;
        row("two units") << "U2" << true << false << false << false << "" << 2;
    });
}

void TstOrdering::addDishRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, dish);
    QFETCH(bool, billMan);
    QFETCH(bool, multi);
    QFETCH(bool, answer);
    QFETCH(bool, reservation);
    QFETCH(QString, refusal);
    QFETCH(int, lines);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    addDish(db, dishRow(QStringLiteral("D1")));
    addDish(db, dishRow(QStringLiteral("D2")));
    DishRow gq = dishRow(QStringLiteral("GQ"));
    gq.soldOut = true;
    addDish(db, gq);
    DishRow xl = dishRow(QStringLiteral("XL"));
    xl.limited = true;
    xl.limit = QStringLiteral("5");
    xl.sold = QStringLiteral("5");
    addDish(db, xl);
    DishRow xr = xl;
    xr.code = QStringLiteral("XR");
    xr.sold = QStringLiteral("4");
    addDish(db, xr);
    addDish(db, dishRow(QStringLiteral("U2"), QStringLiteral("10"), QStringLiteral("大份"), QStringLiteral("18")));
    OrderOptions o = options();
    o.isBillMan = billMan;
    o.MultChuPin = multi;
    o.reservation = reservation;
    DishOrder order(loadOrderBill(db, bill), o);
    int asked = 0;
    DishOrder::Ask ask;
    ask.addAgain = [&] { ++asked; return answer; };
    ask.chooseUnit = [&](const Row&) { return 2; };
    if (billMan)
        order.addDish(db, QStringLiteral("D1"), ask, kNow);
    QCOMPARE(numberOf([&] { order.addDish(db, dish, ask, kNow); }), refusal);
    QCOMPARE(order.lines().size(), lines);
    QCOMPARE(asked, multi ? 1 : 0);
    if (dish == QLatin1String("U2")) {
        QCOMPARE(order.lines().last().Unit, QStringLiteral("大份"));
        QCOMPARE(order.lines().last().SPrice, Money::fromInt(18));
    }
    if (!order.lines().isEmpty())
        QCOMPARE(order.lines().first().Unit, QStringLiteral("份"));   // one unit: nothing asked
}

void TstOrdering::setMealEditing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    // A set meal saved earlier on the bill holds group number 1.
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, isTaoCan, TNO) VALUES (:k, 'T0', 1, 1)"), {{":k", bill}});
    const qint64 meal = db.insertRow(QStringLiteral("B_TaoCan"),
                                     {{QStringLiteral("T_ID"), QStringLiteral("T1")}, {QStringLiteral("TName"), QStringLiteral("套")},
                                      {QStringLiteral("TPrice"), QStringLiteral("20")}, {QStringLiteral("CPAmount"), QStringLiteral("4")}},
                                     QStringLiteral("Aut_ID"));
    db.exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount) "
                           "VALUES (:t, 0, 'M1', 'M1', '份', 1), (:t, 0, 'M2', 'M2', '份', 3)"),
            {{":t", meal}});
    const Row setMeal = db.one(QStringLiteral("SELECT * FROM B_TaoCan")).value();
    const core::Rows all = db.query(QStringLiteral("SELECT * FROM B_TaoCanBOM ORDER BY Aut_ID"));
    DishOrder order(loadOrderBill(db, bill), options());
    // Chosen rows summing to 1 of 4 dishes.
    QCOMPARE(numberOf([&] { order.addSetMeal(setMeal, {all[0]}, kNow); }), QStringLiteral("1073"));
    QVERIFY(order.lines().isEmpty());

    order.addSetMeal(setMeal, all, kNow);     // lines 0..2, group 2
    order.addSetMeal(setMeal, all, kNow);     // lines 3..5, group 3
    QCOMPARE(order.lines()[0].TNo, 2);
    QCOMPARE(order.lines()[3].TNo, 3);
    order.setAmount(0, Money::fromInt(2));
    QCOMPARE(order.lines()[1].Amount, Money::fromInt(2));
    QCOMPARE(order.lines()[2].Amount, Money::fromInt(6));
    QCOMPARE(order.lines()[4].Amount, Money::fromInt(1));       // the other set meal stays
    QCOMPARE(order.lines()[0].Total, Money::fromInt(40));
    QCOMPARE(order.lines()[1].Total, Money());

    QCOMPARE(numberOf([&] { order.removeLine(1); }), QStringLiteral("1143"));
    QCOMPARE(order.lines().size(), 6);
    order.removeLine(0);                      // the header takes its members
    QCOMPARE(order.lines().size(), 3);
    QCOMPARE(order.lines()[0].TNo, 3);
    // A set meal added after a deletion never takes a number still in use.
    order.addSetMeal(setMeal, all, kNow);
    QCOMPARE(order.lines()[3].TNo, 4);
    order.setAmount(3, Money::fromInt(3));
    QCOMPARE(order.lines()[1].Amount, Money::fromInt(1));
}

void TstOrdering::notesAndQuantities()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:k, 'B1', '101'), (:k, 'B1', '102'), "
                           "(:k, 'B1', '103')"),
            {{":k", bill}});
    addDish(db, dishRow(QStringLiteral("D1"), QStringLiteral("10"), QStringLiteral("大份"), QStringLiteral("16")));
    addDish(db, dishRow(QStringLiteral("D2"), QStringLiteral("5")));
    DishOrder order(loadOrderBill(db, bill), options());
    QCOMPARE(order.bill().banquetTables, 3);
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    order.addDish(db, QStringLiteral("D2"), {}, kNow);
    order.setNotes(0, kOrdered, QStringLiteral("加辣"), Money::fromInt(2));
    QCOMPARE(order.lines()[0].JPrice, Money::fromInt(2));
    order.setAmount(0, Money::fromInt(3));
    QCOMPARE(order.lines()[0].JPrice, Money::fromInt(6));      // the surcharge follows the quantity
    QCOMPARE(order.lines()[0].Total, Money::fromInt(30));
    order.setUnit(db, 0, 2, kNow);
    QCOMPARE(order.lines()[0].Unit, QStringLiteral("大份"));
    QCOMPARE(order.lines()[0].Total, Money::fromInt(48));
    order.setDiscount(0, Money::parse(QStringLiteral("0.5")));
    QCOMPARE(order.lines()[0].Total, Money::fromInt(24));
    QCOMPARE(numberOf([&] { order.setPrice(1, Money::fromInt(1)); }).isEmpty(), false);   // no isPrice
    order.byGuests(1, order.bill().MNum);
    QCOMPARE(order.lines()[1].Amount, Money::fromInt(4));
    // Quantities are above nothing: giving back goes through return and void.
    for (const char* q : {"0", "-5"}) {
        QVERIFY(!numberOf([&] { order.setAmount(1, Money::parse(QLatin1String(q))); }).isEmpty());
        QCOMPARE(order.lines()[1].Amount, Money::fromInt(4));
    }
    // Banquet tables multiply lines that are not served to chosen tables.
    order.serveAtTables(0, QStringLiteral("[102][103]"));
    QCOMPARE(order.lines()[0].JGWay, QStringLiteral("加辣[102][103]"));
    QCOMPARE(order.lines()[0].Amount, Money::fromInt(2));
    order.serveAtTables(0, QStringLiteral("[101]"));
    QCOMPARE(order.lines()[0].JGWay, QStringLiteral("加辣[101]"));
    QCOMPARE(order.lines()[0].Amount, Money::fromInt(1));
    order.byBanquetTables(order.bill().banquetTables);
    QCOMPARE(order.lines()[0].Amount, Money::fromInt(1));
    QCOMPARE(order.lines()[1].Amount, Money::fromInt(12));
}

void TstOrdering::limitedDishRefusedAtSave()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    addDish(db, dishRow(QStringLiteral("D1")));
    DishRow xl = dishRow(QStringLiteral("XL"));
    xl.limited = true;
    xl.limit = QStringLiteral("10");
    xl.sold = QStringLiteral("8");
    addDish(db, xl);
    DishOrder order(loadOrderBill(db, bill), options());
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    order.addDish(db, QStringLiteral("XL"), {}, kNow);
    order.setAmount(1, Money::fromInt(3));
    const QString text = numberOf([&] { order.save(db); });
    QCOMPARE(text, QStringLiteral("出品【菜XL】限量销售，剩下2"));
    QCOMPARE(order.lines().size(), 2);          // kept for another try
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'XL'")).toDouble(), 8.0);
    QCOMPARE(tableState(db, QStringLiteral("101")), int(core::RoomOpened));
    order.setAmount(1, Money::fromInt(2));
    QVERIFY(order.save(db).saved);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT isGQ FROM B_ChuPin WHERE C_ID = 'XL'")), 1);
}

void TstOrdering::kitchenFlags_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("isCFPrint");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("isCFPrint on") << true;
        row("isCFPrint off") << false;
    });
}

void TstOrdering::kitchenFlags()
{
    QFETCH(QString, engine);
    QFETCH(bool, isCFPrint);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    addDish(db, dishRow(QStringLiteral("D1")));
    OrderOptions o = options();
    o.kitchen.isCFPrint = isCFPrint;
    DishOrder order(loadOrderBill(db, bill), o);
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    order.setAmount(0, Money::fromInt(2));
    QVERIFY(order.save(db).saved);
    const Row line = db.one(QStringLiteral("SELECT isPrint, isChuPin, ChuPinAmount FROM XFDetail")).value();
    const core::NewLineKitchen k = core::newLineKitchen(o.kitchen);
    QCOMPARE(line.flag(QStringLiteral("isPrint")), isCFPrint);
    QCOMPARE(line.flag(QStringLiteral("isChuPin")), k.isChuPin);
    QCOMPARE(line.money(QStringLiteral("ChuPinAmount")), k.ChuPinAmount);
}

void TstOrdering::recalcFailureSavesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    addDish(db, dishRow(QStringLiteral("D1")));
    DishOrder order(loadOrderBill(db, bill), options());
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    // The recalculation reads the consumption types; without them only it fails, and with it
    // the whole order: lines and totals are saved together or not at all.
    QSqlQuery rename(db.handle());
    QVERIFY2(rename.exec(QStringLiteral("ALTER TABLE B_XF RENAME TO B_XF_away")), qPrintable(rename.lastError().text()));
    QVERIFY_THROWS_EXCEPTION(core::DbError, order.save(db));
    QCOMPARE(order.lines().size(), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(tableState(db, QStringLiteral("101")), int(core::RoomOpened));
    QVERIFY2(rename.exec(QStringLiteral("ALTER TABLE B_XF_away RENAME TO B_XF")), qPrintable(rename.lastError().text()));
    QVERIFY(order.save(db).saved);
    QVERIFY(order.lines().isEmpty());
    QVERIFY(!order.save(db).saved);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);
    QCOMPARE(storedTotals(db, bill), recalculatedTotals(db, bill, QStringLiteral("B1")));
}

void TstOrdering::reservationWritesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    DishRow gq = dishRow(QStringLiteral("GQ"));
    gq.soldOut = true;
    addDish(db, gq);
    addDish(db, dishRow(QStringLiteral("D1")));
    OrderOptions o = options();
    o.reservation = true;
    DishOrder order(OrderBill{}, o);
    order.addDish(db, QStringLiteral("GQ"), {}, kNow);
    order.addDish(db, QStringLiteral("D1"), {}, kNow);
    QVERIFY(order.save(db).saved);
    QCOMPARE(order.collected().size(), 2);
    QCOMPARE(order.collected()[1].No, 2);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom")), 0);
}

void TstOrdering::dailySpecials_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<int>("dayOffset");       // from Monday
    QTest::addColumn<int>("weekday");         // the only weekday flag set
    QTest::addColumn<bool>("inForce");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("in force") << true << "份" << QTime(12, 0) << 0 << 1 << true;
        row("not active") << false << "份" << QTime(12, 0) << 0 << 1 << false;
        row("other unit") << true << "大份" << QTime(12, 0) << 0 << 1 << true;
        row("window start") << true << "份" << QTime(6, 0) << 0 << 1 << true;
        row("before the window") << true << "份" << QTime(5, 59) << 0 << 1 << false;
        row("after the window") << true << "份" << QTime(23, 59, 30) << 0 << 1 << false;
        row("other weekday") << true << "份" << QTime(12, 0) << 1 << 1 << false;
        row("sunday") << true << "份" << QTime(12, 0) << 6 << 7 << true;
        row("past the last day") << true << "份" << QTime(12, 0) << 8 << 2 << false;
    });
}

void TstOrdering::dailySpecials()
{
    QFETCH(QString, engine);
    QFETCH(bool, active);
    QFETCH(QString, unit);
    QFETCH(QTime, at);
    QFETCH(int, dayOffset);
    QFETCH(int, weekday);
    QFETCH(bool, inForce);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    addDish(db, dishRow(QStringLiteral("D1"), QStringLiteral("10"), QStringLiteral("大份"), QStringLiteral("16")));
    core::Params v{{QStringLiteral("C_ID"), QStringLiteral("D1")},
                   {QStringLiteral("Unit"), unit},
                   {QStringLiteral("TPrice"), QStringLiteral("7")},
                   {QStringLiteral("BeginDate"), QDateTime(kNow.date(), QTime(0, 0))},
                   {QStringLiteral("EndDate"), QDateTime(kNow.date().addDays(7), QTime(0, 0))},
                   {QStringLiteral("BeginTime"), QDateTime(QDate(1899, 12, 30), QTime(6, 0))},
                   {QStringLiteral("EndTime"), QDateTime(QDate(1899, 12, 30), QTime(23, 59))},
                   {QStringLiteral("isForever"), active ? 1 : 0}};
    for (int d = 1; d <= 7; ++d)
        v.append({QStringLiteral("Week%1").arg(d), d == weekday ? 1 : 0});
    db.insertRow(QStringLiteral("B_MRTJ"), v);
    const QDateTime when(kNow.date().addDays(dayOffset), at);
    QCOMPARE(specialsInForce(db, when).size(), inForce ? 1 : 0);
    DishOrder order(loadOrderBill(db, bill), options());
    order.addDish(db, QStringLiteral("D1"), {}, when);
    const bool priced = inForce && unit == QStringLiteral("份");
    QCOMPARE(order.lines()[0].SPrice, priced ? Money::fromInt(7) : Money::fromInt(10));
    QCOMPARE(order.lines()[0].DYPrice, Money::fromInt(10));
    QCOMPARE(order.lines()[0].isTJ, priced);
    if (unit == QStringLiteral("大份")) {
        order.setUnit(db, 0, 2, when);        // the special of the chosen unit
        QCOMPARE(order.lines()[0].SPrice, Money::fromInt(7));
        QCOMPARE(order.lines()[0].DYPrice, Money::fromInt(16));
        QVERIFY(order.lines()[0].isTJ);
    }
}

void TstOrdering::dishFilter()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜'), ('0101', '川菜'), ('02', '酒水')"));
    const auto type = [&](const char* id) {
        return db.scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPinType WHERE ID = :i"), {{":i", QString::fromLatin1(id)}});
    };
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, isStop, B_ChuPinTypeAut_ID, isTJ) VALUES "
                           "('101', '宫保鸡丁', 'GBJD', 0, :a, 1), ('102', '麻婆豆腐', 'MPDF', 0, :b, 0), "
                           "('201', '啤酒', 'PJ', 0, :c, 0), ('202', '停售', 'TS', 1, :c, 0)"),
            {{":a", type("01")}, {":b", type("0101")}, {":c", type("02")}});
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, isMertic, isStop) VALUES ('900', '面粉', 1, 0)"));
    const auto codes = [](const core::Rows& rows) {
        QStringList c;
        for (const Row& r : rows)
            c << r.text(QStringLiteral("C_ID"));
        return c.join(QLatin1Char(','));
    };
    QCOMPARE(codes(loadDishes(db)), QStringLiteral("101,102,201"));
    QCOMPARE(codes(loadDishes(db, QStringLiteral("01"))), QStringLiteral("101,102"));
    QCOMPARE(codes(loadDishes(db, QStringLiteral("0101"))), QStringLiteral("102"));
    QCOMPARE(codes(loadDishes(db, {}, QStringLiteral("10"))), QStringLiteral("101,102"));
    QCOMPARE(codes(loadDishes(db, {}, QStringLiteral("mp"))), QStringLiteral("102"));
    QCOMPARE(codes(loadDishes(db, {}, QStringLiteral("啤"))), QStringLiteral("201"));
    QCOMPARE(codes(loadDishes(db, {}, QStringLiteral("01"))), QString());   // codes only from their start
    QCOMPARE(codes(loadDishes(db, {}, QStringLiteral("%"))), QString());
    QCOMPARE(codes(loadDishes(db, {}, QStringLiteral("' OR 1=1 --"))), QString());
    QCOMPARE(codes(loadDishes(db, {}, {}, true)), QStringLiteral("101"));
}

void TstOrdering::twoProcessesLastPortions()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    DishRow xl = dishRow(QStringLiteral("L"));
    xl.limited = true;
    xl.limit = QStringLiteral("10");
    xl.sold = QStringLiteral("7");
    addDish(db, xl);
    const qint64 a = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    const qint64 b = addOpenBill(db, QStringLiteral("102"), QStringLiteral("B2"));
    const qint64 startAt = testsupport::raceStart(2500);
    const auto args = [&](qint64 bill) {
        return QStringList{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat),
                           QString::number(startAt), QString::number(bill)};
    };
    const testsupport::StationTally tally = testsupport::runStations({args(a), args(b)});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE C_ID = 'L'")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L'")).toDouble(), 9.0);
}

void TstOrdering::twoStationsOrderForOneBill_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const char* m : {"another order", "served", "host ordered, party saves"})
            row(m) << m;
    });
}

// The ordering screen reads the bill when it opens; another station changes the table's state
// before this one saves. An order only adds lines, so it is saved on what stands now.
void TstOrdering::twoStationsOrderForOneBill()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, dishRow(QStringLiteral("D1")));
    addDish(db, dishRow(QStringLiteral("D2"), QStringLiteral("4")));
    const qint64 host = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"), 2);
    qint64 mine = host;
    if (meanwhile == QLatin1String("host ordered, party saves")) {
        // Party B2 shares table 101 with its host B1.
        mine = db.insertRow(QStringLiteral("XFMaster"),
                            {{QStringLiteral("BNo"), QStringLiteral("B2")}, {QStringLiteral("R_ID"), QStringLiteral("101")},
                             {QStringLiteral("isFinish"), 0}},
                            QStringLiteral("Aut_ID"));
        db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES "
                               "('101', '101-A', 'B1', 'B1', 2, 0), ('101', '101-B', 'B2', 'B1', 2, 0)"));
    }
    DishOrder order(loadOrderBill(db, mine), options());
    order.addDish(db, QStringLiteral("D2"), {}, kNow);

    auto other = cat.openAnother();
    if (meanwhile == QLatin1String("served")) {
        other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 5 WHERE R_ID = '101'"));
    } else {
        DishOrder theirs(loadOrderBill(*other, host), options());
        theirs.addDish(*other, QStringLiteral("D1"), {}, kNow);
        QVERIFY(theirs.save(*other).saved);
    }
    QVERIFY(order.save(db).saved);

    const core::Rows lines = db.query(QStringLiteral("SELECT No FROM XFDetail WHERE XFMasterAut_ID = :k ORDER BY No"),
                                      {{":k", mine}});
    QCOMPARE(lines.last().integer(QStringLiteral("No")), qint64(lines.size()));   // numbered after what stands
    QCOMPARE(tableState(db, QStringLiteral("101")), int(core::RoomOrdered));
    QCOMPARE(db.scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = '101'")).toString(), QStringLiteral("B1"));
    if (mine != host)
        QCOMPARE(count(db, QStringLiteral("SELECT iType FROM XFDTRoom WHERE BNo = 'B2'")), int(core::RoomOrdered));
    QCOMPARE(storedTotals(db, mine), recalculatedTotals(db, mine, mine == host ? QStringLiteral("B1") : QStringLiteral("B2")));
}

// A shared party is cleared from its table (its empty bill removed) while a station orders for
// it: the order is refused and the list stays, never "saved" into a bill that is gone.
void TstOrdering::orderForAPartyBeingCleared()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, dishRow(QStringLiteral("D1")));
    addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    const qint64 party = db.insertRow(QStringLiteral("XFMaster"),
                                      {{QStringLiteral("BNo"), QStringLiteral("B2")}, {QStringLiteral("R_ID"), QStringLiteral("101")},
                                       {QStringLiteral("isFinish"), 0}},
                                      QStringLiteral("Aut_ID"));
    db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES "
                           "('101', '101-A', 'B1', 'B1', 2, 0), ('101', '101-B', 'B2', 'B1', 2, 0)"));
    DishOrder order(loadOrderBill(db, party), options());
    order.addDish(db, QStringLiteral("D1"), {}, kNow);

    auto other = cat.openAnother();
    other->exec(QStringLiteral("DELETE FROM XFDTRoom WHERE BNo = 'B2'"));
    other->exec(QStringLiteral("DELETE FROM XFMaster WHERE BNo = 'B2'"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, order.save(db));
    QCOMPARE(order.lines().size(), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM XFDTRoom WHERE BNo = 'B1'")), int(core::RoomOpened));
    QCOMPARE(tableState(db, QStringLiteral("101")), int(core::RoomOpened));
}

// Eight stations order for one bill at once: every line is kept with a number of its own.
void TstOrdering::eightStationsOrderForOneBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, dishRow(QStringLiteral("D1")));
    addDish(db, dishRow(QStringLiteral("D2")));
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    const QString startAt = QString::number(testsupport::raceStart(3000));
    QList<QStringList> stations;
    for (int i = 0; i < 8; ++i)
        stations << QStringList{QString::fromLatin1(kManyMode), engine, testsupport::catalogLocation(cat), startAt,
                                QString::number(bill), QStringLiteral("4")};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 8);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 64);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT No) FROM XFDetail")), 64);
    QCOMPARE(count(db, QStringLiteral("SELECT MAX(No) FROM XFDetail")), 64);
    QCOMPARE(tableState(db, QStringLiteral("101")), int(core::RoomOrdered));
    QCOMPARE(storedTotals(db, bill), recalculatedTotals(db, bill, QStringLiteral("B1")));
}

// A station killed at any moment of its orders leaves the bill's totals matching its lines.
void TstOrdering::killedStationLeavesTotalsWithItsLines()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, dishRow(QStringLiteral("D1"), QStringLiteral("7")));
    const qint64 bill = addOpenBill(db, QStringLiteral("101"), QStringLiteral("B1"));
    for (int round = 0; round < 16; ++round) {
        QProcess station;
        station.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kLoopMode), engine, testsupport::catalogLocation(cat), QString::number(bill)});
        QVERIFY2(station.waitForReadyRead(30000), qPrintable(station.readAllStandardError()));
        QThread::msleep(40 + QRandomGenerator::global()->bounded(160));
        station.kill();
        QVERIFY(station.waitForFinished(30000));
        QCOMPARE(station.exitStatus(), QProcess::CrashExit);
        QCOMPARE(storedTotals(db, bill), recalculatedTotals(db, bill, QStringLiteral("B1")));
    }
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")) > 0);
}

int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], kStationMode) == 0)
        return orderStation(argc, argv);
    if (argc >= 7 && qstrcmp(argv[1], kManyMode) == 0)
        return orderManyStation(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kLoopMode) == 0)
        return orderLoopStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstOrdering t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_ordering.moc"
