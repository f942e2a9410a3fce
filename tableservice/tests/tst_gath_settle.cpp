/*
 * Exercises the closing of a restaurant bill against a real catalog per engine: payment in cash,
 * by several ways, by stored-value card, with vouchers or on a customer's account, and the
 * refusals that must leave the bill open. The usual path is addBill for the rows, prepare for what
 * a screen would hold, pay for the amounts, then settleBill or closeOnAccount, after which the
 * database is read back. That order matters, because prepare takes a snapshot and a change made
 * after it plays another station. Races between processes are run by starting stations whose
 * command line main recognises; they report won, refused or failed by exit code, and the tests
 * compare the tally with the rows left behind.
 */
#include "tableservice/logic/Checkout.h"
#include "core/logic/BillCalc.h"
#include "core/logic/Errors.h"
#include "platform/logic/CashDrawer.h"
#include "tableservice/logic/CashBox.h"
#include "core/logic/Rights.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/logic/Vouchers.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>
#include <vector>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

// Literals go in as text and not as doubles, so an amount such as 12.5 or 1.3333 is compared as
// exactly the decimal written in the test.
Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
// One fixed moment serves the calculation, the settle and the fixtures' dates. Expected values
// depend on it, for instance the journal number 20260305200000-1 in storedValueCard, so changing
// it means changing them too.
const QDateTime kNow(QDate(2026, 3, 5), QTime(20, 0));
// These three words are compared with argv[1] in main, where they turn the process into a station
// instead of a test run. The tests put the same constants first in the argument lists they give to
// runStations.
constexpr char kSettleMode[] = "--settle-station";
constexpr char kOrderMode[] = "--order-station";
constexpr char kChainKillMode[] = "--chain-kill-station";
using testsupport::StationFailed;
using testsupport::StationRefused;
using testsupport::StationWon;

// Takes the lowest key of a table as the default way or plan of a new bill. The table name is
// pasted into the SQL because a name cannot be a bound parameter, so pass literals here. An empty
// table gives NULL, which turns into 0.
qint64 defaultOf(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// Reads the first value of a query as an int, so it serves for a single column such as iType or
// isFinish as well as for COUNT(*). NULL also comes out as 0, which is why checks for an open bill
// can't tell NULL from 0 by it.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// The assertions on ClassID spell this number out as 7, in cashWithChange and onAccount; change
// them together with it.
constexpr int kShift = 7;

// The cashier's shift, open, that the settles book into.
void ensureOpenShift(Db& db)
{
    // addBill calls this for each bill, and several tests add two or four, so the insert has to be
    // skipped when the shift is already there. The shift begins two hours before kNow, ahead of
    // the bills, which are dated one hour before it.
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM S_PosClass WHERE Aut_ID = :id"), {{":id", kShift}}) == 0)
        db.exec(QStringLiteral("INSERT INTO S_PosClass (Aut_ID, ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                               "VALUES (:id, '早班', 1, '收银员', 'P1', :b, 0, 0)"),
                {{":id", kShift}, {":b", kNow.addSecs(-7200)}});
}

// A bill at its table: `lines` dishes of `price` each, one of each, table state 4.
qint64 addBill(Db& db, const QString& rid, const QString& bno, int lines, const char* price)
{
    // The shift must exist before a settle, since context() names it as the one that receives the
    // takings and the close reads it again.
    ensureOpenShift(db);
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, 4, :b)"), {{":r", rid}, {":b", bno}});
    // RETURNING hands back the new key, which the table link and the dish lines below need.
    // isFinish 0 makes the bill open, and Pay 0 means that no deposit has been taken yet.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay) "
                       "VALUES (:b, :r, :x, 2, 0, :way, :fa, 0) RETURNING Aut_ID"),
        {{":b", bno}, {":r", rid}, {":x", kNow.addSecs(-3600)}, {":way", defaultOf(db, "B_XF")}, {":fa", defaultOf(db, "disFA")}});
    // Links the bill to its table. clearRoomFreesTables adds a second such row to spread one bill
    // over two tables.
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, :b, :r)"),
            {{":id", bill}, {":b", bno}, {":r", rid}});
    // Dishes are numbered from 1000 upwards, so a test can address the first line as 1000, while
    // dishes ordered later use 2000 and don't collide. Line totals are left unset here; the
    // calculation works from price and amount, as with 3 lines of 12.5 giving 37.5.
    for (int i = 0; i < lines; ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                               "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:id, :d, :p, :p, :p, 1, 1, 0, 0, 0, 0, 0)"),
                {{":id", bill}, {":d", 1000 + i}, {":p", QVariant::fromValue(m(price))}});
    return bill;
}

// The card number differs from the member number: M01 gets CARD-M01. The running totals start at
// 0, so after one settle they hold just what that settle added.
void addMember(Db& db, const QString& cid, const char* balance)
{
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, XFTotal, RecordTotal, GZTotal) "
                           "VALUES (:c, :n, :cc, :y, 0, 0, 0)"),
            {{":c", cid}, {":n", QStringLiteral("会员") + cid}, {":cc", QStringLiteral("CARD-") + cid}, {":y", QVariant::fromValue(m(balance))}});
}

// Gives a cashier whom the rights check does not restrict, an open shift and no card server. A
// test then changes the one field it is about, so a refusal can be traced to that field.
SettleContext context()
{
    SettleContext ctx;
    ctx.operatorId = QStringLiteral("1");
    ctx.operatorName = QStringLiteral("收银员");
    ctx.classId = kShift;
    ctx.boardMask = core::kUncontrolledMask;
    ctx.now = kNow;
    return ctx;
}

// What the screen has for the bill after it opened it and recalculated.
SettleInput prepare(Db& db, const QString& bno, const QString& rid)
{
    // This first load serves to find the bill's key and to fail early on an unknown number. The
    // bill used for the calculation is loaded again further down.
    const auto loaded = tableservice::loadCheckoutBill(db, bno);
    if (!loaded)
        throw core::UserError(QStringLiteral("no bill ") + bno);
    // The pay rows have to exist before the second load, because in.bill.payRows is the source of
    // the keys and rates that the input carries. With the order reversed, a new bill would give an
    // input without pay rows.
    ensurePayRows(db, loaded->header.Aut_ID);
    SettleInput in;
    in.bill = tableservice::CalcBill(*tableservice::loadCheckoutBill(db, bno), tableservice::CheckoutOptions(), kNow);
    in.calculatedAt = kNow;
    in.header.R_ID = rid;
    // Each row starts with nothing paid and no card, so ways that a test doesn't touch add nothing
    // to the sum received.
    for (const tableservice::CheckoutPayRow& p : in.bill.payRows)
        in.pays.append(SettlePay{p.Aut_ID, p.PName, p.Rate, Money(), Money(), QString()});
    return in;
}

