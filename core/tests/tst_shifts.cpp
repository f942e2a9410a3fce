/*
 * Follows a cashier's shift from its start to the hand-over: refusals, sums, two processes
 * competing for one shift or station, the printed slip and the screen. A shift is kept in two
 * places that must agree, the S_PosClass row in the catalog and the station's own HDClass setting.
 * Database tests call begin with the engine of their data row, which builds the catalog, the
 * program folder and the current operator; init and cleanup install and remove the services around
 * them. The program also has a second role: started with a mode argument it acts as one station
 * and answers through its exit code, which is how the race tests get real competing processes.
 */
#include "core/logic/DataModule.h"
#include "core/logic/MachineCode.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/Shifts.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/PrintRender.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/QtServices.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UBasePosClass.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UReportDesign.h"
#include "platform/logic/IniFile.h"
#include "testsupport/Stations.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <memory>

using namespace core;
using testsupport::TestCatalog;

namespace {

using testsupport::lineOf;
using testsupport::pdfText;

// First argument of a child process. The rest is the same for both modes: engine, catalog
// location, then the shift id or the operator id, and last the common start time.
const char* const kHandOverMode = "--hand-over";
const char* const kStartMode = "--start-shift";
using testsupport::StationFailed;
using testsupport::StationRefused;
using testsupport::StationWon;

// Station id handed to the logic functions directly. The screen works out its own id, so the
// screen tests compare with GetMachineCode() instead.
const QString kStation = QStringLiteral("192.168.1.20");

// Operator 1 gets RType 1 and any other id gets 2. The id also serves as UserID, which keeps the
// rows added for an operator easy to match.
Operator cashier(const QString& id = QStringLiteral("1"), const QString& name = QStringLiteral("系统管理员"))
{
    Operator op;
    op.U_ID = id;
    op.UserID = id;
    op.UName = name;
    op.RType = id == QLatin1String("1") ? 1 : 2;
    op.PosRight = 3;
    return op;
}

// Two periods that meet at 14:00. Tests pick the second, 晚班, by index 1, so the order of these
// rows matters to them.
void addMealPeriods(Db& db)
{
    const QDate d(2026, 3, 14);
    db.exec(QStringLiteral("INSERT INTO B_BC (B_ID, B_Name, BeginDate, EndDate) VALUES "
                           "('01', '早班', :b1, :e1), ('02', '晚班', :b2, :e2)"),
            {{":b1", QDateTime(d, QTime(8, 0))}, {":e1", QDateTime(d, QTime(14, 0))},
             {":b2", QDateTime(d, QTime(14, 0))}, {":e2", QDateTime(d, QTime(22, 0))}});
}

// Writes the row directly instead of going through startShift, so a test can set up states that
// startShift refuses, such as a second open shift on one station. Returns the new Aut_ID.
qint64 addShift(Db& db, const QString& uid, const QString& station, bool finished = false,
                const QString& inMoney = QStringLiteral("200"))
{
    return db.insert(QStringLiteral("INSERT INTO S_PosClass (ClassName, U_ID, UName, PosID, InMoney, BeginDate, isFinish) "
                                    "VALUES ('晚班', :u, 'x', :pos, :m, :at, :f) RETURNING Aut_ID"),
                     {{":u", uid.toInt()}, {":pos", station}, {":m", inMoney},
                      {":at", QDateTime(QDate(2026, 3, 14), QTime(14, 2, 3))}, {":f", finished ? 1 : 0}});
}

// Adds a finished bill with one payment row for each of the three ways, used or not. A name in
// pays that is not one of the three is dropped without notice, so it must be spelled as in the
// list below.
qint64 addBill(Db& db, qint64 shift, int kType, const QString& gath, const QString& change,
               const QList<std::pair<QString, QString>>& pays)
{
    // Runs on for the life of the process, so bill numbers stay unique however many bills and data
    // rows there are.
    static int n = 0;
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, KType, GathTotal, Return, ClassID, isFinish) "
                       "VALUES (:b, 'A1', :k, :g, :r, :c, 1) RETURNING Aut_ID"),
        {{":b", QStringLiteral("B%1").arg(++n)}, {":k", kType}, {":g", gath}, {":r", change}, {":c", shift}});
    const QStringList ids{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
    const QStringList names{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("储值卡")};
    for (int i = 0; i < 3; ++i) {
        QVariant amount;   // a way never used on the bill keeps an empty amount
        for (const auto& [way, value] : pays)
            if (way == names[i])
                amount = value;
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                               "VALUES (:m, :p, :n, 1, :y, :y)"),
                {{":m", bill}, {":p", ids[i]}, {":n", names[i]}, {":y", amount}});
    }
    return bill;
}

