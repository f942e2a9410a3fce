/*
 * Checks the stock document list query, the delete of a document and the race between a delete and
 * a post, on each engine the test rows name. The program is also its own child process: main reads
 * argv[1] and either runs one station, which deletes or posts a single document and answers
 * through its exit code, or hands over to QtTest. The race test starts two such children on one
 * catalog with a common start time. It then judges the round by what the parent reads back from
 * headers, lines and stock.
 */
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "stock/logic/StockDocuments.h"
#include "stock/logic/StockLists.h"
#include "stock/logic/StockPosting.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdio>

using core::Db;
using core::Money;
using namespace stock;
using testsupport::TestCatalog;

namespace {

// The defaults serve the list test, which seeds neither a store nor goods. Tests that post need
// the real keys from seedStockFixture.
struct Keys
{
    qint64 store = 1;
    qint64 goods = 1;
};

// A document of `kind` numbered `no`, dated `at`, with one line of 2 of the goods into the store.
void addDocument(Db& db, const QString& no, int kind, const QDateTime& at, const QString& remark = {}, Keys k = {})
{
    // The posted flag is not named, so the header starts with whatever the column defaults to.
    // Posting is left to the tests.
    db.exec("INSERT INTO BillMaster (BNo, BillType, IOType, BDate, B_StoreAut_ID, MRemark) "
            "VALUES (:b, :k, 1, :d, :s, :r)",
            {{":b", no}, {":k", kind}, {":d", at}, {":s", k.store}, {":r", remark}});
    // The quantity of 2 is what the race test multiplies by when it works out the expected stock.
    db.exec("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, Amount_1, Amount) VALUES (:b, :k, :g, 'G01', 2, 2)",
            {{":b", no}, {":k", kind}, {":g", k.goods}});
}

// Runs the statement with its own parameters and sorts nothing afterwards, so the expected lists
// also check the order the query gives. The kind is fixed at 2.
QStringList listed(Db& db, const QDate& first, const QDate& last, const core::SqlCondition& c = {})
{
    const core::Statement st = documentListStatement(stockKind(2), first, last, c);
    QStringList out;
    for (const core::Row& r : db.query(st.sql, st.params))
        out << r.text("BNo");
    return out;
}

int lineCount(Db& db, const QString& no)
{
    return db.scalar("SELECT COUNT(*) FROM BillDetail WHERE BNo = :b", {{":b", no}}).toInt();
}

int headCount(Db& db, const QString& no)
{
    return db.scalar("SELECT COUNT(*) FROM BillMaster WHERE BNo = :b", {{":b", no}}).toInt();
}

// Procedures are registered for this process alone; a child station has to register them again for
// itself.
Keys seedStockFixture(Db& db)
{
    Keys k;
    k.store = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
    k.goods = db.insertRow("B_ChuPin", {{"C_ID", "G01"}, {"C_Name", QStringLiteral("啤酒")}, {"isStore", 1},
                                        {"Unit1", QStringLiteral("瓶")}},
                           "Aut_ID");
    registerStockProcedures();
    return k;
}

// Each station's argument list is mode, engine, catalog location, start time, document number,
// which arrive as argv[1] to argv[5].
const char* const kDeleteMode = "--delete-station";
const char* const kPostMode = "--post-station";

// Child mode: one station deleting (`argv[1]` the delete mode) or posting the document
// `argv[5]` at the race's start.
int station(int argc, char** argv, bool deleting)
{
    QCoreApplication app(argc, argv);
    try {
        // Opening the catalog and registering come before the wait, so that their cost does not
        // decide which station reaches the document first.
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        registerStockProcedures();
        const QString no = QString::fromLocal8Bit(argv[5]);
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        if (deleting) {
            // A UserError is the normal fate of the loser and counts as a refusal. Other standard
            // exceptions reach the outer handler and count as a failure, which the race test does
            // not accept.
            try {
                deleteStockDocument(*db, no);
            } catch (const core::UserError&) {
                return testsupport::StationRefused;
            }
            return testsupport::StationWon;
        }
        // Here a refusal arrives as returned rows rather than as an exception; an empty result
        // means the posting went through.
        const core::Rows rows = core::callProcedure(*db, QStringLiteral("MP_AddStoreSum"), {no, QStringLiteral("站点"), 1});
        return rows.isEmpty() ? testsupport::StationWon : testsupport::StationRefused;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

class TstStockLists : public QObject
{
    Q_OBJECT
private slots:
    void periodCountsBothEndDays_data() { testsupport::engineRows(); }
    void periodCountsBothEndDays();
    void deleteGoesByTheStoredHeader_data();
    void deleteGoesByTheStoredHeader();
    void deleteRacesPost_data() { testsupport::engineRows(); }
    void deleteRacesPost();
};

// Documents stamped at the edges of the period, of another kind, and a find on typed text
// that holds the LIKE wildcards.
void TstStockLists::periodCountsBothEndDays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    addDocument(db, "before", 2, QDateTime(first.addDays(-1), QTime(23, 59, 59)));
    addDocument(db, "first", 2, QDateTime(first, QTime(0, 0)), QStringLiteral("整箱_5%"));
    addDocument(db, "lastday", 2, QDateTime(last, QTime(0, 0)), QStringLiteral("整箱A5x"));
    // A query that compared with midnight of the last day would lose this one: 31 March 23:59:59
    // lies after 31 March 00:00.
    addDocument(db, "lastnight", 2, QDateTime(last, QTime(23, 59, 59)));
    addDocument(db, "after", 2, QDateTime(last.addDays(1), QTime(0, 0)));
    addDocument(db, "otherkind", 3, QDateTime(first, QTime(12, 0)));

    QCOMPARE(listed(db, first, last), (QStringList{"first", "lastday", "lastnight"}));
    QCOMPARE(listed(db, last, last), (QStringList{"lastday", "lastnight"}));
    // A period that ends before it starts, 1 April to 31 March, gives an empty list and no error.
    QCOMPARE(listed(db, last.addDays(1), last), QStringList{});

    // "_" and "%" typed are plain characters; a quote stays a value.
    const QString hint = QStringLiteral("MRemark like '%【备注");
    auto find = [&](const QString& text) {
        return listed(db, first, last, core::QueryPanelToWhere({{core::QueryInput::Text, hint, text, {}}}));
    };
    // Read as wildcards, "_5%" would also match the "A5x" remark, with "_" taking the A and "%"
    // the x. Finding only "first" shows both were taken literally.
    QCOMPARE(find(QStringLiteral("_5%")), QStringList{"first"});
    QCOMPARE(find(QStringLiteral("整箱")), (QStringList{"first", "lastday"}));
    QCOMPARE(find(QStringLiteral("x' OR '1'='1")), QStringList{});
}

void TstStockLists::deleteGoesByTheStoredHeader_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stored");
    // Empty when the delete must succeed, otherwise a message number or the word that the test's
    // handlers assign.
    QTest::addColumn<QString>("refusal");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("open: header and lines go") << "open" << "";
        row("posted since the list read it") << "posted" << "1138";
        row("reversed since") << "reversed" << "1139";
        row("deleted elsewhere") << "gone" << "conflict";
        row("lines fail: the header comes back") << "lines fail" << "db";
    });
}