// Enters an amount for one way of payment and works out the received sum and the change afresh. It
// can be called once per way, and calling it again for the same way replaces the amount. A name
// that matches no row changes no row and raises no error, so a misspelt way shows up later as a
// bill that does not balance.
void pay(SettleInput& in, const QString& way, Money amount, const QString& card = {})
{
    for (SettlePay& p : in.pays)
        if (p.PName == way) {
            p.YTotal = amount;
            // The typed amount is in the way's own money and PTotal in local money: 10 at a rate
            // of 6.5 becomes 65. settleBill refuses a row where the two disagree, as payRowChecks
            // shows.
            p.PTotal = core::mulHalfEven(amount, p.Rate);
            p.Remark = card;
        }
    // Summed over the whole list and not added to, so that repeated calls don't count a row twice.
    // After 35 by bank card and 65 from the cheque row it holds 100.
    in.received = Money();
    for (const SettlePay& p : in.pays)
        in.received += p.PTotal;
    // The outcome depends on gathType, so a test that wants a write-off must set it before calling
    // pay.
    const ChangeResult r = CalcChange(in.header.gathType, in.bill.header.Total, in.received);
    in.change = r.change;
    in.writtenOff = r.writtenOff;
}

// Plays one cashier in a process of its own. The arguments after the mode are the engine, the
// catalog's location, the common start time, the bill number and, if given, the member whose card
// pays; without a card the bill is paid in cash. The result travels back as the exit code.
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
        // The table is expected to be named T- plus the bill number, so tests that start this
        // station create their bills at tables such as T-B1.
        SettleInput in = prepare(*db, bno, QStringLiteral("T-") + bno);
        if (card.isEmpty())
            pay(in, QStringLiteral("现金"), in.bill.header.Total);
        else
            pay(in, QString::fromUtf8(kStoredValuePayWay), in.bill.header.Total, card);
        // Loading, calculating and filling in the payment are done before the wait. Every station
        // so holds an amount read before the race, and what collides is the settle itself and not
        // the slower opening of the database.
        testsupport::waitForRace(startAt);
        // The inner try covers the settle alone, so a refusal there counts as the expected loss of
        // a race. The same error while preparing goes to the outer handler and counts as a failed
        // station.
        try {
            settleBill(*db, in, context());
            return StationWon;
        } catch (const core::UserError&) {
            return StationRefused;
        }
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return StationFailed;
    }
}

// Orders one more dish of 55 on the bill the way every save of a bill does: the bill's lock
// first, then the line; a bill closed meanwhile refuses the order.
int orderStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const qint64 startAt = QByteArray(argv[4]).toLongLong();
        // The key is looked up before the wait, so that the race begins with the lock and not with
        // a search.
        const qint64 bill = db->scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = :b"),
                                       {{":b", QString::fromLocal8Bit(argv[5])}}).toLongLong();
        testsupport::waitForRace(startAt);
        try {
            // The lock and the insert share one transaction. If the lock were released before the
            // line is written, a settle could slip in between and close the bill without charging
            // the dish.
            core::Transaction tx(*db);
            lockOpenBill(*db, bill);
            // Unlike the lines of addBill, this one comes with its Total of 55, because nothing
            // recalculates the bill after a won order and eightProcessesOrderAndSettle sums the
            // stored line totals.
            db->exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                                    "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice, YTotal, Total) "
                                    "VALUES (:id, 2000, 55, 55, 55, 1, 1, 0, 0, 0, 0, 0, 55, 55)"),
                     {{":id", bill}});
            tx.commit();
            return StationWon;
        } catch (const core::UserError&) {
            return StationRefused;
        }
    } catch (const std::exception& e) {
        qWarning("order station: %s", e.what());
        return StationFailed;
    }
}

// Pays the bill B1 by the card M01 in chain mode and is killed once the card server holds
// the debit, before anything is saved here.
int chainKillStation(int argc, char** argv)
{
    // Takes two catalog locations, the branch's own and the one that plays the card server. Bill,
    // table and card are fixed, so the calling test must have created B1 at A1 and member M01.
    QCoreApplication app(argc, argv);
    try {
        const QString engine = QString::fromLocal8Bit(argv[2]);
        auto db = testsupport::openCatalogAt(engine, QString::fromLocal8Bit(argv[3]));
        auto server = testsupport::openCatalogAt(engine, QString::fromLocal8Bit(argv[4]));
        SettleInput in = prepare(*db, QStringLiteral("B1"), QStringLiteral("A1"));
        pay(in, QString::fromUtf8(kStoredValuePayWay), in.bill.header.Total, QStringLiteral("M01"));
        SettleContext ctx = context();
        ctx.cardServer = server.get();
        // SIGKILL can't be caught, so no handler or destructor runs and the local database is left
        // as a crash would leave it. The hook is called after the server has taken the money,
        // which is the moment the test is after.
        ctx.cardServerPosted = [] { std::raise(SIGKILL); };
        settleBill(*db, in, ctx);
        // Reached only if the hook did not end the process. The parent expects one failed station,
        // so a won result here makes its test fail.
        return StationWon;
    } catch (const std::exception& e) {
        qWarning("chain station: %s", e.what());
        return StationFailed;
    }
}

} // namespace

// Qt Test runs the private slots in turn and calls each one once per row of the _data slot of the
// same name. Test functions that need a database build a new TestCatalog for each row, so no row
// depends on what another left behind.
class TstGathSettle : public QObject
{
    Q_OBJECT
private slots:
    // engineRows supplies the engine column that the test fetches. Tests with further columns
    // define their _data function below and add that column themselves.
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
    void frontDeskSettle_data();
    void frontDeskSettle();
    void refinishTables_data() { testsupport::engineRows(); }
    void refinishTables();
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
    void drawerDeviceSetting_data();
    void drawerDeviceSetting();
    void itemDiscountFactors_data();
    void itemDiscountFactors();
    void twoConnectionsOneBill_data() { testsupport::engineRows(); }
    void twoConnectionsOneBill();
    void twoProcessesOneBill_data() { testsupport::engineRows(); }
    void twoProcessesOneBill();
    void fourProcessesOneCard_data() { testsupport::engineRows(); }
    void fourProcessesOneCard();
    void staleTotalRefused_data();
    void staleTotalRefused();
    void eightProcessesOrderAndSettle_data() { testsupport::engineRows(); }
    void eightProcessesOrderAndSettle();
    void payRowChecks_data();
    void payRowChecks();
    void writeOffNeedsApproval_data() { testsupport::engineRows(); }
    void writeOffNeedsApproval();
    void shiftReread_data();
    void shiftReread();
    void longOperatorName_data() { testsupport::engineRows(); }
    void longOperatorName();
    void chainPendingDebitSurvivesKill_data();
    void chainPendingDebitSurvivesKill();
};

