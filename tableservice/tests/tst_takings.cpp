/*
 * Checks the takings figures of a day against amounts worked out by hand, on each database engine
 * the test rows name. Helpers write open bills straight into the tables and then close them,
 * either through the real settling code or by a plain update. The tests ask for a date and time
 * range, load the summary, pay ways and bill list for it, and compare them with the seeded
 * amounts. All times come from one fixed day, so nothing depends on the clock. Bills must be added
 * before they are settled, and the expected sums are tied to the seeded amounts, so change both
 * together.
 */
#include "tableservice/logic/Checkout.h"
#include "core/logic/Errors.h"
#include "core/logic/Rights.h"
#include "tableservice/logic/BillCheck.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/Takings.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
const QDate kDay(2026, 3, 5);
// The text must match HH:mm:ss in full, or QTime is invalid. The offset moves the date only:
// at("00:30:00", 1) is half past midnight on 6 March 2026.
QDateTime at(const char* hhmmss, int dayOffset = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("HH:mm:ss")));
}

// The ids 1 and 2 are repeated as bare numbers in seedDay()'s deposits, and the names are what
// some rows are matched by, so both parts must stay in step with the seeded rows.
const TakingsCashier kFirst{1, QStringLiteral("收银员甲")};
const TakingsCashier kSecond{2, QStringLiteral("收银员乙")};

// The table name is put into the SQL text because a placeholder cannot stand for a table name, so
// pass only fixed names. The lowest Aut_ID serves as the default row.
qint64 defaultOf(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// An open bill at its own table with `lines` dishes of `price`.
qint64 addBill(Db& db, const QString& bno, int lines, const char* price, const QDateTime& opened)
{
    // prepare() builds the same "T-" id again from the bill number, so the two must keep the same
    // form.
    const QString rid = QStringLiteral("T-") + bno;
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, 4, :b)"), {{":r", rid}, {":b", bno}});
    // Total is stored at once as price times lines, for example 4 dishes at 25 give 100. Bills
    // that never go through settle(), such as B6, have no other source for their total.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay, Total) "
                       "VALUES (:b, :r, :x, 2, 0, :way, :fa, 0, :t) RETURNING Aut_ID"),
        {{":b", bno}, {":r", rid}, {":x", opened}, {":way", defaultOf(db, "B_XF")}, {":fa", defaultOf(db, "disFA")},
         {":t", QVariant::fromValue(m(price) * lines)}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, :b, :r)"), {{":id", bill}, {":b", bno}, {":r", rid}});
    // Each line has amount 1 and discount 1, nothing returned or given away, and the same value in
    // all three prices. The detail lines therefore add up to the Total written above.
    for (int i = 0; i < lines; ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                               "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:id, :d, :p, :p, :p, 1, 1, 0, 0, 0, 0, 0)"),
                {{":id", bill}, {":d", 1000 + i}, {":p", QVariant::fromValue(m(price))}});
    return bill;
}

// Builds the input the checkout would hand over. The bill must exist, since the loaded result is
// used without a test. All pay amounts start at zero, and the caller fills in what was received.
SettleInput prepare(Db& db, const QString& bno, const QDateTime& now)
{
    const auto loaded = tableservice::loadCheckoutBill(db, bno);
    // The bill is loaded once to learn its Aut_ID, gets its pay rows, and is then loaded a second
    // time. Without the second load the calculated bill would not hold the rows just added, and
    // the loop below would find no pay ways.
    ensurePayRows(db, loaded->header.Aut_ID);
    SettleInput in;
    in.bill = tableservice::CalcBill(*tableservice::loadCheckoutBill(db, bno), tableservice::CheckoutOptions(), now);
    in.header.R_ID = QStringLiteral("T-") + bno;
    for (const tableservice::CheckoutPayRow& p : in.bill.payRows)
        in.pays.append(SettlePay{p.Aut_ID, p.PName, p.Rate, Money(), Money(), QString()});
    return in;
}

