/*
 * Covers the way of a delivery order from the counter to its money: giving it to a delivery man,
 * saving that, and settling its bill with one pay way. Marks live in DeliveryRecord lists in
 * memory until a save writes them, so some tests load a list, change the tables behind its back
 * and then check what the write does. addDelivery sets up bill and record; paidRows and count read
 * the outcome back. Given a mode argument, main runs a station instead of the tests, either for a
 * race between two processes or to be killed midway.
 */
#include "core/logic/Errors.h"
#include "core/screens/DataGrid.h"
#include "counter/logic/CounterVoid.h"
#include "counter/logic/DeliveryDispatch.h"
#include "counter/screens/UBaseSongCanJS.h"
#include "counter/screens/UBaseSongCanJSGath.h"
#include "frontdesk/screens/TouchKit.h"
#include "platform/logic/Gbk.h"
#include "tableservice/logic/BillLock.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>

using namespace counter;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

// Arguments after this flag: engine, catalog location, race start, and the word ordered or
// reversed. The loop mode below takes only the first two.
constexpr const char kSettleMode[] = "--settle-station";
constexpr const char kSettleLoopMode[] = "--settle-loop-station";

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// The bill and its delivery record are separate rows with separate keys; tests that play another
// station change one or the other, so both are kept.
struct Delivery
{
    qint64 bill = 0;
    qint64 record = 0;
};

// A delivery order as the counter places it: an open bill ("送餐", no pay row) with a line,
// and its delivery record, open unless a delivery man is given.
Delivery addDelivery(Db& db, const QString& bno, const QString& total, const QString& address,
                     const QString& deliveryMan = {})
{
    Delivery d;
    d.bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, KType, isFinish, Remark, YTotal, Total) "
                                      "VALUES (:b, 'No.1', 'No.1', :d, 0, 0, '送餐', :t, :t) RETURNING Aut_ID"),
                       {{":b", bno}, {":d", QDateTime(QDate(2024, 5, 6), QTime(11, 30))}, {":t", QVariant::fromValue(Money::parse(total))}});
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, Total) VALUES (:b, 'A01', '米饭', 1, :t)"),
            {{":b", d.bill}, {":t", QVariant::fromValue(Money::parse(total))}});
    // Two independent flags follow a record: isFinish is 1 once a delivery man has it, isGath is 1
    // once it is settled. Here isFinish depends on whether a man was given, and isGath starts at
    // 0.
    d.record = db.insert(QStringLiteral("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, CName, Tel, Address, SName, isFinish, isGath) "
                                        "VALUES (:b, :n, '王先生', '13800000000', :a, :s, :f, 0) RETURNING Aut_ID"),
                         {{":b", d.bill}, {":n", bno}, {":a", address}, {":s", deliveryMan}, {":f", deliveryMan.isEmpty() ? 0 : 1}});
    return d;
}

int count(Db& db, const QString& sql, const core::Params& params = {})
{
    return db.scalar(sql, params).toInt();
}

// The cashier taking the money, on no shift unless one is given.
CounterSaleContext cashier(const QString& id = QStringLiteral("7"), const QString& name = QStringLiteral("李收银"),
                           int shift = 0)
{
    // The id is text but has to be digits, because it comes back as the integer column GathUID;
    // settleStation passes its process id the same way.
    CounterSaleContext ctx;
    ctx.settle.operatorId = id;
    ctx.settle.operatorName = name;
    ctx.settle.classId = shift;
    return ctx;
}

// A shift of the cashier 7, open or handed over.
int addShift(Db& db, bool open)
{
    return int(db.insert(QStringLiteral("INSERT INTO S_PosClass (ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                                        "VALUES ('早班', 7, '李收银', 'P1', :b, 0, :f) RETURNING Aut_ID"),
                         {{":b", QDateTime(QDate(2024, 5, 6), QTime(8, 0))}, {":f", open ? 0 : 1}}));
}

// Pairs each record with the Total its bill has at this moment, which is the amount the cashier
// agrees to. The figure is not refreshed later, so a bill changed after this call no longer
// matches and settleDeliveries refuses it.
QList<DeliverySettlement> settlementsOf(Db& db, const QList<DeliveryRecord>& records)
{
    QList<DeliverySettlement> out;
    for (const DeliveryRecord& r : records)
        out.append({r.Aut_ID, r.XFMasterAut_ID, loadDeliveryBill(db, r.XFMasterAut_ID).Total});
    return out;
}

// The pay rows that carry an amount: "bill way YTotal PTotal".
QStringList paidRows(Db& db)
{
    // A settlement writes a row for each pay way, so the ones without an amount are filtered out,
    // NULL counting as 0. Sorting by bill number makes the result independent of the order of
    // settling. A bill of 35.5 in cash reads "KC001 现金 35.50 35.50".
    QStringList out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT m.BNo, p.PName, p.YTotal, p.PTotal FROM XFPayList p "
                                                      "JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID "
                                                      "WHERE COALESCE(p.PTotal, 0) <> 0 OR COALESCE(p.YTotal, 0) <> 0 ORDER BY m.BNo")))
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(r.text(QStringLiteral("BNo")), r.text(QStringLiteral("PName")),
                        r.money(QStringLiteral("YTotal")).toString(2), r.money(QStringLiteral("PTotal")).toString(2));
    return out;
}

