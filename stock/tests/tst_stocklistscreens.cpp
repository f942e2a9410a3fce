/*
 * Drives the stock document lists and their editor with simulated clicks and keys, then compares
 * what the grid shows with what the database holds. Env registers the screens, catches print
 * previews and seeds the master rows that documents refer to; the small helpers turn a document
 * number, a tree text or a code into real input on the widgets. Lists are opened either through
 * the shell's dispatcher or directly by openReceipts, which lets a test choose the rights mask.
 * Editors are modal, so their handler is set with whenModal before the action that opens them, and
 * a flag set inside it proves that it ran.
 */
#include "core/logic/Db.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/StockPosting.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseBill.h"
#include "stock/screens/UBaseEditBill.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using testsupport::press;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// Message texts by number, handed to the environment. The tests compare what was shown with these
// same words, so a text changed here has to change in the expectations too.
const testsupport::MessageTexts kMessages = {
    {"1029", "保存成功！"}, {"1031", "是否要删除所选择的数据，请确认！"}, {"1032", "删除数据失败！"},
    {"1053", "单据审核过账成功！"}, {"1064", "你没有操作此功能的权限！"}, {"1138", "此单据已经审核，不可以删除！"},
    {"1139", "此单据已经冲红，不可以删除！"}, {"1150", "确定要审核过账此单据吗？"}};

// One engine's environment with the master rows and their keys. Tests that own their list declare
// it after Env, so the list is destroyed first, while the database is still there. The preview
// hook holds `this`, so an Env must stay where it was built.
struct Env
{
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        // The previews are kept for the test, not shown.
        core::services().previewDocument = [this](QWidget*, const core::DisplayDocument& d) { env.previewed << d; };
        core::Db& db = env.db();
        store = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
        kitchen = db.insertRow("B_Store", {{"S_ID", "02"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        vendor = db.insertRow("B_Vendor", {{"V_ID", "V01"}, {"V_Name", QStringLiteral("鲜达供应")}}, "Aut_ID");
        department = db.insertRow("B_DepartMent", {{"DepID", "D01"}, {"DepName", QStringLiteral("采购部")}}, "Aut_ID");
        employee = db.insertRow("B_Employee", {{"E_ID", "E01"}, {"E_Name", QStringLiteral("王五")}}, "Aut_ID");
        // The bar code 6901 is what the new receipt test types to get its line.
        beer = db.insertRow("B_ChuPin", {{"C_ID", "G01"}, {"C_Name", QStringLiteral("啤酒")}, {"CodeBar", "6901"},
                                         {"isStore", 1}, {"Unit1", QStringLiteral("瓶")}, {"Price", 3}},
                             "Aut_ID");
        // Taken from the database's clock, so documents dated from it fall on the server's day
        // even where the test machine's clock differs.
        today = db.serverNow().date();
    }

    // A receipt into `storeKey` with every head lookup filled and one line of 2 bottles.
    void addReceipt(const QString& no, qint64 storeKey, int posted = 0, int reversed = 0, int daysAgo = 0,
                    const QString& remark = {})
    {
        core::Db& db = env.db();
        // The flags are written straight into the header without running the posting, so a
        // "posted" receipt made here has the state a list shows but no stock behind it. Noon keeps
        // the date well away from both day edges.
        db.exec("INSERT INTO BillMaster (BNo, BillType, IOType, BDate, B_VendorAut_ID, B_DepmentAut_ID, "
                "B_EmployeeAut_ID, B_StoreAut_ID, isShenHe, isRed, MRemark) "
                "VALUES (:b, 2, 1, :d, :v, :dep, :e, :s, :p, :r, :m)",
                {{":b", no}, {":d", QDateTime(today.addDays(-daysAgo), QTime(12, 0))}, {":v", vendor},
                 {":dep", department}, {":e", employee}, {":s", storeKey}, {":p", posted}, {":r", reversed},
                 {":m", remark}});
        db.exec("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, G_Name, Amount_1, Amount) "
                "VALUES (:b, 2, :g, 'G01', :n, 2, 2)",
                {{":b", no}, {":g", beer}, {":n", QStringLiteral("啤酒")}});
    }

    testsupport::ScreenEnvironment env;
    qint64 store = 0, kitchen = 0, vendor = 0, department = 0, employee = 0, beer = 0;
    QDate today;
};

// The document numbers as the list shows them, in the order shown.
QStringList shownNumbers(core::DataGrid* g)
{
    QStringList out;
    // Walks display positions and maps each to its model row, so the result follows the current
    // sort. rowOf below walks the model rows instead.
    for (int i = 0; i < g->model()->shownRows(); ++i)
        out << g->model()->value(g->model()->shownRow(i), QStringLiteral("BNo")).toString();
    return out;
}

// Gives the model row, not the position on screen, which is what rowIndex, value and rowColours
// are called with here. The number must match exactly, case included; -1 means the document is not
// in the list.
int rowOf(core::DataGrid* g, const QString& no)
{
    for (int r = 0; r < g->model()->totalRows(); ++r)
        if (g->model()->value(r, QStringLiteral("BNo")).toString() == no)
            return r;
    return -1;
}

// Searches all levels of the tree and insists on exactly one match, since a text found twice would
// leave it open which node is meant. The node is scrolled into view first because the click goes
// to a point of the visible viewport.
void clickNode(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(items.size() == 1, qPrintable(text));
    tree->scrollToItem(items.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.first()).center());
}

// Makes the document current the way an operator does. Scrolling comes before visualRect, so that
// the rectangle lies inside the viewport when it is clicked.
void clickRow(core::DataGrid* g, const QString& no)
{
    const int row = rowOf(g, no);
    QVERIFY(row >= 0);
    const QModelIndex at = g->model()->rowIndex(row, g->logicalColumn(QStringLiteral("BNo")));
    g->view()->scrollTo(at);
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(at).center());
}

