// The counter's takings summary of a month of 20,000 counter bills (three lines and two
// payments each), against its three statements written straight on the driver. Target: at
// most 1.5x the bare statements.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "counter/logic/CounterTakings.h"

#include <QCoreApplication>

namespace {

constexpr int kBills = 20000;
const QDateTime kBegin(QDate(2025, 3, 1), QTime(0, 0));
// The last second of the month. The queries compare with <=, so the end belongs to the period.
const QDateTime kEnd(QDate(2025, 3, 31), QTime(23, 59, 59));

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        for (int b = 0; b < kBills; ++b) {
            // 31 days are 2,678,400 seconds, so the bills lie about 134 seconds apart and the last
            // one comes 2,678,266 seconds after the start. The product is taken in 64 bits because
            // it reaches some 53 billion.
            const QDateTime at = kBegin.addSecs(qint64(b) * 31 * 86400 / kBills);
            // Every hundredth bill has KType 1, 200 in all. They count among the bills but stay
            // out of the pay way and line sums, so the KType filter has something to do.
            db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, GathTotal, Return, KType, isFinish) "
                                   "VALUES (:b, :x, 50, 2, :k, 1)"),
                    {{":b", QStringLiteral("KC%1").arg(b, 8, 10, QLatin1Char('0'))}, {":x", at}, {":k", b % 100 == 0 ? 1 : 0}});
        }
        // Each pass adds one line to every bill in a single statement, 60,000 lines after three
        // passes.
        for (int line = 0; line < 3; ++line)
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, FeiAmount, TuiAmount, Total) "
                                   "SELECT Aut_ID, 'A01', '米饭', 2, 0, 0, 16 FROM XFMaster"));
        // The two payments of 30 and 22 make 52, which is the 50 in GathTotal and the 2 in Return.
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) "
                               "SELECT Aut_ID, '01', '现金', 30 FROM XFMaster"));
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) "
                               "SELECT Aut_ID, '03', '刷卡', 22 FROM XFMaster"));
        tx.commit();
    }
    testsupport::TestCatalog catalog;
};

// One fixture per engine, shared by both benchmarks and by repeated calls of the same one. That
// works because they only read; a benchmark that wrote rows would need a catalog of its own.
std::map<QString, std::unique_ptr<Fixture>> made;

Fixture& fixture(const QString& engine)
{
    auto& f = made[engine];
    // The first call for an engine finds the empty pointer that made[engine] has just inserted and
    // builds the fixture. This happens before the timed loop.
    if (!f)
        f = std::make_unique<Fixture>(engine);
    return *f;
}

void takingsLayer(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    for (auto _ : state) {
        const counter::CounterTakings t = counter::countCounterTakings(f.catalog.db(), kBegin, kEnd);
        const QStringList lines = counter::takingsSummaryLines(t, kBegin, kEnd, kEnd, QStringLiteral("收银员"));
        // All 20,000 bills have to be counted, those of KType 1 included, and the pay ways must be
        // exactly the two of the fixture.
        if (t.bills != kBills || t.payWays.size() != 2 || lines.isEmpty())
            state.SkipWithError("wrong takings");
    }
}

void takingsBare(benchmark::State& state, QString engine)
{
    Fixture& f = fixture(engine);
    core::Db& db = f.catalog.db();
    // The bounds are converted once and bound to all three statements, outside the timing.
    const QList<std::pair<QString, QVariant>> period{{":b", db.bindValue(kBegin)}, {":e", db.bindValue(kEnd)}};
    for (auto _ : state) {
        // The bills and their money are taken without a look at KType, unlike the two sums below,
        // so this covers all 20,000 bills.
        benchsupport::readAllBare(db.handle(), QStringLiteral("SELECT COUNT(*), SUM(GathTotal), SUM(Return) FROM XFMaster "
                                                              "WHERE X_Date >= :b AND X_Date <= :e"),
                                  period);
        // Covers the 19,800 bills of KType 0, so 01 comes to 594,000 and 03 to 435,600.
        benchsupport::readAllBare(db.handle(),
                                  QStringLiteral("SELECT p.P_ID, p.PName, SUM(p.YTotal) FROM XFPayList p "
                                                 "JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID WHERE p.YTotal IS NOT NULL "
                                                 "AND m.KType = 0 AND m.X_Date >= :b AND m.X_Date <= :e "
                                                 "GROUP BY p.P_ID, p.PName ORDER BY p.P_ID"),
                                  period);
        // Also asks for finished bills, which the other two statements do not. Here 59,400 lines
        // pass, with an amount of 118,800 and a total of 950,400.
        benchsupport::readAllBare(db.handle(),
                                  QStringLiteral("SELECT SUM(d.Amount), SUM(d.FeiAmount), SUM(d.TuiAmount), SUM(d.Total) "
                                                 "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                                 "WHERE m.isFinish = 1 AND m.KType = 0 AND m.X_Date >= :b AND m.X_Date <= :e"),
                                  period);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string base = "CounterTakingsMonth/" + e.toStdString();
        benchmark::RegisterBenchmark((base + "/layer").c_str(), takingsLayer, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/bare").c_str(), takingsBare, e)->Unit(benchmark::kMillisecond);
    }
    const int rc = benchsupport::runWithRatios(argc, argv);
    // The map is global and would otherwise be destroyed only after app is gone. Clearing it here
    // closes the catalogs while the application object still exists, and the result is kept in rc
    // until that is done.
    made.clear();
    return rc;
}
