/*
 * Checks how finished bills are costed: their lines become material rows in tmpBOMStore, the rows
 * are deducted from S_StoreSum, the lines receive a cost and the bill is flagged. A test builds a
 * catalogue and a Fixture of goods and recipes, adds bills with bill() and then calls costSales,
 * or calls billsToCost and costBills separately to change data in between. The small query helpers
 * turn the outcome into text or Money for comparison. The program is also its own helper process:
 * started with a mode word, main runs station() instead of the tests, so several processes can
 * work on one database at once.
 */
#include "core/logic/Db.h"
#include "stock/logic/Costing.h"
#include "stock/logic/StockDocuments.h"
#include "stock/logic/StockKinds.h"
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

// Amounts are parsed from text, so 0.1 or 2.5 does not pass through a binary fraction on its way
// into Money.
Money money(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Wraps a Money in a variant, the form in which insertRow takes its values.
QVariant mv(const char* text)
{
    return QVariant::fromValue(money(text));
}

// A kitchen with a store and one without; pork kept in 斤 (a 箱 of 20), eggs one by one;
// dishes with recipes, a beer kept in stock as itself and a dish without any recipe.
struct Fixture
{
    // The order matters: the store's key goes into the kitchen, the kitchen's into the dishes, and
    // recipe() reads a material that must already exist.
    explicit Fixture(Db& db)
    {
        store = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        kitchen = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "K1"}, {"DepCName", QStringLiteral("热菜部")},
                                                      {"B_StoreAut_ID", store}}, "Aut_ID");
        // Has no B_StoreAut_ID, so a dish made here has no store to take its materials from. The
        // incomplete data tests rely on that.
        bare = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "K2"}, {"DepCName", QStringLiteral("凉菜部")}}, "Aut_ID");
        // The price is for one 斤, the first unit; a 箱 counts as 20 of them.
        pork = goods(db, "M01", "猪肉", {{"Unit1", QStringLiteral("斤")}, {"Unit2", QStringLiteral("箱")}, {"Rate2", 20},
                                         {"Price", mv("13")}, {"isMertic", 1}});
        egg = goods(db, "M02", "鸡蛋", {{"Unit1", QStringLiteral("个")}, {"Price", mv("0.5")}, {"isMertic", 1}});
        // One portion costs 8 by its recipe: 0.5 斤 of pork at 13 is 6.5, and 2 + 1 eggs at 0.5 are
        // 1.5. Its own price is set to 9 so that a cost of 9 shows the fallback was used. An 例
        // counts as 6 份.
        chicken = goods(db, "0101", "宫保鸡丁", {{"Unit1", QStringLiteral("份")}, {"Unit2", QStringLiteral("例")},
                                                 {"Rate2", 6}, {"Price", mv("9")}, {"B_DepartMentChuPinAut_ID", kitchen}});
        recipe(db, chicken, pork, "斤", "0.5");
        recipe(db, chicken, egg, "个", "2");
        recipe(db, chicken, egg, "个", "1");      // the same material twice counts twice
        // The second unit 打 is given without a Rate2, which the missing rate case needs.
        beer = goods(db, "G01", "啤酒", {{"Unit1", QStringLiteral("瓶")}, {"Unit2", QStringLiteral("打")}, {"isStore", 1},
                                         {"Price", mv("2.5")}, {"B_DepartMentChuPinAut_ID", kitchen}});
        // Has no price of its own. One portion takes 0.1 箱, which is 0.1 × 20 = 2 斤 of pork,
        // costing 26.
        stew = goods(db, "0102", "红烧肉", {{"Unit1", QStringLiteral("份")}, {"B_DepartMentChuPinAut_ID", kitchen}});
        recipe(db, stew, pork, "箱", "0.1");
        greens = goods(db, "0103", "凉拌菜", {{"Unit1", QStringLiteral("份")}, {"B_DepartMentChuPinAut_ID", bare}});
        recipe(db, greens, egg, "个", "1");
        // Has a price but no recipe, so its cost can only come from that price. It also sits in
        // the kitchen without a store, where a dish with a recipe would be reported.
        rice = goods(db, "0104", "米饭", {{"Unit1", QStringLiteral("碗")}, {"Price", mv("3")},
                                          {"B_DepartMentChuPinAut_ID", bare}});
        registerStockProcedures();
    }
    // Takes the extra columns by value, so adding the code and name leaves the caller's list
    // alone. Returns the new row's key.
    static qint64 goods(Db& db, const char* code, const char* name, core::Params more)
    {
        more << std::pair<QString, QVariant>{"C_ID", QString::fromLatin1(code)}
             << std::pair<QString, QVariant>{"C_Name", QString::fromUtf8(name)};
        return db.insertRow("B_ChuPin", more, "Aut_ID");
    }
    static void recipe(Db& db, qint64 dish, qint64 material, const char* unit, const char* amount)
    {
        // The recipe row holds its own copy of the material's code and name. The material must
        // exist, because the result is dereferenced without a test.
        const auto m = db.one("SELECT C_ID, C_Name FROM B_ChuPin WHERE Aut_ID = :k", {{":k", material}});
        db.insertRow("B_ChuPinBOM", {{"CAut_ID", dish}, {"B_ChuPinAut_ID", material}, {"G_ID", m->value("C_ID")},
                                     {"G_Name", m->value("C_Name")}, {"G_Unit", QString::fromUtf8(unit)},
                                     {"Amount", mv(amount)}});
    }
    qint64 store = 0, kitchen = 0, bare = 0, pork = 0, egg = 0, chicken = 0, beer = 0, stew = 0, greens = 0, rice = 0;
};

