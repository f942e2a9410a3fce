/*
 * Exercises moving whole bills and chosen lines from one restaurant table to another, against real
 * database engines. A test seeds a fresh catalog with the small insert helpers, calls moveBill or
 * moveLines, and then reads the affected tables back with plain SQL. Refusals and database
 * failures are judged by a text snapshot taken before the call and compared after it. The two race
 * tests run station processes that enter through main with a mode argument, repeat a move at an
 * agreed moment and report the outcome as their exit code. The parent then tallies those codes and
 * checks that the database holds one consistent result.
 */
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/TableMoves.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

using namespace tableservice;
using core::Db;
using core::Row;
using testsupport::TestCatalog;

namespace {

// Carries the generated Aut_ID keys of the two table types, which addTable stores in TAut_ID. They
// are not the TypeID codes '01' and '02', so a table must be given f.hall or f.rooms and not a
// literal code.
struct Floor
{
    qint64 hall = 0;
    qint64 rooms = 0;
};

// A floor of two table types and no tables yet.
Floor newFloor(Db& db)
{
    // Tables already in the catalog have to go first, because lists() compares complete lists of
    // codes and snapshot() dumps B_CRoom without a filter.
    db.exec(QStringLiteral("DELETE FROM B_CRoom"));
    Floor f;
    f.hall = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    f.rooms = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('02', '包房') RETURNING Aut_ID"));
    return f;
}

// Inserts one table and returns its key. The bill number is written as given and no bill is
// created, so a test that needs both must call addBill with the same number and table code. The
// display name is built from the code, so table 7 is called 台7, which the tests later expect in
// R_Name.
qint64 addTable(Db& db, const QString& rid, qint64 type, int state, const QString& bno = QString(),
                bool isGroup = false, const QString& grId = QString())
{
    // isCheck is derived from the state: 0 for a free table and 1 for the others. A table seeded
    // with a bill therefore starts with the flag set, which gives the later checks that a freed
    // table has lost it something to prove.
    return db.insert(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, isGroup, GR_ID, isCheck) "
                                    "VALUES (:r, :n, :t, :s, :b, :g, :gr, :c) RETURNING Aut_ID"),
                     {{":r", rid}, {":n", QStringLiteral("台") + rid}, {":t", type}, {":s", state},
                      {":b", QString(bno)}, {":g", isGroup ? 1 : 0}, {":gr", QString(grId)},
                      {":c", state == core::RoomFree ? 0 : 1}});
}

// Inserts an open bill, or a finished one on request, without touching B_CRoom. The bill and its
// table can thus be made to disagree, which the refusal tests use. Pay is the deposit, passed as
// text.
qint64 addBill(Db& db, const QString& bno, const QString& rid, const QString& pay = QStringLiteral("0"),
               qint64 salesman = 0, bool finished = false)
{
    // The fixed Remark 靠窗 is there to be replaced: movesBill expects either its own remark or the
    // generated one in its place. A salesman of 0 is stored as NULL, so such a bill points at no
    // employee.
    return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, OpenUser, Remark, Pay, "
                                    "tcB_EmployeeAut_ID, isFinish, KType) "
                                    "VALUES (:b, :r, :n, :x, :d, '李四', '靠窗', :p, :e, :f, 0) RETURNING Aut_ID"),
                     {{":b", bno}, {":r", rid}, {":n", QStringLiteral("台") + rid}, {":x", QStringLiteral("K") + bno},
                      {":d", QDateTime(QDate(2024, 5, 1), QTime(18, 0))}, {":p", pay},
                      {":e", salesman == 0 ? QVariant() : QVariant(salesman)}, {":f", finished ? 1 : 0}});
}

// Inserts one line for a bill and returns its key. The same price goes into SPrice and YPrice, and
// the line keeps no table code unless rid is given.
qint64 addLine(Db& db, qint64 bill, const QString& cid, const QString& price, const QString& amount,
               const QString& rid = QString())
{
    // Total and YTotal start at 0, so an XFTotal that a test finds on a bill after a move has to
    // come from a recalculation out of price and amount. The remark 少辣 marks a line that no move
    // has rewritten.
    return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, SPrice, YPrice, Amount, "
                                    "TuiAmount, SongAmount, FeiAmount, Total, YTotal, Remark, R_ID, disCount) "
                                    "VALUES (:k, :c, :n, :p, :p, :a, 0, 0, 0, 0, 0, '少辣', :r, 1) RETURNING Aut_ID"),
                     {{":k", bill}, {":c", cid}, {":n", QStringLiteral("菜") + cid}, {":p", price}, {":a", amount},
                      {":r", QString(rid)}});
}

// "iType:BNo" of a table.
QString tableAt(Db& db, const QString& rid)
{
    // Gives "4:B3" for an ordered table with bill B3 and "1:" for a free table without a bill. The
    // table has to exist, since the row is taken without a check.
    const Row r = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}}).value();
    return QString::number(r.integer(QStringLiteral("iType"))) + QLatin1Char(':') + r.text(QStringLiteral("BNo"));
}

// Reads the bill by its number and not by its key, so a test must not seed two bills with the same
// number.
Row bill(Db& db, const QString& bno)
{
    return db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b"), {{":b", bno}}).value();
}

// The statement is expected to yield a single number, as SELECT COUNT(*) does.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// Everything a move may write, so that a refusal can be shown to have written nothing.
QString snapshot(Db& db)
{
    // Each row becomes one line with its cells joined by a bar, so two database states can be
    // compared as one string and a failed comparison shows readable text. NULL and empty text look
    // the same in it.
    QStringList out;
    auto dump = [&](const QString& sql) {
        for (const Row& r : db.query(sql)) {
            QStringList cells;
            for (int i = 0; i < r.count(); ++i)
                cells << r.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
    };
    // SQL promises no row order by itself. Without the ORDER BY here and in the dumps below, two
    // equal states could give different strings.
    dump(QStringLiteral("SELECT R_ID, iType, BNo, isGroup, GR_ID, isCheck FROM B_CRoom ORDER BY R_ID"));
    dump(QStringLiteral("SELECT BNo, R_ID, R_Name, Remark, MRemark, isFinish, KType, Pay, GathRemark FROM XFMaster "
                        "ORDER BY BNo"));
    // Covers the fields by which a line shows that it moved: its bill, its remark, its table code
    // and the salesperson taken over from the source bill.
    dump(QStringLiteral("SELECT Aut_ID, XFMasterAut_ID, Remark, R_ID, tcEAut_ID FROM XFDetail ORDER BY Aut_ID"));
    dump(QStringLiteral("SELECT R_ID, NR_ID, BNo, iType FROM XFDTRoom ORDER BY Aut_ID"));
    dump(QStringLiteral("SELECT BNo, R_ID, TName FROM XFRoom ORDER BY Aut_ID"));
    // Log and print queue go in as row counts. That catches an added or a lost row, which is what
    // a refused move must not cause, but not a changed text.
    out << QString::number(count(db, QStringLiteral("SELECT COUNT(*) FROM S_Log")));
    out << QString::number(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")));
    return out.join(QLatin1Char('\n'));
}

// Gives the operator 张三, who differs from the 李四 that addBill stores as OpenUser. A log row that
// took its name from the bill would therefore fail the comparison.
MoveOptions options(bool notice = false)
{
    MoveOptions o;
    o.operatorName = QStringLiteral("张三");
    // The switch for the kitchen notice. With it on, movesBill expects one row in S_PrintList
    // after a whole-bill move and with it off none.
    o.kitchen.ZDTDL = notice;
    return o;
}

// Returns the log rows in the order they were written, for example "7|B3|转台|张三|由 [3]转台转入". The
// order matters to allLinesMerge, which expects the line entries before the closing entry of the
// bill.
QStringList logs(Db& db)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("SELECT R_ID, BNo, sType, Operator, Log FROM S_Log ORDER BY Aut_ID")))
        out << QStringList{r.text(QStringLiteral("R_ID")), r.text(QStringLiteral("BNo")), r.text(QStringLiteral("sType")),
                           r.text(QStringLiteral("Operator")), r.text(QStringLiteral("Log"))}
                   .join(QLatin1Char('|'));
    return out;
}

