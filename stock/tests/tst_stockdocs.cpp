/*
 * Tests stock documents from the arithmetic of a line through saving to posting into store stock,
 * including races between several processes. Database tests open a TestCatalog, fill it with a
 * Fixture, save a document and call a posting procedure, then compare the rows in S_StoreSum. A
 * procedure that returns no row has done its work; a returned row carries the reason for refusing.
 * For the races the program is run again with a mode argument: main() sends such a run to
 * postStation() or saveStation(), which prepares, waits for a shared start time and reports by
 * exit code whether it won, was refused or failed.
 */
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "stock/logic/StockDocuments.h"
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

Money money(const char* text)
{
    // Amounts are parsed from decimal text, so none passes through a double. The text has to be
    // plain ASCII digits, sign and point.
    return Money::parse(QString::fromLatin1(text));
}

QVariant mv(const char* text)
{
    // The variant holds a Money and not a string, which is why recalcLine() can read expected
    // values back with value<Money>().
    return QVariant::fromValue(money(text));
}

// Two stores, a goods in three units (bottle, dozen of 12, case of 24), a raw material in
// one unit and a dish that is neither.
struct Fixture
{
    // Keeps the keys of the rows the tests refer to. The stopped goods G02 gets no member, because
    // the tests only check that lists leave it out.
    explicit Fixture(Db& db)
    {
        s1 = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
        s2 = db.insertRow("B_Store", {{"S_ID", "02"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        // Rates count in the first unit, so a dozen is 12 bottles and a case is 24. Price is for
        // one bottle; fillsLinesFromGoods expects 30 and 60 for the larger units from it.
        beer = db.insertRow("B_ChuPin", {{"C_ID", "G01"}, {"C_Name", QStringLiteral("啤酒")}, {"JianPin", "PJ"},
                                         {"CodeBar", "6901"}, {"isStore", 1}, {"Unit1", QStringLiteral("瓶")},
                                         {"Unit2", QStringLiteral("打")}, {"Rate2", 12}, {"Unit3", QStringLiteral("箱")},
                                         {"Rate3", 24}, {"Price", mv("2.5")}},
                             "Aut_ID");
        // Has neither Unit2 nor Unit3, which lets a test hand over quantities for units the goods
        // does not have.
        pork = db.insertRow("B_ChuPin", {{"C_ID", "M01"}, {"C_Name", QStringLiteral("猪肉")}, {"JianPin", "ZR"},
                                         {"isMertic", 1}, {"Unit1", QStringLiteral("斤")}, {"Price", mv("13")}},
                             "Aut_ID");
        dish = db.insertRow("B_ChuPin", {{"C_ID", "0101"}, {"C_Name", QStringLiteral("宫保鸡丁")}, {"JianPin", "GBJD"},
                                         {"Unit1", QStringLiteral("份")}},
                             "Aut_ID");
        db.insertRow("B_ChuPin", {{"C_ID", "G02"}, {"C_Name", QStringLiteral("停用酒")}, {"isStore", 1}, {"isStop", 1}});
        // Has to run before callProcedure() is used. Registration belongs to the process, so each
        // station process repeats it.
        registerStockProcedures();
    }
    qint64 s1 = 0, s2 = 0, beer = 0, pork = 0, dish = 0;
};

core::Row goodsRow(Db& db, qint64 key)
{
    // The key must exist, because the result is dereferenced without a check.
    return *db.one("SELECT * FROM B_ChuPin WHERE Aut_ID = :k", {{":k", key}});
}

// A saved document of `kind` with one line of the goods in three units.
QString savedDocument(Db& db, const Fixture& f, int kind, qint64 main, qint64 other, const UnitQuantities& q,
                      const UnitQuantities* counted = nullptr)
{
    const StockKind& k = stockKind(kind);
    StockDocument doc;
    doc.head = newDocumentHead(k, QStringLiteral("张三"), QDate(2026, 3, 5));
    // The stores go into the head first, since the line below is made from the head.
    doc.head.insert("B_StoreAut_ID", main);
    doc.head.insert("B_StoreAut_ID_O", other);
    QVariantMap line = newDocumentLine(doc.head);
    fillGoodsLine(line, goodsRow(db, f.beer), q);
    if (counted) {
        // On a count the Total columns hold counted quantities and not money. Recalc() is not
        // called here, so the line's Amount columns keep the quantities in q until posting
        // replaces them.
        line.insert("Total_1", QVariant::fromValue(counted->q1));
        line.insert("Total_2", QVariant::fromValue(counted->q2));
        line.insert("Total_3", QVariant::fromValue(counted->q3));
    }
    doc.lines << line;
    // The empty StockDocument stands for "nothing was read before", as for a new document. The
    // save writes the number into doc, so billNo() is only useful afterwards.
    saveDocument(db, doc, StockDocument{}, k, 1);
    return doc.billNo();
}

QString stockText(Db& db, qint64 store, qint64 goods)
{
    const auto r = db.one("SELECT Amount1, Amount2, Amount3 FROM S_StoreSum WHERE B_StoreAut_ID = :s AND B_GoodsAut_ID = :g",
                          {{":s", store}, {":g", goods}});
    // "none" means that there is no stock row at all, which is different from a row of zeros,
    // "0,0,0".
    if (!r)
        return QStringLiteral("none");
    return QStringList{r->money("Amount1").toString(), r->money("Amount2").toString(), r->money("Amount3").toString()}
        .join(',');
}

QString post(Db& db, int kind, const QString& no, int mode)
{
    // Kitchen kinds have a procedure of their own, and each procedure refuses the other's kinds.
    // Mode 1 posts and mode 2 reverses; an empty result means it was done.
    const QString proc = stockKind(kind).kitchen ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum");
    const core::Rows rows = core::callProcedure(db, proc, {no, QStringLiteral("李四"), mode});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// The tests put these first in a station's arguments, and main() compares argv[1] with them.
const char* const kPostMode = "--post-station";
const char* const kSaveMode = "--save-station";

// Child mode: one station posting the document `argv[5]`; with a sixth argument, only as it
// read the document before the race.
int postStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // The arguments are, from argv[2] on, the engine, the catalog's location, the start time
        // and the document number.
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        registerStockProcedures();
        const QString no = QString::fromLocal8Bit(argv[5]);
        QVariantList args{no, QStringLiteral("站点"), 1};
        // The stamp is taken before the wait. If another station saves after the start, the stamp
        // describes the older content and the post is refused.
        if (argc >= 7)
            args << documentStamp(loadDocument(*db, no));
        // Opening the database and reading are finished by now, so only the procedure call is left
        // for after the start. This makes the stations' calls overlap as closely as possible.
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        const core::Rows rows = core::callProcedure(*db, QStringLiteral("MP_AddStoreSum"), args);
        return rows.isEmpty() ? testsupport::StationWon : testsupport::StationRefused;
    } catch (const std::exception& e) {
        // An exception counts as a failure and not as a refusal: the tests require zero failures,
        // while a refusal can be the right outcome.
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

// Child mode: one station saving the document `argv[5]` with its first line's quantity set
// to `argv[6]`, from what it read before the race.
int saveStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // Stays as it was read, while the edit goes into a copy. saveDocument() needs both to tell
        // whether the stored document has changed since.
        const StockDocument loaded = loadDocument(*db, QString::fromLocal8Bit(argv[5]));
        StockDocument doc = loaded;
        // The new quantity must be in the line before Recalc() runs, because Recalc() is told only
        // the name of the changed column.
        doc.lines[0].insert("Amount_1", QVariant::fromValue(Money::parse(QString::fromLocal8Bit(argv[6]))));
        doc.lines[0] = Recalc(doc.lines[0], "Amount_1", false);
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        // A conflict is the expected way to lose the race and is reported as a refusal. Other
        // exceptions pass to the outer handler and count as failures.
        try {
            saveDocument(*db, doc, loaded, stockKind(doc.billType()), 1);
        } catch (const core::ConflictError&) {
            return testsupport::StationRefused;
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// The tests for recalculation and required lookups have no engine column, as they need no
// database. The others run by engine and build their own catalog, so no stock or number carries
// over between tests.
class TstStockDocs : public QObject
{
    Q_OBJECT
private slots:
    void recalcLine_data();
    void recalcLine();
    void fillsLinesFromGoods_data() { testsupport::engineRows(); }
    void fillsLinesFromGoods();
    void saveNumbersDocuments_data() { testsupport::engineRows(); }
    void saveNumbersDocuments();
    void saveRefusesChangesMadeMeanwhile_data();
    void saveRefusesChangesMadeMeanwhile();
    void postRefusesChangesMadeMeanwhile_data();
    void postRefusesChangesMadeMeanwhile();
    void postAndReverse_data();
    void postAndReverse();
    void postingRefusals_data();
    void postingRefusals();
    void requiredLookups_data();
    void requiredLookups();
    void pickerRowsAndSearch_data() { testsupport::engineRows(); }
    void pickerRowsAndSearch();
    void twoStationsPostOneDocument_data() { testsupport::engineRows(); }
    void twoStationsPostOneDocument();
    void eightStationsPostOnOneStore_data() { testsupport::engineRows(); }
    void eightStationsPostOnOneStore();
    void saveRacesPost_data();
    void saveRacesPost();
};

void TstStockDocs::recalcLine_data()
{
    QTest::addColumn<bool>("count");
    QTest::addColumn<QVariantMap>("line");
    QTest::addColumn<QStringList>("edits");     // "column=value", each followed by Recalc
    QTest::addColumn<QVariantMap>("expected");
    // Unit 1 is the base; one of unit 2 is 12 of it and one of unit 3 is 24.
    const QVariantMap threeUnits{{"Rate_1", mv("1")}, {"Rate_2", mv("12")}, {"Rate_3", mv("24")}};
    // 4 at a price of 3 give 12, in the unit's own total as well as in the line's two totals.
    QTest::newRow("unit 1 only") << false << QVariantMap{{"Rate_1", mv("1")}, {"UPrice_1", mv("3")}}
                                 << QStringList{"Amount_1=4"}
                                 << QVariantMap{{"Total_1", mv("12")}, {"Amount", mv("4")}, {"Total", mv("12")}, {"YTotal", mv("12")}};
    QVariantMap middle = threeUnits;
    middle.insert("UPrice_2", mv("30"));
    // 2 dozen at 30 give 60, while Amount is counted in the base unit: 2 x 12 = 24.
    QTest::newRow("middle unit") << false << middle << QStringList{"Amount_2=2"}
                                 << QVariantMap{{"Total_2", mv("60")}, {"Amount", mv("24")}, {"Total", mv("60")}, {"YTotal", mv("60")}};
    QVariantMap priced = threeUnits;
    priced.insert("UPrice_1", mv("10"));
    // 10 x 10 = 100 stays in YTotal; the discount only lowers Total, to 100 x 0.9 = 90.
    QTest::newRow("discount, then a quantity") << false << priced << QStringList{"Amount_1=10", "disCount=0.9"}
                                               << QVariantMap{{"YTotal", mv("100")}, {"Total", mv("90")}};
    // The same discount followed by another quantity: 11 x 10 = 110 goes into both totals, so the
    // 0.9 entered before is not applied again.
    QTest::newRow("a quantity after the discount") << false << priced
                                                   << QStringList{"Amount_1=10", "disCount=0.9", "Amount_1=11"}
                                                   << QVariantMap{{"YTotal", mv("110")}, {"Total", mv("110")}};
    // 1.5 x 0.1235 = 0.18525 lies halfway between two values of four decimals. It goes to the even
    // 0.1852, where rounding halves up would give 0.1853.
    QTest::newRow("halves to even") << false << QVariantMap{{"UPrice_1", mv("0.1235")}} << QStringList{"Amount_1=1.5"}
                                    << QVariantMap{{"Total_1", mv("0.1852")}};
    // The line has no disCount. If that were read as zero, Total would be 0 and not 80.
    QTest::newRow("empty discount counts as one") << false << QVariantMap{{"YTotal", mv("100")}} << QStringList{"YTotal=80"}
                                                  << QVariantMap{{"Total", mv("80")}};
    // On a count the UPrice columns hold the book stock, here 7 bottles and 1 dozen.
    QVariantMap book = threeUnits;
    book.insert("UPrice_1", mv("7"));
    book.insert("UPrice_2", mv("1"));
    // Each Amount is counted minus book: 5 - 7 = -2 and 1 - 1 = 0. In bottles, Total is what was
    // counted, 5 + 12 = 17, and YTotal the book stock, 7 + 12 = 19.
    QTest::newRow("count against book stock") << true << book << QStringList{"Total_1=5", "Total_2=1"}
                                              << QVariantMap{{"Amount_1", mv("-2")}, {"Amount_2", mv("0")}, {"Amount", mv("-2")},
                                                             {"Total", mv("17")}, {"YTotal", mv("19")}};
    // Half of 5 would be 2.5, but Total stays at the 5 counted.
    QTest::newRow("count ignores a discount") << true << book << QStringList{"Total_1=5", "disCount=0.5"}
                                              << QVariantMap{{"Total", mv("5")}, {"Amount_1", mv("-2")}};
}

void TstStockDocs::recalcLine()
{
    QFETCH(bool, count);
    QFETCH(QVariantMap, line);
    QFETCH(QStringList, edits);
    QFETCH(QVariantMap, expected);
    // The edits run in order with a Recalc() after each, since the result depends on which column
    // changed last, as the two discount rows show.
    for (const QString& e : edits) {
        const QString column = e.section('=', 0, 0);
        // The value goes in as a string, so Recalc() has to read text as well as Money.
        line.insert(column, e.section('=', 1));     // as typed into the grid
        line = Recalc(line, column, count);
    }
    // Only the columns named in the row are compared; the rest of the line goes unchecked.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(Money::fromVariant(line.value(it.key())).toString(), it.value().value<Money>().toString());
}

void TstStockDocs::fillsLinesFromGoods()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    QVariantMap line;
    // The 5 and 6 are for units that pork does not have, and they must not reach the line.
    fillGoodsLine(line, goodsRow(db, f.pork), {money("2"), money("5"), money("6")});
    QCOMPARE(line.value("G_ID").toString(), "M01");
    QCOMPARE(line.value("Unit_1").toString(), QStringLiteral("斤"));
    QVERIFY(!line.contains("Unit_2") && !line.contains("Amount_2"));    // no second unit, no quantity in it
    // The amounts are worked out by Recalc() after the filling: 2 x 13 = 26.
    line = Recalc(line, "Amount_1", false);
    QCOMPARE(Money::fromVariant(line.value("Amount")), money("2"));
    QCOMPARE(Money::fromVariant(line.value("Total")), money("26"));

    QVariantMap beer;
    fillGoodsLine(beer, goodsRow(db, f.beer), {});
    // The cost of one bottle times the rate: 2.5 x 12 = 30, and 2.5 x 24 = 60 for a case.
    QCOMPARE(Money::fromVariant(beer.value("UPrice_2")), money("30"));      // the cost of a dozen
    QCOMPARE(Money::fromVariant(beer.value("UPrice_3")), money("60"));

    // A count takes the book stock of the store in place of the prices.
    addStoreQuantities(db, f.s2, f.beer, money("7"), money("1"), money("0"));
    const UnitQuantities book = bookStock(db, f.beer, f.s2);
    QCOMPARE(book.q1, money("7"));
    // Stock was added only to the second store. The first has no row for the goods and must read
    // as zero.
    QCOMPARE(bookStock(db, f.beer, f.s1).q1, Money());
    QVariantMap counted;
    // With the book stock handed over, UPrice_1 is 7, the bottles in stock, and not the price of
    // 2.5.
    fillGoodsLine(counted, goodsRow(db, f.beer), {}, &book);
    QCOMPARE(Money::fromVariant(counted.value("UPrice_1")), money("7"));
    QCOMPARE(Money::fromVariant(counted.value("UPrice_2")), money("1"));

    // The barcode box finds a goods by code or barcode, exactly.
    const core::Rows goods = selectableGoods(db);
    QCOMPARE(goodsByCode(goods, "6901"), QList<qint64>{f.beer});
    QCOMPARE(goodsByCode(goods, "M01"), QList<qint64>{f.pork});
    // "690" is only the beginning of the barcode 6901, and a part does not match.
    QVERIFY(goodsByCode(goods, "690").isEmpty());
    QVERIFY(goodsByCode(goods, "0101").isEmpty());      // a dish is no stock goods
}

void TstStockDocs::saveNumbersDocuments()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    const StockKind& receipt = stockKind(2);

    // Lines without goods are dropped from a new document; the rest take its number.
    StockDocument doc;
    doc.head = newDocumentHead(receipt, QStringLiteral("张三"), QDate(2026, 3, 5));
    QVariantMap line = newDocumentLine(doc.head);
    fillGoodsLine(line, goodsRow(db, f.beer), {money("1")});
    // The blank line comes first, so dropping it also has to move the filled line up.
    doc.lines << newDocumentLine(doc.head) << line;
    // The result is true when this save gave the document its number. The later saves of documents
    // already numbered return false.
    QVERIFY(saveDocument(db, doc, {}, receipt, 1));
    const QString first = doc.billNo();
    QVERIFY(doc.isSaved());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM BillDetail WHERE BNo = :b", {{":b", first}}).toInt(), 1);
    QCOMPARE(loadDocument(db, first).head.value("IOType").toInt(), 1);

    // An empty document is refused, but its number is used up and kept for the next save;
    // a switched-off rule still numbers, since lines and history hang on the number.
    db.exec("UPDATE D_BID SET isUse = 0 WHERE BillType = 'BillMaster2'");
    StockDocument empty;
    empty.head = newDocumentHead(receipt, QStringLiteral("张三"), QDate(2026, 3, 5));
    empty.lines << newDocumentLine(empty.head);
    // A try block is used because the message number is checked as well. Without an exception,
    // QFAIL ends the test.
    try {
        saveDocument(db, empty, {}, receipt, 1);
        QFAIL("an empty document was saved");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), "1052");
    }
    // The refused save has still changed the object. isSaved() is now true although BillMaster has
    // no such row, so it tells that the document is numbered and not that it is stored.
    const QString kept = empty.billNo();
    QVERIFY(empty.isSaved());
    QVERIFY(kept != first);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM BillMaster WHERE BNo = :b", {{":b", kept}}).toInt(), 0);
    StockDocument other;
    other.head = newDocumentHead(receipt, QStringLiteral("王五"), QDate(2026, 3, 5));
    // Lines are appended by value, so what the first save did to doc.lines has not touched this
    // one.
    other.lines << line;
    saveDocument(db, other, {}, receipt, 1);
    QVERIFY(other.billNo() != kept);        // nobody else is given the number kept
    empty.lines << line;
    // Nothing of this document is stored yet, so the state read before is still the empty one,
    // even though it has a number.
    QVERIFY(!saveDocument(db, empty, {}, receipt, 1));
    QCOMPARE(empty.billNo(), kept);
    // The document began with a blank line and was given this one; only one row is stored.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM BillDetail WHERE BNo = :b", {{":b", kept}}).toInt(), 1);

    // Once numbered, a document is written as it is, a line without goods included.
    StockDocument loaded = loadDocument(db, first);
    // Copied before editing, because saveDocument() needs the state as it was read beside the
    // changed one.
    StockDocument edited = loaded;
    edited.head.insert("MRemark", QStringLiteral("补录"));
    edited.lines << newDocumentLine(edited.head);
    QVERIFY(!saveDocument(db, edited, loaded, receipt, 1));
    // The beer line and the blank line make 2.
    QCOMPARE(loadDocument(db, first).lines.size(), 2);
    QCOMPARE(loadDocument(db, first).head.value("MRemark").toString(), QStringLiteral("补录"));
}

void TstStockDocs::saveRefusesChangesMadeMeanwhile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile");
    // row() is given only the columns after the engine, so each entry below stands for one data
    // row for each engine. The statements need no WHERE, because the test stores a single
    // document.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("posted") << "UPDATE BillMaster SET isShenHe = 1";
        row("reversed") << "UPDATE BillMaster SET isRed = 1";
        row("printed") << "UPDATE BillMaster SET isPrint = 1";
        row("uploaded") << "UPDATE BillMaster SET isUp = 1";
        row("header edited") << "UPDATE BillMaster SET MRemark = 'x'";
        row("quantity edited") << "UPDATE BillDetail SET Amount_1 = 9";
        // The number is taken from the header, so the added line belongs to the document under
        // test.
        row("line added") << "INSERT INTO BillDetail (BNo, BillType) SELECT BNo, 2 FROM BillMaster";
    });
}

