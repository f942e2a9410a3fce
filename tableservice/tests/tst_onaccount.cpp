/*
 * Checks repayments, adjustments, period listings and the debtor list of the customers' on-account
 * ledger, on the database engine named by the data row. Helpers seed B_Client and C_GuaZhang with
 * plain SQL, the tests call the ledger functions on the same connection, and the outcome is read
 * back from the returned result, the ledger rows and the customer's GZTotal. The balance is kept
 * in both tables, so a change to saving has to keep the two in step. The race test starts this
 * same program again as child processes, which main sends to repayStation instead of Qt Test.
 */
#include "core/logic/Errors.h"
#include "tableservice/logic/OnAccount.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
// A fixed clock: ledger dates and query periods are worked out from it, so results do not depend
// on the day the tests run.
const QDateTime kNow(QDate(2026, 3, 20), QTime(15, 0));
constexpr char kRepayMode[] = "--repay-station";

// Sets GZTotal directly and writes no ledger row, so the two agree only if the test also adds a
// matching movement. The returned Aut_ID, not the code C_ID, is what ledger rows refer to.
qint64 addCustomer(Db& db, const QString& cid, const QString& name, const char* owed)
{
    return db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, isGZ, GZTotal) VALUES (:c, :n, 1, :t) RETURNING Aut_ID"),
                     {{":c", cid}, {":n", name}, {":t", QVariant::fromValue(m(owed))}});
}

// A bill put on account as the checkout leaves it in the ledger.
void addOnAccountRow(Db& db, qint64 customer, const QString& bno, const char* amount, const char* balanceAfter,
                     const QDateTime& when)
{
    // Only the ledger is written here: GZTotal stays as it was, and balanceAfter is stored as
    // given, so the caller has to pass a figure that fits the earlier rows.
    db.exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney, Memo) "
                           "VALUES (:c, :b, :d, :d, '挂账', :i, 0, :s, '午餐')"),
            {{":c", customer}, {":b", bno}, {":d", when}, {":i", QVariant::fromValue(m(amount))},
             {":s", QVariant::fromValue(m(balanceAfter))}});
}

LedgerContext context(const QDateTime& now = kNow)
{
    LedgerContext ctx;
    ctx.operatorName = QStringLiteral("会计");
    ctx.now = now;
    // The numbering day follows the same clock as the movement, so a test that passes another time
    // moves both together.
    ctx.numbering.today = now.date();
    return ctx;
}

// The customer is found by clientId; C_ID is K01 whichever customer is passed. An empty way is the
// case that refusalsWriteNothing expects to be turned down.
LedgerMovement repayment(qint64 customer, const char* amount, const QString& way = QStringLiteral("现金"))
{
    LedgerMovement mv;
    mv.clientId = customer;
    mv.C_ID = QStringLiteral("K01");
    mv.GMan = QStringLiteral("张经理");
    mv.amount = m(amount);
    mv.Way = way;
    mv.Ticket = QStringLiteral("FP-1");
    mv.TicketMoney = m(amount);
    return mv;
}

// The amount is signed: a negative one lowers the debt. The memo has a default because an
// adjustment with a blank one is refused.
LedgerMovement adjustment(qint64 customer, const char* amount, const QString& memo = QStringLiteral("抹去零头"))
{
    LedgerMovement mv;
    mv.clientId = customer;
    mv.C_ID = QStringLiteral("K01");
    mv.GMan = QStringLiteral("张经理");
    mv.amount = m(amount);
    mv.Memo = memo;
    return mv;
}

// Reads the total kept on the customer, not the ledger, so a test can check that a save updated
// both places.
Money owed(Db& db, qint64 customer)
{
    return Money::fromVariant(db.scalar(QStringLiteral("SELECT GZTotal FROM B_Client WHERE Aut_ID = :c"), {{":c", customer}}));
}

int ledgerRows(Db& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang")).toInt();
}

QStringList kinds(const core::Rows& rows)
{
    QStringList out;
    for (const core::Row& r : rows)
        out << r.text(QStringLiteral("GType"));
    return out;
}

