/*
 * Checks the figures behind the usage and stock reports straight against a database, with no
 * window involved. Four of the five tests build a fresh TestCatalog for an engine, fill it through
 * UsageFixture, add rows of their own where needed and then call the report readers; the
 * department node test compares plain strings. Results are flattened to lines joined by bars and
 * compared with literal lists, so row order is checked along with the values. Extra rows and price
 * changes must be in place before the reader is called. No test relies on rows left by another.
 */
#include "core/logic/Db.h"
#include "stock/logic/UsageReports.h"
#include "stock/tests/UsageFixture.h"
#include "testsupport/TestCatalog.h"

#include <QTest>

using core::Money;
using namespace stock;
using testsupport::TestCatalog;
using usagetest::kDay;
using usagetest::UsageFixture;

namespace {

// An absent amount becomes a dash, which keeps a row without a sale apart from a sale of zero.
QString shown(const std::optional<Money>& m)
{
    return m ? m->toString() : QStringLiteral("-");
}

// One line as "dish|material|quantity|price|total|used|cost price|cost".
QString text(const UsageLine& l)
{
    // The code stands in for an empty name, so the nameless row can still be recognised as
    // C_9|M01|-|-|-|0.2|15|3.
    return QStringList{l.CC_Name.isEmpty() ? l.CC_ID : l.CC_Name, l.G_ID, shown(l.CAmount), shown(l.SPrice), shown(l.Total),
                       l.GAmount.toString(), shown(l.Price), l.CTotal.toString()}
        .join(QLatin1Char('|'));
}

QStringList texts(const QList<UsageLine>& lines)
{
    QStringList out;
    for (const UsageLine& l : lines)
        out << text(l);
    return out;
}

// Kitchen, day, material, net requisition, usage and difference, as in
// 凉菜部|2026-03-05|M02|1.5|0.1|1.4. The ISO date keeps the expected text independent of the locale.
QString text(const RequisitionUse& r)
{
    return QStringList{r.DepCName, r.BDate.toString(Qt::ISODate), r.BG_ID, r.BAmount.toString(), r.GAmount.toString(),
                       r.SAmount.toString()}
        .join(QLatin1Char('|'));
}

// Store, goods, stock, limit and distance from the limit. The distance is positive on both
// reports: 01|G01|18|30|12 lies below a minimum, 02|G01|120|100|20 above a maximum.
QString text(const StockLimitRow& r)
{
    return QStringList{r.S_ID, r.C_ID, r.StoreSum.toString(), r.Limit.toString(), r.Amount.toString()}.join(QLatin1Char('|'));
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner. Where the partner is just
// engineRows(), the engine is the one value the test fetches.
class TstUsageReports : public QObject
{
    Q_OBJECT

private slots:
    void usageByCategoryAndDepartment_data() { testsupport::engineRows(); }
    void usageByCategoryAndDepartment();
    void dishCodeQuery_data();
    void dishCodeQuery();
    void departmentNodes_data();
    void departmentNodes();
    void requisitionsAgainstUsage_data() { testsupport::engineRows(); }
    void requisitionsAgainstUsage();
    void stockBeyondLimits_data() { testsupport::engineRows(); }
    void stockBeyondLimits();
};

// The day's summary by category and by kitchen: a material used by two dishes gives a row
// per dish, costs follow today's price, a row without a dish name adds no sale, prices are
// averaged to two places half to even (28 and 28.01 give 28.00).
void TstUsageReports::usageByCategoryAndDepartment()
{
    QFETCH(QString, engine);
    // The engine is checked before the catalog is built, so a skipped row creates no database.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    UsageFixture f(cat.db());
    // The new price must be set before the first read: 0.6 of pork then costs 0.6 × 15 = 9, where
    // the old price would give 7.8.
    f.reprice(f.pork, "15");   // pork cost 13 when costed

    // Both dates are inclusive, so giving kDay twice reads that one day. The empty third value
    // leaves the dish code unrestricted.
    const QList<UsageLine> detail = readUsageDetail(cat.db(), {kDay, kDay, {}});
    QCOMPARE(texts(detail), (QStringList{"宫保鸡丁|M01|2|28|56|0.6|15|9", "宫保鸡丁|M02|2|28|56|0.5|20|10",
                                         "回锅肉|M01|1|38|38|0.5|15|7.5", "宫保鸡丁|M01|1|28.01|28.01|0.3|15|4.5",
                                         "宫保鸡丁|M02|1|28.01|28.01|0.25|20|5", "拍黄瓜|M02|1|12|12|0.1|20|2",
                                         "C_9|M01|-|-|-|0.2|15|3"}));
    QCOMPARE(detail.first().X_Date, QDateTime(kDay, QTime(12, 0)));
    QCOMPARE(detail.first().category, f.catSichuan);
    // Blanking changes the list in place, so it works on a copy; the summaries below still need
    // C_9 in the original. A row that has a name keeps its code.
    QList<UsageLine> blanked = detail;
    blankNamelessDishCodes(blanked);
    QCOMPARE(blanked.last().CC_ID, QString());
    QCOMPARE(blanked.first().CC_ID, QStringLiteral("C01"));

    // The two sales of 宫保鸡丁 merge per material: quantity 2 + 1 = 3, total 56 + 28.01 = 84.01, pork
    // 0.6 + 0.3 = 0.9, cost 9 + 4.5 = 13.5. The dashes of the nameless row survive the summing.
    const QStringList summary{"拍黄瓜|M02|1|12|12|0.1|20|2", "宫保鸡丁|M01|3|28|84.01|0.9|15|13.5",
                              "宫保鸡丁|M02|3|28|84.01|0.75|20|15", "回锅肉|M01|1|38|38|0.5|15|7.5", "C_9|M01|-|-|-|0.2|15|3"};
    const QList<UsageLine> byCategory = summariseUsage(detail, UsageGrouping::Category);
    QCOMPARE(texts(byCategory), summary);
    QCOMPARE(byCategory[1].category, f.catSichuan);
    // A summary row may cover several sales, so it carries no time of its own.
    QVERIFY(!byCategory[1].X_Date.isValid());

    const QList<UsageLine> byKitchen = summariseUsage(readUsageDetail(cat.db(), {kDay, kDay, {}}), UsageGrouping::Department);
    QCOMPARE(texts(byKitchen), summary);
    QStringList kitchens;
    for (const UsageLine& l : byKitchen)
        kitchens << l.DepCName;
    // The kitchens do not form one block each: the nameless row belongs to 凉菜部 and still comes
    // last.
    QCOMPARE(kitchens, (QStringList{"凉菜部", "热菜部", "热菜部", "热菜部", "凉菜部"}));

    // Two days: the row of the day before joins 回锅肉's.
    const QList<UsageLine> both = summariseUsage(readUsageDetail(cat.db(), {kDay.addDays(-1), kDay, {}}), UsageGrouping::Category);
    // Each day sold one portion at 38 and used 0.5 of pork, giving quantity 2, total 76, usage 1
    // and cost 15, while the averaged price stays 38.
    QCOMPARE(text(both[3]), QStringLiteral("回锅肉|M01|2|38|76|1|15|15"));
    QVERIFY(readUsageDetail(cat.db(), {kDay.addDays(1), kDay.addDays(1), {}}).isEmpty());
}

void TstUsageReports::dishCodeQuery_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    // The callback runs for each engine. A row streams just the typed code and the count, because
    // the engine column in front is filled by row itself.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("empty: every row") << QString() << 7;
        row("a beginning") << QStringLiteral("C0") << 6;
        row("one dish") << QStringLiteral("C01") << 4;
        // As a wildcard the underscore would match all seven rows; taken literally it finds C_9
        // alone. The percent sign below would likewise give 7 in place of 0.
        row("underscore taken literally") << QStringLiteral("C_") << 1;
        row("percent taken literally") << QStringLiteral("%") << 0;
        // C01 contains 01, so a search anywhere in the code would find its four rows.
        row("inside the code does not match") << QStringLiteral("01") << 0;
    });
}

