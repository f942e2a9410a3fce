/*
 * Tests that posting credits and debits to a member's stored value keeps the balance in B_Client
 * and the journal in P_VIPMoney in step. The single-process tests each build their own catalog,
 * add a member, post through postStoredValue and read both tables back. The concurrency test
 * starts child processes with a mode argument, and main sends those to postStation instead of the
 * test runner. The children share just the catalog and a common start value, and report back
 * through their exit code.
 */
#include "core/logic/StoredValue.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QtTest>
#include <cstdio>

using namespace core;
using testsupport::TestCatalog;

namespace {

const char* const kPostMode = "--post-stored-value";
// Four debit stations take 4 * 10 = 40 in total, which the starting balance of 50 covers even if
// every debit runs before the first credit. With 13 posts they could need 52 and a debit might be
// refused.
constexpr int kPostsPerStation = 10;
// Credits and debits of these sizes give every journal row its own balance as long as no
// change is lost: the balance tells how many of each came before it.
const Money kCredit = Money::fromInt(100);
const Money kDebit = Money::fromInt(1);

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Returns the new row's Aut_ID, the key that postStoredValue takes. A null balance gives a member
// whose YMoney is NULL, which is a different start from zero.
qint64 addMember(Db& db, const QString& code, const QVariant& balance)
{
    return db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, YMoney) VALUES (:c, :c, 3, :y) RETURNING Aut_ID"),
                     {{":c", code}, {":y", balance}});
}

StoredValueEntry entryFor(const QString& card, const QString& mid)
{
    StoredValueEntry e;
    e.VIP = card;
    e.CCIP = card;
    e.M_ID = mid;
    e.CZTT = QStringLiteral("充值");
    e.MDate = QDateTime(QDate(2026, 3, 14), QTime(12, 0));
    e.Operator = QStringLiteral("收银员");
    return e;
}

// Child mode: kPostsPerStation credits or debits of one member, begun at the common start.
int postStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 member = QByteArray(argv[4]).toLongLong();
    const bool credit = qstrcmp(argv[5], "credit") == 0;
    const qint64 startAt = QByteArray(argv[6]).toLongLong();
    try {
        // The catalog is opened before the wait, so the time spent connecting does not spread out
        // the moment at which the stations begin posting.
        auto db = testsupport::openCatalogAt(engine, where);
        testsupport::waitForRace(startAt);
        for (int i = 0; i < kPostsPerStation; ++i) {
            // The process id separates stations running at the same time and i separates the posts
            // of one station, so no two posts share an M_ID.
            const QString mid = QStringLiteral("%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(argv[5]).arg(i);
            // kDebit is positive, so a debit is posted as zero minus it. The first refusal ends
            // the station, and the parent then counts fewer than eight winners.
            if (!postStoredValue(*db, member, credit ? kCredit : Money() - kDebit, entryFor(QStringLiteral("V1"), mid)))
                return testsupport::StationRefused;
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// QtTest runs each private slot as a test and takes its rows from the slot of the same name with
// _data added, so the two must be renamed together.
class TstStoredValue : public QObject
{
    Q_OBJECT

private slots:
    void postings_data();
    void postings();
    void refusedDebitKeepsCallersTransaction_data() { testsupport::engineRows(); }
    void refusedDebitKeepsCallersTransaction();
    void memberByCard_data() { testsupport::engineRows(); }
    void memberByCard();
    void creditsAndDebitsOfFourStationsEach_data() { testsupport::engineRows(); }
    void creditsAndDebitsOfFourStationsEach();
};

void TstStoredValue::postings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("balance");   // empty: refused
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("credit") << QVariant::fromValue(m("20")) << "250" << "270";
        row("credit of a member without balance") << QVariant() << "5.5" << "5.5";
        row("debit of the whole balance") << QVariant::fromValue(m("20")) << "-20" << "0";
        // One ten-thousandth over the balance of 20 must already be refused, while the row above
        // takes exactly 20 and leaves zero.
        row("debit just beyond the balance") << QVariant::fromValue(m("20")) << "-20.0001" << "";
        row("debit of a member without balance") << QVariant() << "-1" << "";
    });
}

