/*
 * Drives the stock query windows with real clicks and key strokes against a small database and
 * compares what the grids, footers, previews and exports then show. Each test takes an engine
 * name, builds an Env with fresh goods and quantities, opens one window and reads its grid back
 * through shown() and amounts(). Where a grid reports its reads through the loaded signal, the
 * test waits with waitLoaded() before looking. Messages, file names and previews go through the
 * test environment, so a refusal or a print can be checked without a person answering.
 */
#include "core/logic/Db.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "stock/logic/StockPosting.h"
#include "stock/screens/UBaseStoreInOutHistory.h"
#include "stock/screens/UBaseStoreSum.h"
#include "stock/screens/UBaseStoreToolSumPrint.h"
#include "stock/screens/UBaseStoreTotalSum.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include <QPushButton>
#include <QRadioButton>

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using core::Money;
using testsupport::press;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// The number and text of the refusal for a missing right; the tests compare the text with
// env.shown(), so both have to stay the same.
const testsupport::MessageTexts kMessages = {{"1064", "你没有操作此功能的权限！"}};
// A mask of 2 alone opens the windows, but print and export are refused; this one adds those two
// rights.
const int kAllRights = 2 | core::kRightPrint | core::kRightExport;

// Beer in two stores, pork in the kitchen store, and a dish category holding no stock goods.
struct Env
{
    // The quantities are chosen so that sums tell the stores and units apart: beer in the main
    // store is 5 + 2 × 12 = 29 bottles, in the kitchen store 3, and pork is 1.5. Changing one of
    // them changes the footers, the sort order and the printed 29 the tests expect.
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        env.registerGridScreens();
        core::Db& db = env.db();
        main = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
        kitchen = db.insertRow("B_Store", {{"S_ID", "02"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        const qint64 drinks = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("酒水")}}, "Aut_ID");
        const qint64 meat = db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("肉类")}, {"isMertic", 1}},
                                         "Aut_ID");
        db.insertRow("B_ChuPinType", {{"ID", "03"}, {"TName", QStringLiteral("热菜")}});
        const qint64 beer = db.insertRow("B_ChuPin", {{"C_ID", "G01"}, {"C_Name", QStringLiteral("啤酒")}, {"JianPin", "PJ"},
                                                      {"CodeBar", "6901"}, {"isStore", 1}, {"Unit1", QStringLiteral("瓶")},
                                                      {"Unit2", QStringLiteral("打")}, {"Rate2", 12}, {"Price", QStringLiteral("2.5")},
                                                      {"B_ChuPinTypeAut_ID", drinks}},
                                         "Aut_ID");
        const qint64 pork = db.insertRow("B_ChuPin", {{"C_ID", "M01"}, {"C_Name", QStringLiteral("猪肉")}, {"JianPin", "ZR"},
                                                      {"isMertic", 1}, {"Unit1", QStringLiteral("斤")}, {"Price", 13},
                                                      {"B_ChuPinTypeAut_ID", meat}},
                                         "Aut_ID");
        addStoreQuantities(db, main, beer, Money::fromInt(5), Money::fromInt(2), {});
        addStoreQuantities(db, kitchen, beer, Money::fromInt(3), {}, {});
        addStoreQuantities(db, kitchen, pork, Money::parse(QStringLiteral("1.5")), {}, {});
        // Two sales usages dated today, so they fall within the history window's default dates.
        // Pork leaves the kitchen store and beer the main store, which lets a store node tell them
        // apart.
        db.insertRow("tmpBOMStore", {{"BillAut_ID", 1}, {"X_Date", QDateTime(QDate::currentDate(), QTime(11, 0))},
                                     {"B_StoreAut_ID", kitchen}, {"GAut_ID", pork}, {"GAmount", 1}});
        db.insertRow("tmpBOMStore", {{"BillAut_ID", 2}, {"X_Date", QDateTime(QDate::currentDate(), QTime(12, 0))},
                                     {"B_StoreAut_ID", main}, {"GAut_ID", beer}, {"GAmount", 4}});
    }
    testsupport::ScreenEnvironment env;
    qint64 main = 0, kitchen = 0;
};

// Reads the rows in the order on screen: shownRow() turns a position on screen into a model row,
// so filters and sorting count. Goods lying in two stores appear twice.
QStringList shown(core::DataGrid* g, const char* field = "C_ID")
{
    QStringList out;
    for (int i = 0; i < g->model()->shownRows(); ++i)
        out << g->model()->value(g->model()->shownRow(i), QString::fromLatin1(field)).toString();
    return out;
}

