#include "core/logic/Checkout.h"
#include "core/logic/Errors.h"
#include "core/logic/PasswordHash.h"
#include "platform/logic/CashDrawer.h"
#include "tableservice/logic/CashBox.h"
#include "core/logic/Rights.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/Vouchers.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <vector>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
const QDateTime kNow(QDate(2026, 3, 5), QTime(20, 0));
constexpr char kSettleMode[] = "--settle-station";
using testsupport::StationFailed;
using testsupport::StationRefused;
using testsupport::StationWon;

qint64 defaultOf(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// A bill at its table: `lines` dishes of `price` each, one of each, table state 4.
qint64 addBill(Db& db, const QString& rid, const QString& bno, int lines, const char* price)
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, 4, :b)"), {{":r", rid}, {":b", bno}});
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay) "
                       "VALUES (:b, :r, :x, 2, 0, :way, :fa, 0) RETURNING Aut_ID"),
        {{":b", bno}, {":r", rid}, {":x", kNow.addSecs(-3600)}, {":way", defaultOf(db, "B_XF")}, {":fa", defaultOf(db, "disFA")}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, :b, :r)"),
            {{":id", bill}, {":b", bno}, {":r", rid}});
    for (int i = 0; i < lines; ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                               "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:id, :d, :p, :p, :p, 1, 1, 0, 0, 0, 0, 0)"),
                {{":id", bill}, {":d", 1000 + i}, {":p", QVariant::fromValue(m(price))}});
    return bill;
}

void addMember(Db& db, const QString& cid, const char* balance)
{
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, XFTotal, RecordTotal, GZTotal) "
                           "VALUES (:c, :n, :cc, :y, 0, 0, 0)"),
            {{":c", cid}, {":n", QStringLiteral("会员") + cid}, {":cc", QStringLiteral("CARD-") + cid}, {":y", QVariant::fromValue(m(balance))}});
}

SettleContext context()
{
    SettleContext ctx;
    ctx.operatorId = QStringLiteral("1");
    ctx.operatorName = QStringLiteral("收银员");
    ctx.classId = 7;
    ctx.boardMask = core::kUncontrolledMask;
    ctx.now = kNow;
    return ctx;
}

// What the screen has for the bill after it opened it and recalculated.
SettleInput prepare(Db& db, const QString& bno, const QString& rid)
{
    const auto loaded = core::loadCheckoutBill(db, bno);
    if (!loaded)
        throw core::UserError(QStringLiteral("no bill ") + bno);
    EnsurePayRows(db, loaded->header.Aut_ID);
    SettleInput in;
    in.bill = core::CalcBill(*core::loadCheckoutBill(db, bno), core::CheckoutOptions(), kNow);
    in.header.R_ID = rid;
    for (const core::CheckoutPayRow& p : in.bill.payRows)
        in.pays.append(SettlePay{p.Aut_ID, p.PName, p.Rate, Money(), Money(), QString()});
    return in;
}

void pay(SettleInput& in, const QString& way, Money amount, const QString& card = {})
{
    for (SettlePay& p : in.pays)
        if (p.PName == way) {
            p.YTotal = amount;
            p.PTotal = amount * p.Rate;
            p.Remark = card;
        }
    in.received = Money();
    for (const SettlePay& p : in.pays)
        in.received += p.PTotal;
    const ChangeResult r = CalcChange(in.header.gathType, in.bill.header.Total, in.received);
    in.change = r.change;
    in.writtenOff = r.writtenOff;
}

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

int settleStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const QString bno = QString::fromLocal8Bit(argv[5]);
    const QString card = argc > 6 ? QString::fromLocal8Bit(argv[6]) : QString();
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        SettleInput in = prepare(*db, bno, QStringLiteral("T-") + bno);
        if (card.isEmpty())
            pay(in, QStringLiteral("现金"), in.bill.header.Total);
        else
            pay(in, QString::fromUtf8(kStoredValuePayWay), in.bill.header.Total, card);
        testsupport::waitForRace(startAt);
        try {
            SettleBill(*db, in, context());
            return StationWon;
        } catch (const core::UserError&) {
            return StationRefused;
        }
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return StationFailed;
    }
}

} // namespace

