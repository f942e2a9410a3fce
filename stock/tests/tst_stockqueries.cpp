/*
 * Checks the stock history, quantity list, stock sum and goods search against small catalogues
 * whose figures can be worked out by hand. A database test opens a TestCatalog for its engine,
 * lets Fixture fill it, then moves stock through postDocument, consume or addStoreQuantities, and
 * compares the rows that the statements return as text. Fixture has to run first, since the
 * helpers look up store and goods keys in its maps and call the procedures it registers. The
 * search matcher is tested without a database.
 */
#include "core/logic/Db.h"
#include "core/logic/Procedures.h"
#include "stock/logic/StockDocuments.h"
#include "stock/logic/StockPosting.h"
#include "stock/logic/StockQueries.h"
#include "testsupport/TestCatalog.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

using core::Db;
using core::Money;
using namespace stock;
using testsupport::TestCatalog;

namespace {

Money money(const QString& text)
{
    return Money::parse(text);
}

// Two stores; beer in three units (bottle, dozen of 12, case of 24); sugar whose middle
// unit has no rate; and pork, a raw material in one unit in a category of its own.
struct Fixture
{
    // Inserts the categories before the goods, because the goods rows carry a category key. The
    // generated keys are kept under short names that the test scripts use.
    explicit Fixture(Db& db)
    {
        stores["s1"] = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
        stores["s2"] = db.insertRow("B_Store", {{"S_ID", "02"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        const qint64 drinks = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("酒水")}}, "Aut_ID");
        const qint64 meat = db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("肉类")}, {"isMertic", 1}},
                                         "Aut_ID");
        goods["beer"] = db.insertRow("B_ChuPin", {{"C_ID", "G01"}, {"C_Name", QStringLiteral("啤酒")}, {"JianPin", "PJ"},
                                                  {"CodeBar", "6901"}, {"isStore", 1}, {"Unit1", QStringLiteral("瓶")},
                                                  {"Unit2", QStringLiteral("打")}, {"Rate2", 12}, {"Unit3", QStringLiteral("箱")},
                                                  {"Rate3", 24}, {"Price", QVariant::fromValue(money("2.5"))},
                                                  {"B_ChuPinTypeAut_ID", drinks}},
                                     "Aut_ID");
        // The code holds a percent sign on purpose: a search for "%" must find this row alone, and
        // not act as a wildcard.
        goods["sugar"] = db.insertRow("B_ChuPin", {{"C_ID", "G%2"}, {"C_Name", QStringLiteral("白糖")}, {"JianPin", "BT"},
                                                   {"isStore", 1}, {"Unit1", QStringLiteral("斤")}, {"Unit2", QStringLiteral("袋")},
                                                   {"Price", QVariant::fromValue(money("3"))}, {"B_ChuPinTypeAut_ID", drinks}},
                                      "Aut_ID");
        // The insert names no Rate2, so this makes the column NULL whatever the insert left in it.
        // The tests rely on a missing rate adding nothing to the converted amount.
        db.exec("UPDATE B_ChuPin SET Rate2 = NULL WHERE Aut_ID = :k", {{":k", goods["sugar"]}});
        goods["pork"] = db.insertRow("B_ChuPin", {{"C_ID", "M01"}, {"C_Name", QStringLiteral("猪肉")}, {"JianPin", "ZR"},
                                                  {"isMertic", 1}, {"Unit1", QStringLiteral("斤")},
                                                  {"Price", QVariant::fromValue(money("13"))}, {"B_ChuPinTypeAut_ID", meat}},
                                     "Aut_ID");
        categories["drinks"] = drinks;
        categories["meat"] = meat;
        registerStockProcedures();
    }
    // Looking up an unknown name with value() gives key 0. The scripts use this by writing "-"
    // where a document has no other store.
    QMap<QString, qint64> stores, goods, categories;
};

QStringList split(const QString& text, char sep)
{
    return text.split(QLatin1Char(sep));
}