// A bill line: "dish unit amount [tui fei song] [taocan]".
struct Line
{
    qint64 dish;
    const char* unit;
    const char* amount;
    // Returned (tui) and voided (fei) amounts reduce what is taken from stock; gifts (song) do
    // not. Sold 3, returned 1 and voided 1 leaves 1, while sold 2 with 2 given away stays 2.
    const char* tui = "0";
    const char* fei = "0";
    const char* song = "0";
    // Marks the header of a set meal, whose B_ChuPinAut_ID is not to be read as a dish.
    bool setMeal = false;
};

// Adds one bill with its lines and returns the bill's key. The tests use kind 0 for a bill to be
// costed and kind 1 for a merged or voided one; an unfinished bill is left waiting.
qint64 bill(Db& db, const QList<Line>& lines, int kind = 0, bool finished = true)
{
    // Counts on through the whole process, so no two bills made here share a number.
    static int n = 0;
    const qint64 key = db.insertRow("XFMaster", {{"BNo", QStringLiteral("XF%1").arg(++n)}, {"KType", kind},
                                                 {"isFinish", finished ? 1 : 0}, {"X_Date", QDateTime(QDate(2026, 5, 1), QTime(12, 0))}},
                                    "Aut_ID");
    for (const Line& l : lines)
        db.insertRow("XFDetail", {{"XFMasterAut_ID", key}, {"B_ChuPinAut_ID", l.dish}, {"Unit", QString::fromUtf8(l.unit)},
                                  {"Amount", mv(l.amount)}, {"TuiAmount", mv(l.tui)}, {"FeiAmount", mv(l.fei)},
                                  {"SongAmount", mv(l.song)}, {"isTaoCan", l.setMeal ? 1 : 0}});
    return key;
}

// "code amount unit" of the bill's material rows, in row order.
QString materialRows(Db& db, qint64 billKey)
{
    // In spite of its name, BillAut_ID holds the key of the bill's line in XFDetail, so the bill
    // is reached through a join.
    QStringList out;
    for (const core::Row& r : db.query("SELECT t.G_ID, t.GAmount, t.G_Unit FROM tmpBOMStore t JOIN XFDetail d "
                                       "ON d.Aut_ID = t.BillAut_ID WHERE d.XFMasterAut_ID = :b ORDER BY t.Aut_ID",
                                       {{":b", billKey}}))
        out << QStringLiteral("%1 %2 %3").arg(r.text("G_ID"), r.money("GAmount").toString(), r.text("G_Unit"));
    return out.join(", ");
}

