// A list of 100,000 bill lines in the grid: opened, scrolled to the last row and summed in
// its footer, against the bare query that reads the same rows. Target: at most 2x bare.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/screens/DataGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QSqlQuery>

namespace {

constexpr int kRows = 100000;
// Both sides run this same text. Its eight columns are the 8 passed to countRowsBare, so a column
// added here must be counted there too.
const QString kSelect = QStringLiteral(
    "SELECT Aut_ID, C_ID, C_Name, Unit, Amount, Price, Total, XDate FROM XFDetail ORDER BY Aut_ID");

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        // One transaction around all the inserts; committing 100,000 rows one by one would make
        // the setup very slow.
        core::Transaction tx(db);
        const QDateTime when(QDate(2024, 5, 1), QTime(12, 0));
        // Amounts cycle through 1, 2 and 3, so totals are 12.5, 25 and 37.5; row 4 has amount 2
        // and total 25.
        for (int i = 0; i < kRows; ++i)
            db.exec(QStringLiteral("INSERT INTO XFDetail (C_ID, C_Name, Unit, Amount, Price, Total, XDate) "
                                   "VALUES (:id, :n, :u, :a, :p, :t, :d)"),
                    {{":id", QStringLiteral("C%1").arg(i % 500)}, {":n", QStringLiteral("宫保鸡丁%1").arg(i % 500)},
                     {":u", QStringLiteral("份")}, {":a", QVariant::fromValue(core::Money::fromInt(1 + i % 3))},
                     {":p", QVariant::fromValue(core::Money::parse("12.5"))},
                     {":t", QVariant::fromValue(core::Money::parse("12.5") * core::Money::fromInt(1 + i % 3))},
                     {":d", when.addSecs(i)}});
        tx.commit();
    }
    testsupport::TestCatalog catalog;
};

void gridLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    for (auto _ : state) {
        core::DataGrid grid;
        grid.resize(900, 600);
        grid.show();
        grid.setQuery(f.catalog.db(), kSelect);
        QList<core::GridColumnState> cols = grid.columnStates();
        // The names are compared without regard to case, since engines differ in how they report
        // an unquoted column name.
        for (core::GridColumnState& c : cols)
            if (c.field.compare(QLatin1String("Total"), Qt::CaseInsensitive) == 0) {
                c.format = core::ColumnFormat::Money;
                c.footer = core::FooterKind::Sum;
            }
        // The list is a copy, so the footer and format take effect only when it is handed back.
        grid.setColumnStates(cols);
        QScrollBar* bar = grid.view()->verticalScrollBar();
        // The grid loads its rows in portions as it is scrolled. Each jump to the end asks for
        // more, and the events must run so that the bar's maximum grows before the next jump.
        while (grid.model()->canFetchMore({})) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        // The last portion may have moved the maximum again. The repaint draws the final rows at
        // once instead of leaving them to a later event.
        bar->setValue(bar->maximum());
        grid.view()->viewport()->repaint();
        const QString total = grid.footerText(QStringLiteral("Total"));
        // Checked on every pass, so a grid that stopped early cannot pass for a fast one.
        if (grid.model()->rowCount() != kRows || total.isEmpty())
            state.SkipWithError("grid did not reach its last row");
        benchmark::DoNotOptimize(total);
    }
}

void gridBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    for (auto _ : state) {
        if (benchsupport::countRowsBare(h, kSelect, 8) != kRows)
            state.SkipWithError("bare query read the wrong number of rows");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object is made, because Qt picks its platform then; a platform
    // chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "GridOf100000Lines/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), gridLayer, e)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), gridBare, e)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