// The closing time is the one the test passes in, never the current time. That is what places a
// settled bill inside or outside the range under test.
SettleContext by(const TakingsCashier& cashier, const QDateTime& now)
{
    SettleContext ctx;
    ctx.operatorId = QString::number(cashier.U_ID);
    ctx.operatorName = cashier.UName;
    ctx.boardMask = core::kUncontrolledMask;
    ctx.now = now;
    return ctx;
}

// Pays the bill with one way; what the cashier receives beyond the total is change, a tip
// or (below the total) written off, as `type` says.
void settle(Db& db, const QString& bno, const QString& way, Money received, GathType type,
            const TakingsCashier& cashier, const QDateTime& when)
{
    SettleInput in = prepare(db, bno, when);
    in.header.gathType = type;
    // A write-off is given an approval remark; the other kinds of settlement leave it empty.
    if (type == GathType::WriteOff)
        in.header.GathRemark = QStringLiteral("经理 批准");
    // Only the way with the matching name takes the money, and the others stay at zero. A name
    // that matches no pay row would leave all of them at zero while `received` below still holds
    // the full amount.
    for (SettlePay& p : in.pays)
        if (p.PName == way) {
            p.YTotal = received;
            p.PTotal = received;
        }
    in.received = received;
    // Works out what is left over from the total and the money taken. B1 takes 120 for 100, which
    // leaves change of 20. B4 takes 70 for 60 as a tip, and the 10 is still carried as change. B5
    // takes 30 for 33, which leaves 3 written off.
    const ChangeResult r = CalcChange(type, in.bill.header.Total, received);
    in.change = r.change;
    in.writtenOff = r.writtenOff;
    settleBill(db, in, by(cashier, when));
}

// No pay amount is filled in, so the bill closes with nothing received. `customer` is the Aut_ID
// of a B_Client row that must already be there, and the name matches the one seedDay() gives that
// row.
void putOnAccount(Db& db, const QString& bno, qint64 customer, const TakingsCashier& cashier, const QDateTime& when)
{
    SettleInput in = prepare(db, bno, when);
    in.header.CAut_ID = customer;
    in.header.C_Name = QStringLiteral("协议单位");
    closeOnAccount(db, in, by(cashier, when));
}

// A bill closed outside the checkout (bill check, merge) with its kind and stored total.
void closeAs(Db& db, const QString& bno, int kType, const TakingsCashier& cashier, const QDateTime& when)
{
    // Writes the cashier's name but no GathUID. The tests still expect such a bill under its
    // cashier, so they also check that a row without an id is found by its name.
    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, KType = :k, GathDate = :d, GathName = :n WHERE BNo = :b"),
            {{":k", kType}, {":d", when}, {":n", cashier.UName}, {":b", bno}});
}

// The amount is stored positive, and IOType gives the direction: -1 is a refund, 1 or NULL is
// money taken. So 200 with NULL and 50 with -1 count as 150. A NULL uid leaves only the name to
// match the cashier by.
void addDeposit(Db& db, const char* amount, const QVariant& ioType, const QVariant& uid, const QString& name,
                const QDateTime& when)
{
    db.exec(QStringLiteral("INSERT INTO C_Order (CNo, ODate, DPay, IOType, GathUID, GathName) VALUES ('O', :d, :p, :io, :u, :n)"),
            {{":d", when}, {":p", QVariant::fromValue(m(amount))}, {":io", ioType}, {":u", uid}, {":n", name}});
}

// The end of a range is not part of it, as rangeBounds() shows, so a bill closed at exactly
// 23:59:59 would be left out here. Leaving out the cashier means all of them.
TakingsRange wholeDay(std::optional<TakingsCashier> cashier = std::nullopt)
{
    return takingsRange(kDay, QStringLiteral("00:00:00"), kDay, QStringLiteral("23:59:59"), cashier);
}

// What one cashier's part of the seeded day must give, worked out from the amounts below.
struct Expected
{
    int closed = 0, open = 0;
    // `deposits` is net of refunds, and `gathered` is the money handed over before change is given
    // back. A tip is counted both in `change` and in `tips`.
    Money closedTotal, writtenOff, tips, openTotal, onAccount, walkOutOrVoid, deposits, gathered, change;
    QList<std::pair<QString, Money>> ways;   // per pay way, the change not yet taken off
};

} // namespace

