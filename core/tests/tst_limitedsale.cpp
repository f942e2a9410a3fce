/*
 * Runs the booking of dishes with a limited quantity against real database tables. Each test
 * inserts its own rows into B_ChuPin, calls CheckLimitedSale or giveBackLimitedSale, and reads
 * ysAmount and isGQ back with plain SQL, so a result is judged by what is stored as well as by
 * what is returned. The data functions combine a table of cases with the database engines, and a
 * test fetches its engine before it opens a catalog. The last test lets several threads, each with
 * its own connection, compete for the same dish.
 */
#include "core/logic/LimitedSale.h"
#include "testsupport/TestCatalog.h"

#include <QTest>
#include <atomic>
#include <thread>

using core::CheckLimitedSale;
using core::Db;
using core::giveBackLimitedSale;
using core::Money;
using testsupport::TestCatalog;

namespace {

// Quantities are written as text, so a value such as 7.1 reaches Money without passing through a
// double.
Money m(const QString& s) { return Money::parse(s); }

// Writes the row directly and not through the functions under test, so a test can start from a
// state that booking would not reach, such as 7 sold with a limit of 5. It does not look for an
// existing row: a second call with the same code adds a second dish, which bookingFollowsTheCaller
// relies on.
void addDish(Db& db, const QString& code, bool limited, const QString& limit, const QString& sold, bool soldOut = false)
{
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount, isGQ) "
                           "VALUES (:c, :n, :xl, :lim, :sold, :gq)"),
            {{":c", code}, {":n", QStringLiteral("清蒸鲈鱼")}, {":xl", int(limited)},
             {":lim", QVariant::fromValue(m(limit))}, {":sold", QVariant::fromValue(m(sold))},
             {":gq", int(soldOut)}});
}

// Reads a single value, so it suits a code that has one row. The shared code F03 is summed by a
// query of its own instead.
Money sold(Db& db, const QString& code)
{
    return Money::fromVariant(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = :c"), {{":c", code}}));
}

bool soldOut(Db& db, const QString& code)
{
    return db.scalar(QStringLiteral("SELECT isGQ FROM B_ChuPin WHERE C_ID = :c"), {{":c", code}}).toInt() != 0;
}

} // namespace

class TstLimitedSale : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void giveBack_data();
    void giveBack();
    void bookingFollowsTheCaller_data() { testsupport::engineRows(); }
    void bookingFollowsTheCaller();
    void stationsCannotOversell_data() { testsupport::engineRows(); }
    void stationsCannotOversell();
};

void TstLimitedSale::check_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("soldBefore");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("testOnly");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("quantityAfter");
    QTest::addColumn<QString>("soldAfter");
    QTest::addColumn<bool>("soldOutAfter");

    // The quantity is an in/out argument of CheckLimitedSale, so each case states what it holds
    // afterwards. Limit 10 with 7 sold and 4 asked is refused, the quantity becomes the rest 10 -
    // 7 = 3, and the sold amount stays 7.
    struct Case { const char* name; bool limited; const char* limit; const char* before; const char* qty;
                  bool test; bool allowed; const char* qtyAfter; const char* after; bool gq; };
    // The rest is never reported below zero: limit 5 with 7 sold would give -2, and the caller
    // gets 0. Fractions are compared exactly: 2.5 - 1.2 leaves 1.3, so 1.3001 is refused, while
    // 7.1 + 2.9 reaches 10 and sets the sold-out mark.
    const Case cases[] = {
        {"below the rest", true, "10", "7", "2", false, true, "2", "9", false},
        {"exactly the rest sells out", true, "10", "7", "3", false, true, "3", "10", true},
        {"above the rest", true, "10", "7", "4", false, false, "3", "7", false},
        {"nothing left", true, "10", "10", "1", false, false, "0", "10", false},
        {"limit lowered below sold", true, "5", "7", "1", false, false, "0", "7", false},
        {"fractions add up exactly", true, "10", "7.1", "2.9", false, true, "2.9", "10", true},
        {"half portions", true, "2.5", "1.2", "1.3001", false, false, "1.3", "1.2", false},
        {"test only fits, books nothing", true, "10", "7", "3", true, true, "3", "7", false},
        {"test only above", true, "10", "7", "4", true, false, "3", "7", false},
        {"negative gives back", true, "10", "7", "-2", false, true, "-2", "5", false},
        {"not limited", false, "10", "7", "100", false, true, "100", "7", false},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // The values must follow the order of the addColumn calls. The engine column comes first
        // and is not written here, so row() has to have filled it already.
        for (const Case& c : cases)
            row(c.name) << c.limited << QString::fromLatin1(c.limit) << QString::fromLatin1(c.before)
                << QString::fromLatin1(c.qty) << c.test << c.allowed << QString::fromLatin1(c.qtyAfter)
                << QString::fromLatin1(c.after) << c.gq;
    });
}

