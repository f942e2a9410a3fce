/*
 * Tests the rules for serving, putting out and selling out directly on the logic functions and the
 * database, with no forms. The database tests each build a catalog for the engine of their data
 * row, seed it with small insert helpers and read the columns back. Competition between stations
 * is tested in two ways: through a second connection, where the steps follow in a fixed order, and
 * through separate processes that start at the same moment. For the second way this program is its
 * own helper: main() runs one station when the arguments name a mode, and the tests otherwise.
 */
#include "core/logic/Errors.h"
#include "core/logic/LimitedSale.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/KitchenFlow.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* text) { return Money::parse(QLatin1String(text)); }

// Open unless told otherwise; the returned key is what addLine() and the reading functions take as
// the bill.
qint64 addBill(Db& db, const QString& bno, const QString& rid, bool finished = false)
{
    return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, isFinish) "
                                    "VALUES (:b, :r, :r, '8', :f) RETURNING Aut_ID"),
                     {{":b", bno}, {":r", rid}, {":f", finished ? 1 : 0}});
}

// The defaults describe a line nobody has touched, so a test names just the quantities that matter
// to it. Code and No are the same for each line, which is why the tests tell lines apart by the
// returned key.
qint64 addLine(Db& db, qint64 bill, const char* amount, const char* returned = "0", const char* voided = "0",
               const char* served = "0", bool setMeal = false, const QString& name = QStringLiteral("宫保鸡丁"))
{
    // NoCPAmount is not among the inserted columns, although unserved() reads it later. Amounts
    // are bound as Money values, so they do not pass through a floating-point number.
    return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, TuiAmount, "
                                    "FeiAmount, ChuPinAmount, isChuPin, isTaoCan) "
                                    "VALUES (:m, 1, '1001', :n, '份', :a, :t, :f, :c, 0, :tc) RETURNING Aut_ID"),
                     {{":m", bill}, {":n", name}, {":a", QVariant::fromValue(m(amount))},
                      {":t", QVariant::fromValue(m(returned))}, {":f", QVariant::fromValue(m(voided))},
                      {":c", QVariant::fromValue(m(served))}, {":tc", setMeal ? 1 : 0}});
}

// Asks the table and not a ServingLine, so it shows what was really stored, also by another
// connection.
Money served(Db& db, qint64 line)
{
    return Money::fromVariant(
        db.scalar(QStringLiteral("SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = :id"), {{":id", line}}));
}

// Reads the stored rest instead of working it out here, so a test can hold it against served(): 4
// ordered, 1 returned, 1 voided and 1 served must leave 1.
Money unserved(Db& db, qint64 line)
{
    return Money::fromVariant(
        db.scalar(QStringLiteral("SELECT NoCPAmount FROM XFDetail WHERE Aut_ID = :id"), {{":id", line}}));
}

// Keeps the order of the rows, so comparing the result with a list also checks the sorting.
QList<qint64> keys(const core::Rows& rows)
{
    QList<qint64> k;
    for (const core::Row& r : rows)
        k << r.integer(QStringLiteral("Aut_ID"));
    return k;
}

// The sold-out fixture: dishes of code, limit and sold quantity under one category.
qint64 addDish(Db& db, const QString& code, bool limited = false, const char* limit = "0", const char* sold = "0",
               bool soldOut = false, const QVariant& markedAt = {})
{
    // The code serves as the name too. A missing markedAt is an empty QVariant and is stored as
    // NULL, which gives a dish that is marked sold out but has no time of marking.
    return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, isXL, XlAmount, ysAmount, isGQ, GQTime, isStop) "
                                    "VALUES (:c, :c, '份', :x, :l, :s, :g, :t, 0) RETURNING Aut_ID"),
                     {{":c", code}, {":x", limited ? 1 : 0}, {":l", QVariant::fromValue(m(limit))},
                      {":s", QVariant::fromValue(m(sold))}, {":g", soldOut ? 1 : 0}, {":t", markedAt}});
}

// A fixed time in whole seconds, compared exactly after a round trip through the database; later
// marks are derived from it by adding seconds or a day.
const QDateTime kMarked(QDate(2026, 12, 27), QTime(11, 30, 5));

// Leaves the order as readDishList() gives it, so the expected lists check the sorting by code as
// well.
QStringList listCodes(Db& db, DishList which)
{
    QStringList out;
    for (const core::Row& r : readDishList(db, which))
        out << r.text(QStringLiteral("C_ID"));
    return out;
}

