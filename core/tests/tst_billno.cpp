/*
 * Checks how bill numbers are made from the rules in D_BID: a prefix, optional operator, year and
 * date parts, and a counter that may restart each day. A test stores a rule with putRule(), calls
 * GetBillNo() with a fixed day, and then compares both the text and the counter left in the table.
 * The counter matters as much as the text, since the next number starts from it. The last test
 * lets several connections draw numbers at the same time and requires that no two are equal.
 */
#include "core/logic/BillNo.h"
#include "testsupport/TestCatalog.h"

#include <QSet>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

using core::BillNoContext;
using core::BillNoSite;
using core::Db;
using core::GetBillNo;
using testsupport::TestCatalog;

namespace {

const QDate kDay(2026, 3, 5);

// One row of D_BID. By default the rule is in use, has no prefix and no width, and starts from 0,
// so a test sets only what it is about.
struct Rule
{
    QString prex;
    bool isOperator = false, isYear = false, isDate = false, isPerDate = false, isUse = true;
    int iLen = 0;
    int lastId = 0;
    QVariant uDate;   // QDateTime or null
};

// Deletes the kind's rule first, because the catalog may already hold one and the tests rely on a
// single row per kind. An empty uDate is bound as a typed null, which stands for a rule that has
// not given out a number yet.
void putRule(Db& db, const QString& key, const Rule& r)
{
    db.exec(QStringLiteral("DELETE FROM D_BID WHERE BillType = :k"), {{":k", key}});
    db.exec(QStringLiteral("INSERT INTO D_BID (BillType, Prex, isOperator, isYear, isDate, iLen, LastID, "
                           "uDate, isPerDate, isUse) VALUES (:k, :p, :o, :y, :d, :l, :last, :u, :pd, :use)"),
            {{":k", key}, {":p", r.prex}, {":o", int(r.isOperator)}, {":y", int(r.isYear)},
             {":d", int(r.isDate)}, {":l", r.iLen}, {":last", r.lastId},
             {":u", r.uDate.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : r.uDate},
             {":pd", int(r.isPerDate)}, {":use", int(r.isUse)}});
}

// The last number handed out. A kind without a rule gives 0 as well, so tests that care about the
// difference count the rows too.
int lastId(Db& db, const QString& key)
{
    return db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = :k"), {{":k", key}}).toInt();
}

// Builds the context with a fixed day, so the date parts and the daily restart do not depend on
// the clock.
BillNoContext on(QDate day, int op = 0, BillNoSite site = BillNoSite::BackOffice)
{
    BillNoContext c;
    c.today = day;
    c.U_ID = op;
    c.site = site;
    return c;
}

} // namespace

class TstBillNo : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void skipsNumbersInUse_data();
    void skipsNumbersInUse();
    void switchedOffAndNewKinds_data() { testsupport::engineRows(); }
    void switchedOffAndNewKinds();
    void stationsNeverShareANumber_data() { testsupport::engineRows(); }
    void stationsNeverShareANumber();
};