void TstLimitedSale::check()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(bool, limited);
    QFETCH(QString, limit);
    QFETCH(QString, soldBefore);
    QFETCH(QString, quantity);
    QFETCH(bool, testOnly);
    QFETCH(bool, allowed);
    QFETCH(QString, quantityAfter);
    QFETCH(QString, soldAfter);
    QFETCH(bool, soldOutAfter);

    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("F01"), limited, limit, soldBefore);
    addDish(db, QStringLiteral("F02"), true, QStringLiteral("10"), QStringLiteral("0"));   // a bystander

    Money q = m(quantity);
    QCOMPARE(CheckLimitedSale(db, QStringLiteral("F01"), q, testOnly), allowed);
    QCOMPARE(q, m(quantityAfter));
    QCOMPARE(sold(db, QStringLiteral("F01")), m(soldAfter));
    QCOMPARE(soldOut(db, QStringLiteral("F01")), soldOutAfter);
    // The booking must touch the named code only, so the other limited dish still has nothing
    // sold.
    QCOMPARE(sold(db, QStringLiteral("F02")), Money());
}

void TstLimitedSale::giveBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("soldBefore");
    QTest::addColumn<bool>("soldOutBefore");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("soldAfter");
    QTest::addColumn<bool>("soldOutAfter");

    struct Case { const char* name; const char* limit; const char* before; bool gqBefore; const char* qty;
                  const char* after; bool gq; };
    // The mark is cleared only when the return takes the dish from its limit to below it: 10 - 2 =
    // 8 reopens, while 7 - 1 = 6 is still above a limit of 5 and stays marked. Returning 5 of 3
    // sold stops at 0 and does not go negative.
    const Case cases[] = {
        {"return reopens a sold-out dish", "10", "10", true, "2", "8", false},
        {"return of part", "10", "6", false, "1.5", "4.5", false},
        {"more than was sold", "10", "3", false, "5", "0", false},
        // A dish marked sold out by hand, below its limit, stays marked.
        {"hand mark stays", "10", "4", true, "1", "3", true},
        {"still at the limit after it", "5", "7", true, "1", "6", true},
        {"nothing to give back", "10", "4", false, "0", "4", false},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromLatin1(c.limit) << QString::fromLatin1(c.before) << c.gqBefore
                << QString::fromLatin1(c.qty) << QString::fromLatin1(c.after) << c.gq;
    });
}

void TstLimitedSale::giveBack()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, limit);
    QFETCH(QString, soldBefore);
    QFETCH(bool, soldOutBefore);
    QFETCH(QString, quantity);
    QFETCH(QString, soldAfter);
    QFETCH(bool, soldOutAfter);

    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("F01"), true, limit, soldBefore, soldOutBefore);
    giveBackLimitedSale(db, QStringLiteral("F01"), m(quantity));
    QCOMPARE(sold(db, QStringLiteral("F01")), m(soldAfter));
    QCOMPARE(soldOut(db, QStringLiteral("F01")), soldOutAfter);
}