// Three dishes of 12.5 make 37.5, and 50 in cash gives 12.5 back. The bill and the pay row both
// keep the 50 handed over, with the change in a column of its own, so the takings are GathTotal
// less Return.
void TstGathSettle::cashWithChange()
{
    QFETCH(QString, engine);
    // The skip stands before the catalog is made, so nothing is opened for an engine that this run
    // leaves out.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 3, "12.5");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    QCOMPARE(in.bill.header.Total, m("37.5"));
    pay(in, QStringLiteral("现金"), m("50"));
    QCOMPARE(in.change, m("12.5"));
    settleBill(db, in, context());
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
    // A settled table goes from state 4 to 6 and is not free yet; it takes the clearRoom setting
    // to bring it to 1, as clearRoomFreesTables shows.
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")), 6);
}

void TstGathSettle::frontDeskSettle_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("posRight");
    QTest::addColumn<QString>("refusal");   // empty: settled
    // Each call of row starts a test row for the current engine with the engine column already
    // filled, so the values streamed after it begin with the second column.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("payment bit") << (core::kPosRightLogin | core::kPosRightPay) << "";
        row("front-desk bit only") << core::kPosRightLogin << kNoPaymentRight;
    });
}

// The front desk's close repeats the front desk's own recalculation: rounded to the yuan,
// 98.60 is 99 and a voucher of 10.50 leaves 88.50 (the back office's would round again and
// call the bill changed). Its right is the PosRight payment bit, whatever the board mask.
void TstGathSettle::frontDeskSettle()
{
    QFETCH(QString, engine);
    QFETCH(int, posRight);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "98.6");
    db.exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, isUse, isOver) VALUES ('T1', '代金券', 10.5, 0, 0)"));
    // As in prepare, this load only gives the key for the pay rows, and the bill is loaded once
    // more after they exist. The front desk's variant is named in both loads, in the calculation
    // and in the context, because all of them have to follow the same rules.
    const auto loaded = tableservice::loadCheckoutBill(db, QStringLiteral("B1"), tableservice::CheckoutCopy::TableFrontDesk);
    QVERIFY(loaded);
    ensurePayRows(db, loaded->header.Aut_ID);
    tableservice::CheckoutOptions opts;
    opts.moLinMode = core::roundingMode(QStringLiteral("四舍五入到元"));
    SettleInput in;
    in.bill = *tableservice::loadCheckoutBill(db, QStringLiteral("B1"), tableservice::CheckoutCopy::TableFrontDesk);
    // A voucher is entered in two places: its value in the bill, where it lowers the total, and
    // the voucher itself in the input, where the settle marks it used. Leaving out either one
    // would make the two disagree.
    in.bill.vouchers << m("10.5");
    in.bill = tableservice::CalcBill(in.bill, opts, kNow, tableservice::CheckoutCopy::TableFrontDesk);
    QCOMPARE(in.bill.header.Total, m("88.5"));
    in.vouchers << tableservice::BillVoucher{QStringLiteral("T1"), QStringLiteral("代金券"), m("10.5")};
    in.calculatedAt = kNow;
    in.header.R_ID = QStringLiteral("A1");
    for (const tableservice::CheckoutPayRow& p : in.bill.payRows)
        in.pays.append(SettlePay{p.Aut_ID, p.PName, p.Rate, Money(), Money(), QString()});
    pay(in, QStringLiteral("现金"), m("88.5"));
    SettleContext ctx = context();
    // With an empty board mask, the settled row proves that the payment bit of posRight is enough
    // on the front desk's path.
    ctx.boardMask = 0;
    // The settle recalculates the bill, so it needs the same rounding mode as the calculation
    // above. With default options its total could differ from the 88.5 on the screen and the bill
    // would be taken as changed.
    ctx.options = opts;
    ctx.copy = tableservice::CheckoutCopy::TableFrontDesk;
    ctx.posRight = posRight;
    // The refusal is compared by its full text, so another error, such as a changed total, can't
    // pass for the missing right.
    if (!refusal.isEmpty()) {
        try {
            settleBill(db, in, ctx);
            QFAIL("settled without the payment bit");
        } catch (const core::UserError& e) {
            QCOMPARE(e.text(), refusal);
        }
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")), 0);
        return;
    }
    settleBill(db, in, ctx);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT Total FROM XFMaster WHERE BNo = 'B1' AND isFinish = 1"))),
             m("88.5"));
    QCOMPARE(count(db, QStringLiteral("SELECT isUse FROM B_Ticket WHERE TID = 'T1'")), 1);
}

// The checkout's hidden "重新计算" finishes a closed bill's tables again and leaves an open
// bill's alone.
void TstGathSettle::refinishTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "10");
    // The bill is still open here, so the call reports false and the table stays in state 4.
    QVERIFY(!tableservice::refinishTables(db, QStringLiteral("B1"), false));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")), 4);
    // Sets the flag directly and not through a settle, which leaves the table in state 4: a closed
    // bill whose table was never finished, the situation this function repairs.
    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B1'"));
    QVERIFY(tableservice::refinishTables(db, QStringLiteral("B1"), false));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")), 6);
    // The last argument chooses between a settled table, state 6, and a cleared one, state 1. It
    // works on a table that has already been finished once.
    QVERIFY(tableservice::refinishTables(db, QStringLiteral("B1"), true));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")), 1);
    QVERIFY(!tableservice::refinishTables(db, QStringLiteral("NONE"), true));
}

void TstGathSettle::severalPayWays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 4, "25");
    // The rate is changed before the pay rows are made. The rows are then deleted as well, so that
    // prepare creates them from the changed way and the input carries 6.5.
    db.exec(QStringLiteral("UPDATE B_PayWay SET Rate = 6.5 WHERE PName = '支票'"));   // a foreign money
    db.exec(QStringLiteral("DELETE FROM XFPayList"));
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // 35 by bank card and 10 by cheque at 6.5, which is 65, add up to the 100 due for 4 dishes of
    // 25.
    pay(in, QStringLiteral("银行卡"), m("35"));
    pay(in, QStringLiteral("支票"), m("10"));   // 65 in local money
    QCOMPARE(in.received, m("100"));
    settleBill(db, in, context());
    // Ordered by key, so the bank card's row is expected before the cheque's; the two amounts
    // below rely on it.
    const core::Rows rows = db.query(QStringLiteral("SELECT PName, PTotal FROM XFPayList WHERE PTotal <> 0 ORDER BY Aut_ID"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].money(QStringLiteral("PTotal")), m("35"));
    QCOMPARE(rows[1].money(QStringLiteral("PTotal")), m("65"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);   // one per way, made once
    // Calling it again must not add rows. Each opening of the checkout calls it, and a doubled row
    // would offer the same way of payment twice.
    ensurePayRows(db, in.bill.header.Aut_ID);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);
}