// A saved and posted document: "kind main other goods q1,q2,q3 day", quantities in the
// goods' three units (a count gives what was counted); "R" at the end reverses it after.
QString postDocument(Db& db, const Fixture& f, const QString& written)
{
    // The fields are separated by exactly one space, and the first six are required. In "2 s1 -
    // beer 0,3,0 2026-03-05 R", p[0] is the bill type and p[6] the optional "R".
    const QStringList p = written.split(QLatin1Char(' '));
    const StockKind& kind = stockKind(p[0].toInt());
    // All three quantities must be written, zeros included, as q[0] to q[2] are read without a
    // size check.
    const QStringList q = split(p[4], ',');
    const UnitQuantities quantities{money(q[0]), money(q[1]), money(q[2])};
    StockDocument doc;
    doc.head = newDocumentHead(kind, QStringLiteral("张三"), QDate::fromString(p[5], Qt::ISODate));
    doc.head.insert("B_StoreAut_ID", f.stores.value(p[1]));
    doc.head.insert("B_StoreAut_ID_O", f.stores.value(p[2]));
    QVariantMap line = newDocumentLine(doc.head);
    // The result is dereferenced unchecked, so the script must name goods that Fixture has
    // inserted.
    const core::Row goods = *db.one("SELECT * FROM B_ChuPin WHERE Aut_ID = :k", {{":k", f.goods.value(p[3])}});
    // A count puts its figures in Total_1 to Total_3 and leaves the line's own quantities empty;
    // other kinds pass their quantities straight to fillGoodsLine.
    if (kind.isCount()) {
        fillGoodsLine(line, goods, {}, nullptr);
        line.insert("Total_1", QVariant::fromValue(quantities.q1));
        line.insert("Total_2", QVariant::fromValue(quantities.q2));
        line.insert("Total_3", QVariant::fromValue(quantities.q3));
    } else {
        fillGoodsLine(line, goods, quantities);
    }
    doc.lines << line;
    // Saving has to come before posting, because the procedure is given just the bill number and
    // not the document.
    saveDocument(db, doc, StockDocument{}, kind, 1);
    const QString proc = kind.kitchen ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum");
    // Mode 1 posts and mode 2 reverses. p.value(6) is empty when the script has no seventh field,
    // so the loop then stops after posting.
    for (int mode : {1, 2}) {
        if (mode == 2 && p.value(6) != QLatin1String("R"))
            break;
        // Rows coming back mean a refusal, with the reason in the first column. The run is
        // aborted, since the expected figures would mean nothing without this document.
        const core::Rows why = core::callProcedure(db, proc, {doc.billNo(), QStringLiteral("李四"), mode});
        if (!why.isEmpty())
            qFatal("posting refused: %s", qPrintable(why.first().value(0).toString()));
    }
    return doc.billNo();
}

// A consumption row of sales, "store goods quantity day", taken off the stock as costing does.
void consume(Db& db, const Fixture& f, const QString& written)
{
    const QStringList p = written.split(QLatin1Char(' '));
    // The row gets a time of 12:30, so a row on the last day of a range lies after that day's
    // midnight and shows whether the history covers the whole day.
    db.insertRow("tmpBOMStore", {{"BillAut_ID", 77}, {"X_Date", QDateTime(QDate::fromString(p[3], Qt::ISODate), QTime(12, 30))},
                                 {"B_StoreAut_ID", f.stores.value(p[0])}, {"GAut_ID", f.goods.value(p[1])},
                                 {"GAmount", QVariant::fromValue(money(p[2]))}});
    // The stock has to be lowered along with the inserted row, or the history would no longer add
    // up to the stock. "use s1 pork 0.5 ..." changes the first unit by -0.5 and leaves the other
    // two alone.
    addStoreQuantities(db, f.stores.value(p[0]), f.goods.value(p[1]), Money() - money(p[2]), {}, {});
}

// Joins the columns with "|". Amounts and Total go through Money, so both engines give the same
// text for a number whatever form they return it in.
QString figures(const core::Row& r, const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns)
        out << (c.startsWith(QLatin1String("Amount")) || c == QLatin1String("Total") ? r.money(c).toString() : r.text(c));
    return out.join(QLatin1Char('|'));
}