void TstBillNo::rules_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("prex");
    QTest::addColumn<QString>("parts");      // o operator, y year, d date, p restart per day
    QTest::addColumn<int>("iLen");
    QTest::addColumn<int>("last");
    // 99 is only a marker and is not added to the day; rules() leaves uDate empty for it.
    QTest::addColumn<int>("lastDayOffset");  // uDate relative to the first day; 99 = empty
    QTest::addColumn<int>("secondDayOffset");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("lastAfter");

    struct Case { const char* name; const char* prex; const char* parts; int iLen, last, lastDay, secondDay;
                  const char* first; const char* second; int lastAfter; };
    // Reading XF2603050018: prefix XF, year 26, month and day 0305, then 17 + 1 padded to four
    // digits. The operator key stands between prefix and year, as in T 7 26 0305 01. The width is
    // a minimum: 12345 is not cut to four digits, and width 0 pads nothing. A missing stamp
    // restarts the counter like a stamp from an earlier day.
    const Case cases[] = {
        {"new day restarts", "XF", "ydp", 4, 17, -1, 0, "XF2603050001", "XF2603050002", 2},
        {"same day goes on", "XF", "ydp", 4, 17, 0, 0, "XF2603050018", "XF2603050019", 19},
        {"restart at the next day", "XF", "ydp", 4, 17, 0, 1, "XF2603050018", "XF2603060001", 1},
        {"never stamped restarts", "XF", "ydp", 4, 17, 99, 0, "XF2603050001", "XF2603050002", 2},
        {"no daily restart", "XF", "yd", 4, 17, -1, 1, "XF2603050018", "XF2603060019", 19},
        {"operator key", "T", "o", 3, 17, 0, 0, "T7018", "T7019", 19},
        {"operator, year, date", "T", "oyd", 2, 0, 0, 0, "T726030501", "T726030502", 2},
        {"year only", "", "y", 4, 0, 0, 0, "260001", "260002", 2},
        {"longer than the width", "", "", 4, 12344, 0, 0, "12345", "12346", 12346},
        {"no width", "GZ", "", 0, 8, 0, 0, "GZ9", "GZ10", 10},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromUtf8(c.prex) << QString::fromUtf8(c.parts) << c.iLen << c.last
                << c.lastDay << c.secondDay << QString::fromUtf8(c.first) << QString::fromUtf8(c.second)
                << c.lastAfter;
    });
}

void TstBillNo::rules()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, prex);
    QFETCH(QString, parts);
    QFETCH(int, iLen);
    QFETCH(int, last);
    QFETCH(int, lastDayOffset);
    QFETCH(int, secondDayOffset);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, lastAfter);

    TestCatalog cat(engine);
    Db& db = cat.db();
    Rule r;
    r.prex = prex;
    r.isOperator = parts.contains('o');
    r.isYear = parts.contains('y');
    r.isDate = parts.contains('d');
    r.isPerDate = parts.contains('p');
    r.iLen = iLen;
    r.lastId = last;
    // The stamp carries a time of day while the context has only a date, so the restart has to
    // compare dates. A stamp of the same day must let the counter go on.
    if (lastDayOffset != 99)
        r.uDate = QDateTime(kDay.addDays(lastDayOffset), QTime(18, 30));
    putRule(db, QStringLiteral("C_Order"), r);

    // No order is saved between the two calls, so the second number moves on through the counter
    // alone and not because the first was found in C_Order.
    QCOMPARE(GetBillNo(db, QStringLiteral("C_Order"), QStringLiteral("CNo"), 0, on(kDay, 7)), first);
    QCOMPARE(GetBillNo(db, QStringLiteral("C_Order"), QStringLiteral("CNo"), 0,
                       on(kDay.addDays(secondDayOffset), 7)),
             second);
    QCOMPARE(lastId(db, QStringLiteral("C_Order")), lastAfter);
    const QDateTime stamped = core::parseDbDateTime(
        db.scalar(QStringLiteral("SELECT uDate FROM D_BID WHERE BillType = 'C_Order'")));
    // The stamp follows the day of the latest call, also for rules without a daily restart.
    QCOMPARE(stamped.date(), kDay.addDays(secondDayOffset));
}

void TstBillNo::skipsNumbersInUse_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("usedIn");     // the table that already holds XF0001 and XF0002
    QTest::addColumn<QString>("expected");

    struct Case { const char* name; const char* key; const char* field; int mode; BillNoSite site;
                  const char* usedIn; const char* expected; };
    // The table searched is not always the one named by the key: BillMaster2 looks in BillMaster,
    // and the front desk's KCMaster looks in XFMaster. The last two cases differ only in where the
    // taken numbers lie, which shows that one table is searched and the other is not.
    const Case cases[] = {
        {"own table", "C_Order", "CNo", 0, BillNoSite::BackOffice, "C_Order", "XF0003"},
        {"table bill", "XFMaster", "BNo", 0, BillNoSite::BackOffice, "XFMaster", "XF0003"},
        {"stock document", "BillMaster2", "BNo", 1, BillNoSite::BackOffice, "BillMaster", "XF0003"},
        {"counter bill", "KCMaster", "BNo", 1, BillNoSite::FrontDesk, "XFMaster", "XF0003"},
        // The front desks look only at bills, so numbers of stock documents do not count.
        {"counter bill beside documents", "KCMaster", "BNo", 1, BillNoSite::FrontDesk, "BillMaster", "XF0001"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromUtf8(c.key) << QString::fromUtf8(c.field) << c.mode << int(c.site)
                << QString::fromUtf8(c.usedIn) << QString::fromUtf8(c.expected);
    });
}