void TstStockDocs::saveRefusesChangesMadeMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    const QString no = savedDocument(db, f, 2, f.s1, 0, {money("3")});
    const StockDocument loaded = loadDocument(db, no);
    StockDocument doc = loaded;
    doc.lines[0].insert("Amount_1", mv("5"));
    // A second connection plays the other station. Its change is stored before the save below
    // starts.
    cat.openAnother()->exec(meanwhile);
    // Read after the other station's change, so it is the state a refused save has to leave
    // behind. In the "quantity edited" row that is 9, neither the 3 first saved nor the 5 this
    // save would write.
    const StockDocument before = loadDocument(db, no);
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveDocument(db, doc, loaded, stockKind(2), 1));
    const StockDocument after = loadDocument(db, no);
    QCOMPARE(after.lines.size(), before.lines.size());
    QCOMPARE(Money::fromVariant(after.lines[0].value("Amount_1")), Money::fromVariant(before.lines[0].value("Amount_1")));
}

void TstStockDocs::postRefusesChangesMadeMeanwhile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("refusal");       // empty: posted
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("nothing changed") << "" << "";
        row("quantity edited") << "UPDATE BillDetail SET Amount_1 = 9" << core::kChangedMeanwhile;
        row("line removed") << "DELETE FROM BillDetail" << core::kChangedMeanwhile;
        row("line added") << "INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, Amount_1) SELECT BNo, 2, "
                             "B_GoodsAut_ID, 4 FROM BillDetail"
                          << core::kChangedMeanwhile;
        // The changed header points to the next store key, so the test checks the second store's
        // stock too.
        row("store changed") << "UPDATE BillMaster SET B_StoreAut_ID = B_StoreAut_ID + 1" << core::kChangedMeanwhile;
        // A document posted meanwhile is refused with its own text and not with the one for
        // changes.
        row("posted") << "UPDATE BillMaster SET isShenHe = 1" << QStringLiteral("单据已经审核过账");
    });
}

