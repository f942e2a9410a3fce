/*
 * Races several processes on one member's stored value and points, then checks that no change was
 * lost. The program plays two parts: started plainly it runs the tests, and started with a mode
 * argument it acts as one station that recharges, settles bills or changes points. Each test
 * prepares the catalog, hands its stations one common start value, waits for their tally and
 * compares the totals with sums worked out from the shared constants. Stations settle separate
 * bills, so what they contend for is the member's row.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/Rights.h"
#include "core/logic/StoredValue.h"
#include "stock/logic/MemberPoints.h"
#include "stock/logic/Recharge.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/Settle.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

const QDateTime kNow(QDate(2026, 3, 16), QTime(20, 0));
// The mode words are written by stationArgs and compared in both main and station.
constexpr char kRechargeMode[] = "--recharge-station";
constexpr char kSettleMode[] = "--settle-station";
constexpr char kPointsMode[] = "--points-station";
constexpr int kShift = 7;
// Parent and child both use these counts: the child to decide how much to do, the parent to work
// out the expected totals.
constexpr int kRechargesPerStation = 5;
constexpr int kBillsPerStation = 3;
constexpr int kPointChangesPerStation = 5;

Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

qint64 firstKey(Db& db, const char* table)
{
    // The table name is put into the text because SQL cannot bind one as a parameter. An empty
    // table gives NULL, which becomes key 0.
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// A bill of one dish at its own table, in the cashier's open shift.
void addBill(Db& db, const QString& bno, const char* price)
{
    // All bills share one shift, so the first call inserts it and later calls find it. It begins
    // two hours before kNow and the bill one hour before, which puts the bill inside the shift.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_PosClass WHERE Aut_ID = :id"), {{":id", kShift}}).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO S_PosClass (Aut_ID, ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                               "VALUES (:id, '早班', 1, '收银员', 'P1', :b, 0, 0)"),
                {{":id", kShift}, {":b", kNow.addSecs(-7200)}});
    // settleBills builds the same table name from the bill number, so the two must stay alike.
    const QString rid = QStringLiteral("T-") + bno;
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, 4, :b)"), {{":r", rid}, {":b", bno}});
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay) "
                       "VALUES (:b, :r, :x, 2, 0, :way, :fa, 0) RETURNING Aut_ID"),
        {{":b", bno}, {":r", rid}, {":x", kNow.addSecs(-3600)}, {":way", firstKey(db, "B_XF")}, {":fa", firstKey(db, "disFA")}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, :b, :r)"),
            {{":id", bill}, {":b", bno}, {":r", rid}});
    // One portion with all three prices equal, a discount factor of 1 and no extras, so the bill
    // comes to exactly the price given. The expected sums rely on that.
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                           "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                           "VALUES (:id, 1000, :p, :p, :p, 1, 1, 0, 0, 0, 0, 0)"),
            {{":id", bill}, {":p", QVariant::fromValue(m(price))}});
}

qint64 addMember(Db& db, const char* balance, int points)
{
    // YMoney starts at 0 even when a balance is asked for. The balance is posted below through
    // postStoredValue, so the journal gets a row for it and its sum can equal the balance from the
    // start.
    const qint64 key = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, UseState, isCZ, YMoney, "
                                                "XFTotal, RecordTotal) VALUES ('V1', '张三', 'CARD1', 3, '使用', 1, 0, 0, :p) "
                                                "RETURNING Aut_ID"),
                                 {{":p", points}});
    core::StoredValueEntry seed;
    seed.VIP = seed.CCIP = QStringLiteral("V1");
    seed.M_ID = QStringLiteral("V1");
    seed.CZTT = QStringLiteral("制卡面值");
    seed.MDate = kNow.addDays(-1);
    // With a zero balance no journal row is written.
    if (!m(balance).isZero())
        core::postStoredValue(db, key, m(balance), seed);
    return key;
}

// The cashier settles the bill in full, by the member's card or in cash, for the member.
int settleBills(Db& db, const QStringList& bills, qint64 member, bool byCard)
{
    tableservice::SettleContext ctx;
    ctx.operatorId = QStringLiteral("1");
    ctx.operatorName = QStringLiteral("收银员");
    ctx.classId = kShift;
    ctx.boardMask = core::kUncontrolledMask;
    ctx.now = kNow;
    int refused = 0;
    for (const QString& bno : bills) {
        const auto loaded = tableservice::loadCheckoutBill(db, bno);
        if (!loaded)
            throw core::UserError(QStringLiteral("no bill ") + bno);
        tableservice::ensurePayRows(db, loaded->header.Aut_ID);
        tableservice::SettleInput in;
        // The bill is loaded again because the first load came before ensurePayRows. The loop
        // below needs the payment rows that call provides.
        in.bill = tableservice::CalcBill(*tableservice::loadCheckoutBill(db, bno), tableservice::CheckoutOptions(), kNow);
        in.calculatedAt = kNow;
        in.header.R_ID = QStringLiteral("T-") + bno;
        in.header.CAut_ID = member;
        const QString way = byCard ? QString::fromUtf8(tableservice::kStoredValuePayWay) : QStringLiteral("现金");
        for (const tableservice::CheckoutPayRow& p : in.bill.payRows) {
            // Every payment way goes into the input, with zero amounts except for the chosen one,
            // which takes the whole total. For a bill of 30 paid by card, the card row carries 30
            // and the cash row 0.
            tableservice::SettlePay pay{p.Aut_ID, p.PName, p.Rate, Money(), Money(), QString()};
            if (p.PName == way) {
                pay.YTotal = in.bill.header.Total;
                // YTotal is in the payment way's own terms and PTotal is that amount times the
                // rate, rounded half to even; at a rate of 1 both are 30.
                pay.PTotal = core::mulHalfEven(pay.YTotal, p.Rate);
                pay.Remark = byCard ? QStringLiteral("V1") : QString();
                in.received += pay.PTotal;
            }
            in.pays.append(pay);
        }
        try {
            tableservice::settleBill(db, in, ctx);
        } catch (const core::UserError& e) {
            qWarning("settle of %s refused: %s", qPrintable(bno), e.what());
            ++refused;
        }
    }
    return refused;
}

// Child modes: argv = mode, engine, catalog, start, member key, then the mode's own.
int station(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As a QByteArray the mode is compared by its text; two char pointers would be compared by
    // address.
    const QByteArray mode = argv[1];
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const qint64 member = QByteArray(argv[5]).toLongLong();
    const int n = QByteArray(argv[6]).toInt();   // the station's number
    try {
        // The catalog is opened before the wait, so the time needed to connect does not spread out
        // the starts.
        auto db = testsupport::openCatalogAt(engine, where);
        QStringList bills;
        // These are the names the parent gave the bills: station 2 gets B2-0, B2-1 and B2-2. No
        // two settling stations share a number, so none takes another's bill.
        for (int i = 0; i < kBillsPerStation; ++i)
            bills << QStringLiteral("B%1-%2").arg(n).arg(i);
        testsupport::waitForRace(startAt);
        if (mode == kRechargeMode) {
            // Each recharge has its own time: station 2 uses 200 to 204 seconds after kNow,
            // station 3 uses 300 to 304. This holds while a station makes no more than 100
            // recharges.
            for (int i = 0; i < kRechargesPerStation; ++i)
                rechargeMember(*db, member, QStringLiteral("100"), {}, QStringLiteral("收银员%1").arg(n),
                               kNow.addSecs(100 * n + i));
        } else if (mode == kSettleMode) {
            // One refused bill is enough to report the whole station as refused.
            if (settleBills(*db, bills, member, qstrcmp(argv[7], "card") == 0) != 0)
                return testsupport::StationRefused;
        } else {
            // A refused points change is not counted apart: its exception reaches the catch below
            // and the station reports failure.
            for (int i = 0; i < kPointChangesPerStation; ++i)
                changeMemberPoints(*db, member, QStringLiteral("-15"), QStringLiteral("兑换礼品"), QStringLiteral("经理"),
                                   kNow.addSecs(i));
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return testsupport::StationFailed;
    }
}

// The order here must match the argv indexes in station, where the mode is argv[1] because argv[0]
// is the program. The extra argument is always sent, even if empty, and is read in settle mode
// alone.
QStringList stationArgs(const char* mode, const QString& engine, TestCatalog& cat, const QString& at, qint64 member,
                        int n, const char* extra = "")
{
    return {QString::fromLatin1(mode), engine, testsupport::catalogLocation(cat), at, QString::number(member),
            QString::number(n), QString::fromLatin1(extra)};
}

} // namespace

class TstMemberRaces : public QObject
{
    Q_OBJECT
private slots:
    void rechargesAndCardPaymentsOfOneCard_data() { testsupport::engineRows(); }
    void rechargesAndCardPaymentsOfOneCard();
    void pointsByHandAndSettles_data() { testsupport::engineRows(); }
    void pointsByHandAndSettles();
};

// Four stations recharge one card (100 with a bonus of 1 each) while four settle bills of
// 30 by it: no change is lost, the balance is the journal's sum, and every journal row holds
// a balance of its own (no two rows read the same balance).
void TstMemberRaces::rechargesAndCardPaymentsOfOneCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // 1000 covers all twelve payments (360) even if every one of them came before the first
    // recharge, so no order of events gives a reason to refuse for lack of money.
    const qint64 member = addMember(db, "1000", 0);
    db.exec(QStringLiteral("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney) VALUES ('充100送1', 100, 1)"));
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < kBillsPerStation; ++i)
            addBill(db, QStringLiteral("B%1-%2").arg(n).arg(i), "30");

    const QString at = QString::number(testsupport::raceStart(4000));
    QList<QStringList> stations;
    for (int n = 0; n < 4; ++n)
        stations << stationArgs(kRechargeMode, engine, cat, at, member, n)
                 << stationArgs(kSettleMode, engine, cat, at, member, n, "card");
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.refused, 0);
    QCOMPARE(tally.won, 8);

    const int recharges = 4 * kRechargesPerStation;
    const int bills = 4 * kBillsPerStation;
    // 1000 + 20 * 101 - 12 * 30 = 2660, whatever order the stations got through in.
    Money expected = m("1000");
    for (int i = 0; i < recharges; ++i)
        expected += m("101");
    for (int i = 0; i < bills; ++i)
        expected -= m("30");
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE Aut_ID = :k"), {{":k", member}})),
             expected);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = 'V1'"))), expected);
    // One row for the opening balance, two for each recharge (amount and bonus) and one for each
    // payment: 1 + 40 + 12 = 53.
    const int rows = 1 + 2 * recharges + bills;
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt(), rows);
    // Two payments that both started from 1000 would both record 970, leaving fewer than 53
    // different balances.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT YMoney) FROM P_VIPMoney")).toInt(), rows);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")).toInt(), bills);
    // The query shows the same sum.
    QCOMPARE(storedValueHistory(db, QStringLiteral("V1")).total, expected);
}

// Points taken off by hand on one station while another settles the customer's bills, each
// earning 3 points: both kinds of change stay.
void TstMemberRaces::pointsByHandAndSettles()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 member = addMember(db, "0", 10);
    // Existing rules are removed so that the one added next decides alone: a point for each 10
    // spent, thus 3 for a bill of 30.
    db.exec(QStringLiteral("DELETE FROM B_ClientRecordRule"));
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (10, 1)"));
    for (int n = 0; n < 2; ++n)
        for (int i = 0; i < kBillsPerStation; ++i)
            addBill(db, QStringLiteral("B%1-%2").arg(n).arg(i), "30");

    const QString at = QString::number(testsupport::raceStart(4000));
    // The points station is number 9, for which no bills exist; its mode never touches them. The
    // settling stations pay in cash, so the card balance of 0 does not matter.
    const testsupport::StationTally tally = testsupport::runStations(
        {stationArgs(kPointsMode, engine, cat, at, member, 9), stationArgs(kSettleMode, engine, cat, at, member, 0, "cash"),
         stationArgs(kSettleMode, engine, cat, at, member, 1, "cash")});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 3);

    const int settled = 2 * kBillsPerStation;
    // 10 - 5 * 15 + 6 * 3 = -47. A lost hand change would leave the total 15 too high, a lost
    // settle 3 too low.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT RecordTotal FROM B_Client"))),
             Money::fromInt(10 - 15 * kPointChangesPerStation + 3 * settled));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT XFTotal FROM B_Client"))), Money::fromInt(30 * settled));
    // The history holds the five changes by hand; points earned by settling add no rows to it.
    QCOMPARE(pointsHistory(db, member).size(), kPointChangesPerStation);
}

// Written out instead of using a QTEST macro because a station must be recognised before Qt Test
// sees the arguments. Anything that is not a known mode with at least six arguments goes on to
// qExec, so the usual test options still work.
int main(int argc, char** argv)
{
    if (argc >= 7 && (qstrcmp(argv[1], kRechargeMode) == 0 || qstrcmp(argv[1], kSettleMode) == 0
                      || qstrcmp(argv[1], kPointsMode) == 0))
        return station(argc, argv);
    QCoreApplication app(argc, argv);
    TstMemberRaces test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_memberraces.moc"