// The first argument of a station process; main() recognises a station by it, and station()
// chooses the part to play.
const char kFreeMode[] = "--free-station";
const char kSellMode[] = "--sell-station";
// Both the limit the race is seeded with and the number the selling station has to reach, so the
// two cannot drift apart.
const int kPortions = 60;

// A station that marks the dish sold out and offers it again, again and again, until its
// limit is used up and it stays sold out.
int freeStation(Db& db, const QString& code)
{
    // The limit of 40 seconds turns a race that never settles into a failed station instead of a
    // test that hangs.
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 40000) {
        markDishSoldOut(db, code);
        // Reads the mark as a list would show it. The time goes back into the next call, which
        // frees the dish only if the mark is still the one that was seen.
        const auto row = db.one(QStringLiteral("SELECT C_ID, GQTime FROM B_ChuPin WHERE C_ID = :c"), {{":c", code}});
        // The one way to win: all portions are sold, so the dish may not be offered again and
        // stays marked. Any other answer sends the loop round once more.
        if (makeDishAvailable(db, SeenSoldOut::fromRow(*row)) == Availability::LimitUsedUp)
            return testsupport::StationWon;
    }
    return testsupport::StationFailed;
}

// A station that orders the dish a portion at a time, as an order save books it, until
// the limit refuses; it wins when it sold every portion.
int sellStation(Db& db, const QString& code)
{
    int sold = 0;
    for (;;) {
        // One transaction per portion, so the other station can get in between two sales. A
        // refusal leaves the loop without a commit.
        core::Transaction tx(db);
        // Set anew on each turn, because the check may lower the amount it is given to what is
        // left; limits() shows 3 becoming 2.
        Money one = m("1");
        if (!core::CheckLimitedSale(db, code, one))
            break;
        tx.commit();
        ++sold;
    }
    // Fewer than 60 means that a portion was refused while there was still room, more means that
    // the limit was oversold. Both count as failed.
    return sold == kPortions ? testsupport::StationWon : testsupport::StationFailed;
}

// Reads engine, location, start time and dish code from argv[2] to argv[5]; main() has checked
// that they are there.
int station(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An exception must not end the process without a result, so it is logged and reported as a
    // failed station.
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // The catalog is opened before the wait, so the time it takes to connect does not give
        // either station a head start.
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        const QString code = QString::fromLocal8Bit(argv[5]);
        // Anything but the freeing mode sells, which is enough because main() lets just the two
        // modes through.
        return qstrcmp(argv[1], kFreeMode) == 0 ? freeStation(*db, code) : sellStation(*db, code);
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// The slots share no state: a test that needs a database makes its own catalog. Where a _data slot
// has its own body, its table carries more than the engine, or, for servingListQuantity, no engine
// at all because no database is involved.
class TstKitchenFlow : public QObject
{
    Q_OBJECT
private slots:
    void servingCountsTheRest_data() { testsupport::engineRows(); }
    void servingCountsTheRest();
    void servingListQuantity_data();
    void servingListQuantity();
    void twoRunnersCountOnce_data() { testsupport::engineRows(); }
    void twoRunnersCountOnce();
    void putOutOnce_data() { testsupport::engineRows(); }
    void putOutOnce();
    void runnerLists_data() { testsupport::engineRows(); }
    void runnerLists();
    void tableTurnsServed_data() { testsupport::engineRows(); }
    void tableTurnsServed();
    void servedOnlyFromOrdered_data();
    void servedOnlyFromOrdered();
    void limits_data() { testsupport::engineRows(); }
    void limits();
    void dishLists_data() { testsupport::engineRows(); }
    void dishLists();
    void markingByCode_data() { testsupport::engineRows(); }
    void markingByCode();
    void makingAvailable_data();
    void makingAvailable();
    void listMadeAvailable_data() { testsupport::engineRows(); }
    void listMadeAvailable();
    void businessDayClearsMarks_data() { testsupport::engineRows(); }
    void businessDayClearsMarks();
    void freeingRacesTheLastPortions_data() { testsupport::engineRows(); }
    void freeingRacesTheLastPortions();
};

void TstKitchenFlow::servingCountsTheRest()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // 4 ordered, 1 returned, 1 voided: 2 to serve.
    const qint64 line = addLine(db, bill, "4", "1", "1");
    // Has 1 ordered and 0 served, so by its quantities alone it would look unserved; only the set
    // meal flag keeps it off the lists.
    const qint64 setMeal = addLine(db, bill, "1", "0", "0", "0", true);
    addLine(db, bill, "2", "2");   // all returned: nothing to serve

    core::Rows rows = readUnservedLines(db, bill);
    // One of three lines is left: the set meal is excluded by its flag and the last one because 2
    // - 2 = 0.
    QCOMPARE(keys(rows), QList<qint64>{line});
    ServingLine s = ServingLine::fromRow(rows.first());
    // A line read from the list starts with its whole rest proposed for serving, here 4 - 1 - 1 =
    // 2.
    QCOMPARE(s.SongAmount, m("2"));
    s.setSongAmount(m("1"));
    QCOMPARE(s.NoCPAmount, m("1"));
    // The result names the lines that could not be served, so an empty list means that all of them
    // were counted.
    QVERIFY(ServeLines(db, {s}).isEmpty());
    QCOMPARE(served(db, line), m("1"));
    QCOMPARE(unserved(db, line), m("1"));

    // The waiting list of the kitchen leaves the set meal out.
    QVERIFY(!keys(readWaitingLines(db)).contains(setMeal));
    // Listed lines are left out of the unserved list.
    QVERIFY(readUnservedLines(db, bill, {line}).isEmpty());

    // Serving the whole rest stops at what was not returned or voided.
    QVERIFY(serveLineFully(db, line));
    // The 1 served before plus the 1 left. The ordered 4 is not the target, because 2 of them were
    // returned or voided.
    QCOMPARE(served(db, line), m("2"));
    QCOMPARE(unserved(db, line), m("0"));
    // With nothing left it returns false and counts nothing, so pressing twice does no harm.
    QVERIFY(!serveLineFully(db, line));
    QVERIFY(readUnservedLines(db, bill).isEmpty());
}