Money stockOf(Db& db, qint64 store, qint64 goods)
{
    // A store and material without a stock row are expected to read as zero: the merged or voided
    // case compares with 0,0,0 although nothing was deducted.
    return Money::fromVariant(db.scalar("SELECT Amount1 FROM S_StoreSum WHERE B_StoreAut_ID = :s AND B_GoodsAut_ID = :g",
                                        {{":s", store}, {":g", goods}}));
}

QString linePrices(Db& db, qint64 billKey)
{
    QStringList out;
    // The order of the keys is the order in which bill() wrote the lines. A null price is kept
    // apart from a zero one.
    for (const core::Row& r : db.query("SELECT Price FROM XFDetail WHERE XFMasterAut_ID = :b ORDER BY Aut_ID", {{":b", billKey}}))
        out << (r.isNull("Price") ? QStringLiteral("null") : r.money("Price").toString());
    return out.join(',');
}

int costedFlag(Db& db, qint64 billKey)
{
    // bill() does not set isCal, so a null has to count as not costed.
    return db.scalar("SELECT COALESCE(isCal, 0) FROM XFMaster WHERE Aut_ID = :b", {{":b", billKey}}).toInt();
}

// A posted receipt of `amount` of pork into the store.
void receivePork(Db& db, const Fixture& f, const char* amount)
{
    const StockKind& k = stockKind(2);
    StockDocument doc;
    doc.head = newDocumentHead(k, QStringLiteral("张三"), QDate(2026, 5, 1));
    doc.head.insert("B_StoreAut_ID", f.store);
    QVariantMap line = newDocumentLine(doc.head);
    // The line starts from the document head and is then filled from the goods record, with the
    // amount as the single entry of the list.
    fillGoodsLine(line, *db.one("SELECT * FROM B_ChuPin WHERE Aut_ID = :k", {{":k", f.pork}}), {money(amount)});
    doc.lines << line;
    saveDocument(db, doc, StockDocument{}, k, 1);
    // Posting looks the document up by its number, so it has to be saved first. An empty text
    // means it was posted.
    QCOMPARE(postStockDocument(db, doc.billNo(), QStringLiteral("张三"), PostMode::Post, false), QString());
}

// main compares these words with the first argument before Qt Test sees the command line.
const char* const kCostMode = "--cost-station";
const char* const kReceiveMode = "--receive-station";

// Child mode: a station costing every waiting bill, or posting a receipt of pork.
int station(int argc, char** argv, bool costing)
{
    // The arguments after the mode word are the engine, the location of the database, the start
    // moment and, for a receipt, the document number. The exit code tells the parent how the
    // station fared.
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // The Fixture that registers them for the tests is not built in this process.
        registerStockProcedures();
        // Waits only after the connection is open, so the time needed to connect does not spread
        // the stations apart.
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        if (!costing) {
            const QString no = QString::fromLocal8Bit(argv[5]);
            return postStockDocument(*db, no, QStringLiteral("站点"), PostMode::Post, false).isEmpty()
                ? testsupport::StationWon : testsupport::StationRefused;
        }
        const CostingOutcome out = costSales(*db, {}, nullptr, 3);
        // The reason goes to the error stream, as the exit code alone cannot carry it.
        if (out.state != CostingOutcome::Done)
            std::fprintf(stderr, "station: %s\n", qPrintable(out.error));
        return out.state == CostingOutcome::Done ? testsupport::StationWon : testsupport::StationFailed;
    } catch (const std::exception& e) {
        // An exception becomes the failed exit code, which the parent counts and the test checks
        // to be zero.
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Each test makes its own catalogue, so counts over whole tables concern its own bills alone.
class TstCosting : public QObject
{
    Q_OBJECT
private slots:
    void costsLines_data();
    void costsLines();
    void incompleteDataStopsEverything_data();
    void incompleteDataStopsEverything();
    void secondRunChangesNothing_data() { testsupport::engineRows(); }
    void secondRunChangesNothing();
    void billReopenedAfterSelection_data() { testsupport::engineRows(); }
    void billReopenedAfterSelection();
    void dataChangedAfterTheCheck_data() { testsupport::engineRows(); }
    void dataChangedAfterTheCheck();
    void pendingRowsDeductedOnce_data() { testsupport::engineRows(); }
    void pendingRowsDeductedOnce();
    void historySumsToStock_data() { testsupport::engineRows(); }
    void historySumsToStock();
    void twoStationsCostWhileAThirdReceives_data() { testsupport::engineRows(); }
    void twoStationsCostWhileAThirdReceives();
    void runInTheBackground_data() { testsupport::engineRows(); }
    void runInTheBackground();
};

// A row carries just the name of a case, because the expected values need dish keys that exist
// only once the Fixture is built. A name added here needs an entry with the same spelling in
// costsLines(), otherwise the lookup gives an empty case.
void TstCosting::costsLines_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("name");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        for (const char* name : {"3 sold, 1 returned, 1 voided", "a gift counts fully", "second unit at rate 6",
                                 "a stock dish's rate missing", "a stock dish without recipe", "recipe in the second unit",
                                 "fully returned falls back", "merged or voided bill", "set-meal header",
                                 "no recipe falls back"})
            row(name) << QString::fromLatin1(name);
    });
}