// Enters a code by keyboard rather than setting the value, so the editor's own lookup has to turn
// it into a key: "V01" in the box of B_VendorAut_ID stands for that vendor's row. The box is
// emptied first so the code is not added to text already there.
void typeCode(TFrmBaseEditBill* ed, const QString& column, const QString& code)
{
    QLineEdit* box = ed->codeBox(column);
    QVERIFY(box);
    box->setFocus();
    box->clear();
    typeKeys(box, code);
    QTest::keyClick(box, Qt::Key_Return);
}

// A list of goods receipts as the shell opens it, under `mask`.
std::unique_ptr<TFrmBaseBill> openReceipts(int mask)
{
    // Rights and function tag are set before PrepareList, so they are in place when the list sets
    // itself up. 3003 is the tag under which the shell opens the same list.
    auto list = std::make_unique<TFrmBaseBillYSRK>();
    list->setRightsMask(mask);
    list->setFunctionTag(3003);
    list->PrepareList();
    list->show();
    return list;
}

} // namespace

// A slot with a _data partner runs once for each row, and the engine is always among the columns.
// Tests whose partner only calls engineRows vary nothing else.
class TstStockListScreens : public QObject
{
    Q_OBJECT
private slots:
    void newReceiptShowsBlueOncePosted_data() { testsupport::engineRows(); }
    void newReceiptShowsBlueOncePosted();
    void filtersReplaceEachOther_data() { testsupport::engineRows(); }
    void filtersReplaceEachOther();
    void postedInTheEditorThenDeleted_data() { testsupport::engineRows(); }
    void postedInTheEditorThenDeleted();
    void commandsAndTheirRights_data();
    void commandsAndTheirRights();
    void gesturesOpenTheEditor_data();
    void gesturesOpenTheEditor();
    void findTakesTypedTextLiterally_data() { testsupport::engineRows(); }
    void findTakesTypedTextLiterally();
    void eachKindsListAndTree_data();
    void eachKindsListAndTree();
    void inTheFrameWithoutTheNavigator_data() { testsupport::engineRows(); }
    void inTheFrameWithoutTheNavigator();
};

