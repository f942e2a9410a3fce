/*
 * Drives the sold-out screen, and the room board that opens it, with mouse clicks and key presses,
 * then compares the lists on screen with the flags and amounts in B_ChuPin. A test takes an engine
 * name as its data, calls begin() for a fresh environment and seedMenu() for the dishes, and adds
 * its own special dishes. The sizes, colours, picture and extra rows are put in place before the
 * screen is shown. After that the test works through the widgets and uses the database to confirm
 * what was saved.
 */
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseChuPinGQ.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "platform/logic/IniFile.h"
#include "tableservice/logic/KitchenFlow.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <memory>

using namespace frontdesk;
using core::Db;
using testsupport::ScreenEnvironment;

namespace {

// A fixed moment given to the screens that showScreen() builds, so the clock label can be compared
// exactly with boardClockText().
const QDateTime kNow(QDate(2026, 12, 27), QTime(12, 5, 9));

// Gives back the generated Aut_ID. Dishes refer to their category by that number and not by the
// code in ID.
qint64 addCategory(Db& db, const QString& id, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES (:i, :n) RETURNING Aut_ID"),
                     {{":i", id}, {":n", name}});
}

// The limit and the sold amount are passed as text and parsed as Money. With limit "10" and sold
// "4" the row gets isXL 1, XlAmount 10 and ysAmount 4, so 6 are left. The default limit "0" gives
// isXL 0, a dish without a limit.
qint64 addDish(Db& db, const QString& code, const QString& name, qint64 category, bool soldOut = false,
               const char* limit = "0", const char* sold = "0")
{
    const bool limited = core::Money::parse(QLatin1String(limit)) > core::Money();
    return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, Unit1, UPrice1, B_ChuPinTypeAut_ID, "
                                    "isStop, isMertic, isGQ, isXL, XlAmount, ysAmount) "
                                    "VALUES (:c, :n, :c, '份', 10, :t, 0, 0, :g, :x, :l, :s) RETURNING Aut_ID"),
                     {{":c", code}, {":n", name}, {":t", category}, {":g", soldOut ? 1 : 0}, {":x", limited ? 1 : 0},
                      {":l", core::Money::parse(QLatin1String(limit)).toVariant()},
                      {":s", core::Money::parse(QLatin1String(sold)).toVariant()}});
}

// Finds a child at any depth by type and object name together, so a right name with the wrong type
// counts as missing too. A missing widget ends the whole run through qFatal, and callers can use
// the result without a null check.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

QStringList captions(const TButtonPanel* panel)
{
    QStringList out;
    for (const TSkinButton* b : panel->buttons())
        out << b->text();
    return out;
}

// Codes in key order, so a comparison checks the sorting of the keys as well as which dishes are
// there.
QStringList keyCodes(const TDishPanel* panel)
{
    QStringList out;
    for (const DishKey& k : panel->keys())
        out << k.code;
    return out;
}

QStringList listCodes(const TBaseChuPinGQ& screen)
{
    QStringList out;
    for (const core::Row& r : screen.listed())
        out << r.text(QStringLiteral("C_ID"));
    return out;
}

// Asks the database and not the screen, which proves that a touch was saved and not merely drawn.
bool soldOut(Db& db, const QString& code)
{
    return db.scalar(QStringLiteral("SELECT isGQ FROM B_ChuPin WHERE C_ID = :c"), {{":c", code}}).toInt() == 1;
}

// Sends a press and a release to the centre of the widget, so the handler is reached through Qt's
// events as it is for a user.
void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

} // namespace

