// A refresh of Mesaro's touch board over a floor of 300 tables, as its timer runs it: the
// board query, the legend, the cells handed to the cell widget and the cells that changed
// painted again; against the bare query that reads the same rows. Target: at most 2x bare.
// A second pair shows the same tick with a table chosen, whose details, bill and shared
// parties are read again on every tick, against hand-written statements of those same rows.
// Before each tick of either side another station changes one table.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/screens/GolPub.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "tableservice/screens/RoomBoard.h"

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
    core::TZuzOvoPublic pub{core::ProgramKind::Mesaro};
};

// The board's rebuild on a timer tick, the cells that changed painted again.
void touchLayer(benchmark::State& state, QString engine, bool chosen)
{
    Fixture f(engine);
    benchsupport::OtherStation other(f.catalog, kTables);
    frontdesk::TFrmBaseRoomPos board;
    board.resize(1280, 800);
    board.show();
    QCoreApplication::processEvents();
    if (chosen)
        board.selectCell(3);
    for (auto _ : state) {
        other.changeOneTable(state);
        board.RefreshBoard();
        QCoreApplication::processEvents();
        if (board.board()->count() != kTables || (chosen && !board.selectedCell()))
            state.SkipWithError("the board lost its tables or its choice");
    }
}

// The board query, prepared once.
void touchBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    benchsupport::runBoardBare(state, f.catalog, kTables, false);
}

// The same rows the chosen table's tick reads, by hand-written statements prepared once.
void touchChosenBare(benchmark::State& state, QString engine)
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
        for (const bool chosen : {false, true}) {
            const std::string name = std::string(chosen ? "TouchBoardOf300TablesOneChosen/" : "TouchBoardOf300Tables/")
                                     + e.toStdString();
            benchmark::RegisterBenchmark((name + "/layer").c_str(), touchLayer, e, chosen)
                ->Unit(benchmark::kMicrosecond)->MinTime(1.0);
            benchmark::RegisterBenchmark((name + "/bare").c_str(), chosen ? touchChosenBare : touchBare, e)
                ->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        }
    }
    return benchsupport::runWithRatios(argc, argv);
}