void TstUsageReports::dishCodeQuery()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(int, rows);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    UsageFixture f(cat.db());
    QCOMPARE(readUsageDetail(cat.db(), {kDay, kDay, typed}).size(), rows);
}

void TstUsageReports::departmentNodes_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("department");
    QTest::addColumn<bool>("kept");
    QTest::newRow("root keeps all") << QStringLiteral("全部") << QStringLiteral("热菜部") << true;
    QTest::newRow("name after the code") << QStringLiteral("[01]热菜部") << QStringLiteral("热菜部") << true;
    QTest::newRow("another kitchen") << QStringLiteral("[02]凉菜部") << QStringLiteral("热菜部") << false;
    // The bracketed code must not be compared, or a department called 01 would pass under this
    // node.
    QTest::newRow("the code is not the name") << QStringLiteral("[01]热菜部") << QStringLiteral("01") << false;
    QTest::newRow("flat node") << QStringLiteral("凉菜部") << QStringLiteral("凉菜部") << true;
    // An empty name after the bracket must match nothing; it does not act like the root, which
    // keeps every department.
    QTest::newRow("a node without a name") << QStringLiteral("[03]") << QStringLiteral("热菜部") << false;
}

void TstUsageReports::departmentNodes()
{
    QFETCH(QString, node);
    QFETCH(QString, department);
    QFETCH(bool, kept);
    QCOMPARE(inDepartmentNode(department, node), kept);
}

