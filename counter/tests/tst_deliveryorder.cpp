#include "core/logic/Errors.h"
#include "counter/logic/CounterPrints.h"
#include "counter/logic/DeliveryOrder.h"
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

Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}
QVariant mv(const char* s)
{
    return QVariant::fromValue(m(s));
}

const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));
constexpr int kShift = 7;
constexpr char kKillMode[] = "--kill-order";
constexpr char kRaceMode[] = "--race-order";

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

void seed(Db& db)
{
    db.exec(QStringLiteral("DELETE FROM B_PayWay"));
    db.exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1)"));
    db.exec(QStringLiteral("INSERT INTO S_PosClass (Aut_ID, ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                           "VALUES (:id, '早班', 1, '收银员', 'P1', :b, 0, 0)"),
            {{":id", kShift}, {":b", kNow.addSecs(-7200)}});
    // L1 is limited to 5 portions; D1 is free to sell.
    for (const auto& [cid, limited] : {std::pair{"L1", 1}, std::pair{"D1", 0}})
        db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, isXL, XlAmount, ysAmount, isGQ, isTJ, isZJ) "
                               "VALUES (:c, :n, '份', 10, :xl, 5, 0, 0, 0, 0)"),
                {{":c", QString::fromLatin1(cid)}, {":n", QStringLiteral("菜") + QLatin1String(cid)}, {":xl", limited}});
}

OrderLine line(Db& db, const char* cid, const char* amount)
{
    OrderLine l;
    l.C_ID = QString::fromLatin1(cid);
    l.B_ChuPinAut_ID = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = :c"), {{":c", l.C_ID}}).toLongLong();
    l.C_Name = QStringLiteral("菜") + l.C_ID;
    l.Unit = QStringLiteral("份");
    l.DYPrice = l.YPrice = l.SPrice = m("10");
    l.Amount = m(amount);
    l.Total = core::mulHalfEven(l.SPrice, l.Amount);
    l.XDate = kNow;
    l.Operator = QStringLiteral("收银员");
    return l;
}

CounterSale order(Db& db, const QString& bno, const QList<OrderLine>& lines)
{
    CounterSale s;
    s.header.BNo = bno;
    s.header.X_Date = kNow;
    s.header.R_ID = s.header.R_Name = QStringLiteral("No.1");
    s.lines = lines;
    CalcCounterTotals(db, s, {});
    s.delivery = DeliveryRecord{.CName = QStringLiteral("王先生"), .Tel = QStringLiteral("13800001111"), .Address = QStringLiteral("东街 8 号")};
    return s;
}

CounterSaleContext context(const QString& programDir)
{
    CounterSaleContext c;
    c.settle.operatorId = QStringLiteral("1");
    c.settle.operatorName = QStringLiteral("收银员");
    c.settle.classId = kShift;
    c.settle.now = kNow;
    c.programDir = programDir;
    return c;
}

void addRecord(Db& db, const char* tel, const char* name, const char* address)
{
    db.exec(QStringLiteral("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, CName, Tel, Address, isFinish, isGath) "
                           "VALUES (0, :b, :n, :t, :a, 0, 0)"),
            {{":b", QStringLiteral("S%1").arg(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan")))},
             {":n", QString::fromUtf8(name)}, {":t", QString::fromUtf8(tel)}, {":a", QString::fromUtf8(address)}});
}

// A station placing order K1 of two portions of L1 that dies at step argv[4].
int killStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const int at = QByteArray(argv[4]).toInt();
        CounterSaleContext ctx = context(QDir::tempPath());
        ctx.afterStep = [at](int step) {
            if (step == at)
                std::raise(SIGKILL);
        };
        PlaceDeliveryOrder(*db, order(*db, QStringLiteral("K1"), {line(*db, "L1", "2")}), ctx);
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        qWarning("kill station: %s", e.what());
        return testsupport::StationFailed;
    }
}

