/*
 * Drives the touch board, its station settings, the settings dialog and the login station through
 * Qt Test, with real widgets and, where tables are needed, a real database. Before a test, init
 * installs fresh services with a scripted prompter. Tests that need a floor then call begin for
 * the catalogue, program folder and operator, seedFloor for a known set of tables, and usually
 * showBoard for a laid-out window. Expected values lean on the numbers in seedFloor, so a change
 * there shifts shares, tabs, cell positions and bill labels. Tests of the settings file or of bare
 * cells skip the database, and cleanup takes down whatever was built.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/UBasePosSet.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseLogin.h"
#include "frontdesk/screens/UMain.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/ProgramFolder.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/PaintRecorder.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace frontdesk;
using core::Db;
using tableservice::TRoomBoard;
using tableservice::TRoomStatus;
using testsupport::TestCatalog;

namespace {

// Fixtures go through here because the station file is GBK. The same bytes are then searched for
// in files the code wrote, which would not match if it had written UTF-8. The converter is looked
// up by name, so the tests with Chinese text need a Qt build that knows GBK.
QByteArray gbk(const QString& s)
{
    QStringEncoder enc("GBK");
    return enc.encode(s);
}

// Returns an empty array both for an empty file and for one that can't be opened. It reads raw
// bytes, with no text mode, so comparisons before and after a write also catch changed line ends.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing truncates an older file. The QFile closes when the function returns, so the
// bytes are on file before the code under test opens it, or before a script written this way is
// run. A failed QVERIFY leaves this helper alone: the calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Asks for the program folder at each call and keeps no copy, because the folder fixture differs
// from test to test. Call it while a fixture is alive.
QString posSetPath()
{
    return QDir(platform::programDir()).filePath(QStringLiteral("PosSet.ini"));
}

// The returned Aut_ID is what addTable stores in TAut_ID; the visible code such as "01" does not
// link the two tables.
qint64 addType(Db& db, const QString& code, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES (:c, :n) RETURNING Aut_ID"),
                     {{":c", code}, {":n", name}});
}

// The display name is the code plus "号" and the guest count is fixed at 4, which is why the board
// is expected to show "A03号" and "4" for A03. Without a bno the bill number is bound as a null
// string, as for a free table.
void addTable(Db& db, const QString& rid, qint64 type, int state, const QString& bno = QString())
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) "
                           "VALUES (:r, :n, :t, :s, :b, 4)"),
            {{":r", rid}, {":n", rid + QStringLiteral("号")}, {":t", type}, {":s", state}, {":b", bno}});
}

// The card number is made from the bill number: B003 becomes KB003, the text that vlX_ID must
// show. The total goes through Money::parse, so "86.5" is stored in the form the program stores
// money. The returned key links the lines added by addLine.
qint64 addBill(Db& db, const QString& bno, const QString& rid, const QString& total)
{
    return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, X_Date, isFinish, MNum, Total) "
                                    "VALUES (:b, :r, :x, :d, 0, 3, :t) RETURNING Aut_ID"),
                     {{":b", bno}, {":r", rid}, {":x", QStringLiteral("K") + bno},
                      {":d", QDateTime(QDate(2024, 5, 1), QTime(12, 30))}, {":t", core::Money::parse(total).toVariant()}});
}

// The link is the Aut_ID of XFMaster, not the bill number. All lines share the dish code C1, so
// lines are told apart by no and name. The amount here is a quantity: 2 and 3 on bill B003 add up
// to the 5 expected in the grid's footer.
void addLine(Db& db, qint64 bill, int no, const QString& name, const QString& amount)
{
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount) VALUES (:k, :no, 'C1', :n, :a)"),
            {{":k", bill}, {":no", no}, {":n", name}, {":a", core::Money::parse(amount).toVariant()}});
}

// The host table fills both R_ID and R_Name. On the strip, code comes back as GR_ID and card as
// TName. A finished party stays in the table with isFinish 1, so the strip has to filter it out.
void addParty(Db& db, const QString& host, const QString& code, const QString& card, int state, const QString& bno,
              bool finished = false)
{
    db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, X_ID, R_Name, iType, BNo, isFinish) "
                           "VALUES (:r, :nr, :x, :n, :s, :b, :f)"),
            {{":r", host}, {":nr", code}, {":x", card}, {":n", host}, {":s", state}, {":b", bno},
             {":f", finished ? 1 : 0}});
}

// A widget of a screen by its name; the test fails when it is missing.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    // qFatal aborts the whole run, not just this test function. In return callers can use the
    // result without a null check, also in places where QVERIFY could not return from the test.
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Keeps the order of the cells, so comparing with a list checks the sorting of the board as well
// as its content.
QStringList codes(const QList<TRoomStatus>& cells)
{
    QStringList out;
    for (const TRoomStatus& c : cells)
        out << c.R_ID;
    return out;
}

} // namespace

// Qt Test calls the private slots in turn, with init and cleanup around each data row, so no state
// passes from one engine's row to the next. The pointers below stay null in tests that never call
// begin. Later members depend on earlier ones: the folder is built from the catalogue's path, and
// m_pub holds a pointer to the catalogue's database.
class TstTouchBoard : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // The program's global state for the test. It is also registered as a raw pointer through
    // setGolPub, so that registration has to be cleared before this object goes.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    // Shared with the installed services. Tests queue answers for file and colour choosers here
    // and afterwards read which messages and colours were offered, so no real dialog waits for a
    // user.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Type keys filled by seedFloor; they are 0 until then.
    qint64 m_hall = 0;
    qint64 m_room = 0;

    // Needs begin first, as it dereferences m_cat.
    Db& db() { return m_cat->db(); }
    void begin(const QString& engine);
    // Hall tables A01 .. A04, private rooms V01, V02; A03 has two open parties and one
    // that paid and left.
    void seedFloor();
    std::unique_ptr<TFrmBaseRoomPos> showBoard();

private slots:
    void init();
    void cleanup();

    void settingsRoundTrip();
    void settingsFromAHandWrittenFile();
    void settingNumbers_data();
    void settingNumbers();
    void refusedSettingsWriteNothing();
    void drawerProgram();
    void clockText();

    void cellLayout_data();
    void cellLayout();
    void touchCellsRedrawWhatTheyShow();

    // Each row names a database engine, and the test body skips the row when that engine is not
    // available. The same holds for the other tests with engineRows.
    void boardForASeededFloor_data() { testsupport::engineRows(); }
    void boardForASeededFloor();
    void otherStationsChangeShowsAfterRefresh_data() { testsupport::engineRows(); }
    void otherStationsChangeShowsAfterRefresh();
    void boardReadsItsStation_data() { testsupport::engineRows(); }
    void boardReadsItsStation();
    void colourEdit_data() { testsupport::engineRows(); }
    void colourEdit();
    void keysGoThroughTheRegistry_data() { testsupport::engineRows(); }
    void keysGoThroughTheRegistry();
    void emptyFloorEndsTheProgram_data() { testsupport::engineRows(); }
    void emptyFloorEndsTheProgram();
    void settingsDialog_data() { testsupport::engineRows(); }
    void settingsDialog();
    void settingsFromTheLoginStation_data() { testsupport::engineRows(); }
    void settingsFromTheLoginStation();
};

// The reset comes before the install, so nothing registered by an earlier test remains beside the
// new prompter.
void TstTouchBoard::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Mesaro, m_prompter);
}

// The order matters. The global pointer is cleared while its object still lives, m_pub goes before
// the database it points to, and the folder goes before the catalogue whose directory it uses.
// Resetting a null pointer does nothing, so this also serves tests that never called begin.
void TstTouchBoard::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
}

// Builds from the bottom up: database, then the program folder over the catalogue's directory,
// then the global state with operator and company. Every test that uses db() or shows a board
// starts here, after its engine check. The operator's name set here is the one expected in
// lblOperator.
void TstTouchBoard::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Mesaro);
    m_pub->setDb(&db());
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("收银员甲");
    m_pub->company = QStringLiteral("本店");
    // The value is in seconds: boardReadsItsStation sets 7 and expects an interval of 7000 ms.
    // With 0 here, the tests call Timer1Timer themselves and count on nothing being read in
    // between.
    m_pub->option.refreshTime = 0;
    core::setGolPub(m_pub.get());
    // Needed before createFunctionScreen can find the board or the settings dialog by tag. It has
    // to follow init, whose reset replaces the services holding the registry.
    frontdesk::registerScreens();
}

// Six tables in two types. Two are in state 1, giving the 33% share, while states 2, 4, 6 and 8
// have one table each, giving 17%; states 3, 5 and 7 have none. Bills exist for B002 and B003
// alone, so B004, B101 and the bills of the parties test a number that leads to no row.
void TstTouchBoard::seedFloor()
{
    // Clears the tables first so that cell positions are known: A01 is cell 0, A03 is cell 2 and
    // V02 is cell 5 throughout the tests.
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    m_hall = addType(db(), QStringLiteral("01"), QStringLiteral("大厅"));
    m_room = addType(db(), QStringLiteral("02"), QStringLiteral("包房"));
    addTable(db(), QStringLiteral("A01"), m_hall, 1);
    addTable(db(), QStringLiteral("A02"), m_hall, 2, QStringLiteral("B002"));
    addTable(db(), QStringLiteral("A03"), m_hall, 4, QStringLiteral("B003"));
    addTable(db(), QStringLiteral("A04"), m_hall, 8, QStringLiteral("B004"));
    addTable(db(), QStringLiteral("V01"), m_room, 6, QStringLiteral("B101"));
    addTable(db(), QStringLiteral("V02"), m_room, 1);
    // A bill with total 0 and no lines. otherStationsChangeShowsAfterRefresh starts from this
    // empty bill and adds the first line from a second connection.
    addBill(db(), QStringLiteral("B002"), QStringLiteral("A02"), QStringLiteral("0"));
    const qint64 b3 = addBill(db(), QStringLiteral("B003"), QStringLiteral("A03"), QStringLiteral("86.5"));
    addLine(db(), b3, 1, QStringLiteral("宫保鸡丁"), QStringLiteral("2"));
    addLine(db(), b3, 2, QStringLiteral("米饭"), QStringLiteral("3"));
    addParty(db(), QStringLiteral("A03"), QStringLiteral("A03-B"), QStringLiteral("K31"), 4, QStringLiteral("B031"));
    addParty(db(), QStringLiteral("A03"), QStringLiteral("A03-C"), QStringLiteral("K32"), 2, QStringLiteral("B032"));
    // Finished, so the strip must show two parties for A03 and not three.
    addParty(db(), QStringLiteral("A03"), QStringLiteral("A03-D"), QStringLiteral("K33"), 6, QStringLiteral("B033"), true);
}

// The fixed size and the pass through the event loop matter: until the pending layout and resize
// events are handled, cell rectangles and splitter sizes don't have the values the tests click on.
// Settings are read on the way, so the station file must be written before this call.
std::unique_ptr<TFrmBaseRoomPos> TstTouchBoard::showBoard()
{
    auto board = std::make_unique<TFrmBaseRoomPos>();
    board->resize(1024, 768);
    board->show();
    QApplication::processEvents();
    return board;
}

// ---------------------------------------------------------------- the station section

void TstTouchBoard::settingsRoundTrip()
{
    // The local fixture is enough here, since the settings functions need a program folder but no
    // database. It must be declared before the first read or write.
    testsupport::ProgramFolderFixture folder;
    PosSettings s;
    s.Area = QStringLiteral("大厅");
    s.title = 3;
    s.MoneyBox = kDrawerProgram;
    s.MoneyBoxFile = QStringLiteral("/opt/钱箱/open drawer");
    s.KMonitor = 5;
    s.KMonitorPort = 2;
    s.ButtonWidth = 120;
    // A size of 0 stands for "not set". It is stored and read back as 0, while stationSizesOf
    // turns it into the default height of 92, as the last check of this test shows.
    s.ButtonHeight = 0;
    s.TypeWidth = 300;
    s.TypeHeight = 60;
    // Gives each key its own colour, so two swapped keys would break the comparison. The first is
    // 0x010203, written as 66051; the twelfth is 0x0C1824, still well inside 24 bits.
    for (int i = 0; i < kColourKeys; ++i)
        s.Panel[i] = 0x010203 * (i + 1);
    s.doubleOpenRoom = true;
    s.WMSale = true;
    s.bsSkinCheckRadioBox10 = true;
    writePosSettings(s);
    QCOMPARE(readPosSettings(), s);

    // The file stays what the other programs of the station read: GBK text, the keys
    // spelt as the dialog writes them, switches as "true"/"false".
    const QByteArray bytes = readFile(posSetPath());
    // Looks at bytes rather than parsed values, because a reader and a writer that share the same
    // mistake in encoding or spelling would still agree with each other.
    QVERIFY(bytes.contains(gbk(QStringLiteral("Area=大厅"))));
    QVERIFY(bytes.contains("Panel1=66051"));
    QVERIFY(bytes.contains("bChuPinMemo=false"));
    QVERIFY(bytes.contains("doubleOpenRoom=true"));
    // The readers of the other screens see the same values.
    QCOMPARE(readStationNumber(QStringLiteral("set"), QStringLiteral("panel1")), 0x010203);
    // The key is asked for in lower case although the dialog's spelling is WMSale: lookups ignore
    // letter case, as does the panel1 lookup above.
    QVERIFY(readStationSwitch(QStringLiteral("set"), QStringLiteral("wmsale")));
    QCOMPARE(stationSizesOf(s), (StationSizes{120, 92, 300, 60}));
}

void TstTouchBoard::settingsFromAHandWrittenFile()
{
    // Each odd entry below has its own expected fallback. ButtonWidth stands in both sections, so
    // a reader that ignored sections could return 55 instead of 110.
    testsupport::ProgramFolderFixture folder;
    // Keys in other letter cases, a section of the counter beside it, a colour that is no
    // number and keys missing altogether.
    writeFile(posSetPath(), gbk(QStringLiteral("[KCset]\r\nButtonWidth=55\r\n"
                                               "[SET]\r\nAREA=包房\r\nbuttonwidth=110\r\nPANEL3=255\r\n"
                                               "panel4=红色\r\nWmSale=true\r\ncblx=TRUE\r\nMONEYBOX=7\r\n"
                                               "bsSkinSplitter1=640\r\nPanel5=-2147483633\r\nPanel6=-2\r\n")));
    const PosSettings s = readPosSettings();
    QCOMPARE(s.Area, QStringLiteral("包房"));
    QCOMPARE(s.ButtonWidth, 110);
    QCOMPARE(s.ButtonHeight, 0);                       // missing
    // Keys count from 1 and the array from 0, so PANEL3 lands in Panel[2].
    QCOMPARE(s.Panel[2], 255);
    QCOMPARE(s.Panel[3], PosSettings::defaultColours()[3]);   // not a number
    QCOMPARE(s.Panel[0], PosSettings::defaultColours()[0]);   // missing
    // -2147483633 is -2147483648 + 15, which as 32 bits is 0x8000000F: the top bit marks a system
    // colour and the low part is its index. -2 is 0xFFFFFFFE, which also has the top bit set but
    // no valid index, so the next check expects the default. A test for the sign alone could not
    // tell the two apart.
    QCOMPARE(s.Panel[4], int(0x8000000F));                    // a system colour: button face
    QCOMPARE(s.Panel[5], PosSettings::defaultColours()[5]);   // negative, but no system colour
    QVERIFY(s.WMSale);
    // The file has "TRUE". Letter case is ignored in keys but counts in values.
    QVERIFY(!s.CBLX);                                  // only "true" is on
    QVERIFY(!s.bChuPinMemo);                           // missing
    // A MoneyBox of 7 falls back to 0, the choice without a drawer, instead of being kept or
    // clamped to the nearest one.
    QCOMPARE(s.MoneyBox, 0);                           // no such choice
    QCOMPARE(s.title, 1);                              // missing: the second theme, as the main window
    QVERIFY(s.MoneyBoxFile.isEmpty());

    const TouchBoardSettings b = readTouchBoardSettings();
    QCOMPARE(b.area, QStringLiteral("包房"));
    // Order is button width, button height, type width, type height. Just the first is in the
    // file; the others take their defaults of 92, 93 and 92.
    QCOMPARE(b.sizes, (StationSizes{110, 92, 93, 92}));
    // bsSkinSplitter1 is read by the board's settings but is no field compared in PosSettings, so
    // a save from the dialog has to leave it alone; the checks after writing prove it.
    QCOMPARE(b.boardWidth, std::optional<int>(640));
    QVERIFY(b.takeout);

    // Writing keeps the counter's section and the keys' own spelling in the file.
    writePosSettings(s);
    platform::IniFile ini(posSetPath());
    QCOMPARE(ini.readString(QStringLiteral("KCset"), QStringLiteral("ButtonWidth")), QStringLiteral("55"));
    QCOMPARE(ini.readString(QStringLiteral("set"), QStringLiteral("bsSkinSplitter1")), QStringLiteral("640"));
    // The second read covers values that were corrected on the first: the unreadable colour now
    // comes back as a written default, and the system colour survives being written as a negative
    // number.
    QCOMPARE(readPosSettings(), s);
}

void TstTouchBoard::settingNumbers_data()
{
    QTest::addColumn<QString>("text");
    // -1 can mark a refusal because the accepted range starts at 0.
    QTest::addColumn<int>("expected");   // -1: refused
    QTest::newRow("number") << "93" << 93;
    QTest::newRow("spaces around") << " 95 " << 95;
    QTest::newRow("zero") << "0" << 0;
    // The limits are inclusive: 300 passes and 301 below is refused.
    QTest::newRow("top") << "300" << 300;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("decimal") << "12.5" << -1;
    QTest::newRow("above") << "301" << -1;
    QTest::newRow("negative") << "-1" << -1;
    // These are digits in Unicode, so a check by character class would let them through. They must
    // be refused like letters.
    QTest::newRow("full-width digits") << QStringLiteral("９３") << -1;
}

void TstTouchBoard::settingNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    if (expected >= 0) {
        QCOMPARE(parseSettingNumber(QStringLiteral("出品按钮宽度"), text, 0, kSizeMax), expected);
        return;
    }
    // A refusal must be a UserError whose text names the field and the upper limit, so the person
    // at the station knows what to correct. Any other exception type leaves the function and fails
    // the row.
    try {
        parseSettingNumber(QStringLiteral("出品按钮宽度"), text, 0, kSizeMax);
        QFAIL("accepted");
    } catch (const core::UserError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("出品按钮宽度")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("300")), qPrintable(e.text()));
    }
}

void TstTouchBoard::refusedSettingsWriteNothing()
{
    testsupport::ProgramFolderFixture folder;
    const QByteArray before = gbk(QStringLiteral("[set]\r\nArea=大厅\r\nButtonWidth=90\r\n"));
    writeFile(posSetPath(), before);
    // Starts from valid settings, and each wrong field is put right before the next is tried, so
    // every exception has a single cause. The changed Area stays in place throughout: if any of
    // the four attempts wrote even part of the settings, the final byte comparison would show it.
    PosSettings bad = readPosSettings();
    bad.Area = QStringLiteral("包房");
    bad.TypeHeight = 999;
    QVERIFY_THROWS_EXCEPTION(core::UserError, writePosSettings(bad));
    bad.TypeHeight = 0;
    bad.MoneyBoxFile = QStringLiteral("drawer.sh");      // not made absolute
    QVERIFY_THROWS_EXCEPTION(core::UserError, writePosSettings(bad));
    bad.MoneyBoxFile.clear();
    bad.KMonitor = 8;
    QVERIFY_THROWS_EXCEPTION(core::UserError, writePosSettings(bad));
    bad.KMonitor = 0;
    // One more than 0xFFFFFF, the largest plain colour, and without the top bit that marks a
    // system colour.
    bad.Panel[0] = 0x1000000;                            // past white and no system colour
    QVERIFY_THROWS_EXCEPTION(core::UserError, writePosSettings(bad));
    QCOMPARE(readFile(posSetPath()), before);
}

// Covers the path from the text entered to the started process: drawerProgramPath makes a relative
// name absolute against the program folder, and openStationDrawer then runs that one file.
void TstTouchBoard::drawerProgram()
{
    testsupport::ProgramFolderFixture folder;
    const QString dir = folder.path();
    QCOMPARE(drawerProgramPath(QString()), QString());
    // The relative path is joined to the program folder and tidied, so "tools/../drawer" ends
    // directly in the folder although no tools directory exists.
    QCOMPARE(drawerProgramPath(QStringLiteral("tools/../drawer")), QDir(dir).filePath(QStringLiteral("drawer")));
    QCOMPARE(drawerProgramPath(QStringLiteral("/usr/local/bin/kick")), QStringLiteral("/usr/local/bin/kick"));

    // A program whose name a shell would split and run twice: it runs once, as one file.
    const QString name = QStringLiteral("open drawer;touch pwned");
    const QString program = QDir(dir).filePath(name);
    // The script leaves a file named "opened" in the fixture folder as proof that it ran. It is a
    // shell script with a Unix first line, so this part needs a system with /bin/sh.
    writeFile(program, QStringLiteral("#!/bin/sh\necho opened > \"%1/opened\"\n").arg(dir).toUtf8());
    // A freshly written file has no execute permission, and without it the program could not be
    // started directly.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PosSettings s;
    s.MoneyBox = kDrawerProgram;
    s.MoneyBoxFile = drawerProgramPath(name);
    QVERIFY(QFileInfo(s.MoneyBoxFile).isAbsolute());
    openStationDrawer(s);
    // The program runs as a separate process, so its file may appear some time after the call
    // returns. The check polls for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(dir).filePath(QStringLiteral("opened"))), 5000);
    // Through a shell, the part after the semicolon would create "pwned" in the process's working
    // directory. That could be the program folder or the test's own directory, so both are
    // checked.
    QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));

    // A file written by hand with a bare name is not looked up on PATH.
    s.MoneyBoxFile = QStringLiteral("sh");
    // "sh" does exist on a normal PATH, so the exception comes from the path not being absolute
    // and not from a program that can't be found.
    QVERIFY_THROWS_EXCEPTION(core::UserError, openStationDrawer(s));
    // No drawer, or no program chosen: nothing happens.
    s.MoneyBoxFile.clear();
    openStationDrawer(s);
    // A chosen program has no effect while the drawer choice is 0; the choice decides first. These
    // last calls pass by returning without an exception.
    s.MoneyBox = 0;
    s.MoneyBoxFile = program;
    openStationDrawer(s);
}

void TstTouchBoard::clockText()
{
    // Month, day, hour, minute and second each have one digit here, so the expected text shows the
    // zero padding of every part.
    QCOMPARE(boardClockText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2))), QStringLiteral("2024年03月07日 09:05:02"));
    QCOMPARE(stateCaption(1), QStringLiteral("空台"));
    QCOMPARE(stateCaption(5), QStringLiteral("菜上齐"));
    QCOMPARE(stateCaption(8), QStringLiteral("买单"));
}

// ---------------------------------------------------------------- the cells

void TstTouchBoard::cellLayout_data()
{
    // Columns are the width divided by the cell width, rounded down, with 95 for the board and 192
    // for the strip; rows are the cells divided by the columns, rounded up. On 380 there are 4
    // columns, and 23 cells need 6 rows. Columns count what fits, not what is filled: three
    // parties on 800 still give 4 columns. Below one cell's width both are 0.
    QTest::addColumn<bool>("strip");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("board 94 wide: nothing fits") << false << 94 << 5 << 0 << 0;
    QTest::newRow("board 95 wide") << false << 95 << 5 << 1 << 5;
    QTest::newRow("23 tables on 380") << false << 380 << 23 << 4 << 6;
    QTest::newRow("strip narrower than a party") << true << 191 << 3 << 0 << 0;
    QTest::newRow("strip of one party's width") << true << 192 << 3 << 1 << 3;
    QTest::newRow("strip 400: two a row") << true << 400 << 3 << 2 << 2;
    QTest::newRow("strip 800: one row") << true << 800 << 3 << 4 << 1;
    QTest::newRow("strip 1024, four parties") << true << 1024 << 4 << 5 << 1;
}

void TstTouchBoard::cellLayout()
{
    QFETCH(bool, strip);
    QFETCH(int, width);
    QFETCH(int, cells);
    QFETCH(int, columns);
    QFETCH(int, rows);
    TFrmBaseRoomPos form;
    TRoomBoard* board = strip ? form.sharedBoard() : form.board();
    // Taken out of the form, the board keeps the exact width set below instead of the one a layout
    // would give it. It then belongs to this test, which deletes it at the end.
    board->setParent(nullptr);
    // A scroll bar or a frame would take pixels from the viewport, and the limits in the data
    // table are exact to one pixel. The check of the viewport's width guards this assumption.
    board->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    board->setFrameShape(QFrame::NoFrame);
    board->resize(width, 300);
    board->show();
    QApplication::processEvents();
    QCOMPARE(board->viewport()->width(), width);
    QList<TRoomStatus> list;
    for (int i = 0; i < cells; ++i) {
        TRoomStatus c;
        c.R_ID = QStringLiteral("T%1").arg(i);
        // Cycles through states 1 to 8, so no cell has a state outside the known range.
        c.iType = 1 + i % 8;
        list << c;
    }
    board->setCells(list);
    QCOMPARE(board->columnCount(), columns);
    QCOMPARE(board->rowCount(), rows);
    if (columns > 0) {
        // Every cell lies wholly inside the width and is found where it is drawn.
        for (int i = 0; i < cells; ++i) {
            // QRect::right() is the last pixel inside, left + width - 1. A single cell on a board
            // 95 wide therefore ends at 94 and still passes.
            QVERIFY(board->cellRect(i).right() < width);
            QCOMPARE(board->indexAt(board->cellRect(i).center()), i);
        }
        QCOMPARE(board->cellRect(0).size(), QSize(strip ? 192 : 95, 74));
    }
    delete board;
}

// The touch cells show the guests and the table's name, which the back office's cells do
// not: a change of either must not be painted from a stale picture.
void TstTouchBoard::touchCellsRedrawWhatTheyShow()
{
    // Sets cells directly on a detached board, so the database plays no part and a difference
    // between pictures can come from the cell's data alone.
    TFrmBaseRoomPos form;
    TRoomBoard* board = form.board();
    board->setParent(nullptr);
    board->resize(300, 200);
    board->show();
    TRoomStatus c;
    c.R_ID = QStringLiteral("A01");
    c.TName = QStringLiteral("大厅");
    c.TZContent = QStringLiteral("一号");
    c.MNum = QStringLiteral("4");
    c.iType = 2;
    board->setCells({c});
    // Paints the cell's area into an image at each call, after whatever setCells has changed.
    auto picture = [&] { return board->viewport()->grab(board->cellRect(0)).toImage(); };
    const QImage first = picture();
    // Each entry changes one field on a fresh copy of c. A field left out of the comparison that
    // decides whether a cell's picture can be reused would leave the old image and fail its own
    // entry.
    for (auto change : std::initializer_list<std::function<void(TRoomStatus&)>>{
             [](TRoomStatus& t) { t.MNum = QStringLiteral("6"); },
             [](TRoomStatus& t) { t.TZContent = QStringLiteral("二号"); },
             [](TRoomStatus& t) { t.isGroup = true; }}) {
        TRoomStatus changed = c;
        change(changed);
        board->setCells({changed});
        QVERIFY(picture() != first);
        // Going back must give exactly the first picture. This shows that the difference came from
        // the changed field and that no leftover of the changed picture is reused.
        board->setCells({c});
        QCOMPARE(picture(), first);
    }
    delete board;
}

// ---------------------------------------------------------------- the board

void TstTouchBoard::boardForASeededFloor()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    // From here the test is one continuous session with a single board, and the steps build on
    // each other: the selection and filter left by one step are the starting point of the next.
    begin(engine);
    seedFloor();

    auto board = showBoard();
    QCOMPARE(codes(board->board()->cells()),
             (QStringList{"A01", "A02", "A03", "A04", "V01", "V02"}));
    const TRoomStatus* a03 = board->board()->cell(2);
    QCOMPARE(a03->TName, QStringLiteral("大厅"));
    QCOMPARE(a03->MNum, QStringLiteral("4"));
    // The tab for all tables plus one for each seeded type, in the order 全部, 大厅, 包房.
    QCOMPARE(W<QTabBar>(board.get(), "tabType")->count(), 3);
    QCOMPARE(W<QTabBar>(board.get(), "tabType")->tabText(1), QStringLiteral("大厅"));
    // Two of six tables are free: 33%; one ordered: 17%; none reserved.
    QCOMPARE(board->legendPanel(1)->share(), QStringLiteral("33%"));
    // Legend panels are numbered by state. Shares are rounded to whole percents: 1 of 6 is 16.7
    // and shows as 17. A state without tables shows a bare "%" rather than "0%".
    QCOMPARE(board->legendPanel(4)->share(), QStringLiteral("17%"));
    QCOMPARE(board->legendPanel(3)->share(), QStringLiteral("%"));
    QCOMPARE(W<QLabel>(board.get(), "lblOperator")->text(), QStringLiteral("操作员: 收银员甲"));
    QVERIFY(!W<QWidget>(board.get(), "pnlTakeout")->isVisibleTo(board.get()));

    // A table with open parties: its details, its bill and the strip of the two still open.
    board->board()->setFocus();
    // The click goes to the viewport because cellRect gives viewport coordinates. This one click
    // has to fill the detail labels, the bill grid and the strip of parties.
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(2).center());
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A03"));
    QCOMPARE(W<QLabel>(board.get(), "vlR_ID")->text(), QStringLiteral("A03"));
    QCOMPARE(W<QLabel>(board.get(), "vlTZContent")->text(), QStringLiteral("A03号"));
    QCOMPARE(W<QLabel>(board.get(), "vlTName")->text(), QStringLiteral("大厅"));
    QCOMPARE(W<QLabel>(board.get(), "vlX_ID")->text(), QStringLiteral("KB003"));
    QCOMPARE(W<QLabel>(board.get(), "vlTotal")->text(), QStringLiteral("86.50"));
    QCOMPARE(W<core::DataGrid>(board.get(), "grdDetail")->model()->rowCount(), 2);
    QCOMPARE(W<core::DataGrid>(board.get(), "grdDetail")->footerText(QStringLiteral("Amount")), QStringLiteral("5"));
    QVERIFY(W<QWidget>(board.get(), "gbShared")->isVisibleTo(board.get()));
    const QList<TRoomStatus> parties = board->sharedBoard()->cells();
    QCOMPARE(parties.size(), 2);
    QCOMPARE(parties[0].GR_ID, QStringLiteral("A03-B"));
    QCOMPARE(parties[0].TName, QStringLiteral("K31"));
    QCOMPARE(parties[1].iType, 2);

    // A party chosen shows its own bill; the board keeps the host selected.
    QTest::mouseClick(board->sharedBoard()->viewport(), Qt::LeftButton, {},
                      board->sharedBoard()->cellRect(1).center());
    QCOMPARE(board->selectedSharedCell()->BNo, QStringLiteral("B032"));
    QVERIFY(board->sharedFocused());
    // The label must be emptied, not left at KB003 from the host table, or one party's details
    // would stand beside another's bill.
    QCOMPARE(W<QLabel>(board.get(), "vlX_ID")->text(), QString());   // B032 has no bill row yet
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A03"));

    // A table without parties hides the strip; a blank place keeps the table chosen.
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(0).center());
    QVERIFY(!W<QWidget>(board.get(), "gbShared")->isVisibleTo(board.get()));
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A01"));
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(20).center());
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A01"));

    // "买单" in the legend leaves only the table in state 8; "全部" brings the floor back.
    QTest::mouseClick(board->legendPanel(8), Qt::LeftButton);
    QCOMPARE(codes(board->board()->cells()), QStringList{"A04"});
    // If the share were counted over the filtered list, which now holds A04 alone, state 1 would
    // show no number at all.
    QCOMPARE(board->legendPanel(1)->share(), QStringLiteral("33%"));   // still over the floor
    QTest::mouseClick(W<QTabBar>(board.get(), "tabType"), Qt::LeftButton, {}, W<QTabBar>(board.get(), "tabType")->tabRect(0).center());
    QCOMPARE(board->board()->count(), 6);
    // A type tab replaces the state filter and shows that type's tables.
    QTest::mouseClick(board->legendPanel(1), Qt::LeftButton);
    QCOMPARE(codes(board->board()->cells()), (QStringList{"A01", "V02"}));
    QTest::mouseClick(W<QTabBar>(board.get(), "tabType"), Qt::LeftButton, {}, W<QTabBar>(board.get(), "tabType")->tabRect(2).center());
    // V01 is in state 6, so its presence proves that the filter on state 1 is gone and not merely
    // combined with the type.
    QCOMPARE(codes(board->board()->cells()), (QStringList{"V01", "V02"}));
    QCOMPARE(board->filter().kind, tableservice::BoardFilter::Kind::RoomType);

    // "注销" goes back to the login station.
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtLogout"), Qt::LeftButton);
    QVERIFY(!board->isVisible());
    // Logging out must end with Rejected, unlike the empty floor, which ends with
    // kEndProgramResult.
    QCOMPARE(board->result(), int(QDialog::Rejected));
}

void TstTouchBoard::otherStationsChangeShowsAfterRefresh()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    auto board = showBoard();
    // Cell 1 is A02, whose bill has no lines yet. Selecting it first lets the refresh prove that
    // the chosen table's details are read again along with the cells.
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(1).center());
    QCOMPARE(board->selectedCell()->iType, 2);
    auto* detail = W<core::DataGrid>(board.get(), "grdDetail");
    QCOMPARE(detail->model()->rowCount(), 0);

    // Another station orders at A02 and opens A01.
    std::unique_ptr<Db> other = m_cat->openAnother();
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 4 WHERE R_ID = 'A02'"));
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'B001' WHERE R_ID = 'A01'"));
    addParty(*other, QStringLiteral("A02"), QStringLiteral("A02-B"), QStringLiteral("K21"), 2, QStringLiteral("B021"));
    addLine(*other, other->scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = 'B002'")).toLongLong(), 1,
            QStringLiteral("米饭"), QStringLiteral("2"));
    other->exec(QStringLiteral("UPDATE XFMaster SET Total = 6 WHERE BNo = 'B002'"));
    QCOMPARE(board->board()->cell(1)->iType, 2);   // nothing read yet

    board->Timer1Timer();
    // Timer1Timer does its work before it returns, so the results can be compared at once without
    // running the event loop.
    QCOMPARE(detail->model()->rowCount(), 1);
    QCOMPARE(W<QLabel>(board.get(), "vlTotal")->text(), QStringLiteral("6.00"));
    QCOMPARE(board->board()->cell(0)->iType, 2);
    QCOMPARE(board->board()->cell(0)->BNo, QStringLiteral("B001"));
    QCOMPARE(board->board()->cell(1)->iType, 4);
    // The chosen cell is chosen again, with what it holds now.
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A02"));
    QCOMPARE(board->selectedCell()->iType, 4);
    QVERIFY(W<QWidget>(board.get(), "gbShared")->isVisibleTo(board.get()));
    QCOMPARE(board->sharedBoard()->count(), 1);
    // With A01 opened, V02 is the one free table left: 1 of 6, down from 33%.
    QCOMPARE(board->legendPanel(1)->share(), QStringLiteral("17%"));

    // A tick that finds nothing changed paints nothing again: no cell, party or line.
    auto* left = W<QTabWidget>(board.get(), "pcLeft");
    // Brings the page with the bill grid to the front. A hidden grid receives no paint events, and
    // then its silence would prove nothing.
    QTest::mouseClick(left->tabBar(), Qt::LeftButton, {}, left->tabBar()->tabRect(1).center());
    QVERIFY(detail->isVisible());
    testsupport::PaintRecorder paints{board->board()->viewport(), board->sharedBoard()->viewport(),
                                      detail->view()->viewport()};
    // Pending paints from the page change have to be finished before the tick. After it, flush
    // delivers whatever the tick asked for, so a repaint that was merely queued is counted too.
    paints.settle();
    board->Timer1Timer();
    paints.flush();
    QVERIFY(paints.paintedNothing());

    // A table removed meanwhile: the remembered place is past the end and nothing is chosen.
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(5).center());
    other->exec(QStringLiteral("DELETE FROM B_CRoom WHERE R_ID = 'V02'"));
    board->RefreshBoard();
    QCOMPARE(board->board()->count(), 5);
    QVERIFY(board->selectedCell() == nullptr);

    // A change signalled on this station shows without waiting for the timer.
    db().exec(QStringLiteral("UPDATE B_CRoom SET iType = 5 WHERE R_ID = 'A03'"));
    core::BoardNotifier::instance().tableChanged(QStringLiteral("A03"));
    core::BoardNotifier::instance().flush();
    QTRY_COMPARE(board->board()->cell(2)->iType, 5);
}

void TstTouchBoard::boardReadsItsStation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // Options and the station file are set before the board is shown, since it takes them over
    // while showing. Keys are spelt in mixed case on purpose.
    m_pub->option.refreshTime = 7;
    m_pub->option.ShowIcon = true;
    writeFile(posSetPath(), gbk(QStringLiteral("[set]\r\narea=包房\r\nButtonWidth=0\r\nButtonHeight=120\r\n"
                                               "TYPEWIDTH=80\r\nWMSale=true\r\nbsSkinSplitter1=400\r\n")));
    {
        auto board = showBoard();
        QCOMPARE(W<QTabBar>(board.get(), "tabType")->tabText(W<QTabBar>(board.get(), "tabType")->currentIndex()), QStringLiteral("包房"));
        QCOMPARE(codes(board->board()->cells()), (QStringList{"V01", "V02"}));
        QVERIFY(W<QWidget>(board.get(), "pnlTakeout")->isVisibleTo(board.get()));
        // Index 1 of the splitter is the board's pane. value() gives 0 when there is no such pane,
        // so a wrong layout fails the comparison instead of reading past the list.
        QCOMPARE(W<QSplitter>(board.get(), "bsSkinSplitter1")->sizes().value(1), 400);
        QCOMPARE(board->refreshTimer()->interval(), 7000);
        QVERIFY(board->refreshTimer()->isActive());
        QVERIFY(board->board()->cellStyle().showIcon);
        QCOMPARE(m_pub->stationArea, QStringLiteral("包房"));
        // The file has 0 for this size and nothing at all for the type height below: both cases
        // end in the defaults, 93 for widths and 92 for heights.
        QCOMPARE(m_pub->stationButtonWidth, 93);
        QCOMPARE(m_pub->stationButtonHeight, 120);
        QCOMPARE(m_pub->stationTypeWidth, 80);
        QCOMPARE(m_pub->stationTypeHeight, 92);
        QVERIFY(W<QLabel>(board.get(), "lblClock")->text().contains(QStringLiteral("年")));

        // Moving the divider keeps the board pane's width for the next show.
        W<QSplitter>(board.get(), "bsSkinSplitter1")->setSizes({1024 - 450, 450});
        // QSplitter may adjust the requested sizes to the panes' minimum widths. The checks
        // therefore use the width it really has instead of assuming 450.
        QVERIFY(W<QSplitter>(board.get(), "bsSkinSplitter1")->sizes().value(1) != 400);
        // setSizes does not send the splitter's moved signal, which comes from dragging the
        // handle, so the handler is called by hand. The file is read after both this call and the
        // close.
        board->splitterMoved();
        board->reject();
        QCOMPARE(readTouchBoardSettings().boardWidth, std::optional<int>(W<QSplitter>(board.get(), "bsSkinSplitter1")->sizes().value(1)));
    }

    // An area no tab has: every table, no filter. Practice mode blinks its name instead of
    // the clock.
    WriteIniValue(QStringLiteral("PosSet"), QStringLiteral("set"), QStringLiteral("Area"), QStringLiteral("露台"));
    // Set after the first board is gone and before the second is shown, so the new board starts in
    // practice mode.
    m_pub->isPractice = true;
    auto board = showBoard();
    QCOMPARE(board->board()->count(), 6);
    QCOMPARE(board->filter().kind, tableservice::BoardFilter::Kind::All);
    QCOMPARE(W<QLabel>(board.get(), "lblClock")->text(), QStringLiteral("练习模式"));
    // The visible or hidden phase at this moment is not fixed, so it is noted first and one tick
    // must turn it over.
    const bool shown = W<QLabel>(board.get(), "lblClock")->isVisibleTo(board.get());
    board->ClockTimer();
    QCOMPARE(W<QLabel>(board.get(), "lblClock")->isVisibleTo(board.get()), !shown);
}

void TstTouchBoard::colourEdit()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    auto board = showBoard();
    // The colour array counts from 0, so state 4 is at index 3. The mask removes the alpha byte
    // that rgb() sets to 0xFF, leaving the 0xRRGGBB form in which the prompter records colours.
    const quint32 before = board->board()->cellStyle().colors[3].rgb() & 0xFFFFFF;
    m_prompter->queueColor(0x123456);
    QTest::mouseDClick(board->legendPanel(4), Qt::LeftButton);
    QCOMPARE(m_prompter->colorsOffered, QList<quint32>{before});   // the chooser starts from the state's colour
    // The chooser works with red in the high byte, the database with red in the low byte: 0x123456
    // is stored as 0x563412. The two checks below expect red 0x12 again on the board and on the
    // strip, so the conversion has to work in both directions.
    QCOMPARE(db().scalar(QStringLiteral("SELECT UColor FROM RoomColor WHERE PName = 'P4'")).toInt(), 0x563412);
    QCOMPARE(board->board()->cellStyle().colors[3], QColor(0x12, 0x34, 0x56));
    QCOMPARE(board->sharedBoard()->cellStyle().colors[3], QColor(0x12, 0x34, 0x56));
    // A cancelled chooser changes nothing.
    m_prompter->queueCancelColor();
    QTest::mouseDClick(board->legendPanel(4), Qt::LeftButton);
    QCOMPARE(db().scalar(QStringLiteral("SELECT UColor FROM RoomColor WHERE PName = 'P4'")).toInt(), 0x563412);
}

namespace {

// One opened screen: the tag under which it was opened and the table data it received.
struct Visit
{
    int tag;
    tableservice::TableVisit visit;
};

// Takes the place of the real order, open, checkout and sold-out screens. The second base class is
// how the board hands over the table, through setVisit before the screen is shown. FormShow then
// records both and the screen closes itself, so a blocking exec returns without anyone clicking.
class FakeScreen : public core::TFrmBase, public tableservice::TableVisitScreen
{
public:
    // The log is borrowed and has to outlive the screen; in the test it is a local list declared
    // before the screens are registered.
    explicit FakeScreen(QList<Visit>* log) : m_log(log) {}
    void setVisit(const tableservice::TableVisit& v) override { m_visit = v; }

protected:
    void FormShow() override
    {
        m_log->append({functionTag(), m_visit});
        // Accepting is put off until the event loop runs, so the show completes first and the
        // dialog closes from within its own exec.
        QTimer::singleShot(0, this, [this] { accept(); });
    }

private:
    QList<Visit>* m_log;
    tableservice::TableVisit m_visit;
};

} // namespace

void TstTouchBoard::keysGoThroughTheRegistry()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // Switches on the take-away panel, which is hidden by default. Without it sbtTakeout could not
    // be clicked later in this test.
    WriteIniValue(QStringLiteral("PosSet"), QStringLiteral("set"), QStringLiteral("WMSale"), QStringLiteral("true"));
    auto board = showBoard();
    // The keys act on the selected table, so A03 with bill B003 is chosen before any of them is
    // pressed.
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(2).center());

    // Nothing registered: the keys open nothing and say nothing. The screens that have
    // landed are taken off first; "开台" and "外卖" are left out, as they ask the kind of
    // opening or open the ordering bill before any registry lookup.
    for (int tag : {kPosOrderScreen, kPosOpenScreen, kPosCheckoutScreen, kPosSoldOutScreen})
        core::services().functions.remove(tag);
    for (const char* key : {"sbtGath", "sbtSoldOut"})
        QTest::mouseClick(W<QPushButton>(board.get(), key), Qt::LeftButton);
    QVERIFY(m_prompter->texts().isEmpty());
    QVERIFY(board->isVisible());

    // Declared before the factories that capture it by reference. The sequence below must give one
    // entry a step: checkout key, double click on an ordered table, open key, sold-out key,
    // take-away key.
    QList<Visit> log;
    for (int tag : {kPosOrderScreen, kPosOpenScreen, kPosCheckoutScreen, kPosSoldOutScreen})
        core::registerFunction(tag, [&log] { return new FakeScreen(&log); });
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtGath"), Qt::LeftButton);
    QTest::mouseDClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(2).center());
    // Moves the focus to the first party on the strip, so the open key that follows must pass on
    // bill B031 and not the host's B003.
    QTest::mouseClick(board->sharedBoard()->viewport(), Qt::LeftButton, {}, board->sharedBoard()->cellRect(0).center());
    // An ordered table asks for the kind of opening first.
    testsupport::whenModal([](QDialog* d) { QTest::mouseClick(W<QPushButton>(d, "sbtOpenExisting"), Qt::LeftButton); });
    // This click blocks while the dialog for the kind of opening is shown, which is why the answer
    // had to be arranged before it.
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtOpen"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtSoldOut"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtTakeout"), Qt::LeftButton);
    QCOMPARE(log.size(), 5);
    QCOMPARE(log[0].tag, kPosCheckoutScreen);
    QCOMPARE(log[0].visit.R_ID, QStringLiteral("A03"));
    QCOMPARE(log[0].visit.BNo, QStringLiteral("B003"));
    QCOMPARE(log[1].tag, kPosOrderScreen);
    QCOMPARE(log[2].tag, kPosOpenScreen);
    QCOMPARE(log[2].visit.BNo, QStringLiteral("B031"));   // the party the strip holds
    QVERIFY(!log[2].visit.shared);
    QCOMPARE(log[3].tag, kPosSoldOutScreen);
    // Take-away has no table, so the visit carries a fixed text in place of the code and a bill
    // number of zeros, whatever table is selected.
    QCOMPARE(log[4].visit.R_ID, QStringLiteral("[外卖]"));
    QCOMPARE(log[4].visit.BNo, QStringLiteral("000000"));

    // The scroll keys move the board by a row of cells.
    W<QSplitter>(board.get(), "bsSkinSplitter1")->setSizes({1024 - 200, 200});
    // Lets the narrower pane take effect before the cells are tripled. At 200 pixels there is room
    // for two columns at most, so 18 cells need at least nine rows of 74 pixels, more than 600 in
    // all.
    QApplication::processEvents();
    board->board()->setCells(board->board()->cells() + board->board()->cells() + board->board()->cells());
    QScrollBar* bar = board->board()->verticalScrollBar();
    // The range must exceed one row, or the bar would stop early and the step of 74 could not be
    // seen in full.
    QVERIFY(bar->maximum() > 74);
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtDown"), Qt::LeftButton);
    QCOMPARE(bar->value(), 74);
    QTest::mouseClick(W<QPushButton>(board.get(), "sbtUp"), Qt::LeftButton);
    QCOMPARE(bar->value(), 0);
}

void TstTouchBoard::emptyFloorEndsTheProgram()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    std::unique_ptr<core::TFrmBase> board(core::createFunctionScreen(kTouchBoardScreen));
    QVERIFY(board);
    // exec returns by itself: nothing in the test closes the board, so it has to notice the empty
    // floor while opening. The result code tells the caller to end the program instead of going
    // back to the login.
    QCOMPARE(board->exec(), kEndProgramResult);
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("没有房台信息，请在后台完善基本信息！")});

    // From the login station: a card login opens the board, and the station ends.
    writeFile(posSetPath(), "[set]\r\npanel1=0\r\npanel2=0\r\n");
    // The card number C9 is what gets entered below, and no password is typed on this way in.
    // PosRight is 1 so that the login leads on to the board.
    db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight, ReadCard) "
                             "VALUES ('E01', '员工', 2, :pwd, 1, 'C9')"),
              {{":pwd", testsupport::fixtureHash(QStringLiteral("pw"))}});
    TFrmMainPOS station(StationParams::mesaro());
    int terminated = 0;
    // Replaces the real program end with a counter. The test can then check that it was asked for
    // exactly once, and the test process goes on.
    station.terminate = [&] { ++terminated; };
    TestCatalog* cat = m_cat.get();
    // Gives the station its own connection to the same catalogue, so it sees the user and the
    // empty floor set up above. The station is a local object and is gone before cleanup releases
    // the catalogue.
    station.connectDatabase = [cat](core::TDM& dm) {
        dm.DBCon = cat->openAnother();
        return true;
    };
    QVERIFY(station.Start());
    station.Edit1Enter(QStringLiteral("C9"));
    QVERIFY(station.ended());
    QCOMPARE(terminated, 1);
}

void TstTouchBoard::settingsDialog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    writeFile(posSetPath(), gbk(QStringLiteral("[set]\r\nArea=大厅\r\nMoneyBox=1\r\nMoneyBoxFile=/opt/kick\r\n"
                                               "ButtonWidth=100\r\nPanel3=255\r\nRoomNo=true\r\n")));
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(kStationSettingsScreen));
    // The registry hands out the base type. The cast checks that the right dialog is registered
    // and gives access to colour().
    auto* dlg = qobject_cast<TFrmBasePosSet*>(screen.get());
    QVERIFY(dlg);
    dlg->show();
    QApplication::processEvents();
    auto* area = dlg->findChild<QComboBox*>(QStringLiteral("cbArea"));
    QCOMPARE(area->currentText(), QStringLiteral("大厅"));
    QCOMPARE(area->count(), 3);   // empty, 大厅, 包房
    QCOMPARE(dlg->findChild<QSpinBox*>(QStringLiteral("seButtonWidth"))->value(), 100);
    QCOMPARE(dlg->colour(2), 255);
    QVERIFY(dlg->findChild<QCheckBox*>(QStringLiteral("cbxRoomNo"))->isChecked());
    QVERIFY(!dlg->findChild<QCheckBox*>(QStringLiteral("cbxbChuPinMemo"))->isChecked());

    // The drawer program's field shows only for "外部程序", and keeps its text while hidden.
    auto* drawer = dlg->findChild<QComboBox*>(QStringLiteral("cbMoneyBox"));
    auto* path = dlg->findChild<QLineEdit*>(QStringLiteral("edMoneyBoxFile"));
    // isHidden asks about the field itself. isVisible would also depend on its parents, for
    // instance on which page is in front.
    QVERIFY(path->isHidden());
    drawer->setCurrentIndex(kDrawerProgram);
    QVERIFY(!path->isHidden());
    QVERIFY(!dlg->findChild<QPushButton*>(QStringLiteral("sbtFile"))->isHidden());
    m_prompter->queueFile(QStringLiteral("drawers/kick"));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("sbtFile")), Qt::LeftButton);
    // The prompter returned a relative path, and the field must show it made absolute against the
    // program folder. That is the form writePosSettings accepts, as refusedSettingsWriteNothing
    // shows.
    QCOMPARE(path->text(), QDir(m_cat->programDir()).filePath(QStringLiteral("drawers/kick")));

    // Blue in the chooser's order is 0x0000FF; the dialog holds it with red in the low byte, so it
    // becomes 0xFF0000. Panel12 is index 11.
    m_prompter->queueColor(0x0000FF);
    QTest::mouseDClick(dlg->findChild<QLabel*>(QStringLiteral("Panel12")), Qt::LeftButton);
    QCOMPARE(dlg->colour(11), 0xFF0000);
    area->setCurrentIndex(area->findText(QStringLiteral("包房")));
    dlg->findChild<QCheckBox*>(QStringLiteral("cbxCBLX"))->setChecked(true);

    // A size field emptied is refused by name and nothing is written.
    const QByteArray before = readFile(posSetPath());
    auto* height = dlg->findChild<QSpinBox*>(QStringLiteral("seTypeHeight"));
    // A spin box can't be given an empty value through its interface, so the text is deleted in
    // its inner line edit, as a user would do it.
    QLineEdit* heightText = height->findChild<QLineEdit*>();
    heightText->selectAll();
    QTest::keyClick(heightText, Qt::Key_Delete);
    QCOMPARE(height->cleanText(), QString());
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    QVERIFY2(m_prompter->texts().join(QLatin1Char('|')).contains(QStringLiteral("下级类别宽度")),
             qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    // The dialog stays open after the refusal with the other changes kept, which the second press
    // of OK below relies on.
    QVERIFY(dlg->isVisible());
    QCOMPARE(readFile(posSetPath()), before);

    QTest::keyClicks(heightText, QStringLiteral("88"));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    const PosSettings s = readPosSettings();
    QCOMPARE(s.Area, QStringLiteral("包房"));
    QCOMPARE(s.MoneyBox, kDrawerProgram);
    QCOMPARE(s.MoneyBoxFile, QDir(m_cat->programDir()).filePath(QStringLiteral("drawers/kick")));
    // This value, Panel[2] and RoomNo were not touched in the dialog, so they show that saving
    // carries the loaded values over and not just the edited ones.
    QCOMPARE(s.ButtonWidth, 100);
    QCOMPARE(s.TypeHeight, 88);
    QCOMPARE(s.Panel[2], 255);
    QCOMPARE(s.Panel[11], 0xFF0000);
    QVERIFY(s.RoomNo);
    QVERIFY(s.CBLX);
    QVERIFY(!s.WMSale);

    // "退出" writes nothing.
    const QByteArray saved = readFile(posSetPath());
    std::unique_ptr<core::TFrmBase> again(core::createFunctionScreen(kStationSettingsScreen));
    again->show();
    QApplication::processEvents();
    again->findChild<QCheckBox*>(QStringLiteral("cbxWMSale"))->setChecked(true);
    QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    QCOMPARE(readFile(posSetPath()), saved);
}

// "参数设置" on the login station: an administrator's login, the dialog, and the station
// taking the new practice mode and key colours at once.
void TstTouchBoard::settingsFromTheLoginStation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    writeFile(posSetPath(), "[set]\r\npanel1=0\r\npanel2=0\r\nCBLX=false\r\n");
    // RType is 1 here, while the card user in emptyFloorEndsTheProgram has 2. The login dialog
    // opened below has AdminOnly set, so the account must be an administrator.
    db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight) "
                             "VALUES ('A01', '店长', 1, :pwd, 1)"),
              {{":pwd", testsupport::fixtureHash(QStringLiteral("adm"))}});
    TFrmMainPOS station(StationParams::mesaro());
    station.terminate = [] {};
    TestCatalog* cat = m_cat.get();
    station.connectDatabase = [cat](core::TDM& dm) {
        dm.DBCon = cat->openAnother();
        return true;
    };
    QVERIFY(station.Start());
    QCOMPARE(station.bsSkinSpeedButton1->text(), QStringLiteral("登陆点菜"));

    // QVERIFY inside the lambdas leaves just the lambda, not the test. The flag shows afterwards
    // that the inner handler really reached the settings dialog.
    bool settingsShown = false;
    // Two modal dialogs follow each other, and each handler must be in place before the call that
    // opens its dialog, because that call blocks. So the outer one is set before the station's
    // button is pressed, and the inner one before the login is confirmed. The references they
    // capture stay valid, as both run before bsSkinSpeedButton2Click returns.
    testsupport::whenModal([&](QDialog* d) {
        auto* login = qobject_cast<TFrmBaseLogin*>(d);
        QVERIFY(login);
        QVERIFY(login->AdminOnly);
        login->touchKeyboard = false;
        login->Edit1->setText(QStringLiteral("A01"));
        login->Edit2->setText(QStringLiteral("adm"));
        testsupport::whenModal([&](QDialog* s) {
            auto* set = qobject_cast<TFrmBasePosSet*>(s);
            QVERIFY(set);
            settingsShown = true;
            set->findChild<QCheckBox*>(QStringLiteral("cbxCBLX"))->setChecked(true);
            m_prompter->queueColor(0x112233);
            // Index 0 is Panel1. The colour queued just above is taken by this call, so the queue
            // has to be filled first.
            set->PanelDblClick(0);
            testsupport::press(set, QStringLiteral("btnOK"));
        });
        login->btnOKClick();
    });
    station.bsSkinSpeedButton2Click();
    QVERIFY(settingsShown);
    QVERIFY(!station.ended());
    // The station has its own global state, reached through pub(), apart from the test's m_pub.
    // Practice mode, the button's caption and the key colour must change there without a restart;
    // the colour 0x112233 arrives as 0x332211, with red in the low byte.
    QVERIFY(station.pub().isPractice);
    QCOMPARE(station.bsSkinSpeedButton1->text(), QStringLiteral("练习模式"));
    QCOMPARE(station.pub().buttonColor, 0x332211);
    QVERIFY(readStationSwitch(QStringLiteral("set"), QStringLiteral("CBLX")));
}

// Creates the QApplication the widgets need and runs the slots. The moc output is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TstTouchBoard)
#include "tst_touchboard.moc"