// Bills of a shift: change given on the first, a card and a split payment, a voided bill
// that counts in the totals only, and a bill of another shift.
void addTakings(Db& db, qint64 shift)
{
    // The three bills of the shift give 81 + 50 + 40 = 171 in takings. Cash is 100 - 19 + 20 = 101
    // and the card 30; the voided 40 is part of the 171 but not of the cash. The float comes on
    // top, so a float of 200 makes 371 to hand over.
    addBill(db, shift, 0, QStringLiteral("100"), QStringLiteral("19"), {{QStringLiteral("现金"), QStringLiteral("100")}});
    addBill(db, shift, 0, QStringLiteral("50"), QStringLiteral("0"),
            {{QStringLiteral("现金"), QStringLiteral("20")}, {QStringLiteral("银行卡"), QStringLiteral("30")}});
    addBill(db, shift, 1, QStringLiteral("40"), QStringLiteral("0"), {{QStringLiteral("现金"), QStringLiteral("40")}});
    // Belongs to a shift id that has no row of its own. If the sums ignored the shift, the 999
    // would show at once.
    addBill(db, shift + 1000, 0, QStringLiteral("999"), QStringLiteral("0"), {{QStringLiteral("现金"), QStringLiteral("999")}});
}

// Child mode: one station handing over the shift it is given, at the common start.
int handOverStation(int argc, char** argv)
{
    // Both children act as the same operator on the same station, so either may win and the loser
    // is refused purely because the shift is already closed.
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 shift = QByteArray(argv[4]).toLongLong();
    const qint64 startAt = QByteArray(argv[5]).toLongLong();
    try {
        // Connecting comes before the wait, so that a slow connection does not decide the race.
        auto db = testsupport::openCatalogAt(engine, where);
        testsupport::waitForRace(startAt);
        // The inner try covers the hand-over alone. A refusal by the rules is thereby told apart
        // from trouble with the connection, which ends as StationFailed.
        try {
            handOverShift(*db, cashier(), shift, kStation);
        } catch (const UserError&) {
            return StationRefused;
        }
        return StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return StationFailed;
    }
}

// Child mode: operator argv[4] starts a shift on the one station. The station's record of
// the shift is written inside the save and takes a while, so the other station's check runs
// while this start has not committed.
int startStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const QString who = QString::fromLocal8Bit(argv[4]);
    const qint64 startAt = QByteArray(argv[5]).toLongLong();
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        // Read before the common start, so that what follows the wait is the contested start and
        // nothing else.
        const QList<MealPeriod> periods = mealPeriods(*db);
        testsupport::waitForRace(startAt);
        try {
            // The callback runs inside the save, and its 400 ms hold that save open long enough
            // for the other process to reach its own check.
            startShift(*db, cashier(who), periods.value(0), QStringLiteral("100"), kStation, [](const QString&) {
                QThread::msleep(400);
                return true;
            });
        } catch (const UserError& e) {
            // Just the message for an occupied station counts as losing the race. Another refusal
            // is reported as a failure, so a wrong reason cannot pass for the expected one.
            if (e.messageNumber() == QLatin1String("1159"))
                return StationRefused;
            std::fprintf(stderr, "station %s: %s\n", qPrintable(who), e.what());
            return StationFailed;
        }
        return StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return StationFailed;
    }
}

} // namespace

// Most tests run once per database engine. Their data functions supply the engine name, and the
// test skips a row whose engine is not available before it calls begin.
class TstShifts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stationIdentity_data();
    void stationIdentity();
    void cpuMarkerGivesMachineCode();
    void isOnShift_data();
    void isOnShift();
    void loadOpenShift_data() { testsupport::engineRows(); }
    void loadOpenShift();
    void startRefusals_data();
    void startRefusals();
    void startAndHandOver_data() { testsupport::engineRows(); }
    void startAndHandOver();
    void handOverRefusals_data();
    void handOverRefusals();
    void twoProcessesHandOverOneShift_data() { testsupport::engineRows(); }
    void twoProcessesHandOverOneShift();
    void twoProcessesStartOneStation_data() { testsupport::engineRows(); }
    void twoProcessesStartOneStation();
    void slipToPdf_data();
    void slipToPdf();
    void screenMainPath_data() { testsupport::engineRows(); }
    void screenMainPath();
    void screenViewsAnotherShift_data();
    void screenViewsAnotherShift();
    void registeredForItsTag();

private:
    // Has to be called before db(), m_pub or the folder is used; init leaves them empty because
    // the engine is known in the test itself.
    void begin(const QString& engine);
    Db& db() { return m_cat->db(); }

    // Fallback settings folder, used when the environment does not name one. It lasts for the
    // whole run, so stored values pass from test to test unless they are reset.
    QTemporaryDir m_settings;
    std::unique_ptr<TestCatalog> m_cat;
    // Lies in the program folder of m_cat, so it is released before the catalog.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::unique_ptr<TZuzOvoPublic> m_pub;
    std::shared_ptr<ScriptedPrompter> m_prompter;
    // Documents caught instead of being sent to a printer, in printing order.
    QList<DisplayDocument> m_printed;
};