// Another station repays 100 of the customer's debt when the race starts.
int repayStation(int argc, char** argv)
{
    // main branches here before creating an application object, so the child makes its own. The
    // arguments after the mode are engine, catalog location, start time and customer id, in the
    // order twoProcessesRepayAtOnce lists them.
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const qint64 startAt = QByteArray(argv[4]).toLongLong();
        const qint64 customer = QByteArray(argv[5]).toLongLong();
        // Connecting and building the movement are done before the wait, so that the two stations'
        // saves fall as close together as possible.
        const LedgerMovement mv = repayment(customer, "100");
        testsupport::waitForRace(startAt);
        saveRepayment(*db, mv, context());
        return testsupport::StationWon;
    } catch (const core::UserError& e) {
        qWarning("station refused: %s", e.what());
        return testsupport::StationRefused;
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

class TstOnAccount : public QObject
{
    Q_OBJECT
private slots:
    void repaymentAndAdjustment_data() { testsupport::engineRows(); }
    void repaymentAndAdjustment();
    void firstMovement_data() { testsupport::engineRows(); }
    void firstMovement();
    void refusalsWriteNothing_data() { testsupport::engineRows(); }
    void refusalsWriteNothing();
    void ledgerPeriods_data() { testsupport::engineRows(); }
    void ledgerPeriods();
    void debtors_data() { testsupport::engineRows(); }
    void debtors();
    void twoProcessesRepayAtOnce_data() { testsupport::engineRows(); }
    void twoProcessesRepayAtOnce();
};

// Follows one debt through both kinds of movement: 1000 on account, less 300 repaid gives 700, and
// an adjustment of -50 gives 650. After each save the returned balance and GZTotal must agree.
void TstOnAccount::repaymentAndAdjustment()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 k = addCustomer(db, QStringLiteral("K01"), QStringLiteral("协议单位"), "1000");
    addOnAccountRow(db, k, QStringLiteral("B1"), "1000", "1000", kNow.addDays(-3));
    // The period starts before the seeded row of three days ago, so no opening row is listed and
    // the kinds are the movements alone.
    const QDate from = kNow.date().addDays(-7), to = kNow.date();
    QCOMPARE(kinds(loadLedger(db, k, from, to)), (QStringList{"挂账"}));

    const LedgerSaved paid = saveRepayment(db, repayment(k, "300"), context());
    QCOMPARE(paid.SMoney, m("700"));
    QCOMPARE(owed(db, k), m("700"));
    QVERIFY2(paid.BNo.startsWith(QStringLiteral("GZ")), qPrintable(paid.BNo));
    const auto row = loadLedgerRow(db, paid.Aut_ID);
    QVERIFY(row);
    QCOMPARE(row->text(QStringLiteral("GType")), QStringLiteral("回款"));
    // A repayment is booked in OMoney with IMoney left at zero; an adjustment goes into IMoney
    // with its sign. The balance is therefore the sum of IMoney less the sum of OMoney: 1000 - 50
    // - 300 = 650.
    QCOMPARE(row->money(QStringLiteral("OMoney")), m("300"));
    QCOMPARE(row->money(QStringLiteral("IMoney")), Money());
    QCOMPARE(row->money(QStringLiteral("SMoney")), m("700"));
    QCOMPARE(row->text(QStringLiteral("Way")), QStringLiteral("现金"));
    QCOMPARE(row->text(QStringLiteral("Operator")), QStringLiteral("会计"));
    QCOMPARE(row->text(QStringLiteral("BNo")), paid.BNo);
    QCOMPARE(row->dateTime(QStringLiteral("GDate")), kNow);

    // One minute later than the repayment, so the two have a definite order by time in the listing
    // below.
    const LedgerSaved adjusted = saveAdjustment(db, adjustment(k, "-50"), context(kNow.addSecs(60)));
    QCOMPARE(adjusted.SMoney, m("650"));
    QCOMPARE(owed(db, k), m("650"));
    QVERIFY(adjusted.BNo != paid.BNo);
    const auto adj = loadLedgerRow(db, adjusted.Aut_ID);
    QCOMPARE(adj->money(QStringLiteral("IMoney")), m("-50"));
    QCOMPARE(adj->text(QStringLiteral("Memo")), QStringLiteral("抹去零头"));

    const core::Rows after = loadLedger(db, k, from, to);
    QCOMPARE(kinds(after), (QStringList{"挂账", "回款", "调整"}));
    QCOMPARE(after.last().money(QStringLiteral("SMoney")), m("650"));
    QCOMPARE(ledgerBalance(db, k), m("650"));
}