void TstKitchenFlow::servingListQuantity_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("song");
    QTest::addColumn<QString>("rest");
    // All rows start from 4 ordered, 1 voided and 1 served, so 2 are left; song and rest add up to
    // 2 in each of them.
    QTest::newRow("part") << "1" << "1" << "1";
    QTest::newRow("all") << "2" << "2" << "0";
    QTest::newRow("more than left") << "5" << "2" << "0";
    QTest::newRow("negative") << "-1" << "0" << "2";
}

void TstKitchenFlow::servingListQuantity()
{
    QFETCH(QString, typed);
    QFETCH(QString, song);
    QFETCH(QString, rest);
    // TuiAmount is not set here and has to count as zero.
    ServingLine s;
    s.Amount = m("4");
    s.FeiAmount = m("1");
    s.ChuPinAmount = m("1");
    // The typed number is held between 0 and the rest: 5 becomes 2 and leaves 0, -1 becomes 0 and
    // leaves 2. The rest is worked out from the quantity after this cut, not from the typed one.
    s.setSongAmount(Money::parse(typed));
    QCOMPARE(s.SongAmount, Money::parse(song));
    QCOMPARE(s.NoCPAmount, Money::parse(rest));
}

void TstKitchenFlow::twoRunnersCountOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"));
    const qint64 line = addLine(db, bill, "3", "1");
    std::unique_ptr<Db> other = cat.openAnother();

    // Both runners list the same line from the same read and carry its two portions.
    const ServingLine first = ServingLine::fromRow(readUnservedLines(db, bill).first());
    // Both lines have to be read before either is served. Read afterwards, the second list would
    // be empty and there would be no stale line to test.
    const ServingLine second = ServingLine::fromRow(readUnservedLines(*other, bill).first());
    QVERIFY(ServeLines(db, {first}).isEmpty());
    // The second runner's 2 portions no longer fit, so nothing of them is counted and the line's
    // key comes back for the caller to report.
    QCOMPARE(ServeLines(*other, {second}), QList<qint64>{line});
    // 3 ordered less 1 returned is 2; counting both runners would have given 4.
    QCOMPARE(served(db, line), m("2"));
    // Serving the line directly meets the same barrier as serving it from a list.
    QVERIFY(!serveLineFully(*other, line));
    QCOMPARE(served(db, line), m("2"));
}