// A station placing order R1 at the race's moment: won when it placed it, refused when it
// found it placed.
int raceStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const CounterSale s = order(*db, QStringLiteral("R1"), {line(*db, "L1", "1")});
        CounterSaleContext ctx = context(QDir::tempPath());
        ctx.settle.classId = 0;
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        return PlaceDeliveryOrder(*db, s, ctx).alreadySaved ? testsupport::StationRefused
                                                                                  : testsupport::StationWon;
    } catch (const std::exception& e) {
        qWarning("race station: %s", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

class TstDeliveryOrder : public QObject
{
    Q_OBJECT
private slots:
    void eventTexts_data();
    void eventTexts();
    void lookups_data();
    void lookups();
    void placesOrder_data() { testsupport::engineRows(); }
    void placesOrder();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void failedOrderDumpsAndReloads_data() { testsupport::engineRows(); }
    void failedOrderDumpsAndReloads();
    void stationKilledMidOrder_data();
    void stationKilledMidOrder();
    void twoStationsPlaceOneOrder_data() { testsupport::engineRows(); }
    void twoStationsPlaceOneOrder();
};

void TstDeliveryOrder::eventTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("param");
    QTest::addColumn<QString>("text");
    QTest::newRow("plugged in") << 1 << qint64(0) << "检测到设备插入";
    QTest::newRow("ring") << 11 << qint64(0) << "振铃";
    QTest::newRow("ring cancelled") << 15 << qint64(0) << "振铃取消";
    QTest::newRow("number") << 21 << qint64(0) << "得到号码";
    QTest::newRow("key 7") << 22 << qint64('7') << "得到按键7";
    QTest::newRow("key *") << 22 << qint64('*') << "得到按键*";
    QTest::newRow("key #") << 22 << qint64('#') << "得到按键#";
    QTest::newRow("key of no meaning") << 22 << qint64('A') << "得到按键错误";
    QTest::newRow("device error") << 24 << qint64(0) << "设备错误";
    QTest::newRow("a code between") << 17 << qint64(0) << "未定义的事件码";
}

void TstDeliveryOrder::eventTexts()
{
    QFETCH(int, code);
    QFETCH(qint64, param);
    QFETCH(QString, text);
    QCOMPARE(callerIdEventText(code, param), text);
    QCOMPARE(callerIdRawLine(3, code, {param, 0, 5, -1}),
             QStringLiteral("UBOX_HANDLE->3++eventID->%1+%2+0+5+-1").arg(code).arg(param));
}

void TstDeliveryOrder::lookups_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("typedAddress");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("ordered twice: the newer delivery") << "111" << "" << "新址 2 号" << "李女士";
        row("only in the telephone book") << "222" << "" << "书中地址" << "";
        row("a typed address is kept") << "111" << "自己写的" << "自己写的" << "";
        row("a number of nothing") << "333" << "" << "" << "";
        row("an empty number finds no empty record") << "" << "" << "" << "";
    });
}

void TstDeliveryOrder::lookups()
{
    QFETCH(QString, engine);
    QFETCH(QString, tel);
    QFETCH(QString, typedAddress);
    QFETCH(QString, address);
    QFETCH(QString, name);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addRecord(db, "111", "王先生", "旧址 1 号");
    addRecord(db, "111", "李女士", "新址 2 号");
    addRecord(db, "", "空号", "不该用");
    db.exec(QStringLiteral("INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('222', '旧书地址'), ('222', '书中地址'), ('', '空')"));
    // A quote in the number is a value, never SQL.
    QCOMPARE(lastDeliveryName(db, QStringLiteral("1' OR '1'='1")), QString());
    const DeliveryFields f = fillFromTelephone(db, {tel, typedAddress, QString()});
    QCOMPARE(f.address, address);
    QCOMPARE(f.name, name);
    QCOMPARE(f.tel, tel);
    QCOMPARE(lastDeliveryName(db, tel), tel == QLatin1String("111") ? QStringLiteral("李女士") : QString());
}