// The shell opens list 3003; 新增 opens the receipt editor, which saves and posts; the list
// comes back with the document in blue.
void TstStockListScreens::newReceiptShowsBlueOncePosted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::OpenFunction(3003);
    // Fetches the window that OpenFunction has just opened; the test does not own it.
    auto* list = qobject_cast<TFrmBaseBill*>(core::openChildWindow(3003));
    QVERIFY(list);
    // The object name matters beyond this check: the column layout and the find fields are stored
    // under it.
    QCOMPARE(list->objectName(), QStringLiteral("FrmBaseBillYSRK"));
    QCOMPARE(list->windowTitle(), QStringLiteral("购货入库"));
    QCOMPARE(list->grid()->model()->totalRows(), 0);
    QCOMPARE(list->findChild<QRadioButton*>("RBType")->text(), QStringLiteral("仓库"));

    bool driven = false;
    // Set before sbtNew is pressed, because that press does not return until the editor closes.
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        QCOMPARE(ed->kind().billType, 2);
        // Vendor, department and employee are typed but no store is. The last check on the row
        // expects the saved header to name the store coded 01 all the same.
        typeCode(ed, "B_VendorAut_ID", "V01");
        typeCode(ed, "B_DepmentAut_ID", "D01");
        typeCode(ed, "B_EmployeeAut_ID", "E01");
        auto* bar = ed->findChild<QLineEdit*>("edtBarCode");
        bar->setFocus();
        typeKeys(bar, "6901");
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(ed->lines().size(), 1);
        // Saved first, then posted, so the posting works on a document that has its number and its
        // line in the database.
        press(ed, "btnSave");
        press(ed, "btnPost");
        QVERIFY2(e.env.shown().contains(QStringLiteral("单据审核过账成功！")), qPrintable(e.env.shown()));
        driven = true;
        // Closing comes last: it ends the modal loop and lets the press on sbtNew return.
        press(ed, "btnClose");
    });
    press(list, "sbtNew");
    QVERIFY(driven);
    core::DataGrid* g = list->grid();
    // Nothing was refreshed by hand, so the row and its colour show that the list reloaded itself
    // after the editor.
    QCOMPARE(g->model()->totalRows(), 1);
    QCOMPARE(g->rowColours(0).text, QColor(Qt::blue));
    QCOMPARE(g->model()->value(0, "B_StoreAut_ID").toLongLong(), e.store);

    // Closing keeps the layout the operator left under the list's name.
    QHeaderView* h = g->view()->horizontalHeader();
    // The width of 171 is only a mark to look for once the list is closed, when the layout is read
    // back from the grid dictionary.
    h->resizeSection(g->logicalColumn("BNo"), 171);
    list->close();
    bool stored = false;
    for (const core::GridDictRow& c : core::readGridDict(core::gridDictionaryDb(), "FrmBaseBillYSRK"))
        stored = stored || (c.Fileld.compare("BNo", Qt::CaseInsensitive) == 0 && c.iWidth == 171);
    QVERIFY(stored);
}