QStringList historyRows(Db& db, const QDate& first, const QDate& last, const HistoryFilter& filter = {})
{
    const core::Statement st = stockHistoryStatement(db, first, last, filter);
    QStringList out;
    for (const core::Row& r : db.query(st.sql, st.params))
        out << figures(r, {"S_Name", "Caption", "C_Name", "Amount_1", "Amount_2", "Amount_3", "Amount"});
    // Sorting makes the comparison independent of the order in which an engine returns rows.
    // Duplicates stay in the list.
    out.sort();
    return out;
}

// Per store and goods, what the history of all time adds up to and what the stock holds.
QString reconciliation(Db& db, QString* stock)
{
    // Sums are kept per store, goods and unit, without converting between units, so an error in
    // one unit cannot be hidden by another.
    QMap<QString, Money> sums;
    const core::Statement st = stockHistoryStatement(db, QDate(2000, 1, 1), QDate(2100, 1, 1));
    for (const core::Row& r : db.query(st.sql, st.params))
        for (int u = 1; u <= 3; ++u)
            sums[QStringLiteral("%1/%2/%3").arg(r.text("S_Name"), r.text("C_ID")).arg(u)] +=
                r.money(QStringLiteral("Amount_%1").arg(u));
    QMap<QString, Money> held;
    for (const core::Row& r : db.query("SELECT b.S_Name, c.C_ID, s.Amount1, s.Amount2, s.Amount3 FROM S_StoreSum s "
                                       "JOIN B_Store b ON b.Aut_ID = s.B_StoreAut_ID JOIN B_ChuPin c ON c.Aut_ID = s.B_GoodsAut_ID"))
        for (int u = 1; u <= 3; ++u)
            held[QStringLiteral("%1/%2/%3").arg(r.text("S_Name"), r.text("C_ID")).arg(u)] += r.money(QStringLiteral("Amount%1").arg(u));
    // Zero sums are left out, since a reversed document can leave a stock row of 0 while the
    // history shows nothing. QMap iterates in key order, so equal contents give equal text.
    auto text = [](const QMap<QString, Money>& m) {
        QStringList out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (!it->isZero())
                out << it.key() + QLatin1Char('=') + it->toString();
        return out.join(QLatin1Char(' '));
    };
    *stock = text(held);
    return text(sums);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's _data function first to get its rows.
// historySumsToStock has none, because it loops over the engines itself to compare them with each
// other.
class TstStockQueries : public QObject
{
    Q_OBJECT
private slots:
    void history_data();
    void history();
    void historySumsToStock();
    void quantityRows_data() { testsupport::engineRows(); }
    void quantityRows();
    void storeSumView_data() { testsupport::engineRows(); }
    void storeSumView();
    void searchMatch_data();
    void searchMatch();
};

void TstStockQueries::history_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("documents");     // postDocument, or "use " + consume
    QTest::addColumn<QString>("filter");            // "", "text:…" or "category:drinks"
    QTest::addColumn<QStringList>("expected");
    // The cases are repeated for each engine. row() already supplies the engine column, so a case
    // streams just the documents, the filter and the expected rows.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // The last figure is the amount in the first unit: 3 dozen at 12 bottles make 36.
        row("receipt of three dozen") << QStringList{"2 s1 - beer 0,3,0 2026-03-05"} << ""
                                      << QStringList{QStringLiteral("总仓|购货入库|啤酒|0|3|0|36")};
        row("reversed receipt is gone") << QStringList{"2 s1 - beer 0,3,0 2026-03-05 R"} << "" << QStringList{};
        // The main store gives and the other receives: 5 bottles and one case of 24 make 29, shown
        // once with each sign.
        row("kitchen requisition from both stores")
            << QStringList{"10 s1 s2 beer 5,0,1 2026-03-05"} << ""
            << QStringList{QStringLiteral("厨房仓|厨部领料|啤酒|5|0|1|29"), QStringLiteral("总仓|厨部领料|啤酒|-5|0|-1|-29")};
        row("store transfer from both stores")
            << QStringList{"4 s1 s2 beer 2,0,0 2026-03-05"} << ""
            << QStringList{QStringLiteral("厨房仓|仓库调拨|啤酒|2|0|0|2"), QStringLiteral("总仓|仓库调拨|啤酒|-2|0|0|-2")};
        // Here the direction is the opposite of the store transfer above: the main store s1 gains
        // 1.5 and s2 loses it.
        row("department transfer into the main store")
            << QStringList{"5 s1 s2 pork 1.5,0,0 2026-03-05"} << ""
            << QStringList{QStringLiteral("厨房仓|部门调拨|猪肉|-1.5|0|0|-1.5"), QStringLiteral("总仓|部门调拨|猪肉|1.5|0|0|1.5")};
        row("requisitions and orders move nothing")
            << QStringList{"0 s1 - beer 1,0,0 2026-03-05", "1 s1 - beer 1,0,0 2026-03-05"} << "" << QStringList{};
        // The history is asked for 1 to 31 March. The quantities differ (1, 2, 4 and 0.5, 8), so a
        // row wrongly kept or dropped can be told from the figures.
        row("both end days, not the day after")
            << QStringList{"2 s1 - pork 1,0,0 2026-03-01", "2 s1 - pork 2,0,0 2026-03-31", "2 s1 - pork 4,0,0 2026-04-01",
                           "use s1 pork 0.5 2026-03-31", "use s1 pork 8 2026-04-01"}
            << "" << QStringList{QStringLiteral("总仓|购货入库|猪肉|1|0|0|1"), QStringLiteral("总仓|购货入库|猪肉|2|0|0|2"),
                                 QStringLiteral("总仓|销售耗用|猪肉|-0.5|0|0|-0.5")};
        // Two equal rows are two real movements; a UNION that removes duplicates would lose one of
        // them.
        row("identical consumption rows both kept")
            << QStringList{"use s2 beer 2 2026-03-07", "use s2 beer 2 2026-03-07"} << ""
            << QStringList{QStringLiteral("厨房仓|销售耗用|啤酒|-2|0|0|-2"), QStringLiteral("厨房仓|销售耗用|啤酒|-2|0|0|-2")};
        // The 2 in the second unit is still shown, but with no rate it adds nothing: 1 + 0 = 1.
        row("an empty rate counts 0") << QStringList{"2 s1 - sugar 1,2,0 2026-03-05"} << ""
                                      << QStringList{QStringLiteral("总仓|购货入库|白糖|1|2|0|1")};
        row("a damage report and a return") << QStringList{"7 s2 - pork 1,0,0 2026-03-05", "6 s2 - pork 3,0,0 2026-03-06"} << ""
                                            << QStringList{QStringLiteral("厨房仓|部门退货|猪肉|3|0|0|3"),
                                                           QStringLiteral("厨房仓|货品报损|猪肉|-1|0|0|-1")};
        // One receipt for each of the three goods, so a filter has to leave out the other two.
        const QStringList mixed{"2 s1 - beer 1,0,0 2026-03-05", "2 s1 - pork 1,0,0 2026-03-05", "2 s1 - sugar 1,0,0 2026-03-05"};
        row("search by barcode") << mixed << "text:690" << QStringList{QStringLiteral("总仓|购货入库|啤酒|1|0|0|1")};
        row("search by name") << mixed << QStringLiteral("text:猪") << QStringList{QStringLiteral("总仓|购货入库|猪肉|1|0|0|1")};
        row("search code without letter case") << mixed << "text:m0" << QStringList{QStringLiteral("总仓|购货入库|猪肉|1|0|0|1")};
        // As a wildcard, "%" would return all three rows.
        row("search takes % as text") << mixed << "text:%" << QStringList{QStringLiteral("总仓|购货入库|白糖|1|0|0|1")};
        row("category node") << mixed << "category:meat" << QStringList{QStringLiteral("总仓|购货入库|猪肉|1|0|0|1")};
        // Filtering by an empty set of categories gives no rows, unlike an empty filter, which
        // gives them all.
        row("category without rows") << mixed << "category:" << QStringList{};
    });
}

