// Costing a year's sales (40,000 closed bills, 300,000 lines of 200 dishes with three
// recipe lines each, from one kitchen's store) against hand-written set-based SQL of the
// same effect: the material rows, the stock taken off, the line costs and the fallback
// prices, the bills marked. Target: at most 1.5x bare. KALO_BENCH_SMALL set gives 400
// bills and 3,000 lines, for a quick run.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "stock/logic/Costing.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A variable that is set but empty counts as not set, so KALO_BENCH_SMALL needs some text in it to
// give the 400 bills. The fixture and the check in costingLayer both call this, so the variable
// has to keep its value for the whole process.
int billCount()
{
    return qEnvironmentVariableIsEmpty("KALO_BENCH_SMALL") ? 40000 : 400;
}

// Sale lines pick their dish by n % kDishes. As 200 is a multiple of 10, the lines with n % 10 = 0
// fall on the same 20 dishes (D0, D10 up to D190), and those are sold in the second unit alone.
constexpr int kDishes = 200;
constexpr int kMaterials = 60;

// Takes the figure as text, so that an amount such as 0.35 reaches Money without passing through a
// binary double.
QVariant mv(const char* s) { return QVariant::fromValue(core::Money::parse(QString::fromLatin1(s))); }

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        // One store behind one kitchen, and each dish points at that kitchen. The bare statements
        // reach the store through inner joins over this chain, so a dish without a kitchen would
        // give no material rows.
        const qint64 store = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        const qint64 kitchen = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "K1"}, {"DepCName", QStringLiteral("热菜部")},
                                                                   {"B_StoreAut_ID", store}}, "Aut_ID");
        QList<qint64> materials;
        for (int i = 0; i < kMaterials; ++i)
            materials << db.insertRow("B_ChuPin", {{"C_ID", QStringLiteral("M%1").arg(i)}, {"C_Name", QStringLiteral("料%1").arg(i)},
                                                   {"Unit1", QStringLiteral("斤")}, {"Unit2", QStringLiteral("箱")}, {"Rate2", 20},
                                                   {"Price", mv("12.5")}, {"isMertic", 1}},
                                      "Aut_ID");
        for (int i = 0; i < kDishes; ++i) {
            // One 例 is three 份 (Rate2). The dish's own Price of 8 plays a part only as the
            // fallback, for lines whose materials give no cost.
            const qint64 dish = db.insertRow("B_ChuPin", {{"C_ID", QStringLiteral("D%1").arg(i)}, {"C_Name", QStringLiteral("菜%1").arg(i)},
                                                          {"Unit1", QStringLiteral("份")}, {"Unit2", QStringLiteral("例")},
                                                          {"Rate2", 3}, {"Price", mv("8")},
                                                          {"B_DepartMentChuPinAut_ID", kitchen}},
                                             "Aut_ID");
            for (int r = 0; r < 3; ++r) {
                // The offsets 0, 13 and 26 stay distinct modulo 60, so a dish never names the same
                // material twice: dish 10 takes materials 10, 23 and 36. As 7 shares no factor
                // with 60, the dishes together reach all the materials.
                const qint64 m = materials.at((i * 7 + r * 13) % kMaterials);
                // The third recipe line is in the material's second unit, which makes the costing
                // convert: 0.01 箱 at Rate2 20 is 0.2 斤. One 份 thus uses 0.35 + 0.35 + 0.2 = 0.9 斤,
                // at 12.5 a cost of 11.25.
                db.insertRow("B_ChuPinBOM", {{"CAut_ID", dish}, {"B_ChuPinAut_ID", m}, {"G_ID", QStringLiteral("M%1").arg(m)},
                                             {"G_Name", QStringLiteral("料")}, {"G_Unit", r == 2 ? QStringLiteral("箱") : QStringLiteral("斤")},
                                             {"Amount", r == 2 ? mv("0.01") : mv("0.35")}});
            }
        }
        const int bills = billCount();
        const QDate first(2025, 1, 1);
        // Multiplying before dividing spreads the bills evenly over days 0 to 364, whatever their
        // number. Each bill is finished, of KType 0 and not yet costed, which is what kWaiting
        // asks for.
        for (int i = 0; i < bills; ++i)
            db.execKept(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, isFinish, KType, isCal) VALUES (:b, :d, 1, 0, 0)"),
                        {{":b", QStringLiteral("B%1").arg(i)},
                         {":d", QDateTime(first.addDays(i * 365 / bills), QTime(12, 0).addSecs(i % 600))}});
        // Seven or eight lines a bill; every tenth line sold in the second unit, every
        // twentieth partly returned.
        const int lines = bills * 15 / 2;
        db.exec(QStringLiteral(
                    "INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, Unit, Amount, TuiAmount, FeiAmount, SongAmount, "
                    "Price, isTaoCan) "
                    "WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n < :last) "
                    "SELECT m.Aut_ID, c.Aut_ID, CASE WHEN n % 10 = 0 THEN '例' ELSE '份' END, 1 + n % 3, "
                    "CASE WHEN n % 20 = 0 THEN 1 ELSE 0 END, 0, 0, 0, 0 FROM seq "
                    "JOIN XFMaster m ON m.BNo = 'B' || CAST(CAST(n AS BIGINT) * :bills / :lines AS VARCHAR(12)) "
                    "JOIN B_ChuPin c ON c.C_ID = 'D' || CAST(n % :dishes AS VARCHAR(12))"),
                {{":last", lines - 1}, {":bills", bills}, {":lines", lines}, {":dishes", kDishes}});
        tx.commit();
    }

    // Back to nothing costed, outside the timing.
    void reset()
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        // These rows have to go before the next run: the price statement sums whatever tmpBOMStore
        // holds for a line, so rows left over would double its cost. The stock sums are added to
        // on conflict and would grow from run to run in the same way.
        db.exec(QStringLiteral("DELETE FROM tmpBOMStore"));
        db.exec(QStringLiteral("DELETE FROM S_StoreSum"));
        // The conditions here and below keep rows that are already clean from being rewritten, so
        // the first reset after the fixture changes no bill and no line.
        db.exec(QStringLiteral("UPDATE XFDetail SET Price = 0 WHERE Price <> 0"));
        db.exec(QStringLiteral("UPDATE XFMaster SET isCal = 0 WHERE isCal <> 0"));
        tx.commit();
    }

    testsupport::TestCatalog catalog;
};