// Child mode: a station that read the settlement list and confirmed every bill, then
// settles them in the order given when the race starts.
int settleStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const bool reversed = qstrcmp(argv[5], "reversed") == 0;
        // List and amounts are read before the wait. Read after it, the slower station could find
        // the list already empty and would have nothing to be refused.
        QList<DeliverySettlement> bills = settlementsOf(*db, loadSettlementList(*db));
        // Opposite orders are the case where two stations could each hold a bill the other one
        // waits for.
        if (reversed)
            std::reverse(bills.begin(), bills.end());
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        // With the process id as operator, the parent can tell from GathUID whether one station or
        // both closed the bills.
        settleDeliveries(*db, bills, QStringLiteral("01"),
                         cashier(QString::number(QCoreApplication::applicationPid()), QStringLiteral("站点")));
        return testsupport::StationWon;
    } catch (const core::ConflictError&) {
        return testsupport::StationRefused;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

// Child mode: a station settling the open deliveries three at a time until it is killed.
int settleLoopStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            // Settled records drop out of this list, so the loop advances; mid(0, 3) simply gives
            // fewer when less than three are left. Several bills to a call make it possible for a
            // kill to fall between two of them.
            const QList<DeliveryRecord> open = loadSettlementList(*db);
            if (open.isEmpty())
                break;
            settleDeliveries(*db, settlementsOf(*db, open.mid(0, 3)), QStringLiteral("01"), cashier());
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

QPushButton* button(QWidget* form, const char* name)
{
    auto* b = form->findChild<QPushButton*>(QString::fromLatin1(name));
    // Stops with the missing name rather than with a null pointer further on. findChild also finds
    // hidden buttons, so a test can ask whether one is visible.
    if (!b)
        qFatal("no button %s", name);
    return b;
}

QPushButton* panelKey(QWidget* form, const char* panel, const QString& caption)
{
    auto* p = form->findChild<frontdesk::TButtonPanel*>(QString::fromLatin1(panel));
    // Panel keys are found by their caption, which must match exactly, as they stand for data such
    // as employees and pay ways.
    for (QPushButton* b : p->buttons()) {
        if (b->text() == caption)
            return b;
    }
    qFatal("no key %s", qPrintable(caption));
    return nullptr;
}

QStringList shownNumbers(core::DataGrid* grid)
{
    QStringList out;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        out << grid->model()->value(row, QStringLiteral("BNo")).toString();
    return out;
}

void doubleClickRow(core::DataGrid* grid, int row)
{
    // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
    // coordinates, so both clicks must go there. Column 1 only serves to find a point in the row,
    // which must be scrolled into view.
    QWidget* viewport = grid->view()->viewport();
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(row, 1));
    // A widget's double click arrives after the click of its first press.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
}

} // namespace

// Delivery dispatch and settlement: the marks held on the screen, their save, the settlement
// of bills with one pay way, two stations, and the screen by keys.
class TstDeliveryDispatch : public QObject
{
    Q_OBJECT
private slots:
    void addressFilter_data();
    void addressFilter();
    void dispatchMarksOnTheScreen();
    void dispatchSavesOpenRecordsOnly_data() { testsupport::engineRows(); }
    void dispatchSavesOpenRecordsOnly();
    void threeBillsOfOneManInCash_data() { testsupport::engineRows(); }
    void threeBillsOfOneManInCash();
    void payWayRates_data();
    void payWayRates();
    void refusedSettlementWritesNothing_data();
    void refusedSettlementWritesNothing();
    void twoProcessesSettleTheSameRecords_data() { testsupport::engineRows(); }
    void twoProcessesSettleTheSameRecords();
    void killedStationSettlesWhollyOrNot_data() { testsupport::engineRows(); }
    void killedStationSettlesWhollyOrNot();
    void dispatchAndSettleByKeys_data() { testsupport::engineRows(); }
    void dispatchAndSettleByKeys();
};

void TstDeliveryDispatch::addressFilter_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("filter");
    // Seven characters of two bytes each in GBK make exactly 14, so the cut falls after 中.
    QTest::newRow("seven characters of a longer address") << "北京市海淀区中关村大街1号" << "北京市海淀区中";
    // One byte for A and six characters of two make 13; 区 would end at byte 15, so the filter
    // stops one byte short of the limit.
    QTest::newRow("a letter first: the next character would be split") << "A座北京市海淀区中关村" << "A座北京市海淀";
    // Six digits and the four characters 号楼单元 come to 6 + 8 = 14 bytes, which leaves 室 out.
    QTest::newRow("letters and digits by the byte") << "12号楼3单元501室" << "12号楼3单元501";
    QTest::newRow("short address whole") << "中山路1号" << "中山路1号";
    QTest::newRow("empty") << "" << "";
}