// The amount due is 80 in each row. The type column is the number behind GathType: 0 gives change,
// 1 writes the shortfall off and 2 keeps the surplus as a tip.
void TstGathSettle::changeModes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("writtenOff");
    QTest::addColumn<bool>("balances");
    QTest::newRow("change, paid over") << 0 << "100" << "20" << "0" << true;
    // The missing 10 is neither paid nor written off, so 70 against 80 must not balance.
    QTest::newRow("change, paid short") << 0 << "70" << "0" << "0" << false;
    // 75.5 received and 4.5 written off make up the 80.
    QTest::newRow("write-off, paid short") << 1 << "75.5" << "0" << "4.5" << true;
    // Writing off has no rule for a surplus: the extra 10 appears neither as change nor as a
    // write-off, and the sums don't meet.
    QTest::newRow("write-off, paid over") << 1 << "90" << "0" << "0" << false;
    // The surplus of 8 is reported in the change field here too, so 88 less 8 gives the 80 due.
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
        // Takes the results of CalcChange and checks them against the amounts. The rows fit one
        // equation: received, less change, plus what was written off, equals the amount due.
        checkSettleBalance(due, Money::parse(received), r.change, r.writtenOff);
    } catch (const core::UserError& e) {
        ok = false;
        // The number is checked as well, so that a refusal for another reason doesn't count as an
        // unbalanced payment.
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
    // The bill's member and the card that pays are separate entries. Here both are M01, but the
    // card is taken from the pay row's remark.
    in.header.V_ID = QStringLiteral("M01");
    // The bill is 40.2: 30 from the card and 10.2 in cash. The card's balance goes from 100.3 to
    // 70.3.
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("30"), QStringLiteral("M01"));
    pay(in, QStringLiteral("现金"), m("10.2"));
    settleBill(db, in, context());
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = 'M01'"))), m("70.3"));
    const auto j = db.one(QStringLiteral("SELECT VIP, CMoney, YMoney, CZTT, XFID, M_ID FROM P_VIPMoney"));
    QVERIFY(j);
    // Spending is journalled as a negative amount, next to the balance that remains after it.
    QCOMPARE(j->money(QStringLiteral("CMoney")), m("-30"));
    QCOMPARE(j->money(QStringLiteral("YMoney")), m("70.3"));
    QCOMPARE(j->text(QStringLiteral("CZTT")), QStringLiteral("消费"));
    QCOMPARE(j->text(QStringLiteral("XFID")), QStringLiteral("B1"));
    // Made of the time of the settle, down to the second, and a number, so it follows kNow.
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
    // The input was filled in while the balance was still 30. The settle has to check the 30
    // against the stored 10 and not against what the screen once read.
    db.exec(QStringLiteral("UPDATE B_Client SET YMoney = 10"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, settleBill(db, in, context()));
    // The balance stays at 10, with no journal row and the bill open: the 20 in cash isn't booked
    // without the card's part.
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
    // The voucher is looked up while it is still usable. Two dishes of 20 less the voucher's 10
    // leave 30, which the card pays in full, so the amounts balance and the voucher is the only
    // thing that can fail.
    in.vouchers.append(*findUsableVoucher(db, QStringLiteral("V1"), kNow.date()));
    in.bill.vouchers.append(m("10"));
    in.bill = tableservice::CalcBill(in.bill, tableservice::CheckoutOptions(), kNow);
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("30"), QStringLiteral("M01"));
    // The voucher is taken by another bill after the payment rows and the card are written.
    db.exec(QStringLiteral("UPDATE B_Ticket SET isUse = 1"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, settleBill(db, in, context()));
    // One check for each thing a settle writes: the bill, the pay rows, the card journal, the
    // voucher link, the balance and the table. A write that escaped the transaction would show up
    // in one of them.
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
    // The payment itself is complete and balanced, so the missing right is what stops it.
    pay(in, QStringLiteral("现金"), m("10"));
    SettleContext noRight = context();
    noRight.boardMask = core::kRightBrowse | core::kRightPrint;   // may look, may not take payment
    try {
        settleBill(db, in, noRight);
        QFAIL("settled without the right");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1064"));
    }
    // Closing on account ends a bill just as a settle does and must ask for the same right;
    // otherwise it would be a way to close a bill without it.
    QVERIFY_THROWS_EXCEPTION(core::UserError, closeOnAccount(db, in, noRight));
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster")), 0);
}

void TstGathSettle::vouchers()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Adds a voucher of 20 whose validity is given in days from kNow: -3 and 0 mean that it began
    // three days ago and ends today.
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
    QVERIFY(findUsableVoucher(db, QStringLiteral("OK"), kNow.date()));
    // One voucher for each ground of refusal, plus a number that does not exist. The last argument
    // of QVERIFY2 prints the number, since the loop alone wouldn't tell which one was accepted.
    for (const char* bad : {"USED", "OVER", "EARLY", "LATE", "NONE"})
        QVERIFY2(!findUsableVoucher(db, QString::fromLatin1(bad), kNow.date()), bad);

    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "50");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    in.vouchers.append(*findUsableVoucher(db, QStringLiteral("OK"), kNow.date()));
    in.bill.vouchers.append(m("20"));
    in.bill = tableservice::CalcBill(in.bill, tableservice::CheckoutOptions(), kNow);
    // The dish of 50 less the voucher of 20 leaves 30 to pay.
    QCOMPARE(in.bill.header.Total, m("30"));
    pay(in, QStringLiteral("现金"), m("30"));
    settleBill(db, in, context());
    QCOMPARE(count(db, QStringLiteral("SELECT isUse FROM B_Ticket WHERE TID = 'OK'")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT T_ID FROM XFTicket WHERE BNo = 'B1'")).toString(), QStringLiteral("OK"));
    // The settle has marked the voucher used, so the lookup that found it before now comes back
    // empty and it can't pay a second bill.
    QVERIFY(!findUsableVoucher(db, QStringLiteral("OK"), kNow.date()));
}

void TstGathSettle::onAccount()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The customer may owe 1000 and already owes 900, which leaves room for exactly 100. The bill
    // of 150 would reach 1050 and is refused; the one of 100 reaches 1000 and still fits, so the
    // limit itself is allowed.
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, isGZ, GZMoney, GZTotal) VALUES ('K1', '公司', 1, 1000, 900)"));
    const qint64 client = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = 'K1'")).toLongLong();
    // The opening entry carries the balance of 900 that the next journal row has to continue from.
    db.exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, GType, IMoney, OMoney, SMoney) VALUES (:c, '期初', 900, 0, 900)"),
            {{":c", client}});
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "150");
    addBill(db, QStringLiteral("A2"), QStringLiteral("B2"), 1, "100");

    SettleInput none = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, closeOnAccount(db, none, context()));   // no customer

    SettleInput over = none;
    over.header.CAut_ID = client;
    try {
        closeOnAccount(db, over, context());
        QFAIL("over the credit limit");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1099"));
    }
    // The one row is the opening entry, so the refused attempt has added nothing to the journal.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")), 0);

    SettleInput fits = prepare(db, QStringLiteral("B2"), QStringLiteral("A2"));
    fits.header.CAut_ID = client;
    fits.header.C_Name = QStringLiteral("公司");
    closeOnAccount(db, fits, context());
    const auto h = db.one(QStringLiteral("SELECT isFinish, isGD, GathTotal, GathName, ClassID FROM XFMaster WHERE BNo = 'B2'"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->integer(QStringLiteral("isGD")), 1);
    // Nothing was received, so GathTotal is 0 although the bill is finished. isGD is what marks it
    // as closed on account.
    QCOMPARE(h->money(QStringLiteral("GathTotal")), Money());
    QCOMPARE(h->text(QStringLiteral("GathName")), QStringLiteral("收银员"));
    QCOMPARE(h->integer(QStringLiteral("ClassID")), 7);
    // Descending by key puts the row just written first, ahead of the opening entry.
    const auto g = db.one(QStringLiteral("SELECT GType, IMoney, SMoney, GMan, BNo FROM C_GuaZhang ORDER BY Aut_ID DESC"));
    QCOMPARE(g->text(QStringLiteral("GType")), QStringLiteral("挂账"));
    QCOMPARE(g->money(QStringLiteral("IMoney")), m("100"));
    // The running balance, 900 and the new 100, must agree with the customer's GZTotal checked
    // below.
    QCOMPARE(g->money(QStringLiteral("SMoney")), m("1000"));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT GZTotal FROM B_Client"))), m("1000"));
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A2'")), 6);
    // A second close of the same bill finds it closed.
    QVERIFY_THROWS_EXCEPTION(core::UserError, closeOnAccount(db, fits, context()));
    // Still the opening entry and one charge: the refused second close did not book the 100 again.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")), 2);
}

