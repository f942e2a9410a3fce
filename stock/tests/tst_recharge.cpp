/*
 * Tests the recharge logic without a screen: which amount texts are accepted, which bonus rule is
 * earned, what the journal rows hold, and that a refused or failed recharge leaves the balance
 * alone. addMember starts a member whose stored balance and journal sum agree, so balanceOf and
 * journalSum can be held against each other or a known amount afterwards. Recharges are made at
 * the fixed time kNow, which makes their journal numbers predictable.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "stock/logic/Recharge.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using core::UserError;
using testsupport::TestCatalog;

namespace {

// Journal numbers are built from this time: it gives 20260314123005, where month 03 and second 05
// also show that the zeros are kept.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 30, 5));

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// A stored-value member in use, its balance as one journal row.
qint64 addMember(Db& db, const QString& code, const char* balance, const QString& state = QStringLiteral("使用"),
                 int isCZ = 1)
{
    // The returned key is what rechargeMember takes. The card number is K plus the code, so V1
    // gets KV1 and a mix-up of the two columns would show in the row checks.
    const qint64 key = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, UseState, isCZ, YMoney) "
                                                "VALUES (:c, :c, :card, 3, :s, :cz, :y) RETURNING Aut_ID"),
                                 {{":c", code}, {":card", QStringLiteral("K") + code}, {":s", state}, {":cz", isCZ},
                                  {":y", QVariant::fromValue(m(balance))}});
    // The opening row carries no MDate, which lets rowsAndBalance filter it out and look at the
    // recharge rows alone.
    db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CZTT, M_ID, CMoney) VALUES (:c, '制卡面值', :c, :y)"),
            {{":c", code}, {":y", QVariant::fromValue(m(balance))}});
    return key;
}

// A rule gives the bonus once the amount reaches `from`. The order of the calls matters, since the
// rule added last counts as the newest.
void addRule(Db& db, const char* name, const char* from, const char* bonus)
{
    db.exec(QStringLiteral("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney) VALUES (:n, :c, :s)"),
            {{":n", QString::fromUtf8(name)}, {":c", QVariant::fromValue(m(from))}, {":s", QVariant::fromValue(m(bonus))}});
}

Money balanceOf(Db& db, qint64 key)
{
    return Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE Aut_ID = :k"), {{":k", key}}));
}

// Sums by member code, while balanceOf reads the client row by key; the two agree as long as each
// change of the balance has its journal row.
Money journalSum(Db& db, const QString& code)
{
    return Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = :c"), {{":c", code}}));
}

} // namespace

class TstRecharge : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void bonusOfTheNewestReachedRule_data();
    void bonusOfTheNewestReachedRule();
    void rowsAndBalance_data() { testsupport::engineRows(); }
    void rowsAndBalance();
    void refusedMembers_data();
    void refusedMembers();
    void failureAtTheBonusLeavesNothing_data() { testsupport::engineRows(); }
    void failureAtTheBonusLeavesNothing();
};

// An empty or zero amount is refused with a different number than text that is no plain positive
// amount. "1e5" belongs to the second group although a floating-point parser would read it as
// 100000, and blanks around an amount are accepted.
void TstRecharge::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");   // empty: accepted
    QTest::newRow("empty") << "" << "1177";
    QTest::newRow("zero") << "0" << "1177";
    QTest::newRow("zero with decimals") << "0.00" << "1177";
    QTest::newRow("no number") << "abc" << "1092";
    QTest::newRow("negative") << "-50" << "1092";
    QTest::newRow("exponent") << "1e5" << "1092";
    QTest::newRow("exact amount") << " 250.5 " << "";
}

// Both outcomes are checked: an accepted text must have no refusal listed, and a thrown number
// must equal the listed one. A throw for an accepted text fails too, as its number is compared
// with an empty string.
void TstRecharge::amounts()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    try {
        const Money amount = rechargeAmount(text);
        QVERIFY2(refusal.isEmpty(), qPrintable(amount.toString()));
        QCOMPARE(amount, Money::parse(text));
    } catch (const UserError& e) {
        QCOMPARE(e.messageNumber(), refusal);
    }
}

void TstRecharge::bonusOfTheNewestReachedRule_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("bonus");
    // The rows below fill the last three columns; the engine column comes from the row helper.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("ascending rules, 250") << true << "250" << "30";
        row("ascending rules, 150") << true << "150" << "10";
        row("ascending rules, 50") << true << "50" << "0";
        // The threshold itself counts as reached: 200 earns the 30.
        row("ascending rules, exactly 200") << true << "200" << "30";
        // 250 reaches both rules, but the one for 100 was added last, so the bonus is 10 and not
        // the larger 30.
        row("descending rules, 250") << false << "250" << "10";
    });
}

// Starts from a zero balance, so the new balance is just amount plus bonus, for example 250 + 30 =
// 280.
void TstRecharge::bonusOfTheNewestReachedRule()
{
    QFETCH(QString, engine);
    QFETCH(bool, ascending);
    QFETCH(QString, amount);
    QFETCH(QString, bonus);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), "0");
    if (ascending) {
        addRule(db, "满100送10", "100", "10");
        addRule(db, "满200送30", "200", "30");
    } else {
        addRule(db, "满200送30", "200", "30");
        addRule(db, "满100送10", "100", "10");
    }
    const RechargeDone done = rechargeMember(db, key, amount, QString(), QStringLiteral("管理员"), kNow);
    QCOMPARE(done.bonus, Money::parse(bonus));
    QCOMPARE(done.balance, Money::parse(amount) + Money::parse(bonus));
    // A zero bonus must not leave an empty bonus row behind, so the count is 0 for a recharge of
    // 50 and 1 for one of 250.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE Remark = :r"),
                       {{":r", QString::fromUtf8(kRechargeBonusRemark)}}).toInt(),
             done.bonus.isZero() ? 0 : 1);
    QCOMPARE(balanceOf(db, key), journalSum(db, QStringLiteral("V1")));
}

// 20 on the card, 250 recharged with a bonus of 30: each row holds the balance it made.
void TstRecharge::rowsAndBalance()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), "20");
    addRule(db, "满200送30", "200", "30");

    // The operator name has twelve characters; the rows are expected to keep the first ten.
    rechargeMember(db, key, QStringLiteral("250"), QStringLiteral("春节充值"), QStringLiteral("一位名字很长很长的管理员"), kNow);

    const core::Rows rows = db.query(QStringLiteral("SELECT VIP, CCIP, M_ID, CZTT, CMoney, YMoney, XFID, Remark, Operator, "
                                                    "F_Name FROM P_VIPMoney WHERE MDate IS NOT NULL ORDER BY Aut_ID"));
    QCOMPARE(rows.size(), 2);
    // The balances run on from 20: 20 + 250 = 270, then 270 + 30 = 300. The bonus row takes the
    // recharge's number with "-1" added and names that recharge in XFID.
    const QStringList want[] = {
        {"V1", "KV1", "20260314123005", "充值", "250", "270", "", "春节充值"},
        {"V1", "KV1", "20260314123005-1", "满200送30", "30", "300", "20260314123005", "充值赠送"},
    };
    for (int i = 0; i < 2; ++i) {
        const core::Row& r = rows[i];
        const QStringList got{r.text("VIP"), r.text("CCIP"), r.text("M_ID"), r.text("CZTT"),
                              r.money("CMoney").toString(), r.money("YMoney").toString(), r.text("XFID"), r.text("Remark")};
        // Joined into one string so that a failure prints the whole row and not a single field.
        QCOMPARE(got.join('|'), want[i].join('|'));
        QCOMPARE(r.text("Operator"), QStringLiteral("一位名字很长很长的管"));
        QVERIFY(r.text("F_Name").isEmpty());
    }
    QCOMPARE(balanceOf(db, key), m("300"));
    QCOMPARE(journalSum(db, QStringLiteral("V1")), m("300"));

    // The query lists the bonus first and sums to the balance.
    const StoredValueHistory h = storedValueHistory(db, QStringLiteral("V1"));
    // The opening row from addMember counts here, as the history does not leave it out.
    QCOMPARE(h.rows.size(), 3);
    QCOMPARE(h.rows.first().text("M_ID"), QStringLiteral("20260314123005-1"));
    QCOMPARE(h.total, m("300"));
}

// The first two rows vary the state with the card flag on; the last keeps the member in use and
// clears the flag, so each condition is tested alone.
void TstRecharge::refusedMembers_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("isCZ");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("stopped") << "停用" << 1;
        row("lost") << "挂失" << 1;
        row("no stored-value card") << "使用" << 0;
    });
}

void TstRecharge::refusedMembers()
{
    QFETCH(QString, engine);
    QFETCH(QString, state);
    QFETCH(int, isCZ);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), "20", state, isCZ);
    // Any UserError will do here; the checks after it show that neither the balance nor the
    // journal was touched.
    QVERIFY_THROWS_EXCEPTION(UserError, rechargeMember(db, key, QStringLiteral("50"), {}, QStringLiteral("管理员"), kNow));
    QCOMPARE(balanceOf(db, key), m("20"));
    // The one row left is the opening row.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt(), 1);
}

// The bonus row cannot be written (its journal number is taken): the recharge row goes too,
// so trying again cannot credit the amount twice.
void TstRecharge::failureAtTheBonusLeavesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), "20");
    addRule(db, "满100送10", "100", "10");
    // Makes a repeated journal number fail on insert. The index can be built because the journal
    // holds just the opening row at this point.
    db.execStored(QStringLiteral("CREATE UNIQUE INDEX test_journal_number ON P_VIPMoney (M_ID)"));
    // Takes the number the bonus row will need. It belongs to another member and holds 0, so it
    // does not disturb the sum for V1.
    db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, M_ID, CMoney) VALUES ('X', '20260314123005-1', 0)"));
    try {
        rechargeMember(db, key, QStringLiteral("100"), {}, QStringLiteral("管理员"), kNow);
        QFAIL("the recharge went through");
    } catch (const UserError& e) {
        // The database error has to arrive as the general recharge failure, not as a raw engine
        // message.
        QCOMPARE(e.messageNumber(), QStringLiteral("1178"));
    }
    QCOMPARE(balanceOf(db, key), m("20"));
    QCOMPARE(journalSum(db, QStringLiteral("V1")), m("20"));
    // The opening row and the blocking row remain; a third would be the recharge row that should
    // have been rolled back.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt(), 2);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstRecharge)
#include "tst_recharge.moc"