void TstStockLists::deleteGoesByTheStoredHeader()
{
    QFETCH(QString, engine);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Keys k = seedStockFixture(db);
    addDocument(db, "RK1", 2, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), {}, k);
    addDocument(db, "RK2", 2, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), {}, k);
    // What the list showed: the document open. Then it changed behind the list's back.
    if (stored == "posted" || stored == "reversed")
        QCOMPARE(postStockDocument(db, "RK1", QStringLiteral("李四"), PostMode::Post, false), QString());
    // A reversal needs a posted document, so "reversed" passes through the posting above as well.
    // An empty return value means success.
    if (stored == "reversed")
        QCOMPARE(postStockDocument(db, "RK1", QStringLiteral("李四"), PostMode::Reverse, false), QString());
    if (stored == "gone")
        deleteStockDocument(db, "RK1");
    // The trigger makes the removal of lines fail inside the delete, so a surviving header shows
    // that the whole delete was undone.
    if (stored == "lines fail") {
        if (db.engine() == core::Engine::Sqlite) {
            db.exec("CREATE TRIGGER keepLines BEFORE DELETE ON BillDetail BEGIN SELECT RAISE(ABORT, 'lines kept'); END");
        } else {
            db.execStored("CREATE FUNCTION keep_lines() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'lines kept'; END $$ "
                    "LANGUAGE plpgsql");
            db.execStored("CREATE TRIGGER keepLines BEFORE DELETE ON BillDetail FOR EACH ROW EXECUTE FUNCTION keep_lines()");
        }
    }

    // Stays empty if nothing is thrown. The handlers are tried in order, so a ConflictError gets
    // its own word before the UserError handler can take it.
    QString said;
    try {
        deleteStockDocument(db, "RK1");
    } catch (const core::ConflictError&) {
        said = "conflict";
    } catch (const core::UserError& e) {
        said = e.messageNumber();
    } catch (const core::DbError&) {
        said = "db";
    }
    QCOMPARE(said, refusal);
    // "gone" is not among the kept ones: its second delete is refused, but the first has already
    // removed the rows.
    const bool kept = stored == "posted" || stored == "reversed" || stored == "lines fail";
    QCOMPARE(headCount(db, "RK1"), kept ? 1 : 0);
    QCOMPARE(lineCount(db, "RK1"), kept ? 1 : 0);
    QCOMPARE(lineCount(db, "RK2"), 1);      // another document's lines untouched
}