// Requisitions less kitchen returns of the day against that day's usage of the kitchen;
// drafts, reversed documents, other kinds and usage without a requisition stay out.
void TstUsageReports::requisitionsAgainstUsage()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    UsageFixture f(cat.db());
    const QDateTime morning(kDay, QTime(8, 0)), afternoon(kDay, QTime(15, 0));
    // The two amounts are in different units, the second converted by the rate: 2 + 1 × 10 = 12.
    // R2, a return, takes 1 off, which leaves 11.
    f.document("R1", 10, f.hot, morning, f.pork, "M01", "2", "1", "10");   // 2 + 1 × 10
    f.document("R2", 11, f.hot, afternoon, f.pork, "M01", "1");
    f.document("R3", 10, f.hot, morning, f.pork, "M01", "5", "0", "0", false);          // not audited
    f.document("R4", 10, f.hot, morning, f.pork, "M01", "7", "0", "0", true, true);     // reversed
    f.document("R5", 4, f.hot, morning, f.pork, "M01", "9");                            // a transfer
    // This kitchen also used 0.2 of pork, but with no requisition for it that usage gives no row.
    // Its chicken gives 1.5 − 0.1 = 1.4.
    f.document("R6", 10, f.cold, morning, f.chicken, "M02", "1.5");
    // Dated a day earlier, this document must be missing from the first read and appear in the
    // two-day read.
    f.document("R7", 10, f.hot, QDateTime(kDay.addDays(-1), QTime(9, 0)), f.pork, "M01", "1");

    QStringList rows;
    const QList<RequisitionUse> day = readRequisitionUse(cat.db(), kDay, kDay);
    for (const RequisitionUse& r : day)
        rows << text(r);
    // 热菜部 used 0.6 + 0.5 + 0.3 of pork; its chicken has no requisition.
    QCOMPARE(rows, (QStringList{"凉菜部|2026-03-05|M02|1.5|0.1|1.4", "热菜部|2026-03-05|M01|11|1.4|9.6"}));
    QCOMPARE(day[1].BG_Name, QStringLiteral("猪肉"));
    QCOMPARE(day[1].Unit_1, QStringLiteral("斤"));

    rows.clear();
    // Over several days the same kitchen and material keep one row per day: 1 − 0.5 = 0.5 for the
    // 4th stays apart from 11 − 1.4 = 9.6 for the 5th.
    for (const RequisitionUse& r : readRequisitionUse(cat.db(), kDay.addDays(-1), kDay))
        rows << text(r);
    QCOMPARE(rows, (QStringList{"凉菜部|2026-03-05|M02|1.5|0.1|1.4", "热菜部|2026-03-04|M01|1|0.5|0.5",
                                "热菜部|2026-03-05|M01|11|1.4|9.6"}));

    // A row is shown when both the department node and the beginning of the goods code match. An
    // empty code sets no condition.
    QVERIFY(requisitionShown(day[1], QStringLiteral("[01]热菜部"), QStringLiteral("M0")));
    QVERIFY(!requisitionShown(day[1], QStringLiteral("[01]热菜部"), QStringLiteral("M02")));
    QVERIFY(!requisitionShown(day[1], QStringLiteral("[02]凉菜部"), QString()));
    QVERIFY(requisitionShown(day[0], QStringLiteral("全部"), QString()));
}

