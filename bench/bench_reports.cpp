// A year of sales (about 100,000 bills, 1.2 million lines) through three reports: sales by
// dish (303), takings by day (207) and by pay way (the seeded SQL report), each against a
// hand-written statement that answers the same figures. Target: at most 1.2x the bare
// statement and under 1 s on SQLite in a release build.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "reports/logic/FixedReports.h"
#include "reports/logic/ReportCentre.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Fills a test catalog per engine with made-up bills, then times each report twice: through the
// reports library and as plain SQL on the raw database handle. main registers a layer and a bare
// benchmark for each report and engine; whichever runs first on an engine builds the shared
// Fixture, and later ones reuse its rows. The layer functions also check their row count against
// what the seeding must yield, so those checks have to change together with the seed data.
constexpr int kDays = 365;
// 365 days of 275 bills make 100,375 bills, and 12 dishes on each make 1,204,500 lines.
constexpr int kBillsPerDay = 275;
const QDate kFirst(2025, 1, 1);

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        // One transaction spans the whole fill; without it SQLite would commit each bill insert to
        // disk on its own.
        core::Transaction tx(db);
        for (int i = 0; i < 12; ++i)
            db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Price, UPrice1) VALUES (:c, :n, 5, :p)"),
                    {{":c", QStringLiteral("C%1").arg(i)}, {":n", QStringLiteral("菜品%1").arg(i)},
                     {":p", QVariant::fromValue(core::Money::fromInt(10 + i))}});
        for (int d = 0; d < kDays; ++d)
            for (int b = 0; b < kBillsPerDay; ++b) {
                // Bills open from 10:00 to before 22:00 and are paid an hour later, so a payment
                // stays on its opening day. Bill 274 opens at 20:58 (274 % 12 = 10, 1918 % 60 =
                // 58) and is paid at 21:58.
                const QDateTime opened(kFirst.addDays(d), QTime(10 + b % 12, (b * 7) % 60));
                // Bills 0, 50, 100, 150, 200 and 250 of each day get KType 1, which the bare
                // statements leave out, so 269 of a day's 275 bills count.
                db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, GathDate, MNum, XFTotal, Pay, Total, GathTotal, "
                                       "Return, KType, disCount) VALUES (:b, :x, :g, 3, 138, 0, 138, 140, 2, :k, 1)"),
                        {{":b", QStringLiteral("B%1-%2").arg(d).arg(b)}, {":x", opened}, {":g", opened.addSecs(3600)},
                         {":k", b % 50 == 0 ? 1 : 0}});
            }
        // The engine makes the lines itself from a cross join, one per bill and dish, which saves
        // a round trip for each.
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Amount, Total, YTotal, "
                               "disCount, TuiAmount, SongAmount, FeiAmount, JPrice) "
                               "SELECT m.Aut_ID, c.Aut_ID, c.C_ID, c.C_Name, 1, c.UPrice1, c.UPrice1, 1, 0, 0, 0, 0 "
                               "FROM XFMaster m CROSS JOIN B_ChuPin c"));
        // Every bill is paid by '01' alone, so the pay-way report must come to one row.
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                               "SELECT m.Aut_ID, '01', '现金', 1, m.Total, m.Total FROM XFMaster m"));
        tx.commit();
    }
    testsupport::TestCatalog catalog;
    const reports::ReportPeriod year = reports::reportPeriod(kFirst, QStringLiteral("00:00:00"), kFirst.addDays(kDays - 1),
                                                             QStringLiteral("23:59:59"));
};

// Made once per engine; dropped before the application goes, whose connections they use.
std::map<QString, std::unique_ptr<Fixture>> made;

// A new entry starts as a null pointer and is filled on the spot; should the seeding throw, it
// stays null and the next call tries again. Callers fetch the fixture before their timing loop, so
// the fill is not measured.
Fixture& fixture(const QString& engine)
{
    auto& f = made[engine];
    if (!f)
        f = std::make_unique<Fixture>(engine);
    return *f;
}

void byDishLayer(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    for (auto _ : state) {
        const auto r = reports::runFixedReport(f.catalog.db(), reports::saleStatisticsRun(f.year, reports::SaleGrouping::Dish));
        if (r.main.rows != 12)
            state.SkipWithError("wrong number of dishes");
    }
}