// Each case is one bill: its material rows, the stock of pork, eggs and beer after the
// run, the lines' costs and whether the bill is costed.
void TstCosting::costsLines()
{
    QFETCH(QString, engine);
    QFETCH(QString, name);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    struct Case
    {
        QList<Line> lines;
        int kind;
        // In the form materialRows() builds; empty when the bill leaves no material rows.
        const char* rows;
        // Nothing is received beforehand, so stock starts at zero and what is taken shows as a
        // negative amount.
        const char* stock;     // pork, eggs, beer
        // The cost of one unit as sold, one entry for each line. Two portions, gifts included,
        // take 1 斤 and 6 eggs for 16, so the price is 8; one 例 is six portions, so 48. Without
        // anything taken from a recipe the dish's own price stands in: 9 for the chicken returned
        // in full, 3 for the rice.
        const char* prices;
        // Becomes 1 even when no material was taken, as for the rice, so that such a bill is not
        // picked up again. A bill of kind 1 stays at 0.
        int costed;
    };
    // In the first case 3 - 1 - 1 leaves one portion: 0.5 斤 of pork and two egg rows, 2 and 1,
    // which stay separate rows but add up to 3 in stock.
    const QHash<QString, Case> cases{
        {"3 sold, 1 returned, 1 voided", {{{f.chicken, "份", "3", "1", "1"}}, 0,
                                          "M01 0.5 斤, M02 2 个, M02 1 个", "-0.5,-3,0", "8", 1}},
        {"a gift counts fully", {{{f.chicken, "份", "2", "0", "0", "2"}}, 0, "M01 1 斤, M02 4 个, M02 2 个", "-1,-6,0", "8", 1}},
        {"second unit at rate 6", {{{f.chicken, "例", "1"}}, 0, "M01 3 斤, M02 12 个, M02 6 个", "-3,-18,0", "48", 1}},
        // No rate for the unit sold: nothing is taken and no cost found.
        {"a stock dish's rate missing", {{{f.beer, "打", "2"}}, 0, "G01 0 瓶", "0,0,0", "0", 1}},
        {"a stock dish without recipe", {{{f.beer, "瓶", "4"}}, 0, "G01 4 瓶", "0,0,-4", "2.5", 1}},
        {"recipe in the second unit", {{{f.stew, "份", "1"}}, 0, "M01 2 斤", "-2,0,0", "26", 1}},
        {"fully returned falls back", {{{f.chicken, "份", "2", "2"}}, 0, "M01 0 斤, M02 0 个, M02 0 个", "0,0,0", "9", 1}},
        {"merged or voided bill", {{{f.chicken, "份", "1"}}, 1, "", "0,0,0", "0", 0}},
        // The header names a set meal whose key happens to be a dish's; its content line is costed.
        {"set-meal header", {{{f.chicken, "份", "1", "0", "0", "0", true}, {f.beer, "瓶", "1"}}, 0, "G01 1 瓶",
                             "0,0,-1", "0,2.5", 1}},
        {"no recipe falls back", {{{f.rice, "碗", "2"}}, 0, "", "0,0,0", "3", 1}},
    };
    const Case c = cases.value(name);
    const qint64 key = bill(db, c.lines, c.kind);
    const CostingOutcome out = costSales(db);
    QCOMPARE(out.state, CostingOutcome::Done);
    // The texts hold Chinese units and are read as UTF-8; the stock and price texts are plain
    // digits.
    QCOMPARE(materialRows(db, key), QString::fromUtf8(c.rows));
    const QString stock = QStringList{stockOf(db, f.store, f.pork).toString(), stockOf(db, f.store, f.egg).toString(),
                                      stockOf(db, f.store, f.beer).toString()}.join(',');
    QCOMPARE(stock, QString::fromLatin1(c.stock));
    QCOMPARE(linePrices(db, key), QString::fromLatin1(c.prices));
    QCOMPARE(costedFlag(db, key), c.costed);
    // No material row may be left waiting for its deduction once the run is done.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tmpBOMStore WHERE COALESCE(isCal, 0) = 0").toInt(), 0);
}