// The state radios and the tree nodes: the last one clicked is in force, a refresh keeps
// it, the root clears it; reversed documents are red and listed under 冲红.
void TstStockListScreens::filtersReplaceEachOther()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // The two stores and the flags give each filter a different answer: A1, A0 and B2 are open, A2
    // is posted, and B1 is both posted and reversed.
    e.addReceipt("A1", e.store);
    e.addReceipt("A2", e.store, 1);
    e.addReceipt("B1", e.kitchen, 1, 1);
    e.addReceipt("B2", e.kitchen);
    e.addReceipt("A0", e.store, 0, 0, 1);      // yesterday: the first day of the period
    e.addReceipt("OLD", e.store, 0, 0, 2);     // before it
    auto list = openReceipts(0xFFFF);
    core::DataGrid* g = list->grid();
    QTreeWidget* tv = list->tree();
    auto radio = [&](const char* name) {
        auto* r = list->findChild<QRadioButton*>(name);
        QTest::mouseClick(r, Qt::LeftButton);
    };
    // OLD is missing here and from every later list, since the period the list opens with starts
    // yesterday.
    QCOMPARE(shownNumbers(g), (QStringList{"A0", "A1", "A2", "B1", "B2"}));
    QCOMPARE(g->rowColours(rowOf(g, "A2")).text, QColor(Qt::blue));
    // B1 is posted as well as reversed, so red has to win over blue.
    QCOMPARE(g->rowColours(rowOf(g, "B1")).text, QColor(Qt::red));
    // An invalid colour means the row has no text colour of its own, which is how an open document
    // looks.
    QVERIFY(!g->rowColours(rowOf(g, "A1")).text.isValid());

    clickNode(tv, QStringLiteral("厨房仓"));
    QCOMPARE(shownNumbers(g), (QStringList{"B1", "B2"}));
    radio("RB2");      // 已审核 replaces the node; a reversed document stays posted
    QCOMPARE(shownNumbers(g), (QStringList{"A2", "B1"}));
    // Only the reversed documents. The refresh that follows must ask again with this choice still
    // in force.
    radio("RB4");
    QCOMPARE(shownNumbers(g), QStringList{"B1"});
    press(list.get(), "cbtRefresh");
    QCOMPARE(shownNumbers(g), QStringList{"B1"});
    // The node in turn replaces the radio: with both applied, no reversed document of this store
    // would be left and the list would be empty.
    clickNode(tv, QStringLiteral("总仓"));
    QCOMPARE(shownNumbers(g), (QStringList{"A0", "A1", "A2"}));
    clickNode(tv, QStringLiteral("全部"));
    QCOMPARE(shownNumbers(g), (QStringList{"A0", "A1", "A2", "B1", "B2"}));
    // Open documents of both stores, which leaves out A2 and B1.
    radio("RB1");
    QCOMPARE(shownNumbers(g), (QStringList{"A0", "A1", "B2"}));

    // A click on a title sorts by it, a second the other way.
    QHeaderView* h = g->view()->horizontalHeader();
    const int bno = h->visualIndex(g->logicalColumn("BNo"));
    // A point 5 pixels inside the left edge of the BNo title, halfway down. It is worked out from
    // the header's geometry because sections have no widget of their own to click.
    const QPoint title(h->sectionViewportPosition(h->logicalIndex(bno)) + 5, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    // The rows were in ascending order before, so only the second click gives a visible change.
    // The sort applies to the open documents still chosen by RB1.
    QCOMPARE(shownNumbers(g), (QStringList{"B2", "A1", "A0"}));

    // A period ending before the documents: an empty list, on which edit and delete do nothing.
    auto* eDate = list->findChild<QDateEdit*>("eDate");
    eDate->setFocus();
    // Arrow keys step the current section of a date box, so the day has to be selected before they
    // are sent.
    eDate->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(eDate, Qt::Key_Down);
    QTest::keyClick(eDate, Qt::Key_Down);
    QTest::keyClick(eDate, Qt::Key_Down);
    press(list.get(), "sbtRefresh");
    QCOMPARE(g->model()->totalRows(), 0);
    // Emptied so that the final check sees only what edit and delete bring up. Not even the delete
    // question may appear, and no handler waits for an editor.
    e.env.prompter().clear();
    press(list.get(), "sbtEnter");
    press(list.get(), "sbtDelete");
    QCOMPARE(e.env.shown(), QString());
}

// Posting in the editor without a save leaves the list as it was; the delete that follows is
// refused by what is stored, and the document keeps its lines.
void TstStockListScreens::postedInTheEditorThenDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // Saved and not posted, so the editor can post it without saving anything first.
    e.addReceipt("RK1", e.store);
    auto list = openReceipts(0xFFFF);
    core::DataGrid* g = list->grid();
    clickRow(g, "RK1");
    bool edited = false;
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        QCOMPARE(ed->head().value("BNo").toString(), QStringLiteral("RK1"));
        press(ed, "btnPost");
        // The editor's own header shows the posting at once; the grid behind it is checked further
        // down.
        QCOMPARE(ed->head().value("isShenHe").toInt(), 1);
        edited = true;
        press(ed, "btnClose");
    });
    // Opens the editor on the current row, which clickRow made RK1, and returns only after
    // btnClose.
    QTest::keyClick(g->view(), Qt::Key_Return);
    QVERIFY(edited);
    QCOMPARE(e.env.db().scalar("SELECT isShenHe FROM BillMaster WHERE BNo = 'RK1'").toInt(), 1);
    QCOMPARE(g->model()->value(rowOf(g, "RK1"), "isShenHe").toInt(), 0);     // not reloaded
    QVERIFY(!g->rowColours(rowOf(g, "RK1")).text.isValid());

    // The posting left its own messages, so they are dropped before the delete is judged by what
    // is shown.
    e.env.prompter().clear();
    list->activateWindow();
    // The window has to be active and the grid focused before Ctrl+D is sent, or the keystroke
    // might not reach the list's command.
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    g->view()->setFocus();
    QTest::keyClick(g->view(), Qt::Key_D, Qt::ControlModifier);
    // Looks for the text anywhere in what was shown. The row still counts as open, so the delete
    // question may come before the refusal.
    QVERIFY2(e.env.shown().contains(QStringLiteral("此单据已经审核，不可以删除！")), qPrintable(e.env.shown()));
    QCOMPARE(e.env.db().scalar("SELECT COUNT(*) FROM BillDetail WHERE BNo = 'RK1'").toInt(), 1);
    // The refusal brought the list up to date.
    QCOMPARE(g->rowColours(rowOf(g, "RK1")).text, QColor(Qt::blue));
}