class TstTakings : public QObject
{
    Q_OBJECT
    // The seeded day: cash with change, card, on account, a tip, a write-off, open bills,
    // a walk-out, a void, deposits and refunds, and bills outside the day.
    void seedDay(Db& db);

private slots:
    void typedTimes_data();
    void typedTimes();
    // The data slots give each test one row per engine. The test fetches the `engine` column and
    // skips itself when that engine is not available, before it opens a catalog.
    void captionAndPeriod_data() { testsupport::engineRows(); }
    void captionAndPeriod();
    void seededDay_data();
    void seededDay();
    void rangeBounds_data() { testsupport::engineRows(); }
    void rangeBounds();
    void reopenedBillLeavesTheTakings_data() { testsupport::engineRows(); }
    void reopenedBillLeavesTheTakings();
    void listFilters_data() { testsupport::engineRows(); }
    void listFilters();
    void printVariables();
};

void TstTakings::seedDay(Db& db)
{
    // The customer may run an account (isGZ = 1) and starts at a balance of zero. B3 below is
    // charged to this row, so it has to be inserted first.
    const qint64 customer = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, isGZ, GZTotal) "
                                                     "VALUES ('K01', '协议单位', 1, 0) RETURNING Aut_ID"));
    addBill(db, QStringLiteral("B1"), 4, "25", at("11:00:00"));     // 100
    settle(db, QStringLiteral("B1"), QStringLiteral("现金"), m("120"), GathType::Change, kFirst, at("12:00:00"));
    addBill(db, QStringLiteral("B2"), 2, "25", at("11:30:00"));     // 50
    settle(db, QStringLiteral("B2"), QStringLiteral("银行卡"), m("50"), GathType::Change, kSecond, at("12:10:00"));
    addBill(db, QStringLiteral("B3"), 2, "40", at("12:00:00"));     // 80
    putOnAccount(db, QStringLiteral("B3"), customer, kFirst, at("13:00:00"));
    addBill(db, QStringLiteral("B4"), 3, "20", at("18:00:00"));     // 60, 70 kept with a tip of 10
    settle(db, QStringLiteral("B4"), QStringLiteral("现金"), m("70"), GathType::Tip, kSecond, at("19:00:00"));
    addBill(db, QStringLiteral("B5"), 1, "33", at("18:30:00"));     // 33, 30 taken, 3 written off
    settle(db, QStringLiteral("B5"), QStringLiteral("银行卡"), m("30"), GathType::WriteOff, kSecond, at("19:30:00"));
    addBill(db, QStringLiteral("B6"), 1, "45", at("20:00:00"));     // still open
    addBill(db, QStringLiteral("B7"), 1, "99", at("20:00:00", -1)); // open since the day before: not the day's
    addBill(db, QStringLiteral("B8"), 1, "30", at("14:00:00"));     // walked out
    closeAs(db, QStringLiteral("B8"), 2, kFirst, at("15:00:00"));
    addBill(db, QStringLiteral("B9"), 1, "40", at("14:00:00"));     // voided
    closeAs(db, QStringLiteral("B9"), 1, kSecond, at("15:00:00"));
    // B10 and B11 carry large amounts, so counting either by mistake would stand out. B11 is
    // opened inside the day but paid at 00:30 on the next: it is neither open nor closed within
    // the day and must not appear at all.
    addBill(db, QStringLiteral("B10"), 1, "500", at("11:00:00", -1)); // paid the day before
    settle(db, QStringLiteral("B10"), QStringLiteral("现金"), m("500"), GathType::Change, kFirst, at("12:00:00", -1));
    addBill(db, QStringLiteral("B11"), 1, "700", at("23:00:00"));   // paid the next day
    settle(db, QStringLiteral("B11"), QStringLiteral("现金"), m("700"), GathType::Change, kFirst, at("00:30:00", 1));

    // The first cashier's deposits come to 200 - 50 = 150 and the second's to 100. The 900 lies a
    // day earlier and must not be counted.
    addDeposit(db, "200", QVariant(), 1, kFirst.UName, at("10:00:00"));             // taken, kind empty
    addDeposit(db, "50", -1, 1, kFirst.UName, at("16:00:00"));                      // refunded
    addDeposit(db, "100", 1, QVariant(), kSecond.UName, at("17:00:00"));            // matched by name only
    addDeposit(db, "900", 1, 2, kSecond.UName, at("17:00:00", -1));                 // the day before
}