// The expected text joins seven fields with single spaces, so empty fields show up as a run of
// spaces. With the store's code and name empty there are three before the reason; with the
// kitchen's name empty too there are four.
void TstCosting::incompleteDataStopsEverything_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("listed");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("kitchen without store") << "store" << QStringLiteral("0103 凉拌菜 份 凉菜部   出品部门没有所属仓库");
        row("dish without kitchen") << "kitchen" << QStringLiteral("0103 凉拌菜 份    出品没有所属出品部门");
        row("recipe unit the material lacks") << "unit" << QStringLiteral("0102 红烧肉 份 热菜部 01 厨房仓 用料“猪肉”没有单位“两”");
    });
}

// A fault in any bill of the run stops the whole run before anything is written, and the
// list names the dish.
void TstCosting::incompleteDataStopsEverything()
{
    QFETCH(QString, engine);
    QFETCH(QString, fault);
    QFETCH(QString, listed);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // A bill without any fault, there to show that it is held back with the others.
    const qint64 fine = bill(db, {{f.chicken, "份", "1"}});
    if (fault == "unit") {
        db.exec("UPDATE B_ChuPinBOM SET G_Unit = :u WHERE CAut_ID = :d", {{":u", QStringLiteral("两")}, {":d", f.stew}});
        // Two lines of the same dish and unit, but one entry expected: the list does not repeat a
        // fault for each line.
        bill(db, {{f.stew, "份", "1"}, {f.stew, "份", "2"}});
    } else {
        // The store fault needs no change, since the Fixture already puts this dish in the kitchen
        // without a store.
        if (fault == "kitchen")
            db.exec("UPDATE B_ChuPin SET B_DepartMentChuPinAut_ID = NULL WHERE Aut_ID = :d", {{":d", f.greens}});
        bill(db, {{f.greens, "份", "1"}});
    }
    bill(db, {{f.rice, "碗", "1"}});     // no recipe, so its kitchen's store does not matter
    const CostingOutcome out = costSales(db);
    QCOMPARE(out.state, CostingOutcome::Incomplete);
    QStringList shown;
    for (const core::Row& r : out.incomplete) {
        QStringList cells;
        for (const char* field : {"C_ID", "CC_Name", "Unit", "DepCName", "S_ID", "S_Name", "Reason"})
            cells << r.text(QString::fromLatin1(field));
        shown << cells.join(' ');
    }
    QCOMPARE(shown.join('\n'), listed);
    // Neither the material rows, nor the stock, nor a single bill's flag may have been touched.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tmpBOMStore").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM S_StoreSum").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM XFMaster WHERE isCal = 1").toInt(), 0);
    QCOMPARE(linePrices(db, fine), "0");
}