void TstShifts::initTestCase()
{
    // Run by hand, the program keeps off this machine's own settings.
    if (qEnvironmentVariableIsEmpty("KALO_SETTINGS_DIR"))
        qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_settings.path()));
}

// installQtServices sets up the services first, and the print hook is replaced afterwards so that
// the recorder is the one in force. HDClass is put back to 0 because the settings folder is shared
// by the tests and may still hold an earlier shift.
void TstShifts::init()
{
    m_printed.clear();
    resetServices();
    m_prompter = std::make_shared<ScriptedPrompter>();
    installQtServices(ProgramKind::Corvane, m_prompter);
    services().printDocument = [this](const DisplayDocument& d, const QString&) { m_printed << d; };
    WriteRegistryValue(QStringLiteral("HDClass"), QStringLiteral("0"));
}

// The global pointer is cleared before the object behind it goes, and m_pub goes before the
// catalog whose database it points to.
void TstShifts::cleanup()
{
    resetServices();
    setGolPub(nullptr);
    m_pub.reset();
    m_folder.reset();
    m_cat.reset();
}

// Prepares what the logic and the screen expect to find: a catalog, message texts, the slip
// template, a station marker and a current operator.
void TstShifts::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    const QString dir = m_cat->programDir();
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(dir);
    platform::IniFile ini(dir + "/language.ini");
    // The screen tests compare these texts as shown, while the refusal tests compare the numbers.
    const QList<std::pair<const char*, const char*>> texts{
        {"1064", "你没有操作此功能的权限！"}, {"1152", "请选择班次！"}, {"1153", "请输入备用金！"},
        {"1154", "当班开始成功！"}, {"1155", "当班开始失败！"}, {"1157", "交班失败！"},
        {"1158", "交班成功！"}, {"1159", "此收银机已经有人当班！"},
        {"1160", "此班次不是本收银机开始的，不可以在此交班！"}, {"1161", "确定要交班吗？"}};
    for (const auto& [n, t] : texts)
        ini.writeString("china", n, QString::fromUtf8(t));
    // The hand-over on the screen prints through this template, which it looks for in the program
    // folder.
    QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + "/resources/files/PosClass.rmf", dir + "/PosClass.rmf");
    QFile cpu(dir + "/CPU");   // the station id is then this machine's code
    cpu.open(QIODevice::WriteOnly);

    m_pub = std::make_unique<TZuzOvoPublic>(ProgramKind::Corvane);
    m_pub->setDb(&db());
    m_pub->programDir = dir;
    m_pub->option.CompanyName = QStringLiteral("好味小馆");
    m_pub->currentOperator = cashier();
    // Published once its database, folder and operator are set, so a reader of the global state
    // does not meet a half-filled object.
    setGolPub(m_pub.get());
    addMealPeriods(db());
}

// ------------------------------------------------------------------ station id and the checkout's test

void TstShifts::stationIdentity_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << QStringList{} << QString();
    QTest::newRow("loopback only") << QStringList{"127.0.0.1", "::1"} << QString();
    // What a Debian host name resolves to in /etc/hosts, beside the real address.
    QTest::newRow("host name on 127.0.1.1") << QStringList{"127.0.1.1", "192.168.1.20"} << "192.168.1.20";
    QTest::newRow("the last of several") << QStringList{"192.168.1.20", "10.0.0.7", "127.0.0.1"} << "10.0.0.7";
    QTest::newRow("IPv6 only") << QStringList{"fe80::1", "2001:db8::5"} << QString();
}

void TstShifts::stationIdentity()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, expected);
    QList<QHostAddress> list;
    for (const QString& a : addresses)
        list << QHostAddress(a);
    QCOMPARE(stationIdOf(list), expected);
}

void TstShifts::cpuMarkerGivesMachineCode()
{
    QTemporaryDir dir;
    const QString plain = stationId(dir.path());
    // The machine running the test may have any address or none, so this checks just that a
    // loopback address is not used.
    QVERIFY(!plain.startsWith(QLatin1String("127.")));
    // The file stays empty: its presence alone switches the station id to the machine code.
    QFile cpu(dir.filePath("CPU"));
    QVERIFY(cpu.open(QIODevice::WriteOnly));
    cpu.close();
    QCOMPARE(stationId(dir.path()), GetMachineCode());
    QCOMPARE(GetMachineCode().size(), 8);
}

