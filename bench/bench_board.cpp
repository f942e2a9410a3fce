// A refresh of the table board over a floor of 300 tables (its query, the cells, the
// legend and a repaint of the cells that show), against the bare query that reads the same
// rows. Target: at most 2x bare.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/RoomBoard.h"

#include <QApplication>
#include <QSqlQuery>

namespace {

constexpr int kTables = 300;
const QString& kBare = benchsupport::kBoardBare;

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        benchsupport::seedBoardFloor(db, kTables);
    }
    testsupport::TestCatalog catalog;
};

// What the board's timer does: the cells and the legend read again and handed to the cell
// widget, and every visible cell painted (the board itself repaints only the cells that
// changed, so this is the worst case of a tick).
void boardLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    tableservice::TRoomBoard board;
    board.resize(1024, 640);
    board.show();
    QCoreApplication::processEvents();
    const auto colors = tableservice::LoadRoomColors(f.catalog.db());
    tableservice::RoomCellStyle style = board.cellStyle();
    for (int s = 0; s < tableservice::kBoardStates; ++s)
        style.colors[s] = QColor::fromRgb(colors[s] & 0xFF, (colors[s] >> 8) & 0xFF, (colors[s] >> 16) & 0xFF);
    board.setCellStyle(style);
    for (auto _ : state) {
        const QList<tableservice::TRoomStatus> cells = tableservice::loadRoomCells(f.catalog.db());
        const auto shares = tableservice::LegendShares(cells);
        board.setCells(cells);
        board.viewport()->repaint();
        if (cells.size() != kTables)
            state.SkipWithError("the board read the wrong number of tables");
        benchmark::DoNotOptimize(shares);
    }
}

void boardBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    for (auto _ : state) {
        if (benchsupport::countRowsBare(h, kBare, 16) != kTables)
            state.SkipWithError("bare query read the wrong number of rows");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "BoardOf300Tables/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), boardLayer, e)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), boardBare, e)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