// One object serves all the tests. What they share is kept in members that begin() and seedMenu()
// set again for each run.
class TstSoldOut : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScreenEnvironment> m_env;
    qint64 m_hot = 0, m_sichuan = 0, m_canton = 0, m_cold = 0;

    // Valid only between begin() and cleanup(), since m_env is null outside them.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    // The tree 01 热菜 with 0101 川菜 and 0102 粤菜, and 02 凉菜; a dish in each, and in 01 a
    // dish of eight characters.
    void seedMenu();
    std::unique_ptr<TBaseChuPinGQ> showScreen();
    // Tab 0 lists the sold-out dishes and tab 1 the limited ones.
    QTabBar* tabs(TBaseChuPinGQ& s) { return W<QTabBar>(&s, "bsSkinTabControl1"); }

private slots:
    void cleanup();

    void pickerFollowsTheCategoryTree_data() { testsupport::engineRows(); }
    void pickerFollowsTheCategoryTree();
    void stationWithoutSettings_data() { testsupport::engineRows(); }
    void stationWithoutSettings();
    void dishTouchedOnTheLimitedTab_data() { testsupport::engineRows(); }
    void dishTouchedOnTheLimitedTab();
    void clearingTheSoldOutTab_data() { testsupport::engineRows(); }
    void clearingTheSoldOutTab();
    void usedUpLimitStaysSoldOut_data() { testsupport::engineRows(); }
    void usedUpLimitStaysSoldOut();
    void fromTheBoardByKeysAndTouches_data() { testsupport::engineRows(); }
    void fromTheBoardByKeysAndTouches();
};

void TstSoldOut::cleanup()
{
    // The screens are locals of the test functions and are gone by now, so none of them outlives
    // the environment it uses. When a test was skipped before begin(), this resets a null pointer,
    // which is harmless.
    m_env.reset();
}

void TstSoldOut::begin(const QString& engine)
{
    // make_unique builds the new environment before the assignment drops an old one. cleanup() has
    // already emptied the pointer, so two environments do not exist at once.
    m_env = std::make_unique<ScreenEnvironment>(engine, testsupport::MessageTexts{}, core::ProgramKind::Mesaro);
    m_env->pub().currentOperator.UName = QStringLiteral("收银员甲");
    m_env->pub().company = QStringLiteral("本店");
    m_env->pub().option.refreshTime = 0;
    frontdesk::registerScreens();
}

// Categories go in first because each dish stores the Aut_ID of its category. The nesting lies in
// the codes alone: 0101 and 0102 start with 01, and no parent is stored.
void TstSoldOut::seedMenu()
{
    m_hot = addCategory(db(), QStringLiteral("01"), QStringLiteral("热菜"));
    m_sichuan = addCategory(db(), QStringLiteral("0101"), QStringLiteral("川菜"));
    m_canton = addCategory(db(), QStringLiteral("0102"), QStringLiteral("粤菜"));
    m_cold = addCategory(db(), QStringLiteral("02"), QStringLiteral("凉菜"));
    addDish(db(), QStringLiteral("101"), QStringLiteral("红烧肉"), m_hot);
    addDish(db(), QStringLiteral("102"), QStringLiteral("宫保鸡丁"), m_sichuan);
    addDish(db(), QStringLiteral("103"), QStringLiteral("白切鸡"), m_canton);
    addDish(db(), QStringLiteral("104"), QStringLiteral("蒜泥白肉配四川菜"), m_hot);
    addDish(db(), QStringLiteral("201"), QStringLiteral("拍黄瓜"), m_cold);
}

// The clock is replaced before show(), so nothing drawn on opening can pick up the real time. Rows
// added later would need the screen to load again, so tests insert them before calling this.
std::unique_ptr<TBaseChuPinGQ> TstSoldOut::showScreen()
{
    auto s = std::make_unique<TBaseChuPinGQ>();
    s->now = [] { return kNow; };
    s->resize(1024, 768);
    s->show();
    // Lets the pending show and layout events run, so that keys and tabs have their final places
    // before they are clicked.
    QApplication::processEvents();
    return s;
}