// The filter takes the address's first 14 bytes in GBK, a character never cut in half.
void TstDeliveryDispatch::addressFilter()
{
    QFETCH(QString, address);
    QFETCH(QString, filter);
    QCOMPARE(addressFilterOf(address), filter);
    QVERIFY(platform::toGbk(addressFilterOf(address)).size() <= kAddressFilterBytes);
}

// A mark needs a delivery man; marking twice gives the record back open; the filter keeps
// the marked records and those whose address holds its text.
void TstDeliveryDispatch::dispatchMarksOnTheScreen()
{
    QList<DeliveryRecord> list(3);
    list[0].Address = QStringLiteral("中山路1号");
    list[1].Address = QStringLiteral("人民路8号");
    list[2].Address = QStringLiteral("中山路20号");

    QVERIFY_THROWS_EXCEPTION(core::UserError, toggleDispatch(list[1], QString()));
    QVERIFY(!list[1].isFinish);
    // Marking returns the record's address, from which the screen takes its filter text; taking a
    // mark back returns an empty string.
    QCOMPARE(toggleDispatch(list[1], QStringLiteral("张三")), QStringLiteral("人民路8号"));
    QVERIFY(list[1].isFinish);
    QCOMPARE(list[1].SName, QStringLiteral("张三"));

    QCOMPARE(dispatchRowsShown(list, QStringLiteral("中山")), (QList<int>{0, 1, 2}));
    // 20号 is found in the third address only; row 1 is there because it is marked. A marked record
    // thus cannot drop out of sight before it is saved.
    QCOMPARE(dispatchRowsShown(list, QStringLiteral("20号")), (QList<int>{1, 2}));
    QCOMPARE(dispatchRowsShown(list, QStringLiteral("解放路")), QList<int>{1});
    QCOMPARE(dispatchRowsShown(list, QString()), (QList<int>{0, 1, 2}));

    // The name passed does not matter when a mark is taken back: 李四 is not put in place of 张三, the
    // record is simply open again with no name.
    QCOMPARE(toggleDispatch(list[1], QStringLiteral("李四")), QString());
    QVERIFY(!list[1].isFinish);
    QVERIFY(list[1].SName.isEmpty());
    QCOMPARE(dispatchRowsShown(list, QStringLiteral("解放路")), QList<int>{});
}

// "确定送餐" writes the marks at once; a record another station dispatched or settled
// meanwhile keeps what that station gave it and is named; a record marked twice stays open.
void TstDeliveryDispatch::dispatchSavesOpenRecordsOnly()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Delivery a = addDelivery(db, QStringLiteral("KC001"), QStringLiteral("20"), QStringLiteral("中山路1号"));
    const Delivery b = addDelivery(db, QStringLiteral("KC002"), QStringLiteral("30"), QStringLiteral("中山路2号"));
    const Delivery c = addDelivery(db, QStringLiteral("KC003"), QStringLiteral("40"), QStringLiteral("人民路3号"));
    const Delivery d = addDelivery(db, QStringLiteral("KC004"), QStringLiteral("50"), QStringLiteral("人民路4号"));
    addDelivery(db, QStringLiteral("KC005"), QStringLiteral("60"), QStringLiteral("人民路5号"), QStringLiteral("王五"));

    QList<DeliveryRecord> list = loadDispatchList(db);
    QCOMPARE(list.size(), 4);
    // These marks change the list in memory only; the database still has the four records open,
    // which is what lets the two updates below play another station.
    for (int i : {0, 1, 2, 3})
        toggleDispatch(list[i], QStringLiteral("张三"));
    toggleDispatch(list[3], QStringLiteral("张三"));   // taken back: stays open
    // Another station meanwhile: b dispatched to 李四, c settled.
    db.exec(QStringLiteral("UPDATE XFSongCan SET isFinish = 1, SName = '李四' WHERE Aut_ID = :k"), {{":k", b.record}});
    // c is settled without having been dispatched, so its isFinish is still 0 and only isGath can
    // give it away.
    db.exec(QStringLiteral("UPDATE XFSongCan SET isGath = 1 WHERE Aut_ID = :k"), {{":k", c.record}});

    // Of the four, a alone is written. b and c are returned by number because they were taken in
    // the meantime; d is not among them, as its mark was taken back and there is nothing to save.
    QCOMPARE(saveDispatch(db, list), (QStringList{"KC002", "KC003"}));
    const auto state = [&](const Delivery& x) {
        const core::Row r = db.one(QStringLiteral("SELECT SName, isFinish, isGath FROM XFSongCan WHERE Aut_ID = :k"),
                                   {{":k", x.record}})
                                .value();
        // The parts are man, dispatched, settled. A record without a man begins with a blank, so "
        // 0 1" means settled but not dispatched.
        return QStringLiteral("%1 %2 %3").arg(r.text(QStringLiteral("SName"))).arg(r.integer(QStringLiteral("isFinish")))
            .arg(r.integer(QStringLiteral("isGath")));
    };
    QCOMPARE(state(a), QStringLiteral("张三 1 0"));
    QCOMPARE(state(b), QStringLiteral("李四 1 0"));
    QCOMPARE(state(c), QStringLiteral(" 0 1"));
    QCOMPARE(state(d), QStringLiteral(" 0 0"));
    const QList<DeliveryRecord> left = loadDispatchList(db);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].BNo, QStringLiteral("KC004"));
    // Dispatching touches no bill.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")), 0);
}

