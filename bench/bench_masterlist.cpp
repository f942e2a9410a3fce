// The dish list of 20,000 dishes: opened with its stored layout and narrowed to a category of
// the tree, against the bare query that reads the same rows. Target: at most 2x bare.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/screens/DataGrid.h"
#include "stock/screens/UBaseList.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>

namespace {

constexpr int kDishes = 20000;
const QString kSelect = QStringLiteral("Select * from B_ChuPin order by C_ID");

struct Fixture
{
    explicit Fixture(const QString& engine) : env(engine)
    {
        core::Db& db = env.db();
        core::Transaction tx(db);
        // The catalog's own dishes and categories would upset the exact counts checked later.
        // Dishes go first because they hold the keys of their categories.
        db.exec(QStringLiteral("DELETE FROM B_ChuPin"));
        db.exec(QStringLiteral("DELETE FROM B_ChuPinType"));
        QList<qint64> types;
        // Each of the ten categories gets one sub-category whose ID extends its parent's: 03 is
        // followed by 0301. The list ends up with 20 keys, parents and children in turn.
        for (int t = 1; t <= 10; ++t) {
            const QString top = QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0'));
            types.append(db.insertRow(QStringLiteral("B_ChuPinType"),
                                      {{QStringLiteral("ID"), top}, {QStringLiteral("TName"), QStringLiteral("类%1").arg(t)}},
                                      QStringLiteral("Aut_ID")));
            types.append(db.insertRow(QStringLiteral("B_ChuPinType"),
                                      {{QStringLiteral("ID"), top + QStringLiteral("01")},
                                       {QStringLiteral("TName"), QStringLiteral("子类%1").arg(t)}},
                                      QStringLiteral("Aut_ID")));
        }
        // Dishes are dealt out over the 20 keys in turn, 1,000 to each, so a category together
        // with its sub-category holds 2,000.
        for (int i = 0; i < kDishes; ++i)
            db.insertRow(QStringLiteral("B_ChuPin"),
                         {{QStringLiteral("C_ID"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))},
                          {QStringLiteral("C_Name"), QStringLiteral("宫保鸡丁%1").arg(i)},
                          {QStringLiteral("JianPin"), QStringLiteral("GBJD")},
                          {QStringLiteral("Unit1"), QStringLiteral("份")},
                          {QStringLiteral("UPrice1"), QVariant::fromValue(core::Money::parse("28"))},
                          {QStringLiteral("B_ChuPinTypeAut_ID"), types.at(i % types.size())}});
        tx.commit();
    }
    testsupport::ScreenEnvironment env;
};

void listLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    for (auto _ : state) {
        stock::TFrmBaseListChuPin list;
        // Sixteen rights bits are set before the list is shown, so that missing rights do not
        // shape what is measured.
        list.setRightsMask(0xFFFF);
        list.resize(1000, 700);
        list.show();
        QTreeWidget* tree = list.tree();
        QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);      // [01] and its sub-category
        tree->setCurrentItem(node);
        // No mouse is involved, so the click's handler is called by hand after the node is made
        // current.
        list.tvTypeClick();
        const int shown = list.grid()->model()->shownRows();
        // All 20,000 rows must still be loaded while only a tenth is shown: choosing a category
        // narrows the rows in the grid. A count of 1,000 would mean that the sub-category's dishes
        // were left out.
        if (list.grid()->model()->totalRows() != kDishes || shown != kDishes / 10)
            state.SkipWithError("the list did not show the category's dishes");
        list.reject();
    }
}

void listBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.env.db().handle();
    for (auto _ : state) {
        // Every value of every row, the columns counted once.
        QSqlQuery q(h);
        // Has to be set before the query runs to have any effect; the engine's connection decides
        // the choice.
        q.setForwardOnly(benchsupport::bareForwardOnly(h));
        q.exec(kSelect);
        // The query selects every column, so their number is known only from the result.
        const int columns = q.record().count();
        QList<QVariant> sink;
        // Room for all values is reserved up front, so growing the list does not add to the bare
        // time. The cast comes before the product, so it is worked out in the wider type.
        sink.reserve(qsizetype(kDishes) * columns);
        while (q.next())
            for (int i = 0; i < columns; ++i)
                sink << q.value(i);
        // Comparing the number of values checks the rows as well, as each row adds exactly one
        // value per column.
        if (sink.size() != qsizetype(kDishes) * columns)
            state.SkipWithError("bare query read the wrong number of rows");
        benchmark::DoNotOptimize(sink);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Without a platform set, the list is drawn offscreen, so the benchmark also runs on a machine
    // with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "DishListOf20000/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), listLayer, e)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), listBare, e)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