// The parent puts this word first in the child's arguments and main compares it with argv[1], so
// both sides must keep using the constant. After it come engine, catalog location, start time and
// source table.
const char* const kStationMode = "--move-station";
using testsupport::StationFailed;
using testsupport::StationRefused;
using testsupport::StationWon;

// Child mode: one station moving the bill of `from` onto table 9, both having seen 9 free.
int moveStation(int argc, char** argv)
{
    // Qt's SQL drivers are plugins and need an application object, and the child never reaches the
    // one that main creates for the tests. main has already made sure that argv[5] exists.
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    // Both children receive the same value, and that shared moment is what makes their moves
    // overlap.
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const QString from = QString::fromLocal8Bit(argv[5]);
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        // Looked up before the wait, so that after the start moment the move itself is the next
        // thing the station does.
        const QString bno = db->scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", from}}).toString();
        testsupport::waitForRace(startAt);
        try {
            // The target is fixed to table 9 and its state is not looked at here. Noticing that
            // the other station has taken it is left to moveBill, which is the point of the test.
            moveBill(*db, from, bno, QStringLiteral("9"), QString(), options());
        } catch (const core::UserError&) {
            // Losing the race is an expected outcome, so it is caught apart from the outer
            // handler. Otherwise a proper refusal would be counted as a failed station.
            return StationRefused;
        }
        return StationWon;
    } catch (const std::exception& e) {
        // The exit code can only say that the station failed, so the reason goes to the error
        // output, where it can be read next to the test's own messages.
        std::fprintf(stderr, "station: %s\n", e.what());
        return StationFailed;
    }
}

// Mode word for a merging station. It takes one argument more than a moving station, the target
// table, so main asks for at least seven entries in argv.
const char* const kMergeStationMode = "--merge-station";

// Child mode: one station moving every line of the bill at `from` into the bill at `to`,
// both as its screen listed them.
int mergeStation(int argc, char** argv)
{
    // Needed before the catalog is opened, as in moveStation, because the SQL driver is loaded as
    // a plugin.
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const QString from = QString::fromLocal8Bit(argv[5]);
    const QString to = QString::fromLocal8Bit(argv[6]);
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        // Finds the bill a table names at this moment. It serves both tables, so source and target
        // are looked up the same way.
        const auto bnoOf = [&](const QString& rid) {
            return db->scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}}).toString();
        };
        const QString bno = bnoOf(from);
        // States what the station's screen showed for the target. RoomOrdered is written as a
        // constant because the parent seeds both tables in that state; a test with another state
        // would have to pass it in.
        const core::SeenTable target{core::RoomOrdered, bnoOf(to), false};
        // Gathers the keys of the lines as they stand before the race. If the other station moves
        // lines in the meantime, this list is outdated, which is the situation moveLines has to
        // cope with.
        QList<qint64> lines;
        for (const Row& l : loadMoveLines(*db, from, bno))
            lines << l.integer(QStringLiteral("Aut_ID"));
        // Nothing is read again after this point. The bill numbers, the target and the line keys
        // all come from before the wait, like a screen that was not refreshed.
        testsupport::waitForRace(startAt);
        try {
            moveLines(*db, from, bno, to, target, lines, options());
        } catch (const core::UserError&) {
            // Being told to reload is a valid result for one of the two stations, and it is
            // reported separately from a database error such as a deadlock.
            return StationRefused;
        }
        return StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return StationFailed;
    }
}

// The table cannot be reached under its name, so the statement writing it fails.
void renameTable(Db& db, const QString& from, const QString& to)
{
    // Used in pairs: the table must get its old name back before logs() or snapshot() reads it.
    QSqlQuery q(db.handle());
    // A table name cannot be bound as a parameter, so the names are put into the statement text.
    // QFAIL records the failure and returns from this helper alone; the calling test carries on.
    if (!q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)))
        QFAIL(qPrintable(q.lastError().text()));
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data, which supplies its rows. The tests share no members: each builds its own TestCatalog, so
// they can run alone or in a different order.
class TstTableMoves : public QObject
{
    Q_OBJECT
private slots:
    // engineRows() serves the tests that vary by nothing but the engine. Tests with further
    // columns declare them in their own _data slot, with "engine" first, and stream the values in
    // the order of the columns.
    void lists_data() { testsupport::engineRows(); }
    void lists();
    void movesBill_data();
    void movesBill();
    void moveBillRefused_data();
    void moveBillRefused();
    void banquetMainTakesItsGroup_data() { testsupport::engineRows(); }
    void banquetMainTakesItsGroup();
    void sharedTableParties_data() { testsupport::engineRows(); }
    void sharedTableParties();
    void someLinesMove_data() { testsupport::engineRows(); }
    void someLinesMove();
    void allLinesMerge_data() { testsupport::engineRows(); }
    void allLinesMerge();
    void mergedBillLeavesItsTable_data();
    void mergedBillLeavesItsTable();
    void lineOrderedMeanwhileKeepsTheBillOpen_data() { testsupport::engineRows(); }
    void lineOrderedMeanwhileKeepsTheBillOpen();
    void linesRefused_data();
    void linesRefused();
    void databaseFailureKeepsNothing_data();
    void databaseFailureKeepsNothing();
    void moveNoticeFailureKeepsTheMove_data() { testsupport::engineRows(); }
    void moveNoticeFailureKeepsTheMove();
    void freeTargetTakesTheWholeBill_data() { testsupport::engineRows(); }
    void freeTargetTakesTheWholeBill();
    void twoProcessesOntoOneTable_data() { testsupport::engineRows(); }
    void twoProcessesOntoOneTable();
    void setMealMovesWhole_data() { testsupport::engineRows(); }
    void setMealMovesWhole();
    void hostWithPartiesStaysOnItsTable_data() { testsupport::engineRows(); }
    void hostWithPartiesStaysOnItsTable();
    void oppositeMergesOfTwoStations_data() { testsupport::engineRows(); }
    void oppositeMergesOfTwoStations();
};

// Checks which tables are offered as targets for a whole-bill move and for a merge, and which
// lines a bill offers. The floor holds one table in each of seven states or types, so that a table
// offered by mistake shows up by its code.
void TstTableMoves::lists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("1"), f.hall, core::RoomFree);
    addTable(db, QStringLiteral("2"), f.rooms, core::RoomFree);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.rooms, core::RoomOpened, QStringLiteral("B4"));
    addTable(db, QStringLiteral("5"), f.hall, core::RoomCheckedOut, QStringLiteral("B5"));
    // A side table of the banquet on table 3. It carries the bill number B3 and is in use, yet it
    // must not be offered as a merge target, because the bill belongs to the main table.
    addTable(db, QStringLiteral("6"), f.hall, core::RoomBanquetSide, QStringLiteral("B3"), true, QStringLiteral("3"));
    // A reserved table whose BNo holds a value although there is no such bill here, so a BNo that
    // is not empty is not enough to make a table a merge target.
    addTable(db, QStringLiteral("7"), f.hall, core::RoomReserved, QStringLiteral("12"));

    // Joins the codes in the order returned, so the comparisons below check the sorting along with
    // the selection.
    auto codes = [](const QList<MoveTable>& ts) {
        QStringList out;
        for (const MoveTable& t : ts)
            out << t.R_ID;
        return out.join(QLatin1Char(' '));
    };
    // Tables 1 and 2 are the two in state RoomFree. The other five are in use, checked out or
    // reserved and must stay out.
    QCOMPARE(codes(loadFreeTables(db)), QStringLiteral("1 2"));
    // Free tables are filtered by the name of the table type, while loadMergeTargets below takes
    // the key of the type.
    QCOMPARE(codes(loadFreeTables(db, QStringLiteral("包房"))), QStringLiteral("2"));
    QCOMPARE(loadFreeTables(db).first().TZContent, QStringLiteral("台1"));
    // In use, by state, without the source table, banquet side tables or reserved ones.
    QCOMPARE(codes(loadMergeTargets(db, QStringLiteral("3"))), QStringLiteral("4 5"));
    // Table 5 is checked out and still counts as a merge target. Only the source changes against
    // the line before: 4 drops out and 3 comes in.
    QCOMPARE(codes(loadMergeTargets(db, QStringLiteral("4"))), QStringLiteral("3 5"));
    // Both remaining targets, 3 and 5, are of the hall type, so the filter changes nothing here.
    // The next check uses the other type, where table 4 alone is left.
    QCOMPARE(codes(loadMergeTargets(db, QStringLiteral("4"), f.hall)), QStringLiteral("3 5"));
    QCOMPARE(codes(loadMergeTargets(db, QStringLiteral("3"), f.rooms)), QStringLiteral("4"));

    // The bill is added after the lists were read, so those lists had to come from the tables
    // alone, with no row for B3 in XFMaster.
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"));
    addLine(db, b3, QStringLiteral("01"), QStringLiteral("10"), QStringLiteral("1"));
    addLine(db, b3, QStringLiteral("02"), QStringLiteral("10"), QStringLiteral("2"));
    QCOMPARE(loadMoveLines(db, QStringLiteral("3"), QStringLiteral("B3")).size(), 2);
    // Bill B3 has two lines but sits at table 3. Asked for under table 4 it must give none, so
    // table and bill have to match.
    QCOMPARE(loadMoveLines(db, QStringLiteral("4"), QStringLiteral("B3")).size(), 0);
}