// Three bills of one delivery man, one of them never dispatched, settled in cash: each bill
// closed at its total by the cashier on his shift, one pay row per pay way with the amount on cash only,
// the three records settled and the undispatched one still undispatched.
void TstDeliveryDispatch::threeBillsOfOneManInCash()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDelivery(db, QStringLiteral("KC001"), QStringLiteral("35.5"), QStringLiteral("中山路1号"), QStringLiteral("张三"));
    addDelivery(db, QStringLiteral("KC002"), QStringLiteral("20"), QStringLiteral("中山路2号"), QStringLiteral("张三"));
    const Delivery open = addDelivery(db, QStringLiteral("KC003"), QStringLiteral("12.25"), QStringLiteral("中山路3号"));
    addDelivery(db, QStringLiteral("KC004"), QStringLiteral("99"), QStringLiteral("人民路4号"), QStringLiteral("李四"));
    // The open one is given to 张三 on the screen, not saved, and settled with his.
    QList<DeliveryRecord> mine = loadSettlementList(db, QStringLiteral("张三"));
    QCOMPARE(mine.size(), 2);
    // The full list runs from KC001 to KC004 here, so index 2 is KC003, the one with no delivery
    // man; the check on its key guards that assumption.
    mine.append(loadSettlementList(db).at(2));
    QCOMPARE(mine.last().Aut_ID, open.record);
    QCOMPARE(loadSettlementList(db).size(), 4);

    // Taken from the database server, not from this machine's clock, with a second of slack for
    // times stored less finely.
    const QDateTime before = db.serverNow().addSecs(-1);
    const int shift = addShift(db, true);
    settleDeliveries(db, settlementsOf(db, mine), QStringLiteral("01"), cashier(QStringLiteral("7"), QStringLiteral("李收银"), shift));

    const core::Rows bills = db.query(QStringLiteral("SELECT BNo, GathTotal, isFinish, GathRate, GathDate, GathUID, GathName, ClassID "
                                                     "FROM XFMaster WHERE isFinish = 1 ORDER BY BNo"));
    QCOMPARE(bills.size(), 3);
    const char* const totals[] = {"35.5", "20", "12.25"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bills[i].money(QStringLiteral("GathTotal")), m(totals[i]));
        QCOMPARE(bills[i].money(QStringLiteral("GathRate")), m("100"));
        QVERIFY(bills[i].dateTime(QStringLiteral("GathDate")) >= before);
        QCOMPARE(bills[i].integer(QStringLiteral("GathUID")), 7);
        QCOMPARE(bills[i].text(QStringLiteral("GathName")), QStringLiteral("李收银"));
        QCOMPARE(bills[i].integer(QStringLiteral("ClassID")), shift);
    }
    // Each bill gets a row for each pay way in B_PayWay, used or not; paidRows below shows that
    // just the cash row carries an amount.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")),
             3 * count(db, QStringLiteral("SELECT COUNT(*) FROM B_PayWay")));
    QCOMPARE(paidRows(db), (QStringList{"KC001 现金 35.50 35.50", "KC002 现金 20.00 20.00", "KC003 现金 12.25 12.25"}));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE isGath = 1")), 3);
    // Taking the money does not count as dispatching: the record was never saved as given to 张三,
    // so isFinish is still 0.
    QCOMPARE(count(db, QStringLiteral("SELECT isFinish FROM XFSongCan WHERE Aut_ID = :k"), {{":k", open.record}}), 0);
    const QList<DeliveryRecord> left = loadSettlementList(db);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].BNo, QStringLiteral("KC004"));
}

void TstDeliveryDispatch::payWayRates_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");      // YTotal PTotal
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("rate 1") << "1" << "35.5" << "35.5000 35.5000";
        // 65 at a rate of 6.5 is 65 / 6.5 = 10 units of the pay way.
        row("a dollar at 6.5") << "6.5" << "65" << "10.0000 65.0000";
        // 10 / 3 is rounded to 3.3333, and 3.3333 times 3 would be only 9.9999; PTotal must still
        // be the full 10.
        row("a third, rounded in the way's units") << "3" << "10" << "3.3333 10.0000";
    });
}