// A post that hands over the stamp of what its operator saw posts only that.
void TstStockDocs::postRefusesChangesMadeMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // Both stores get stock, so a booking into the wrong one would show.
    for (qint64 s : {f.s1, f.s2})
        addStoreQuantities(db, s, f.beer, money("10"), money("10"), money("10"));
    const QString no = savedDocument(db, f, 2, f.s1, 0, {money("2"), money("3"), money("1")});
    // The stamp has to be taken before the other connection's change; taken later it would match
    // the changed document.
    const QString seen = documentStamp(loadDocument(db, no));
    if (!meanwhile.isEmpty())
        cat.openAnother()->exec(meanwhile);
    // In the "posted" row the flag is already 1, so a refusal has to leave it as found and not at
    // 0.
    const int postedBefore = db.scalar("SELECT isShenHe FROM BillMaster").toInt();
    // The fourth argument is the stamp. post() leaves it out and so posts whatever is stored.
    const core::Rows rows = core::callProcedure(db, "MP_AddStoreSum", {no, QStringLiteral("李四"), 1, seen});
    QCOMPARE(rows.isEmpty() ? QString() : rows.first().value(0).toString(), refusal);
    QCOMPARE(db.scalar("SELECT isShenHe FROM BillMaster").toInt(), refusal.isEmpty() ? 1 : postedBefore);
    // The document adds 2, 3 and 1 to 10 of each unit; a refusal must leave the tens alone.
    QCOMPARE(stockText(db, f.s1, f.beer), refusal.isEmpty() ? "12,13,11" : "10,10,10");
    QCOMPARE(stockText(db, f.s2, f.beer), "10,10,10");
}