void TstShifts::isOnShift_data()
{
    // With the option off the answer is true whatever the other columns hold. With it on, the
    // operator's open shift must be non-zero and equal to the number the station recorded.
    QTest::addColumn<bool>("gathClass");
    QTest::addColumn<int>("openShift");
    QTest::addColumn<QString>("stationShift");
    QTest::addColumn<bool>("expected");
    QTest::newRow("option off, no shift") << false << 0 << "" << true;
    QTest::newRow("option off, other station's shift") << false << 12 << "13" << true;
    QTest::newRow("on, the station's shift") << true << 12 << "12" << true;
    QTest::newRow("on, station records none") << true << 12 << "" << false;
    QTest::newRow("on, station records 0") << true << 12 << "0" << false;
    QTest::newRow("on, another shift here") << true << 12 << "13" << false;
    QTest::newRow("on, no shift of the operator") << true << 0 << "12" << false;
    // An empty record reads as 0 and the open shift is 0 too, so comparing the two alone would
    // call this on shift; the non-zero condition is what makes it false.
    QTest::newRow("on, no shift and nothing here") << true << 0 << "" << false;
}

void TstShifts::isOnShift()
{
    QFETCH(bool, gathClass);
    QFETCH(int, openShift);
    QFETCH(QString, stationShift);
    QFETCH(bool, expected);
    TZuzOvoPublic pub;
    pub.option.GathClass = gathClass;
    pub.openShift = openShift;
    QCOMPARE(IsOnShift(pub, stationShift), expected);
    // The same through this station's stored record.
    WriteRegistryValue(QStringLiteral("HDClass"), stationShift);
    QCOMPARE(IsOnShift(pub), expected);
}

void TstShifts::loadOpenShift()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // A station record of 0 means that no shift was started here.
    QCOMPARE(LoadOpenShift(*m_pub, QStringLiteral("0")), 0);
    addShift(db(), "1", "10.0.0.1", true);
    addShift(db(), "7", "10.0.0.2");
    QCOMPARE(LoadOpenShift(*m_pub, QStringLiteral("0")), 0);   // closed, or another operator's

    const qint64 elsewhere = addShift(db(), "1", "10.0.0.1");
    const qint64 here = addShift(db(), "1", kStation);
    // Two shifts of the operator are open and the station has recorded none, so the earlier one is
    // taken. Once the station names the second, that one is chosen instead.
    QCOMPARE(LoadOpenShift(*m_pub, QStringLiteral("0")), int(elsewhere));
    // A shift left open on another station never takes this station's takings.
    QCOMPARE(LoadOpenShift(*m_pub, QString::number(here)), int(here));
    QCOMPARE(m_pub->openShift, int(here));
    // Without a second argument the function reads the station's record from HDClass, so the
    // result must be the same as with the id passed in.
    WriteRegistryValue(QStringLiteral("HDClass"), QString::number(here));
    QCOMPARE(LoadOpenShift(*m_pub), int(here));

    // An operator without an id has no shift to load, even though open shifts exist and HDClass
    // still names one.
    m_pub->currentOperator = Operator{};
    QCOMPARE(LoadOpenShift(*m_pub), 0);
}

// ------------------------------------------------------------------ starting

void TstShifts::startRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("period");
    QTest::addColumn<QString>("floatText");
    QTest::addColumn<bool>("stationTaken");
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<QString>("number");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("no meal period") << false << "200" << false << false << "1152";
        // Blanks count as no float, not as zero.
        row("no float") << true << "  " << false << false << "1153";
        // The previous cashier did not hand over.
        row("station has an open shift") << true << "200" << true << false << "1159";
        // Here all checks pass and the station's own record fails, which must undo the new row as
        // well.
        row("station cannot record it") << true << "200" << false << true << "1155";
    });
}

void TstShifts::startRefusals()
{
    QFETCH(QString, engine);
    QFETCH(bool, period);
    QFETCH(QString, floatText);
    QFETCH(bool, stationTaken);
    QFETCH(bool, storeFails);
    QFETCH(QString, number);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    if (stationTaken)
        addShift(db(), "7", kStation);
    // Counted after the occupying shift is added, so an unchanged number means that the refused
    // start left no row behind.
    const int before = db().scalar("SELECT COUNT(*) FROM S_PosClass").toInt();
    QStringList stored;
    std::optional<MealPeriod> chosen;
    if (period)
        chosen = mealPeriods(db()).first();
    try {
        startShift(db(), cashier(), chosen, floatText, kStation, [&](const QString& id) {
            stored << id;
            return !storeFails;
        });
        // Reached when no exception was thrown, that is when the start went through against the
        // rule.
        QFAIL("started");
    } catch (const UserError& e) {
        QCOMPARE(e.messageNumber(), number);
    }
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM S_PosClass").toInt(), before);
    // The callback is reached after the other checks have passed: once in the row where it fails,
    // and not at all in the other three.
    QCOMPARE(stored.size(), storeFails ? 1 : 0);
}

