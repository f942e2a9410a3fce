/*
 * Drives the counter's ordering screen the way a cashier would, with synthesized clicks and keys,
 * and checks what it shows, what it holds in memory and what it writes to the database. Each
 * screen test calls begin() to build a catalog for one database engine, mostly seeds the same
 * small menu and bill with seedMenu(), opens the screen through openScreen() under a fixed clock,
 * and then works by widget name. Dialogs are replaced by hooks on the screen, or answered from
 * inside their own event loop, so nothing waits for a person. Caption breaking, code search,
 * station settings and the dish panel are tested without a database. Services, the public object
 * and the catalog are shared through globals, so setup and teardown follow a strict order.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "frontdesk/logic/PosBill.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBasePosBill.h"
#include "frontdesk/screens/UBasePosBillKW.h"
#include "platform/logic/ProgramFolder.h"
#include "tableservice/screens/TableScreens.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace frontdesk;
using core::Db;
using testsupport::TestCatalog;

namespace {

// Finds a descendant widget by object name and type. A missing name ends the whole run through
// qFatal() instead of failing one check, because a QVERIFY cannot return from a function with a
// result; callers may therefore use the pointer without testing it. A widget of another type under
// that name counts as missing too.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Replaces the file's contents, since WriteOnly truncates. The file is flushed and closed when f
// leaves scope, so a screen opened on the next line reads the full bytes. If opening fails,
// QVERIFY marks the test failed but returns from this helper alone, and the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Encodes text for PosSet.ini, whose values may hold Chinese characters. ASCII keys and numbers
// come out as the same bytes; a Chinese character takes two.
QByteArray gbk(const QString& s)
{
    QStringEncoder enc("GBK");
    return enc.encode(s);
}

// Returns the generated key, which dishes refer to. The tree is carried by the ID text alone:
// "0101" belongs under "01" because it starts with it, and no parent is checked here. Passing 1
// for mertic marks a category of ingredients.
qint64 addCategory(Db& db, const QString& id, const QString& name, int mertic = 0)
{
    return db.insert(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (:i, :n, :m) RETURNING Aut_ID"),
                     {{":i", id}, {":n", name}, {":m", mertic}});
}

// Gives each dish two units, 份 at the given price and 例 at 20, and a bar code made of "69" and the
// code, so A01 gets "69A01". The three trailing flags are plain ints in the order stopped, sold
// out, recommended; swapping them compiles and silently changes what the tests seed.
qint64 addDish(Db& db, const QString& code, const QString& name, const QString& jianPin, qint64 category,
             const QString& price = QStringLiteral("12"), int stop = 0, int soldOut = 0, int recommended = 0)
{
    return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, UPrice1, "
                                    "Unit2, UPrice2, isStop, isGQ, isTJ, isMertic, CodeBar) "
                                    "VALUES (:c, :n, :j, :t, '份', :p, '例', 20, :s, :g, :tj, 0, :bar) RETURNING Aut_ID"),
                     {{":c", code}, {":n", name}, {":j", jianPin}, {":t", category},
                      {":p", core::Money::parse(price).toVariant()}, {":s", stop}, {":g", soldOut},
                      {":tj", recommended}, {":bar", QStringLiteral("69") + code}});
}

// Reads the captions in key order, so a comparison checks both which keys exist and how they are
// sorted.
QStringList captions(const TButtonPanel* panel)
{
    QStringList out;
    for (const TSkinButton* b : panel->buttons())
        out << b->text();
    return out;
}

// Takes the codes from the key data and not from the captions, which may carry prices or second
// names.
QStringList codes(const TDishPanel* panel)
{
    QStringList out;
    for (const DishKey& k : panel->keys())
        out << k.code;
    return out;
}

// Clicks the middle of the tab itself instead of calling setCurrentIndex(), so the page change
// takes the same path as a touch, including focus handling.
void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

} // namespace

// Qt Test creates one object for the whole run, so the members below outlive a single test and
// must be rebuilt by begin() and released by cleanup(). Slots ending in _data supply the rows for
// the test of the same name; the engine rows run a screen test once per engine.
class TstPosBill : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    // Makes the catalog's directory the program folder, which is where PosSet.ini and the dish
    // pictures are looked up.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Holds a raw pointer to the catalog's database and is itself reachable through the global
    // GolPub, so it must go after the global is cleared and before the catalog.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    // Shared with the installed services, which lets a test read back what the screen said or
    // asked.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Key of bill B001. It is set by seedMenu() and not cleared between tests, so it has a meaning
    // only after seeding.
    qint64 m_bill = 0;
    // Dish keys by dish code. value() on a code that was not seeded yields 0, not an error, and
    // the ingredient M01 is not entered.
    QHash<QString, qint64> m_dish;

    // Dereferences the catalog, so it may be called only after begin().
    Db& db() { return m_cat->db(); }
    void begin(const QString& engine);
    // Categories 01 (with 0101, 0102) and 02; an ingredient category 03; a bill B001 at A01
    // with one saved line.
    void seedMenu();
    std::unique_ptr<TFrmBasePosBill> openScreen(const QString& R_ID = QStringLiteral("A01"),
                                                const QString& BNo = QStringLiteral("B001"));

private slots:
    // Qt Test calls init() before and cleanup() after each data row, not once per test function.
    void init();
    void cleanup();

    void captionBreak_data();
    void captionBreak();
    void codePageSearch_data();
    void codePageSearch();
    void stationWithoutSettings();

    void categoriesAndDishes_data() { testsupport::engineRows(); }
    void categoriesAndDishes();
    void specialsAndSetMeals_data() { testsupport::engineRows(); }
    void specialsAndSetMeals();
    void dishKeysAddLines_data() { testsupport::engineRows(); }
    void dishKeysAddLines();
    void ownWaysAndColours_data() { testsupport::engineRows(); }
    void ownWaysAndColours();
    void codePageByKeys_data() { testsupport::engineRows(); }
    void codePageByKeys();
    void noTopCategory_data() { testsupport::engineRows(); }
    void noTopCategory();
    void splitterAndPictures_data() { testsupport::engineRows(); }
    void splitterAndPictures();
    void realPickers_data() { testsupport::engineRows(); }
    void realPickers();
    void openedFromTheBoard_data() { testsupport::engineRows(); }
    void openedFromTheBoard();
    void lineKeysAndSend_data() { testsupport::engineRows(); }
    void lineKeysAndSend();
    void takeoutSentToCheckout_data() { testsupport::engineRows(); }
    void takeoutSentToCheckout();
    void dishPanelWithOtherSizes();
};

// Starts from empty services and installs a prompter that records messages instead of opening
// message boxes, which would block an unattended run. The database is left to begin(), since some
// tests need none.
void TstPosBill::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Mesaro, m_prompter);
}

// Runs after a failed or skipped test as well, so each step must cope with members that were never
// filled. The global pointer is cleared before its object is freed, and the catalog goes after the
// objects that use its database and directory.
void TstPosBill::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
    m_dish.clear();
}

// Builds the catalog first, because the folder fixture needs its directory and the public object
// its database. The operator and company set here are the texts the screen's labels are later
// compared with. Must be called before seedMenu(), openScreen() or db().
void TstPosBill::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Mesaro);
    m_pub->setDb(&db());
    m_pub->programDir = m_cat->programDir();
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("收银员甲");
    m_pub->company = QStringLiteral("本店");
    m_pub->option.isBillMan = false;
    // The object is filled before it is published, so screens that look it up find the database
    // and operator in place.
    core::setGolPub(m_pub.get());
    frontdesk::registerScreens();
}

// The order by code matters to the tests: on opening, dish keys 0, 1 and 2 are A01, A02 and A03.
// A03 is sold out, A04 stopped and B01 recommended. A new dish under category 01 with a code below
// A03 would shift these indexes throughout.
void TstPosBill::seedMenu()
{
    const qint64 c01 = addCategory(db(), QStringLiteral("01"), QStringLiteral("热菜"));
    const qint64 c0101 = addCategory(db(), QStringLiteral("0101"), QStringLiteral("川菜"));
    const qint64 c0102 = addCategory(db(), QStringLiteral("0102"), QStringLiteral("粤菜"));
    const qint64 c02 = addCategory(db(), QStringLiteral("02"), QStringLiteral("主食"));
    const qint64 c03 = addCategory(db(), QStringLiteral("03"), QStringLiteral("原料"), 1);
    m_dish["A01"] = addDish(db(), QStringLiteral("A01"), QStringLiteral("宫保鸡丁"), QStringLiteral("GBJD"), c01);
    m_dish["A02"] = addDish(db(), QStringLiteral("A02"), QStringLiteral("麻婆豆腐"), QStringLiteral("MPDF"), c0101);
    m_dish["A03"] = addDish(db(), QStringLiteral("A03"), QStringLiteral("白切鸡"), QStringLiteral("BQJ"), c0102,
                                   QStringLiteral("38"), 0, 1);
    m_dish["A04"] = addDish(db(), QStringLiteral("A04"), QStringLiteral("停售菜"), QStringLiteral("TSC"), c01,
                                   QStringLiteral("9"), 1);
    m_dish["B01"] = addDish(db(), QStringLiteral("B01"), QStringLiteral("米饭"), QStringLiteral("MF"), c02,
                                   QStringLiteral("2"), 0, 0, 1);
    // Inserted directly because addDish() writes isMertic 0. It exists to prove that ingredients
    // stay off the dish keys and the code page.
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, isMertic) "
                             "VALUES ('M01', '鸡肉', 'JR', :t, 1)"),
              {{":t", c03}});
    // The bill is unfinished and has four guests; the header checks and the later change to six
    // guests start from these values.
    m_bill = db().insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, R_Name, X_Date, isFinish, MNum, Remark) "
                                        "VALUES ('B001', 'A01', 'K01', '一号桌', :d, 0, 4, '少辣') RETURNING Aut_ID"),
                         {{":d", QDateTime(QDate(2024, 5, 1), QTime(12, 30))}});
    // This saved line has number 1, so the first line added to the bill is expected to show 2, and
    // it always occupies line panel 0.
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, SPrice, disCount) "
                             "VALUES (:k, 1, 'A01', '宫保鸡丁', '份', 1, 12, 1)"),
              {{":k", m_bill}});
}

// Opens the screen non-modally, so the test keeps control and can click. Both parameters may name
// a bill that does not exist; the takeout tests pass "[外卖]" with "000000" for a new one.
std::unique_ptr<TFrmBasePosBill> TstPosBill::openScreen(const QString& R_ID, const QString& BNo)
{
    auto screen = std::make_unique<TFrmBasePosBill>();
    // The clock is fixed before the visit is set and the screen shown, so whatever they read of
    // the time is already this one. Sunday noon falls inside the specials' 10:00 to 14:00 and
    // decides which weekday flag counts.
    screen->now = [] { return QDateTime(QDate(2024, 5, 5), QTime(12, 0)); };   // a Sunday
    tableservice::TableVisit visit;
    visit.R_ID = R_ID;
    visit.BNo = BNo;
    screen->setVisit(visit);
    screen->resize(1280, 800);
    screen->show();
    // Focus checks need an active window, and the pending events must be handled before sizes and
    // visibility can be read.
    screen->activateWindow();
    QApplication::processEvents();
    return screen;
}

// ---------------------------------------------------------------- without a database

void TstPosBill::captionBreak_data()
{
    // The limit is 12 bytes with a Chinese character counted as two, so six of them just fit. A
    // longer caption is broken once at the last character boundary within that limit.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("12 bytes stay") << QStringLiteral("ABCDEFGHIJKL") << QStringLiteral("ABCDEFGHIJKL");
    QTest::newRow("six characters stay") << QStringLiteral("一二三四五六") << QStringLiteral("一二三四五六");
    QTest::newRow("16 bytes: 6 then 2") << QStringLiteral("一二三四五六七八") << QStringLiteral("一二三四五六\n七八");
    // Eleven letters leave one byte free and 一 needs two, so it moves whole to the second line
    // instead of being cut at byte 12.
    QTest::newRow("byte 12 leads a character") << QStringLiteral("ABCDEFGHIJK一二") << QStringLiteral("ABCDEFGHIJK\n一二");
    // With one-byte characters the break falls exactly after the twelfth, leaving M alone below.
    QTest::newRow("13 letters") << QStringLiteral("ABCDEFGHIJKLM") << QStringLiteral("ABCDEFGHIJKL\nM");
}

void TstPosBill::captionBreak()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QCOMPARE(breakCaption(caption), shown);
}

// The expected numbers are indexes into the list built in codePageSearch(): 0 is A01/GBJD, 1 is
// A02/MPDF, 2 is %01/XX and 3 is C01/ADX. Reordering that list means changing these rows too.
void TstPosBill::codePageSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("rows");
    // An empty search filters nothing, which is also what the page shows after a dish was added
    // and the field cleared.
    QTest::newRow("empty: all") << QString() << QList<int>{0, 1, 2, 3};
    QTest::newRow("A: code or initials") << QStringLiteral("A") << QList<int>{0, 1, 3};
    QTest::newRow("lower case a") << QStringLiteral("a") << QList<int>{0, 1, 3};
    QTest::newRow("initials only") << QStringLiteral("GB") << QList<int>{0};
    // Only the code %01 starts with the sign. Treated as an SQL wildcard it would match all four
    // rows.
    QTest::newRow("% is literal") << QStringLiteral("%") << QList<int>{2};
    QTest::newRow("_ is literal") << QStringLiteral("_") << QList<int>{};
    // BJ stands inside GBJD but not at its start, so the search is by prefix.
    QTest::newRow("inside does not match") << QStringLiteral("BJ") << QList<int>{};
}

// Builds the rows by hand with just the two columns the search needs, so prefix and case rules are
// checked without a database.
void TstPosBill::codePageSearch()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, rows);
    core::Rows list;
    const QList<std::pair<QString, QString>> dishes{{QStringLiteral("A01"), QStringLiteral("GBJD")},
                                                    {QStringLiteral("A02"), QStringLiteral("MPDF")},
                                                    {QStringLiteral("%01"), QStringLiteral("XX")},
                                                    {QStringLiteral("C01"), QStringLiteral("ADX")}};
    // The values are set by position, so they must follow the order in which the fields were
    // appended: code first, then initials.
    for (const auto& [code, py] : dishes) {
        QSqlRecord rec;
        rec.append(QSqlField(QStringLiteral("C_ID"), QMetaType(QMetaType::QString)));
        rec.append(QSqlField(QStringLiteral("JianPin"), QMetaType(QMetaType::QString)));
        rec.setValue(0, code);
        rec.setValue(1, py);
        list.append(core::Row(rec));
    }
    QCOMPARE(searchCodePage(list, typed), rows);
}

// Checks that reading the station's settings copes with an absent file and with values that are
// not numbers, falling back per key so that one bad entry does not spoil the others.
void TstPosBill::stationWithoutSettings()
{
    QTemporaryDir dir;
    // Declared after the temporary directory so that it is released first. This test does not call
    // begin(), hence a folder of its own.
    testsupport::ProgramFolderFixture folder(dir.path());
    // No PosSet.ini at all: what the settings dialog shows, and no error.
    PosBillSettings s = readPosBillSettings();
    QCOMPARE(s.ownWaysOnly, false);
    QCOMPARE(s.showPrices, false);
    QVERIFY(!s.leftWidth);
    QCOMPARE(s.sizes, StationSizes{});
    QCOMPARE(s.colours, PosSettings::defaultColours());
    // Keys that hold no number read as those defaults too.
    writeFile(QDir(dir.path()).filePath(QStringLiteral("PosSet.ini")),
              gbk(QStringLiteral("[set]\nPanel3=蓝色\nButtonWidth=x\nposSpileleft=宽\nChuPinPrice=true\nPanel4=255\n")));
    s = readPosBillSettings();
    // The colour list counts from 0 while the keys count from 1: Panel3 is entry 2 and falls back
    // to its default, Panel4 is entry 3 and keeps the 255 written for it.
    QCOMPARE(s.colours[2], PosSettings::defaultColours()[2]);
    QCOMPARE(s.colours[3], 255);
    QCOMPARE(s.sizes.buttonWidth, 93);
    // A width that is no number leaves the optional empty instead of giving 0, so "not set" stays
    // distinct from a real width.
    QVERIFY(!s.leftWidth);
    QVERIFY(s.showPrices);
}

// ---------------------------------------------------------------- the screen

void TstPosBill::categoriesAndDishes()
{
    // Walks from the category keys through the dish keys to the code page and header, then opens a
    // second screen to see changed options take effect.
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto screen = openScreen();

    // 01 then 02; the ingredients' category is no key. 01 is chosen at opening.
    QCOMPARE(captions(screen->categoryRow()), (QStringList{QStringLiteral("热菜"), QStringLiteral("主食")}));
    QCOMPARE(captions(screen->subCategoryRow()), (QStringList{QStringLiteral("川菜"), QStringLiteral("粤菜")}));
    // The row is 65 high while it has keys and 0 without, which is how the dish area gets the room
    // back.
    QCOMPARE(screen->subCategoryRow()->height(), 65);
    // The dishes of 01, 0101 and 0102, by code; the stopped one is not among them.
    QCOMPARE(codes(screen->dishArea()), (QStringList{QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("A03")}));
    // Key 2 is A03, seeded as sold out. It stays on the panel, struck through, whereas the stopped
    // A04 gets no key.
    TSkinButton* soldOut = screen->dishArea()->keyButton(2);
    QVERIFY(soldOut->font().strikeOut());
    QVERIFY(!screen->dishArea()->keyButton(0)->font().strikeOut());

    // A sub-category keeps its row and shows its own dishes.
    QTest::mouseClick(screen->subCategoryRow()->buttons().at(0), Qt::LeftButton);
    QCOMPARE(codes(screen->dishArea()), QStringList{QStringLiteral("A02")});
    QCOMPARE(screen->subCategoryRow()->buttons().size(), 2);
    // 02 has no sub-category: the row collapses.
    QTest::mouseClick(screen->categoryRow()->buttons().at(1), Qt::LeftButton);
    QCOMPARE(screen->subCategoryRow()->height(), 0);
    QCOMPARE(codes(screen->dishArea()), QStringList{QStringLiteral("B01")});
    // "推介菜": the recommended dishes only.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnTJ"), Qt::LeftButton);
    QCOMPARE(codes(screen->dishArea()), QStringList{QStringLiteral("B01")});

    // The code page holds the stopped and sold-out dishes, but no ingredient.
    QStringList code;
    // The code page has its own list, independent of the category chosen on the graphic page.
    for (const core::Row& r : screen->codePageDishes())
        code << r.text(QStringLiteral("C_ID"));
    QCOMPARE(code, (QStringList{QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("A03"), QStringLiteral("A04"),
                                QStringLiteral("B01")}));

    // The header and the saved line.
    QCOMPARE(W<QLabel>(screen.get(), "vlRID")->text(), QStringLiteral("A01"));
    QCOMPARE(W<QLabel>(screen.get(), "vlXID")->text(), QStringLiteral("K01"));
    QCOMPARE(W<QLabel>(screen.get(), "vlRName")->text(), QStringLiteral("一号桌"));
    QCOMPARE(W<QPushButton>(screen.get(), "btnMNum")->text(), QStringLiteral("4"));
    QCOMPARE(W<QLabel>(screen.get(), "vlRemark")->text(), QStringLiteral("少辣"));
    QCOMPARE(W<QGroupBox>(screen.get(), "gbLines")->title(), QStringLiteral("B001"));
    QCOMPARE(screen->linePanelCount(), 1);
    QVERIFY(screen->linePanel(0)->property("saved").toBool());
    QCOMPARE(W<QLabel>(screen.get(), "lblOperator")->text(), QStringLiteral("操作员: 收银员甲"));
    QCOMPARE(W<QLabel>(screen.get(), "lblCompany")->text(), QStringLiteral("本店"));
    // Comes from the injected clock; with the real time this comparison could not hold.
    QCOMPARE(W<QLabel>(screen.get(), "lblClock")->text(), QStringLiteral("2024年05月05日 12:00:00"));

    // With PosPY the second name, the name when it has none; prices under ChuPinPrice.
    db().exec(QStringLiteral("UPDATE B_ChuPin SET E_Name = 'Kung Pao' WHERE C_ID = 'A01'"));
    // Both settings change while the first screen is open, so a new screen is opened to read them.
    m_pub->option.PosPY = true;
    writeFile(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")), gbk(QStringLiteral("[set]\nChuPinPrice=true\n")));
    auto second = openScreen();
    // The key's text is the name, an empty line and the price. A01 has just been given a second
    // name and shows that one.
    QCOMPARE(second->dishArea()->keyButton(0)->text(), QStringLiteral("Kung Pao\n\n￥12"));
    // A02 has no E_Name, so its ordinary name is used instead of an empty key.
    QCOMPARE(second->dishArea()->keyButton(1)->text(), QStringLiteral("麻婆豆腐\n\n￥12"));
}

// Follows both kinds of keys from the panel to the order lines: a special becomes one dish line at
// its own price, a set meal becomes a heading line and one line for each part.
void TstPosBill::specialsAndSetMeals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // Inserts a special valid for May 2024 from 10:00 to 14:00 on Monday to Saturday, leaving
    // isForever and the Sunday flag to the caller. The times are stored on 1899-12-30, far outside
    // the date range, so they work only if compared by time of day.
    const auto special = [&](const QString& code, const QString& name, int always, int sunday) {
        db().exec(QStringLiteral("INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, TPrice, BeginDate, EndDate, BeginTime, "
                                 "EndTime, isForever, Week1, Week2, Week3, Week4, Week5, Week6, Week7) "
                                 "VALUES (:k, :c, :n, '份', 10, :b, :e, :bt, :et, :f, 1, 1, 1, 1, 1, 1, :w7)"),
                  {{":k", m_dish.value(code)}, {":c", code}, {":n", name}, {":b", QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
                   {":e", QDateTime(QDate(2024, 5, 31), QTime(0, 0))}, {":bt", QDateTime(QDate(1899, 12, 30), QTime(10, 0))},
                   {":et", QDateTime(QDate(1899, 12, 30), QTime(14, 0))}, {":f", always}, {":w7", sunday}});
    };
    // The three rows differ in one condition each: this one meets them all, the next lacks
    // isForever, the last lacks Sunday. A filter that ignored either flag would show more than one
    // key.
    special(QStringLiteral("A01"), QStringLiteral("宫保鸡丁特价"), 1, 1);
    special(QStringLiteral("A02"), QStringLiteral("不长期"), 0, 1);
    special(QStringLiteral("B01"), QStringLiteral("不在周日"), 1, 0);
    db().exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) VALUES ('T01', '商务套餐', 58, 2, 0)"));
    // Differs from T01 in isStop, so its absence below can be put down to that flag.
    db().exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) VALUES ('T02', '停用套餐', 58, 2, 1)"));
    auto screen = openScreen();

    // The specials in force on a Sunday noon: not the one without isForever, not the one
    // without Week7.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnMRTJ"), Qt::LeftButton);
    QCOMPARE(codes(screen->dishArea()), QStringList{QStringLiteral("A01")});
    QCOMPARE(int(screen->dishArea()->keys().at(0).kind), int(DishKey::Kind::Special));
    QCOMPARE(screen->dishArea()->keyButton(0)->text(), QStringLiteral("宫保鸡丁特价"));
    // A special adds its dish at the special's price.
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);
    // lines() counts what was added in this session; the saved line of B001 is not in it, although
    // it has a line panel.
    QCOMPARE(screen->order()->lines().size(), 1);
    // The dish's own price is 12, so 10 shows that the special's price was taken.
    QCOMPARE(screen->order()->lines().at(0).SPrice, core::Money::fromInt(10));
    QVERIFY(screen->order()->lines().at(0).isTJ);

    // Set meals: those not stopped, 184 by 93.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnTaoCan"), Qt::LeftButton);
    QCOMPARE(codes(screen->dishArea()), QStringList{QStringLiteral("T01")});
    QCOMPARE(screen->dishArea()->keyButton(0)->size(), QSize(184, 93));
    // The composition dialog chooses two portions: the set meal and its parts are added.
    const qint64 meal = db().scalar(QStringLiteral("SELECT Aut_ID FROM B_TaoCan WHERE T_ID = 'T01'")).toLongLong();
    QString askedFor;
    // Stands in for the composition dialog. The key click calls it synchronously, so the locals it
    // captures by reference are still alive.
    screen->chooseSetMeal = [&](const QString& T_ID) {
        askedFor = T_ID;
        TFrmBasePosBill::SetMealChoice c;
        c.setMeal = *db().one(QStringLiteral("SELECT Aut_ID, T_ID, TName, TPrice FROM B_TaoCan WHERE Aut_ID = :k"), {{":k", meal}});
        // The aliases give the dish rows the column names of set-meal components, which the screen
        // reads when it makes the part lines.
        c.chosen = db().query(QStringLiteral("SELECT Aut_ID AS B_ChuPinAut_ID, C_ID, C_Name, Unit1 AS Unit, 1 AS Amount "
                                             "FROM B_ChuPin WHERE C_ID IN ('A01', 'B01') ORDER BY C_ID"));
        return std::optional(c);
    };
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);
    QCOMPARE(askedFor, QStringLiteral("T01"));
    // One special, the set meal's heading and its two parts.
    QCOMPARE(screen->order()->lines().size(), 4);
    QVERIFY(screen->order()->lines().at(1).isTaoCan);
    QCOMPARE(screen->linePanelCount(), 5);
    QCOMPARE(screen->linePanel(2)->property("lineKind").toInt(), int(LineKind::SetMeal));
    QCOMPARE(screen->linePanel(3)->property("lineKind").toInt(), int(LineKind::SetMealPart));
    // The set meal has no number; its parts follow the dish lines.
    QCOMPARE(W<QLabel>(screen->linePanel(2), "badge")->text(), QString());
    QCOMPARE(W<QLabel>(screen->linePanel(3), "badge")->text(), QStringLiteral("3"));
    QCOMPARE(W<QLabel>(screen->linePanel(4), "badge")->text(), QStringLiteral("4"));
    // A dialog left without a choice adds nothing.
    screen->chooseSetMeal = [](const QString&) { return std::optional<TFrmBasePosBill::SetMealChoice>(); };
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);
    // Still four lines: an empty optional from the hook counts as cancelling and leaves no
    // half-added set meal.
    QCOMPARE(screen->order()->lines().size(), 4);
}

// Covers what a dish key does in each state of dish and bill: sold out, normal, bill missing and
// new takeout. It also checks how cooking ways and their surcharges build up on the line.
void TstPosBill::dishKeysAddLines()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    db().exec(QStringLiteral("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) VALUES (:k, '01', '加辣', 2)"),
              {{":k", m_dish.value("A02")}});
    // The missing price is deliberate: the key's value is expected to read "0" further down, so a
    // NULL must not end up as an empty text.
    db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice) VALUES ('01', '少盐', NULL)"));
    writeFile(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")), gbk(QStringLiteral("[set]\nbChuPinMemo=true\n")));
    auto screen = openScreen();
    int tasteAsked = 0;
    screen->chooseTaste = [&](const QString& note, qint64 dishKey) {
        ++tasteAsked;
        // QCOMPARE returns without a value when it fails, which does not compile in a hook that
        // returns an optional. The inner lambda gives it a void function to return from.
        [&] { QCOMPARE(dishKey, m_dish.value("A02")); }();
        return std::optional(TFrmBasePosBill::TasteChoice{note + QStringLiteral("微辣"), core::Money::fromInt(3)});
    };
    // All the cooking ways at opening (own ways only is off).
    QCOMPARE(captions(screen->cookingWayRow()), QStringList{QStringLiteral("少盐")});
    QCOMPARE(screen->cookingWayRow()->buttons().at(0)->value().toString(), QStringLiteral("0"));

    // A sold-out dish says so and adds nothing.
    QTest::mouseClick(screen->dishArea()->keyButton(2), Qt::LeftButton);
    QVERIFY(m_prompter->texts().join(QLatin1Char('|')).contains(QStringLiteral("【白切鸡】 已经沽清")));
    QCOMPARE(screen->order()->lines().size(), 0);

    // A dish: a new line numbered after the saved one, its own ways in the row, the taste
    // picker after it (bChuPinMemo).
    QTest::mouseClick(screen->dishArea()->keyButton(1), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().size(), 1);
    QCOMPARE(tasteAsked, 1);
    QCOMPARE(screen->order()->lines().at(0).JGWay, QStringLiteral("微辣"));
    // The picker's surcharge of 3 is on the line now; pressing 加辣 below adds its 2 to make 5.
    QCOMPARE(screen->order()->lines().at(0).JPrice, core::Money::fromInt(3));
    QCOMPARE(screen->linePanelCount(), 2);
    QWidget* added = screen->linePanel(1);
    QVERIFY(!added->property("saved").toBool());
    QCOMPARE(W<QLabel>(added, "badge")->text(), QStringLiteral("2"));
    QVERIFY(W<QLabel>(added, "badge")->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(W<QLabel>(screen->linePanel(0), "badge")->styleSheet().contains(QStringLiteral("blue")));
    QCOMPARE(captions(screen->cookingWayRow()), QStringList{QStringLiteral("加辣")});
    QCOMPARE(W<QPushButton>(screen.get(), "btnUnit1")->text(), QStringLiteral("份"));
    QCOMPARE(W<QPushButton>(screen.get(), "btnUnit2")->text(), QStringLiteral("例"));
    // A way pressed twice goes on once.
    QTest::mouseClick(screen->cookingWayRow()->buttons().at(0), Qt::LeftButton);
    // The second press must change neither the text nor the price. If it counted again, the note
    // would repeat 加辣 and the surcharge would be 7.
    QTest::mouseClick(screen->cookingWayRow()->buttons().at(0), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().at(0).JGWay, QStringLiteral("微辣;加辣"));
    QCOMPARE(screen->order()->lines().at(0).JPrice, core::Money::fromInt(5));

    // "退出" closes at once, asks nothing and writes nothing.
    m_prompter->clear();
    // Earlier messages were cleared just before, so an empty question list really says that
    // leaving asked nothing, even with an unsent line on the bill.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnExit"), Qt::LeftButton);
    QCOMPARE(screen->result(), int(QDialog::Rejected));
    QVERIFY(!screen->isVisible());
    QVERIFY(m_prompter->questions.isEmpty());
    // Counts the one line seeded by seedMenu(); the new line existed in memory alone.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).toInt(), 1);

    // A table bill that is not there takes no dish, and says nothing.
    m_prompter->clear();
    // No bill B999 is seeded, so the screen has no header to add to. Its dish keys are still
    // built, which is why key 0 can be clicked.
    auto missing = openScreen(QStringLiteral("A09"), QStringLiteral("B999"));
    QTest::mouseClick(missing->dishArea()->keyButton(0), Qt::LeftButton);
    QCOMPARE(missing->order()->lines().size(), 0);
    QVERIFY(m_prompter->texts().isEmpty());
    // A new takeout bill does.
    auto takeout = openScreen(QStringLiteral("[外卖]"), QStringLiteral("000000"));
    // The taste picker is left without a choice here, yet the line is expected to stay: cancelling
    // it drops the taste, not the dish. The hook is needed because the setting written above still
    // turns the picker on.
    takeout->chooseTaste = [](const QString&, qint64) { return std::optional<TFrmBasePosBill::TasteChoice>(); };
    QTest::mouseClick(takeout->dishArea()->keyButton(0), Qt::LeftButton);
    QCOMPARE(takeout->order()->lines().size(), 1);
    QCOMPARE(W<QLabel>(takeout->linePanel(0), "badge")->text(), QStringLiteral("1"));
}

// Seeds a general way, 少盐, and one that belongs to A02 alone, 加辣. With the own-ways setting on,
// the general one must not appear, whichever dish is chosen.
void TstPosBill::ownWaysAndColours()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    db().exec(QStringLiteral("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) VALUES (:k, '01', '加辣', 2)"),
              {{":k", m_dish.value("A02")}});
    db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice) VALUES ('01', '少盐', 0)"));
    // Panel3 red (a Windows colour: red in the low byte), Panel6 white.
    writeFile(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")),
              gbk(QStringLiteral("[set]\nbsSkinCheckRadioBox10=true\nPanel3=255\nPanel6=16777215\n")));
    auto screen = openScreen();
    QCOMPARE(screen->dishArea()->keyButton(0)->backColour(), QColor(255, 0, 0));
    QCOMPARE(screen->categoryRow()->buttons().at(0)->fontColour(), QColor(255, 255, 255));
    // Own ways only: hidden at opening and for a dish without ways of its own.
    QVERIFY(screen->cookingWayRow()->isHidden());
    // A01 has no way of its own, so the row stays hidden instead of falling back to the general
    // list.
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);
    QVERIFY(screen->cookingWayRow()->isHidden());
    QTest::mouseClick(screen->dishArea()->keyButton(1), Qt::LeftButton);
    QVERIFY(!screen->cookingWayRow()->isHidden());
    QCOMPARE(captions(screen->cookingWayRow()), QStringList{QStringLiteral("加辣")});
}

// Works the code page by pad, keyboard and buttons. The tests send keys straight to the search
// field, so they reach it even after a button was clicked in between.
void TstPosBill::codePageByKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto screen = openScreen();
    auto* pages = W<QTabWidget>(screen.get(), "pcRight");
    auto* search = W<QLineEdit>(screen.get(), "edtSearch");
    QVERIFY(W<QPushButton>(screen.get(), "btnPageDown")->isVisible());
    QCOMPARE(W<QTabWidget>(screen.get(), "pcKeys")->currentWidget()->objectName(), QStringLiteral("tsDigits"));

    // The code page takes the focus into the search and hides the page and row keys.
    clickTab(pages, 1);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsCode"));
    // Holds only in an active window, which openScreen() asks for. The focus lets a cashier type
    // as soon as the page opens.
    QVERIFY(search->hasFocus());
    QVERIFY(!W<QPushButton>(screen.get(), "btnPageDown")->isVisible());
    QVERIFY(!W<QPushButton>(screen.get(), "btnWayUp")->isVisible());
    QVERIFY(!W<QPushButton>(screen.get(), "btnTypeUp")->isVisible());

    // "A" on the letters pad: the dishes whose code or initials start with it.
    clickTab(W<QTabWidget>(screen.get(), "pcKeys"), 0);
    // The pad was switched to its letters first, because the screen opens on the digits.
    QTest::mouseClick(W<QWidget>(screen.get(), "padLetters")->findChild<QPushButton*>(QStringLiteral("key_A")),
                      Qt::LeftButton);
    QCOMPARE(search->text(), QStringLiteral("A"));
    // Matches by code alone; the seeded initials starting with other letters add nothing, and B01
    // drops out.
    QCOMPARE(screen->codeRowsShown().size(), 4);   // A01 .. A04, the stopped one too
    // Enter with several rows left adds nothing.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(screen->order()->lines().size(), 0);
    // The arrows move the row "确定" takes.
    QTest::keyClick(search, Qt::Key_Down);
    // The selection starts on the first row, A01; one step down makes it A02, which the check
    // below confirms.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnCodeOK"), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().size(), 1);
    QCOMPARE(screen->order()->lines().at(0).C_ID, QStringLiteral("A02"));
    QCOMPARE(search->text(), QString());   // adding clears the search

    // Typed letters and the erase key; Enter adds the one row left.
    QTest::keyClicks(search, QStringLiteral("gbx"));
    // No code or initials start with "gbx". Erasing the x leaves "gb", which matches GBJD despite
    // the lower case, and with a single row left Enter may add it.
    QCOMPARE(screen->codeRowsShown().size(), 0);
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnErase"), Qt::LeftButton);
    QCOMPARE(search->text(), QStringLiteral("gb"));
    QCOMPARE(screen->codeRowsShown().size(), 1);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(screen->order()->lines().size(), 2);
    QCOMPARE(screen->order()->lines().at(1).C_ID, QStringLiteral("A01"));
    // Wildcards are plain text; Esc clears the field.
    QTest::keyClicks(search, QStringLiteral("%"));
    // No seeded dish begins with the sign, so zero rows show that it is not taken as a wildcard.
    // Clearing then brings back all five dishes, the stopped one included.
    QCOMPARE(screen->codeRowsShown().size(), 0);
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QCOMPARE(screen->codeRowsShown().size(), 5);

    // Back on the graphic page the keys show again.
    clickTab(pages, 0);
    QVERIFY(W<QPushButton>(screen.get(), "btnPageDown")->isVisible());
    QVERIFY(W<QPushButton>(screen.get(), "btnTypeUp")->isVisible());
}

// Opens the screen on a catalog without menu or bill and expects empty rows and panels without any
// message.
void TstPosBill::noTopCategory()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The parent "01" is left out on purpose. Such a category gets no key in either row, since a
    // sub-category is reached through its top category.
    addCategory(db(), QStringLiteral("0101"), QStringLiteral("无上级"));
    auto screen = openScreen(QStringLiteral("A01"), QStringLiteral("B001"));
    QVERIFY(m_prompter->texts().isEmpty());
    QVERIFY(screen->categoryRow()->buttons().isEmpty());
    QVERIFY(screen->subCategoryRow()->buttons().isEmpty());
    QCOMPARE(screen->subCategoryRow()->height(), 0);
    QVERIFY(screen->dishArea()->keys().isEmpty());
}

// Covers two things read from the program folder: pictures on the dish keys, and the splitter
// position carried from one screen to the next.
void TstPosBill::splitterAndPictures()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // The pictures lie in "img/chupin" in lower case, one named in upper case.
    const QString folder = QDir(m_cat->programDir()).filePath(QStringLiteral("IMG/chupin"));
    QVERIFY(QDir().mkpath(folder));
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Pictures are named by the dish's generated key, not by its code, so the file name has to be
    // built from m_dish.
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("%1.bmp").arg(m_dish.value("A01"))), "BMP"));
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("%1.BMP").arg(m_dish.value("A02"))), "BMP"));
    auto screen = openScreen();
    QVERIFY(!screen->dishArea()->keyButton(0)->icon().isNull());
    QVERIFY(!screen->dishArea()->keyButton(1)->icon().isNull());
    // A03 has no picture file; its key is left without an icon and the screen opens all the same.
    QVERIFY(screen->dishArea()->keyButton(2)->icon().isNull());

    // The splitter's place is kept and the next screen opens with it (on a window wider
    // than the offscreen screen, which leaves both panes at their least widths).
    const auto widen = [](QWidget* w) {
        // A maximized or full-screen window would not keep the size set next, so its state is
        // cleared first. The events are then processed to have the layout done before widths are
        // read.
        w->setWindowState(Qt::WindowNoState);
        w->resize(1280, 800);
        QApplication::processEvents();
    };
    widen(screen.get());
    auto* split = W<QSplitter>(screen.get(), "splitMain");
    // Handle 1 lies between the first two panes; handle 0 exists in a QSplitter but is not shown
    // and cannot be dragged.
    const QSplitterHandle* handle = split->handle(1);
    const QPoint from = handle->rect().center();
    const int before = W<QWidget>(screen.get(), "pnlLeft")->width();
    QTest::mousePress(split->handle(1), Qt::LeftButton, {}, from);
    QTest::mouseMove(split->handle(1), from + QPoint(60, 0));
    QTest::mouseRelease(split->handle(1), Qt::LeftButton, {}, from + QPoint(60, 0));
    // Measured instead of assumed to be 60 more, because the least widths of the panes may limit
    // the drag.
    const int width = W<QWidget>(screen.get(), "pnlLeft")->width();
    QVERIFY(width > before);
    // Read from the settings while the screen is still open: the width is stored on the drag, not
    // on closing.
    QCOMPARE(readPosBillSettings().leftWidth, std::optional<int>(width));
    // The first screen is destroyed before the next is made, so the width can reach it through the
    // stored settings alone.
    screen.reset();
    auto again = openScreen();
    widen(again.get());
    QCOMPARE(W<QWidget>(again.get(), "pnlLeft")->width(), width);
}

// Runs the taste picker and the composition dialog themselves, where other tests replace them by
// hooks, to check that the screen is wired to them and takes over their results.
void TstPosBill::realPickers()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    const qint64 meal = db().insert(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) "
                                                   "VALUES ('T01', '商务套餐', 58, 2, 0) RETURNING Aut_ID"));
    // Copies code, name and unit from the dishes, one portion each. Two components of amount 1 add
    // up to the set meal's CPAmount of 2, on which the self-confirming dialog below depends.
    for (const char* code : {"A01", "B01"})
        db().exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel) "
                                 "SELECT :m, Aut_ID, C_ID, C_Name, Unit1, 1, 0 FROM B_ChuPin WHERE C_ID = :c"),
                  {{":m", meal}, {":c", QString::fromLatin1(code)}});
    db().exec(QStringLiteral("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) VALUES (:k, '01', '加辣', 2)"),
              {{":k", m_dish.value("A02")}});
    writeFile(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")), gbk(QStringLiteral("[set]\nbChuPinMemo=true\n")));
    auto screen = openScreen();

    // A dish key opens the taste picker; a way chosen there goes onto the line.
    testsupport::whenModal([](QDialog* d) {
        // This callback is arranged before the click, because the click does not return until the
        // dialog closes. For a dialog of another type it does nothing.
        auto* picker = qobject_cast<TFrmBasePosBillKW*>(d);
        if (!picker)
            return;
        for (TSkinButton* b : picker->wayPanel()->buttons())
            if (b->text() == QStringLiteral("加辣"))
                QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("sbtOK")), Qt::LeftButton);
    });
    // Returns after the callback has pressed OK, so the line can be checked at once.
    QTest::mouseClick(screen->dishArea()->keyButton(1), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().size(), 1);
    QCOMPARE(screen->order()->lines().at(0).JGWay, QStringLiteral("加辣"));
    QCOMPARE(screen->order()->lines().at(0).JPrice, core::Money::fromInt(2));

    // The set-meal key opens the composition dialog, which confirms itself once its two
    // components make the set meal's two portions.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnTaoCan"), Qt::LeftButton);
    // No callback is set for this dialog: if it did not confirm itself, the test would hang here.
    // The dish line, the heading and two parts make the four lines expected next.
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);
    QCOMPARE(screen->order()->lines().size(), 4);
    QVERIFY(screen->order()->lines().at(1).isTaoCan);
    QCOMPARE(screen->order()->lines().at(2).C_ID, QStringLiteral("A01"));
    QCOMPARE(screen->order()->lines().at(3).C_ID, QStringLiteral("B01"));
}

// Opens the screen by its registered name instead of constructing it, which needs the
// registerScreens() call made in begin().
void TstPosBill::openedFromTheBoard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    QVERIFY(core::isFunctionRegistered(kPosOrderScreen));
    // The board hands the table and bill through the registry; the screen opens modally.
    bool seen = false;
    // runVisitScreen() blocks in the dialog's event loop, so the checks are queued beforehand and
    // run from inside that loop.
    QTimer::singleShot(0, [&] {
        auto* screen = qobject_cast<TFrmBasePosBill*>(QApplication::activeModalWidget());
        if (!screen)
            return;
        // Stored in a flag and checked after the dialog is gone. It starts as false, so a screen
        // that did not come up, or was of another type, fails the test as well.
        seen = screen->bill().header.has_value() && screen->linePanelCount() == 1;
        // Closing the screen is what lets runVisitScreen() return.
        QTest::mouseClick(W<QPushButton>(screen, "btnExit"), Qt::LeftButton);
    });
    tableservice::TableVisit visit;
    visit.R_ID = QStringLiteral("A01");
    visit.BNo = QStringLiteral("B001");
    tableservice::runVisitScreen(kPosOrderScreen, 4095, visit);
    QVERIFY(seen);
}

// The line keys on a dish and a set meal, then "确定下单": the lines written, the table ordered.
void TstPosBill::lineKeysAndSend()
{
    // The steps build on each other, so the amounts, names and numbers expected late in the test
    // depend on the clicks before them.
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    // The table starts with iType 2 and holds this bill; sending the order is expected to turn it
    // to 4.
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', 'A01', 2, 'B001')"));
    const qint64 meal = db().insert(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) "
                                                   "VALUES ('T1', '午餐', 30, 2, 0) RETURNING Aut_ID"));
    // The code is bound as the name too, which is why a part's panel later reads "B01[套餐]" and not
    // the dish's name.
    for (const char* c : {"A01", "B01"})
        db().exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount) "
                                 "VALUES (:m, :d, :c, :c, '份', 1)"),
                  {{":m", meal}, {":d", m_dish.value(QString::fromLatin1(c))}, {":c", QString::fromLatin1(c)}});
    auto screen = openScreen();
    // Skips the dialog but loads the real set meal and composition, so the lines sent have proper
    // keys. The set meal was inserted above, so the optional may be dereferenced.
    screen->chooseSetMeal = [&](const QString&) {
        return std::optional(TFrmBasePosBill::SetMealChoice{*tableservice::findSetMeal(db(), meal),
                                                            tableservice::loadSetMealComposition(db(), meal)});
    };
    QStringList typed;
    // Plays back queued entries, one for each time the screen asks for a number; an exhausted
    // queue gives an empty text.
    screen->typeNumber = [&] { return typed.isEmpty() ? QString() : typed.takeFirst(); };
    int approvals = 0;
    // The text returned stands for the approver and is expected in Remark1 of the gift's row after
    // sending.
    screen->approveGift = [&] {
        ++approvals;
        return std::optional(QStringLiteral("经理:甲"));
    };
    const auto click = [&](const char* name) { QTest::mouseClick(W<QPushButton>(screen.get(), name), Qt::LeftButton); };
    // Panels and order lines are counted differently: tapLine(3) selects amount(2), because panel
    // 0 is the saved line.
    const auto tapLine = [&](int i) { QTest::mouseClick(screen->linePanel(i), Qt::LeftButton); };
    const auto amount = [&](int row) { return screen->order()->lines().at(row).Amount; };

    QTest::mouseClick(screen->dishArea()->keyButton(1), Qt::LeftButton);   // 麻婆豆腐, line 2
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);   // 宫保鸡丁, line 3
    click("btnTaoCan");
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);   // the set meal, lines 4 and 5
    // One saved line, two dishes, the set meal's heading and its two parts.
    QCOMPARE(screen->linePanelCount(), 6);
    QCOMPARE(W<QLabel>(screen->linePanel(3), "badge")->text(), QString());
    QCOMPARE(W<QLabel>(screen->linePanel(5), "badge")->text(), QStringLiteral("5"));
    QCOMPARE(W<QLabel>(screen->linePanel(5), "name")->text(), QStringLiteral("B01[套餐]"));

    // "加一" and "减一" on the set meal carry its dishes; "减一" at 1 changes nothing.
    tapLine(3);
    click("btnAddOne");
    QCOMPARE(amount(2), core::Money::fromInt(2));
    QCOMPARE(amount(3), core::Money::fromInt(2));
    click("btnSubOne");
    // The first press brings 2 down to 1, this one meets the lower limit and leaves 1. Removing a
    // line takes the delete key.
    click("btnSubOne");
    QCOMPARE(amount(2), core::Money::fromInt(1));
    QCOMPARE(amount(4), core::Money::fromInt(1));
    // A set meal's dish: no unit keys, no quantity, no delete.
    tapLine(4);
    // Empty unit keys show that the part's unit cannot be changed. Its amount follows the set
    // meal's, so adding one directly leaves it at 1.
    QCOMPARE(W<QPushButton>(screen.get(), "btnUnit1")->text(), QString());
    click("btnAddOne");
    QCOMPARE(amount(3), core::Money::fromInt(1));
    m_prompter->clear();
    click("btnDelete");
    QVERIFY(m_prompter->texts().join(QLatin1Char('|')).contains(QStringLiteral("套餐出品不可以删除，要删除必须删除整个套餐!")));
    QCOMPARE(screen->order()->lines().size(), 5);

    // "数量": no number is refused and kept, 0 changes nothing, 3 is taken.
    tapLine(1);
    // Each click uses one entry: "abc" and "0" leave the amount at 1, and "3" replaces it instead
    // of being added.
    typed = {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("3")};
    click("btnAmount");
    click("btnAmount");
    QCOMPARE(amount(0), core::Money::fromInt(1));
    click("btnAmount");
    QCOMPARE(amount(0), core::Money::fromInt(3));
    // "价格" only on a market-price dish.
    QVERIFY(!W<QPushButton>(screen.get(), "btnPrice")->isEnabled());
    // "赠送" twice: approved twice, marked once.
    tapLine(2);
    click("btnGive");
    click("btnGive");
    // The second press asks for approval again, but the name gets the [赠单] mark once.
    QCOMPARE(approvals, 2);
    QCOMPARE(screen->order()->lines().at(1).C_Name, QStringLiteral("宫保鸡丁[赠单]"));
    // Deleting the first new line numbers the others on.
    tapLine(1);
    // Panel 1 was 麻婆豆腐; with it gone, 宫保鸡丁 moves up and takes number 2, so the numbers stay
    // without a gap.
    click("btnDelete");
    QCOMPARE(W<QLabel>(screen->linePanel(1), "badge")->text(), QStringLiteral("2"));
    // Guests typed on the keypad.
    typed = {QStringLiteral("6")};
    click("btnMNum");
    QCOMPARE(W<QPushButton>(screen.get(), "btnMNum")->text(), QStringLiteral("6"));

    click("btnSave");
    QCOMPARE(screen->result(), int(QDialog::Accepted));
    // The saved line plus the four new ones left after the deletion: the gift, the set meal's
    // heading and its two parts.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", m_bill}}).toInt(), 5);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")).toInt(), 4);
    QCOMPARE(db().scalar(QStringLiteral("SELECT MNum FROM XFMaster WHERE Aut_ID = :k"), {{":k", m_bill}}).toInt(), 6);
    // Looks the row up by the marked name, so it proves that both the mark and the approver were
    // written.
    QCOMPARE(db().scalar(QStringLiteral("SELECT Remark1 FROM XFDetail WHERE C_Name = :n"), {{":n", QStringLiteral("宫保鸡丁[赠单]")}})
                 .toString(),
             QStringLiteral("经理:甲"));
}

// A takeout: numbered at opening, written with its lines by "确定下单", then its checkout.
void TstPosBill::takeoutSentToCheckout()
{
    // Follows a bill that has no row yet from its first display to checkout.
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedMenu();
    auto screen = openScreen(QStringLiteral("[外卖]"), QStringLiteral("000000"));
    // The screen was opened with "000000", but the number it shows here is the one the bill is
    // later stored under, so it is kept for the queries below.
    const QString number = W<QLabel>(screen.get(), "vlXID")->text();
    QVERIFY(!number.isEmpty());
    QCOMPARE(W<QLabel>(screen.get(), "vlRID")->text(), QStringLiteral("[外卖]"));
    QString checkedOut;
    screen->runTakeoutCheckout = [&](const QString& BNo) { checkedOut = BNo; };
    // Nothing to send on a bill without a line.
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnSave"), Qt::LeftButton);
    QVERIFY(screen->isVisible());
    // The number is shown before anything is stored: an order without lines is refused and leaves
    // no empty bill behind.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = :b"), {{":b", number}}).toInt(), 0);
    QTest::mouseClick(screen->dishArea()->keyButton(0), Qt::LeftButton);
    QTest::mouseClick(screen->dishArea()->keyButton(1), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnSave"), Qt::LeftButton);
    // The hook receives the stored bill's number, so checkout can load it by that.
    QCOMPARE(checkedOut, number);
    QCOMPARE(screen->result(), int(QDialog::Accepted));
    const qint64 key = db().scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = :b AND R_ID = '[外卖]'"), {{":b", number}})
                           .toLongLong();
    QVERIFY(key != 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", key}}).toInt(), 2);
}

// Uses the panel on its own, without screen, catalog or settings, to show that size and colours
// come from its setters.
void TstPosBill::dishPanelWithOtherSizes()
{
    // The counter's panel: its own key size and colours, a sold-out key and a set meal.
    TDishPanel panel;
    panel.resize(400, 300);
    panel.setButtonSize(QSize(100, 80));
    panel.setColours(QColor(Qt::blue), QColor(Qt::white));
    panel.show();
    QList<DishKey> keys;
    // Key 1 is the sold-out one and the set meal appended below becomes key 5; the checks rely on
    // both positions.
    for (int i = 0; i < 5; ++i)
        keys.append({i == 1 ? DishKey::Kind::SoldOut : DishKey::Kind::Dish, QStringLiteral("菜%1").arg(i), QStringLiteral("C%1").arg(i), 0});
    keys.append({DishKey::Kind::SetMeal, QStringLiteral("套餐"), QStringLiteral("T1"), 0});
    panel.setKeys(keys);
    QApplication::processEvents();
    const int perRow = panel.columns();
    QVERIFY(perRow >= 3);
    // The first key of the second row sits at the left edge, one key height down, so rows follow
    // each other without a gap. At 100 wide no more than four keys fit into 400, so six keys do
    // fill a second row.
    QCOMPARE(panel.keyButton(perRow)->pos(), QPoint(0, 80));
    QCOMPARE(panel.keyButton(0)->backColour(), QColor(Qt::blue));
    QVERIFY(panel.keyButton(1)->font().strikeOut());
    QList<DishKey> chosen;
    connect(&panel, &TDishPanel::keyChosen, [&](const DishKey& k) { chosen.append(k); });
    QTest::mouseClick(panel.keyButton(5), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(int(chosen[0].kind), int(DishKey::Kind::SetMeal));
    QCOMPARE(chosen[0].code, QStringLiteral("T1"));
    // A rebuild frees the keys shown before.
    panel.setKeys(keys.mid(0, 2));
    // Two keys, not eight: setKeys() replaces the old set. Pointers from keyButton() taken before
    // such a call must not be used afterwards.
    QCOMPARE(panel.buttons().size(), 2);
}

// Supplies main() with the QApplication that widgets need. The generated moc code is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstPosBill)
#include "tst_posbill.moc"