void TstOnAccount::firstMovement()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // A customer whose amount owed was typed in the editor has no ledger yet: the sums
    // are empty and the balance is the movement's own.
    const qint64 k = addCustomer(db, QStringLiteral("K02"), QStringLiteral("新客户"), "0");
    // Replaces the inserted 0 by NULL, so the save has to cope with a missing total as well as an
    // empty ledger.
    db.exec(QStringLiteral("UPDATE B_Client SET GZTotal = NULL WHERE Aut_ID = :k"), {{":k", k}});
    QCOMPARE(saveAdjustment(db, adjustment(k, "20"), context()).SMoney, m("20"));
    QCOMPARE(owed(db, k), m("20"));
    const qint64 other = addCustomer(db, QStringLiteral("K03"), QStringLiteral("另一客户"), "0");
    // A repayment with no debt behind it is accepted and leaves the customer 15 in credit, as a
    // negative balance.
    QCOMPARE(saveRepayment(db, repayment(other, "15"), context()).SMoney, m("-15"));
    QCOMPARE(owed(db, other), m("-15"));
}

void TstOnAccount::refusalsWriteNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 k = addCustomer(db, QStringLiteral("K01"), QStringLiteral("协议单位"), "500");
    // Turns the outcome into a string to compare: the message number, "text" for a UserError
    // without one, or an empty string when nothing was thrown. Other exceptions pass through and
    // fail the test.
    auto refusal = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const core::UserError& e) {
            return e.messageNumber().isEmpty() ? QStringLiteral("text") : e.messageNumber();
        }
        return QString();
    };
    QCOMPARE(refusal([&] { saveRepayment(db, repayment(k, "100", QString()), context()); }), QStringLiteral("1108"));
    // A memo of blanks counts as no memo.
    QCOMPARE(refusal([&] { saveAdjustment(db, adjustment(k, "10", QStringLiteral("  ")), context()); }), QStringLiteral("1181"));
    // The catalog has a single customer, so k + 99 is the id of nobody.
    QCOMPARE(refusal([&] { saveRepayment(db, repayment(k + 99, "100"), context()); }), QStringLiteral("text"));
    QCOMPARE(ledgerRows(db), 0);
    QCOMPARE(owed(db, k), m("500"));
}