void TstTakings::typedTimes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");   // empty: refused
    QTest::newRow("full") << "08:30:15" << "08:30:15";
    // An hour of one digit and missing seconds are accepted and filled up, so 8:30 becomes
    // 08:30:00.
    QTest::newRow("minutes only") << "8:30" << "08:30:00";
    QTest::newRow("last second") << "23:59:59" << "23:59:59";
    QTest::newRow("spaces around") << " 07:00:00 " << "07:00:00";
    QTest::newRow("hour 24") << "24:00:00" << "";
    QTest::newRow("minute 60") << "12:60:00" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("words") << "noon" << "";
    // The text begins with a valid time but goes on after it. The whole entry has to be a time, so
    // a match on the beginning alone is not enough.
    QTest::newRow("sql in the box") << "00:00:00' OR '1'='1" << "";
}

void TstTakings::typedTimes()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    if (expected.isEmpty()) {
        // An empty `expected` marks a refusal, which must come as a UserError. The return keeps
        // such a row from going on to the comparison below.
        QVERIFY_THROWS_EXCEPTION(core::UserError, takingsTime(kDay, typed, QStringLiteral("开始时间")));
        return;
    }
    QCOMPARE(takingsTime(kDay, typed, QStringLiteral("开始时间")), QDateTime(kDay, QTime::fromString(expected, QStringLiteral("HH:mm:ss"))));
}

void TstTakings::captionAndPeriod()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // A try block is used here because the message number is checked as well as the type of the
    // exception.
    try {
        takingsRange(QDate(), QStringLiteral("00:00:00"), kDay, QStringLiteral("23:59:59"), std::nullopt);
        QFAIL("an empty from-date must be refused");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1083"));
    }
    QCOMPARE(takingsCaption(kDay, kDay, QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), kFirst),
             QStringLiteral("日期:[2026-03-05]到[2026-03-05] 时间:00:00:00--23:59:59 收银员:收银员甲"));

    // Clears the meal periods the catalog came with, so the two rows inserted below are the only
    // ones.
    db.exec(QStringLiteral("DELETE FROM B_BC"));
    // Only the clock part of the 1900 dates is used. The type 次日 puts the end on the following
    // day, while 当日 below keeps it on the same day.
    const qint64 late = db.insert(QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, B_Type) VALUES ('夜宵', :b, :e, '次日') RETURNING Aut_ID"),
                                  {{":b", QDateTime(QDate(1900, 1, 1), QTime(22, 15, 30))}, {":e", QDateTime(QDate(1900, 1, 1), QTime(2, 0, 45))}});
    const qint64 lunch = db.insert(QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, B_Type) VALUES ('午市', :b, :e, '当日') RETURNING Aut_ID"),
                                   {{":b", QDateTime(QDate(1900, 1, 1), QTime(11, 0))}, {":e", QDateTime(QDate(1900, 1, 1), QTime(14, 0))}});
    const auto night = takingsMealPeriod(db, late, kDay);
    QVERIFY(night);
    // Seconds are dropped, not rounded: 22:15:30 gives 22:15:00 and 02:00:45 gives 02:00:00.
    QCOMPARE(night->fromTime, QStringLiteral("22:15:00"));
    QCOMPARE(night->toTime, QStringLiteral("02:00:00"));
    QCOMPARE(night->toDate, kDay.addDays(1));
    const auto noon = takingsMealPeriod(db, lunch, kDay);
    QVERIFY(noon);
    QCOMPARE(noon->toDate, kDay);
    // The sum is higher than either inserted id, so it names no row, and the result must be empty.
    QVERIFY(!takingsMealPeriod(db, lunch + late + 100, kDay));
}