void TstStockListScreens::commandsAndTheirRights_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("kept");
    // All the rights set. Each refused row clears a single bit and leaves the rest: without the
    // right to delete the mask is 0xFFFF & ~16 = 0xFFEF. The bits are 4 for new, 16 for delete, 32
    // for print and 128 for export.
    const int all = 0xFFFF;
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // With no document named none is inserted, so the kept column is not looked at for this
        // row.
        row("new without its right") << "new" << (all & ~4) << "" << true << "你没有操作此功能的权限！" << true;
        row("delete without its right") << "delete" << (all & ~16) << "open" << true << "你没有操作此功能的权限！" << true;
        // The expected text is the question itself. Whether the document survives depends only on
        // the answer queued in the confirm column.
        row("delete, declined") << "delete" << all << "open" << false << "是否要删除所选择的数据，请确认！" << true;
        row("delete") << "delete" << all << "open" << true << "是否要删除所选择的数据，请确认！" << false;
        row("delete a posted one") << "delete" << all << "posted" << true << "此单据已经审核，不可以删除！" << true;
        row("delete a reversed one") << "delete" << all << "reversed" << true << "此单据已经冲红，不可以删除！" << true;
        row("print without its right") << "print" << (all & ~32) << "open" << true << "你没有操作此功能的权限！" << true;
        row("print") << "print" << all << "open" << true << "" << true;
        row("export without its right") << "export" << (all & ~128) << "open" << true << "你没有操作此功能的权限！" << true;
        row("export") << "export" << all << "open" << true << "" << true;
    });
}

void TstStockListScreens::commandsAndTheirRights()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    QFETCH(int, mask);
    QFETCH(QString, document);
    QFETCH(bool, confirm);
    QFETCH(QString, said);
    QFETCH(bool, kept);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // "posted" sets the posted flag alone. "reversed" sets both, since its name also differs from
    // "open".
    if (!document.isEmpty())
        e.addReceipt("RK1", e.store, document != "open", document == "reversed");
    auto list = openReceipts(mask);
    core::DataGrid* g = list->grid();
    if (!document.isEmpty())
        clickRow(g, "RK1");
    e.env.prompter().clear();
    // Queued after the clear and before the command, so the answer is ready when a question comes.
    // Commands that ask nothing leave it unused.
    e.env.prompter().queueConfirm(confirm);
    // Given without an extension; the check further down expects the export to have added ".txt".
    const QString file = e.env.dir() + QStringLiteral("/receipts");
    if (command == "new") {
        press(list.get(), "sbtNew");      // no editor opens: nothing to drive
    } else if (command == "delete") {
        press(list.get(), "sbtDelete");
    } else if (command == "print") {
        auto* print = list->findChild<QToolButton*>("cbtPrint");
        QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(4, print->height() / 2));
    } else {
        e.env.prompter().queueFile(file);
        // The menu entry is triggered directly, without opening the menu, which would wait for
        // input of its own.
        QAction* excel = list->findChild<QToolButton*>("cbtExcel")->menu()->findChild<QAction*>("miText");
        QVERIFY(excel);
        excel->trigger();
    }
    // An empty expectation means complete silence. Otherwise the text must come first, so a posted
    // document has to be refused before the delete question is asked.
    if (said.isEmpty())
        QVERIFY2(e.env.shown().isEmpty(), qPrintable(e.env.shown()));
    else
        QVERIFY2(e.env.shown().startsWith(said), qPrintable(e.env.shown()));
    // True only for missing rights. Refusals over a posted or reversed document do not contain
    // this word, but they occur only with delete, which does not use this flag.
    const bool refused = said.contains(QStringLiteral("权限"));
    if (command == "print")
        QCOMPARE(e.env.previewed.size(), refused ? 0 : 1);
    if (command == "print" && !refused)
        QVERIFY(e.env.previewed.first().pages.value(0).texts().contains(QStringLiteral("购货入库")));
    if (command == "export") {
        QFile out(file + QStringLiteral(".txt"));
        // A refused export must leave no file behind, not merely show the message.
        QCOMPARE(out.exists(), !refused);
        if (!refused) {
            QVERIFY(out.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(out.readAll()).contains(QStringLiteral("RK1")));
        }
    }
    if (!document.isEmpty()) {
        // Header, lines and grid are checked together, so a delete that left lines behind or did
        // not update the list would fail here.
        QCOMPARE(e.env.db().scalar("SELECT COUNT(*) FROM BillMaster WHERE BNo = 'RK1'").toInt(), kept ? 1 : 0);
        QCOMPARE(e.env.db().scalar("SELECT COUNT(*) FROM BillDetail WHERE BNo = 'RK1'").toInt(), kept ? 1 : 0);
        QCOMPARE(g->model()->totalRows(), kept ? 1 : 0);
    }
}