void TstStockQueries::history()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, documents);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    for (const QString& d : documents) {
        if (d.startsWith(QLatin1String("use ")))
            consume(db, f, d.mid(4));
        else
            postDocument(db, f, d);
    }
    HistoryFilter hf;
    if (filter.startsWith(QLatin1String("text:")))
        hf.text = filter.mid(5);
    // byCategories is set even when the name after the colon is unknown. The contains() test keeps
    // key 0 out of the set, which then stays empty.
    if (filter.startsWith(QLatin1String("category:"))) {
        hf.byCategories = true;
        if (f.categories.contains(filter.mid(9)))
            hf.categories.insert(f.categories.value(filter.mid(9)));
    }
    QStringList want = expected;
    want.sort();
    QCOMPARE(historyRows(db, QDate(2026, 3, 1), QDate(2026, 3, 31), hf), want);
}

// Documents of every kind, some reversed, and consumption rows: the history of all time
// adds up to the stock on hand, and both engines show the same rows.
void TstStockQueries::historySumsToStock()
{
    QMap<QString, QStringList> shown;
    for (const QString engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        if (!testsupport::engineAvailable(engine))
            continue;
        TestCatalog cat(engine);
        Db& db = cat.db();
        Fixture f(db);
        // The generator is created anew with the same seed for each engine, so both get the same
        // documents. A draw made for one engine alone would shift all later ones and break the
        // final comparison.
        QRandomGenerator rnd(62);
        const QStringList storeNames{"s1", "s2"}, goodsNames{"beer", "sugar", "pork"};
        QList<int> kinds;
        for (const StockKind& k : stockKinds())
            kinds << k.billType;
        for (int i = 0; i < 60; ++i) {
            const int kind = kinds.at(int(rnd.bounded(qsizetype(kinds.size()))));
            // The other store is 1 - a, so a document never names the same store twice.
            const int a = int(rnd.bounded(2));
            // Gives, for example, "7.5,3,1": 0.5 to 19.5 in the first unit, 0 to 3 in the second
            // and 0 or 1 in the third.
            const QString q = QStringLiteral("%1.5,%2,%3").arg(rnd.bounded(20)).arg(rnd.bounded(4)).arg(rnd.bounded(2));
            // The offset is 0 to 59 days, so the days run from 1 January to 1 March and fall
            // inside the range shown at the end.
            const QString day = QDate(2026, 1, 1).addDays(rnd.bounded(60)).toString(Qt::ISODate);
            // About one document in four gets the " R" that makes postDocument reverse it.
            postDocument(db, f,
                         QStringLiteral("%1 %2 %3 %4 %5 %6%7")
                             .arg(kind)
                             .arg(storeNames[a], storeNames[1 - a], goodsNames[int(rnd.bounded(3))], q, day,
                                  rnd.bounded(4) == 0 ? QStringLiteral(" R") : QString()));
            // Adds 12 consumption rows over the 60 rounds, of 0.25 to 4.25 each.
            if (i % 5 == 0)
                consume(db, f, QStringLiteral("%1 %2 %3.25 %4")
                                   .arg(storeNames[a], goodsNames[int(rnd.bounded(3))])
                                   .arg(rnd.bounded(5))
                                   .arg(day));
        }
        QString stock;
        const QString sums = reconciliation(db, &stock);
        // Two empty texts would also be equal, so this makes sure there is something to compare.
        QVERIFY(!stock.isEmpty());
        QCOMPARE(sums, stock);
        shown[engine] = historyRows(db, QDate(2026, 1, 1), QDate(2026, 3, 31));
    }
    // By now the sums have been checked for each engine that is available; a missing engine skips
    // just the comparison between the two.
    if (shown.size() < 2)
        QSKIP("no PostgreSQL test cluster (scripts/testdb.sh start)");
    QCOMPARE(shown.value("postgres"), shown.value("sqlite"));
}