void TstOnAccount::ledgerPeriods()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // GZTotal starts at 0 and the seeded rows do not raise it, so the 250 expected at the end can
    // come only from the ledger: 100 + 200 - 50.
    const qint64 k = addCustomer(db, QStringLiteral("K01"), QStringLiteral("协议单位"), "0");
    addOnAccountRow(db, k, QStringLiteral("B1"), "100", "100", QDateTime(QDate(2026, 1, 10), QTime(12, 0)));
    addOnAccountRow(db, k, QStringLiteral("B2"), "200", "300", QDateTime(QDate(2026, 2, 10), QTime(12, 0)));
    // Late on the last day of the month: a period that ended at that day's midnight would lose
    // this row.
    saveRepayment(db, repayment(k, "50"), context(QDateTime(QDate(2026, 2, 28), QTime(23, 30))));
    const qint64 otherCustomer = addCustomer(db, QStringLiteral("K09"), QStringLiteral("别家"), "0");
    // Falls inside February, so it would show up in the listing if the rows were not limited to
    // the customer asked for.
    addOnAccountRow(db, otherCustomer, QStringLiteral("B9"), "999", "999", QDateTime(QDate(2026, 2, 15), QTime(12, 0)));

    // February: January's balance opens it, then its own two rows (the last day counts whole).
    const core::Rows feb = loadLedger(db, k, QDate(2026, 2, 1), QDate(2026, 2, 28));
    QCOMPARE(kinds(feb), (QStringList{"期初", "挂账", "回款"}));
    QCOMPARE(feb.first().money(QStringLiteral("SMoney")), m("100"));
    QCOMPARE(feb.first().money(QStringLiteral("IMoney")), Money());
    QCOMPARE(feb.first().money(QStringLiteral("OMoney")), Money());
    QCOMPARE(feb.first().text(QStringLiteral("Memo")), QString());

    // A period after every movement shows only the opening row, with the last balance.
    const core::Rows later = loadLedger(db, k, QDate(2026, 4, 1), QDate(2026, 4, 30));
    QCOMPARE(kinds(later), (QStringList{"期初"}));
    QCOMPARE(later.first().money(QStringLiteral("SMoney")), m("250"));

    // Before the first movement: nothing to open with.
    QCOMPARE(kinds(loadLedger(db, k, QDate(2025, 12, 1), QDate(2025, 12, 31))), QStringList());
}

void TstOnAccount::debtors()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addCustomer(db, QStringLiteral("K01"), QStringLiteral("东方酒业"), "300");
    // A customer in credit is listed too: the rule is a total other than zero, not one above it.
    addCustomer(db, QStringLiteral("K02"), QStringLiteral("西山旅行社"), "-20");
    addCustomer(db, QStringLiteral("K03"), QStringLiteral("东湖公司"), "0");     // owes nothing: not listed
    addCustomer(db, QStringLiteral("X10"), QStringLiteral("东_宾馆"), "10");
    auto codes = [&](const QString& name, const QString& number) {
        QStringList out;
        for (const core::Row& r : loadDebtors(db, name, number))
            out << r.text(QStringLiteral("C_ID"));
        return out;
    };
    QCOMPARE(codes({}, {}), (QStringList{"K01", "K02", "X10"}));
    QCOMPARE(codes(QStringLiteral("东"), {}), (QStringList{"K01", "X10"}));
    // Both filters must hold, and the number is matched without regard to case: "k" finds K01 and
    // leaves out X10.
    QCOMPARE(codes(QStringLiteral("东"), QStringLiteral("k")), (QStringList{"K01"}));
    QCOMPARE(codes(QStringLiteral("_"), {}), (QStringList{"X10"}));   // a wildcard typed is a letter
}

void TstOnAccount::twoProcessesRepayAtOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 k = addCustomer(db, QStringLiteral("K01"), QStringLiteral("协议单位"), "1000");
    addOnAccountRow(db, k, QStringLiteral("B1"), "1000", "1000", kNow.addDays(-1));
    const QStringList args{QString::fromLatin1(kRepayMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart()), QString::number(k)};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    // Neither station may be refused: the second has to wait for the first or try again, then work
    // from the new balance.
    QCOMPARE(tally.won, 2);
    QCOMPARE(owed(db, k), m("800"));
    QList<Money> balances;
    for (const core::Row& r : db.query(QStringLiteral("SELECT SMoney FROM C_GuaZhang WHERE GType = '回款' ORDER BY Aut_ID")))
        balances << r.money(QStringLiteral("SMoney"));
    // The second row must build on the first. Had both stations read 1000, both rows would say 900
    // and one repayment would be lost from the total.
    QCOMPARE(balances, (QList<Money>{m("900"), m("800")}));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BNo) FROM C_GuaZhang WHERE GType = '回款'")).toInt(), 2);
}

int main(int argc, char** argv)
{
    // Child mode needs the program name, the mode and four arguments, hence six. It is tested
    // before Qt Test sees the command line, which would not know these arguments.
    if (argc >= 6 && qstrcmp(argv[1], kRepayMode) == 0)
        return repayStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstOnAccount test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_onaccount.moc"