void TstKitchenFlow::putOutOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"));
    const qint64 line = addLine(db, bill, "2");
    std::unique_ptr<Db> other = cat.openAnother();
    QVERIFY(putLineOut(db, line, QStringLiteral("王师傅")));
    // The first chef keeps the line: the second station gets false, and the name already stored is
    // not overwritten.
    QVERIFY(!putLineOut(*other, line, QStringLiteral("李师傅")));
    QCOMPARE(db.scalar(QStringLiteral("SELECT CPCS FROM XFDetail WHERE Aut_ID = :id"), {{":id", line}}).toString(),
             QStringLiteral("王师傅"));
    QVERIFY(readWaitingLines(db).isEmpty());
    // A line that was put out is gone from the waiting list but can still be read by its key. R_ID
    // is not a value addLine() stores, so it has to come from the bill.
    const core::Rows shown = readLinesById(db, {line});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text(QStringLiteral("R_ID")), QStringLiteral("A1"));
}

void TstKitchenFlow::runnerLists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Partly served: one line done, one waiting.
    const qint64 partly = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"));
    addLine(db, partly, "2", "0", "0", "2");
    // 3 ordered less 1 returned makes 2 due with 1 served, which is what keeps the whole bill
    // unfinished.
    addLine(db, partly, "3", "1", "0", "1");
    // Served in full once the returned portion is counted off.
    const qint64 done = addBill(db, QStringLiteral("B2"), QStringLiteral("A2"));
    addLine(db, done, "3", "1", "0", "2");
    // Paid and served: not open.
    const qint64 paid = addBill(db, QStringLiteral("B3"), QStringLiteral("A3"), true);
    addLine(db, paid, "1", "0", "0", "1");

    QCOMPARE(keys(readRunnerBills(db, RunnerList::Unfinished)), QList<qint64>{partly});
    // The settled bill counts as finished too.
    QCOMPARE(keys(readRunnerBills(db, RunnerList::Finished)), (QList<qint64>{done, paid}));
    // All means all open bills, so it is not the sum of the other two lists: the settled bill is
    // in Finished but not here.
    QCOMPARE(keys(readRunnerBills(db, RunnerList::All)), (QList<qint64>{partly, done}));
    const core::Row first = readRunnerBills(db, RunnerList::Unfinished).first();
    // Served is 2 + 1 = 3 and due is 2 + (3 - 1) = 4. The returned portion is taken off the due
    // side, or the bill could never be completed.
    QCOMPARE(first.money(QStringLiteral("SAmount")), m("3"));
    QCOMPARE(first.money(QStringLiteral("XAmount")), m("4"));
}

void TstKitchenFlow::tableTurnsServed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A1', 'A1', 4, 'B1')"));
    const qint64 bill = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"));
    const qint64 first = addLine(db, bill, "2");
    const qint64 last = addLine(db, bill, "1", "0", "0", "0", false, QStringLiteral("米饭"));
    // Asks the database at each call, so it can be used before and after the step under test.
    auto state = [&] { return db.scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")).toInt(); };

    QVERIFY(serveLineFully(db, first));
    // Called while the rice is still missing. The function checks the lines itself, so calling it
    // too early changes nothing.
    core::MarkTableServed(db, QStringLiteral("A1"), QStringLiteral("B1"), bill);
    QCOMPARE(state(), 4);
    // The first line was served directly and this one goes through the serving list, so both ways
    // are shown to lead to a served table.
    QVERIFY(ServeLines(db, {ServingLine::fromRow(readUnservedLines(db, bill).first())}).isEmpty());
    QCOMPARE(served(db, last), m("1"));
    // The same call as before, but now no line is unserved and the state moves from 4 to 5.
    core::MarkTableServed(db, QStringLiteral("A1"), QStringLiteral("B1"), bill);
    QCOMPARE(state(), 5);
    QVERIFY(readRunnerBills(db, RunnerList::Unfinished).isEmpty());
}

void TstKitchenFlow::servedOnlyFromOrdered_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");     // "iType:BNo" when the runner marks the bill
    QTest::addColumn<QString>("party");     // the bill's shared-table party row's iType, or empty
    QTest::addColumn<bool>("setMeal");      // the bill holds a set meal whose members are served
    QTest::addColumn<QString>("after");     // the table, then the party row, afterwards
    // The row function puts the engine in first, so the values given here begin with the second
    // column.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("ordered") << "4:B1" << "" << false << "5:B1";
        // The set meal's own line never comes out of the kitchen; its members do.
        row("set meal served by its members") << "4:B1" << "" << true << "5:B1";
        row("bill asked stays") << "8:B1" << "" << false << "8:B1";
        row("opened stays") << "2:B1" << "" << false << "2:B1";
        // Another station cleared and reopened the table for another bill meanwhile.
        row("table moved on") << "4:B9" << "" << false << "4:B9";
        // The table belongs to B9 and bill B1 is a party sharing it. The party's state is in its
        // own XFDTRoom row, so that one moves from 4 to 5 while the table stays as it is.
        row("shared party ordered") << "4:B9" << "4" << false << "4:B9 5";
        row("shared party served already") << "4:B9" << "5" << true << "4:B9 5";
    });
}