// A pay way whose rate is not 1 counts the bill in its own units, so that at its rate the
// row comes to the amount collected.
void TstDeliveryDispatch::payWayRates()
{
    QFETCH(QString, engine);
    QFETCH(QString, rate);
    QFETCH(QString, total);
    QFETCH(QString, paid);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('09', '外币', :r)"),
            {{":r", QVariant::fromValue(Money::parse(rate))}});
    addDelivery(db, QStringLiteral("KC001"), total, QStringLiteral("中山路1号"));
    settleDeliveries(db, settlementsOf(db, loadSettlementList(db)), QStringLiteral("09"), cashier());
    const core::Row r = db.one(QStringLiteral("SELECT YTotal, PTotal, Rate FROM XFPayList WHERE P_ID = '09'")).value();
    QCOMPARE(r.money(QStringLiteral("YTotal")).toString(4) + QLatin1Char(' ') + r.money(QStringLiteral("PTotal")).toString(4), paid);
    QCOMPARE(r.money(QStringLiteral("Rate")), Money::parse(rate));
    // The bill itself is closed in its own units, whatever the pay way's rate: 65, not 10. The
    // values are compared as numbers, since the stored text may carry more decimals.
    QCOMPARE(db.scalar(QStringLiteral("SELECT GathTotal FROM XFMaster")).toString().toDouble(), total.toDouble());
}

void TstDeliveryDispatch::refusedSettlementWritesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile");
    // Each word picks a change made between reading the list and settling it. The first four are
    // refused as conflicts, the last two with a message of their own.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("second bill voided") << "void";
        row("second record settled") << "settled";
        row("second bill's amount changed") << "amount";
        row("pay way deleted") << "payway";
        row("stored value") << "card";
        row("shift handed over") << "shift";
    });
}

// A settlement refused for any of its bills writes nothing for the others either.
void TstDeliveryDispatch::refusedSettlementWritesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDelivery(db, QStringLiteral("KC001"), QStringLiteral("20"), QStringLiteral("中山路1号"));
    const Delivery second = addDelivery(db, QStringLiteral("KC002"), QStringLiteral("30"), QStringLiteral("中山路2号"));
    // Taken before the change below, so the settlement comes with what the cashier saw: 20 and 30.
    // The trouble lies with the second bill or with the payment as a whole; the first bill, good
    // in itself, must stay untouched.
    const QList<DeliverySettlement> bills = settlementsOf(db, loadSettlementList(db));
    QString way = QStringLiteral("01");
    CounterSaleContext ctx = cashier();
    if (meanwhile == QLatin1String("void")) {
        // The void marks the bill and deletes its delivery record, so the settlement holds the key
        // of a record that is gone.
        voidCounterBill(db, second.bill, QStringLiteral("经理 点错菜"));
    } else if (meanwhile == QLatin1String("settled")) {
        db.exec(QStringLiteral("UPDATE XFSongCan SET isGath = 1 WHERE Aut_ID = :k"), {{":k", second.record}});
    } else if (meanwhile == QLatin1String("amount")) {
        // 31 on the bill stands against the 30 confirmed; settling would close it at an amount the
        // cashier has not seen.
        db.exec(QStringLiteral("UPDATE XFMaster SET Total = 31 WHERE Aut_ID = :k"), {{":k", second.bill}});
    } else if (meanwhile == QLatin1String("payway")) {
        db.exec(QStringLiteral("DELETE FROM B_PayWay WHERE P_ID = '01'"));
    } else if (meanwhile == QLatin1String("card")) {
        way = QStringLiteral("03");
    } else {
        ctx.settle.classId = addShift(db, false);
    }
    try {
        // ConflictError is caught ahead of UserError, and each handler checks that it belongs to
        // this row, so a refusal of the wrong kind fails the test as well.
        settleDeliveries(db, bills, way, ctx);
        QFAIL("the settlement went through");
    } catch (const core::ConflictError& e) {
        QVERIFY(meanwhile != QLatin1String("card") && meanwhile != QLatin1String("shift"));
        QCOMPARE(e.text(), tableservice::kChangedMeanwhile);
    } catch (const core::UserError& e) {
        if (meanwhile == QLatin1String("shift"))
            QCOMPARE(e.messageNumber(), QStringLiteral("1156"));
        else
            QCOMPARE(e.text(), QString::fromUtf8(kDeliveryNoStoredValue));
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 0);
    // addDelivery leaves GathName out, so a name here would mean that a bill had been closed and
    // not undone.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE GathName IS NOT NULL")), 0);
    // The one settled record is the test's own update, not the settlement's.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE isGath = 1")), meanwhile == QLatin1String("settled") ? 1 : 0);
}