// Takes each text through Money and back, so the comparison rests on Money's way of writing a
// number and not on how an engine delivers it.
QStringList amounts(core::DataGrid* g, const char* field)
{
    QStringList out;
    for (const QString& v : shown(g, field))
        out << Money::parse(v).toString();
    return out;
}

// For checks where the set of rows matters and their order does not.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Looks through all levels for the exact text and gives the first match, or nullptr; a test can
// therefore also use it to show that a node is absent.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(QTreeWidget* tree, const QString& text)
{
    QTreeWidgetItem* item = node(tree, text);
    QVERIFY2(item, qPrintable(text));
    // The item is scrolled into view first, because the click goes to a point of the viewport and
    // an item outside it has no point there to hit.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The header wants a logical column, so the field name is translated first; the click lands 5
// pixels inside the section's left edge, clear of the border where a press would drag the width.
void clickTitle(core::DataGrid* grid, const char* field)
{
    QHeaderView* h = grid->view()->horizontalHeader();
    const int col = grid->logicalColumn(QString::fromLatin1(field));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, h->height() / 2));
}

// A signal that has already come counts at once, since wait() would look only for a further one.
// For the same reason a spy used for a second read must be cleared before that read starts.
bool waitLoaded(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(10000);
}

} // namespace

// Each test has a _data function that supplies the engines, and skips itself where its engine is
// not available.
class TstStockQueryScreens : public QObject
{
    Q_OBJECT
private slots:
    void quantitiesSearchTreeSortExport_data() { testsupport::engineRows(); }
    void quantitiesSearchTreeSortExport();
    void countSheetPrints_data() { testsupport::engineRows(); }
    void countSheetPrints();
    void historyByFindNodeAndStore_data() { testsupport::engineRows(); }
    void historyByFindNodeAndStore();
    void storeSumTrees_data() { testsupport::engineRows(); }
    void storeSumTrees();
};