// The runner's "菜上齐" moves only an ordered bill, as it stands when it looks, to served.
void TstKitchenFlow::servedOnlyFromOrdered()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, party);
    QFETCH(bool, setMeal);
    QFETCH(QString, after);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Takes "4:B9" apart into the state 4 and the bill B9.
    const QStringList t = table.split(QLatin1Char(':'));
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A1', 'A1', :s, :b)"),
            {{":s", t[0].toInt()}, {":b", t[1]}});
    // Ties B1 to the table's main bill B9, which is why the rows with a party also have B9 on the
    // table.
    if (!party.isEmpty())
        db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES ('A1', 'A1-B', 'B1', 'B9', :s, 0)"),
                {{":s", party.toInt()}});
    const qint64 bill = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"));
    // Fully served in each row, so when the state does not move, it is because of the state or the
    // bill on the table and not because of missing food.
    addLine(db, bill, "2", "0", "0", "2");
    if (setMeal) {
        // The set meal's own line has 0 of 1 served for good, while its member below has 1 of 1.
        // If the first were counted, such a bill would never be complete.
        addLine(db, bill, "1", "0", "0", "0", true, QStringLiteral("商务套餐[套餐]"));
        addLine(db, bill, "1", "0", "0", "1", false, QStringLiteral("白切鸡"));
    }
    // The runner's station, its own connection.
    core::MarkTableServed(*cat.openAnother(), QStringLiteral("A1"), QStringLiteral("B1"), bill);
    const core::Row r = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = 'A1'")).value();
    // Builds the same text as the "after" column, for instance "4:B9 5" with a party and "5:B1"
    // without, so one comparison covers table, bill and party.
    QString got = QString::number(r.integer(QStringLiteral("iType"))) + QLatin1Char(':') + r.text(QStringLiteral("BNo"));
    if (!party.isEmpty())
        got += QLatin1Char(' ') + db.scalar(QStringLiteral("SELECT iType FROM XFDTRoom WHERE BNo = 'B1'")).toString();
    QCOMPARE(got, after);
    // The runner's list has to agree with the table state: the set meal line must not keep the
    // bill among the unfinished ones either.
    if (setMeal && party.isEmpty())
        QVERIFY(readRunnerBills(db, RunnerList::Unfinished).isEmpty());
}

void TstKitchenFlow::limits()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, isStop, XlAmount, ysAmount, isGQ) VALUES "
                           "('1001', '鱼', 1, 0, 10, 6, 0), ('1002', '虾', 1, 0, 10, 6, 0), "
                           "('1003', '蟹', 1, 1, 5, 0, 0), ('2001', '饭', 0, 0, 0, 0, 0)"));
    const core::Rows dishes = readLimitedDishes(db);
    // 1003 is stopped and 2001 has no limit, so two dishes are left, sorted so that the fish comes
    // first.
    QCOMPARE(dishes.size(), 2);
    const qint64 fish = dishes.at(0).integer(QStringLiteral("Aut_ID"));
    const qint64 shrimp = dishes.at(1).integer(QStringLiteral("Aut_ID"));
    // Both have sold 6. A limit of 6 uses up the fish, a limit of 8 leaves 2 shrimps.
    saveLimits(db, {{fish, m("6")}, {shrimp, m("8")}});
    auto soldOut = [&](qint64 id) {
        return db.one(QStringLiteral("SELECT isGQ, GQTime FROM B_ChuPin WHERE Aut_ID = :id"), {{":id", id}});
    };
    QVERIFY(soldOut(fish)->flag(QStringLiteral("isGQ")));
    QVERIFY(!soldOut(fish)->isNull(QStringLiteral("GQTime")));
    QVERIFY(!soldOut(shrimp)->flag(QStringLiteral("isGQ")));
    Money more = m("3");
    // 3 are wanted and 8 - 6 = 2 are left, so the check refuses and lowers the amount to the 2
    // that could still be sold.
    QVERIFY(!core::CheckLimitedSale(db, QStringLiteral("1002"), more));
    QCOMPARE(more, m("2"));
    // A negative limit is the user's mistake and is thrown as such; the next check shows that the
    // 8 saved before is still there.
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveLimits(db, {{shrimp, m("-1")}}));
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT XlAmount FROM B_ChuPin WHERE Aut_ID = :id"),
                                          {{":id", shrimp}})),
             m("8"));
}

