// A year of stock movements (1,000,000 document lines of every kind, some reversed, and
// 300,000 consumption rows of sales) read as the history screen reads them, against a
// hand-written statement that answers the same rows. Target: at most 1.2x the bare
// statement. KALO_BENCH_SMALL=1 makes the catalog a hundredth of that, for a quick run.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "stock/logic/StockKinds.h"
#include "stock/logic/StockQueries.h"

#include <QCoreApplication>

namespace {

// Fills a catalog per engine with stock documents, then times reading a year of movements two
// ways: by the statement the stock library builds and by a UNION written out here. A movement is
// one document line seen from one store, so kinds that touch two stores give two, and sales
// consumption comes in as a kind of its own. Both benchmarks share the Fixture made on first use
// and compare their row count with expectedRows, which counts the library's statement, so the
// UNION has to follow any change in the library's rules.
const QDate kFirst(2025, 1, 1);
constexpr int kGoods = 50;

// Only asks whether the variable is set, so an empty value or 0 also gives the small run: 200
// documents with 10,000 lines.
int documents()
{
    // Each document has a line per goods: 20,000 documents make a million lines.
    return qEnvironmentVariableIsSet("KALO_BENCH_SMALL") ? 200 : 20000;
}

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        const qint64 s1 = db.insertRow(QStringLiteral("B_Store"), {{QStringLiteral("S_ID"), QStringLiteral("01")},
                                                                   {QStringLiteral("S_Name"), QStringLiteral("总仓")}},
                                       QStringLiteral("Aut_ID"));
        const qint64 s2 = db.insertRow(QStringLiteral("B_Store"), {{QStringLiteral("S_ID"), QStringLiteral("02")},
                                                                   {QStringLiteral("S_Name"), QStringLiteral("厨房仓")}},
                                       QStringLiteral("Aut_ID"));
        // Every fifth goods has no Rate3, so its third unit adds nothing to the total. With the
        // amounts seeded below, a line comes to 3 + 1 * 12 + 0.5 * 24 = 27, or to 15 where Rate3
        // is null.
        for (int i = 0; i < kGoods; ++i)
            db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, CodeBar, Unit1, Unit2, Rate2, Unit3, Rate3, "
                                   "isStore, B_ChuPinTypeAut_ID) VALUES (:c, :n, :j, :b, '瓶', '打', 12, '箱', :r3, 1, :t)"),
                    {{":c", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))}, {":n", QStringLiteral("货品%1").arg(i)},
                     {":j", QStringLiteral("HP%1").arg(i)}, {":b", QStringLiteral("69%1").arg(i, 6, 10, QLatin1Char('0'))},
                     {":r3", i % 5 == 0 ? QVariant() : QVariant(24)}, {":t", 1 + i % 4}});
        // The kinds are dealt out to the documents in turn, so a kind added to the library is
        // seeded too, while historyBare lists its kinds by hand. The list must not be empty, as
        // its size is the divisor below.
        QList<int> kinds;
        for (const stock::StockKind& k : stock::stockKinds())
            kinds << k.billType;
        const int n = documents();
        for (int d = 0; d < n; ++d) {
            const int kind = kinds.at(d % kinds.size());
            // Multiplying before dividing spreads the documents over the year: d = 0 falls on day
            // 0 and d = 19,999 of 20,000 on day 364. The two stores swap places from one document
            // to the next. Every 13th document has isShenHe 0 and every 17th isRed 1, and the bare
            // statement drops both sorts.
            db.exec(QStringLiteral("INSERT INTO BillMaster (BNo, BDate, BillType, B_StoreAut_ID, B_StoreAut_ID_O, "
                                   "isShenHe, isRed) VALUES (:b, :d, :k, :s, :o, :p, :r)"),
                    {{":b", QStringLiteral("D%1").arg(d)}, {":d", QDateTime(kFirst.addDays(d * 365 / n), QTime(9, 0))},
                     {":k", kind}, {":s", d % 2 ? s1 : s2}, {":o", d % 2 ? s2 : s1}, {":p", d % 13 == 0 ? 0 : 1},
                     {":r", d % 17 == 0 ? 1 : 0}});
        }
        // The joins on these lines go by BNo alone, so a BNo must not recur under another kind;
        // the running number sees to that.
        db.exec(QStringLiteral("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, G_Name, Amount_1, Amount_2, Amount_3) "
                               "SELECT m.BNo, m.BillType, c.Aut_ID, c.C_ID, c.C_Name, 3, 1, 0.5 "
                               "FROM BillMaster m CROSS JOIN B_ChuPin c"));
        // Three consumption rows in ten lines, at noon of their document's day.
        db.exec(QStringLiteral("INSERT INTO tmpBOMStore (BillAut_ID, X_Date, B_StoreAut_ID, GAut_ID, GAmount) "
                               "SELECT d.Aut_ID, m.BDate, m.B_StoreAut_ID, d.B_GoodsAut_ID, 1.25 "
                               "FROM BillDetail d JOIN BillMaster m ON m.BNo = d.BNo WHERE d.Aut_ID % 10 < 3"));
        tx.commit();
        // Planner statistics are gathered once the rows are in, so neither side is planned on
        // guesses about the table sizes.
        db.execStored(QStringLiteral("ANALYZE"));
    }
    testsupport::TestCatalog catalog;
};