void TstTakings::seededDay_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("cashier");   // 0 all, 1 or 2
    // Crosses every engine with the three choices of cashier, which the plain engineRows() cannot
    // do. Each combination seeds its own catalog in the test.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (int c : {0, 1, 2})
            row(c == 0 ? QStringLiteral("all") : QStringLiteral("cashier %1").arg(c)) << c;
    });
}

void TstTakings::seededDay()
{
    QFETCH(QString, engine);
    QFETCH(int, cashier);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seedDay(db);

    // The day's amounts per cashier, as seeded above.
    Expected first, second;
    first.closed = 2;                      // B1 cash, B3 on account
    first.closedTotal = m("100") + m("80");
    // Only B1 brings money in. B3 went on account, so it counts in the closed total of 180 but not
    // in the 120 gathered.
    first.gathered = m("120");
    first.change = m("20");
    first.onAccount = m("80");
    // The walk-out is kept apart: its 30 is neither in `closed` nor in the closed total, though
    // the bill still appears in the list.
    first.walkOutOrVoid = m("30");
    first.deposits = m("200") - m("50");
    // There is no card entry, although the pay rows of B1 cover more than cash. A way on which
    // nothing was taken must give no line, since the number of lines is compared too.
    first.ways = {{QStringLiteral("现金"), m("120")}};
    second.closed = 3;                     // B2 card, B4 tip, B5 write-off
    second.closedTotal = m("50") + m("60") + m("33");
    second.gathered = m("50") + m("70") + m("30");
    second.change = m("10");               // the tip is kept as Return
    second.tips = m("10");
    second.writtenOff = m("3");
    second.walkOutOrVoid = m("40");
    second.deposits = m("100");
    // Cash is 70 from B4, and card is 50 from B2 plus 30 from B5. The order matters, because the
    // lines are compared by position.
    second.ways = {{QStringLiteral("现金"), m("70")}, {QStringLiteral("银行卡"), m("80")}};

    Expected e;
    std::optional<TakingsCashier> who;
    if (cashier == 1) {
        e = first;
        who = kFirst;
    } else if (cashier == 2) {
        e = second;
        who = kSecond;
    } else {
        e.closed = first.closed + second.closed;
        e.closedTotal = first.closedTotal + second.closedTotal;
        e.gathered = first.gathered + second.gathered;
        e.change = first.change + second.change;
        e.tips = second.tips;
        e.writtenOff = second.writtenOff;
        e.onAccount = first.onAccount;
        e.walkOutOrVoid = first.walkOutOrVoid + second.walkOutOrVoid;
        e.deposits = first.deposits + second.deposits;
        e.open = 1;                        // B6: open bills carry no cashier
        e.openTotal = m("45");
        e.ways = {{QStringLiteral("现金"), m("190")}, {QStringLiteral("银行卡"), m("80")}};
    }

    const TakingsRange range = wholeDay(who);
    const TakingsSummary s = loadTakingsSummary(db, range);
    QCOMPARE(s.closedCount, e.closed);
    QCOMPARE(s.openCount, e.open);
    QCOMPARE(s.orderCount(), e.closed + e.open);
    QCOMPARE(s.closedTotal, e.closedTotal);
    QCOMPARE(s.writtenOff, e.writtenOff);
    QCOMPARE(s.tips, e.tips);
    QCOMPARE(s.openTotal, e.openTotal);
    QCOMPARE(s.onAccount, e.onAccount);
    QCOMPARE(s.walkOutOrVoid, e.walkOutOrVoid);
    QCOMPARE(s.deposits, e.deposits);
    // A tip is inside `change`, so subtracting the change removes it and adding `tips` brings it
    // back. For the second cashier that is 150 - 10 + 10 + 100 = 250, and for all cashiers 270 -
    // 30 + 10 + 250 = 500.
    QCOMPARE(s.received, e.gathered - e.change + e.tips + e.deposits);

    const QList<PayWayTakings> ways = loadTakingsPayWays(db, range);
    QCOMPARE(ways.size(), e.ways.size());
    // For all cashiers the change is 20 + 10 = 30, so cash shows 190 - 30 = 160 and card keeps its
    // full 80.
    for (int i = 0; i < ways.size(); ++i) {
        QCOMPARE(ways[i].PName, e.ways[i].first);
        // The change of the range comes off the first line only.
        const Money expected = e.ways[i].second - (i == 0 ? e.change : Money());
        QCOMPARE(ways[i].PTotal, expected);
        QCOMPARE(ways[i].YTotal, expected);
    }

    QStringList listed;
    for (const core::Row& r : loadTakingsBills(db, range))
        listed << r.text(QStringLiteral("BNo"));
    // Sorted so that the comparison is about which bills are listed, not their order. B7, B10 and
    // B11 must be missing in every case, and B6 appears only when no cashier is chosen.
    listed.sort();
    const QStringList expectedBills = cashier == 1   ? QStringList{"B1", "B3", "B8"}
                                      : cashier == 2 ? QStringList{"B2", "B4", "B5", "B9"}
                                                     : QStringList{"B1", "B2", "B3", "B4", "B5", "B6", "B8", "B9"};
    QCOMPARE(listed, expectedBills);
}