void TstStockDocs::postAndReverse_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mainAfter");     // stock of the goods after posting, units 1,2,3
    QTest::addColumn<QString>("otherAfter");
    // Both stores hold 10,10,10 before; each document moves 2,3,1 (a count counts 7,0,2 in
    // the main store).
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("0 requisition, flags only") << 0 << "10,10,10" << "10,10,10";
        row("1 order, flags only") << 1 << "10,10,10" << "10,10,10";
        row("2 receipt") << 2 << "12,13,11" << "10,10,10";
        // An issue subtracts unit by unit: 10 - 2, 10 - 3 and 10 - 1 give 8,7,9. In a transfer the
        // same amounts turn up in the other store as 12,13,11.
        row("3 return to vendor") << 3 << "8,7,9" << "10,10,10";
        row("4 store transfer") << 4 << "8,7,9" << "12,13,11";
        row("5 department transfer, from the other") << 5 << "12,13,11" << "8,7,9";
        row("6 department return") << 6 << "12,13,11" << "10,10,10";
        row("7 write-off") << 7 << "8,7,9" << "10,10,10";
        // A count replaces the stock and does not add to it, and a counted 0 is as good as any
        // other figure.
        row("8 count sets what was counted") << 8 << "7,0,2" << "10,10,10";
        row("10 kitchen requisition") << 10 << "8,7,9" << "12,13,11";
        row("11 kitchen return") << 11 << "8,7,9" << "12,13,11";
    });
}