// Varies the state that has to travel with the bill, a remark typed by the user against none, and
// the notice switched on or off.
void TstTableMoves::movesBill_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("notice");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // State 4 is what the tables seeded as RoomOrdered show, 5 goes with RoomServed and 2 with
        // RoomOpened. An empty remark means that the generated text is expected.
        row("ordered, no remark, notice") << 4 << QString() << true;
        row("served, remark, no notice") << 5 << QStringLiteral("台7") << false;
        row("opened, no remark, no notice") << 2 << QString() << false;
    });
}

// Moves a whole bill from table 3 to the free table 7 and follows it through every place that
// names a table: both table rows, the bill, its line, the log and the print queue.
void TstTableMoves::movesBill()
{
    QFETCH(QString, engine);
    QFETCH(int, state);
    QFETCH(QString, remark);
    QFETCH(bool, notice);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, state, QStringLiteral("B3"));
    addTable(db, QStringLiteral("7"), f.rooms, core::RoomFree);
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"));
    // The line is given table code 3 on purpose, so that the check further down can see it change
    // to 7.
    const qint64 line = addLine(db, b3, QStringLiteral("01"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("3"));

    // The target code is passed with blanks around it, as it might be typed. The result must name
    // the table as 7, without them.
    const MoveResult r = moveBill(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral(" 7 "), remark,
                                  options(notice));
    QCOMPARE(r.table, QStringLiteral("7"));
    QVERIFY(r.wholeBill);
    QCOMPARE(r.noticeQueued, notice);
    QVERIFY(r.noticeError.isEmpty());
    // The target takes over the state of the source instead of starting afresh: with state 5 it
    // reads "5:B3".
    QCOMPARE(tableAt(db, QStringLiteral("7")), QString::number(state) + QStringLiteral(":B3"));
    QCOMPARE(tableAt(db, QStringLiteral("3")), QStringLiteral("1:"));
    // The freed table carries no flags of the bill that left.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE R_ID = '3' AND isCheck = 1")), 0);
    const Row b = bill(db, QStringLiteral("B3"));
    QCOMPARE(b.text(QStringLiteral("R_ID")), QStringLiteral("7"));
    QCOMPARE(b.text(QStringLiteral("R_Name")), QStringLiteral("台7"));
    // A remark from the user replaces the one on the bill, and without one the generated text
    // does. MRemark gets the generated text in both cases, so the origin of the bill is kept even
    // when the user writes something else.
    QCOMPARE(b.text(QStringLiteral("Remark")), remark.isEmpty() ? QStringLiteral("由 [3]转台转入") : remark);
    QCOMPARE(b.text(QStringLiteral("MRemark")), QStringLiteral("由 [3]转台转入"));
    QCOMPARE(b.money(QStringLiteral("Pay")), core::Money::parse(QStringLiteral("50")));
    // One entry, filed under the new table 7 and not under the table the bill came from.
    QCOMPARE(logs(db), QStringList{QStringLiteral("7|B3|转台|张三|由 [3]转台转入")});
    // The line stays with the same bill key and changes only its table code, since the bill itself
    // moved.
    const Row l = db.one(QStringLiteral("SELECT XFMasterAut_ID, R_ID FROM XFDetail WHERE Aut_ID = :k"), {{":k", line}}).value();
    QCOMPARE(l.integer(QStringLiteral("XFMasterAut_ID")), b3);
    QCOMPARE(l.text(QStringLiteral("R_ID")), QStringLiteral("7"));

    const core::Rows queued = db.query(QStringLiteral("SELECT * FROM S_PrintList"));
    // Must stand before the access to queued[0]: QCOMPARE leaves the test when the sizes differ,
    // so an empty queue cannot be indexed below.
    QCOMPARE(queued.size(), notice ? 1 : 0);
    if (notice) {
        // The queued notice carries the new table in R_ID and R_Name, the text naming the old
        // table in Remark, and the bill number in Remark1.
        QCOMPARE(queued[0].integer(QStringLiteral("PrintType")), 5);
        QCOMPARE(queued[0].text(QStringLiteral("R_ID")), QStringLiteral("7"));
        QCOMPARE(queued[0].text(QStringLiteral("R_Name")), QStringLiteral("台7"));
        QCOMPARE(queued[0].text(QStringLiteral("Remark")), QStringLiteral("由 [3]转台转入"));
        QCOMPARE(queued[0].text(QStringLiteral("Remark1")), QStringLiteral("B3"));
    }
}

// Rows for refusals before anything is written. The number column tells two kinds apart: a refusal
// known by its message number, and one that carries only its own wording.
void TstTableMoves::moveBillRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("number");   // the message number, empty: a worded refusal
    // Each entry holds row name, case, target and message number. The first four leave the seed
    // unchanged and vary the target. The last four aim at the free table 7, so the refusal has to
    // come from the state of the source.
    const QList<std::array<const char*, 4>> cases = {
        {"no target", "none", "", "1057"},
        {"target in use", "none", "4", "1104"},
        {"unknown code", "none", "99", "1104"},
        {"the source itself", "none", "3", "1104"},
        {"bill paid meanwhile", "paid", "7", ""},
        {"bill moved meanwhile", "moved", "7", ""},
        {"banquet side table", "side", "7", ""},
        {"host of a shared table", "shared", "7", ""},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& c : cases)
            row(c[0]) << c[1] << c[2] << c[3];
    });
}

// Seeds one of the situations, tries the move and expects a UserError with the database unchanged.
void TstTableMoves::moveBillRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, case_);
    QFETCH(QString, target);
    QFETCH(QString, number);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    // In the "side" case the table keeps the state RoomOrdered and gets only the group mark and
    // the main table 2. The refusal therefore has to come from those marks and cannot rest on the
    // state RoomBanquetSide.
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"), case_ == QLatin1String("side"),
             case_ == QLatin1String("side") ? QStringLiteral("2") : QString());
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    addTable(db, QStringLiteral("7"), f.hall, core::RoomFree);
    // "moved" puts the bill at table 8 while table 3 still names it, and "paid" finishes it. In
    // both cases the table row alone looks movable, so the bill has to be read as well.
    addBill(db, QStringLiteral("B3"), case_ == QLatin1String("moved") ? QStringLiteral("8") : QStringLiteral("3"),
            QStringLiteral("0"), 0, case_ == QLatin1String("paid"));
    addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    // Makes table 3 a shared one: B3 is the host, because its BNo equals its MBNo, and B5 is a
    // second party. The host may not be taken away by moveBill while that party sits there.
    if (case_ == QLatin1String("shared")) {
        db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES "
                               "('3', '3-A', 'B3', 'B3', 4, 0), ('3', '3-B', 'B5', 'B3', 2, 0)"));
        addBill(db, QStringLiteral("B5"), QStringLiteral("3"));
    }
    // Taken after the seeding is complete, so that whatever differs later was written by the
    // refused move.
    const QString before = snapshot(db);
    try {
        // The notice is switched on, so the unchanged snapshot also proves that a refused move
        // queues nothing for the kitchen.
        moveBill(db, QStringLiteral("3"), QStringLiteral("B3"), target, QString(), options(true));
        QFAIL("the move went through");
    } catch (const core::UserError& e) {
        // An empty number is compared too: a worded refusal must not carry a number, and must have
        // a text to show to the user.
        QCOMPARE(e.messageNumber(), number);
        if (number.isEmpty())
            QVERIFY(!e.text().isEmpty());
    }
    QCOMPARE(snapshot(db), before);
}

