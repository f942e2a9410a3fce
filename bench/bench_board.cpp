// A refresh of the table board over a floor of 300 tables (its query, the cells, the
// legend and a repaint of the cells that changed), against the bare query that reads the
// same rows. Target: at most 2x bare. A second pair runs the back office's board screen
// itself with a table chosen, whose information, bill, lines and shared parties its refresh
// reads too, against hand-written statements that read those same rows. Before each tick of
// either side another station changes one table.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/UBaseRoomPos.h"

#include <QApplication>
#include <QSqlQuery>

namespace {

constexpr int kTables = 300;

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        benchsupport::seedBoardFloor(db, kTables);
        benchsupport::seedBusyTable(db);
        pub.setDb(&db);
        pub.option.refreshTime = 0;
        core::setGolPub(&pub);
    }
    ~Fixture() { core::setGolPub(nullptr); }
    testsupport::TestCatalog catalog;
    core::TZuzOvoPublic pub{core::ProgramKind::Corvane};
};

// What the board's timer does: the cells and the legend read again and handed to the cell
// widget, which paints again the places of the cells that changed.
void boardLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    benchsupport::OtherStation other(f.catalog, kTables);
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
        other.changeOneTable(state);
        const QList<tableservice::TRoomStatus> cells = tableservice::loadRoomCells(f.catalog.db());
        const auto shares = tableservice::LegendShares(cells);
        board.setCells(cells);
        QCoreApplication::processEvents();
        if (cells.size() != kTables)
            state.SkipWithError("the board read the wrong number of tables");
        benchmark::DoNotOptimize(shares);
    }
}

// The screen's refresh as its timer runs it (the reservations' check aside), with the
// fourth table chosen, and the changed cells painted.
void screenLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    benchsupport::OtherStation other(f.catalog, kTables);
    tableservice::TFrmBaseRoomPos board;
    board.resize(1100, 720);
    board.show();
    QCoreApplication::processEvents();
    board.selectCell(3);
    for (auto _ : state) {
        other.changeOneTable(state);
        board.LoadRooms();
        QCoreApplication::processEvents();
        if (board.grdRoom->count() != kTables || !board.selectedCell() || board.grdDetail->model()->rowCount() == 0)
            state.SkipWithError("the board lost its tables or its choice");
    }
}

// The board query, prepared once.
void boardBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    benchsupport::runBoardBare(state, f.catalog, kTables, false);
}

// The same rows the chosen table's tick reads, by hand-written statements prepared once.
void chosenBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    benchsupport::runBoardBare(state, f.catalog, kTables, true);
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
        const std::string chosen = "BoardOf300TablesOneChosen/" + e.toStdString();
        benchmark::RegisterBenchmark((chosen + "/layer").c_str(), screenLayer, e)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        benchmark::RegisterBenchmark((chosen + "/bare").c_str(), chosenBare, e)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