std::map<QString, std::unique_ptr<Fixture>> made;

Fixture& fixture(const QString& engine)
{
    // Map entries do not move, so a reference handed out earlier stays valid when another engine's
    // fixture is added.
    auto& f = made[engine];
    if (!f)
        f = std::make_unique<Fixture>(engine);
    return *f;
}

// Reads every value of every row straight from the driver into one list, as a grid keeps them.
int expectedRows(core::Db& db)
{
    // The count is kept per kind of database, and 0 stands for not counted yet, so an empty
    // history would be counted again on each call.
    static std::map<QString, int> counts;
    auto& n = counts[db.isSqlite() ? QStringLiteral("sqlite") : QStringLiteral("postgres")];
    if (n == 0) {
        // The end date here is the last day included, 31 December; historyBare reaches the same
        // span with an excluded bound one day later.
        const core::Statement st = stock::stockHistoryStatement(db, kFirst, kFirst.addDays(364));
        n = int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) x").arg(st.sql), st.params).toLongLong());
    }
    return n;
}

void historyLayer(benchmark::State& state, QString engine)
{
    core::Db& db = fixture(engine).catalog.db();
    const int want = expectedRows(db);
    for (auto _ : state) {
        // The statement is built anew on each pass, so its making counts towards the layer's time.
        const core::Statement st = stock::stockHistoryStatement(db, kFirst, kFirst.addDays(364));
        const core::GridRows rows = core::readGridRows(db, st.sql, st.params, {}, true);
        if (rows.rows != want)
            state.SkipWithError("wrong number of rows");
    }
    state.counters["rows"] = want;
}