void TstStockDocs::postAndReverse()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, mainAfter);
    QFETCH(QString, otherAfter);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    for (qint64 s : {f.s1, f.s2})
        addStoreQuantities(db, s, f.beer, money("10"), money("10"), money("10"));
    const UnitQuantities counted{money("7"), money("0"), money("2")};
    // The quantities 2, 3 and 1 are given for a count as well, but there the counted figures
    // decide.
    const QString no = savedDocument(db, f, kind, f.s1, f.s2, {money("2"), money("3"), money("1")},
                                     kind == 8 ? &counted : nullptr);

    QCOMPARE(post(db, kind, no, 1), QString());
    QCOMPARE(stockText(db, f.s1, f.beer), mainAfter);
    QCOMPARE(stockText(db, f.s2, f.beer), otherAfter);
    const StockDocument posted = loadDocument(db, no);
    QCOMPARE(posted.head.value("isShenHe").toInt(), 1);
    QCOMPARE(posted.head.value("SheMan").toString(), QStringLiteral("李四"));
    // 7 counted against 10 in stock give -3, which has replaced the 2 the line was saved with.
    if (kind == 8)     // the difference to the book stock at posting stays on the line
        QCOMPARE(Money::fromVariant(posted.lines[0].value("Amount_1")), money("-3"));

    // Reversing has to restore both stores exactly. For the count this brings the 7 bottles back
    // to 10, undoing the -3 seen above.
    QCOMPARE(post(db, kind, no, 2), QString());
    QCOMPARE(stockText(db, f.s1, f.beer), "10,10,10");
    QCOMPARE(stockText(db, f.s2, f.beer), "10,10,10");
    const StockDocument reversed = loadDocument(db, no);
    QCOMPARE(reversed.head.value("isRed").toInt(), 1);
    QCOMPARE(reversed.head.value("RedMan").toString(), QStringLiteral("李四"));
    QVERIFY(reversed.isReadOnly());
}