void TstKitchenFlow::dishLists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 type = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜') RETURNING Aut_ID"));
    // Inserted ahead of 101 and 102, so a list that came back in insertion order would fail the
    // comparisons below.
    addDish(db, QStringLiteral("103"), false, "0", "0", true, kMarked);
    addDish(db, QStringLiteral("101"), true, "10", "4");
    // Both limited and sold out, and therefore expected in two lists; the lists do not exclude
    // each other.
    addDish(db, QStringLiteral("102"), true, "5", "5", true);
    addDish(db, QStringLiteral("104"));
    db.exec(QStringLiteral("UPDATE B_ChuPin SET B_ChuPinTypeAut_ID = :t WHERE C_ID <> '102'"), {{":t", type}});
    db.exec(QStringLiteral("UPDATE B_ChuPin SET isStop = 1 WHERE C_ID = '104'"));
    QCOMPARE(listCodes(db, DishList::SoldOut), (QStringList{"102", "103"}));   // 102 has no category
    QCOMPARE(listCodes(db, DishList::Limited), (QStringList{"101", "102"}));
    QCOMPARE(listCodes(db, DishList::Stopped), (QStringList{"104"}));
    const core::Rows soldOut = readDishList(db, DishList::SoldOut);
    // A dish without a category must stay in the list with an empty name. A plain join to the
    // category table would drop it.
    QVERIFY(soldOut.at(0).text(QStringLiteral("TName")).isEmpty());
    QCOMPARE(soldOut.at(1).text(QStringLiteral("TName")), QStringLiteral("热菜"));
    QCOMPARE(soldOut.at(1).dateTime(QStringLiteral("GQTime")), kMarked);
    QCOMPARE(readDishList(db, DishList::Limited).at(0).money(QStringLiteral("ysAmount")), m("4"));
}

void TstKitchenFlow::markingByCode()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("101"), true, "10", "4");
    addDish(db, QStringLiteral("102"), false, "0", "0", true, kMarked);
    addDish(db, QStringLiteral("200"));
    addDish(db, QStringLiteral("200"));
    // The earliest time allowed for the new marks, read from the server's clock and not from this
    // machine's, before the first mark is made.
    const QDateTime before = db.serverNow();
    QVERIFY(markDishSoldOut(db, QStringLiteral("101")));
    QVERIFY(markDishSoldOut(db, QStringLiteral("102")));      // marked already: the time is renewed
    QVERIFY(!markDishSoldOut(db, QStringLiteral("200")));     // two dishes share the code
    QVERIFY(!markDishSoldOut(db, QStringLiteral("999")));
    // The code is compared literally; taken as a pattern, this one would match each dish in the
    // table.
    QVERIFY(!markDishSoldOut(db, QStringLiteral("%")));
    // Sorted by key and so in insertion order: rows 0 and 1 are 101 and 102, rows 2 and 3 the two
    // dishes with code 200.
    const core::Rows rows = db.query(QStringLiteral("SELECT C_ID, isGQ, GQTime, XlAmount, ysAmount FROM B_ChuPin ORDER BY Aut_ID"));
    for (int i : {0, 1}) {
        QVERIFY(rows[i].flag(QStringLiteral("isGQ")));
        QVERIFY(rows[i].dateTime(QStringLiteral("GQTime")) >= before);
    }
    // Marking a dish by hand leaves its limit alone: 4 of 10 stay sold, so the remaining portions
    // are there when it is offered again.
    QCOMPARE(rows[0].money(QStringLiteral("ysAmount")), m("4"));
    QCOMPARE(rows[0].money(QStringLiteral("XlAmount")), m("10"));
    // A code that fits two dishes marks neither of them, because nothing tells which one was
    // meant.
    for (int i : {2, 3}) {
        QVERIFY(!rows[i].flag(QStringLiteral("isGQ")));
        QVERIFY(rows[i].isNull(QStringLiteral("GQTime")));
    }
}