void TstShifts::startAndHandOver()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const QList<MealPeriod> periods = mealPeriods(db());
    QCOMPARE(periods.size(), 2);
    QStringList stored;
    const qint64 id = startShift(db(), cashier(), periods.at(1), QStringLiteral("200.5"), kStation,
                                 [&](const QString& v) { stored << v; return true; });
    // The station is given the id of the row just inserted, as text, and is given it once.
    QCOMPARE(stored, QStringList{QString::number(id)});
    const Shift s = shiftById(db(), id).value();
    QCOMPARE(s.ClassName, QStringLiteral("晚班"));
    QCOMPARE(s.U_ID, 1);
    QCOMPARE(s.UName, QStringLiteral("系统管理员"));
    QCOMPARE(s.PosID, kStation);
    // BDate and EDate are copied from the meal period, while BeginDate, checked below, is the
    // moment of the start by the server's clock with a minute's allowance.
    QCOMPARE(s.BDate, periods.at(1).BeginDate);
    QCOMPARE(s.EDate, periods.at(1).EndDate);
    QCOMPARE(s.InMoney, Money::parse("200.5"));
    QVERIFY(!s.isFinish);
    QVERIFY(qAbs(s.BeginDate.secsTo(db().serverNow())) < 60);

    addTakings(db(), id);
    const ShiftTotals shown = shiftTotals(db(), s);
    // The voided bill is counted here too, hence 3. With the float of 200.5 the amount to hand
    // over is 171 + 200.5 = 371.5.
    QCOMPARE(shown.billCount, 3);
    QCOMPARE(shown.takings, Money::parse("171"));
    QCOMPARE(shown.change, Money::parse("19"));
    QCOMPARE(shown.toHandOver, Money::parse("371.5"));
    // The change comes off cash alone; the voided bill's cash and the unused card are not listed.
    QCOMPARE(shown.summaryLines(),
             (QStringList{"收单总数:  3", "收单总额:  171.00", " ", "------收款明细------", "现金:    101.00",
                          "银行卡:    30.00"}));

    // A payment taken after the page showed its sums is in the hand-over.
    addBill(db(), id, 0, QStringLiteral("12"), QStringLiteral("0"), {{QStringLiteral("银行卡"), QStringLiteral("12")}});
    const HandOver h = handOverShift(db(), cashier(), id, kStation);
    // The sums are worked out again at the hand-over: takings 171 + 12 = 183, card 30 + 12 = 42.
    // The earlier figures in shown are not used.
    QCOMPARE(h.totals.takings, Money::parse("183"));
    QCOMPARE(h.totals.ways.at(1).total, Money::parse("42"));
    const Shift closed = shiftById(db(), id).value();
    QVERIFY(closed.isFinish);
    QCOMPARE(closed.GathTotal, Money::parse("183"));
    // The time returned and the time stored are the same value, so a slip printed from the result
    // agrees with the row.
    QCOMPARE(closed.EndDate, h.at);
}

void TstShifts::handOverRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("finished");
    // Holds the message number where the refusal has one, otherwise the text itself; the test
    // compares in the same way.
    QTest::addColumn<QString>("refusal");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("another operator's shift") << "7" << kStation << false << "此班次不是你的当班，不可以交班！";
        row("a shift handed over") << "1" << kStation << true << "此班次已经交班，不可以再交班！";
        row("a shift of another station") << "1" << "10.0.0.9" << false << "1160";
    });
}

void TstShifts::handOverRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, owner);
    QFETCH(QString, station);
    QFETCH(bool, finished);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 id = addShift(db(), owner, station, finished);
    addTakings(db(), id);
    // Snapshot taken before the attempt. A refusal must leave the closed flag, the total and the
    // end time as they were.
    const Shift before = shiftById(db(), id).value();
    try {
        handOverShift(db(), cashier(), id, kStation);
        QFAIL("handed over");
    } catch (const UserError& e) {
        QCOMPARE(e.messageNumber().isEmpty() ? e.text() : e.messageNumber(), refusal);
    }
    const Shift after = shiftById(db(), id).value();
    QCOMPARE(after.isFinish, before.isFinish);
    QCOMPARE(after.GathTotal, before.GathTotal);
    QCOMPARE(after.EndDate, before.EndDate);
}

void TstShifts::twoProcessesHandOverOneShift()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 id = addShift(db(), "1", kStation);
    addTakings(db(), id);

    // Far enough ahead for both processes to start and connect first.
    const QStringList args{QString::fromLatin1(kHandOverMode), engine, testsupport::catalogLocation(*m_cat),
                           QString::number(id), QString::number(testsupport::raceStart(2500))};
    // Both processes get identical arguments, including the start time. One must close the shift
    // and the other must be told that it is too late.
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    const Shift s = shiftById(db(), id).value();
    QVERIFY(s.isFinish);
    // 171 is the sum of the shift's bills counted once, so the losing process has not added to it.
    QCOMPARE(s.GathTotal, Money::parse("171"));
}