class TstGathSettle : public QObject
{
    Q_OBJECT
private slots:
    void cashWithChange_data() { testsupport::engineRows(); }
    void cashWithChange();
    void severalPayWays_data() { testsupport::engineRows(); }
    void severalPayWays();
    void changeModes_data();
    void changeModes();
    void storedValueCard_data() { testsupport::engineRows(); }
    void storedValueCard();
    void storedValueNeverBelowZero_data() { testsupport::engineRows(); }
    void storedValueNeverBelowZero();
    void failureLeavesBillOpen_data() { testsupport::engineRows(); }
    void failureLeavesBillOpen();
    void refusals_data() { testsupport::engineRows(); }
    void refusals();
    void vouchers_data() { testsupport::engineRows(); }
    void vouchers();
    void onAccount_data() { testsupport::engineRows(); }
    void onAccount();
    void memberTotals_data() { testsupport::engineRows(); }
    void memberTotals();
    void clearRoomFreesTables_data() { testsupport::engineRows(); }
    void clearRoomFreesTables();
    void chainPostsOnceAndReverses_data() { testsupport::engineRows(); }
    void chainPostsOnceAndReverses();
    void typedMemberNeedsPin_data();
    void typedMemberNeedsPin();
    void drawerDevice_data();
    void drawerDevice();
    void itemDiscountFactor_data();
    void itemDiscountFactor();
    void twoConnectionsOneBill_data() { testsupport::engineRows(); }
    void twoConnectionsOneBill();
    void twoProcessesOneBill_data() { testsupport::engineRows(); }
    void twoProcessesOneBill();
    void fourProcessesOneCard_data() { testsupport::engineRows(); }
    void fourProcessesOneCard();
};

void TstGathSettle::cashWithChange()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 3, "12.5");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    QCOMPARE(in.bill.header.Total, m("37.5"));
    pay(in, QStringLiteral("现金"), m("50"));
    QCOMPARE(in.change, m("12.5"));
    SettleBill(db, in, context());
    const auto h = db.one(QStringLiteral("SELECT isFinish, GathTotal, Return, NoGath, GathName, ClassID, Total FROM XFMaster WHERE BNo = 'B1'"));
    QVERIFY(h);
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->money(QStringLiteral("GathTotal")), m("50"));
    QCOMPARE(h->money(QStringLiteral("Return")), m("12.5"));
    QCOMPARE(h->money(QStringLiteral("NoGath")), Money());
    QCOMPARE(h->text(QStringLiteral("GathName")), QStringLiteral("收银员"));
    QCOMPARE(h->integer(QStringLiteral("ClassID")), 7);
    QCOMPARE(h->money(QStringLiteral("Total")), m("37.5"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT PTotal FROM XFPayList WHERE PName = '现金'"))), m("50"));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")), 6);
}

void TstGathSettle::severalPayWays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 4, "25");
    db.exec(QStringLiteral("UPDATE B_PayWay SET Rate = 6.5 WHERE PName = '支票'"));   // a foreign money
    db.exec(QStringLiteral("DELETE FROM XFPayList"));
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QStringLiteral("银行卡"), m("35"));
    pay(in, QStringLiteral("支票"), m("10"));   // 65 in local money
    QCOMPARE(in.received, m("100"));
    SettleBill(db, in, context());
    const core::Rows rows = db.query(QStringLiteral("SELECT PName, PTotal FROM XFPayList WHERE PTotal <> 0 ORDER BY Aut_ID"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].money(QStringLiteral("PTotal")), m("35"));
    QCOMPARE(rows[1].money(QStringLiteral("PTotal")), m("65"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);   // one per way, made once
    EnsurePayRows(db, in.bill.header.Aut_ID);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);
}

void TstGathSettle::changeModes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("writtenOff");
    QTest::addColumn<bool>("balances");
    QTest::newRow("change, paid over") << 0 << "100" << "20" << "0" << true;
    QTest::newRow("change, paid short") << 0 << "70" << "0" << "0" << false;
    QTest::newRow("write-off, paid short") << 1 << "75.5" << "0" << "4.5" << true;
    QTest::newRow("write-off, paid over") << 1 << "90" << "0" << "0" << false;
    QTest::newRow("tip, paid over") << 2 << "88" << "8" << "0" << true;
    QTest::newRow("exact") << 0 << "80" << "0" << "0" << true;
}