// Moves the main table of a banquet from 101 to 201. The side tables stay where they are but must
// point to the new main table, and a table with an outdated mark must be left alone.
void TstTableMoves::banquetMainTakesItsGroup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    // The main table has the group flag and an empty GR_ID, while a side table has the flag and
    // names the main table in GR_ID.
    addTable(db, QStringLiteral("101"), f.rooms, core::RoomOrdered, QStringLiteral("B1"), true);
    addTable(db, QStringLiteral("102"), f.rooms, core::RoomBanquetSide, QStringLiteral("B1"), true, QStringLiteral("101"));
    addTable(db, QStringLiteral("103"), f.rooms, core::RoomBanquetSide, QStringLiteral("B1"), true, QStringLiteral("101"));
    // A table that kept the mark of an earlier banquet of 101 but serves another bill now.
    addTable(db, QStringLiteral("104"), f.rooms, core::RoomOrdered, QStringLiteral("B4"), false, QStringLiteral("101"));
    // The key is kept because the moved line must refer to the new table by key as well as by
    // code.
    const qint64 newId = addTable(db, QStringLiteral("201"), f.hall, core::RoomFree);
    const qint64 b1 = addBill(db, QStringLiteral("B1"), QStringLiteral("101"));
    // One XFRoom row for each table of the banquet, with isMaster on 101 alone. The type is 包房 in
    // all three, while table 201 is of the hall type, so a main row that did not take over the new
    // type would show.
    for (const char* code : {"101", "102", "103"})
        db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, TName, R_Name, isMaster) "
                               "VALUES (:k, 'B1', :r, '包房', :n, :m)"),
                {{":k", b1}, {":r", QString::fromLatin1(code)}, {":n", QStringLiteral("台") + QString::fromLatin1(code)},
                 {":m", qstrcmp(code, "101") == 0 ? 1 : 0}});
    // One line ordered at the main table and one at a side table. The first must follow the main
    // table to 201 and the second must keep 102, because that table did not move.
    const qint64 atMain = addLine(db, b1, QStringLiteral("01"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("101"));
    const qint64 atSide = addLine(db, b1, QStringLiteral("02"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("102"));

    moveBill(db, QStringLiteral("101"), QStringLiteral("B1"), QStringLiteral("201"), QString(), options());

    // Gives "iType:BNo:isGroup:GR_ID". A side table reads "7:B1:1:201" after the move, and a freed
    // one "1::0:", with both bill and main table empty.
    auto group = [&](const QString& rid) {
        const Row r = db.one(QStringLiteral("SELECT iType, BNo, isGroup, GR_ID FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}})
                          .value();
        return QStringLiteral("%1:%2:%3:%4").arg(r.integer(QStringLiteral("iType"))).arg(r.text(QStringLiteral("BNo")))
            .arg(r.integer(QStringLiteral("isGroup"))).arg(r.text(QStringLiteral("GR_ID")));
    };
    QCOMPARE(group(QStringLiteral("201")), QStringLiteral("4:B1:1:"));
    QCOMPARE(group(QStringLiteral("101")), QStringLiteral("1::0:"));
    QCOMPARE(group(QStringLiteral("102")), QStringLiteral("7:B1:1:201"));
    QCOMPARE(group(QStringLiteral("103")), QStringLiteral("7:B1:1:201"));
    // Table 104 still names 101 but serves B4. Had the move picked side tables by GR_ID alone, it
    // would have changed this table too.
    QCOMPARE(group(QStringLiteral("104")), QStringLiteral("4:B4:0:101"));
    QStringList rooms;
    for (const Row& r : db.query(QStringLiteral("SELECT R_ID, TName, R_Name FROM XFRoom WHERE BNo = 'B1' ORDER BY Aut_ID")))
        rooms << r.text(QStringLiteral("R_ID")) + QLatin1Char('/') + r.text(QStringLiteral("TName")) + QLatin1Char('/')
                     + r.text(QStringLiteral("R_Name"));
    // The rows keep their order by key and only the first one is rewritten, with code, type and
    // name of table 201.
    QCOMPARE(rooms.join(QLatin1Char(' ')), QStringLiteral("201/大厅/台201 102/包房/台102 103/包房/台103"));
    const Row main = db.one(QStringLiteral("SELECT R_ID, B_CRoomAut_ID FROM XFDetail WHERE Aut_ID = :k"), {{":k", atMain}}).value();
    QCOMPARE(main.text(QStringLiteral("R_ID")), QStringLiteral("201"));
    // addLine leaves this column unset, so the value must have been written by the move.
    QCOMPARE(main.integer(QStringLiteral("B_CRoomAut_ID")), newId);
    QCOMPARE(db.scalar(QStringLiteral("SELECT R_ID FROM XFDetail WHERE Aut_ID = :k"), {{":k", atSide}}).toString(),
             QStringLiteral("102"));

    // Clearing the banquet from its new main table frees the whole group.
    core::SetRoomStatus(db, QStringLiteral("201"), core::KindClear, core::RoomNoState, QStringLiteral("B1"),
                        core::SeenTable{core::RoomOrdered, QStringLiteral("B1")});
    QCOMPARE(group(QStringLiteral("102")), QStringLiteral("1::0:"));
    QCOMPARE(group(QStringLiteral("103")), QStringLiteral("1::0:"));
}

// Moves the second party away from a shared table and expects the sharing to end, as the host is
// then alone.
void TstTableMoves::sharedTableParties()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    // The table row names only the host BA. That BB sits there as well is recorded in XFDTRoom and
    // in the bill's own R_ID.
    addTable(db, QStringLiteral("5"), f.hall, core::RoomOrdered, QStringLiteral("BA"));
    addTable(db, QStringLiteral("7"), f.hall, core::RoomFree);
    addBill(db, QStringLiteral("BA"), QStringLiteral("5"));
    addBill(db, QStringLiteral("BB"), QStringLiteral("5"));
    // The parties have different states, 4 for BA and 5 for BB, so the test can tell whose state
    // travels.
    db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES "
                           "('5', '5-A', 'BA', 'BA', 4, 0), ('5', '5-B', 'BB', 'BA', 5, 0)"));

    // The second party leaves for table 7 with its own state; the host keeps table 5 alone.
    moveBill(db, QStringLiteral("5"), QStringLiteral("BB"), QStringLiteral("7"), QString(), options());
    // State 5 comes from the party's row in XFDTRoom. Taking it from table 5 would give "4:BB".
    QCOMPARE(tableAt(db, QStringLiteral("7")), QStringLiteral("5:BB"));
    QCOMPARE(tableAt(db, QStringLiteral("5")), QStringLiteral("4:BA"));
    // Both rows are gone, including the one of the host: a single remaining party is an ordinary
    // bill at its table again.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDTRoom")), 0);
    QCOMPARE(bill(db, QStringLiteral("BB")).text(QStringLiteral("R_ID")), QStringLiteral("7"));
    QCOMPARE(bill(db, QStringLiteral("BA")).text(QStringLiteral("R_ID")), QStringLiteral("5"));
}