// Two stations that both read the same three records settle them at once, one in the
// opposite order: one settles all three, the other is refused, and each bill is closed once
// with one set of pay rows.
void TstDeliveryDispatch::twoProcessesSettleTheSameRecords()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    for (int i = 1; i <= 3; ++i)
        addDelivery(db, QStringLiteral("KC00%1").arg(i), QStringLiteral("%1.5").arg(i * 10), QStringLiteral("中山路%1号").arg(i),
                    QStringLiteral("张三"));
    const QString start = QString::number(testsupport::raceStart(2500));
    const QStringList first{QString::fromLatin1(kSettleMode), engine, testsupport::catalogLocation(cat), start, QStringLiteral("ordered")};
    QStringList second = first;
    // Index 4 in this list is argv[5] in the child, where argv[0] is the program.
    second[4] = QStringLiteral("reversed");
    const testsupport::StationTally tally = testsupport::runStations({first, second});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")), 3);
    // One operator id on all three bills: they were not shared out between the stations.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT GathUID) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 3 * count(db, QStringLiteral("SELECT COUNT(*) FROM B_PayWay")));
    QCOMPARE(paidRows(db), (QStringList{"KC001 现金 10.50 10.50", "KC002 现金 20.50 20.50", "KC003 现金 30.50 30.50"}));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE isGath = 1")), 3);
}

// Killed at any moment, a station leaves every delivery either settled with its bill closed
// and one set of pay rows, or open with nothing of the settlement.
void TstDeliveryDispatch::killedStationSettlesWhollyOrNot()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    {
        core::Transaction tx(db);
        for (int i = 1; i <= 600; ++i)
            addDelivery(db, QStringLiteral("KC%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("20"), QStringLiteral("中山路"));
        tx.commit();
    }
    // A full set of pay rows is one per pay way, so this number tells a complete set from a part
    // of one.
    const int ways = count(db, QStringLiteral("SELECT COUNT(*) FROM B_PayWay"));
    // Describes the two whole states and counts what is neither. Settled: bill closed, record with
    // isGath 1, exactly :w pay rows. Open: bill not closed, no settled record, no pay row. With :w
    // at 4, a closed bill with 3 pay rows fits neither and is counted.
    const QString halfDone = QStringLiteral(
        "SELECT COUNT(*) FROM XFMaster m WHERE NOT ((m.isFinish = 1 AND EXISTS (SELECT 1 FROM XFSongCan s "
        "WHERE s.XFMasterAut_ID = m.Aut_ID AND s.isGath = 1) AND (SELECT COUNT(*) FROM XFPayList p "
        "WHERE p.XFMasterAut_ID = m.Aut_ID) = :w) OR (m.isFinish = 0 AND NOT EXISTS (SELECT 1 FROM XFSongCan s "
        "WHERE s.XFMasterAut_ID = m.Aut_ID AND s.isGath = 1) AND NOT EXISTS (SELECT 1 FROM XFPayList p "
        "WHERE p.XFMasterAut_ID = m.Aut_ID)))");
    // Each station carries on with what the earlier ones left. 600 bills at three a call are 200
    // settlements, which the five short runs must not use up.
    for (int round = 0; round < 5; ++round) {
        QProcess station;
        station.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kSettleLoopMode), engine, testsupport::catalogLocation(cat)});
        QVERIFY2(station.waitForReadyRead(30000), qPrintable(station.readAllStandardError()));
        QThread::msleep(20 + QRandomGenerator::global()->bounded(120));
        station.kill();
        QVERIFY(station.waitForFinished(30000));
        // A station that ended by itself, finished or failed, was not interrupted, and the round
        // would prove nothing.
        QCOMPARE(station.exitStatus(), QProcess::CrashExit);
        QCOMPARE(count(db, halfDone, {{":w", ways}}), 0);
    }
    // With nothing settled at all, the counts above would be 0 too.
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")) > 0);
}

