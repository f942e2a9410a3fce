/*
 * Drives the counter bill screen as a cashier would, by pressing keys, tabs and buttons found by
 * object name, and checks what is drawn, what lands in the order and what the operator is told.
 * After init() installs a scripted prompter and the screens, a database test calls begin() for a
 * catalog and a global state object, then seedMenu(), then openScreen(), in that order. Rows
 * written straight to the database and a PosSet.ini written to the program folder are the inputs,
 * and a screen picks them up when it opens. cleanup() takes the shared objects down in reverse
 * order of dependence.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "counter/logic/CounterBill.h"
#include "counter/logic/CounterSettings.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosBill.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseLogin.h"
#include "frontdesk/screens/UMain.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace counter;
using core::Db;
using frontdesk::DishKey;
using frontdesk::TButtonPanel;
using frontdesk::TDishPanel;
using testsupport::TestCatalog;

namespace {

// Finds a descendant by object name and type together, so a widget of the right name but another
// class counts as absent. A miss ends the whole run through qFatal: QVERIFY can't serve here
// because it returns without a value, and callers use the result without a null check.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Writes the settings in GBK. WriteOnly truncates, so a second call replaces the whole file
// instead of adding keys. The file is closed when f goes out of scope, so a screen opened right
// after the call can read it. A failed open marks the test as failed but returns just from this
// helper.
void writePosSet(const QString& dir, const QString& text)
{
    QFile f(QDir(dir).filePath(QStringLiteral("PosSet.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringEncoder("GBK").encode(text));
}

// Returns the generated Aut_ID, which is what addDish() wants as its category; the textual ID is a
// different value. No parent is stored: 0101 belongs under 01 because its ID starts with 01.
qint64 addCategory(Db& db, const QString& id, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (:i, :n, 0) RETURNING Aut_ID"),
                     {{":i", id}, {":n", name}});
}

// Each dish costs 12 and is sold by 份, which the price and total checks rely on. The bar code is
// 69 followed by the dish code, for example 69A01. soldOut and tamsel are stored as isGQ and
// isTamsel.
qint64 addDish(Db& db, const QString& code, const QString& name, const QString& jianPin, qint64 category, int soldOut = 0,
               int tamsel = 0)
{
    return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, UPrice1, isStop, "
                                    "isGQ, isMertic, isTamsel, CodeBar) "
                                    "VALUES (:c, :n, :j, :t, '份', 12, 0, :g, 0, :ts, :bar) RETURNING Aut_ID"),
                     {{":c", code}, {":n", name}, {":j", jianPin}, {":t", category}, {":g", soldOut}, {":ts", tamsel},
                      {":bar", QStringLiteral("69") + code}});
}

// Key texts in the order of buttons(), so a position in this list is also the index to click.
QStringList captions(const TButtonPanel* panel)
{
    QStringList out;
    for (const frontdesk::TSkinButton* b : panel->buttons())
        out << b->text();
    return out;
}

// Keeps the order of keys(), so the position of a code here can be passed to keyButton();
// soldOutRefused() and cookingWays() find their keys that way.
QStringList codes(const TDishPanel* panel)
{
    QStringList out;
    for (const DishKey& k : panel->keys())
        out << k.code;
    return out;
}

// A screen without an order gives an empty list, the same as an order without lines. A test that
// must tell the two apart also checks header().
QStringList lineCodes(const TFrmBasePosBill* screen)
{
    QStringList out;
    if (screen->order())
        for (const tableservice::OrderLine& l : screen->order()->lines())
            out << l.C_ID;
    return out;
}

// Goes through the tab bar rather than setCurrentWidget(), so the page changes by the same mouse
// input a cashier gives. The page must belong to tabs, or there is no tab rectangle to aim at.
void clickTab(QTabWidget* tabs, QWidget* page)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
}

// The screen a test drives: a modal screen is shown, so its keys can be pressed.
class Probe : public core::TFrmBase
{
public:
    Probe() { setObjectName(QStringLiteral("probe")); }
};

} // namespace

// Quillet's counter bill: what it shows and what its keys add, on a counter that may never
// have been set up.
class TstCounterBill : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    // Built on the catalog's program folder, so it is made after m_cat and released before it.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Installed globally as a raw pointer and itself holding a pointer to the catalog's database:
    // the global has to be cleared before this goes, and this has to go before m_cat.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    // Shared with the installed services, so a test can queue answers before a question is asked
    // and read back the notices and questions afterwards.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Dish code to B_ChuPin.Aut_ID, filled by seedMenu(); rows that refer to a dish, such as
    // specials and cooking ways, take their key from here.
    QHash<QString, qint64> m_dish;

    // Valid from begin() onwards, since it dereferences m_cat.
    Db& db() { return m_cat->db(); }
    void begin(const QString& engine);
    // Categories 01 (with 0101 and 0102) and 02; dishes A01, A02 (0101), A03 sold out
    // (0102), A05 with a 14-byte name, B01 to B03 (02); only A01 and B01 are the counter's own.
    void seedMenu();
    std::unique_ptr<TFrmBasePosBill> openScreen();

private slots:
    void init();
    void cleanup();

    void displayPort_data();
    void displayPort();

    // The rows supply the engine column that the test fetches, so the same steps run once for each
    // engine row and are skipped for an engine that is not to be used.
    void loginOpensTheCounterBill_data() { testsupport::engineRows(); }
    void loginOpensTheCounterBill();
    void categoriesAndDishKeys_data() { testsupport::engineRows(); }
    void categoriesAndDishKeys();
    void soldOutRefused_data() { testsupport::engineRows(); }
    void soldOutRefused();
    void specialsAndSetMeals_data() { testsupport::engineRows(); }
    void specialsAndSetMeals();
    void cookingWays_data() { testsupport::engineRows(); }
    void cookingWays();
    void clockVoidAndExit_data() { testsupport::engineRows(); }
    void clockVoidAndExit();
};

// Runs before every data row. The reset comes first so that nothing registered by the row before
// survives, and the screens are registered after the services are in place.
void TstCounterBill::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    frontdesk::registerScreens();
    counter::registerScreens();
}

// The order matters: the global pointer is cleared while its object still exists, then that object
// goes, and the catalog it points into goes last. displayPort() does not call begin(), so the
// pointers may be null here, which reset() accepts.
void TstCounterBill::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
    m_dish.clear();
}

// Must come before db(), seedMenu() or openScreen(). It leaves the counter as one that was never
// set up, with 收银员甲 as the current operator.
void TstCounterBill::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    // Any settings file in the catalog's folder would override the defaults that the tests compare
    // with. The result is ignored because there may be no file to remove.
    QFile::remove(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")));
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Quillet);
    m_pub->setDb(&db());
    m_pub->programDir = m_cat->programDir();
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("收银员甲");
    m_pub->option.isBillMan = false;
    core::setGolPub(m_pub.get());
}

// The codes and JianPin values are chosen so that searches have known hits: A finds the four A
// dishes by code, since no JianPin here contains an A, BQ finds only A03, and MP finds only A02.
// Changing a value or adding a dish can alter those counts.
void TstCounterBill::seedMenu()
{
    const qint64 c01 = addCategory(db(), QStringLiteral("01"), QStringLiteral("热菜"));
    const qint64 c0101 = addCategory(db(), QStringLiteral("0101"), QStringLiteral("川菜"));
    const qint64 c0102 = addCategory(db(), QStringLiteral("0102"), QStringLiteral("粤菜"));
    const qint64 c02 = addCategory(db(), QStringLiteral("02"), QStringLiteral("主食"));
    m_dish["A01"] = addDish(db(), QStringLiteral("A01"), QStringLiteral("宫保鸡丁"), QStringLiteral("GBJD"), c01, 0, 1);
    m_dish["A02"] = addDish(db(), QStringLiteral("A02"), QStringLiteral("麻婆豆腐"), QStringLiteral("MPDF"), c0101);
    m_dish["A03"] = addDish(db(), QStringLiteral("A03"), QStringLiteral("白切鸡"), QStringLiteral("BQJ"), c0102, 1);
    m_dish["A05"] = addDish(db(), QStringLiteral("A05"), QStringLiteral("一二三四五六七"), QStringLiteral("YE"), c01);
    m_dish["B01"] = addDish(db(), QStringLiteral("B01"), QStringLiteral("米饭"), QStringLiteral("MF"), c02, 0, 1);
    m_dish["B02"] = addDish(db(), QStringLiteral("B02"), QStringLiteral("面条"), QStringLiteral("MT"), c02);
    m_dish["B03"] = addDish(db(), QStringLiteral("B03"), QStringLiteral("馒头"), QStringLiteral("MTOU"), c02);
}

// The caller owns the screen, and as a local it is destroyed when the test function returns,
// before cleanup() removes the state it works on.
std::unique_ptr<TFrmBasePosBill> TstCounterBill::openScreen()
{
    auto screen = std::make_unique<TFrmBasePosBill>();
    screen->now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0)); };   // a Monday
    // The clock is replaced before this, so what the screen does on opening already sees the fixed
    // time. Activation lets typed keys reach the window, and processing events settles the layout
    // before sizes are measured.
    screen->show();
    screen->activateWindow();
    QApplication::processEvents();
    return screen;
}

// ---------------------------------------------------------------- without a database

void TstCounterBill::displayPort_data()
{
    // An empty file text means that no PosSet.ini is written at all. The stored number is an index
    // from zero: 0 gives COM1 and 3 gives COM4, while 4 is past the end and gives no port. A key
    // that is present but empty counts as 0, unlike a missing key.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("port");
    QTest::newRow("no PosSet.ini") << QString() << QString();
    QTest::newRow("no key") << QStringLiteral("[KCset]\ntitle=1\n") << QString();
    QTest::newRow("empty is the first") << QStringLiteral("[KCset]\nKMonitorPort=\n") << QStringLiteral("COM1");
    QTest::newRow("0") << QStringLiteral("[KCset]\nKMonitorPort=0\n") << QStringLiteral("COM1");
    QTest::newRow("3, key in another case") << QStringLiteral("[kcset]\nkmonitorport=3\n") << QStringLiteral("COM4");
    QTest::newRow("4") << QStringLiteral("[KCset]\nKMonitorPort=4\n") << QString();
    QTest::newRow("no number") << QStringLiteral("[KCset]\nKMonitorPort=com2\n") << QString();
    QTest::newRow("Mesaro's section is not read") << QStringLiteral("[set]\nKMonitorPort=2\n") << QString();
}

void TstCounterBill::displayPort()
{
    QFETCH(QString, file);
    QFETCH(QString, port);
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed while the temporary folder still exists.
    testsupport::ProgramFolderFixture folder(dir.path());
    if (!file.isEmpty())
        writePosSet(dir.path(), file);
    QCOMPARE(counterDisplayPort(), port);
    // The bill's settings must agree with the direct reading for every row.
    QCOMPARE(readCounterBillValues().displayPort, port);
    // Mesaro keeps an empty port as none.
    if (file.contains(QStringLiteral("KMonitorPort=\n")))
        QCOMPARE(frontdesk::displayPortName(QString::fromLatin1(kCounterSection)), QString());
}

// ---------------------------------------------------------------- the screen

// A counter with no PosSet.ini: a cashier logs in by keys and the counter bill opens with
// 92 by 88 keys in the designed colours; "A" typed on the search page narrows the list,
// Down and Enter add the second row; "退出" asks, and only "yes" closes.
void TstCounterBill::loginOpensTheCounterBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // Takes away the state begin() installed, so the station has to work with its own. The
    // operator label checked further down must then come from the login: 收银员乙, not the 收银员甲 of
    // begin().
    core::setGolPub(nullptr);
    db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight) VALUES ('S01', '收银员乙', 0, :pwd, 1)"),
              {{":pwd", testsupport::fixtureHash(QStringLiteral("123"))}});
    frontdesk::TFrmMainKC station(frontdesk::StationParams::quillet());
    // Stands in for ending the program, which would otherwise be able to stop the test run;
    // ended() is checked instead.
    station.terminate = [] {};
    // The station gets a second connection to the same catalog, so the menu and the user inserted
    // above through db() are there for it.
    station.connectDatabase = [this](core::TDM& dm) {
        dm.DBCon = m_cat->openAnother();
        return true;
    };
    QVERIFY(station.Start());

    bool billShown = false;
    QString firstBill;
    // Armed before the dialog opens, because a modal dialog blocks the call that opens it. The
    // hook for the bill is armed inside this one for the same reason, before the Enter that
    // completes the login. A QVERIFY that fails in a hook leaves just that hook, hence the
    // billShown flag checked at the end.
    testsupport::whenModal([&](QDialog* d) {
        auto* login = qobject_cast<frontdesk::TFrmBaseLogin*>(d);
        QVERIFY(login);
        login->touchKeyboard = false;
        testsupport::whenModal([&](QDialog* b) {
            auto* bill = qobject_cast<TFrmBasePosBill*>(b);
            QVERIFY(bill);
            billShown = true;
            QCOMPARE(bill->functionTag(), frontdesk::kCounterBillScreen);
            QCOMPARE(W<QLabel>(bill, "lblOperator")->text(), QStringLiteral("操作员: 收银员乙"));
            // The slots checked here are 2 and 3 for the face and text of a dish key, 4 for a
            // category key, 8 for the face of a scroll key and 9 for the text of btnKW. They hold
            // Windows colour values, so they pass through colorFromWin() before the comparison.
            const std::array<int, frontdesk::kColourKeys> designed = CounterSettings::defaultColours();
            auto* dishes = W<TDishPanel>(bill, "ChuPin");
            QCOMPARE(dishes->keyButton(0)->size(), QSize(92, 88));
            QCOMPARE(dishes->keyButton(0)->backColour(), frontdesk::colorFromWin(designed[2]));
            QCOMPARE(dishes->keyButton(0)->fontColour(), frontdesk::colorFromWin(designed[3]));
            QCOMPARE(W<TButtonPanel>(bill, "pnlType")->buttons().at(0)->backColour(), frontdesk::colorFromWin(designed[4]));
            QCOMPARE(W<frontdesk::TSkinButton>(bill, "btnKWUp")->backColour(), frontdesk::colorFromWin(designed[8]));
            QCOMPARE(W<frontdesk::TSkinButton>(bill, "btnKW")->fontColour(), frontdesk::colorFromWin(designed[9]));
            // Opening the screen starts no bill; the header appears with the first line added
            // below.
            QVERIFY(!bill->header());

            clickTab(W<QTabWidget>(bill, "pcRight"), W<QWidget>(bill, "tsCode"));
            auto* kw = W<QLineEdit>(bill, "edtKw");
            QVERIFY(W<QTabWidget>(bill, "pcKeys")->currentWidget() == W<QWidget>(bill, "tsDigits"));
            QTest::keyClick(kw, Qt::Key_A);
            QCOMPARE(bill->searchRowsShown().size(), 4);   // A01, A02, A03, A05
            // The cursor starts on the first row, A01, so one step down makes Enter take A02.
            QTest::keyClick(kw, Qt::Key_Down);
            QTest::keyClick(kw, Qt::Key_Return);
            QCOMPARE(lineCodes(bill), QStringList{QStringLiteral("A02")});
            QVERIFY(bill->header());
            QVERIFY(bill->header()->BNo.startsWith(QStringLiteral("KC")));
            // Without a PosSet.ini the station index is 0, and the table name is built from it.
            QCOMPARE(bill->header()->R_ID, QStringLiteral("No.0"));
            firstBill = bill->header()->BNo;
            QCOMPARE(kw->text(), QString());
            // The digits pad and "确定" add from the row the cursor shows.
            QTest::mouseClick(W<QPushButton>(bill, "key_0"), Qt::LeftButton);
            QCOMPARE(kw->text(), QStringLiteral("0"));
            // A QDialog normally closes on Escape. Here the key must just empty the search box and
            // leave the bill open.
            QTest::keyClick(kw, Qt::Key_Escape);
            QCOMPARE(kw->text(), QString());
            QVERIFY(bill->isVisible());

            // The answer is queued before the click, because the question is asked and answered
            // while the click is being handled.
            m_prompter->queueConfirm(false);
            QTest::mouseClick(W<QPushButton>(bill, "btnExit"), Qt::LeftButton);
            QVERIFY(bill->isVisible());
            m_prompter->queueConfirm(true);
            QTest::mouseClick(W<QPushButton>(bill, "btnExit"), Qt::LeftButton);
            QVERIFY(!bill->isVisible());
        });
        testsupport::typeKeys(login->Edit1, QStringLiteral("S01"));
        QTest::keyClick(login->Edit1, Qt::Key_Return);
        testsupport::typeKeys(login->Edit2, QStringLiteral("123"));
        QTest::keyClick(login->Edit2, Qt::Key_Return);
    });
    // Returns after both dialogs have closed, so the checks below see the finished session.
    station.bsSkinSpeedButton1Click();
    QVERIFY(billShown);
    QVERIFY(!station.ended());
    // One question for each press of the exit key, the refused one included.
    QCOMPARE(m_prompter->questions.count(QStringLiteral("是否要退出开单收银操作？")), 2);
    // This wording belongs to the notice for a screen that can't be opened, so its absence shows
    // that the bill was reached through its registration.
    QVERIFY(!m_prompter->texts().join(QLatin1Char('\n')).contains(QStringLiteral("暂不可用")));
    // The dropped bill wrote nothing, and its number stays used.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt(), 0);
    core::BillNoContext ctx;
    ctx.site = core::BillNoSite::FrontDesk;
    QVERIFY(core::GetBillNo(db(), QStringLiteral("KCMaster"), QStringLiteral("BNo"), 1, ctx) != firstBill);
}

// Follows one screen through the category bars and the key layout, then opens a second one under
// changed settings. The bar for sub-categories is judged by its height, 80 when open and 0 when
// folded away.
void TstCounterBill::categoriesAndDishKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto screen = openScreen();
    auto* types = W<TButtonPanel>(screen.get(), "pnlType");
    auto* subs = W<TButtonPanel>(screen.get(), "pnlSub");
    auto* bar = W<QWidget>(screen.get(), "pXL");
    auto* dishes = W<TDishPanel>(screen.get(), "ChuPin");

    // The bar shows the branch of 01; the opening shows every dish.
    QCOMPARE(captions(types), (QStringList{QStringLiteral("热菜"), QStringLiteral("主食")}));
    QCOMPARE(types->buttons().at(0)->width(), 92);
    QCOMPARE(captions(subs), (QStringList{QStringLiteral("川菜"), QStringLiteral("粤菜")}));
    QCOMPARE(bar->height(), 80);
    QCOMPARE(codes(dishes).size(), 7);
    // 02 has no sub-category: the bar goes; 01 shows its whole branch, 0101 its own.
    QTest::mouseClick(types->buttons().at(1), Qt::LeftButton);
    QCOMPARE(bar->height(), 0);
    QCOMPARE(codes(dishes), (QStringList{QStringLiteral("B01"), QStringLiteral("B02"), QStringLiteral("B03")}));
    QTest::mouseClick(types->buttons().at(0), Qt::LeftButton);
    QCOMPARE(bar->height(), 80);
    QCOMPARE(codes(dishes), (QStringList{QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("A03"), QStringLiteral("A05")}));
    // Seven characters of two GBK bytes make 14 bytes; the key breaks after the sixth, at 12
    // bytes, and puts the last character on a second line.
    QCOMPARE(dishes->keyButton(3)->text(), QStringLiteral("一二三四五六\n七"));
    // Index 2 is A03, the dish seeded as sold out.
    QVERIFY(dishes->keyButton(2)->font().strikeOut());
    QTest::mouseClick(subs->buttons().at(0), Qt::LeftButton);
    QCOMPARE(codes(dishes), QStringList{QStringLiteral("A02")});

    // A dish area 560 wide holds 6 keys of 92 a row: the seventh starts the second row.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnTaoCan"), Qt::LeftButton);
    // The second press turns back from the set meals to the dishes and drops the category choice
    // too, so all seven are shown instead of the single dish of 0101.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnTaoCan"), Qt::LeftButton);
    QCOMPARE(codes(dishes).size(), 7);
    // The panel is wider than its viewport by its frame and whatever else sits beside it. Adding
    // that difference makes the viewport itself 560: a panel of 600 with a viewport of 580 would
    // be set to 580.
    dishes->setFixedWidth(560 + dishes->width() - dishes->area()->viewport()->width());
    QApplication::processEvents();
    QCOMPARE(dishes->area()->viewport()->width(), 560);
    // 560 / 92 leaves six whole keys, 552 pixels. Index 5 therefore starts at x = 460, and index 6
    // wraps to x = 0, one key height down.
    QCOMPARE(dishes->columns(), 6);
    QCOMPARE(dishes->keyButton(5)->pos(), QPoint(5 * 92, 0));
    QCOMPARE(dishes->keyButton(6)->pos(), QPoint(0, 88));

    // Only the counter's own dishes, with prices, and another key size.
    writePosSet(m_cat->programDir(),
                QStringLiteral("[KCset]\nbsSkinCheckRadioBox8=true\nbsSkinCheckRadioBox9=true\nKCsetButtonWidth=120\n"));
    // A new screen is opened because the settings were written after the first one had opened.
    auto second = openScreen();
    auto* own = W<TDishPanel>(second.get(), "ChuPin");
    // A01 and B01 are the two dishes seeded with isTamsel set.
    QCOMPARE(codes(own), (QStringList{QStringLiteral("A01"), QStringLiteral("B01")}));
    QCOMPARE(own->keyButton(0)->text(), QStringLiteral("宫保鸡丁\n\n￥12"));
    // Only the width was configured, so the height stays at the default 88.
    QCOMPARE(own->keyButton(0)->size(), QSize(120, 88));
}

// A sold-out dish stays on its key, struck out, and is refused by its key, by the search
// grid and by Enter; nothing starts a bill.
void TstCounterBill::soldOutRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto screen = openScreen();
    auto* dishes = W<TDishPanel>(screen.get(), "ChuPin");
    // Looked up by code rather than fixed, so that the test does not depend on the key order.
    const int soldOut = int(codes(dishes).indexOf(QStringLiteral("A03")));
    QCOMPARE(int(dishes->keys().at(soldOut).kind), int(DishKey::Kind::SoldOut));
    QTest::mouseClick(dishes->keyButton(soldOut), Qt::LeftButton);

    clickTab(W<QTabWidget>(screen.get(), "pcRight"), W<QWidget>(screen.get(), "tsCode"));
    auto* kw = W<QLineEdit>(screen.get(), "edtKw");
    testsupport::typeKeys(kw, QStringLiteral("BQ"));
    QCOMPARE(screen->searchRowsShown().size(), 1);
    QTest::keyClick(kw, Qt::Key_Return);
    auto* grid = W<core::DataGrid>(screen.get(), "grdSearch");
    // An item view takes mouse input on its viewport, so the click goes there, at the centre of
    // the first cell. The row is still A03, found by BQ.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      grid->view()->visualRect(grid->view()->model()->index(0, 0)).center());

    const QString refusal = QStringLiteral("【白切鸡】 已经沽清");
    // The three equal texts are, in order, from the dish key, Enter and the grid click. A route
    // that added the dish silently would leave the list one short.
    QCOMPARE(m_prompter->texts(), (QStringList{refusal, refusal, refusal}));
    QVERIFY(!screen->header());
    QVERIFY(lineCodes(screen.get()).isEmpty());
    // The dish beside it goes in by the same click.
    testsupport::typeKeys(kw, QStringLiteral("\b\bMP"));
    // The leading backspaces are there to take out BQ; MP then matches the MPDF of A02 and nothing
    // else, so the confirm key has one row to add.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnSearchOK"), Qt::LeftButton);
    QCOMPARE(lineCodes(screen.get()), QStringList{QStringLiteral("A02")});
}

// A special of 06:00 to 11:00 on Mondays shows on Monday mornings only; "套餐" shows the set
// meals and turns into "出品", which shows the dishes again.
void TstCounterBill::specialsAndSetMeals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // Inserts a special for May 2024 from 06:00 to 11:00, with Week1 as the only weekday set. The
    // times carry the date 1899-12-30 and count by their time part alone. seedMenu() must have
    // run, since the dish key is taken from m_dish.
    const auto special = [&](const QString& code, const QString& name, int always) {
        db().exec(QStringLiteral("INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, TPrice, BeginDate, EndDate, BeginTime, "
                                 "EndTime, isForever, Week1, Week2, Week3, Week4, Week5, Week6, Week7) "
                                 "VALUES (:k, :c, :n, '份', 10, :b, :e, :bt, :et, :f, 1, 0, 0, 0, 0, 0, 0)"),
                  {{":k", m_dish.value(code)}, {":c", code}, {":n", name}, {":b", QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
                   {":e", QDateTime(QDate(2024, 5, 31), QTime(0, 0))}, {":bt", QDateTime(QDate(1899, 12, 30), QTime(6, 0))},
                   {":et", QDateTime(QDate(1899, 12, 30), QTime(11, 0))}, {":f", always}});
    };
    special(QStringLiteral("A01"), QStringLiteral("早餐特价"), 1);
    // The same dates, hours and weekday as the first special, differing in isForever. None of the
    // lists expected below contains A02.
    special(QStringLiteral("A02"), QStringLiteral("不长期"), 0);
    db().exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) VALUES ('T01', '商务套餐', 58, 2, 0)"));
    // Marked as stopped, so T01 is the one set meal expected on the keys.
    db().exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) VALUES ('T02', '停用套餐', 58, 2, 1)"));
    auto screen = openScreen();
    auto* dishes = W<TDishPanel>(screen.get(), "ChuPin");
    auto* mrtj = W<QPushButton>(screen.get(), "btnMRTJ");

    // Both ends of the period count: 06:00 and 11:00 show the special, 11:01 does not. 7 May is a
    // Tuesday and fails on the weekday; 13 May is a Monday again, but 05:59 is a minute early.
    const QList<std::pair<QDateTime, QStringList>> times{
        {QDateTime(QDate(2024, 5, 6), QTime(6, 0)), {QStringLiteral("A01")}},
        {QDateTime(QDate(2024, 5, 6), QTime(11, 0)), {QStringLiteral("A01")}},
        {QDateTime(QDate(2024, 5, 6), QTime(11, 1)), {}},
        {QDateTime(QDate(2024, 5, 7), QTime(8, 0)), {}},
        {QDateTime(QDate(2024, 5, 13), QTime(5, 59)), {}},
    };
    clickTab(W<QTabWidget>(screen.get(), "pcRight"), W<QWidget>(screen.get(), "tsCode"));
    // Puts text in the box and leaves the picture page, so that the two checks after the loop have
    // something to see undone.
    testsupport::typeKeys(W<QLineEdit>(screen.get(), "edtKw"), QStringLiteral("A"));
    for (const auto& [at, shown] : times) {
        // The time is captured by value because the screen keeps this function after the loop has
        // ended. Each press of the key then works out the specials anew.
        screen->now = [at] { return at; };
        QTest::mouseClick(mrtj, Qt::LeftButton);
        QCOMPARE(codes(dishes), shown);
    }
    // "今日特价" turns back to the pictures and clears the search box.
    QCOMPARE(W<QTabWidget>(screen.get(), "pcRight")->currentWidget(), W<QWidget>(screen.get(), "tsGraphic"));
    QCOMPARE(W<QLineEdit>(screen.get(), "edtKw")->text(), QString());

    auto* taoCan = W<QPushButton>(screen.get(), "btnTaoCan");
    QTest::mouseClick(taoCan, Qt::LeftButton);
    QCOMPARE(taoCan->text(), QStringLiteral("出品"));
    QCOMPARE(codes(dishes), QStringList{QStringLiteral("T01")});
    // Set meals have their own key size, twice the default dish key's width of 92.
    QCOMPARE(dishes->keyButton(0)->size(), QSize(184, 93));
    QCOMPARE(dishes->keyButton(0)->backColour(), frontdesk::colorFromWin(CounterSettings::defaultColours()[6]));
    // The composition dialog's choice becomes the set meal's lines.
    QString askedFor;
    // Takes the place of the modal composition dialog and records which set meal was asked for.
    // The aliases in the second query give the rows the column names used for a chosen dish, and
    // ORDER BY fixes the order of the lines checked below.
    screen->chooseSetMeal = [&](const QString& T_ID) {
        askedFor = T_ID;
        TFrmBasePosBill::SetMealChoice c;
        c.setMeal = *db().one(QStringLiteral("SELECT Aut_ID, T_ID, TName, TPrice FROM B_TaoCan WHERE T_ID = 'T01'"));
        c.chosen = db().query(QStringLiteral("SELECT Aut_ID AS B_ChuPinAut_ID, C_ID, C_Name, Unit1 AS Unit, 1 AS Amount "
                                             "FROM B_ChuPin WHERE C_ID IN ('A01', 'B01') ORDER BY C_ID"));
        return std::optional(c);
    };
    QTest::mouseClick(dishes->keyButton(0), Qt::LeftButton);
    QCOMPARE(askedFor, QStringLiteral("T01"));
    QCOMPARE(lineCodes(screen.get()), (QStringList{QStringLiteral("T01"), QStringLiteral("A01"), QStringLiteral("B01")}));
    QCOMPARE(screen->linePanelCount(), 3);
    // One line per 65 pixels of the list: the head in yellow and bold, its dishes not bold.
    QApplication::processEvents();
    QVERIFY(screen->linePanel(2)->isVisible());
    // The viewport is divided into as many whole lines of 65 as fit, and the remainder is shared
    // out. A viewport 400 high takes 6 lines, so each is 400 / 6 = 66 high.
    QCOMPARE(screen->linePanel(2)->height(), W<QScrollArea>(screen.get(), "DBCtrlGrid1")->viewport()->height() /
                                                 (W<QScrollArea>(screen.get(), "DBCtrlGrid1")->viewport()->height() / 65));
    QCOMPARE(W<QLabel>(screen->linePanel(0), "name")->text(), QStringLiteral("商务套餐"));
    QVERIFY(W<QLabel>(screen->linePanel(0), "name")->styleSheet().contains(QStringLiteral("bold")));
    QVERIFY(W<QLabel>(screen->linePanel(1), "name")->styleSheet().contains(QStringLiteral("normal")));
    QCOMPARE(W<QLabel>(screen->linePanel(1), "badge")->text(), QStringLiteral("1"));
    // The set meal's price alone: the two dishes, at 12 each on their own, add nothing to the 58.
    QCOMPARE(W<QLabel>(screen.get(), "lblDue")->text(), QStringLiteral("58.00"));
    QTest::mouseClick(taoCan, Qt::LeftButton);
    QCOMPARE(taoCan->text(), QStringLiteral("套餐"));
    QCOMPARE(codes(dishes).size(), 7);
}

// The cooking ways: all of them at opening, a dish's own after it is added, added to the
// line once; with "只显出品品注" the panel waits for a dish with ways of its own.
void TstCounterBill::cookingWays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice) VALUES ('01', '加辣', 2)"));
    // No price is given, so JPrice is null here; the line that takes this way must end up with a
    // zero amount.
    db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay) VALUES ('02', '少盐')"));
    // A way tied to A01 alone. It replaces the general list while A01 is the current dish, rather
    // than being added to it.
    db().exec(QStringLiteral("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) VALUES (:k, '09', '去葱', 1)"),
              {{":k", m_dish.value("A01")}});
    // The dish must be among the keys shown at that moment, because its position is looked up by
    // code for each click.
    const auto add = [](TFrmBasePosBill* screen, const QString& code) {
        auto* dishes = W<TDishPanel>(screen, "ChuPin");
        QTest::mouseClick(dishes->keyButton(int(codes(dishes).indexOf(code))), Qt::LeftButton);
    };

    auto screen = openScreen();
    auto* ways = W<TButtonPanel>(screen.get(), "SPJGWay");
    QVERIFY(ways->isVisible());
    QCOMPARE(captions(ways), (QStringList{QStringLiteral("加辣"), QStringLiteral("少盐")}));
    QCOMPARE(ways->buttons().at(0)->backColour(), frontdesk::colorFromWin(CounterSettings::defaultColours()[10]));
    QCOMPARE(ways->buttons().at(0)->width(), 92);
    add(screen.get(), QStringLiteral("A01"));
    QCOMPARE(captions(ways), QStringList{QStringLiteral("去葱")});
    QTest::mouseClick(ways->buttons().at(0), Qt::LeftButton);
    // The repeated press must change nothing: the text stays 去葱 and the surcharge stays 1, not 2.
    QTest::mouseClick(ways->buttons().at(0), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().at(0).JGWay, QStringLiteral("去葱"));
    QCOMPARE(screen->order()->lines().at(0).JPrice, core::Money::fromInt(1));
    // A02 has no ways of its own, so the panel falls back to the general list.
    add(screen.get(), QStringLiteral("A02"));
    QCOMPARE(captions(ways), (QStringList{QStringLiteral("加辣"), QStringLiteral("少盐")}));
    // The way goes to the current line; the key colours follow the station.
    QTest::mouseClick(ways->buttons().at(1), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().at(1).JGWay, QStringLiteral("少盐"));
    QCOMPARE(screen->order()->lines().at(1).JPrice, core::Money());

    writePosSet(m_cat->programDir(), QStringLiteral("[KCset]\nbsSkinCheckRadioBox10=true\nPanel11=255\nKCsetPosIndex=7\n"));
    auto own = openScreen();
    auto* ownWays = W<TButtonPanel>(own.get(), "SPJGWay");
    // With this setting the general ways are not offered at opening, although both still exist in
    // the table.
    QVERIFY(!ownWays->isVisible());
    add(own.get(), QStringLiteral("A01"));
    QVERIFY(ownWays->isVisible());
    QCOMPARE(captions(ownWays), QStringList{QStringLiteral("去葱")});
    // A Windows colour keeps red in its low byte, so 255 is pure red. Panel11 is counted from one
    // and corresponds to slot 10 of the default colours used above.
    QCOMPARE(ownWays->buttons().at(0)->backColour(), QColor(Qt::red));
    // Station 7's bills are at table "No.7".
    QCOMPARE(own->header()->R_ID, QStringLiteral("No.7"));
    QCOMPARE(own->header()->R_Name, QStringLiteral("No.7"));
    add(own.get(), QStringLiteral("A02"));
    // Adding a dish without its own ways hides the panel again instead of falling back to the
    // general list.
    QVERIFY(!ownWays->isVisible());
}

// The clock, practice mode's blink, "作废单据" through the registry, the window maximised
// again on activation, and the held scroll keys.
void TstCounterBill::clockVoidAndExit()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto screen = openScreen();
    auto* clock = W<QLabel>(screen.get(), "lblClock");
    // The text comes from the replaced clock, so it is the fixed Monday and not the machine's
    // time.
    QCOMPARE(clock->text(), QStringLiteral("2024年05月06日 08:00:00"));
    m_pub->isPractice = true;
    // The running clock takes practice mode at its next tick; each tick then shows or hides it.
    QTRY_COMPARE_WITH_TIMEOUT(clock->text(), QStringLiteral("练习模式"), 3000);
    // The running timer may have ticked more than once while waiting, so the blink's phase is not
    // known. The checks below are made relative to it: visible now means hidden, visible, hidden.
    const bool first = clock->isVisible();
    for (bool expected : {!first, first, !first}) {
        // Called directly, with no event processing in between, so the real timer can't slip in a
        // tick of its own and upset the alternation.
        screen->ClockTimer();
        QCOMPARE(clock->text(), QStringLiteral("练习模式"));
        QCOMPARE(clock->isVisible(), expected);
    }
    m_pub->isPractice = false;
    // The loop may have left the label hidden, so one ordinary tick has to bring it back.
    screen->ClockTimer();
    QVERIFY(clock->isVisible());

    // No void screen installed: a notice. One registered: opened modally.
    core::registerFunction(kCounterVoidScreen, [] { return nullptr; });
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnZuoFei"), Qt::LeftButton);
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("作废单据暂不可用，请联系软件供应商。")});
    // Registering under the same number replaces the function that returned null.
    core::registerFunction(kCounterVoidScreen, [] { return new Probe; });
    int tag = 0;
    // Armed before the click, since the click does not return until the void screen has closed.
    testsupport::whenModal([&](QDialog* d) { tag = qobject_cast<core::TFrmBase*>(d)->functionTag(); });
    // Left as a normal window meanwhile, the bill is maximised again when it is active again.
    screen->showNormal();
    QVERIFY(!screen->isMaximized());
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnZuoFei"), Qt::LeftButton);
    // Probe sets no tag itself, so the value shows that opening through the registry gave it the
    // number it was registered under.
    QCOMPARE(tag, kCounterVoidScreen);
    screen->activateWindow();
    // Waits with the event loop running, because activation reaches the window as an event after
    // the call has returned.
    QTRY_VERIFY(screen->isMaximized());

    // Held, a bar's scroll key keeps scrolling.
    for (int i = 0; i < 30; ++i)
        addCategory(db(), QStringLiteral("%1").arg(10 + i), QStringLiteral("类%1").arg(i));
    // Opened anew so that the bar includes the thirty categories just added, IDs 10 to 39, beside
    // 01 and 02.
    auto many = openScreen();
    auto* types = W<TButtonPanel>(many.get(), "pnlType");
    // At 92 a key, 300 pixels hold at most three in a row, so the 32 categories need at least 11
    // rows and there is plenty to scroll.
    types->setFixedWidth(300);
    QApplication::processEvents();
    QScrollBar* scroll = types->area()->verticalScrollBar();
    auto* forward = W<QPushButton>(many.get(), "btnTypeDown");
    // Press and release are sent apart, with the event loop running in between, so that the key's
    // repeat can fire while it is held.
    QTest::mousePress(forward, Qt::LeftButton);
    QTest::qWait(900);
    QTest::mouseRelease(forward, Qt::LeftButton);
    // A lower bound rather than an exact position, since the number of repeats within 900 ms
    // depends on the machine. Three key heights are asked for, to show that the movement went on.
    QVERIFY2(scroll->value() >= 3 * types->buttonSize().height(), qPrintable(QString::number(scroll->value())));
}

// Creates the application object that widgets need and runs the private slots as tests. The moc
// include below has to stay, because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TstCounterBill)
#include "tst_counterbill.moc"