void TstSoldOut::pickerFollowsTheCategoryTree()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    m_env->pub().stationButtonWidth = 120;
    m_env->pub().stationButtonHeight = 80;
    m_env->pub().stationTypeWidth = 100;
    // Colours are numbers with red in the low byte, so 0x0000FF is red and 0x00FF00 is green. The
    // checks below tie panel3 to the back of the dish keys and panel5 to the back of the category
    // keys.
    writeIniValues(QString::fromLatin1(kStationFile), QString::fromLatin1(kPosSetSection),
                   {{QStringLiteral("panel3"), QString::number(0x0000FF)}, {QStringLiteral("panel4"), QString::number(0xFFFFFF)},
                    {QStringLiteral("panel5"), QString::number(0x00FF00)}, {QStringLiteral("panel6"), QString::number(0)}});
    // A picture of the first dish in the picture folder.
    const qint64 first = db().scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = '101'")).toLongLong();
    // QImage::save does not create folders, so the path has to exist first. The picture is named
    // after the dish's Aut_ID, not after its code 101.
    QVERIFY(QDir(m_env->dir()).mkpath(QStringLiteral("img/Chupin")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_env->dir() + QStringLiteral("/img/Chupin/%1.bmp").arg(first), "BMP"));

    auto s = showScreen();
    QCOMPARE(captions(s->typeRow()), (QStringList{"热菜", "凉菜"}));
    QVERIFY(s->subTypeRow()->isVisible());
    QCOMPARE(captions(s->subTypeRow()), (QStringList{"川菜", "粤菜"}));
    // The first category is chosen on opening. It shows its own dishes 101 and 104 together with
    // 102 and 103 from its two subcategories, in order of code.
    QCOMPARE(keyCodes(s->dishArea()), (QStringList{"101", "102", "103", "104"}));
    // Eight characters are 16 bytes: six characters, a break and the last two.
    QCOMPARE(s->dishArea()->keyButton(3)->text(), QStringLiteral("蒜泥白肉配四\n川菜"));
    QCOMPARE(s->dishArea()->keyButton(0)->size(), QSize(120, 80));
    QCOMPARE(s->typeRow()->buttons().at(0)->width(), 100);
    QCOMPARE(s->dishArea()->keyButton(0)->backColour(), QColor(Qt::red));
    QCOMPARE(s->typeRow()->buttons().at(0)->backColour(), QColor(Qt::green));
    QVERIFY(!s->dishArea()->keyButton(0)->icon().isNull());
    QVERIFY(s->dishArea()->keyButton(1)->icon().isNull());

    click(s->subTypeRow()->buttons().at(0));
    QCOMPARE(keyCodes(s->dishArea()), QStringList{"102"});
    // 凉菜 has no subcategories, so the second row of keys is hidden instead of being left empty.
    click(s->typeRow()->buttons().at(1));
    QVERIFY(!s->subTypeRow()->isVisible());
    QCOMPARE(keyCodes(s->dishArea()), QStringList{"201"});
    // Coming back shows all four dishes again. Had the earlier choice of 川菜 been remembered, 102
    // alone would be listed.
    click(s->typeRow()->buttons().at(0));
    QVERIFY(s->subTypeRow()->isVisible());
    QCOMPARE(keyCodes(s->dishArea()).size(), 4);

    // The status bar: operator, clock, company.
    QCOMPARE(W<QLabel>(s.get(), "lblOperator")->text(), QStringLiteral("操作员: 收银员甲"));
    QCOMPARE(W<QLabel>(s.get(), "lblClock")->text(), boardClockText(kNow));
    QCOMPARE(W<QLabel>(s.get(), "lblCompany")->text(), QStringLiteral("本店"));
    QVERIFY(s->isMaximized());
    QVERIFY(s->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The six scroll keys keep going while held.
    for (const char* key : {"bsSkinSpeedButton6", "bsSkinSpeedButton1", "bsSkinSpeedButton7", "bsSkinSpeedButton11",
                            "bsSkinSpeedButton16", "bsSkinSpeedButton17"})
        QVERIFY(W<QPushButton>(s.get(), key)->autoRepeat());
}