void TstGathSettle::memberTotals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "0");
    // One point for each 30 spent, so 40 earns 1.3333, kept to four decimals. The second rule
    // moves a member with at least 1 point to discount plan 9, which this single bill already
    // reaches.
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (30, 1)"));
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRuleDetail (disFAAut_ID, Record) VALUES (9, 1)"));
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "40");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    in.header.V_ID = QStringLiteral("M01");
    pay(in, QStringLiteral("现金"), m("40"));
    settleBill(db, in, context());
    const auto c = db.one(QStringLiteral("SELECT XFTotal, RecordTotal, disFAAut_ID, ZhXFDate FROM B_Client"));
    QCOMPARE(c->money(QStringLiteral("XFTotal")), m("40"));
    QCOMPARE(c->money(QStringLiteral("RecordTotal")), m("1.3333"));
    // The new plan is set by the same settle that earned the points, with no further step.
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
    // Puts the same bill at a second table. Both the table's own row and its link to the bill are
    // needed, as addBill writes them for the first one.
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES ('A2', 4, 'B1')"));
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, 'B1', 'A2')"), {{":id", bill}});
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QStringLiteral("现金"), m("10"));
    SettleContext ctx = context();
    ctx.clearRoom = true;
    settleBill(db, in, ctx);
    // Both tables must be back in state 1 without a bill number. Handling just the table named in
    // the input would give 1 here.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE iType = 1 AND COALESCE(BNo, '') = ''")), 2);
}

void TstGathSettle::chainPostsOnceAndReverses()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    // A second catalog plays the card server. The member has 100 there and 0 in the local one, so
    // a settle that charged the local balance would be refused.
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
    // The voucher is worth 0, so it changes neither the total nor the balance of the payment. It
    // is already used, which makes the local save fail after the server has taken its 40.
    SettleInput failing = in;
    failing.vouchers.append(BillVoucher{QStringLiteral("V1"), QString(), Money()});
    try {
        settleBill(db, failing, ctx);
        QFAIL("settled with a used voucher");
    } catch (const core::UserError& e) {
        // The cashier has to learn that the card was credited again, so the message is checked for
        // the words saying so.
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("已退回")));
    }
    // The reversal removes the server's journal row and restores the balance to 100; no pair of
    // opposite entries is left behind.
    QCOMPARE(count(server.db(), QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("100"));
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster")), 0);

    // A row of an earlier attempt that did reach the server is not posted twice.
    server.db().exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, M_ID, CZTT, CMoney, XFID) VALUES ('M01', 'B1@1', '消费', -40, 'B1')"));
    // Brings the balance in line with the row just added: 100 less the 40 already taken. A second
    // posting would bring it down to 20.
    server.db().exec(QStringLiteral("UPDATE B_Client SET YMoney = 60"));
    settleBill(db, in, ctx);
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
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // With the setting off, the member is attached without a question, so asked is false and
        // allowed is true.
        row("no pin setting") << false << QString() << false << true;
        row("right pin") << true << QStringLiteral("4321") << true << true;
        row("wrong pin") << true << QStringLiteral("1111") << true << false;
        row("no pin given") << true << QString() << true << false;
    });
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
    db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = :p WHERE C_ID = 'V7'"), {{":p", testsupport::fixtureHash(QStringLiteral("4321"))}});
    // V8's PIN is the very one typed in the wrong pin row. A check that accepted any member's PIN,
    // and not V7's own, would let that row pass and fail the test.
    db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = :p WHERE C_ID = 'V8'"), {{":p", testsupport::fixtureHash(QStringLiteral("1111"))}});
    db.exec(QStringLiteral("UPDATE P_VIPSet SET isUMIMa = :on"), {{":on", pinSetting ? 1 : 0}});
    const MemberRow member = findMemberByCardNo(db, QStringLiteral("V7"));
    bool wasAsked = false;
    // The callback stands in for the PIN dialog: it is given the check to run on what was typed
    // and returns whether the member may go on.
    const bool ok = typedMemberAllowed(db, member, [&](const core::PinCheck& check) {
        wasAsked = true;
        // An empty entry means the dialog was left. It returns false before the check is called,
        // so no empty PIN is compared with a hash.
        return !typedPin.isEmpty() && check(typedPin);
    });
    QCOMPARE(wasAsked, asked);
    QCOMPARE(ok, allowed);
}

void TstGathSettle::drawerDeviceSetting_data()
{
    QTest::addColumn<QString>("setting");    // "@" stands for the recording file
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("opened");
    // Whether the default device can be opened depends on the machine running the test, so the two
    // rows that fall back to it take their expected result from here.
    const bool printer = QFile::exists(QStringLiteral("/dev/usb/lp0"));
    QTest::newRow("unset: the first USB printer") << QString() << QStringLiteral("/dev/usb/lp0") << printer;
    QTest::newRow("blank: the first USB printer") << QStringLiteral("  ") << QStringLiteral("/dev/usb/lp0") << printer;
    QTest::newRow("recording file") << QStringLiteral("@") << QStringLiteral("@") << true;
    QTest::newRow("missing device") << QStringLiteral("/nonexistent/lp9") << QStringLiteral("/nonexistent/lp9") << false;
}