void TstBillNo::skipsNumbersInUse()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(int, mode);
    QFETCH(int, site);
    QFETCH(QString, usedIn);
    QFETCH(QString, expected);

    TestCatalog cat(engine);
    Db& db = cat.db();
    Rule r;
    r.prex = QStringLiteral("XF");
    r.iLen = 4;
    putRule(db, key, r);
    // C_Order keeps its number in CNo, the other tables used here in BNo. Table and column go into
    // the text below because names cannot be bound.
    const QString col = usedIn == QLatin1String("C_Order") ? QStringLiteral("CNo") : QStringLiteral("BNo");
    for (const char* no : {"XF0001", "XF0002"})
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:no)").arg(usedIn, col), {{":no", QString::fromLatin1(no)}});

    // The counter starts at 0, so the first candidate is XF0001. With both numbers taken the call
    // has to step twice and give XF0003.
    QCOMPARE(GetBillNo(db, key, field, mode, on(kDay, 0, BillNoSite(site))), expected);
    // Skipped numbers stay used: the counter ends at the number handed out.
    QCOMPARE(lastId(db, key), expected.right(4).toInt());
}

void TstBillNo::switchedOffAndNewKinds()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Counts the rules of a kind, to show that a missing one is added once and not again at each
    // call.
    const auto ruleCount = [&](const char* key) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM D_BID WHERE BillType = :k"),
                         {{":k", QString::fromLatin1(key)}}).toInt();
    };

    // A kind numbered for the first time gets an empty rule, and no number until it is on.
    db.exec(QStringLiteral("DELETE FROM D_BID WHERE BillType = 'B_Vendor'"));
    QCOMPARE(GetBillNo(db, QStringLiteral("B_Vendor"), QStringLiteral("V_ID"), 0, on(kDay)), QString());
    QCOMPARE(ruleCount("B_Vendor"), 1);
    QCOMPARE(lastId(db, QStringLiteral("B_Vendor")), 0);
    // The second call finds the rule that the first one made. It must neither add another nor move
    // the counter, so that the first real number is still V001.
    QCOMPARE(GetBillNo(db, QStringLiteral("B_Vendor"), QStringLiteral("V_ID"), 0, on(kDay)), QString());
    QCOMPARE(ruleCount("B_Vendor"), 1);
    QCOMPARE(lastId(db, QStringLiteral("B_Vendor")), 0);
    db.exec(QStringLiteral("UPDATE D_BID SET isUse = 1, Prex = 'V', iLen = 3 WHERE BillType = 'B_Vendor'"));
    QCOMPARE(GetBillNo(db, QStringLiteral("B_Vendor"), QStringLiteral("V_ID"), 0, on(kDay)), QStringLiteral("V001"));

    // Bills are joined by their number, so a bill kind whose rule is off is still numbered
    // by the rule as it stands, and two bills never share one number, empty or not.
    Rule off;
    off.prex = QStringLiteral("XF");
    off.iLen = 3;
    off.isUse = false;
    putRule(db, QStringLiteral("XFMaster"), off);
    // Neither number is written to a bill, so XF002 can only come from the counter. The
    // switched-off rule still has to be counted up.
    const QString a = GetBillNo(db, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, on(kDay));
    const QString b = GetBillNo(db, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, on(kDay));
    QCOMPARE(a, QStringLiteral("XF001"));
    QCOMPARE(b, QStringLiteral("XF002"));
    db.exec(QStringLiteral("DELETE FROM D_BID WHERE BillType = 'XFMasterWF'"));
    // The rule made on the spot has no prefix and no width, so the number is the bare counter.
    QCOMPARE(GetBillNo(db, QStringLiteral("XFMasterWF"), QStringLiteral("BNo"), 1,
                       on(kDay, 0, BillNoSite::FrontDesk)),
             QStringLiteral("1"));
    QCOMPARE(ruleCount("XFMasterWF"), 1);

    // Names that are not the catalog's are refused before any counter moves.
    putRule(db, QStringLiteral("C_Order"), Rule{});
    QVERIFY_THROWS_EXCEPTION(core::DbError, GetBillNo(db, QStringLiteral("C_Order"),
                                                      QStringLiteral("CNo = CNo OR 1"), 0, on(kDay)));
    QCOMPARE(lastId(db, QStringLiteral("C_Order")), 0);
}