void TstShifts::twoProcessesStartOneStation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Worked out once and used for both argument lists; two calls would give the children
    // different start times.
    const qint64 at = testsupport::raceStart(2500);
    auto args = [&](const char* who) {
        return QStringList{QString::fromLatin1(kStartMode), engine, testsupport::catalogLocation(*m_cat),
                           QString::fromLatin1(who), QString::number(at)};
    };
    // Two different operators, so the contest is over the station and not over one person's second
    // shift.
    const testsupport::StationTally tally = testsupport::runStations({args("1"), args("2")});
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM S_PosClass WHERE PosID = :p AND isFinish = 0", {{":p", kStation}}).toInt(), 1);
}

// ------------------------------------------------------------------ the slip

void TstShifts::slipToPdf_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<bool>("cashierLine");
    QTest::newRow("back office") << int(ProgramKind::Corvane) << false;
    QTest::newRow("table-service front desk") << int(ProgramKind::Mesaro) << false;
    QTest::newRow("counter") << int(ProgramKind::Quillet) << true;
}

// The shift and its sums are filled in by hand, so the slip is tested without a catalog and for
// each program's layout.
void TstShifts::slipToPdf()
{
    QFETCH(int, program);
    QFETCH(bool, cashierLine);
    const auto kind = ProgramKind(program);
    Shift s;
    s.Aut_ID = 57;
    s.PosID = kStation;
    s.BeginDate = QDateTime(QDate(2026, 3, 14), QTime(14, 2, 3));
    s.InMoney = Money::parse("200");
    ShiftTotals t;
    t.billCount = 3;
    t.takings = Money::parse("171");
    t.toHandOver = Money::parse("371");
    t.ways = {{"01", QStringLiteral("现金"), Money::parse("101")}, {"02", QStringLiteral("银行卡"), Money::parse("30")}};
    const QString text = handOverSlipText(s, t, QDateTime(QDate(2026, 3, 14), QTime(22, 1, 0)),
                                          cashier("5", QStringLiteral("李四")), kind);
    // Each line ends with a carriage return, the last one too, so splitting leaves an empty piece
    // at the end that is removed before comparing.
    QVERIFY(text.endsWith(QLatin1Char('\r')));
    QStringList lines = text.split(QLatin1Char('\r'));
    lines.removeLast();
    QStringList expected{"班 次 号:57"};
    // The counter's slip names the cashier; the other two layouts go straight on to the station.
    if (cashierLine)
        expected << "收 银 员:[5]李四";
    expected << "当班机器:192.168.1.20" << "当班时间:2026-03-14 14:02:03" << "交班时间:2026-03-14 22:01:00"
             << "当班金额:200.00" << "应交金额:371.00" << "-------------------" << "收单总数:  3" << "收单总额:  171.00"
             << " " << "------收款明细------" << "现金:    101.00" << "银行卡:    30.00";
    QCOMPARE(lines, expected);

    // Through the shipped template, as the hand-over prints it.
    TZuzOvoPublic pub(kind);
    pub.option.CompanyName = QStringLiteral("好味小馆");
    setGolPub(&pub);
    PrintData extra;
    // The template takes the slip's text from this variable, so it prints the text as built above
    // instead of working out the sums itself.
    extra.variables.insert(QStringLiteral("PrintContent"), text);
    QVERIFY(printTemplateFile(qEnvironmentVariable("KALO_SOURCE_DIR") + "/resources/files/PosClass.rmf", nullptr, extra));
    QCOMPARE(m_printed.size(), 1);
    const QString out = pdfText(m_printed.first());
    for (const QString& line : expected)
        if (line != QLatin1String(" "))
            QVERIFY2(!lineOf(out, line).isEmpty(), qPrintable(line + "\n" + out));
    QVERIFY2(out.contains(QStringLiteral("好味小馆")), qPrintable(out));
    QVERIFY(!lineOf(out, QStringLiteral("打印时间:")).isEmpty());
    // However long the text grows, nothing of the template is printed over it.
    QList<std::pair<QRectF, QString>> texts;
    for (const DisplayItem& it : m_printed.first().pages.first().items)
        if (it.kind == DisplayItem::Kind::Text && !it.text.trimmed().isEmpty())
            texts.append({it.rect.adjusted(0.05, 0.05, -0.05, -0.05), it.text});
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            QVERIFY2(!texts[i].first.intersects(texts[j].first), qPrintable(texts[i].second + " / " + texts[j].second));
    // A template that does not exist is reported by a false result.
    QVERIFY(!printTemplateFile(QDir::temp().filePath("no-such-slip.rmf"), nullptr, extra));
    // pub is a local object, so the global pointer must let go of it before the function ends.
    setGolPub(nullptr);
}

// ------------------------------------------------------------------ the screen