void TstStockQueries::quantityRows()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    addStoreQuantities(db, f.stores["s1"], f.goods["beer"], money("5"), money("1"), money("2"));
    addStoreQuantities(db, f.stores["s2"], f.goods["beer"], money("-1"), {}, {});
    addStoreQuantities(db, f.stores["s1"], f.goods["sugar"], money("1.5"), money("3"), {});
    // A stock row whose goods left the catalogue is not listed.
    addStoreQuantities(db, f.stores["s1"], 9999, money("1"), {}, {});
    const QStringList columns{"S_Name", "C_ID", "Amount_1", "Amount_2", "Amount_3", "Amount", "Total"};
    QStringList stock;
    const core::Statement st = stockQuantityStatement(QuantityList::Stock);
    for (const core::Row& r : db.query(st.sql, st.params))
        stock << figures(r, columns);
    stock.sort();
    // Beer in s1 is 5 + 1 × 12 + 2 × 24 = 65 bottles, and 65 × 2.5 = 162.5. Sugar has no rate, so
    // its 3 in the second unit add nothing and 1.5 × 3 = 4.5. Negative stock is listed with a
    // negative value.
    QCOMPARE(stock, (QStringList{QStringLiteral("厨房仓|G01|-1|0|0|-1|-2.5"), QStringLiteral("总仓|G%2|1.5|3|0|1.5|4.5"),
                                 QStringLiteral("总仓|G01|5|1|2|65|162.5")}));

    // The count sheet lists the same three stock rows, but its A columns are null and it has no
    // Total.
    const core::Statement sheet = stockQuantityStatement(QuantityList::CountSheet);
    const core::Rows rows = db.query(sheet.sql, sheet.params);
    QCOMPARE(rows.size(), 3);
    for (const char* empty : {"A1", "A2", "A3", "A"})
        QVERIFY(rows.first().isNull(QString::fromLatin1(empty)));
    QVERIFY(!rows.first().has("Total"));
}