void TstCosting::secondRunChangesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // A bill gives three rows for the chicken and one for the beer, so five give 20. They take 5 ×
    // 2 × 0.5 = 5 斤 of pork, 5 × 2 × 3 = 30 eggs and 5 × 3 = 15 bottles.
    for (int i = 0; i < 5; ++i)
        bill(db, {{f.chicken, "份", "2"}, {f.beer, "瓶", "3"}});
    const qint64 open = bill(db, {{f.chicken, "份", "1"}}, 0, false);
    CostingOutcome out = costSales(db, {}, nullptr, 2);
    QCOMPARE(out.bills, 5);
    QCOMPARE(out.rows, 20);
    QCOMPARE(stockOf(db, f.store, f.pork), money("-5"));
    QCOMPARE(stockOf(db, f.store, f.egg), money("-30"));
    QCOMPARE(stockOf(db, f.store, f.beer), money("-15"));
    out = costSales(db);
    QCOMPARE(out.state, CostingOutcome::Done);
    // Counts cannot be negative, so a sum of zero means that each of the three is zero.
    QCOMPARE(out.bills + out.rows + out.pendingRows, 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tmpBOMStore").toInt(), 20);
    QCOMPARE(stockOf(db, f.store, f.pork), money("-5"));
    QCOMPARE(stockOf(db, f.store, f.beer), money("-15"));
    QCOMPARE(costedFlag(db, open), 0);     // an open bill waits
    QCOMPARE(linePrices(db, open), "0");
}

// A bill reopened (or voided, or costed by another station) between the selection and its
// batch is left alone and waits for a later run.
void TstCosting::billReopenedAfterSelection()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    const qint64 reopened = bill(db, {{f.chicken, "份", "1"}});
    const qint64 voided = bill(db, {{f.chicken, "份", "1"}});
    const qint64 kept = bill(db, {{f.beer, "瓶", "2"}});
    // The selection follows the order in which the bills were made.
    const QList<qint64> selected = billsToCost(db);
    QCOMPARE(selected, (QList<qint64>{reopened, voided, kept}));
    auto other = cat.openAnother();
    // Changed through a second connection after the selection, so costBills can notice it only by
    // looking at the bills again.
    other->exec("UPDATE XFMaster SET isFinish = 0 WHERE Aut_ID = :b", {{":b", reopened}});
    other->exec("UPDATE XFMaster SET KType = 1 WHERE Aut_ID = :b", {{":b", voided}});
    const CostedBills done = costBills(db, selected);
    QCOMPARE(done.bills, 1);
    QCOMPARE(costedFlag(db, reopened), 0);
    QCOMPARE(costedFlag(db, voided), 0);
    QCOMPARE(materialRows(db, reopened), "");
    // The two bills left alone are the only ones with pork, so its stock must not have moved.
    QCOMPARE(stockOf(db, f.store, f.pork), Money());
    QCOMPARE(stockOf(db, f.store, f.beer), money("-2"));
    QCOMPARE(costBills(db, selected).bills, 0);     // and nothing twice
}

// Master data broken by another station after the run's check keeps the batch back whole
// and says why.
void TstCosting::dataChangedAfterTheCheck()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // This bill has no fault, yet it shares a batch with the faulty one and so must wait too.
    const qint64 first = bill(db, {{f.beer, "瓶", "1"}});
    bill(db, {{f.stew, "份", "1"}});
    // The check finds nothing yet, which proves that the fault reported below came in afterwards.
    QVERIFY(incompleteCostingData(db).isEmpty());
    const QList<qint64> selected = billsToCost(db);
    // Pork is kept in 斤 and 箱, so a recipe in 两 can no longer be converted.
    cat.openAnother()->exec("UPDATE B_ChuPinBOM SET G_Unit = :u WHERE CAut_ID = :d", {{":u", QStringLiteral("两")}, {":d", f.stew}});
    const CostedBills done = costBills(db, selected);
    QCOMPARE(done.bills, 0);
    QCOMPARE(done.incomplete.size(), 1);
    QCOMPARE(done.incomplete.first().text("Reason"), QStringLiteral("用料“猪肉”没有单位“两”"));
    QCOMPARE(costedFlag(db, first), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tmpBOMStore").toInt() + db.scalar("SELECT COUNT(*) FROM S_StoreSum").toInt(), 0);
}