void TstGathSettle::changeModes()
{
    QFETCH(int, type);
    QFETCH(QString, received);
    QFETCH(QString, change);
    QFETCH(QString, writtenOff);
    QFETCH(bool, balances);
    const Money due = m("80");
    const ChangeResult r = CalcChange(GathType(type), due, Money::parse(received));
    QCOMPARE(r.change, Money::parse(change));
    QCOMPARE(r.writtenOff, Money::parse(writtenOff));
    bool ok = true;
    try {
        CheckSettleBalance(due, Money::parse(received), r.change, r.writtenOff);
    } catch (const core::UserError& e) {
        ok = false;
        QCOMPARE(e.messageNumber(), QStringLiteral("1077"));
    }
    QCOMPARE(ok, balances);
}

void TstGathSettle::storedValueCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "100.3");
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 2, "20.1");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    in.header.V_ID = QStringLiteral("M01");
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("30"), QStringLiteral("M01"));
    pay(in, QStringLiteral("现金"), m("10.2"));
    SettleBill(db, in, context());
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = 'M01'"))), m("70.3"));
    const auto j = db.one(QStringLiteral("SELECT VIP, CMoney, YMoney, CZTT, XFID, M_ID FROM P_VIPMoney"));
    QVERIFY(j);
    QCOMPARE(j->money(QStringLiteral("CMoney")), m("-30"));
    QCOMPARE(j->money(QStringLiteral("YMoney")), m("70.3"));
    QCOMPARE(j->text(QStringLiteral("CZTT")), QStringLiteral("消费"));
    QCOMPARE(j->text(QStringLiteral("XFID")), QStringLiteral("B1"));
    QCOMPARE(j->text(QStringLiteral("M_ID")), QStringLiteral("20260305200000-1"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT Remark FROM XFPayList WHERE PName = '储值卡'")).toString(), QStringLiteral("M01"));
}

void TstGathSettle::storedValueNeverBelowZero()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "30");
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "50");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // The screen offered the balance it read; meanwhile the card was spent elsewhere.
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("30"), QStringLiteral("M01"));
    pay(in, QStringLiteral("现金"), m("20"));
    db.exec(QStringLiteral("UPDATE B_Client SET YMoney = 10"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, SettleBill(db, in, context()));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("10"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT isFinish FROM XFMaster")), 0);
}

void TstGathSettle::failureLeavesBillOpen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "100");
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 2, "20");
    db.exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver) "
                           "VALUES ('V1', '十元券', 10, :b, :e, 0, 0)"),
            {{":b", kNow.addDays(-1)}, {":e", kNow.addDays(1)}});
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    in.vouchers.append(*FindUsableVoucher(db, QStringLiteral("V1"), kNow.date()));
    in.bill.vouchers.append(m("10"));
    in.bill = core::CalcBill(in.bill, core::CheckoutOptions(), kNow);
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("30"), QStringLiteral("M01"));
    // The voucher is taken by another bill after the payment rows and the card are written.
    db.exec(QStringLiteral("UPDATE B_Ticket SET isUse = 1"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, SettleBill(db, in, context()));
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE PTotal <> 0")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFTicket")), 0);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("100"));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom")), 4);
}

void TstGathSettle::refusals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "10");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QStringLiteral("现金"), m("10"));
    SettleContext noRight = context();
    noRight.boardMask = core::kRightBrowse | core::kRightPrint;   // may look, may not take payment
    try {
        SettleBill(db, in, noRight);
        QFAIL("settled without the right");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1064"));
    }
    QVERIFY_THROWS_EXCEPTION(core::UserError, CloseOnAccount(db, in, noRight));
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster")), 0);
}