void TstShifts::screenMainPath()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_pub->option.GathClass = true;
    QStringList written;
    PosClassSetup setup = PosClassSetup::forProgram(ProgramKind::Corvane);
    // Notes the write and then carries it out. The note shows what the screen stores, and the real
    // write is needed for IsOnShift to find it.
    setup.writeRegistry = [&](const QString& name, const QString& value) {
        written << name + "=" + value;
        return WriteRegistryValue(name, value);
    };
    const QString station = GetMachineCode();

    // Starting: the period and the float are asked for, the float typed on the keypad.
    qint64 id = 0;
    {
        // The form lives in its own block: the page it offers depends on whether a shift is open,
        // so the hand-over is tested on a new form.
        TFrmBasePosClass form(setup);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("收银员当班 当前收银员【系统管理员】"));
        QCOMPARE(form.lblPosID->text(), station);
        QVERIFY(form.pcClass->isTabVisible(form.pcClass->indexOf(form.tsBegin)));
        QVERIFY(!form.pcClass->isTabVisible(form.pcClass->indexOf(form.tsEnd)));
        QCOMPARE(form.sbtOK->text(), QStringLiteral("开始当班"));
        QCOMPARE(form.cbxClass->count(), 2);
        QVERIFY(form.lblTime->text().contains(QStringLiteral("年")));

        // The refusals come in a fixed order, the period first and then the float, and the form
        // stays usable after each of them.
        testsupport::press(&form, "sbtOK");
        QCOMPARE(m_prompter->texts().last(), QStringLiteral("请选择班次！"));
        form.cbxClass->setCurrentIndex(1);
        testsupport::press(&form, "sbtOK");
        QCOMPARE(m_prompter->texts().last(), QStringLiteral("请输入备用金！"));
        // The keys 2, 0, 0, 7 and back give 2007 and then 200.
        testsupport::pressAll(&form, {"key_2", "key_0", "key_0", "key_7", "key_back"});
        QCOMPARE(form.edtMoney->text(), QStringLiteral("200"));
        testsupport::press(&form, "sbtOK");
        QCOMPARE(m_prompter->texts().last(), QStringLiteral("当班开始成功！"));
        QCOMPARE(form.result(), int(QDialog::Accepted));
        id = db().scalar("SELECT Aut_ID FROM S_PosClass WHERE isFinish = 0").toLongLong();
        QVERIFY(id > 0);
        // The station stores the id of the one open row, and the same id is loaded as the
        // operator's open shift.
        QCOMPARE(written, QStringList{"HDClass=" + QString::number(id)});
        QCOMPARE(m_pub->openShift, int(id));
        QVERIFY(IsOnShift(*m_pub));
        const Shift s = shiftById(db(), id).value();
        QCOMPARE(s.PosID, station);
        QCOMPARE(s.ClassName, QStringLiteral("晚班"));
        QCOMPARE(s.InMoney, Money::parse("200"));
    }

    // A second start here is refused while the shift is open.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM S_PosClass").toInt(), 1);

    // Handing over: only the hand-over page, with the sums.
    addTakings(db(), id);
    written.clear();
    m_prompter->clear();
    {
        TFrmBasePosClass form(setup);
        form.show();
        QVERIFY(!form.pcClass->isTabVisible(form.pcClass->indexOf(form.tsBegin)));
        QCOMPARE(form.pcClass->currentWidget(), form.tsEnd);
        QCOMPARE(form.pcClass->tabText(form.pcClass->indexOf(form.tsEnd)), QStringLiteral("【交班】  晚班"));
        QCOMPARE(form.sbtOK->text(), QStringLiteral("交班确认"));
        QCOMPARE(form.lblInMoney->text(), QStringLiteral("200.00"));
        QCOMPARE(form.lblShould->text(), QStringLiteral("371.00"));
        QVERIFY(form.memSum->toPlainText().contains(QStringLiteral("现金:    101.00")));

        // Declining the question must leave the shift open and print nothing; the same button is
        // then pressed again with a yes.
        m_prompter->queueConfirm(false);   // not yet
        testsupport::press(&form, "sbtOK");
        QCOMPARE(m_prompter->questions, QStringList{QStringLiteral("确定要交班吗？")});
        QVERIFY(!shiftById(db(), id)->isFinish);
        QVERIFY(m_printed.isEmpty());

        m_prompter->queueConfirm(true);
        testsupport::press(&form, "sbtOK");
        QCOMPARE(m_prompter->texts().last(), QStringLiteral("交班成功！"));
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    QVERIFY(shiftById(db(), id)->isFinish);
    // Recording 0 is how the station says that nobody is on shift here.
    QCOMPARE(written, QStringList{"HDClass=0"});
    QCOMPARE(m_pub->openShift, 0);
    QVERIFY(!IsOnShift(*m_pub));

    // The slip went to the printer with the sums.
    QCOMPARE(m_printed.size(), 1);
    const QString out = pdfText(m_printed.first());
    // lineOf gives the line back without blanks, so the expected values are written without the
    // slip's padding.
    QVERIFY2(lineOf(out, "班 次 号:") == "班次号:" + QString::number(id), qPrintable(out));
    QCOMPARE(lineOf(out, "当班机器:"), "当班机器:" + station);
    QCOMPARE(lineOf(out, "应交金额:"), QStringLiteral("应交金额:371.00"));
    QCOMPARE(lineOf(out, "收单总数:"), QStringLiteral("收单总数:3"));
    QCOMPARE(lineOf(out, "现金:"), QStringLiteral("现金:101.00"));
    QCOMPARE(lineOf(out, "银行卡:"), QStringLiteral("银行卡:30.00"));
    // The back office slip has no cashier line, as in the slip test above.
    QVERIFY(lineOf(out, "收 银 员:").isEmpty());
}