void TstStockListScreens::gesturesOpenTheEditor_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("isNew");
    // Gestures starting with "sbt" are button names and go straight to press; the others are told
    // apart by their text in the test. The row labels are for the report only.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("新增") << "sbtNew" << true;
        row("Ctrl+N") << "Ctrl+N" << true;
        row("确定") << "sbtEnter" << false;
        row("Ctrl+E") << "Ctrl+E" << false;
        row("Enter") << "Enter" << false;
        row("double-click") << "double-click" << false;
    });
}

// Each way to the editor: a new document, or the current one; a save there reloads the list
// and keeps the cursor on the row it was on.
void TstStockListScreens::gesturesOpenTheEditor()
{
    QFETCH(QString, engine);
    QFETCH(QString, gesture);
    QFETCH(bool, isNew);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // Three documents with the cursor on the middle one, so that a reload which jumped to the
    // first or last row would be noticed.
    for (const char* no : {"RK1", "RK2", "RK3"})
        e.addReceipt(no, e.store);
    auto list = openReceipts(0xFFFF);
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    core::DataGrid* g = list->grid();
    clickRow(g, "RK2");
    bool opened = false;
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        QCOMPARE(ed->kind().billType, 2);
        // A new document carries the placeholder number until it is saved; an opened one must be
        // the row under the cursor.
        QCOMPARE(ed->head().value("BNo").toString(), isNew ? unsavedBillNo() : QStringLiteral("RK2"));
        opened = true;
        // Only an existing document is changed and saved. The new one is closed unsaved, so it
        // adds no row to the list.
        if (!isNew) {
            auto* remark = ed->findChild<QLineEdit*>("edtMRemark");
            remark->setFocus();
            typeKeys(remark, QStringLiteral("改过"));
            press(ed, "btnSave");
        }
        press(ed, "btnClose");
    });
    QWidget* view = g->view();
    if (gesture == "Ctrl+N")
        QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
    else if (gesture == "Ctrl+E")
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
    else if (gesture == "Enter")
        QTest::keyClick(view, Qt::Key_Return);
    else if (gesture == "double-click") {
        // A double-click needs the cell's position, so RK2 is looked up again in the model and its
        // rectangle taken from the view.
        const QModelIndex at = g->model()->rowIndex(rowOf(g, "RK2"), g->logicalColumn(QStringLiteral("BNo")));
        QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(at).center());
    } else
        press(list.get(), gesture);
    QVERIFY(opened);
    QCOMPARE(g->currentValue("BNo").toString(), QStringLiteral("RK2"));
    // For an edited document the new remark shows that the list was reloaded, not just left on the
    // same row. After an unsaved new one RK2 keeps its empty remark.
    QCOMPARE(g->currentValue("MRemark").toString(), isNew ? QString() : QStringLiteral("改过"));
}