// Quantities in the first unit from all three units; a limit of 0 never counts.
void TstUsageReports::stockBeyondLimits()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();
    UsageFixture f(db);
    const qint64 main = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
    // Limits are counted in Unit1, and the rates give how many of it are in Unit2 (12) and Unit3
    // (24).
    auto goods = [&](const char* code, const char* min, const char* max) {
        return db.insertRow("B_ChuPin", {{"C_ID", code}, {"C_Name", code}, {"Unit1", QStringLiteral("瓶")}, {"Unit2", QStringLiteral("打")},
                                         {"Rate2", 12}, {"Unit3", QStringLiteral("箱")}, {"Rate3", 24}, {"isStore", 1},
                                         {"MinStoreSum", usagetest::mv(min)}, {"MaxStoreSum", usagetest::mv(max)}},
                            "Aut_ID");
    };
    auto stock = [&](qint64 store, qint64 g, const char* a1, const char* a2, const char* a3) {
        // The store's code is stored beside its key, so the two must agree; a store other than
        // main is taken to be 02.
        db.insertRow("S_StoreSum", {{"B_StoreAut_ID", store}, {"S_ID", store == main ? "01" : "02"}, {"B_GoodsAut_ID", g},
                                    {"Amount1", usagetest::mv(a1)}, {"Amount2", usagetest::mv(a2)}, {"Amount3", usagetest::mv(a3)}});
    };
    const qint64 beer = goods("G01", "30", "100");     // 6 + 1 × 12 = 18 in one store, 1 × 24 + 96 = 120 in the other
    const qint64 wine = goods("G02", "0", "0");        // no limits
    const qint64 juice = goods("G03", "10", "0");      // exactly at its minimum
    stock(main, beer, "6", "1", "0");
    stock(f.store, beer, "96", "0", "1");
    // Below zero, yet not short, because a minimum of 0 means no limit.
    stock(main, wine, "-5", "0", "0");
    // Stock equal to the minimum is not a shortfall; the comparison is strict.
    stock(main, juice, "10", "0", "0");
    // A maximum of 0 sets no ceiling, so even 5000 gives no excess row.
    stock(f.store, juice, "5000", "0", "0");

    QStringList shortRows, excessRows;
    for (const StockLimitRow& r : readStockShortfalls(db))
        shortRows << text(r);
    for (const StockLimitRow& r : readStockExcess(db))
        excessRows << text(r);
    // Limits apply store by store: the two stores hold 138 of G01 together, yet 01 is short by 30
    // − 18 = 12 while 02 is over by 120 − 100 = 20.
    QCOMPARE(shortRows, QStringList{"01|G01|18|30|12"});
    QCOMPARE(excessRows, QStringList{"02|G01|120|100|20"});
}

// No widgets are created here, so the program runs without a display.
QTEST_GUILESS_MAIN(TstUsageReports)
#include "tst_usagereports.moc"