// Moves one of two lines onto another bill. Both bills remain open, and only what belongs to the
// line changes hands.
void TstTableMoves::someLinesMove()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    // The salesperson is attached to the source bill B3 alone, so the name found on the moved line
    // must come from there.
    const qint64 salesman = db.insert(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name) VALUES ('E1', '小王') "
                                                     "RETURNING Aut_ID"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"), salesman);
    const qint64 b4 = addBill(db, QStringLiteral("B4"), QStringLiteral("4"), QStringLiteral("20"));
    const qint64 l1 = addLine(db, b3, QStringLiteral("01"), QStringLiteral("10"), QStringLiteral("1"));
    const qint64 l2 = addLine(db, b3, QStringLiteral("02"), QStringLiteral("30"), QStringLiteral("2"));
    addLine(db, b4, QStringLiteral("03"), QStringLiteral("5"), QStringLiteral("1"));

    // The target is passed with what the screen showed, state and bill number. linesRefused covers
    // the case where that no longer holds.
    const MoveResult r = moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("4"),
                                   core::SeenTable{core::RoomOrdered, QStringLiteral("B4")}, {l2}, options(true));
    QCOMPARE(r.table, QStringLiteral("4"));
    QVERIFY(!r.merged);
    QVERIFY(!r.wholeBill);
    QVERIFY(r.recalcError.isEmpty());
    const Row moved = db.one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :k"), {{":k", l2}}).value();
    QCOMPARE(moved.integer(QStringLiteral("XFMasterAut_ID")), b4);
    // The note about the source table takes the place of 少辣 on the moved line, while the line that
    // stayed keeps its remark.
    QCOMPARE(moved.text(QStringLiteral("Remark")), QStringLiteral("3 并入"));
    QCOMPARE(moved.integer(QStringLiteral("tcEAut_ID")), salesman);
    QCOMPARE(moved.text(QStringLiteral("TCEName")), QStringLiteral("小王"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT Remark FROM XFDetail WHERE Aut_ID = :k"), {{":k", l1}}).toString(),
             QStringLiteral("少辣"));
    // The entry is filed under the source table 3 but with the target bill B4, and names the dish
    // that moved.
    QCOMPARE(logs(db), QStringList{QStringLiteral("3|B4|并台|张三|出品 菜02 由 3 并入")});
    // Both bills stay open at their tables; the deposit stays where it was paid.
    QCOMPARE(tableAt(db, QStringLiteral("3")), QStringLiteral("4:B3"));
    QCOMPARE(tableAt(db, QStringLiteral("4")), QStringLiteral("4:B4"));
    QCOMPARE(bill(db, QStringLiteral("B3")).integer(QStringLiteral("isFinish")), 0);
    QCOMPARE(bill(db, QStringLiteral("B3")).money(QStringLiteral("Pay")), core::Money::parse(QStringLiteral("50")));
    QCOMPARE(bill(db, QStringLiteral("B4")).money(QStringLiteral("Pay")), core::Money::parse(QStringLiteral("20")));
    // The bills' amounts follow their lines at once; no kitchen notice for lines.
    QCOMPARE(bill(db, QStringLiteral("B3")).money(QStringLiteral("XFTotal")), core::Money::parse(QStringLiteral("10")));
    QCOMPARE(bill(db, QStringLiteral("B4")).money(QStringLiteral("XFTotal")), core::Money::parse(QStringLiteral("65")));
    // The notice was switched on in the options, so an empty queue shows that moving lines does
    // not use it.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 0);
}

// Moves both lines of a bill, which leaves the source empty. It must then be closed with its
// amounts cleared, its table freed and its deposit handed over.
void TstTableMoves::allLinesMerge()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomServed, QStringLiteral("B4"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"));
    const qint64 b4 = addBill(db, QStringLiteral("B4"), QStringLiteral("4"), QStringLiteral("20"));
    // The source gets amounts of its own before the merge. Without them the zeros checked below
    // would hold even if nothing had been cleared.
    db.exec(QStringLiteral("UPDATE XFMaster SET Total = 80, XFTotal = 80, GathTotal = 80 WHERE Aut_ID = :k"), {{":k", b3}});
    const qint64 l1 = addLine(db, b3, QStringLiteral("01"), QStringLiteral("20"), QStringLiteral("1"));
    const qint64 l2 = addLine(db, b3, QStringLiteral("02"), QStringLiteral("30"), QStringLiteral("2"));

    const MoveResult r = moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("4"),
                                   core::SeenTable{core::RoomServed, QStringLiteral("B4")}, {l1, l2}, options(true));
    QVERIFY(r.merged);
    // B4 was seeded without lines, so the two found here are the ones that moved.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", b4}}), 2);
    const Row src = bill(db, QStringLiteral("B3"));
    // The merged bill is kept as a finished one and not deleted. KType goes from the seeded 0 to
    // 1, and GathRemark says where the lines went.
    QCOMPARE(src.integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(src.integer(QStringLiteral("KType")), 1);
    // All seven amounts must be zero, so that the void bill adds nothing when bills are summed.
    for (const char* column : {"GathTotal", "GathRate", "Total", "XFTotal", "NoGath", "Return", "Pay"})
        QCOMPARE(src.money(QString::fromLatin1(column)), core::Money());
    QCOMPARE(src.text(QStringLiteral("GathRemark")), QStringLiteral("并出到 4 此单作废！！！"));
    QVERIFY(src.dateTime(QStringLiteral("GathDate")).isValid());
    // The deposit is counted once, on the bill that goes on.
    QCOMPARE(bill(db, QStringLiteral("B4")).money(QStringLiteral("Pay")), core::Money::parse(QStringLiteral("70")));
    // 20 x 1 + 30 x 2 = 80, calculated from the lines that arrived.
    QCOMPARE(bill(db, QStringLiteral("B4")).money(QStringLiteral("XFTotal")), core::Money::parse(QStringLiteral("80")));
    QCOMPARE(tableAt(db, QStringLiteral("3")), QStringLiteral("1:"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE R_ID = '3' AND isCheck = 1")), 0);
    // The target keeps its own state 5. The source's state 4 is not carried over, unlike in a
    // whole-bill move to a free table.
    QCOMPARE(tableAt(db, QStringLiteral("4")), QStringLiteral("5:B4"));
    // The parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping, so the commas between the entries would otherwise split the macro's arguments. The
    // line entries name B4, and the closing entry names the voided B3.
    QCOMPARE(logs(db), (QStringList{QStringLiteral("3|B4|并台|张三|出品 菜01 由 3 并入"),
                                    QStringLiteral("3|B4|并台|张三|出品 菜02 由 3 并入"),
                                    QStringLiteral("3|B3|并台|张三|全部出品已经并入 4 此单作废！！！")}));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 0);
}

// Three ways in which a bill that is merged away can hold more than one plain table, with the
// state expected for the tables it leaves.
void TstTableMoves::mergedBillLeavesItsTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("bno");        // the bill merged away from table 3
    QTest::addColumn<QString>("tables");     // "code=iType:BNo" of tables 3, 31 and 32 afterwards
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // The merged bill is the banquet's own, so tables 31 and 32 must be freed along with the
        // main table.
        row("banquet main frees its side tables") << "banquet" << "B3" << "3=1: 31=1: 32=1:";
        row("shared party leaves the host") << "party" << "B5" << "3=4:B3 31=1: 32=1:";
        // The host goes and one party is left, so the table passes to B5 with the party's own
        // state 2, not the host's 4.
        row("shared host leaves the party the table") << "host" << "B3" << "3=2:B5 31=1: 32=1:";
    });
}