// The pulse goes to the device the setting names, the first USB printer when it names none;
// a device that is not there is refused with its name, and nothing is created in its place.
void TstGathSettle::drawerDeviceSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, device);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("lp"));
    // The temporary path is not known when the rows are built, so the mark is replaced here. The
    // file is created first because a missing device is refused; it closes at the end of this
    // block, before the pulse is written.
    if (setting == QLatin1String("@")) {
        QFile f(recording);
        QVERIFY(f.open(QIODevice::WriteOnly));
        setting = device = recording;
    }
    QCOMPARE(drawerDevice(setting), device);
    // Without a printer the same rows go on and check the refusal instead.
    if (device == QLatin1String("/dev/usb/lp0") && opened)
        QSKIP("a real printer is attached: no pulse is sent to it from a test");
    core::SysOption option;
    option.OpenBox = QStringLiteral("有钱箱接打印机");
    if (opened) {
        OpenCashDrawer(option, drawerDevice(setting));
        QFile f(recording);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole content is compared, so extra bytes before or after the pulse would fail too.
        QCOMPARE(f.readAll(), platform::drawerPulse());
        return;
    }
    try {
        OpenCashDrawer(option, drawerDevice(setting));
        QFAIL("an absent device was taken");
    } catch (const core::UserError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("无法打开数据端口:") + device);
    }
    // Opening a path for writing commonly creates the file. If that happened here, a missing
    // printer would turn into a plain file that swallows the pulses, and the drawer would stay
    // shut without an error.
    QVERIFY(!QFile::exists(device));
}

// No discount typed counts as factor 1, and a factor above 1 is cut to 1, so an item can't become
// dearer. Zero, negative numbers and text are refused and not turned into a default.
void TstGathSettle::itemDiscountFactors_data()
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

void TstGathSettle::itemDiscountFactors()
{
    QFETCH(QString, typed);
    QFETCH(QString, factor);
    if (factor.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(core::UserError, itemDiscountFactor(typed));
        return;
    }
    QCOMPARE(itemDiscountFactor(typed), Money::parse(factor));
}

void TstGathSettle::twoConnectionsOneBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 2, "10");
    auto other = cat.openAnother();
    // Both inputs are prepared while the bill is open, so each is valid by itself. Whoever settles
    // second has to find out from the database that the bill is closed.
    SettleInput here = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    SettleInput there = prepare(*other, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(here, QStringLiteral("现金"), m("20"));
    pay(there, QStringLiteral("银行卡"), m("20"));
    settleBill(db, here, context());
    QVERIFY_THROWS_EXCEPTION(core::UserError, settleBill(*other, there, context()));
    // The sum is 20 and not 40, and the row with money is the cash one: the refused settle has
    // neither added its amount nor overwritten the first.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(PTotal) FROM XFPayList"))), m("20"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT PName FROM XFPayList WHERE PTotal <> 0")).toString(), QStringLiteral("现金"));
}

void TstGathSettle::twoProcessesOneBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The table is called T-B1 because settleStation builds the table's name from the bill number.
    addBill(db, QStringLiteral("T-B1"), QStringLiteral("B1"), 2, "10");
    // Both processes get the same list, including the start time, so they wait for the same moment
    // and then try to close the same bill.
    const QStringList args{QString::fromLatin1(kSettleMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart()), QStringLiteral("B1")};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(PTotal) FROM XFPayList"))), m("20"));
    // Both stations also made sure of the pay rows while preparing. Four rows, one per way, show
    // that doing so at the same time has not doubled them.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList")), 4);
}

void TstGathSettle::fourProcessesOneCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The card holds 100 and four bills want 30 each. Three fit and leave 10, so one station must
    // be refused whichever order they arrive in; with stale balances all four could win.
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


namespace {

// What a refused settle must leave behind: the bill open with nothing paid and its table as it was.
void verifyNothingSettled(Db& db)
{
    // Expects bill B1 at table A1. A failed QCOMPARE returns from this helper only: the test is
    // marked as failed, but the caller goes on with its next statement.
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE COALESCE(PTotal, 0) <> 0")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")), 4);
}

// What the other station does between prepare and the settle. The rows carry it as an int, and the
// test casts it back for the switch.
enum class Meanwhile { DishOrdered, DishReturned, DepositTaken, LineNoted };

} // namespace

void TstGathSettle::staleTotalRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<bool>("refused");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("a dish of 55 ordered") << int(Meanwhile::DishOrdered) << true;
        row("a dish returned") << int(Meanwhile::DishReturned) << true;
        row("a deposit taken") << int(Meanwhile::DepositTaken) << true;
        row("a note on a line, amount the same") << int(Meanwhile::LineNoted) << false;
    });
}

// The cashier opened a bill due 20; another station changed it before the settle. The settle
// recalculates from the lines in the database under the bill's lock: when the amount due moved
// it writes nothing and says so; a change that leaves the amount alone settles.
void TstGathSettle::staleTotalRefused()
{
    QFETCH(QString, engine);
    QFETCH(int, meanwhile);
    QFETCH(bool, refused);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 2, "10");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // Two dishes of 10. The cases below alter the stored bill while this input keeps its 20.
    QCOMPARE(in.bill.header.Total, m("20"));
    pay(in, QStringLiteral("现金"), m("20"));

    auto other = cat.openAnother();
    switch (Meanwhile(meanwhile)) {
    case Meanwhile::DishOrdered:
        // The new line has no Total, so the settle notices it only by calculating from price and
        // amount: 20 becomes 75.
        other->exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                                   "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                                   "VALUES (:id, 2000, 55, 55, 55, 1, 1, 0, 0, 0, 0, 0)"),
                    {{":id", bill}});
        break;
    case Meanwhile::DishReturned:
        // Returning the single portion of the first dish takes its 10 off the amount due.
        other->exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = 1 WHERE B_ChuPinAut_ID = 1000"));
        break;
    case Meanwhile::DepositTaken:
        // No line changes here. The deposit sits on the bill itself, so comparing the lines alone
        // would miss it.
        other->exec(QStringLiteral("UPDATE XFMaster SET Pay = 5 WHERE Aut_ID = :id"), {{":id", bill}});
        break;
    case Meanwhile::LineNoted:
        other->exec(QStringLiteral("UPDATE XFDetail SET Remark1 = '少辣' WHERE B_ChuPinAut_ID = 1000"));
        break;
    }
    if (!refused) {
        settleBill(db, in, context());
        QCOMPARE(count(db, QStringLiteral("SELECT isFinish FROM XFMaster")), 1);
        QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT Total FROM XFMaster"))), m("20"));
        return;
    }
    try {
        settleBill(db, in, context());
        QFAIL("settled a bill changed meanwhile");
    } catch (const core::ConflictError& e) {
        // ConflictError with this text tells the screen that a reload will help, which the rest of
        // the test then does.
        QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8(kBillChangedMeanwhile));
    }
    verifyNothingSettled(db);
    // The screen reloads and settles what the bill now holds.
    SettleInput again = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // Makes sure that the change really moved the amount; otherwise the second settle would prove
    // nothing.
    QVERIFY(again.bill.header.Total != m("20"));
    pay(again, QStringLiteral("现金"), again.bill.header.Total);
    settleBill(db, again, context());
    QCOMPARE(count(db, QStringLiteral("SELECT isFinish FROM XFMaster")), 1);
}