void TstTakings::rangeBounds()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("AtFrom"), 1, "10", at("09:00:00"));
    // Paid at the very start of the range, so it counts, although it was opened an hour before.
    // For a closed bill the time of payment decides, not the time of opening.
    settle(db, QStringLiteral("AtFrom"), QStringLiteral("现金"), m("10"), GathType::Change, kFirst, at("10:00:00"));
    addBill(db, QStringLiteral("AtTo"), 1, "20", at("09:00:00"));
    // Paid at the very end of the range, so it does not count: the end is exclusive, and two
    // ranges that meet at 14:00 would not both take this bill.
    settle(db, QStringLiteral("AtTo"), QStringLiteral("现金"), m("20"), GathType::Change, kFirst, at("14:00:00"));
    // Open bills go by their opening time. The one opened at 10:00:00 is in and the one opened a
    // second earlier is out, so the open total is 5 and not 12.
    addBill(db, QStringLiteral("OpenIn"), 1, "5", at("10:00:00"));
    addBill(db, QStringLiteral("OpenBefore"), 1, "7", at("09:59:59"));
    const TakingsRange r = takingsRange(kDay, QStringLiteral("10:00:00"), kDay, QStringLiteral("14:00:00"), std::nullopt);
    const TakingsSummary s = loadTakingsSummary(db, r);
    QCOMPARE(s.closedCount, 1);
    QCOMPARE(s.closedTotal, m("10"));
    QCOMPARE(s.openCount, 1);
    QCOMPARE(s.openTotal, m("5"));
    QStringList listed;
    for (const core::Row& b : loadTakingsBills(db, r))
        listed << b.text(QStringLiteral("BNo"));
    // Not sorted first, so this also checks that the closed bill comes before the open one.
    QCOMPARE(listed, (QStringList{"AtFrom", "OpenIn"}));
}