void TstLimitedSale::bookingFollowsTheCaller()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("F01"), true, QStringLiteral("10"), QStringLiteral("7"));

    // An order that is rolled back takes its booking back with it.
    {
        // The transaction leaves its scope without a commit, which rolls it back. A booking that
        // committed by itself would survive this and leave 10 in the table.
        core::Transaction tx(db);
        Money q = m(QStringLiteral("3"));
        QVERIFY(CheckLimitedSale(db, QStringLiteral("F01"), q));
        // Read over the same connection, so the uncommitted booking is already visible.
        QCOMPARE(sold(db, QStringLiteral("F01")), m(QStringLiteral("10")));
    }
    QCOMPARE(sold(db, QStringLiteral("F01")), m(QStringLiteral("7")));
    QVERIFY(!soldOut(db, QStringLiteral("F01")));

    // Booked to the limit, the next portion is refused with nothing left.
    Money q = m(QStringLiteral("3"));
    QVERIFY(CheckLimitedSale(db, QStringLiteral("F01"), q));
    QVERIFY(soldOut(db, QStringLiteral("F01")));
    q = m(QStringLiteral("1"));
    QVERIFY(!CheckLimitedSale(db, QStringLiteral("F01"), q));
    QCOMPARE(q, Money());

    // A code that two limited dishes share limits neither.
    addDish(db, QStringLiteral("F03"), true, QStringLiteral("1"), QStringLiteral("1"));
    // With two rows under one code the request fits no single dish. Five portions are allowed
    // although both rows are at their limit of 1, and neither is booked, so the sum stays 1 + 1 =
    // 2.
    addDish(db, QStringLiteral("F03"), true, QStringLiteral("1"), QStringLiteral("1"));
    q = m(QStringLiteral("5"));
    QVERIFY(CheckLimitedSale(db, QStringLiteral("F03"), q));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(ysAmount) FROM B_ChuPin WHERE C_ID = 'F03'"))),
             Money::fromInt(2));
}

void TstLimitedSale::stationsCannotOversell()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    addDish(cat.db(), QStringLiteral("F01"), true, QStringLiteral("20"), QStringLiteral("0"));

    // Four stations try to sell 40 portions of a dish limited to 20, each portion in its
    // own order.
    std::atomic<int> booked{0}, failures{0};
    // Each thread opens its own connection, so the stations meet only in the database. Exceptions
    // are caught here because one that left a thread function would end the whole process.
    const auto station = [&](int who) {
        try {
            auto db = engine == QLatin1String("sqlite")
                ? Db::openSqlite(cat.sqliteFile())
                : Db::openPostgres(testsupport::postgresServer(cat.pgDatabase()));
            for (int i = 0; i < 10; ++i) {
                // The check and its booking lie in one transaction per portion. A refused portion
                // commits too, with nothing booked.
                core::Transaction tx(*db);
                Money q = Money::fromInt(1);
                if (CheckLimitedSale(*db, QStringLiteral("F01"), q))
                    ++booked;
                tx.commit();
            }
        } catch (const std::exception& e) {
            qWarning("station %d: %s", who, e.what());
            ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(station, i);
    // The threads use the counters, the catalog and the engine name by reference, so they must all
    // end before the totals are read and these locals go.
    for (auto& t : threads)
        t.join();
    // Checked first, because the totals alone could hide a failed station: the other three still
    // make 30 attempts, enough to sell all 20.
    QCOMPARE(failures.load(), 0);
    QCOMPARE(booked.load(), 20);
    QCOMPARE(sold(cat.db(), QStringLiteral("F01")), Money::fromInt(20));
    QVERIFY(soldOut(cat.db(), QStringLiteral("F01")));
}

QTEST_GUILESS_MAIN(TstLimitedSale)
#include "tst_limitedsale.moc"
