// A refresh of Mesaro's touch board over a floor of 300 tables, as its timer runs it: the
// board query, the legend, the cells handed to the cell widget and every visible cell
// painted; against the bare query that reads the same rows. Target: at most 2x bare.
// A second pair shows the same tick with a table chosen, whose details, bill and shared
// parties are read again on every tick (four small queries more).
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/logic/ZuzOvoPublic.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "tableservice/screens/RoomBoard.h"

#include <QApplication>
#include <QSqlQuery>

namespace {

constexpr int kTables = 300;
const QString kBare = QStringLiteral(
    "SELECT R.R_ID, T.TName, R.TZContent, R.iType, R.BNo, R.TAut_ID, R.isMessage, R.isCheck, R.isFCheck, "
    "R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum, R.GR_ID "
    "FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID ORDER BY R.R_ID, R.Aut_ID");

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM B_CRoom"));
        const qint64 hall = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') "
                                                     "RETURNING Aut_ID"));
        for (int i = 0; i < kTables; ++i)
            db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) "
                                   "VALUES (:r, :n, :t, :s, :b, 4)"),
                    {{":r", QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {":n", QStringLiteral("大厅%1号").arg(i)},
                     {":t", hall},
                     {":s", 1 + i % 8},
                     {":b", i % 8 == 0 ? QString("") : QStringLiteral("B%1").arg(i)}});
        // The chosen table has a bill of a few lines, as a busy table does.
        const qint64 bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, X_Date, isFinish, MNum, Total) "
                                                     "VALUES ('B3', 'T003', 'B3', :d, 0, 4, 120) RETURNING Aut_ID"),
                                      {{":d", QDateTime(QDate(2024, 5, 1), QTime(12, 0))}});
        for (int n = 1; n <= 6; ++n)
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount) "
                                   "VALUES (:k, :n, 'C1', '宫保鸡丁', 1)"),
                    {{":k", bill}, {":n", n}});
        tx.commit();
        pub.setDb(&db);
        pub.option.refreshTime = 0;
        core::setGolPub(&pub);
    }
    ~Fixture() { core::setGolPub(nullptr); }
    testsupport::TestCatalog catalog;
    core::TZuzOvoPublic pub{core::ProgramKind::Mesaro};
};

// The board's rebuild on a timer tick, every visible cell painted (the worst case of a
// tick: the cell widget itself repaints only the cells that changed).
void touchLayer(benchmark::State& state, QString engine, bool chosen)
{
    Fixture f(engine);
    frontdesk::TFrmBaseRoomPos board;
    board.resize(1280, 800);
    board.show();
    QCoreApplication::processEvents();
    if (chosen)
        board.selectCell(3);
    for (auto _ : state) {
        board.RefreshBoard();
        board.board()->viewport()->repaint();
        if (board.board()->count() != kTables || (chosen && !board.selectedCell()))
            state.SkipWithError("the board lost its tables or its choice");
    }
}

void touchBare(benchmark::State& state, QString engine)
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
        for (const bool chosen : {false, true}) {
            const std::string name = std::string(chosen ? "TouchBoardOf300TablesOneChosen/" : "TouchBoardOf300Tables/")
                                     + e.toStdString();
            benchmark::RegisterBenchmark((name + "/layer").c_str(), touchLayer, e, chosen)
                ->Unit(benchmark::kMicrosecond)->MinTime(1.0);
            benchmark::RegisterBenchmark((name + "/bare").c_str(), touchBare, e)
                ->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        }
    }
    return benchsupport::runWithRatios(argc, argv);
}