void TstStockQueryScreens::quantitiesSearchTreeSortExport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    TFrmBaseStoreTotalSum form;
    form.setRightsMask(2);
    form.resize(1000, 600);
    // The spy is connected before show(), so a read that starts with the window cannot finish
    // unnoticed.
    QSignalSpy loaded(form.grid(), &core::DataGrid::loaded);
    form.show();
    QVERIFY(waitLoaded(loaded));
    core::DataGrid* grid = form.grid();
    QCOMPARE(sorted(shown(grid)), (QStringList{"G01", "G01", "M01"}));     // once per store
    QCOMPARE(grid->footerText("Amount"), QStringLiteral("33.5"));   // 5 + 2 × 12, 3, 1.5
    QCOMPARE(grid->footerText("C_Name"), QStringLiteral("总量："));

    // From here on the rows are compared straight after the click, without waiting: choosing a
    // node or typing takes effect on the grid at once.
    clickNode(form.storeTree(), QStringLiteral("厨房仓"));
    QCOMPARE(sorted(shown(grid)), (QStringList{"G01", "M01"}));
    // Typing replaces the store node.
    form.findBox()->setFocus();
    // 69 begins the beer's barcode 6901. Both stores come back although the kitchen node was
    // clicked before, which shows that the node no longer filters.
    typeKeys(form.findBox(), "69");
    QCOMPARE(sorted(shown(grid, "S_Name")), sorted({QStringLiteral("总仓"), QStringLiteral("厨房仓")}));
    // The reverse holds as well: the node sets the search aside, though its text 69 stays in the
    // box. Pork does not match 69 and is still shown.
    clickNode(form.typeTree(), QStringLiteral("[02]肉类"));
    QCOMPARE(shown(grid), QStringList{"M01"});
    clickNode(form.typeTree(), QStringLiteral("全部"));
    QCOMPARE(shown(grid).size(), 3);

    // Only stock categories at first; the panel's title shows them all.
    QVERIFY(!node(form.typeTree(), QStringLiteral("[03]热菜")));
    QTest::mouseDClick(form.typeTree()->header()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(node(form.typeTree(), QStringLiteral("[03]热菜")));
    QCOMPARE(shown(grid), (QStringList{"G01", "G01"}));     // and the search is in force again
    // Emptied by keys, as an operator would do it, so the box's own change handling runs.
    QTest::keyClick(form.findBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.findBox(), Qt::Key_Backspace);
    QCOMPARE(shown(grid).size(), 3);

    // The title of Amount is clicked but Amount_1 is read. By number the totals run 1.5, 3, 29,
    // which gives 1.5, 3, 5 here; sorted as text, 29 would come before 3 and the result would be
    // 1.5, 5, 3.
    clickTitle(grid, "Amount");
    QCOMPARE(amounts(grid, "Amount_1"), (QStringList{"1.5", "3", "5"}));
    clickTitle(grid, "Amount");
    QCOMPARE(amounts(grid, "Amount_1"), (QStringList{"5", "3", "1.5"}));

    // Print and export need their rights.
    QTest::mouseClick(form.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    QAction* text = form.exportButton()->menu()->findChild<QAction*>(QStringLiteral("miText"));
    QVERIFY(text);
    text->trigger();
    QVERIFY(e.env.previewed.isEmpty());
    // One refusal from the print button and one from the export, joined by a bar.
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！|你没有操作此功能的权限！"));
    form.setRightsMask(kAllRights);
    // The answer to the file question has to be queued before the action runs. It has no
    // extension; the file read below is stock.txt.
    e.env.prompter().queueFile(e.env.dir() + QStringLiteral("/stock"));
    text->trigger();
    QFile out(e.env.dir() + QStringLiteral("/stock.txt"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(out.readAll());
    // 72.5 is the value of the beer in the main store, 29 × 2.5, so the export carries worked-out
    // amounts as well as stored ones.
    for (const char* part : {"仓库名称", "金额", "啤酒", "猪肉", "72.5"})
        QVERIFY2(exported.contains(QString::fromUtf8(part)), qPrintable(exported));
    QTest::mouseClick(form.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    QCOMPARE(e.env.previewed.size(), 1);
}

void TstStockQueryScreens::countSheetPrints()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    bool driven = false;
    // The handler is set up before openStockCountSheet(), because that call does not return until
    // the dialog is closed.
    whenModal([&](QDialog* d) {
        auto* sheet = qobject_cast<TFrmBaseStoreToolSumPrint*>(d);
        QVERIFY(sheet);
        QSignalSpy loaded(sheet->grid(), &core::DataGrid::loaded);
        // The rows may have arrived before this spy existed, so their number is looked at first
        // and the signal awaited only if they are not there yet.
        QVERIFY(sheet->grid()->model()->totalRows() == 3 || waitLoaded(loaded));
        clickNode(sheet->storeTree(), QStringLiteral("总仓"));
        QTest::mouseClick(sheet->findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
        // Escape closes the sheet and lets openStockCountSheet() return.
        QTest::keyClick(sheet, Qt::Key_Escape);
        driven = true;
    });
    openStockCountSheet(nullptr, 2 | core::kRightPrint);
    // A failed check inside the handler leaves just the handler, so this flag shows that it ran
    // through to its end.
    QVERIFY(driven);
    QCOMPARE(e.env.previewed.size(), 1);
    const QString printed = testsupport::pdfText(e.env.previewed.first());
    // An empty text means the tool that reads the PDF is missing; the preview itself has been
    // counted by then, so only the look at its content is skipped.
    if (printed.isEmpty())
        QSKIP("pdftotext is not installed");
    for (const char* part : {"盘点货品打印", "库存量", "实际量", "总库存", "啤酒", "29"})
        QVERIFY2(printed.contains(QString::fromUtf8(part)), qPrintable(printed));
    // Pork lies in the kitchen store alone, so its absence shows that the sheet prints the rows of
    // the chosen store and not the whole list.
    QVERIFY2(!printed.contains(QStringLiteral("猪肉")), qPrintable(printed));
}

void TstStockQueryScreens::historyByFindNodeAndStore()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    TFrmBaseStoreInOutHistory form;
    form.setRightsMask(kAllRights);
    form.resize(1000, 600);
    form.show();
    // The default range covers seven days, today and the six before it.
    QCOMPARE(form.findChild<QDateEdit*>("dtpFrom")->date(), QDate::currentDate().addDays(-6));
    QCOMPARE(form.findChild<QDateEdit*>("dtpTo")->date(), QDate::currentDate());
    QCOMPARE(form.grid()->model()->totalRows(), 0);     // nothing read before it is asked

    QSignalSpy loaded(form.grid(), &core::DataGrid::loaded);
    press(&form, "btnFind");
    QVERIFY(waitLoaded(loaded));
    QCOMPARE(sorted(shown(form.grid())), (QStringList{"G01", "M01"}));
    QCOMPARE(shown(form.grid(), "Caption"), (QStringList{QStringLiteral("销售耗用"), QStringLiteral("销售耗用")}));
    // Usage counts as stock going out: -1 pork and -4 beer.
    QCOMPARE(form.grid()->footerText("Amount"), QStringLiteral("-5"));

    clickNode(form.findChild<QTreeWidget*>("tvStore"), QStringLiteral("总仓"));
    QCOMPARE(shown(form.grid()), QStringList{"G01"});
    // The store stays chosen when the history is read again.
    loaded.clear();
    form.findChild<QLineEdit*>("edtFind")->setFocus();
    typeKeys(form.findChild<QLineEdit*>("edtFind"), "m0");
    press(&form, "btnFind");
    QVERIFY(waitLoaded(loaded));
    // The lower-case m0 finds M01, so one row is read, but its store is the kitchen and the main
    // store is still chosen: totalRows() is 1 while nothing is shown.
    QCOMPARE(form.grid()->model()->totalRows(), 1);
    QCOMPARE(shown(form.grid()), QStringList{});
    clickNode(form.findChild<QTreeWidget*>("tvStore"), QStringLiteral("全部"));
    QCOMPARE(shown(form.grid()), QStringList{"M01"});

    // Unlike a store node, which filters rows already read, a category node reads the history
    // again, so the spy is cleared and awaited. The m0 in the box no longer applies, or the beer
    // would not appear.
    loaded.clear();
    clickNode(form.findChild<QTreeWidget*>("tvType"), QStringLiteral("[01]酒水"));
    QVERIFY(waitLoaded(loaded));
    QCOMPARE(shown(form.grid()), QStringList{"G01"});

    QTest::mouseClick(form.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    QCOMPARE(e.env.previewed.size(), 1);
}

void TstStockQueryScreens::storeSumTrees()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // A query condition for this window, stored before PrepareList() so that it is there when the
    // query panel is prepared.
    e.env.db().exec("INSERT INTO RepQuery (ID, SOrder, LName, ControlType, iWidth, Hint, isShow) VALUES "
                    "('FrmBaseStoreSum', 0, :l, 1, 90, :h, 1)",
                    {{":l", QStringLiteral("货品名称")}, {":h", QStringLiteral("C_Name like '%【货品名称")}});
    TFrmBaseStoreSum form;
    form.setRightsMask(2);
    form.PrepareList();
    form.resize(1000, 600);
    form.show();
    form.activateWindow();
    // Ctrl+F and Ctrl+R below are shortcuts, which need the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.grid()->model()->totalRows(), 3);
    clickNode(form.findChild<QTreeWidget*>("tvTree"), QStringLiteral("厨房仓"));
    QCOMPARE(sorted(shown(form.grid())), (QStringList{"G01", "M01"}));
    // The same tree holds stores or categories; the radio button switches which.
    QTest::mouseClick(form.findChild<QRadioButton*>("rbType"), Qt::LeftButton);
    clickNode(form.findChild<QTreeWidget*>("tvTree"), QStringLiteral("[01]酒水"));
    QCOMPARE(shown(form.grid()), (QStringList{"G01", "G01"}));
    clickNode(form.findChild<QTreeWidget*>("tvTree"), QStringLiteral("全部"));
    QCOMPARE(form.grid()->model()->shownRows(), 3);
    // The query panel's text reaches the statement bound; Ctrl+R runs the same query again.
    auto* box = form.findChild<QLineEdit*>("edtQuery0");
    QVERIFY(box);
    box->setFocus();
    // No goods name contains the quote, so the answer has to be an empty list and not an SQL
    // error. Backspace then leaves 猪 alone, which finds the pork.
    typeKeys(box, QStringLiteral("猪'"));
    QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(form.grid()->model()->totalRows(), 0);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::mouseClick(form.findChild<QPushButton*>("btnQuery"), Qt::LeftButton);
    QCOMPARE(shown(form.grid()), QStringList{"M01"});
    // Pork is put into a second store behind the window's back, so the second M01 can appear only
    // if Ctrl+R really reads again, still with 猪 as the condition.
    addStoreQuantities(e.env.db(), e.main, e.env.db().scalar("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = 'M01'").toLongLong(),
                       Money::fromInt(1), {}, {});
    QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(shown(form.grid()), (QStringList{"M01", "M01"}));
    QTest::mouseClick(form.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    form.setRightsMask(kAllRights);
    QTest::mouseClick(form.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
    QCOMPARE(e.env.previewed.size(), 1);
}

QTEST_MAIN(TstStockQueryScreens)
#include "tst_stockqueryscreens.moc"