// One station deletes a saved receipt while another posts it: exactly one of them goes
// through, and the stock matches what is left (posted lines in stock, or nothing anywhere).
void TstStockLists::deleteRacesPost()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const Keys k = seedStockFixture(db);
    int deletedRounds = 0;
    for (int round = 0; round < 4; ++round) {
        const QString no = QStringLiteral("RK%1").arg(round);
        addDocument(db, no, 2, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), {}, k);
        const QString startAt = QString::number(testsupport::raceStart(2500));
        const QString where = testsupport::catalogLocation(cat);
        const QStringList deleter{QString::fromLatin1(kDeleteMode), engine, where, startAt, no};
        const QStringList poster{QString::fromLatin1(kPostMode), engine, where, startAt, no};
        // Alternate who starts first, so both orders are tried.
        const testsupport::StationTally tally =
            testsupport::runStations(round % 2 ? QList<QStringList>{deleter, poster} : QList<QStringList>{poster, deleter});
        // Failures are checked first, so a station that broke down is not mistaken for one that
        // lost.
        QCOMPARE(tally.failed, 0);
        QCOMPARE(tally.won, 1);
        QCOMPARE(tally.refused, 1);
        const bool deleted = headCount(db, no) == 0;
        deletedRounds += deleted;
        QCOMPARE(lineCount(db, no), deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(db.scalar("SELECT isShenHe FROM BillMaster WHERE BNo = :b", {{":b", no}}).toInt(), 1);
        const Money stock = Money::fromVariant(db.scalar("SELECT COALESCE(SUM(Amount1), 0) FROM S_StoreSum"));
        // Stock adds up over the rounds because kept documents stay. After the third round with
        // one deletion, round is 2 and the sum must be 2 * (2 + 1 - 1) = 4.
        QCOMPARE(stock, Money::fromInt(2 * (round + 1 - deletedRounds)));
    }
}

int main(int argc, char** argv)
{
    // Handled before the application object below is built, since station() creates its own and a
    // process may hold only one. Six arguments are required because station() reads up to argv[5].
    if (argc >= 6 && qstrcmp(argv[1], kDeleteMode) == 0)
        return station(argc, argv, true);
    if (argc >= 6 && qstrcmp(argv[1], kPostMode) == 0)
        return station(argc, argv, false);
    QCoreApplication app(argc, argv);
    TstStockLists t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_stocklists.moc"