// Merges a bill by moving its single line to table 4, then looks at what became of its old table
// and of the tables tied to it.
void TstTableMoves::mergedBillLeavesItsTable()
{
    QFETCH(QString, engine);
    QFETCH(QString, case_);
    QFETCH(QString, bno);
    QFETCH(QString, tables);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    const bool banquet = case_ == QLatin1String("banquet");
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"), banquet);
    // Tables 31 and 32 are side tables in the banquet case. In the shared cases they are free from
    // the start and merely have to stay so.
    addTable(db, QStringLiteral("31"), f.hall, banquet ? core::RoomBanquetSide : core::RoomFree,
             banquet ? QStringLiteral("B3") : QString(), banquet, banquet ? QStringLiteral("3") : QString());
    addTable(db, QStringLiteral("32"), f.hall, banquet ? core::RoomBanquetSide : core::RoomFree,
             banquet ? QStringLiteral("B3") : QString(), banquet, banquet ? QStringLiteral("3") : QString());
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"));
    const qint64 b5 = addBill(db, QStringLiteral("B5"), QStringLiteral("3"));
    addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    // The two shared cases use the same seed and differ in the bill that leaves: B3 is the host
    // and B5 the party.
    if (!banquet)
        db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES "
                               "('3', '3-A', 'B3', 'B3', 4, 0), ('3', '3-B', 'B5', 'B3', 2, 0)"));
    // The line is put on the bill that is to leave. As it is that bill's only line, moving it
    // empties the bill and brings about the merge.
    const qint64 line = addLine(db, bno == QLatin1String("B3") ? b3 : b5, QStringLiteral("01"), QStringLiteral("20"),
                                QStringLiteral("1"));

    const MoveResult r = moveLines(db, QStringLiteral("3"), bno, QStringLiteral("4"),
                                   core::SeenTable{core::RoomOrdered, QStringLiteral("B4")}, {line}, options());
    QVERIFY(r.merged);
    QStringList after;
    for (const char* code : {"3", "31", "32"})
        after << QString::fromLatin1(code) + QLatin1Char('=') + tableAt(db, QString::fromLatin1(code));
    QCOMPARE(after.join(QLatin1Char(' ')), tables);
    // With one of two parties gone the table is no longer shared, so neither row may remain.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDTRoom")), 0);
    QCOMPARE(bill(db, bno).integer(QStringLiteral("isFinish")), 1);
}

// A bill may be closed only when nothing is left on it in the database. The lines the screen
// listed are not enough to decide that.
void TstTableMoves::lineOrderedMeanwhileKeepsTheBillOpen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"));
    addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    const qint64 l1 = addLine(db, b3, QStringLiteral("01"), QStringLiteral("20"), QStringLiteral("1"));
    // The screen listed l1 alone; another station ordered one more dish since.
    auto other = cat.openAnother();
    // Written over a second connection, so the first one learns of the line only by reading the
    // database again.
    addLine(*other, b3, QStringLiteral("09"), QStringLiteral("8"), QStringLiteral("1"));

    const MoveResult r = moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("4"),
                                   core::SeenTable{core::RoomOrdered, QStringLiteral("B4")}, {l1}, options());
    // Every line known to the screen was moved, yet B3 still holds dish 09. Closing it would void
    // a dish nobody has paid for, so bill, deposit and table must stay.
    QVERIFY(!r.merged);
    QCOMPARE(bill(db, QStringLiteral("B3")).integer(QStringLiteral("isFinish")), 0);
    QCOMPARE(bill(db, QStringLiteral("B3")).money(QStringLiteral("Pay")), core::Money::parse(QStringLiteral("50")));
    QCOMPARE(tableAt(db, QStringLiteral("3")), QStringLiteral("4:B3"));
}

// Situations in which moving lines is refused. A row with a message expects exactly that text, and
// one without expects a ConflictError.
void TstTableMoves::linesRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("message");   // empty: a conflict with another station
    const QList<std::array<const char*, 3>> cases = {
        {"target bill paid by another station", "paid", "房台 4 的账单已经结账，不可以并入。"},
        {"target checked out and not free", "gone", "此房号不存在或在已经在使用中，不可以转台"},
        {"another bill on the target than shown", "other", ""},
        {"line moved by another station", "line", ""},
        {"source paid meanwhile", "source", ""},
        {"the source itself", "self", "此房号不存在或在已经在使用中，不可以转台"},
        {"no target", "none", "请选择目标房台号！"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& c : cases)
            row(c[0]) << c[1] << QString::fromUtf8(c[2]);
    });
}

// Lets a second connection change the data after the screen was read, tries the move with the
// outdated view and expects a refusal that writes nothing.
void TstTableMoves::linesRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, case_);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    addTable(db, QStringLiteral("8"), f.hall, core::RoomOrdered, QStringLiteral("B8"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"));
    const qint64 b4 = addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    const qint64 b8 = addBill(db, QStringLiteral("B8"), QStringLiteral("8"));
    const qint64 l1 = addLine(db, b3, QStringLiteral("01"), QStringLiteral("20"), QStringLiteral("1"));
    // A second line keeps B3 from running empty, so the refusals are tested for a plain move of
    // one line and not for a merge.
    addLine(db, b3, QStringLiteral("02"), QStringLiteral("20"), QStringLiteral("1"));
    // What other stations did after the screen listed the tables and lines.
    auto other = cat.openAnother();
    // Only the bill is finished here. The table still shows state 4 and B4, just as the screen
    // does, so the refusal depends on reading the target bill.
    if (case_ == QLatin1String("paid"))
        other->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = :k"), {{":k", b4}});
    // The table is checked out and its bill now lies under table 9. Table 4 is then neither free
    // nor the place of an open bill, which leads to a different message from the "paid" case.
    if (case_ == QLatin1String("gone")) {
        other->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = :k"), {{":k", b4}});
        other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 6 WHERE R_ID = '4'"));
        other->exec(QStringLiteral("UPDATE XFMaster SET R_ID = '9' WHERE Aut_ID = :k"), {{":k", b4}});
    }
    // The table and bill B8 agree with each other, so the target is valid in itself. It only
    // differs from the B4 that the caller passes as seen.
    if (case_ == QLatin1String("other")) {
        other->exec(QStringLiteral("UPDATE B_CRoom SET BNo = 'B8' WHERE R_ID = '4'"));
        other->exec(QStringLiteral("UPDATE XFMaster SET R_ID = '4' WHERE Aut_ID = :k"), {{":k", b8}});
    }
    // The chosen line now belongs to B8. Moving it by key alone would take it away from a bill the
    // user never had on the screen.
    if (case_ == QLatin1String("line"))
        other->exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = :k WHERE Aut_ID = :l"), {{":k", b8}, {":l", l1}});
    if (case_ == QLatin1String("source"))
        other->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = :k"), {{":k", b3}});
    // Turns the "self" and "none" cases into the source's own code and an empty code. The other
    // cases aim at table 4.
    const QString target = case_ == QLatin1String("self") ? QStringLiteral("3")
                           : case_ == QLatin1String("none") ? QString()
                                                            : QStringLiteral("4");
    // Taken after the other station's changes, so the comparison demands that those survive and
    // that the refused move adds nothing.
    const QString before = snapshot(db);
    try {
        moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), target,
                  core::SeenTable{core::RoomOrdered, QStringLiteral("B4")}, {l1}, options(true));
        QFAIL("the move went through");
    } catch (const core::ConflictError& e) {
        // A conflict is right only for the rows without a message. In the others it would hide the
        // specific text, so it fails here and prints what was said instead.
        QVERIFY2(message.isEmpty(), qPrintable(e.text()));
    } catch (const core::UserError& e) {
        // This also covers the rows without a message: a worded refusal there does not equal the
        // empty text and fails the test.
        QCOMPARE(e.text(), message);
    }
    QCOMPARE(snapshot(db), before);
}

// An empty message stands for the plain DbError that moveBill lets through. moveLines is expected
// to wrap the failure in a MoveSaveError with a text of its own.
void TstTableMoves::databaseFailureKeepsNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("whole bill") << "bill" << QString();
        row("lines") << "lines" << kLinesSaveFailed;
        // With a free target moveLines moves the whole bill, so its failure is reported with the
        // message for a move and not with the one for lines.
        row("lines onto a free table") << "free" << kMoveSaveFailed;
    });
}