// The balance after the change is in the member's row and in the journal row, or nothing
// was written at all.
void TstStoredValue::postings()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, start);
    QFETCH(QString, change);
    QFETCH(QString, balance);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), start);
    StoredValueEntry e = entryFor(QStringLiteral("V1"), QStringLiteral("20260314120000"));
    e.Operator = QStringLiteral("一位名字很长很长的收银员");

    const std::optional<Money> answer = postStoredValue(db, key, Money::parse(change), e);

    const Money before = Money::fromVariant(start);
    const Money now = Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE Aut_ID = :k"), {{":k", key}}));
    const Rows journal = db.query(QStringLiteral("SELECT VIP, CZTT, CMoney, YMoney, Operator, XFID, Remark FROM P_VIPMoney"));
    if (balance.isEmpty()) {
        QVERIFY(!answer);
        // Both sides went through Money::fromVariant, so a member who started without a balance is
        // compared in the same way as one who had 20.
        QCOMPARE(now, before);
        QCOMPARE(journal.size(), 0);
        return;
    }
    QCOMPARE(answer.value(), Money::parse(balance));
    QCOMPARE(now, Money::parse(balance));
    QCOMPARE(journal.size(), 1);
    const Row& r = journal.first();
    QCOMPARE(r.money(QStringLiteral("CMoney")), Money::parse(change));
    QCOMPARE(r.money(QStringLiteral("YMoney")), Money::parse(balance));
    // The journal keeps just the first kStoredValueOperatorWidth characters of the operator, hence
    // the long name set above.
    QCOMPARE(r.text(QStringLiteral("Operator")), e.Operator.left(kStoredValueOperatorWidth));
    QVERIFY(r.value(QStringLiteral("XFID")).isNull());
    QVERIFY(r.value(QStringLiteral("Remark")).isNull());
}

// A refused debit inside a larger save writes nothing, and the save can still commit what
// else it did (the settle turns the refusal into its own message instead).
void TstStoredValue::refusedDebitKeepsCallersTransaction()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), QVariant::fromValue(m("10")));
    {
        Transaction tx(db);
        // The refusal comes first on purpose: the debit of 4 after it shows that the same
        // transaction still works and still sees 10, giving 6.
        QVERIFY(!postStoredValue(db, key, m("-30"), entryFor(QStringLiteral("V1"), QStringLiteral("a"))));
        QCOMPARE(postStoredValue(db, key, m("-4"), entryFor(QStringLiteral("V1"), QStringLiteral("b"))).value(), m("6"));
        tx.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT M_ID FROM P_VIPMoney")).toString(), QStringLiteral("b"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt(), 1);
}

void TstStoredValue::memberByCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db, QStringLiteral("V1"), QVariant());
    // A member with a NULL balance is still found by card; 0 is the answer when no card matches.
    QCOMPARE(storedValueMemberByCard(db, QStringLiteral("V1")), key);
    QCOMPARE(storedValueMemberByCard(db, QStringLiteral("v1")), 0);   // the card number as written
    QCOMPARE(storedValueMemberByCard(db, QStringLiteral("V2")), 0);
}

// Four stations credit and four debit one card at once: no change is lost, the balance is
// the journal's sum, and every journal row holds the balance its own change made.
void TstStoredValue::creditsAndDebitsOfFourStationsEach()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Money seed = m("50");
    const qint64 key = addMember(db, QStringLiteral("V1"), QVariant());
    // The seed is posted rather than given to addMember, so it has a journal row too and the
    // journal's sum can equal the balance.
    QVERIFY(postStoredValue(db, key, seed, entryFor(QStringLiteral("V1"), QStringLiteral("seed"))));

    const QString at = QString::number(testsupport::raceStart(3000));
    QList<QStringList> stations;
    for (const char* kind : {"credit", "debit", "credit", "debit", "credit", "debit", "credit", "debit"})
        stations << QStringList{QString::fromLatin1(kPostMode), engine, testsupport::catalogLocation(cat),
                                QString::number(key), QString::fromLatin1(kind), at};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    // Eight winners means no station was refused or failed, so all 80 posts went through before
    // the totals are checked.
    QCOMPARE(tally.won, 8);

    const int n = 4 * kPostsPerStation;
    // Works out to 50 + 40 * 100 - 40 * 1 = 4010.
    Money expected = seed;
    for (int i = 0; i < n; ++i)
        expected = expected + kCredit - kDebit;
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE Aut_ID = :k"), {{":k", key}})),
             expected);
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(CMoney) FROM P_VIPMoney"))), expected);
    // A balance is 50 + 100 * credits - debits, with at most 40 debits, so different counts never
    // meet: one credit and two debits give 148. Two posts that started from the same balance could
    // repeat a value, and the distinct count would fall below 81.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT YMoney) FROM P_VIPMoney")).toInt(), 2 * n + 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt(), 2 * n + 1);
    // In the order the rows were written each balance is the one before with its own change.
    Money running;
    for (const Row& r : db.query(QStringLiteral("SELECT CMoney, YMoney FROM P_VIPMoney ORDER BY Aut_ID"))) {
        running = running + r.money(QStringLiteral("CMoney"));
        QCOMPARE(r.money(QStringLiteral("YMoney")), running);
    }
}

int main(int argc, char** argv)
{
    // Program name, mode and five values make seven arguments. The check comes before
    // QCoreApplication is created, since postStation makes its own and a process may hold just
    // one, and before qExec, which would read the values as test options.
    if (argc >= 7 && qstrcmp(argv[1], kPostMode) == 0)
        return postStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstStoredValue test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storedvalue.moc"