void TstBillNo::stationsNeverShareANumber()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Rule r;
    r.prex = QStringLiteral("XF");
    r.isYear = r.isDate = r.isPerDate = true;
    r.iLen = 4;
    // Stamped the day before, so the stations also compete for the daily restart. Exactly one of
    // them may perform it; a second restart would hand out 0001 again.
    r.uDate = QDateTime(kDay.addDays(-1), QTime(23, 0));
    putRule(cat.db(), QStringLiteral("XFMaster"), r);

    // Each station takes numbers inside its own save and holds them until it commits; half
    // of the saves never write a bill, so the collision test cannot be what keeps them apart.
    constexpr int kStations = 4, kEach = 15;
    std::mutex lock;
    QStringList taken;
    std::atomic<int> failures{0};
    // Runs in a thread of its own with its own connection to the same database. Exceptions are
    // caught here because one that leaves a thread's function ends the whole program. Failures are
    // only counted, and the comparisons wait until the threads are joined.
    const auto station = [&](int who) {
        try {
            auto db = engine == QLatin1String("sqlite")
                ? Db::openSqlite(cat.sqliteFile())
                : Db::openPostgres(testsupport::postgresServer(cat.pgDatabase()));
            for (int i = 0; i < kEach; ++i) {
                core::Transaction tx(*db);
                const QString no = GetBillNo(*db, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, on(kDay));
                // With 4 stations of 15 rounds this writes 8 + 7 + 8 + 7 = 30 bills out of 60
                // numbers.
                if ((i + who) % 2 == 0)
                    db->exec(QStringLiteral("INSERT INTO XFMaster (BNo) VALUES (:no)"), {{":no", no}});
                tx.commit();
                // Noted only after the commit, so a number whose save failed is not counted as
                // taken. The lock protects the shared list, which QStringList does not do itself.
                std::lock_guard<std::mutex> g(lock);
                taken << no;
            }
        } catch (const std::exception& e) {
            qWarning("station %d: %s", who, e.what());
            ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kStations; ++i)
        threads.emplace_back(station, i);
    // The threads use the local variables by reference, so they must all have ended before
    // anything is compared: a failing comparison returns from the function at once.
    for (auto& t : threads)
        t.join();

    QCOMPARE(failures.load(), 0);
    QCOMPARE(taken.size(), kStations * kEach);
    // The set drops duplicates, so its size equals that of the list only if all 60 numbers differ.
    // The order in the list depends on the threads and is not compared.
    QCOMPARE(QSet<QString>(taken.begin(), taken.end()).size(), kStations * kEach);
    QVERIFY(taken.contains(QStringLiteral("XF2603050001")));
    // With 60 different numbers, the last of them 0060 and the counter at 60, the restart happened
    // once and no number was skipped.
    QVERIFY(taken.contains(QStringLiteral("XF2603050060")));
    QCOMPARE(lastId(cat.db(), QStringLiteral("XFMaster")), kStations * kEach);
}

QTEST_GUILESS_MAIN(TstBillNo)
#include "tst_billno.moc"