void TstKitchenFlow::makingAvailable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("sold");
    QTest::addColumn<bool>("soldOut");
    QTest::addColumn<QString>("stored");   // the time of the mark: "shown", "later" or "" (none)
    QTest::addColumn<bool>("shownTime");
    QTest::addColumn<int>("dishes");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("soldOutAfter");
    const int freed = int(Availability::Freed), usedUp = int(Availability::LimitUsedUp);
    const int changed = int(Availability::ChangedMeanwhile), none = int(Availability::NoDish);
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("plain dish") << false << "0" << "0" << true << "shown" << true << 1 << freed << false;
        row("limited, portions left") << true << "10" << "9" << true << "shown" << true << 1 << freed << false;
        row("limited, used up") << true << "10" << "10" << true << "shown" << true << 1 << usedUp << true;
        // 8 sold of 5, so the test has to be for at least the limit; checking for equality would
        // free this dish.
        row("limited, sold past a lowered limit") << true << "5" << "8" << true << "shown" << true << 1 << usedUp << true;
        // A limit of 0 means no portions, not no limit, so the dish is used up before the first
        // sale.
        row("limited to nothing") << true << "0" << "0" << true << "shown" << true << 1 << usedUp << true;
        // The numbers are those of a used-up limit, but with isXL 0 they do not count.
        row("limit kept but not enforced") << false << "10" << "10" << true << "shown" << true << 1 << freed << false;
        // No time shown and none stored count as the same mark, so a dish like this can still be
        // freed.
        row("marked by the sale check, no time") << true << "10" << "9" << true << "" << false << 1 << freed << false;
        row("marked anew since shown") << false << "0" << "0" << true << "later" << true << 1 << changed << true;
        // The dish is no longer sold out although a time was shown for it. The caller is told that
        // something changed, not that it freed the dish.
        row("freed elsewhere") << false << "0" << "0" << false << "" << true << 1 << changed << false;
        row("code of two dishes") << false << "0" << "0" << true << "shown" << true << 2 << none << true;
        // No dish is inserted here, so the loop over the rows has nothing to compare and the last
        // value plays no part.
        row("no such code") << false << "0" << "0" << true << "shown" << true << 0 << none << false;
    });
}

void TstKitchenFlow::makingAvailable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(bool, limited);
    QFETCH(QString, limit);
    QFETCH(QString, sold);
    QFETCH(bool, soldOut);
    QFETCH(QString, stored);
    QFETCH(bool, shownTime);
    QFETCH(int, dishes);
    QFETCH(int, expected);
    QFETCH(bool, soldOutAfter);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // "later" is 40 seconds after the time the caller claims to have seen, and an empty text gives
    // a mark without a time.
    const QVariant markedAt = stored == QLatin1String("shown") ? QVariant(kMarked)
                              : stored == QLatin1String("later") ? QVariant(kMarked.addSecs(40))
                                                                 : QVariant();
    // Kept in variables because addDish() and m() take pointers to characters, which have to stay
    // valid for all the calls below.
    const QByteArray l = limit.toLatin1(), s = sold.toLatin1();
    for (int i = 0; i < dishes; ++i)
        addDish(db, QStringLiteral("101"), limited, l.constData(), s.constData(), soldOut, markedAt);
    const QString code = dishes == 0 ? QStringLiteral("999") : QStringLiteral("101");
    // The caller passes what it saw: the code and the time of the mark, with an empty QDateTime
    // when none was shown.
    QCOMPARE(int(makeDishAvailable(db, {code, shownTime ? kMarked : QDateTime()})), expected);
    for (const core::Row& r : db.query(QStringLiteral("SELECT isGQ, GQTime, XlAmount, ysAmount FROM B_ChuPin"))) {
        QCOMPARE(r.flag(QStringLiteral("isGQ")), soldOutAfter);
        // The time goes when the dish is freed and stays when it is not. A dish that never had one
        // has none in either case.
        QCOMPARE(r.isNull(QStringLiteral("GQTime")), !soldOutAfter || stored.isEmpty());
        // Limit and sold quantity are the same as before in each outcome; freeing removes the mark
        // and resets no counter.
        QCOMPARE(r.money(QStringLiteral("XlAmount")), m(l.constData()));
        QCOMPARE(r.money(QStringLiteral("ysAmount")), m(s.constData()));
    }
}