void TstDeliveryOrder::placesOrder()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    CounterSale s = order(db, QStringLiteral("KC/0001"), {line(db, "L1", "2"), line(db, "D1", "1.5")});
    QCOMPARE(s.due(), m("35"));
    const DeliveryOrderResult placed = PlaceDeliveryOrder(db, s, context(cat.programDir()));
    QVERIFY(!placed.alreadySaved && placed.Aut_ID > 0);

    const auto h = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = 'KC/0001'"));
    QVERIFY(h);
    QCOMPARE(h->value(QStringLiteral("Aut_ID")).toLongLong(), placed.Aut_ID);
    QCOMPARE(h->value(QStringLiteral("isFinish")).toInt(), 0);
    QCOMPARE(h->text(QStringLiteral("Remark")), QStringLiteral("送餐"));
    QCOMPARE(h->text(QStringLiteral("X_ID")), QStringLiteral("送餐"));
    QCOMPARE(h->value(QStringLiteral("MNum")).toInt(), 0);
    QCOMPARE(h->money(QStringLiteral("Total")), m("35"));
    QCOMPARE(h->money(QStringLiteral("XFTotal")), m("35"));
    for (const char* zero : {"GathTotal", "GathRate", "Return"})
        QCOMPARE(h->money(QString::fromLatin1(zero)), Money());
    QVERIFY(h->value(QStringLiteral("GathUID")).isNull());
    QCOMPARE(h->value(QStringLiteral("ClassID")).toInt(), kShift);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", placed.Aut_ID}}), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 0);
    const core::Rows records = db.query(QStringLiteral("SELECT * FROM XFSongCan"));
    QCOMPARE(records.size(), 1);
    const core::Row& r = records.first();
    QCOMPARE(r.value(QStringLiteral("XFMasterAut_ID")).toLongLong(), placed.Aut_ID);
    QCOMPARE(r.text(QStringLiteral("BNo")), QStringLiteral("KC/0001"));
    QCOMPARE(r.text(QStringLiteral("CName")), QStringLiteral("王先生"));
    QCOMPARE(r.text(QStringLiteral("Tel")), QStringLiteral("13800001111"));
    QCOMPARE(r.text(QStringLiteral("Address")), QStringLiteral("东街 8 号"));
    QCOMPARE(r.value(QStringLiteral("isGath")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("isFinish")).toInt(), 0);
    QVERIFY(r.text(QStringLiteral("SName")).isEmpty());
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), m("2"));
    // Its receipt and slips carry the delivery record and no payment.
    const CounterPrintBill printed = loadCounterPrintBill(db, placed.Aut_ID);
    QCOMPARE(printed.delivery.size(), 1);
    QCOMPARE(printed.delivery.first().text(QStringLiteral("Address")), QStringLiteral("东街 8 号"));
    QVERIFY(printed.pays.isEmpty());

    // A retry finds it placed; a plate number goes into X_ID.
    QVERIFY(PlaceDeliveryOrder(db, s, context(cat.programDir())).alreadySaved);
    s.header.BNo = QStringLiteral("KC/0002");
    s.plate = QStringLiteral(" 12 ");
    PlaceDeliveryOrder(db, s, context(cat.programDir()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT X_ID FROM XFMaster WHERE BNo = 'KC/0002'")).toString(), QStringLiteral("12"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan")), 2);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), m("4"));
}

void TstDeliveryOrder::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("limited dish sold out meanwhile") << "sold" << "出品【菜L1】限量销售，剩下1";
        row("a quantity of 0") << "zero" << "出品【菜L1】的数量必须大于 0。";
        row("no address given") << "nodelivery" << "没有送餐地址，不能下单。";
        row("shift handed over") << "shift" << "";
        row("prices changed meanwhile") << "price" << "数据已被其他站点修改，请刷新后再试";
    });
}

void TstDeliveryOrder::refusalsWriteNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    CounterSale s = order(db, QStringLiteral("KC/0009"), {line(db, "D1", "1"), line(db, "L1", "2")});
    if (refusal == QLatin1String("sold"))
        db.exec(QStringLiteral("UPDATE B_ChuPin SET ysAmount = 4 WHERE C_ID = 'L1'"));
    else if (refusal == QLatin1String("zero"))
        s.lines[1].Amount = Money();
    else if (refusal == QLatin1String("nodelivery"))
        s.delivery.reset();
    else if (refusal == QLatin1String("shift"))
        db.exec(QStringLiteral("UPDATE S_PosClass SET isFinish = 1"));
    else if (refusal == QLatin1String("price")) {
        const qint64 fa = db.insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('八折', 0.8) RETURNING Aut_ID"));
        db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount) "
                               "VALUES (:f, 11, '01', '类', 0.8)"),
                {{":f", fa}});
        db.exec(QStringLiteral("UPDATE B_ChuPin SET B_ChuPinTypeAut_ID = 11"));
        s.header.disFAAut_ID = fa;   // the screen showed the bill before the scheme's rates came in
    }
    try {
        PlaceDeliveryOrder(db, s, context(cat.programDir()));
        QFAIL("placed");
    } catch (const core::UserError& e) {
        if (!message.isEmpty())
            QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    for (const char* table : {"XFMaster", "XFDetail", "XFSongCan"})
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0);
    QVERIFY(!QDir(QDir(cat.programDir()).filePath(QStringLiteral("ErrorBill"))).exists());
}