// Makes a late write fail and checks that the earlier writes of the same move are rolled back with
// it.
void TstTableMoves::databaseFailureKeepsNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, move);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    addTable(db, QStringLiteral("7"), f.hall, core::RoomFree);
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"));
    addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    const qint64 line = addLine(db, b3, QStringLiteral("01"), QStringLiteral("20"), QStringLiteral("1"));
    // Has to come before the rename, because snapshot() counts the rows of S_Log.
    const QString before = snapshot(db);
    // The log row, written after the tables and the bill, cannot be written.
    renameTable(db, QStringLiteral("S_Log"), QStringLiteral("S_Log_away"));
    try {
        // Table 7 is free and table 4 holds B4, so the target alone decides whether moveLines
        // takes the path of a whole move or that of a merge.
        if (move == QLatin1String("bill"))
            moveBill(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("7"), QString(), options(true));
        else
            moveLines(db, QStringLiteral("3"), QStringLiteral("B3"),
                      move == QLatin1String("free") ? QStringLiteral("7") : QStringLiteral("4"),
                      core::SeenTable::nothing(), {line}, options(true));
        QFAIL("the move went through");
    } catch (const MoveSaveError& e) {
        // The text is meant for the user, while cause() must still hold the reason given by the
        // database, so that it does not get lost in the wrapping.
        QCOMPARE(e.text(), message);
        QVERIFY(!e.cause().isEmpty());
    } catch (const core::DbError&) {
        // A DbError is accepted for the whole-bill row alone. From moveLines it would mean that
        // the failure was not translated.
        QVERIFY(message.isEmpty());
    }
    // The old name must be back before the snapshot is taken, or its count of S_Log would fail.
    renameTable(db, QStringLiteral("S_Log_away"), QStringLiteral("S_Log"));
    QCOMPARE(snapshot(db), before);
}

// A move notice the queue cannot take leaves the move saved, and says why: the kitchen would
// otherwise go on printing for the old table without anyone knowing.
void TstTableMoves::moveNoticeFailureKeepsTheMove()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("7"), f.hall, core::RoomFree);
    addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"));
    // Breaks the queue alone. S_Log stays usable, so the move itself can be completed and saved.
    renameTable(db, QStringLiteral("S_PrintList"), QStringLiteral("S_PrintList_away"));
    // The call has to return and not throw: the notice fails after a move that is valid, and the
    // caller learns of it from the result.
    const MoveResult r = moveBill(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("7"), QString(), options(true));
    renameTable(db, QStringLiteral("S_PrintList_away"), QStringLiteral("S_PrintList"));
    QCOMPARE(r.table, QStringLiteral("7"));
    QVERIFY(!r.noticeQueued);
    // A failed notice differs from one that was not asked for: noticeQueued is false in both
    // cases, but only the failure fills noticeError.
    QVERIFY(!r.noticeError.isEmpty());
    QCOMPARE(tableAt(db, QStringLiteral("7")), QStringLiteral("4:B3"));
    // The log row is part of the move and must be there once, even though the notice could not be
    // queued.
    QCOMPARE(logs(db).size(), 1);
}

// The user meant to move one line to a table that has become free in the meantime. There is no
// bill to join there, so the whole bill moves instead of being split.
void TstTableMoves::freeTargetTakesTheWholeBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    // Starts as a table whose bill B4 is finished but which has not been cleared yet. That is the
    // state the user's list still shows.
    addTable(db, QStringLiteral("4"), f.hall, core::RoomCheckedOut, QStringLiteral("B4"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("50"));
    addBill(db, QStringLiteral("B4"), QStringLiteral("4"), QStringLiteral("0"), 0, true);
    const qint64 l1 = addLine(db, b3, QStringLiteral("01"), QStringLiteral("20"), QStringLiteral("1"));
    addLine(db, b3, QStringLiteral("02"), QStringLiteral("20"), QStringLiteral("1"));
    // The list showed table 4 checked out; it was cleared before the move.
    core::SetRoomStatus(db, QStringLiteral("4"), core::KindClear, core::RoomNoState, QStringLiteral("B4"),
                        core::SeenTable{core::RoomCheckedOut, QStringLiteral("B4")});

    // What the caller claims to have seen, checked out with B4, is outdated by now. Unlike the
    // conflicts in linesRefused, this change must not stop the move.
    const MoveResult r = moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("4"),
                                   core::SeenTable{core::RoomCheckedOut, QStringLiteral("B4")}, {l1}, options(true));
    QVERIFY(r.wholeBill);
    QVERIFY(!r.merged);
    QCOMPARE(r.table, QStringLiteral("4"));
    // The whole bill moves, whatever lines were chosen, and the target is opened (state 2).
    QCOMPARE(tableAt(db, QStringLiteral("4")), QStringLiteral("2:B3"));
    QCOMPARE(tableAt(db, QStringLiteral("3")), QStringLiteral("1:"));
    const Row b = bill(db, QStringLiteral("B3"));
    QCOMPARE(b.text(QStringLiteral("R_ID")), QStringLiteral("4"));
    QCOMPARE(b.text(QStringLiteral("R_Name")), QStringLiteral("台4"));
    // The generated text goes into Remark, while MRemark stays empty. moveBill fills both.
    QCOMPARE(b.text(QStringLiteral("Remark")), QStringLiteral("由 [3]转台转入"));
    QCOMPARE(b.text(QStringLiteral("MRemark")), QString());
    QCOMPARE(b.money(QStringLiteral("Pay")), core::Money::parse(QStringLiteral("50")));
    // Only l1 was chosen, yet both lines are still on B3. The bill kept its lines and changed its
    // table.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", b3}}), 2);
    QCOMPARE(logs(db), QStringList{QStringLiteral("4|B3|转台|张三|由 [3]转台转入")});
    // No notice is queued on this path even though the options ask for one.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 0);
}

// Two processes move different bills onto the same free table at the same moment. One must win and
// the other be refused, with no trace of the loser's attempt.
void TstTableMoves::twoProcessesOntoOneTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("1"), f.hall, core::RoomOrdered, QStringLiteral("B1"));
    addTable(db, QStringLiteral("2"), f.hall, core::RoomOrdered, QStringLiteral("B2"));
    addTable(db, QStringLiteral("9"), f.hall, core::RoomFree);
    addBill(db, QStringLiteral("B1"), QStringLiteral("1"));
    addBill(db, QStringLiteral("B2"), QStringLiteral("2"));
    // Fixed once and handed to both children, so they are released at the same moment. The lead
    // gives them time to start and open the catalog.
    const QString start = QString::number(testsupport::raceStart(2500));
    auto args = [&](const char* from) {
        // The order must match the indexes that moveStation reads: mode, engine, location, start
        // and source become argv[1] to argv[5].
        return QStringList{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat), start,
                           QString::fromLatin1(from)};
    };
    const testsupport::StationTally tally = testsupport::runStations({args("1"), args("2")});
    // The three figures are checked separately, so a crash or a database error cannot pass for a
    // refusal.
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(tally.failed, 0);
    // One bill is at table 9, the other still where it was; no table is left without its bill.
    const QString on9 = tableAt(db, QStringLiteral("9"));
    // Either station may win, so both results are accepted. The checks below are worked out from
    // the one that occurred.
    QVERIFY2(on9 == QStringLiteral("4:B1") || on9 == QStringLiteral("4:B2"), qPrintable(on9));
    // Cuts off "4:", so "4:B1" leaves B1.
    const QString moved = on9.mid(2);
    const QString stayed = moved == QStringLiteral("B1") ? QStringLiteral("B2") : QStringLiteral("B1");
    // Relies on the seed naming each bill after its table: B2 without its first letter gives table
    // 2. Other numbers in the seed would break this.
    const QString stayedAt = stayed.mid(1);
    QCOMPARE(bill(db, moved).text(QStringLiteral("R_ID")), QStringLiteral("9"));
    QCOMPARE(bill(db, stayed).text(QStringLiteral("R_ID")), stayedAt);
    QCOMPARE(tableAt(db, stayedAt), QStringLiteral("4:") + stayed);
    QCOMPARE(tableAt(db, moved.mid(1)), QStringLiteral("1:"));
    // The loser must not have left a log row behind either.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_Log")), 1);
}