void TstStockDocs::postingRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stores");    // main,other
    QTest::addColumn<QString>("modes");     // run one after another; the last is refused
    QTest::addColumn<QString>("procedure"); // empty: the kind's own
    QTest::addColumn<QString>("stockAfter");
    // The store numbers are used as keys as they stand, so the rows rely on the first store
    // getting key 1. A 0 means no store.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // The first post succeeds and the second is refused: 12,13,11 shows that the goods were
        // booked once and not twice.
        row("posted twice") << 2 << "1,0" << "1,1" << "" << "12,13,11";
        row("reversed before posting") << 2 << "1,0" << "2" << "" << "10,10,10";
        row("reversed twice") << 2 << "1,0" << "1,2,2" << "" << "10,10,10";
        row("posted after reversal") << 2 << "1,0" << "1,2,1" << "" << "10,10,10";
        row("one store on both sides") << 4 << "1,1" << "1" << "" << "10,10,10";
        row("no store") << 2 << "0,0" << "1" << "" << "10,10,10";
        row("kitchen kind elsewhere") << 10 << "1,2" << "1" << "MP_AddStoreSum" << "10,10,10";
        row("other kind in the kitchen's") << 2 << "1,0" << "1" << "MP_LXAddStoreSum" << "10,10,10";
        row("no such mode") << 2 << "1,0" << "3" << "" << "10,10,10";
    });
}