void TstDeliveryOrder::failedOrderDumpsAndReloads()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    CounterSale s = order(db, QStringLiteral("KC/0003"), {line(db, "L1", "2")});
    s.plate = QStringLiteral("A7");
    // The delivery records' table is out of reach: the order fails after the header and lines.
    db.execStored(QStringLiteral("ALTER TABLE XFSongCan RENAME TO XFSongCanAway"));
    try {
        PlaceDeliveryOrder(db, s, context(cat.programDir()));
        QFAIL("placed");
    } catch (const core::UserError& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("保存收款时，程序出错！")));
    }
    db.execStored(QStringLiteral("ALTER TABLE XFSongCanAway RENAME TO XFSongCan"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), Money());

    const QString folder = QDir(cat.programDir()).filePath(QStringLiteral("ErrorBill"));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("KC0003.xml"), QStringLiteral("KC0003Detail.xml"), QStringLiteral("KC0003SongCan.xml")}));
    QCOMPARE(listCounterDumps(folder), QStringList{QStringLiteral("KC0003")});
    platform::IniFile log(QDir(cat.programDir()).filePath(QStringLiteral("errorlog.ini")));
    QVERIFY(!log.readString(QStringLiteral("QuilletSaveLog"), QStringLiteral("2026-03-05 12:00:00"), QString()).isEmpty());

    // Read back it is a delivery order again, and placed twice it is one order.
    for (int i = 0; i < 2; ++i) {
        CounterSale back = loadCounterDump(folder, QStringLiteral("KC0003"));
        QVERIFY(back.delivery);
        QCOMPARE(back.delivery->CName, QStringLiteral("王先生"));
        QCOMPARE(back.delivery->Tel, QStringLiteral("13800001111"));
        QCOMPARE(back.delivery->Address, QStringLiteral("东街 8 号"));
        QVERIFY(back.pays.isEmpty());
        QCOMPARE(back.plate, QStringLiteral("A7"));
        CalcCounterTotals(db, back, {});
        QCOMPARE(PlaceDeliveryOrder(db, back, context(cat.programDir())).alreadySaved, i == 1);
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan")), 1);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), m("2"));
}

void TstDeliveryOrder::stationKilledMidOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("step");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        for (int step = 1; step <= 3; ++step)
            row(QStringLiteral("killed after step %1").arg(step)) << step;
    });
}

void TstDeliveryOrder::stationKilledMidOrder()
{
    QFETCH(QString, engine);
    QFETCH(int, step);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    const testsupport::StationTally tally = testsupport::runStations(
        {{QString::fromLatin1(kKillMode), engine, testsupport::catalogLocation(cat), QString::number(step)}});
    QCOMPARE(tally.failed, 1);
    if (db.isSqlite())
        db.reopen();
    for (const char* table : {"XFMaster", "XFDetail", "XFSongCan"})
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), Money());
    // The cashier's retry places the order once.
    QVERIFY(!PlaceDeliveryOrder(db, order(db, QStringLiteral("K1"), {line(db, "L1", "2")}), context(cat.programDir())).alreadySaved);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan")), 1);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), m("2"));
}

void TstDeliveryOrder::twoStationsPlaceOneOrder()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seed(db);
    // Two stations reloading the same failed order at the same moment, with no shift row
    // for them to queue on.
    db.exec(QStringLiteral("DELETE FROM S_PosClass"));
    const QString start = QString::number(testsupport::raceStart());
    const QStringList args{QString::fromLatin1(kRaceMode), engine, testsupport::catalogLocation(cat), start};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    if (db.isSqlite())
        db.reopen();
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan")), 1);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'"))), m("1"));
}

int main(int argc, char** argv)
{
    if (argc >= 5 && qstrcmp(argv[1], kKillMode) == 0)
        return killStation(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kRaceMode) == 0)
        return raceStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstDeliveryOrder test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_deliveryorder.moc"