void TstGathSettle::vouchers()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const auto add = [&](const char* tid, int fromDays, int toDays, int use, int over) {
        db.exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver) "
                               "VALUES (:t, '券', 20, :b, :e, :u, :o)"),
                {{":t", QString::fromLatin1(tid)}, {":b", kNow.addDays(fromDays)}, {":e", kNow.addDays(toDays)},
                 {":u", use}, {":o", over}});
    };
    add("OK", -3, 0, 0, 0);   // its last day
    add("USED", -3, 3, 1, 0);
    add("OVER", -3, 3, 0, 1);
    add("EARLY", 1, 3, 0, 0);
    add("LATE", -5, -1, 0, 0);
    QVERIFY(FindUsableVoucher(db, QStringLiteral("OK"), kNow.date()));
    for (const char* bad : {"USED", "OVER", "EARLY", "LATE", "NONE"})
        QVERIFY2(!FindUsableVoucher(db, QString::fromLatin1(bad), kNow.date()), bad);

    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "50");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    in.vouchers.append(*FindUsableVoucher(db, QStringLiteral("OK"), kNow.date()));
    in.bill.vouchers.append(m("20"));
    in.bill = core::CalcBill(in.bill, core::CheckoutOptions(), kNow);
    QCOMPARE(in.bill.header.Total, m("30"));
    pay(in, QStringLiteral("现金"), m("30"));
    SettleBill(db, in, context());
    QCOMPARE(count(db, QStringLiteral("SELECT isUse FROM B_Ticket WHERE TID = 'OK'")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT T_ID FROM XFTicket WHERE BNo = 'B1'")).toString(), QStringLiteral("OK"));
    QVERIFY(!FindUsableVoucher(db, QStringLiteral("OK"), kNow.date()));
}

void TstGathSettle::onAccount()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, isGZ, GZMoney, GZTotal) VALUES ('K1', '公司', 1, 1000, 900)"));
    const qint64 client = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = 'K1'")).toLongLong();
    db.exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, GType, IMoney, OMoney, SMoney) VALUES (:c, '期初', 900, 0, 900)"),
            {{":c", client}});
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "150");
    addBill(db, QStringLiteral("A2"), QStringLiteral("B2"), 1, "100");

    SettleInput none = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, CloseOnAccount(db, none, context()));   // no customer

    SettleInput over = none;
    over.header.CAut_ID = client;
    try {
        CloseOnAccount(db, over, context());
        QFAIL("over the credit limit");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1099"));
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")), 0);

    SettleInput fits = prepare(db, QStringLiteral("B2"), QStringLiteral("A2"));
    fits.header.CAut_ID = client;
    fits.header.C_Name = QStringLiteral("公司");
    CloseOnAccount(db, fits, context());
    const auto h = db.one(QStringLiteral("SELECT isFinish, isGD, GathTotal, GathName, ClassID FROM XFMaster WHERE BNo = 'B2'"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->integer(QStringLiteral("isGD")), 1);
    QCOMPARE(h->money(QStringLiteral("GathTotal")), Money());
    QCOMPARE(h->text(QStringLiteral("GathName")), QStringLiteral("收银员"));
    QCOMPARE(h->integer(QStringLiteral("ClassID")), 7);
    const auto g = db.one(QStringLiteral("SELECT GType, IMoney, SMoney, GMan, BNo FROM C_GuaZhang ORDER BY Aut_ID DESC"));
    QCOMPARE(g->text(QStringLiteral("GType")), QStringLiteral("挂账"));
    QCOMPARE(g->money(QStringLiteral("IMoney")), m("100"));
    QCOMPARE(g->money(QStringLiteral("SMoney")), m("1000"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT GZTotal FROM B_Client"))), m("1000"));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A2'")), 6);
    // A second close of the same bill finds it closed.
    QVERIFY_THROWS_EXCEPTION(core::UserError, CloseOnAccount(db, fits, context()));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")), 2);
}

void TstGathSettle::memberTotals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "0");
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (30, 1)"));
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRuleDetail (disFAAut_ID, Record) VALUES (9, 1)"));
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "40");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    in.header.V_ID = QStringLiteral("M01");
    pay(in, QStringLiteral("现金"), m("40"));
    SettleBill(db, in, context());
    const auto c = db.one(QStringLiteral("SELECT XFTotal, RecordTotal, disFAAut_ID, ZhXFDate FROM B_Client"));
    QCOMPARE(c->money(QStringLiteral("XFTotal")), m("40"));
    QCOMPARE(c->money(QStringLiteral("RecordTotal")), m("1.3333"));
    QCOMPARE(c->integer(QStringLiteral("disFAAut_ID")), 9);
    QCOMPARE(c->dateTime(QStringLiteral("ZhXFDate")), kNow);
}