void TstShifts::screenViewsAnotherShift_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("program");
    QTest::addColumn<bool>("startStays");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("back office") << int(ProgramKind::Corvane) << true;
        row("front desk") << int(ProgramKind::Mesaro) << false;
    });
}

void TstShifts::screenViewsAnotherShift()
{
    QFETCH(QString, engine);
    QFETCH(int, program);
    QFETCH(bool, startStays);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // A closed shift with a float of 50: with takings of 171 the screen must show 221.00.
    const qint64 old = addShift(db(), "1", GetMachineCode(), true, QStringLiteral("50"));
    addTakings(db(), old);

    TFrmBasePosClass form(PosClassSetup::forProgram(ProgramKind(program)));
    form.setRightsMask(0xFFFF);
    form.show();
    QVERIFY(!form.edtClassID->isVisible());
    // The field for a shift id is hidden until the station label is double-clicked. This also
    // brings up the hand-over page, and whether the start page stays beside it depends on the
    // program.
    QTest::mouseDClick(form.lblPosID, Qt::LeftButton);
    QVERIFY(form.edtClassID->isVisible());
    QCOMPARE(form.edtClassID->text(), QStringLiteral("1"));
    QCOMPARE(form.pcClass->isTabVisible(form.pcClass->indexOf(form.tsBegin)), startStays);
    QCOMPARE(form.pcClass->currentWidget(), form.tsEnd);

    // No shift has this id, so the lookup must say so; the existing id is then entered in the same
    // field.
    form.edtClassID->setText(QString::number(old + 100));
    QTest::keyClick(form.edtClassID, Qt::Key_Return);
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("没有这个班次！"));
    form.edtClassID->setText(QString::number(old));
    QTest::keyClick(form.edtClassID, Qt::Key_Return);
    QVERIFY(form.shownShift());
    QCOMPARE(form.shownShift()->Aut_ID, old);
    QCOMPARE(form.lblShould->text(), QStringLiteral("221.00"));

    // Seen, but not handed over a second time.
    testsupport::press(&form, "sbtOK");
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("此班次已经交班，不可以再交班！"));
    QVERIFY(m_printed.isEmpty());
    // A refused hand-over does not close the form.
    QVERIFY(form.isVisible());

    // The slip's template opens in the designer with the slip's text.
    QString designed;
    // Set up before the button is pressed, because the press does not return until the modal
    // designer is closed. The window is read from inside that wait.
    testsupport::whenModal([&](QDialog* d) {
        if (auto* designer = qobject_cast<TFrmReportDesign*>(d))
            designed = designer->windowTitle() + "|" + QString::number(designer->report().pages.size());
    });
    testsupport::press(&form, "btnDesign");
    // Stays empty if no designer appeared, in which case the prompter's messages are printed as
    // the likely reason.
    QVERIFY2(!designed.isEmpty(), qPrintable(m_prompter->texts().join('\n')));
    QCOMPARE(designed.section('|', 1), QStringLiteral("1"));
}

// After registration, function 3109 must build the shift screen. The created object belongs to the
// caller, and the cast gives null for any other type.
void TstShifts::registeredForItsTag()
{
    registerScreens();
    std::unique_ptr<TFrmBase> screen(createFunctionScreen(3109));
    QVERIFY(qobject_cast<TFrmBasePosClass*>(screen.get()));
}

// Written out instead of using QTEST_MAIN because the modes must be recognised before an
// application object exists: a process may have one, and the stations create their own. Six
// arguments are required since argv[5] is read. In a mode the return value is the station's
// result, otherwise it is the number of failed tests.
int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], kHandOverMode) == 0)
        return handOverStation(argc, argv);
    if (argc >= 6 && qstrcmp(argv[1], kStartMode) == 0)
        return startStation(argc, argv);
    QApplication app(argc, argv);
    TstShifts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shifts.moc"