// A bill the bill check re-opened (at another station) is no takings until settled again:
// its pay rows stay on it but leave the pay ways, and it is listed as an open bill.
void TstTakings::reopenedBillLeavesTheTakings()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, QStringLiteral("B1"), 4, "25", at("11:00:00"));
    settle(db, QStringLiteral("B1"), QStringLiteral("现金"), m("100"), GathType::Change, kFirst, at("12:00:00"));
    addBill(db, QStringLiteral("B2"), 2, "25", at("11:30:00"));
    settle(db, QStringLiteral("B2"), QStringLiteral("银行卡"), m("50"), GathType::Change, kSecond, at("12:10:00"));
    CorrectionContext ctx;
    ctx.mask = core::kUncontrolledMask;
    ctx.operatorName = kFirst.UName;
    ctx.now = at("13:00:00");
    const qint64 b1 = db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = 'B1'")).toLongLong();
    // The correction goes through what openAnother() returns, while the figures below are read
    // through `db`. The takings must therefore see a change made elsewhere.
    correctBill(*cat.openAnother(), b1, BillCorrection::Reopen, QStringLiteral("收错了"), ctx);

    const QList<PayWayTakings> ways = loadTakingsPayWays(db, wholeDay());
    QCOMPARE(ways.size(), 1);
    QCOMPARE(ways.first().PName, QStringLiteral("银行卡"));
    QCOMPARE(ways.first().PTotal, m("50"));
    const TakingsSummary sum = loadTakingsSummary(db, wholeDay());
    // B1 moves from the closed side to the open one with its full 100. It still belongs to the day
    // because it was opened at 11:00.
    QCOMPARE(sum.closedCount, 1);
    QCOMPARE(sum.openCount, 1);
    QCOMPARE(sum.openTotal, m("100"));
    const core::Rows open = filterTakingsBills(loadTakingsBills(db, wholeDay()), TakingsListFilter::Open);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().text(QStringLiteral("BNo")), QStringLiteral("B1"));
}

void TstTakings::listFilters()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seedDay(db);
    const core::Rows all = loadTakingsBills(db, wholeDay());
    // Every filter works on the same loaded rows, so no query runs between them and the results
    // can be compared with each other.
    auto names = [&](TakingsListFilter f) {
        QStringList out;
        for (const core::Row& r : filterTakingsBills(all, f))
            out << r.text(QStringLiteral("BNo"));
        out.sort();
        return out;
    };
    QCOMPARE(names(TakingsListFilter::All).size(), all.size());
    // Finished means anything no longer open, so the walk-out B8 and the void B9 are in it,
    // although the summary leaves them out of the closed count.
    QCOMPARE(names(TakingsListFilter::Finished), (QStringList{"B1", "B2", "B3", "B4", "B5", "B8", "B9"}));
    QCOMPARE(names(TakingsListFilter::Open), (QStringList{"B6"}));
    QCOMPARE(names(TakingsListFilter::OnAccount), (QStringList{"B3"}));
    QCOMPARE(names(TakingsListFilter::WalkOutOrVoid), (QStringList{"B8", "B9"}));
    QCOMPARE(names(TakingsListFilter::Tip), (QStringList{"B4"}));
    // Everything but the tipped B4, even the open B6 and the written-off B5. Tip and Change
    // together make up the whole list of eight.
    QCOMPARE(names(TakingsListFilter::Change), (QStringList{"B1", "B2", "B3", "B5", "B6", "B8", "B9"}));
}

void TstTakings::printVariables()
{
    // Needs no database, as the summary is filled by hand. The order count in label1 is not set
    // here but comes from 3 closed and 2 open, and the money values must come out with a sign and
    // two decimals.
    TakingsSummary s;
    s.closedCount = 3;
    s.openCount = 2;
    s.deposits = m("150");
    s.received = m("1234.5");
    const auto v = takingsPrintVariables(s, QStringLiteral("日期:[x]"), kSecond);
    QCOMPARE(v.value(QStringLiteral("label1")).toString(), QStringLiteral("5"));
    QCOMPARE(v.value(QStringLiteral("label2")).toString(), QStringLiteral("3"));
    QCOMPARE(v.value(QStringLiteral("label3")).toString(), QStringLiteral("2"));
    QCOMPARE(v.value(QStringLiteral("label4")).toString(), QStringLiteral("￥150.00"));
    QCOMPARE(v.value(QStringLiteral("label11")).toString(), QStringLiteral("￥1234.50"));
    QCOMPARE(v.value(QStringLiteral("FindTime")).toString(), QStringLiteral("日期:[x]"));
    QCOMPARE(v.value(QStringLiteral("gathman")).toString(), kSecond.UName);
    QCOMPARE(takingsPrintVariables(s, {}, std::nullopt).value(QStringLiteral("gathman")).toString(), QString());
}

// No widgets are used, so a main function without a GUI is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstTakings)
#include "tst_takings.moc"