void TstSoldOut::stationWithoutSettings()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // Guards the premise of the test: with a settings file present, the default colours would not
    // be put to use.
    QVERIFY(!QFile::exists(m_env->dir() + QStringLiteral("/PosSet.ini")));
    auto s = showScreen();
    QVERIFY(m_env->prompter().texts().isEmpty());
    const auto colours = PosSettings::defaultColours();
    // The array counts from zero, so colours[2] belongs to panel3, the back of the dish keys, and
    // colours[4] to panel5, the back of the category keys.
    QCOMPARE(s->dishArea()->keyButton(0)->backColour(), colorFromWin(colours[2]));
    QCOMPARE(s->dishArea()->keyButton(0)->fontColour(), colorFromWin(colours[3]));
    QCOMPARE(s->typeRow()->buttons().at(0)->backColour(), colorFromWin(colours[4]));
    QCOMPARE(keyCodes(s->dishArea()).size(), 4);
}

void TstSoldOut::dishTouchedOnTheLimitedTab()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // Limited to 10 with 4 sold and not marked sold out, so it belongs to the limited tab alone.
    addDish(db(), QStringLiteral("105"), QStringLiteral("东坡肉"), m_hot, false, "10", "4");
    auto s = showScreen();
    // Tabs are painted parts of one QTabBar and not widgets of their own, so the click needs a
    // position inside the tab.
    QTest::mouseClick(tabs(*s), Qt::LeftButton, {}, tabs(*s)->tabRect(1).center());
    QCOMPARE(tabs(*s)->currentIndex(), 1);
    QCOMPARE(listCodes(*s), QStringList{"105"});
    QVERIFY(!s->list()->isColumnVisible(QStringLiteral("GQTime")));
    QVERIFY(s->list()->isColumnVisible(QStringLiteral("ysAmount")));
    // Key 0 is dish 101, which has no limit. The touch marks it sold out in the database, while
    // the limited tab stays in front and still lists 105 alone.
    click(s->dishArea()->keyButton(0));
    QVERIFY(soldOut(db(), QStringLiteral("101")));
    QCOMPARE(tabs(*s)->currentIndex(), 1);
    QCOMPARE(listCodes(*s), QStringList{"105"});
    QTest::mouseClick(tabs(*s), Qt::LeftButton, {}, tabs(*s)->tabRect(0).center());
    QCOMPARE(listCodes(*s), QStringList{"101"});
    QVERIFY(s->list()->isColumnVisible(QStringLiteral("GQTime")));
    QVERIFY(!s->list()->isColumnVisible(QStringLiteral("ysAmount")));
    // "可售(来料)" and "清空沽清表" do nothing on the other tabs.
    QTest::mouseClick(tabs(*s), Qt::LeftButton, {}, tabs(*s)->tabRect(2).center());
    click(W<QPushButton>(s.get(), "sbtKW"));
    click(W<QPushButton>(s.get(), "sbtJGWay"));
    QVERIFY(soldOut(db(), QStringLiteral("101")));
}

void TstSoldOut::clearingTheSoldOutTab()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto s = showScreen();
    // These keys are 101, 102 and 104. Dish 103 is left out, so the list must hold the touched
    // dishes and not the whole category.
    for (int i : {0, 1, 3})
        click(s->dishArea()->keyButton(i));
    QCOMPARE(listCodes(*s), (QStringList{"101", "102", "104"}));
    QCOMPARE(s->list()->model()->value(0, QStringLiteral("GQTime")).toString().size(), 11);   // "MM-DD HH:MM"
    click(W<QPushButton>(s.get(), "sbtKW"));
    QVERIFY(listCodes(*s).isEmpty());
    // Counts over the whole table: clearing must remove the time along with the flag, for a
    // leftover GQTime would be counted as well.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE isGQ = 1 OR GQTime IS NOT NULL")).toInt(), 0);
    QVERIFY(m_env->prompter().texts().isEmpty());
}