// The find panel's fields come from the list's own name; typed "_" and "%" match only
// themselves. A refresh drops the find again.
void TstStockListScreens::findTakesTypedTextLiterally()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // The field is stored before the list is opened, as the find panel is built from these rows.
    // The ID is the list's object name, and Hint holds the start of the condition, followed after
    // the bracket by a label.
    e.env.db().exec("INSERT INTO RepQuery (ID, SOrder, LName, ControlType, iWidth, Hint, isShow) "
                    "VALUES ('FrmBaseBillYSRK', 1, :l, 1, 80, :h, 1)",
                    {{":l", QStringLiteral("备注")}, {":h", QStringLiteral("MRemark like '%【备注")}});
    e.addReceipt("RK1", e.store, 0, 0, 0, QStringLiteral("整箱_5%"));
    e.addReceipt("RK2", e.store, 0, 0, 0, QStringLiteral("整箱A5x"));
    auto list = openReceipts(0xFFFF);
    core::DataGrid* g = list->grid();
    const QList<QLineEdit*> fields = list->findChild<QWidget*>("pnlQuery")->findChildren<QLineEdit*>();
    // One shown field is stored, so there must be one box; this also makes the use of first()
    // below certain to hit the right one.
    QCOMPARE(fields.size(), 1);
    fields.first()->setFocus();
    typeKeys(fields.first(), QStringLiteral("_5%"));
    press(list.get(), "sbtFind");
    // As a pattern "_5%" would fit both remarks, since "_" can stand for the A in "A5x". Only the
    // literal reading leaves RK1 alone.
    QCOMPARE(shownNumbers(g), QStringList{"RK1"});
    // Unlike the state radios and tree nodes, which survive this button, the typed find is dropped
    // and both documents return.
    press(list.get(), "cbtRefresh");
    QCOMPARE(shownNumbers(g), (QStringList{"RK1", "RK2"}));

    // A date box emptied: the refresh asks for both days and keeps the rows shown.
    auto* bDate = list->findChild<QDateEdit*>("bDate");
    bDate->setFocus();
    QTest::keyClick(bDate, Qt::Key_Delete);
    e.env.prompter().clear();
    press(list.get(), "sbtRefresh");
    // Compared for equality, so this request must be the only thing shown.
    QCOMPARE(e.env.shown(), QStringLiteral("请输入完整的起始日期和结止日期"));
    QCOMPARE(shownNumbers(g), (QStringList{"RK1", "RK2"}));
}

void TstStockListScreens::eachKindsListAndTree_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("billType");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("node");
    // Columns are function tag, document kind, caption of the type radio, header column the tree
    // filters on, and the node to click. The row label doubles as the expected window title, and
    // each node text needs an entry in the test's key table.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("配送申购") << 3001 << 0 << "申购部门" << "B_DepMentChuPinAut_ID" << "热菜厨房";
        row("采购订单") << 3002 << 1 << "供货商" << "B_VendorAut_ID" << "鲜达供应";
        row("购货入库") << 3003 << 2 << "仓库" << "B_StoreAut_ID" << "厨房仓";
        row("退货出库") << 3004 << 3 << "仓库" << "B_StoreAut_ID" << "厨房仓";
        row("仓库调拨") << 5001 << 4 << "类别" << "B_StoreAut_ID" << "厨房仓";
        row("部门调拨") << 4001 << 5 << "类别" << "B_DepmentAut_ID" << "采购部";
        row("部门退货") << 4002 << 6 << "部门" << "B_DepmentAut_ID" << "采购部";
        row("货品报损") << 3005 << 7 << "仓库" << "B_StoreAut_ID" << "厨房仓";
        row("货品盘点") << 3006 << 8 << "仓库" << "B_StoreAut_ID" << "厨房仓";
        row("厨部领料单") << 9003 << 10 << "领料部门" << "B_DepMentChuPinAut_ID" << "热菜厨房";
        row("厨部退料单") << 9004 << 11 << "出品部门" << "B_DepMentChuPinAut_ID" << "热菜厨房";
    });
}