void TstGathSettle::clearRoomFreesTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "10");
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES ('A2', 4, 'B1')"));
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, 'B1', 'A2')"), {{":id", bill}});
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QStringLiteral("现金"), m("10"));
    SettleContext ctx = context();
    ctx.clearRoom = true;
    SettleBill(db, in, ctx);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE iType = 1 AND COALESCE(BNo, '') = ''")), 2);
}

void TstGathSettle::chainPostsOnceAndReverses()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    TestCatalog server(engine);
    Db& db = cat.db();
    addMember(server.db(), QStringLiteral("M01"), "100");
    addMember(db, QStringLiteral("M01"), "0");
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "40");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("40"), QStringLiteral("M01"));
    SettleContext ctx = context();
    ctx.cardServer = &server.db();
    ctx.branchName = QStringLiteral("分店");
    ctx.branchId = QStringLiteral("F1");

    // The local save fails after the card server took the payment: it is given back.
    db.exec(QStringLiteral("INSERT INTO B_Ticket (TID, Money, BeginDate, EndDate, isUse, isOver) VALUES ('V1', 0, :d, :d, 1, 0)"),
            {{":d", kNow}});
    SettleInput failing = in;
    failing.vouchers.append(BillVoucher{QStringLiteral("V1"), QString(), Money()});
    try {
        SettleBill(db, failing, ctx);
        QFAIL("settled with a used voucher");
    } catch (const core::UserError& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("已退回")));
    }
    QCOMPARE(count(server.db(), QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("100"));
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster")), 0);

    // A row of an earlier attempt that did reach the server is not posted twice.
    server.db().exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, M_ID, CZTT, CMoney, XFID) VALUES ('M01', 'B1@1', '消费', -40, 'B1')"));
    server.db().exec(QStringLiteral("UPDATE B_Client SET YMoney = 60"));
    SettleBill(db, in, ctx);
    QCOMPARE(count(server.db(), QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE XFID = 'B1'")), 1);
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("60"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);   // the journal lives on the server
    QCOMPARE(count(db, QStringLiteral("SELECT isFinish FROM XFMaster")), 1);
}

void TstGathSettle::typedMemberNeedsPin_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("pinSetting");
    QTest::addColumn<QString>("typedPin");   // empty: the PIN dialog is left without a PIN
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("allowed");
    for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        const auto row = [&](const char* name) {
            return &(QTest::newRow(testsupport::engineRowName(engine, QString::fromUtf8(name)).toUtf8().constData()) << engine);
        };
        *row("no pin setting") << false << QString() << false << true;
        *row("right pin") << true << QStringLiteral("4321") << true << true;
        *row("wrong pin") << true << QStringLiteral("1111") << true << false;
        *row("no pin given") << true << QString() << true << false;
    }
}

// The typed card number is no proof of the card: with the PIN setting on, the member's own
// PIN is asked (and checked against its hash) before the member may be attached.
void TstGathSettle::typedMemberNeedsPin()
{
    QFETCH(QString, engine);
    QFETCH(bool, pinSetting);
    QFETCH(QString, typedPin);
    QFETCH(bool, asked);
    QFETCH(bool, allowed);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("V7"), "0");
    addMember(db, QStringLiteral("V8"), "0");
    db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = :p WHERE C_ID = 'V7'"), {{":p", core::hashPassword(QStringLiteral("4321"))}});
    db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = :p WHERE C_ID = 'V8'"), {{":p", core::hashPassword(QStringLiteral("1111"))}});
    db.exec(QStringLiteral("UPDATE P_VIPSet SET isUMIMa = :on"), {{":on", pinSetting ? 1 : 0}});
    const MemberRow member = FindMemberByCardNo(db, QStringLiteral("V7"));
    bool wasAsked = false;
    const bool ok = TypedMemberAllowed(db, member, [&](const core::PinCheck& check) {
        wasAsked = true;
        return !typedPin.isEmpty() && check(typedPin);
    });
    QCOMPARE(wasAsked, asked);
    QCOMPARE(ok, allowed);
}