// Four bills, each ordered on by one process and settled by another at the same moment, the
// settle's amount read before: every order lands before the settle (which is then refused) or
// after it (refused on the closed bill), so no bill closes with a line it did not charge.
void TstGathSettle::eightProcessesOrderAndSettle()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QString startAt = QString::number(testsupport::raceStart(4000));
    QList<QStringList> stations;
    for (int i = 0; i < 4; ++i) {
        const QString bno = QStringLiteral("B%1").arg(i);
        addBill(db, QStringLiteral("T-") + bno, bno, 2, "10");
        stations << QStringList{QString::fromLatin1(kSettleMode), engine, testsupport::catalogLocation(cat), startAt, bno}
                 << QStringList{QString::fromLatin1(kOrderMode), engine, testsupport::catalogLocation(cat), startAt, bno};
    }
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.failed, 0);
    // Each bill has one settle and one order, and exactly one of the two can win. Four bills
    // therefore give 4 won and 4 refused, whatever the order within each pair.
    QCOMPARE(tally.won, 4);
    QCOMPARE(tally.refused, 4);
    for (const core::Row& b : db.query(QStringLiteral("SELECT Aut_ID, isFinish, Total FROM XFMaster"))) {
        const Money lines = Money::fromVariant(db.scalar(QStringLiteral("SELECT COALESCE(SUM(Total), 0) FROM XFDetail "
                                                                        "WHERE XFMasterAut_ID = :id"),
                                                         {{":id", b.integer(QStringLiteral("Aut_ID"))}}));
        const int ordered = count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :id"),
                                  {{":id", b.integer(QStringLiteral("Aut_ID"))}});
        // On a finished bill the order came too late: two lines remain and their totals add up to
        // the total charged. On an open one the order won, which leaves three lines.
        if (b.flag(QStringLiteral("isFinish"))) {
            QCOMPARE(ordered, 2);
            QCOMPARE(lines, b.money(QStringLiteral("Total")));
        } else {
            QCOMPARE(ordered, 3);
        }
    }
}

namespace {
// Each value spoils one thing in an otherwise correct payment of 20, so that each check of the
// settle is tested by itself.
enum class PayFault { UnknownRow, RowOfAnotherBill, NotAtRate, SumNotReceived, StoredAmountLeft };
}

void TstGathSettle::payRowChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("fault");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("a pay row no bill has") << int(PayFault::UnknownRow);
        row("a pay row of another bill") << int(PayFault::RowOfAnotherBill);
        row("local amount not typed x rate") << int(PayFault::NotAtRate);
        row("rows not adding up to received") << int(PayFault::SumNotReceived);
        row("an amount left on a stored row") << int(PayFault::StoredAmountLeft);
    });
}

// The pay rows must hold exactly what was received, each written to a row of this bill at
// its rate; anything else is refused and nothing of the settle stays.
void TstGathSettle::payRowChecks()
{
    QFETCH(QString, engine);
    QFETCH(int, fault);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 2, "10");
    const qint64 otherBill = addBill(db, QStringLiteral("A2"), QStringLiteral("B2"), 1, "10");
    // Gives the second bill pay rows of its own; the RowOfAnotherBill case needs an existing key
    // that belongs elsewhere.
    ensurePayRows(db, otherBill);
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QStringLiteral("现金"), m("20"));
    // A reference into the list, so that the cases below change the input itself. Cash is expected
    // to be the first row.
    SettlePay& cash = in.pays.first();
    QCOMPARE(cash.PName, QStringLiteral("现金"));
    switch (PayFault(fault)) {
    case PayFault::UnknownRow:
        cash.Aut_ID = 999999;
        break;
    case PayFault::RowOfAnotherBill:
        cash.Aut_ID = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM XFPayList WHERE XFMasterAut_ID = :b"),
                                {{":b", otherBill}}).toLongLong();
        break;
    case PayFault::NotAtRate:
        // The local amount stays at 20 while the typed one becomes 2, so the rows still add up to
        // what was received and only the rate check can object.
        cash.YTotal = m("2");
        break;
    case PayFault::SumNotReceived:
        // Both amounts change together and agree with the rate, but the rows now add up to 15
        // while received is still 20.
        cash.PTotal = m("15");
        cash.YTotal = m("15");
        break;
    case PayFault::StoredAmountLeft:
        // The database holds 5 on a row that the input no longer mentions. Closing like this would
        // leave a bill whose stored pay rows exceed the money received.
        db.exec(QStringLiteral("UPDATE XFPayList SET PTotal = 5 WHERE Aut_ID = :k"), {{":k", in.pays.last().Aut_ID}});
        in.pays.removeLast();
        break;
    }
    QVERIFY_THROWS_EXCEPTION(core::UserError, settleBill(db, in, context()));
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")), 0);
    // In the last case the 5 written by the test itself remains, so one row with money is right
    // there. In the others the settle must leave none.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE COALESCE(PTotal, 0) <> 0")),
             PayFault(fault) == PayFault::StoredAmountLeft ? 1 : 0);
}