void TstStockQueries::storeSumView()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Fixture f(db);
    addStoreQuantities(db, f.stores["s1"], f.goods["beer"], money("5"), {}, {});
    addStoreQuantities(db, f.stores["s2"], f.goods["pork"], money("2"), {}, {});
    QCOMPARE(db.query(storeSumStatement().sql).size(), 2);
    // A query panel's condition, values bound.
    const core::SqlCondition where = core::QueryPanelToWhere(
        {{core::QueryInput::Text, QStringLiteral("C_Name LIKE '%【货品名称"), QStringLiteral("猪'"), QStringLiteral("猪'")}});
    // The quote is part of the bound value. Pasted into the SQL it would end the string early;
    // bound, the statement runs and finds no goods of that name.
    const core::Statement st = storeSumStatement(where);
    QVERIFY(db.query(st.sql, st.params).isEmpty());
    // The same condition without the quote finds the pork, which shows that the empty result above
    // came from the value and not from the condition.
    const core::Statement found = storeSumStatement(core::QueryPanelToWhere(
        {{core::QueryInput::Text, QStringLiteral("C_Name LIKE '%【货品名称"), QStringLiteral("猪"), QStringLiteral("猪")}}));
    const core::Rows rows = db.query(found.sql, found.params);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().integer("B_GoodsTypeAut_ID"), f.categories["meat"]);
}

// The texts are tried against one fixed item: code G01, barcode 6901 and initials PJ. An empty
// text matches, as an empty filter does in the history.
void TstStockQueries::searchMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("match");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("code inside") << "01" << true;
    QTest::newRow("name") << QStringLiteral("啤") << true;
    QTest::newRow("barcode") << "6901" << true;
    QTest::newRow("initials, any case") << "pj" << true;
    // None of the item's fields holds a percent sign; as a wildcard, "G%" would match G01.
    QTest::newRow("wildcards are text") << "G%" << false;
    QTest::newRow("none") << "x" << false;
}

void TstStockQueries::searchMatch()
{
    QFETCH(QString, text);
    QFETCH(bool, match);
    // Calls the matcher directly, holding it to rules the history's text filter is also tested
    // for: part of a field is enough, letter case is ignored and wildcards are plain text.
    QCOMPARE(stockSearchMatch(text, "G01", QStringLiteral("啤酒"), "6901", "PJ"), match);
}

// Runs the tests without a GUI application. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstStockQueries)
#include "tst_stockqueries.moc"