// A set meal's own line and its members share its number: whichever of them is chosen, the
// meal moves whole and takes a number of its own among the target's meals.
void TstTableMoves::setMealMovesWhole()
{
    // Here one member is chosen, and the header and the other member have to come along.
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    // A salesperson whose name is longer than a line holds: the move takes as much as fits.
    const qint64 salesman = db.insert(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name) VALUES ('E1', '欧阳王小明大堂经理') "
                                                     "RETURNING Aut_ID"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"), QStringLiteral("0"), salesman);
    const qint64 b4 = addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    // Adds a line and turns it into part of a meal. The header carries the price of 98 and the
    // isTaoCan flag, the members cost 0 and refer to a meal key, and TNO ties them together within
    // one bill.
    const auto meal = [&](qint64 bill, const QString& code, int tno, bool header) {
        const qint64 id = addLine(db, bill, code, header ? QStringLiteral("98") : QStringLiteral("0"), QStringLiteral("1"));
        db.exec(QStringLiteral("UPDATE XFDetail SET TNO = :t, isTaoCan = :h, B_TaoCanAut_ID = :k WHERE Aut_ID = :id"),
                {{":t", tno}, {":h", header ? 1 : 0}, {":k", header ? QVariant() : QVariant(7)}, {":id", id}});
        return id;
    };
    const qint64 head = meal(b3, QStringLiteral("T1"), 1, true);
    const qint64 chicken = meal(b3, QStringLiteral("11"), 1, false);
    const qint64 soup = meal(b3, QStringLiteral("12"), 1, false);
    // An ordinary dish outside the meal. It must stay on B3, and so keeps that bill open.
    const qint64 rice = addLine(db, b3, QStringLiteral("01"), QStringLiteral("3"), QStringLiteral("1"));
    // The target already has a meal numbered 1. Without a new number the two meals would run
    // together on B4.
    meal(b4, QStringLiteral("T2"), 1, true);
    meal(b4, QStringLiteral("21"), 1, false);

    const MoveResult r = moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("4"),
                                   core::SeenTable{core::RoomOrdered, QStringLiteral("B4")}, {chicken}, options());
    QVERIFY(!r.merged);
    for (const qint64 id : {head, chicken, soup}) {
        const Row l = db.one(QStringLiteral("SELECT XFMasterAut_ID, TNO, TCEName FROM XFDetail WHERE Aut_ID = :k"),
                             {{":k", id}}).value();
        QCOMPARE(l.integer(QStringLiteral("XFMasterAut_ID")), b4);
        // 1 is taken on the target, so the arriving meal gets 2, the same for its header and both
        // members.
        QCOMPARE(l.integer(QStringLiteral("TNO")), 2);
        QCOMPARE(l.text(QStringLiteral("TCEName")), QStringLiteral("欧阳王小明大堂经"));
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT XFMasterAut_ID FROM XFDetail WHERE Aut_ID = :k"), {{":k", rice}}).toLongLong(), b3);
    // Finds the two lines of the target's own meal and no others, which shows that the meals were
    // not mixed.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k AND TNO = 1"), {{":k", b4}}), 2);
    // One entry for each line that moved, three in all, although the caller named only one.
    QCOMPARE(logs(db).size(), 3);
}

// Merging away a shared table's host while two other parties sit there would leave the table
// naming a closed bill: refused, like moving the host away whole; with one party left the
// table goes to it.
void TstTableMoves::hostWithPartiesStaysOnItsTable()
{
    // The counterpart with one remaining party is the "host" row of mergedBillLeavesItsTable.
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    const qint64 host = addBill(db, QStringLiteral("B3"), QStringLiteral("3"));
    addBill(db, QStringLiteral("B5"), QStringLiteral("3"));
    addBill(db, QStringLiteral("B6"), QStringLiteral("3"));
    addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    // Three parties, with B3 as host. After B3 left, B5 and B6 would both have a claim to the
    // table, and its row can name just one bill.
    db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) VALUES "
                           "('3', '3-A', 'B3', 'B3', 4, 0), ('3', '3-B', 'B5', 'B3', 2, 0), ('3', '3-C', 'B6', 'B3', 2, 0)"));
    // The host's only line, so moving it would close B3 and not merely shorten it.
    const qint64 line = addLine(db, host, QStringLiteral("01"), QStringLiteral("20"), QStringLiteral("1"));
    const QString before = snapshot(db);
    try {
        moveLines(db, QStringLiteral("3"), QStringLiteral("B3"), QStringLiteral("4"),
                  core::SeenTable{core::RoomOrdered, QStringLiteral("B4")}, {line}, options());
        QFAIL("the host was merged away from its parties");
    } catch (const core::UserError& e) {
        // Checks for the word for a shared table and not for the full text, so that the refusal is
        // known to have this cause and not some other one.
        QVERIFY2(e.text().contains(QStringLiteral("搭台")), qPrintable(e.text()));
    }
    QCOMPARE(snapshot(db), before);
}

// Two stations move every line of their bill into the other's at the same moment: the bills
// are taken in one order, so one merge is saved and the other station is told to reload,
// instead of one of them deadlocking.
void TstTableMoves::oppositeMergesOfTwoStations()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Floor f = newFloor(db);
    addTable(db, QStringLiteral("3"), f.hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db, QStringLiteral("4"), f.hall, core::RoomOrdered, QStringLiteral("B4"));
    const qint64 b3 = addBill(db, QStringLiteral("B3"), QStringLiteral("3"));
    const qint64 b4 = addBill(db, QStringLiteral("B4"), QStringLiteral("4"));
    // Two lines on each bill, so the bill that is left must hold four whichever way the race goes.
    for (const char* code : {"01", "02"})
        addLine(db, b3, QString::fromLatin1(code), QStringLiteral("10"), QStringLiteral("1"));
    for (const char* code : {"03", "04"})
        addLine(db, b4, QString::fromLatin1(code), QStringLiteral("10"), QStringLiteral("1"));
    const QString start = QString::number(testsupport::raceStart(2500));
    auto args = [&](const char* from, const char* to) {
        // Seven entries in argv for the child, counting the program name, which is the number main
        // asks for in this mode.
        return QStringList{QString::fromLatin1(kMergeStationMode), engine, testsupport::catalogLocation(cat), start,
                           QString::fromLatin1(from), QString::fromLatin1(to)};
    };
    const testsupport::StationTally tally = testsupport::runStations({args("3", "4"), args("4", "3")});
    // A deadlock would reach the station as a database error and be counted here, so this is
    // checked first.
    QCOMPARE(tally.failed, 0);
    // The second station is refused when it took its look before the first one's merge; when
    // it looked after, its chosen table had turned free and the whole bill moved there.
    QVERIFY(tally.won >= 1);
    // Both stations must be accounted for. Two wins are possible: B3 is merged into B4 at table 4,
    // and then the other station finds table 3 free and moves B4 there.
    QCOMPARE(tally.won + tally.refused, 2);
    // One bill holds all four lines at a table that names it; the other is merged away and
    // the other table is free.
    const int open3 = bill(db, QStringLiteral("B3")).integer(QStringLiteral("isFinish")) == 0 ? 1 : 0;
    const int open4 = bill(db, QStringLiteral("B4")).integer(QStringLiteral("isFinish")) == 0 ? 1 : 0;
    QCOMPARE(open3 + open4, 1);
    const QString kept = open3 ? QStringLiteral("B3") : QStringLiteral("B4");
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"),
                   {{":k", open3 ? b3 : b4}}),
             4);
    // Read from the bill, because after two wins it no longer lies at the table it started from.
    const QString at = bill(db, kept).text(QStringLiteral("R_ID"));
    // Only the bill number is compared. The state may differ, as a move onto a free table opens it
    // anew while a merge leaves the target's state as it was.
    QVERIFY2(tableAt(db, at).endsWith(QLatin1Char(':') + kept), qPrintable(tableAt(db, at)));
    QCOMPARE(tableAt(db, at == QLatin1String("3") ? QStringLiteral("4") : QStringLiteral("3")), QStringLiteral("1:"));
}

// Serves as the test runner and as the station program the race tests start, so that a station
// runs the same code as the tests.
int main(int argc, char** argv)
{
    // The modes are checked before Qt Test sees the arguments, since it would take the mode word
    // for one of its own. The number of entries is checked first, so that the station functions
    // can read their arguments by index.
    if (argc >= 7 && qstrcmp(argv[1], kMergeStationMode) == 0)
        return mergeStation(argc, argv);
    if (argc >= 6 && qstrcmp(argv[1], kStationMode) == 0)
        return moveStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstTableMoves t;
    // The result of the run becomes the exit code: 0 when no test failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tablemoves.moc"