// Rows written but not deducted (a run that stopped in between, on an older version) are
// deducted by the next run, once.
void TstCosting::pendingRowsDeductedOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    const qint64 key = bill(db, {{f.chicken, "份", "2"}});
    // Marked as costed by hand, so the run does not select the bill and write its material rows
    // again.
    db.exec("UPDATE XFMaster SET isCal = 1 WHERE Aut_ID = :b", {{":b", key}});
    const qint64 line = db.scalar("SELECT Aut_ID FROM XFDetail WHERE XFMasterAut_ID = :b", {{":b", key}}).toLongLong();
    // The amounts are those of two portions. isCal is left unset, which marks the rows as not yet
    // deducted, and BillAut_ID takes the line's key.
    for (const auto& [goods, amount] : {std::pair{f.pork, "1"}, std::pair{f.egg, "6"}})
        db.insertRow("tmpBOMStore", {{"BillAut_ID", line}, {"B_StoreAut_ID", f.store}, {"GAut_ID", goods},
                                     {"GAmount", mv(amount)}});
    CostingOutcome out = costSales(db);
    QCOMPARE(out.pendingRows, 2);
    QCOMPARE(stockOf(db, f.store, f.pork), money("-1"));
    QCOMPARE(stockOf(db, f.store, f.egg), money("-6"));
    QCOMPARE(linePrices(db, key), "8");     // (13 + 3) for 2
    // A repeated deduction would bring the pork to -2.
    out = costSales(db);
    QCOMPARE(out.pendingRows, 0);
    QCOMPARE(stockOf(db, f.store, f.pork), money("-1"));
}

// Stock on hand is what was received less what the material rows took.
void TstCosting::historySumsToStock()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // One receipt comes before the costing and one after it, so the sum has to hold in both
    // orders.
    receivePork(db, f, "50");
    // Each bill takes 7 斤 of pork: one 例 is 6 portions at 0.5, so 3, and 3 - 1 = 2 portions of
    // stew at 2 make 4. Four bills take 28.
    for (int i = 0; i < 4; ++i)
        bill(db, {{f.chicken, "例", "1"}, {f.stew, "份", "3", "1"}, {f.beer, "瓶", "1"}});
    QCOMPARE(costSales(db, {}, nullptr, 3).state, CostingOutcome::Done);
    receivePork(db, f, "7.5");
    const core::Rows stock = db.query("SELECT B_StoreAut_ID, B_GoodsAut_ID, Amount1 FROM S_StoreSum");
    // One stock row each for pork, eggs and beer; a second row for the same goods would make it
    // more.
    QCOMPARE(stock.size(), 3);
    for (const core::Row& s : stock) {
        const core::Params key{{":s", s.integer("B_StoreAut_ID")}, {":g", s.integer("B_GoodsAut_ID")}};
        // Counts posted documents only. Eggs and beer were not received, so their sum is null and
        // has to come out as zero.
        const Money in = Money::fromVariant(db.scalar(
            "SELECT SUM(d.Amount_1) FROM BillDetail d JOIN BillMaster m ON m.BNo = d.BNo "
            "WHERE m.isShenHe = 1 AND m.B_StoreAut_ID = :s AND d.B_GoodsAut_ID = :g", key));
        // Counts only rows flagged as deducted, so a row written but not yet taken from stock
        // would show up as a difference.
        const Money used = Money::fromVariant(db.scalar(
            "SELECT SUM(GAmount) FROM tmpBOMStore WHERE isCal = 1 AND B_StoreAut_ID = :s AND GAut_ID = :g", key));
        QCOMPARE(s.money("Amount1"), in - used);
    }
    QCOMPARE(stockOf(db, f.store, f.pork), money("57.5") - money("28"));
}