// "收差抹零" stands only with the manager's approval text, which the bill keeps.
void TstGathSettle::writeOffNeedsApproval()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 3, "12.5");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // Set before pay, which passes it to CalcChange. Of the 37.5 due, 30 is paid and 7.5 is
    // written off.
    in.header.gathType = GathType::WriteOff;
    pay(in, QStringLiteral("现金"), m("30"));
    QCOMPARE(in.writtenOff, m("7.5"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, settleBill(db, in, context()));
    verifyNothingSettled(db);
    // Nothing written off with nothing paid is no way round it either.
    SettleInput none = in;
    pay(none, QStringLiteral("现金"), Money());
    QVERIFY_THROWS_EXCEPTION(core::UserError, settleBill(db, none, context()));
    verifyNothingSettled(db);

    // The remark is the approval. Nothing else differs from the attempt refused above, so it alone
    // makes the settle go through.
    in.header.GathRemark = QStringLiteral("张经理 老顾客");
    settleBill(db, in, context());
    const auto h = db.one(QStringLiteral("SELECT isFinish, NoGath, GathTotal, GathRemark, iGathType FROM XFMaster"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->money(QStringLiteral("NoGath")), m("7.5"));
    QCOMPARE(h->money(QStringLiteral("GathTotal")), m("30"));
    QCOMPARE(h->text(QStringLiteral("GathRemark")), QStringLiteral("张经理 老顾客"));
    QCOMPARE(h->integer(QStringLiteral("iGathType")), 1);
}

void TstGathSettle::shiftReread_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("handedOver");   // else: no shift at all while the option asks for one
    QTest::addColumn<bool>("onAccount");
    // Either the shift was open at the start and is then handed over, or the cashier has none.
    // Both must end in the same refusal.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("shift handed over, settle") << true << false;
        row("shift handed over, on account") << true << true;
        row("no shift, settle") << false << false;
    });
}

// The takings go into the shift the close re-reads inside its transaction: one handed over
// since the checkout opened refuses the close (1156), so no money lands in a printed shift.
void TstGathSettle::shiftReread()
{
    QFETCH(QString, engine);
    QFETCH(bool, handedOver);
    QFETCH(bool, onAccount);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "10");
    const qint64 client = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, isGZ, YMoney, XFTotal, RecordTotal, GZTotal) "
                                                   "VALUES ('C01', '东方公司', '', 1, 0, 0, 0, 0) RETURNING Aut_ID"));
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QStringLiteral("现金"), m("10"));
    // The customer is set in each row, so that the on-account close can't be refused for a missing
    // customer before it comes to the shift.
    in.header.CAut_ID = client;
    SettleContext ctx = context();
    ctx.shiftRequired = true;
    if (handedOver)
        cat.openAnother()->exec(QStringLiteral("UPDATE S_PosClass SET isFinish = 1 WHERE Aut_ID = :id"), {{":id", kShift}});
    else
        ctx.classId = 0;
    try {
        onAccount ? closeOnAccount(db, in, ctx) : settleBill(db, in, ctx);
        QFAIL("closed into a shift that is not open");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1156"));
    }
    verifyNothingSettled(db);
    // verifyNothingSettled doesn't look at the customer journal, so it is checked here for the
    // on-account row.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")), 0);
}

// A cashier whose name is longer than the stored-value journal's operator column still takes
// a card: the name goes into the journal cut to the column, and whole onto the bill.
void TstGathSettle::longOperatorName()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, QStringLiteral("M01"), "100");
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "30");
    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    pay(in, QString::fromUtf8(kStoredValuePayWay), m("30"), QStringLiteral("M01"));
    SettleContext ctx = context();
    // Fourteen characters. The test shows the cut only while kJournalOperatorWidth is smaller than
    // that; with a wider column left() returns the whole name and both checks expect the same
    // text.
    ctx.operatorName = QStringLiteral("欧阳收银员第一班早班的值班长");
    settleBill(db, in, ctx);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Operator FROM P_VIPMoney")).toString(), ctx.operatorName.left(kJournalOperatorWidth));
    QCOMPARE(db.scalar(QStringLiteral("SELECT GathName FROM XFMaster")).toString(), ctx.operatorName);
}

void TstGathSettle::chainPendingDebitSurvivesKill_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("retryCard");   // what the retry pays by card; the rest in cash
    // The first row repeats the payment of 40 that the killed station made. The second pays 25 by
    // card and the other 15 in cash, so the recorded debit no longer fits.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("retried as before") << QStringLiteral("40");
        row("retried with less on the card") << QStringLiteral("25");
    });
}

// A station in chain mode is killed after the card server took a payment and before the bill
// was saved here. The debit it recorded first is found by the retry, which neither takes the
// money twice nor loses it: the same payment is booked as it stands, another one replaces it.
void TstGathSettle::chainPendingDebitSurvivesKill()
{
    QFETCH(QString, engine);
    QFETCH(QString, retryCard);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    TestCatalog server(engine);
    Db& db = cat.db();
    addMember(server.db(), QStringLiteral("M01"), "100");
    addMember(db, QStringLiteral("M01"), "0");
    addBill(db, QStringLiteral("A1"), QStringLiteral("B1"), 1, "40");
    // Starts a single station, which pays 40 by card and dies. It counts as failed because it ends
    // without one of the expected exit codes.
    const testsupport::StationTally killed = testsupport::runStations(
        {{QString::fromLatin1(kChainKillMode), engine, testsupport::catalogLocation(cat), testsupport::catalogLocation(server)}});
    QCOMPARE(killed.failed, 1);
    // The state the retry has to deal with: the server is down to 60, the local XFCardDebit row
    // tells of the debit, and the bill is still open.
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("60"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFCardDebit WHERE BNo = 'B1'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster")), 0);

    SettleInput in = prepare(db, QStringLiteral("B1"), QStringLiteral("A1"));
    const Money card = Money::parse(retryCard);
    pay(in, QString::fromUtf8(kStoredValuePayWay), card, QStringLiteral("M01"));
    if (card != m("40"))
        pay(in, QStringLiteral("现金"), m("40") - card);
    // The new context has no cardServerPosted hook, so this time the settle runs to its end.
    SettleContext ctx = context();
    ctx.cardServer = &server.db();
    settleBill(db, in, ctx);
    // Paying 40 leaves the balance at 60. Paying 25 leaves 75, so the earlier 40 must have been
    // given back and not merely added to.
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT YMoney FROM B_Client"))), m("100") - card);
    // One journal row in both cases: the old one is kept when the payment is the same, and gives
    // way to the new amount when it is not.
    QCOMPARE(count(server.db(), QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE XFID = 'B1'")), 1);
    QCOMPARE(Money::fromVariant(server.db().scalar(QStringLiteral("SELECT CMoney FROM P_VIPMoney"))), Money() - card);
    // The record of the pending debit is gone once the bill is closed; left behind, it would look
    // like a payment still to be sorted out.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFCardDebit")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT isFinish FROM XFMaster")), 1);
}

// The station modes are tested first, because qExec would try to read their arguments as its own.
// A settle or order station needs six arguments counting the program's name, and the chain
// station, which has no start time or bill number, needs five.
int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], kSettleMode) == 0)
        return settleStation(argc, argv);
    if (argc >= 6 && qstrcmp(argv[1], kOrderMode) == 0)
        return orderStation(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kChainKillMode) == 0)
        return chainKillStation(argc, argv);
    // The station functions create their own application object. It is made here only after they
    // are ruled out, since a process may have just one.
    QCoreApplication app(argc, argv);
    TstGathSettle test;
    // qExec returns the number of failed tests, so the exit code is 0 when they pass.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gath_settle.moc"
