// From the login station's successful login to a painted touch board of 300 tables: from the
// login dialog's confirmation (the operator and the password checked, the open shift read)
// through what the station does then (the board screen made and shown, the screen's
// opening: tabs, settings, colours, the board query) up to the first paint of the cells;
// against the bare queries of that opening. The absolute time is the figure the front
// desk's users wait for (aim: under 0.3 s in a release build). The password check alone
// runs beside it: by design it costs what it costs, and the figure shows its share.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/Shifts.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/UBaseLogin.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "tableservice/screens/RoomBoard.h"
#include "testsupport/ProgramFolderFixture.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <memory>

namespace {

constexpr int kTables = 300;
const QString kOperator = QStringLiteral("E01");
const QString kPassword = QStringLiteral("pw-3102");

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine), folder(catalog.programDir())
    {
        core::Db& db = catalog.db();
        benchsupport::seedBoardFloor(db, kTables);
        // A cashier with the front desk's right, the password kept as a real login keeps it.
        db.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight) "
                               "VALUES (:id, :name, 2, :pwd, 1)"),
                {{":id", kOperator}, {":name", QStringLiteral("收银员甲")}, {":pwd", core::hashPassword(kPassword)}});
        pub.setDb(&db);
        pub.option.refreshTime = 0;
        core::setGolPub(&pub);
        // The station's program: its screens are Mesaro's, and nothing may ask a question.
        core::installQtServices(core::ProgramKind::Mesaro, std::make_shared<core::ScriptedPrompter>());
        frontdesk::registerScreens();
    }
    ~Fixture()
    {
        core::setGolPub(nullptr);
        core::resetServices();
    }
    testsupport::TestCatalog catalog;
    testsupport::ProgramFolderFixture folder;
    core::TZuzOvoPublic pub{core::ProgramKind::Mesaro};
};

// Notes the first paint of the board's cells.
class FirstPaint : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void loginLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    const frontdesk::StationParams params = frontdesk::StationParams::mesaro();
    for (auto _ : state) {
        // The dialog up and the fields filled are the operator's time, not the station's.
        state.PauseTiming();
        auto login = std::make_unique<frontdesk::TFrmBaseLogin>(f.pub, params);
        login->touchKeyboard = false;
        login->show();
        QCoreApplication::processEvents();
        login->Edit1->setText(kOperator);
        login->Edit2->setText(kPassword);
        state.ResumeTiming();

        // The confirmation, then what the station does with a dialog that logged in.
        login->btnOKClick();
        if (!login->LoggedIn()) {
            state.SkipWithError("the login was refused");
            break;
        }
        if (!params.loginDialogLoadsShift)
            core::LoadOpenShift(f.pub);
        std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(params.loginScreen));
        auto* board = qobject_cast<frontdesk::TFrmBaseRoomPos*>(screen.get());
        if (!board) {
            state.SkipWithError("the station has no touch board");
            break;
        }
        screen->setFunctionTag(params.loginScreen);
        FirstPaint paint;
        board->board()->viewport()->installEventFilter(&paint);
        // The station opens it modally; the modal loop shows it and paints as this does.
        screen->show();
        for (int round = 0; round < 50 && !paint.painted; ++round)
            QCoreApplication::processEvents();
        if (!paint.painted || board->board()->count() != kTables)
            state.SkipWithError("the board did not paint its tables");
        state.PauseTiming();
        screen.reset();
        login.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The password check of that login alone.
void passwordCheck(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    const QString stored = f.catalog.db()
                               .scalar(QStringLiteral("SELECT P_WD FROM B_User WHERE UserID = :id"), {{":id", kOperator}})
                               .toString();
    for (auto _ : state)
        if (!core::verifyPassword(stored, kPassword))
            state.SkipWithError("the password did not match");
}

// The board's opening queries: whether the floor has tables, the type tabs, the state
// colours and the board query.
void loginBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    for (auto _ : state) {
        benchsupport::countRowsBare(h, QStringLiteral("SELECT COUNT(*) FROM B_CRoom"), 1);
        benchsupport::countRowsBare(h, QStringLiteral("SELECT Aut_ID, TName FROM B_CRoomType ORDER BY TypeID, Aut_ID"), 2);
        benchsupport::countRowsBare(h, QStringLiteral("SELECT UColor, DColor FROM RoomColor ORDER BY Aut_ID"), 2);
        if (benchsupport::countRowsBare(h, benchsupport::kBoardBare, 16) != kTables)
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
        const std::string name = "LoginToPaintedBoardOf300Tables/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), loginLayer, e)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), loginBare, e)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark(("LoginPasswordCheck/" + e.toStdString()).c_str(), passwordCheck, e)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