// Two stations cost the same bills while a third posts a receipt of pork: each bill is
// costed once and no deduction or receipt is lost.
void TstCosting::twoStationsCostWhileAThirdReceives()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // A bill gives 3 rows for the chicken and 1 for the stew, 4 over its 2 lines, and takes 0.5 +
    // 2 = 2.5 斤 of pork and 3 eggs. The 24 bills take 60 斤 and 72 eggs.
    constexpr int kBills = 24;
    for (int i = 0; i < kBills; ++i)
        bill(db, {{f.chicken, "份", "1"}, {f.stew, "份", "1"}});
    // A saved receipt, posted by the third station during the race.
    const StockKind& k = stockKind(2);
    // Built like the one in receivePork() but only saved, since the third station is to post it.
    StockDocument doc;
    doc.head = newDocumentHead(k, QStringLiteral("张三"), QDate(2026, 5, 1));
    doc.head.insert("B_StoreAut_ID", f.store);
    QVariantMap line = newDocumentLine(doc.head);
    fillGoodsLine(line, *db.one("SELECT * FROM B_ChuPin WHERE Aut_ID = :k", {{":k", f.pork}}), {money("100")});
    doc.lines << line;
    saveDocument(db, doc, StockDocument{}, k, 1);

    const QString where = testsupport::catalogLocation(cat);
    // One start moment is handed to all three processes, so that their work overlaps.
    const QString startAt = QString::number(testsupport::raceStart(3000));
    const QStringList cost{QString::fromLatin1(kCostMode), engine, where, startAt};
    const QStringList receive{QString::fromLatin1(kReceiveMode), engine, where, startAt, doc.billNo()};
    const testsupport::StationTally tally = testsupport::runStations({cost, cost, receive});
    QCOMPARE(tally.failed, 0);
    // A costing station counts as won when its run ends as Done, even if the other one took most
    // of the bills.
    QCOMPARE(tally.won, 3);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM XFMaster WHERE isCal = 1").toInt(), kBills);
    // Together with the number of distinct lines below, this shows that no line was expanded twice
    // and none was left out.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tmpBOMStore").toInt(), kBills * 4);
    QCOMPARE(db.scalar("SELECT COUNT(DISTINCT BillAut_ID) FROM tmpBOMStore").toInt(), kBills * 2);
    // The receipt and the deductions change the same stock row, so a lost update would show here:
    // 100 - 60 leaves 40.
    QCOMPARE(stockOf(db, f.store, f.pork), money("100") - money("2.5") * kBills);
    QCOMPARE(stockOf(db, f.store, f.egg), money("-3") * kBills);
}

// The run of the screen: a worker on its own connection, telling its progress.
void TstCosting::runInTheBackground()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    for (int i = 0; i < 200; ++i)
        bill(db, {{f.beer, "瓶", "1"}});
    CostingRun run(db);
    QList<CostingProgress> told;
    // Both signals are connected before start(), so no early report is missed.
    connect(&run, &CostingRun::progress, this, [&](const CostingProgress& p) { told << p; });
    bool finished = false;
    connect(&run, &CostingRun::finished, this, [&] { finished = true; });
    run.start();
    // Keeps the event loop running while it waits, so that signals from the worker can be
    // delivered here.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    QCOMPARE(run.outcome().state, CostingOutcome::Done);
    QCOMPARE(run.outcome().bills, 200);
    // At least two reports, so progress is told before the end and not just once when all is done.
    QVERIFY(told.size() >= 2);
    QCOMPARE(told.last().done, 200);
    QCOMPARE(told.last().total, 200);
    QCOMPARE(stockOf(db, f.store, f.beer), money("-200"));

    // Cancelled at once: whole bills only, the rest waits.
    for (int i = 0; i < 200; ++i)
        bill(db, {{f.beer, "瓶", "1"}});
    run.start();
    run.cancel();
    // The flag set by the finished signal is still true from the first run, so the end of this one
    // is awaited directly.
    run.wait();
    // The first run's 200 bills are taken off. How many remain depends on when the cancel arrives,
    // so the checks compare with this count and not with a fixed number.
    const int costed = db.scalar("SELECT COUNT(*) FROM XFMaster WHERE isCal = 1").toInt() - 200;
    QCOMPARE(stockOf(db, f.store, f.beer), money("-200") - Money::fromInt(costed));
    // Each bill has one beer line and so one material row; a half-done bill would break this count
    // or the stock above.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tmpBOMStore").toInt(), 200 + costed);
    // The cancel may come too late, in which case the run has costed all 200 bills.
    QVERIFY(run.outcome().state == CostingOutcome::Cancelled || costed == 200);
}

int main(int argc, char** argv)
{
    // A costing station has five arguments with the program name, a receiving one six with the
    // document number. This is decided before the application object below is made, because
    // station() creates its own and a process may have just one.
    if (argc >= 5 && qstrcmp(argv[1], kCostMode) == 0)
        return station(argc, argv, true);
    if (argc >= 6 && qstrcmp(argv[1], kReceiveMode) == 0)
        return station(argc, argv, false);
    QCoreApplication app(argc, argv);
    TstCosting t;
    // The result is the number of failed tests, so zero means success.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_costing.moc"