void TstKitchenFlow::listMadeAvailable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    for (const char* code : {"101", "102", "103"})
        addDish(db, QString::fromLatin1(code));
    // Its limit is used up, 3 of 3, and it is marked without a time; it belongs to the list but
    // must not be freed.
    addDish(db, QStringLiteral("104"), true, "3", "3", true);
    addDish(db, QStringLiteral("105"));
    for (const char* code : {"101", "102", "103"})
        QVERIFY(markDishSoldOut(db, QString::fromLatin1(code)));
    QList<SeenSoldOut> shown;
    for (const core::Row& r : readDishList(db, DishList::SoldOut))
        shown << SeenSoldOut::fromRow(r);
    // 105 is not marked yet, so the list holds 101 to 104. It has to be read before the other
    // station acts, since the test is about a list that has gone stale.
    QCOMPARE(shown.size(), 4);
    // Another station marks one more dish, and one of the list anew, after the list was read.
    auto other = cat.openAnother();
    QVERIFY(markDishSoldOut(*other, QStringLiteral("105")));
    // Written directly with a time of its own, so the difference from the mark in the list does
    // not depend on how fast the test runs.
    other->exec(QStringLiteral("UPDATE B_ChuPin SET GQTime = :t WHERE C_ID = '103'"), {{":t", kMarked.addDays(1)}});
    const AvailabilityTally tally = makeListedDishesAvailable(db, shown);
    // 101 and 102. One dish that cannot be freed does not hold up the others; it is reported by
    // code instead.
    QCOMPARE(tally.freed, 2);
    QCOMPARE(tally.limitUsedUp, QStringList{"104"});
    QCOMPARE(tally.changed, QStringList{"103"});
    // 105 was marked after the list was read, so the caller never saw it and it keeps its mark
    // along with the two that were refused.
    QCOMPARE(listCodes(db, DishList::SoldOut), (QStringList{"103", "104", "105"}));
}

void TstKitchenFlow::businessDayClearsMarks()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addDish(db, QStringLiteral("101"));
    // Used up and marked, so freeing it by hand would be refused; the new day has to clear it all
    // the same.
    addDish(db, QStringLiteral("102"), true, "3", "3", true);
    QVERIFY(markDishSoldOut(db, QStringLiteral("101")));
    QCOMPARE(listCodes(db, DishList::SoldOut).size(), 2);
    startBusinessDay(db);
    QVERIFY(listCodes(db, DishList::SoldOut).isEmpty());
    // The times have to go together with the marks, or a later comparison would meet a time left
    // over from the day before.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE GQTime IS NOT NULL")).toInt(), 0);
}

void TstKitchenFlow::freeingRacesTheLastPortions()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The temporary byte array lives until the call has returned, so the pointer into it is valid
    // for as long as addDish() needs it.
    addDish(db, QStringLiteral("101"), true, QByteArray::number(kPortions).constData(), "0");
    const QString location = testsupport::catalogLocation(cat);
    // One moment for both processes, passed as text because it travels as an argument.
    const QString startAt = QString::number(testsupport::raceStart());
    // The order of each list is the order in which station() reads its arguments, beginning with
    // the mode.
    const testsupport::StationTally tally = testsupport::runStations(
        {{QString::fromLatin1(kFreeMode), engine, location, startAt, QStringLiteral("101")},
         {QString::fromLatin1(kSellMode), engine, location, startAt, QStringLiteral("101")}});
    // Both can win, because they do not compete for one result: one has to sell all 60 portions
    // and the other has to be refused in the end.
    QCOMPARE(tally.won, 2);
    const core::Row dish = db.one(QStringLiteral("SELECT isGQ, ysAmount FROM B_ChuPin WHERE C_ID = '101'")).value();
    // Exactly 60, so freeing the dish again and again neither lost a sale nor let one too many
    // through.
    QCOMPARE(dish.money(QStringLiteral("ysAmount")), Money::fromInt(kPortions));
    // The last word belongs to the used-up limit: no freeing may remove the mark once the final
    // portion is sold.
    QVERIFY(dish.flag(QStringLiteral("isGQ")));
}

// Written by hand because the test starts this same program again for its stations, which
// QTEST_MAIN has no place for.
int main(int argc, char** argv)
{
    // Has to come before the application object, since station() creates its own and a process may
    // have just one. Six arguments are the program name and the five that a station needs.
    if (argc >= 6 && (qstrcmp(argv[1], kFreeMode) == 0 || qstrcmp(argv[1], kSellMode) == 0))
        return station(argc, argv);
    QCoreApplication app(argc, argv);
    TstKitchenFlow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kitchenflow.moc"