// The shell opens each kind's list by its tag: its own documents only, its tree, and a node
// choosing the documents that name that row in the kind's column.
void TstStockListScreens::eachKindsListAndTree()
{
    QFETCH(QString, engine);
    QFETCH(int, tag);
    QFETCH(int, billType);
    QFETCH(QString, radio);
    QFETCH(QString, column);
    QFETCH(QString, node);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    const qint64 kitchenDepartment =
        db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "K01"}, {"DepCName", QStringLiteral("热菜厨房")}}, "Aut_ID");
    // Turns a node's text into the key its documents must carry. A text missing here would give 0
    // and make the filter check meaningless.
    const QHash<QString, qint64> keys{{QStringLiteral("热菜厨房"), kitchenDepartment}, {QStringLiteral("鲜达供应"), e.vendor},
                                      {QStringLiteral("厨房仓"), e.kitchen}, {QStringLiteral("采购部"), e.department}};
    const QDateTime noon(e.today, QTime(12, 0));
    // IN names the node's row, OUT another one, and OTHER is of another kind.
    const QString insert = QStringLiteral("INSERT INTO BillMaster (BNo, BillType, BDate, %1) VALUES (:b, :k, :d, :v)").arg(column);
    // The column name is put into the text because a name cannot be bound as a parameter; the
    // values are bound. OUT uses the node's key plus 100, so it differs from the key the node
    // stands for. OTHER has the node's key and another kind, 3 when the tested kind is 2 and
    // otherwise 2, so only the kind can keep it out.
    db.exec(insert, {{":b", "IN"}, {":k", billType}, {":d", noon}, {":v", keys.value(node)}});
    db.exec(insert, {{":b", "OUT"}, {":k", billType}, {":d", noon}, {":v", keys.value(node) + 100}});
    db.exec(insert, {{":b", "OTHER"}, {":k", billType == 2 ? 3 : 2}, {":d", noon}, {":v", keys.value(node)}});

    core::OpenFunction(tag);
    auto* list = qobject_cast<TFrmBaseBill*>(core::openChildWindow(tag));
    QVERIFY(list);
    QCOMPARE(list->kind().billType, billType);
    // The tag of the running row has the engine in front; section(':', 1) keeps what follows the
    // first colon, which is the kind's title.
    QCOMPARE(list->windowTitle(), QString::fromUtf8(QTest::currentDataTag()).section(':', 1));
    QCOMPARE(list->findChild<QRadioButton*>("RBType")->text(), radio);
    // The count sheet belongs to kind 8 alone, so the button must be absent from the other lists,
    // not just disabled.
    QCOMPARE(list->findChild<QPushButton*>("btnCountSheet") != nullptr, billType == 8);
    core::DataGrid* g = list->grid();
    QCOMPARE(shownNumbers(g), (QStringList{"IN", "OUT"}));
    clickNode(list->tree(), node);
    QCOMPARE(shownNumbers(g), QStringList{"IN"});
    // The list keeps the chosen node's key as text.
    QCOMPARE(list->TValue, QString::number(keys.value(node)));
    if (billType == 8) {
        // Starts at -1 so that a sheet which never opened is not taken for one with the right
        // mask. The sheet must be given the same rights as the list it was opened from.
        int sheetMask = -1;
        whenModal([&](QDialog* d) {
            QCOMPARE(d->objectName(), QStringLiteral("FrmBaseStoreToolSumPrint"));
            sheetMask = qobject_cast<core::TFrmBase*>(d)->rightsMask();
            d->reject();
        });
        press(list, "btnCountSheet");
        QCOMPARE(sheetMask, list->rightsMask());
    }
    list->close();
}

// In the main window's frame the list is maximised and the report navigator makes way; on
// close the navigator comes back.
void TstStockListScreens::inTheFrameWithoutTheNavigator()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // Set before OpenFunction, so the list is placed in this area instead of standing on its own.
    core::setDispatchFrame(&area);
    QList<bool> navigator;
    // Records each request to show or hide the navigator. The checks look at the last entry only,
    // so repeated calls do no harm.
    core::services().dispatchFrame.showNavPanel = [&](bool shown) { navigator << shown; };
    core::services().dispatchFrame.navPanelKept = [] { return true; };
    core::OpenFunction(3003);
    auto* list = qobject_cast<TFrmBaseBill*>(core::openChildWindow(3003));
    QVERIFY(list);
    // A widget placed in an MDI area has its subwindow as parent, and that is what gets maximised
    // and carries the title.
    auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget());
    QVERIFY(sub);
    // Retried for a while, because the maximising may take effect only after events have been
    // processed.
    QTRY_VERIFY(sub->isMaximized());
    QVERIFY(!navigator.isEmpty());
    QCOMPARE(navigator.last(), false);
    QCOMPARE(sub->windowTitle(), QStringLiteral("购货入库"));
    press(list, "btnClose");
    QCOMPARE(navigator.last(), true);
    // The area is local to this test, so the dispatcher must let go of it before it is destroyed;
    // later windows would otherwise be opened in a frame that no longer exists.
    core::setDispatchFrame(nullptr);
}

// Supplies the main function with the GUI application the widgets need. No hand-written main is
// called for, as these tests start no child stations.
QTEST_MAIN(TstStockListScreens)
#include "tst_stocklistscreens.moc"