// The same rows as one would write them by hand: each kind's movements spelled out.
void historyBare(benchmark::State& state, QString engine)
{
    core::Db& db = fixture(engine).catalog.db();
    // Consumption rows are shown by day: a seeded 09:00 becomes midnight, cut from the text on
    // SQLite and from the timestamp on PostgreSQL.
    const QString day = db.isSqlite() ? QStringLiteral("substr(t.X_Date, 1, 10) || ' 00:00:00'")
                                      : QStringLiteral("date_trunc('day', t.X_Date)");
    // One arm of the UNION: %1 is the store column, %2 an optional minus sign and %3 the kinds.
    // The three-part arg call leaves %4 for the next one, which numbers the bounds, so arm 2 reads
    // :f2 and :t2.
    const QString lines = QStringLiteral(
        "SELECT %1 AS StoreID, m.BillType AS BillType, m.BDate AS BDate, d.Aut_ID AS LineID, d.B_GoodsAut_ID AS GoodsID, "
        "%2COALESCE(d.Amount_1, 0) AS Q1, %2COALESCE(d.Amount_2, 0) AS Q2, %2COALESCE(d.Amount_3, 0) AS Q3 "
        "FROM BillMaster m JOIN BillDetail d ON d.BNo = m.BNo WHERE m.BillType IN (%3) AND m.isShenHe = 1 "
        "AND m.isRed = 0 AND m.BDate >= :f%4 AND m.BDate < :t%4");
    // Kinds 4, 10 and 11 take goods out of B_StoreAut_ID and into B_StoreAut_ID_O, and kind 5 does
    // the reverse, so each of their lines appears twice with opposite signs. The closing arg(day)
    // binds to the last literal alone, where the consumption arm has its %1. Captions are grouped
    // by kind first, as a repeated kind in S_Bill would multiply the rows.
    const QString sql =
        QStringLiteral("SELECT h.StoreID, s.S_Name, g.B_ChuPinTypeAut_ID, b.Caption, h.BDate, g.C_ID, g.C_Name, g.Unit1, h.Q1, "
                       "g.Unit2, h.Q2, g.Unit3, h.Q3, g.JianPin, g.CodeBar, "
                       "h.Q1 + ROUND(h.Q2 * COALESCE(g.Rate2, 0), 4) + ROUND(h.Q3 * COALESCE(g.Rate3, 0), 4), "
                       "h.GoodsID, h.BillType, h.LineID FROM (")
        + lines.arg(QStringLiteral("m.B_StoreAut_ID"), QString(), QStringLiteral("2,6,8,5")).arg(0) + QStringLiteral(" UNION ALL ")
        + lines.arg(QStringLiteral("m.B_StoreAut_ID"), QStringLiteral("-"), QStringLiteral("3,7,4,10,11")).arg(1)
        + QStringLiteral(" UNION ALL ")
        + lines.arg(QStringLiteral("m.B_StoreAut_ID_O"), QString(), QStringLiteral("4,10,11")).arg(2)
        + QStringLiteral(" UNION ALL ")
        + lines.arg(QStringLiteral("m.B_StoreAut_ID_O"), QStringLiteral("-"), QStringLiteral("5")).arg(3)
        + QStringLiteral(" UNION ALL SELECT t.B_StoreAut_ID, 9, %1, t.BillAut_ID, t.GAut_ID, -COALESCE(t.GAmount, 0), 0, 0 "
                         "FROM tmpBOMStore t WHERE t.X_Date >= :f4 AND t.X_Date < :t4) h "
                         "JOIN B_ChuPin g ON g.Aut_ID = h.GoodsID LEFT JOIN B_Store s ON s.Aut_ID = h.StoreID "
                         "LEFT JOIN (SELECT iBillType, MIN(Caption) AS Caption FROM S_Bill GROUP BY iBillType) b ON b.iBillType = h.BillType")
              .arg(day);
    QList<std::pair<QString, QVariant>> params;
    // Five pairs, one for each arm from :f0 to :f4; an arm added to the UNION needs its own pair
    // here.
    for (int i = 0; i < 5; ++i) {
        params.append({QStringLiteral(":f%1").arg(i), db.bindValue(kFirst.startOfDay())});
        params.append({QStringLiteral(":t%1").arg(i), db.bindValue(kFirst.addDays(365).startOfDay())});
    }
    // Fetched before the loop, so the first count does not fall into the measured time.
    const int want = expectedRows(db);
    for (auto _ : state)
        if (benchsupport::readAllBare(db.handle(), sql, params) != want)
            state.SkipWithError("wrong number of rows");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string base = "StockHistory/" + e.toStdString();
        benchmark::RegisterBenchmark((base + "/Year/layer").c_str(), historyLayer, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/Year/bare").c_str(), historyBare, e)->Unit(benchmark::kMillisecond);
    }
    const int rc = benchsupport::runWithRatios(argc, argv);
    // The catalogs are dropped while app still exists; left to the end of the program, the global
    // map would outlive it.
    made.clear();
    return rc;
}