void TstStockDocs::postingRefusals()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, stores);
    QFETCH(QString, modes);
    QFETCH(QString, procedure);
    QFETCH(QString, stockAfter);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    addStoreQuantities(db, f.s1, f.beer, money("10"), money("10"), money("10"));
    const qint64 main = stores.section(',', 0, 0).toInt(), other = stores.section(',', 1, 1).toInt();
    const QString no = savedDocument(db, f, kind, main, other, {money("2"), money("3"), money("1")});
    const QStringList steps = modes.split(',');
    // The steps before the last must succeed, since they only bring the document into the state
    // under test. The last one must be refused.
    for (int i = 0; i < steps.size(); ++i) {
        const QString proc = procedure.isEmpty()
            ? (stockKind(kind).kitchen ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum"))
            : procedure;
        // Packs both flags into one number: 0 for neither, 2 for posted only, 3 for posted and
        // reversed. One comparison then shows that the refusal changed neither.
        const QString headBefore = QString::number(db.scalar("SELECT isShenHe * 2 + isRed FROM BillMaster").toInt());
        // Called directly and not through post(), because some rows name a procedure that does not
        // belong to the kind.
        const core::Rows rows = core::callProcedure(db, proc, {no, QStringLiteral("李四"), steps[i].toInt()});
        if (i + 1 < steps.size()) {
            QVERIFY(rows.isEmpty());
            continue;
        }
        QCOMPARE(rows.size(), 1);
        // Only the presence of a reason is checked, not its wording.
        QVERIFY(!rows.first().value(0).toString().isEmpty());
        QCOMPARE(QString::number(db.scalar("SELECT isShenHe * 2 + isRed FROM BillMaster").toInt()), headBefore);
    }
    // The stock reflects the successful steps alone: after "1,2,2" it is back at 10,10,10.
    QCOMPARE(stockText(db, f.s1, f.beer), stockAfter);
}

void TstStockDocs::requiredLookups_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantMap>("head");
    QTest::addColumn<QString>("missing");
    const QVariantMap receiptButStore{{"B_VendorAut_ID", 1}, {"B_DepmentAut_ID", 1}, {"B_EmployeeAut_ID", 1}};
    // Everything but the store is filled, so the store's caption is the answer.
    QTest::newRow("receipt without its store") << 2 << receiptButStore << QStringLiteral("入库仓库");
    // More than one field is empty here, but a single caption is returned: the vendor comes before
    // the store.
    QTest::newRow("receipt, nothing filled") << 2 << QVariantMap{} << QStringLiteral("供货商");
    // An empty text means that nothing required is lacking, so this kind does without an employee.
    QTest::newRow("return without employee") << 3 << QVariantMap{{"B_VendorAut_ID", 1}, {"B_DepmentAut_ID", 1}, {"B_StoreAut_ID", 1}}
                                             << QString();
    QTest::newRow("requisition, nothing filled") << 0 << QVariantMap{} << QString();
    QTest::newRow("department transfer, its source") << 5 << QVariantMap{{"B_DepmentAut_ID", 1}, {"B_StoreAut_ID", 1}}
                                                     << QStringLiteral("调出部门");
    QTest::newRow("kitchen return") << 11 << QVariantMap{{"B_DepMentChuPinAut_ID", 2}} << QStringLiteral("经办人");
}

void TstStockDocs::requiredLookups()
{
    QFETCH(int, kind);
    QFETCH(QVariantMap, head);
    QFETCH(QString, missing);
    QCOMPARE(missingRequired(stockKind(kind), head), missing);
}

void TstStockDocs::pickerRowsAndSearch()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // Joins the codes in the order returned, so the comparisons below check the sorting as well as
    // the selection.
    auto codes = [](const core::Rows& rows) {
        QStringList out;
        for (const core::Row& r : rows)
            out << r.text("C_ID");
        return out.join(',');
    };
    QCOMPARE(codes(pickerGoods(db, false)), "G01,M01");     // a raw material can be received
    // With the flag set, the dish comes in and the raw material drops out; the beer is in both
    // lists. The stopped G02 appears in neither.
    QCOMPARE(codes(pickerGoods(db, true)), "0101,G01");     // never a stopped one
    QCOMPARE(codes(selectableGoods(db)), "G01,M01");

    // The flags c, n and i switch on the search by code, by name and by initials. Every case is
    // tried against the same goods: G01, 啤酒, PJ.
    const struct { const char* name; const char* text; bool c, n, i; bool match; } cases[] = {
        {"code begins", "G0", true, false, false, true},
        {"code inside is no match", "01", true, false, false, false},
        {"name contains", "酒", false, true, false, true},
        {"initials, any case", "pj", false, false, true, true},
        {"or of the options", "PJ", true, true, true, true},
        {"no option shows all", "zzz", false, false, false, true},
        {"empty text shows all", "", true, true, true, true},
        {"a quote is a character", "'", true, true, true, false},
    };
    for (const auto& c : cases)
        QVERIFY2(goodsMatch(QString::fromUtf8(c.text), c.c, c.n, c.i, "G01", QStringLiteral("啤酒"), "PJ") == c.match, c.name);
    // The quote also has to find a name that contains it, so it is compared as ordinary text and
    // not merely rejected.
    QVERIFY(goodsMatch("'", false, true, false, "X", QStringLiteral("老'字号"), ""));
}