// The screen as the counter opens it, by keys and clicks: a mark refused without a delivery
// man, the arrow keys and "确定" dispatching one record with its address in the filter,
// "过滤", the erase key, "确定送餐"; then the settlement page: his list, all, a mark by double
// click, a pay way turned down at the confirmation (nothing settled), two bills settled, then
// the one under the cursor alone.
void TstDeliveryDispatch::dispatchAndSettleByKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {}, core::ProgramKind::Quillet);
    Db& db = env.db();
    for (const char* name : {"张三", "李四", "王五"})
        db.exec(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, isStop) VALUES (:i, :n, 0)"),
                {{":i", QString::fromUtf8(name)}, {":n", QString::fromUtf8(name)}});
    // KC002 and KC003 share the first seven characters of their addresses, so the filter drawn
    // from one finds the other as well; the remaining two addresses do not hold that text.
    addDelivery(db, QStringLiteral("KC001"), QStringLiteral("20"), QStringLiteral("人民路100号"));
    addDelivery(db, QStringLiteral("KC002"), QStringLiteral("35.5"), QStringLiteral("北京市海淀区中关村大街1号"));
    addDelivery(db, QStringLiteral("KC003"), QStringLiteral("18"), QStringLiteral("北京市海淀区中关村南路"));
    addDelivery(db, QStringLiteral("KC004"), QStringLiteral("42"), QStringLiteral("解放路5号"));

    // The counter's entry opens it modally; "退出" closes it having written nothing.
    bool opened = false;
    // Set before the call below, which comes back only once the dialog has been closed; without
    // the press on btnExit the test would hang.
    testsupport::whenModal([&](QDialog* d) {
        opened = qobject_cast<TFrmBaseSongCanJS*>(d) != nullptr;
        QTest::mouseClick(button(d, "btnExit"), Qt::LeftButton);
    });
    openDeliveryDispatch(nullptr);
    QVERIFY(opened);

    TFrmBaseSongCanJS form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    core::DataGrid* list = form.dispatchList();
    QCOMPARE(shownNumbers(list), (QStringList{"KC001", "KC002", "KC003", "KC004"}));
    QVERIFY(button(&form, "btnSave")->isVisible());
    auto* filter = form.findChild<QLineEdit*>(QStringLiteral("edtFilter"));

    // Down moves the cursor from KC001 to KC002. No man is chosen yet, so btnOK brings the message
    // and marks nothing.
    QTest::keyClick(&form, Qt::Key_Down);
    QTest::mouseClick(button(&form, "btnOK"), Qt::LeftButton);
    QVERIFY(env.shown().contains(QString::fromUtf8(kChooseDeliveryMan)));
    QCOMPARE(list->currentValue(QStringLiteral("isFinish")).toInt(), 0);

    QTest::mouseClick(panelKey(&form, "pnlEmployee", QStringLiteral("张三")), Qt::LeftButton);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblMan"))->text(), QStringLiteral("张三"));
    QTest::mouseClick(button(&form, "btnOK"), Qt::LeftButton);
    QCOMPARE(list->currentValue(QStringLiteral("BNo")).toString(), QStringLiteral("KC002"));
    QCOMPARE(list->currentValue(QStringLiteral("isFinish")).toInt(), 1);
    QCOMPARE(filter->text(), QStringLiteral("北京市海淀区中"));
    QTest::mouseClick(button(&form, "btnFilter"), Qt::LeftButton);
    QCOMPARE(shownNumbers(list), (QStringList{"KC002", "KC003"}));
    // Three erased characters leave "北京市海"; typed keys take it further.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(button(&form, "btnErase"), Qt::LeftButton);
    QCOMPARE(filter->text(), QStringLiteral("北京市海"));
    // Runs until the field is empty, so it relies on btnErase taking something off at each click.
    while (!filter->text().isEmpty())
        QTest::mouseClick(button(&form, "btnErase"), Qt::LeftButton);
    testsupport::typeKeys(filter, QStringLiteral("解放"));
    QTest::mouseClick(button(&form, "btnFilter"), Qt::LeftButton);
    // The address of KC002 does not hold 解放, but the record is marked and so stays above KC004.
    QCOMPARE(shownNumbers(list), (QStringList{"KC002", "KC004"}));
    QTest::keyClick(filter, Qt::Key_Down);
    QCOMPARE(list->currentValue(QStringLiteral("BNo")).toString(), QStringLiteral("KC004"));
    QTest::keyClick(filter, Qt::Key_Up);
    doubleClickRow(list, 1);      // a double click dispatches too
    QCOMPARE(list->model()->value(1, QStringLiteral("isFinish")).toInt(), 1);
    doubleClickRow(list, 1);      // and takes it back
    QCOMPARE(list->model()->value(1, QStringLiteral("isFinish")).toInt(), 0);
    // KC002 is marked on the screen, yet nothing has reached the database before btnSave.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE isFinish = 1")), 0);
    QTest::mouseClick(button(&form, "btnSave"), Qt::LeftButton);
    QCOMPARE(db.scalar(QStringLiteral("SELECT BNo FROM XFSongCan WHERE isFinish = 1 AND SName = '张三'")).toString(),
             QStringLiteral("KC002"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE isFinish = 1")), 1);
    // The save also refreshes the list and empties the filter: KC002 is gone and the rows the
    // filter had hidden are back.
    QCOMPARE(shownNumbers(list), (QStringList{"KC001", "KC003", "KC004"}));
    QVERIFY(filter->text().isEmpty());

    // The settlement page: its own list, no "确定送餐".
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("pgcMain"));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(!button(&form, "btnSave")->isVisible());
    core::DataGrid* settle = form.settlementList();
    // 张三 is still chosen from the first page, so his list is KC002 alone; btnAll adds the records
    // with no man.
    QTest::mouseClick(button(&form, "btnByMan"), Qt::LeftButton);
    QCOMPARE(shownNumbers(settle), QStringList{"KC002"});
    QTest::mouseClick(button(&form, "btnAll"), Qt::LeftButton);
    QCOMPARE(shownNumbers(settle), (QStringList{"KC001", "KC002", "KC003", "KC004"}));
    // No stored-value key: nothing swipes a card here.
    const auto* payWays = form.findChild<frontdesk::TButtonPanel*>(QStringLiteral("pnlPayWays"));
    QCOMPARE(payWays->buttons().size(), 3);

    // KC002 is marked and the cursor then moved on to KC004, which is not. The pay way takes both,
    // the marked record and the one under the cursor; KC003, merely passed over, stays out.
    doubleClickRow(settle, 1);
    QCOMPARE(settle->model()->value(1, QStringLiteral("isGath")).toInt(), 1);
    QTest::keyClick(&form, Qt::Key_Down);
    QTest::keyClick(&form, Qt::Key_Down);
    QCOMPARE(settle->currentValue(QStringLiteral("BNo")).toString(), QStringLiteral("KC004"));
    // The first confirmation is accepted, the second turned down: nothing is settled and the
    // marks are gone.
    QStringList confirmed;
    // The second handler is set inside the first, before btnOK, because the next confirmation
    // opens only after this one is accepted. Both write to confirmed, which thus shows the order
    // of the questions.
    testsupport::whenModal([&](QDialog* d) {
        confirmed << d->findChild<QLineEdit*>(QStringLiteral("edtBNo"))->text() + QLatin1Char(' ') +
                         d->findChild<QLineEdit*>(QStringLiteral("edtTotal"))->text();
        testsupport::whenModal([&](QDialog* next) {
            confirmed << next->findChild<QLineEdit*>(QStringLiteral("edtBNo"))->text();
            QTest::mouseClick(button(next, "btnExit"), Qt::LeftButton);
        });
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(panelKey(&form, "pnlPayWays", QStringLiteral("现金")), Qt::LeftButton);
    QCOMPARE(confirmed, (QStringList{"KC002 35.50", "KC004"}));
    // KC002 was confirmed and still is not settled: nothing is written until both bills have been
    // confirmed.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 0);
    QCOMPARE(shownNumbers(settle), (QStringList{"KC001", "KC002", "KC003", "KC004"}));
    for (int row = 0; row < 4; ++row)
        QCOMPARE(settle->model()->value(row, QStringLiteral("isGath")).toInt(), 0);

    // Again, both confirmed: the two bills are settled with the bank card.
    doubleClickRow(settle, 1);
    // The marking is repeated because the refusal cleared it; the cursor again ends on KC004.
    QTest::keyClick(&form, Qt::Key_Down);
    QTest::keyClick(&form, Qt::Key_Down);
    // Emptied, or the entries of the first attempt would still stand in front.
    confirmed.clear();
    testsupport::whenModal([&](QDialog* d) {
        confirmed << d->findChild<QLineEdit*>(QStringLiteral("edtBNo"))->text();
        testsupport::whenModal([&](QDialog* next) {
            confirmed << next->findChild<QLineEdit*>(QStringLiteral("edtBNo"))->text();
            QTest::mouseClick(button(next, "btnOK"), Qt::LeftButton);
        });
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(panelKey(&form, "pnlPayWays", QStringLiteral("银行卡")), Qt::LeftButton);
    QCOMPARE(confirmed, (QStringList{"KC002", "KC004"}));
    QCOMPARE(paidRows(db), (QStringList{"KC002 银行卡 35.50 35.50", "KC004 银行卡 42.00 42.00"}));
    QCOMPARE(shownNumbers(settle), (QStringList{"KC001", "KC003"}));
    // Nothing marked: the pay way settles the record under the cursor.
    QTest::keyClick(&form, Qt::Key_Down);
    // The list now holds KC001 and KC003, and Down leads to KC003. One confirmation is expected,
    // so the handler sets no second one.
    testsupport::whenModal([&](QDialog* d) { QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton); });
    QTest::mouseClick(panelKey(&form, "pnlPayWays", QStringLiteral("支票")), Qt::LeftButton);
    QCOMPARE(paidRows(db), (QStringList{"KC002 银行卡 35.50 35.50", "KC003 支票 18.00 18.00", "KC004 银行卡 42.00 42.00"}));
    QCOMPARE(shownNumbers(settle), QStringList{"KC001"});
    QTest::mouseClick(button(&form, "btnExit"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
}

int main(int argc, char** argv)
{
    // The modes are checked before the QApplication is made, as a station creates a
    // QCoreApplication and a process can have only one. settleStation reads up to argv[5], hence
    // six arguments; the loop reads up to argv[3].
    if (argc >= 6 && qstrcmp(argv[1], kSettleMode) == 0)
        return settleStation(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], kSettleLoopMode) == 0)
        return settleLoopStation(argc, argv);
    QApplication app(argc, argv);
    TstDeliveryDispatch t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_deliverydispatch.moc"