void TstSoldOut::usedUpLimitStaysSoldOut()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // Limit 10 and sold 10 leave nothing to sell, so freeing this dish has to be refused.
    addDish(db(), QStringLiteral("100"), QStringLiteral("东坡肉"), m_hot, true, "10", "10");
    auto s = showScreen();
    QCOMPARE(listCodes(*s), QStringList{"100"});
    // No row was clicked first, so the key acts on the row that is current when the screen opens.
    click(W<QPushButton>(s.get(), "sbtJGWay"));
    QVERIFY(soldOut(db(), QStringLiteral("100")));
    QVERIFY(m_env->shown().contains(QStringLiteral("【东坡肉】的限量已经售完，仍为沽清。")));
    QCOMPARE(listCodes(*s), QStringList{"100"});
    // The refusal leaves the sold amount at 10. It is not set back to make room for new sales.
    QCOMPARE(core::Money::fromVariant(db().scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = '100'"))),
             core::Money::fromInt(10));
}

void TstSoldOut::fromTheBoardByKeysAndTouches()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType) VALUES ('A01', 'A01号', 1)"));
    // Sold out and limited at once, with 6 of 10 left, so this dish appears on both tabs.
    addDish(db(), QStringLiteral("100"), QStringLiteral("东坡肉"), m_hot, true, "10", "4");
    addDish(db(), QStringLiteral("300"), QStringLiteral("佛跳墙"), m_cold, false, "5", "2");
    auto board = std::make_unique<TFrmBaseRoomPos>();
    board->resize(1024, 768);
    board->show();
    QApplication::processEvents();

    bool opened = false;
    // Filled while the dialog is open and compared after it closes. A failed QCOMPARE inside the
    // lambda would leave just the lambda, not the test.
    QStringList beforeFree, afterFree, limitedTab;
    // Has to be set up before the click that opens the dialog, because that click does not return
    // until the dialog is closed.
    testsupport::whenModal([&](QDialog* d) {
        auto* s = qobject_cast<TBaseChuPinGQ*>(d);
        if (!s)
            return;
        opened = true;
        // A dish key touched: it joins the sold-out tab.
        QCOMPARE(s->dishArea()->keys().at(2).code, QStringLiteral("102"));
        // Dish 100 sorts to the front, which moves 102 to key 2.
        click(s->dishArea()->keyButton(2));
        beforeFree = listCodes(*s);
        // The arrow key moves the row, and "可售(来料)" frees the row it moved to.
        s->list()->view()->setFocus();
        // The list holds 100 and 102 with the first row current, so one step down reaches 102 and
        // the next key frees that dish.
        QTest::keyClick(s->list()->view(), Qt::Key_Down);
        click(W<QPushButton>(s, "sbtJGWay"));
        afterFree = listCodes(*s);
        // The tab keys show the list a click would.
        QTabBar* t = W<QTabBar>(s, "bsSkinTabControl1");
        t->setFocus();
        QTest::keyClick(t, Qt::Key_Right);
        limitedTab = listCodes(*s);
        // Closes the dialog so that the click on the board can return.
        click(W<QPushButton>(s, "sbtClose"));
    });
    click(W<QPushButton>(board.get(), "sbtSoldOut"));
    // Without this check, a dialog of another type would show up merely as empty lists below.
    QVERIFY(opened);
    QCOMPARE(beforeFree, (QStringList{"100", "102"}));
    QCOMPARE(afterFree, QStringList{"100"});
    QCOMPARE(limitedTab, (QStringList{"100", "300"}));
    QVERIFY(!soldOut(db(), QStringLiteral("102")));
    QVERIFY(soldOut(db(), QStringLiteral("100")));
    QVERIFY(board->isVisible());
}

QTEST_MAIN(TstSoldOut)
#include "tst_soldout.moc"