void TstGathSettle::drawerDevice_data()
{
    QTest::addColumn<QString>("setting");    // "@" stands for the recording file
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("opened");
    const bool printer = QFile::exists(QStringLiteral("/dev/usb/lp0"));
    QTest::newRow("unset: the first USB printer") << QString() << QStringLiteral("/dev/usb/lp0") << printer;
    QTest::newRow("blank: the first USB printer") << QStringLiteral("  ") << QStringLiteral("/dev/usb/lp0") << printer;
    QTest::newRow("recording file") << QStringLiteral("@") << QStringLiteral("@") << true;
    QTest::newRow("missing device") << QStringLiteral("/nonexistent/lp9") << QStringLiteral("/nonexistent/lp9") << false;
}

// The pulse goes to the device the setting names, the first USB printer when it names none;
// a device that is not there is refused with its name, and nothing is created in its place.
void TstGathSettle::drawerDevice()
{
    QFETCH(QString, setting);
    QFETCH(QString, device);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("lp"));
    if (setting == QLatin1String("@")) {
        QFile f(recording);
        QVERIFY(f.open(QIODevice::WriteOnly));
        setting = device = recording;
    }
    QCOMPARE(DrawerDevice(setting), device);
    if (device == QLatin1String("/dev/usb/lp0") && opened)
        QSKIP("a real printer is attached: no pulse is sent to it from a test");
    core::SysOption option;
    option.OpenBox = QStringLiteral("有钱箱接打印机");
    if (opened) {
        OpenCashDrawer(option, DrawerDevice(setting));
        QFile f(recording);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), platform::drawerPulse());
        return;
    }
    try {
        OpenCashDrawer(option, DrawerDevice(setting));
        QFAIL("an absent device was taken");
    } catch (const core::UserError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("无法打开数据端口:") + device);
    }
    QVERIFY(!QFile::exists(device));
}

void TstGathSettle::itemDiscountFactor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("factor");   // empty: refused
    QTest::newRow("empty") << "" << "1";
    QTest::newRow("eight tenths") << "0.8" << "0.8";
    QTest::newRow("above one") << "1.5" << "1";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("negative") << "-0.5" << "";
    QTest::newRow("text") << "abc" << "";
}

void TstGathSettle::itemDiscountFactor()
{
    QFETCH(QString, typed);
    QFETCH(QString, factor);
    if (factor.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(core::UserError, ItemDiscountFactor(typed));
        return;
    }
    QCOMPARE(ItemDiscountFactor(typed), Money::parse(factor));
}

void TstGathSettle::twoConnectionsOneBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 2, "10");
    auto other = cat.openAnother();
    SettleInput here = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    SettleInput there = prepare(*other, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(here, QStringLiteral("现金"), m("20"));
    pay(there, QStringLiteral("银行卡"), m("20"));
    SettleBill(db, here, context());
    QVERIFY_THROWS_EXCEPTION(core::UserError, SettleBill(*other, there, context()));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(PTotal) FROM XFPayList"))), m("20"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT PName FROM XFPayList WHERE PTotal <> 0")).toString(), QStringLiteral("现金"));
}

void TstGathSettle::twoProcessesOneBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("T-B1"), QStringLiteral("B1"), 2, "10");
    const QStringList args{QString::fromLatin1(kSettleMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart()), QStringLiteral("B1")};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(PTotal) FROM XFPayList"))), m("20"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);
}

void TstGathSettle::fourProcessesOneCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "100");
    for (int i = 0; i < 4; ++i)
        addBill(db, QStringLiteral("T-B%1").arg(i), QStringLiteral("B%1").arg(i), 1, "30");
    const QString startAt = QString::number(testsupport::raceStart());
    QList<QStringList> stations;
    for (int i = 0; i < 4; ++i)
        stations << QStringList{QString::fromLatin1(kSettleMode), engine, testsupport::catalogLocation(cat), startAt,
                                QStringLiteral("B%1").arg(i), QStringLiteral("M01")};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.won, 3);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("10"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 3);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")), 3);
}

int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], kSettleMode) == 0)
        return settleStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstGathSettle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gath_settle.moc"