void TstStockDocs::twoStationsPostOneDocument()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    const QString no = savedDocument(db, f, 2, f.s1, 0, {money("2"), money("3"), money("1")});
    // The order is that of argv[1] to argv[5] in postStation(). There is no sixth argument, so no
    // stamp is checked, and the refusal has to come from the document being posted already.
    const QStringList args{QString::fromLatin1(kPostMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart(2500)), no};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    // One posting gives 2,3,1; if both had booked, it would be 4,6,2.
    QCOMPARE(stockText(db, f.s1, f.beer), "2,3,1");
}

// Eight stations post eight receipts of one goods into one store, which has no stock row yet.
void TstStockDocs::eightStationsPostOnOneStore()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // The start time is fixed before the loop saves the eight documents, which uses up part of the
    // lead. The lead is therefore longer than in the race of two.
    const QString startAt = QString::number(testsupport::raceStart(3500));
    QList<QStringList> stations;
    for (int i = 0; i < 8; ++i)
        stations << QStringList{QString::fromLatin1(kPostMode), engine, testsupport::catalogLocation(cat), startAt,
                                savedDocument(db, f, 2, f.s1, 0, {money("1.2345"), money("1"), money("0.5")})};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 8);
    // Nothing may be lost between the stations: 8 x 1.2345 = 9.876, 8 x 1 = 8 and 8 x 0.5 = 4.
    QCOMPARE(stockText(db, f.s1, f.beer), "9.876,8,4");
    // All eight find no stock row at first, and together they must create just one.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM S_StoreSum").toInt(), 1);
}

void TstStockDocs::saveRacesPost_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("asRead");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("post whatever is stored") << false;
        row("post only what was read") << true;
    });
}

// A station saves new quantities while another posts the document it read: either the save
// comes first and the new quantities are posted (or, posting only what was read, the post
// is refused), or the post comes first and the save is refused; the stock always matches
// the lines kept.
void TstStockDocs::saveRacesPost()
{
    QFETCH(QString, engine);
    QFETCH(bool, asRead);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    // Creates a row of zeros, so that the first round reads a number from stockText() and not
    // "none".
    addStoreQuantities(db, f.s1, f.beer, {}, {}, {});
    // Which station comes first is a matter of timing, so the race is run three times. The stock
    // is carried from round to round, which is why each round notes it before the start.
    for (int round = 0; round < 3; ++round) {
        const QString no = savedDocument(db, f, 2, f.s1, 0, {money("2")});
        const QString startAt = QString::number(testsupport::raceStart(2500));
        const QString where = testsupport::catalogLocation(cat);
        const QStringList save{QString::fromLatin1(kSaveMode), engine, where, startAt, no, "5"};
        QStringList poster{QString::fromLatin1(kPostMode), engine, where, startAt, no};
        // Only the presence of a sixth argument counts; postStation() does not look at its text.
        if (asRead)
            poster << "as-read";
        const Money before = Money::parse(stockText(db, f.s1, f.beer).section(',', 0, 0));
        const testsupport::StationTally tally = testsupport::runStations({save, poster});
        QCOMPARE(tally.failed, 0);
        // Documents of earlier rounds stay in the table, so the query has to name this round's
        // number.
        const Money kept = Money::fromVariant(db.scalar("SELECT Amount_1 FROM BillDetail WHERE BNo = :b", {{":b", no}}));
        const Money stock = Money::parse(stockText(db, f.s1, f.beer).section(',', 0, 0));
        if (asRead) {
            // Exactly one can win. A save that comes first makes the poster's stamp outdated, and
            // a post that comes first makes the save conflict.
            QCOMPARE(tally.won, 1);
            const bool posted = db.scalar("SELECT isShenHe FROM BillMaster WHERE BNo = :b", {{":b", no}}).toInt() == 1;
            // If the post won, the line keeps its 2 and the stock rises by 2. If the save won, the
            // line has 5 and the stock does not move.
            QCOMPARE(kept, posted ? money("2") : money("5"));
            QCOMPARE(stock, posted ? before + kept : before);
            continue;
        }
        // Without a stamp both can win, if the save comes first: the line then holds 5 and 5 is
        // posted. If the post comes first, the save is refused and the 2 stays. In both cases the
        // stock grows by what the line holds.
        QVERIFY(tally.won >= 1);
        QCOMPARE(kept, tally.won == 2 ? money("5") : money("2"));
        QCOMPARE(stock, before + kept);
    }
}

int main(int argc, char** argv)
{
    // The station modes are handled before anything else: they create their own QCoreApplication,
    // of which a process may have only one, and Qt Test would not know their arguments. Posting
    // needs argv[5], saving argv[6] as well.
    if (argc >= 6 && qstrcmp(argv[1], kPostMode) == 0)
        return postStation(argc, argv);
    if (argc >= 7 && qstrcmp(argv[1], kSaveMode) == 0)
        return saveStation(argc, argv);
    // Without a station mode this is an ordinary test run, and Qt Test gets the arguments
    // unchanged.
    QCoreApplication app(argc, argv);
    TstStockDocs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_stockdocs.moc"