void costingLayer(benchmark::State& state, QString engine)
{
    // Filling the catalog happens before the loop starts and is therefore not timed.
    Fixture f(engine);
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        const stock::CostingOutcome out = stock::costSales(f.catalog.db());
        // A run that stopped early or passed over bills would look fast, so its time counts only
        // if the outcome is Done and the bill count is the full one.
        if (out.state != stock::CostingOutcome::Done || out.bills != billCount())
            state.SkipWithError("the run did not cost every bill");
    }
}

// Expects XFMaster under the alias m. A missing KType or isCal reads as 0, so such a bill is still
// waiting. Each statement but the last picks its bills through this text, and the last repeats the
// condition without the alias.
const char* const kWaiting = "m.isFinish = 1 AND COALESCE(m.KType, 0) <> 1 AND COALESCE(m.isCal, 0) = 0";

// The same effect in a few statements over every bill at once, rounding by the engine.
void costingBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    // The statements run on the driver's own handle, so none of the Db layer's work is in the
    // measured time.
    QSqlDatabase& h = f.catalog.db().handle();
    const bool sqlite = f.catalog.db().isSqlite();
    const QString waiting = QString::fromLatin1(kWaiting);
    // What was really used up: 3 sold with 1 returned leaves 2. The result can be zero, which is
    // why the price statement divides through NULLIF.
    const QString consumed = QStringLiteral("(COALESCE(d.Amount, 0) - COALESCE(d.TuiAmount, 0) - COALESCE(d.FeiAmount, 0))");
    // Turns the sold unit into the dish's Unit1: 2 例 count as 2 * 3 = 6 份. A unit that matches
    // none of the three counts as 1, while a matching unit without a rate gives 0.
    const QString factor = QStringLiteral("(CASE WHEN d.Unit = c.Unit1 THEN 1 WHEN d.Unit = c.Unit2 THEN COALESCE(c.Rate2, 0) "
                                          "WHEN d.Unit = c.Unit3 THEN COALESCE(c.Rate3, 0) ELSE 1 END)");
    // Turns the recipe line's unit into the material's Unit1. An empty unit is taken as Unit1, and
    // one that is neither Unit1 nor Unit2 uses Rate3.
    const QString rate = QStringLiteral("(CASE WHEN COALESCE(b.G_Unit, '') = '' OR b.G_Unit = g.Unit1 THEN 1 "
                                        "WHEN b.G_Unit = g.Unit2 THEN g.Rate2 ELSE g.Rate3 END)");
    const QString from = QStringLiteral(
        "FROM XFMaster m JOIN XFDetail d ON d.XFMasterAut_ID = m.Aut_ID JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
        "JOIN B_DepartMentChuPin k ON k.Aut_ID = c.B_DepartMentChuPinAut_ID JOIN B_Store s ON s.Aut_ID = k.B_StoreAut_ID ");
    const QString columns = QStringLiteral(
        "INSERT INTO tmpBOMStore (BillAut_ID, X_Date, B_ChuPinAut_ID, CC_ID, CC_Name, Unit, CAmount, B_ChuPinTypeAut_ID, "
        "B_DepartMentChuPinAut_ID, B_StoreAut_ID, S_ID, S_Name, GAut_ID, G_ID, G_Name, G_Unit, GAmount, isCal) ");
    // The dish half of a row, shared by the recipe rows and the rows for dishes kept in stock
    // themselves. BillAut_ID receives the id of the sale line, not of the bill, and the later
    // statements join on that.
    const QString dishPart = QStringLiteral("SELECT d.Aut_ID, m.X_Date, c.Aut_ID, c.C_ID, c.C_Name, d.Unit, %1, "
                                            "c.B_ChuPinTypeAut_ID, c.B_DepartMentChuPinAut_ID, k.B_StoreAut_ID, s.S_ID, s.S_Name, ")
                                 .arg(consumed);
    const QStringList statements{
        columns + dishPart
            + QStringLiteral("b.B_ChuPinAut_ID, b.G_ID, b.G_Name, g.Unit1, ROUND(b.Amount * %1 * %2 * %3, 4), 1 %4"
                             "JOIN B_ChuPinBOM b ON b.CAut_ID = c.Aut_ID JOIN B_ChuPin g ON g.Aut_ID = b.B_ChuPinAut_ID "
                             "WHERE %5 AND COALESCE(d.isTaoCan, 0) = 0")
                  .arg(consumed, factor, rate, from, waiting),
        columns + dishPart
            + QStringLiteral("c.Aut_ID, c.C_ID, c.C_Name, c.Unit1, ROUND(%1 * %2, 4), 1 %3 "
                             "WHERE %4 AND COALESCE(d.isTaoCan, 0) = 0 AND c.isStore = 1")
                  .arg(consumed, factor, from, waiting),
        QStringLiteral("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, "
                       "Amount2, Amount3) SELECT t.B_StoreAut_ID, MAX(t.S_ID), MAX(t.S_Name), t.GAut_ID, MAX(t.G_ID), "
                       "MAX(t.G_Name), MAX(t.G_Unit), -SUM(t.GAmount), 0, 0 FROM tmpBOMStore t JOIN XFDetail d ON "
                       "d.Aut_ID = t.BillAut_ID JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID WHERE %1 "
                       "GROUP BY t.B_StoreAut_ID, t.GAut_ID "
                       "ON CONFLICT (B_StoreAut_ID, B_GoodsAut_ID) DO UPDATE SET Amount1 = S_StoreSum.Amount1 + excluded.Amount1")
            .arg(waiting),
        QStringLiteral("UPDATE XFDetail SET Price = COALESCE(ROUND((SELECT SUM(t.GAmount * g.Price) FROM tmpBOMStore t "
                       "JOIN B_ChuPin g ON g.Aut_ID = t.GAut_ID WHERE t.BillAut_ID = XFDetail.Aut_ID) / "
                       "NULLIF(COALESCE(Amount, 0) - COALESCE(TuiAmount, 0) - COALESCE(FeiAmount, 0), 0), 4), 0) "
                       "WHERE XFMasterAut_ID IN (SELECT m.Aut_ID FROM XFMaster m WHERE %1) "
                       "AND EXISTS (SELECT 1 FROM tmpBOMStore t WHERE t.BillAut_ID = XFDetail.Aut_ID)")
            .arg(waiting),
        QStringLiteral("UPDATE XFDetail SET Price = (SELECT CASE WHEN XFDetail.Unit = c.Unit1 THEN c.Price "
                       "WHEN XFDetail.Unit = c.Unit2 THEN ROUND(c.Price * COALESCE(c.Rate2, 0), 4) "
                       "WHEN XFDetail.Unit = c.Unit3 THEN ROUND(c.Price * COALESCE(c.Rate3, 0), 4) END "
                       "FROM B_ChuPin c WHERE c.Aut_ID = XFDetail.B_ChuPinAut_ID) "
                       "WHERE COALESCE(Price, 0) = 0 AND COALESCE(isTaoCan, 0) = 0 "
                       "AND XFMasterAut_ID IN (SELECT m.Aut_ID FROM XFMaster m WHERE %1)")
            .arg(waiting),
        QStringLiteral("UPDATE XFMaster SET isCal = 1 WHERE isFinish = 1 AND COALESCE(KType, 0) <> 1 AND COALESCE(isCal, 0) = 0"),
    };
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        // IMMEDIATE takes SQLite's write lock at once instead of at the first write. The whole
        // costing is one transaction, with its commit inside the timing.
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        for (const QString& sql : statements) {
            QSqlQuery q(h);
            if (!q.exec(sql)) {
                state.SkipWithError(q.lastError().text().toStdString().c_str());
                // Leaves only the loop over the statements, so the COMMIT below still ends the
                // transaction.
                break;
            }
        }
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "CostSales/" + e.toStdString();
        // The count is fixed at two because each iteration needs an untimed reset of the whole
        // year. The engine name is copied into the registration, which has to outlive this loop as
        // the benchmarks run only in runWithRatios.
        benchmark::RegisterBenchmark((name + "/layer").c_str(), costingLayer, e)->Iterations(2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), costingBare, e)->Iterations(2)->Unit(benchmark::kMillisecond);
    }
    return benchsupport::runWithRatios(argc, argv);
}