void byDishBare(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    // The bill's discount applies only where the line has none of its own (1 or null). With Total
    // 20, JPrice 2 and a bill discount of 0.9, a line at 1 gives 22 * 0.9 = 19.8, while a line at
    // 0.8 stays at 22.
    const QString sql = QStringLiteral(
        "SELECT d.C_ID, d.C_Name, SUM(d.Amount), SUM(d.TuiAmount), SUM(d.SongAmount), SUM(d.FeiAmount), SUM(d.YTotal), "
        "SUM((d.Total + d.JPrice) * CASE WHEN COALESCE(d.disCount, 1) = 1 THEN COALESCE(m.disCount, 1) ELSE 1 END) "
        "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
        "WHERE COALESCE(m.KType, 0) <> 1 AND m.X_Date >= :from AND m.X_Date < :to GROUP BY d.C_ID, d.C_Name");
    for (auto _ : state)
        benchsupport::readAllBare(f.catalog.db().handle(), sql, {{":from", f.catalog.db().bindValue(f.year.from)},
                                                                 {":to", f.catalog.db().bindValue(f.year.to)}});
}

void byDayLayer(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    for (auto _ : state) {
        // The end date is the last day itself, 364 days after the first, so 365 rows are expected.
        const auto r = reports::runFixedReport(
            f.catalog.db(), reports::dateSaleRun(kFirst, kFirst.addDays(kDays - 1), QStringLiteral("00:00:00"),
                                                 QStringLiteral("23:59:59"), false));
        if (r.main.rows != kDays)
            state.SkipWithError("wrong number of days");
    }
}

void byDayBare(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    core::Db& db = f.catalog.db();
    // The day of a bill's payment as each engine writes it.
    const QString day = db.isSqlite() ? QStringLiteral("substr(GathDate, 1, 10)") : QStringLiteral("CAST(GathDate AS DATE)");
    // Selects by payment time, where the dish statement goes by X_Date. The single arg call fills
    // both %1 places, which keeps the selected day and the grouping the same expression.
    const QString sql = QStringLiteral(
        "SELECT %1, SUM(MNum), COUNT(*), SUM(XFTotal), SUM(Pay), SUM(Total), SUM(GathTotal), SUM(Return) FROM XFMaster "
        "WHERE COALESCE(KType, 0) <> 1 AND GathDate >= :from AND GathDate < :to GROUP BY %1").arg(day);
    for (auto _ : state)
        benchsupport::readAllBare(db.handle(), sql, {{":from", db.bindValue(f.year.from)}, {":to", db.bindValue(f.year.to)}});
}

void byPayWayLayer(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    core::Db& db = f.catalog.db();
    // The definition is read once, outside the timing; turning it into a statement and reading the
    // rows are inside it.
    const auto def = reports::readReportById(db, QStringLiteral("0301"));
    for (auto _ : state) {
        const auto st = reports::queryReportStatement(*def, f.year);
        const core::GridRows rows = core::readGridRows(db, st->sql, st->params);
        if (rows.rows != 1)
            state.SkipWithError("wrong number of pay ways");
    }
}

void byPayWayBare(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    core::Db& db = f.catalog.db();
    // KType sits in the join condition, which for an inner join filters just as WHERE would.
    // COALESCE counts a null KType as 0, so such bills stay in.
    const QString sql = QStringLiteral(
        "SELECT p.P_ID, p.PName, COUNT(*), SUM(p.PTotal) FROM XFPayList p JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID "
        "AND COALESCE(m.KType, 0) <> 1 WHERE m.GathDate >= :from AND m.GathDate < :to GROUP BY p.P_ID, p.PName");
    for (auto _ : state)
        benchsupport::readAllBare(db.handle(), sql, {{":from", db.bindValue(f.year.from)}, {":to", db.bindValue(f.year.to)}});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string base = "YearOfSales/" + e.toStdString();
        // The captured base and e last only for this pass; each registered benchmark keeps its own
        // copy of the name and the engine, so it can run after the loop has ended.
        const auto add = [&](const char* report, auto layer, auto bare) {
            benchmark::RegisterBenchmark((base + "/" + report + "/layer").c_str(), layer, e)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/" + report + "/bare").c_str(), bare, e)->Unit(benchmark::kMillisecond);
        };
        add("ByDish", byDishLayer, byDishBare);
        add("ByDay", byDayLayer, byDayBare);
        add("ByPayWay", byPayWayLayer, byPayWayBare);
    }
    const int rc = benchsupport::runWithRatios(argc, argv);
    made.clear();
    return rc;
}
