/*
 * Works through the bill editor and its goods picker as an operator would, by typing codes,
 * scanning barcodes, clicking cells and pressing buttons. Most tests open the editor through
 * core::OpenBillEdit(), which blocks until the dialog closes, so the steps sit in a whenModal()
 * handler set up beforehand and the database is checked after the call returns. Inside the handler
 * the tests look at the editor's head() and lines(), the messages the environment collected and
 * the state of buttons and labels. Each test starts from its own Env; the documents it needs are
 * typed in or inserted directly.
 */
#include "core/logic/Db.h"
#include "core/logic/Procedures.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseEditBill.h"
#include "stock/screens/UBaseSelGoods.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using core::Money;
using testsupport::press;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// Messages by number. The tests search env.shown() for several of these texts, so a change here
// has to be repeated there. Texts such as 入库仓库内容不可以为空！ are not from this table.
const testsupport::MessageTexts kMessages = {
    {"1029", "保存成功！"}, {"1052", "单据没有明细，不可以保存！"}, {"1053", "单据审核过账成功！"},
    {"1054", "单据审核过账失败！"}, {"1140", "此单据还没有审核，不可以冲红！"}, {"1141", "此货品已经在盘点单中！"},
    {"1150", "确定要审核过账此单据吗？"}, {"1151", "确定要冲红此单据吗？"}};

// The goods differ in their flags on purpose: beer is isStore, pork isMertic, the dish 0101
// neither, and G02 is isStore but stopped. The picker test relies on which of them each mode
// lists.
struct Env
{
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        // Tests open an editor by its number alone, such as 2003, so the screens have to be
        // registered before the first OpenBillEdit().
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        core::Db& db = env.db();
        // The store with code 01 goes in first; new documents are expected to start in it, and
        // further stores are added later by the tests that need them.
        store = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("总仓")}}, "Aut_ID");
        vendor = db.insertRow("B_Vendor", {{"V_ID", "V01"}, {"V_Name", QStringLiteral("鲜达供应")}}, "Aut_ID");
        department = db.insertRow("B_DepartMent", {{"DepID", "D01"}, {"DepName", QStringLiteral("采购部")}}, "Aut_ID");
        employee = db.insertRow("B_Employee", {{"E_ID", "E01"}, {"E_Name", QStringLiteral("王五")}}, "Aut_ID");
        const qint64 drinks = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("酒水")}}, "Aut_ID");
        const qint64 meat = db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("肉类")}}, "Aut_ID");
        // Twelve bottles at 2.5 make a dozen worth 30, the figure the receipt test expects as the
        // price of the second unit.
        beer = db.insertRow("B_ChuPin", {{"C_ID", "G01"}, {"C_Name", QStringLiteral("啤酒")}, {"JianPin", "PJ"},
                                         {"CodeBar", "6901"}, {"isStore", 1}, {"Unit1", QStringLiteral("瓶")},
                                         {"Unit2", QStringLiteral("打")}, {"Rate2", 12}, {"Price", QStringLiteral("2.5")},
                                         {"B_ChuPinTypeAut_ID", drinks}},
                             "Aut_ID");
        db.insertRow("B_ChuPin", {{"C_ID", "M01"}, {"C_Name", QStringLiteral("猪肉")}, {"JianPin", "ZR"}, {"isMertic", 1},
                                  {"Unit1", QStringLiteral("斤")}, {"B_ChuPinTypeAut_ID", meat}});
        db.insertRow("B_ChuPin", {{"C_ID", "0101"}, {"C_Name", QStringLiteral("宫保鸡丁")}, {"JianPin", "GBJD"},
                                  {"B_ChuPinTypeAut_ID", meat}});
        db.insertRow("B_ChuPin", {{"C_ID", "G02"}, {"C_Name", QStringLiteral("停售酒")}, {"isStore", 1}, {"isStop", 1}});
        db.insertRow("B_GoodsUnit", {{"G_Unit", QStringLiteral("箱")}, {"Rate", 24}, {"G_Price", 50}});
    }
    testsupport::ScreenEnvironment env;
    qint64 store = 0, vendor = 0, department = 0, employee = 0, beer = 0;
};

// The codes in the order on screen, after the picker's search or tree has filtered the list.
QStringList shownCodes(core::DataGrid* g)
{
    QStringList out;
    for (int i = 0; i < g->model()->shownRows(); ++i)
        out << g->model()->value(g->model()->shownRow(i), QStringLiteral("C_ID")).toString();
    return out;
}

// Enters a code as a keyboard user does. The box is cleared first, because it may hold a preset
// such as 01 and the new code would be added to it; Enter makes the editor look the code up.
void typeCode(TFrmBaseEditBill* ed, const QString& column, const QString& code)
{
    QLineEdit* box = ed->codeBox(column);
    QVERIFY(box);
    box->setFocus();
    box->clear();
    typeKeys(box, code);
    QTest::keyClick(box, Qt::Key_Return);
}

// Clicks a line's cell and types into the editor it opens, ending with Enter.
void typeIntoCell(core::DataGrid* grid, int row, const QString& field, const QString& text)
{
    const QModelIndex at = grid->model()->rowIndex(row, grid->logicalColumn(field));
    QVERIFY(at.isValid());
    grid->view()->scrollTo(at);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(at).center());
    // The first character goes to the grid and opens the editor, the rest goes to the editor
    // itself. For "2" the rest is empty and Enter alone confirms the value.
    typeKeys(grid->view(), text.left(1));
    QWidget* editor = grid->view()->indexWidget(at);
    QVERIFY(editor);
    typeKeys(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// Reads a cell as Money, so a number compares equal whatever type it is held in. The line must
// exist: at() does not allow a row past the end, so the tests check the number of lines first or
// know it from their data.
Money lineMoney(TFrmBaseEditBill* ed, int row, const char* column)
{
    return Money::fromVariant(ed->lines().at(row).value(QString::fromLatin1(column)));
}

} // namespace

// Tests whose _data function stands in the class run once per engine; the others cross the engines
// with a table of cases of their own.
class TstStockScreens : public QObject
{
    Q_OBJECT
private slots:
    void receiptTypedSavedAndPosted_data() { testsupport::engineRows(); }
    void receiptTypedSavedAndPosted();
    void requiredBoxAndReadOnlyView_data() { testsupport::engineRows(); }
    void requiredBoxAndReadOnlyView();
    void countTakesBookStockOnce_data() { testsupport::engineRows(); }
    void countTakesBookStockOnce();
    void codeBoxesOpenTheFindDialog_data();
    void codeBoxesOpenTheFindDialog();
    void sameGoodsTwice_data();
    void sameGoodsTwice();
    void postedElsewhereMeanwhile_data();
    void postedElsewhereMeanwhile();
    void newDocumentAsksAboutChanges_data() { testsupport::engineRows(); }
    void newDocumentAsksAboutChanges();
    void completionDateSavedAsShown_data() { testsupport::engineRows(); }
    void completionDateSavedAsShown();
    void kitchenDepartmentPresets_data();
    void kitchenDepartmentPresets();
    void pickerSearchTreeAndKeys_data() { testsupport::engineRows(); }
    void pickerSearchTreeAndKeys();
};

void TstStockScreens::receiptTypedSavedAndPosted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    bool driven = false;
    // Set up before OpenBillEdit() at the end, which shows the dialog and returns when btnClose is
    // pressed.
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        QCOMPARE(ed->kind().billType, 2);
        QCOMPARE(ed->codeBox("B_StoreAut_ID")->text(), "01");      // a new document starts in store 1
        typeCode(ed, "B_VendorAut_ID", "v01");                      // codes without regard to case
        // One typed code has to reach two places: the head holds the vendor's Aut_ID, and the
        // lookup box beside the code shows the name.
        QCOMPARE(ed->head().value("B_VendorAut_ID").toLongLong(), e.vendor);
        QCOMPARE(ed->lookupBox("B_VendorAut_ID")->currentText(), QStringLiteral("鲜达供应"));
        typeCode(ed, "B_DepmentAut_ID", "D01");
        typeCode(ed, "B_EmployeeAut_ID", "e01");

        // Enter in the goods column opens the picker, which stays for the next goods.
        core::DataGrid* grid = ed->grid();
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_Return);
        TFrmBaseSelGoods* picker = ed->goodsPicker();
        QVERIFY(picker && picker->isVisible());
        auto* find = picker->findChild<QLineEdit*>("edtFind");
        // pj is the beer's JianPin in lower case, so the search ignores case here too.
        typeKeys(find, "pj");
        QCOMPARE(shownCodes(picker->grid()), QStringList{"G01"});
        // Down moves from the search box into the list, and Enter there picks the row, hides the
        // picker and puts the goods on a line.
        QTest::keyClick(find, Qt::Key_Down);
        QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
        QVERIFY(!picker->isVisible());
        QCOMPARE(ed->lines().size(), 1);
        QCOMPARE(ed->lines().at(0).value("G_ID").toString(), "G01");
        // The price of the second unit comes from the goods: 2.5 × 12.
        QCOMPARE(lineMoney(ed, 0, "UPrice_2"), Money::fromInt(30));

        // Two dozen: the total is 2 × 30 = 60 and the quantity in single bottles 2 × 12 = 24.
        typeIntoCell(grid, 0, "Amount_2", "2");
        QCOMPARE(lineMoney(ed, 0, "Total_2"), Money::fromInt(60));
        QCOMPARE(lineMoney(ed, 0, "Amount"), Money::fromInt(24));

        // The same goods by its barcode is refused without a word; the box is ready again.
        auto* bar = ed->findChild<QLineEdit*>("edtBarCode");
        bar->setFocus();
        typeKeys(bar, "6901");
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(ed->lines().size(), 1);
        QVERIFY(bar->text().isEmpty());
        // Retried for a while, since the focus may return only once pending events have run.
        QTRY_COMPARE(QApplication::focusWidget(), bar);

        press(ed, "btnSave");
        QVERIFY2(e.env.shown().contains(QStringLiteral("保存成功！")), qPrintable(e.env.shown()));
        // Before the first save the number is the placeholder from unsavedBillNo(); saving gives
        // the document its real one.
        QVERIFY(ed->head().value("BNo").toString() != unsavedBillNo());
        QVERIFY(!ed->isPending());

        press(ed, "btnPost");
        QVERIFY2(e.env.shown().contains(QStringLiteral("单据审核过账成功！")), qPrintable(e.env.shown()));
        QCOMPARE(ed->head().value("isShenHe").toInt(), 1);
        QVERIFY(ed->findChild<QLabel*>("lblShenHe")->isVisible());
        // A posted document can no longer be saved.
        QVERIFY(!ed->findChild<QPushButton*>("btnSave")->isEnabled());
        driven = true;
        press(ed, "btnClose");
    });
    // True tells the caller that something was saved. The tests that close without saving expect
    // false.
    QVERIFY(core::OpenBillEdit(2003, "BNo", true, "BNo", "", 0xFFFF));
    QVERIFY(driven);
    // Stock is kept per unit: the two dozen land in Amount2 as 2, not as 24 bottles.
    QCOMPARE(Money::fromVariant(e.env.db().scalar("SELECT Amount2 FROM S_StoreSum WHERE B_GoodsAut_ID = :g", {{":g", e.beer}})),
             Money::fromInt(2));
}

void TstStockScreens::requiredBoxAndReadOnlyView()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    db.insertRow("B_Vendor", {{"V_ID", "V00"}, {"V_Name", QStringLiteral("旧供应")}});     // listed before the chosen one
    // The document has no store, B_StoreAut_ID is 0, while vendor, department and employee are
    // set, so the store is the box the post complains about.
    db.exec("INSERT INTO BillMaster (BNo, BillType, IOType, B_VendorAut_ID, B_DepmentAut_ID, B_EmployeeAut_ID, "
            "B_StoreAut_ID) VALUES ('RK1', 2, 1, :v, :d, :e, 0)",
            {{":v", e.vendor}, {":d", e.department}, {":e", e.employee}});
    db.exec("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, Amount_1) VALUES ('RK1', 2, :g, 'G01', 3)",
            {{":g", e.beer}});
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        QCOMPARE(ed->lines().size(), 1);
        press(ed, "btnPost");
        QVERIFY2(e.env.shown().contains(QStringLiteral("入库仓库内容不可以为空！")), qPrintable(e.env.shown()));
        // The empty box is found before the question whether to post, so the operator is not asked
        // about a post that cannot go through.
        QVERIFY(!e.env.shown().contains(QStringLiteral("确定要审核过账此单据吗？")));
        // A document can be reversed only after it has been posted, so this one is refused as
        // well.
        press(ed, "btnRed");
        QVERIFY(e.env.shown().contains(QStringLiteral("此单据还没有审核，不可以冲红！")));
        press(ed, "btnClose");
    });
    QVERIFY(!core::OpenBillEdit(2003, "BNo", false, "BNo", "RK1", 0xFFFF));
    // Neither refused button has changed the stored document.
    QCOMPARE(db.scalar("SELECT isShenHe FROM BillMaster WHERE BNo = 'RK1'").toInt(), 0);

    // Printed is enough to make a document read-only.
    db.exec("UPDATE BillMaster SET isPrint = 1 WHERE BNo = 'RK1'");
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        QVERIFY(ed->findChild<QLabel*>("lblPrint")->isVisible());
        QVERIFY(!ed->findChild<QLabel*>("lblShenHe")->isVisible());
        // The head, saving, deleting a line and typing into the grid are separate ways to change a
        // document, and each is expected to be closed.
        QVERIFY(!ed->findChild<QWidget*>("pnlHead")->isEnabled());
        QVERIFY(!ed->findChild<QPushButton*>("btnSave")->isEnabled());
        QVERIFY(!ed->actDeleteLine->isEnabled());
        QVERIFY(!ed->grid()->model()->isEditable());

        // A read-only document still prints, under report "99" and the editor's tag, with its
        // header and lines as the templates' data.
        whenModal([](QDialog* p) {
            auto* design = qobject_cast<core::TFrmPrintDesign*>(p);
            QVERIFY(design);
            // The tag is 99 followed by the editor's number 2003.
            QCOMPARE(design->tag(), 992003);
            QVERIFY(design->data().dataset("RMDSBillMaster"));
            QCOMPARE(design->data().dataset("RMDSBillDetail")->rowCount(), 1);
            // The lookup tables stand on the rows the head chose.
            const core::PrintDataSource* vendors = design->data().dataset("RMDSB_Vendor");
            QVERIFY(vendors);
            bool found = false;
            // Vendor V00 comes before the chosen V01, so a table left on its first row would give
            // 旧供应 and fail here.
            QCOMPARE(vendors->value(vendors->currentRow(), "V_Name", &found).toString(), QStringLiteral("鲜达供应"));
            QVERIFY(found);
            p->reject();
        });
        auto* print = ed->findChild<QToolButton*>("btnPrint");
        // Pressed 4 pixels from the left edge, not in the middle, to reach the button proper and
        // not a menu part at its right.
        QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(4, print->height() / 2));
        press(ed, "btnClose");
    });
    core::OpenBillEdit(2003, "BNo", false, "BNo", "RK1", 0xFFFF);
    // Closing kept the lines' layout under the kind's editor.
    QVERIFY(!core::readGridDict(core::gridDictionaryDb(), "FrmBaseEditBillYSRK").isEmpty());
}

void TstStockScreens::countTakesBookStockOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // The book stock is 7 bottles and 1 dozen, two different figures, so a count that mixed up the
    // units would show.
    db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3) VALUES (:s, :g, 7, 1, 0)",
            {{":s", e.store}, {":g", e.beer}});
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        auto* bar = ed->findChild<QLineEdit*>("edtBarCode");
        bar->setFocus();
        typeKeys(bar, "6901");
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(ed->lines().size(), 1);
        // In a stock count the UPrice columns hold the book quantity, not a price.
        QCOMPARE(lineMoney(ed, 0, "UPrice_1"), Money::fromInt(7));     // the book stock of store 1
        QCOMPARE(lineMoney(ed, 0, "UPrice_2"), Money::fromInt(1));
        // Typed without clearing the box: the scan before has emptied it, otherwise it would now
        // read 69016901. A count answers the second scan with a message, where a receipt stays
        // silent.
        typeKeys(bar, "6901");
        QTest::keyClick(bar, Qt::Key_Return);
        QVERIFY(e.env.shown().contains(QStringLiteral("此货品已经在盘点单中！")));
        QCOMPARE(ed->lines().size(), 1);
        // Total_1 takes the counted quantity and Amount_1 gives the difference to the book: 5 − 7
        // = −2.
        typeIntoCell(ed->grid(), 0, "Total_1", "5");
        QCOMPARE(lineMoney(ed, 0, "Amount_1"), Money::fromInt(-2));

        // A double-click on the goods opens the picker modally and refills that line.
        whenModal([](QDialog* p) {
            auto* picker = qobject_cast<TFrmBaseSelGoods*>(p);
            QVERIFY(picker);
            auto* find = picker->findChild<QLineEdit*>("edtFind");
            typeKeys(find, "M0");
            QTest::keyClick(find, Qt::Key_Down);
            QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
        });
        core::DataGrid* grid = ed->grid();
        const QModelIndex name = grid->model()->rowIndex(0, grid->logicalColumn("G_Name"));
        grid->view()->scrollTo(name);
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(name).center());
        // The line is replaced, not joined by a second one, and the book stock is looked up
        // afresh: the beer's 7 must not stay behind under the pork, which has no stock.
        QCOMPARE(ed->lines().size(), 1);
        QCOMPARE(ed->lines().at(0).value("G_ID").toString(), "M01");
        QCOMPARE(lineMoney(ed, 0, "UPrice_1"), Money());        // none of it in stock
        press(ed, "btnClose");
    });
    QVERIFY(!core::OpenBillEdit(2007, "BNo", true, "BNo", "", 0xFFFF));    // closed without saving
}

// Each case is an editor, a code box, a gesture and whether the find dialog should open. The last
// two rows differ only in the editor: the same single click opens the dialog in 9003 and not in
// 2003.
void TstStockScreens::codeBoxesOpenTheFindDialog_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("editor");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("opens");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("a code not found") << 2003 << "B_VendorAut_ID" << "unknown code" << true;
        row("a double-click") << 2003 << "B_VendorAut_ID" << "double-click" << true;
        row("a click elsewhere does nothing") << 2003 << "B_EmployeeAut_ID" << "click" << false;
        row("a click in a kitchen document") << 9003 << "B_EmployeeAut_ID" << "click" << true;
    });
}

void TstStockScreens::codeBoxesOpenTheFindDialog()
{
    QFETCH(QString, engine);
    QFETCH(int, editor);
    QFETCH(QString, column);
    QFETCH(QString, gesture);
    QFETCH(bool, opens);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        bool found = false;
        // A second handler is set only where a dialog is due. It notes the dialog's name and
        // rejects it, so the gesture can return without a choice.
        if (opens)
            whenModal([&](QDialog* f) {
                found = f->objectName() == QLatin1String("FrmBaseFind");
                f->reject();
            });
        QLineEdit* box = ed->codeBox(column);
        if (gesture == "unknown code")
            typeCode(ed, column, "X9");
        else if (gesture == "double-click")
            QTest::mouseDClick(box, Qt::LeftButton);
        else
            QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(found, opens);
        // After the gesture the editor is the active dialog again, with or without a find dialog
        // in between.
        QCOMPARE(QApplication::activeModalWidget(), ed);
        QCOMPARE(ed->head().value(column).toLongLong(), 0);     // nothing picked, nothing set
        press(ed, "btnClose");
    });
    core::OpenBillEdit(editor, "BNo", true, "BNo", "", 0xFFFF);
}

// The option allows a second line of the same goods in a receipt. A count ignores it, because each
// goods may be counted once, and says so, whereas a receipt with the option off refuses silently.
void TstStockScreens::sameGoodsTwice_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("editor");
    QTest::addColumn<bool>("multiGoods");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("told");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("receipt, option off") << 2003 << false << 1 << false;
        row("receipt, option on") << 2003 << true << 2 << false;
        row("count, option on") << 2007 << true << 1 << true;
    });
}

void TstStockScreens::sameGoodsTwice()
{
    QFETCH(QString, engine);
    QFETCH(int, editor);
    QFETCH(bool, multiGoods);
    QFETCH(int, lines);
    QFETCH(bool, told);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // Set before the editor is opened, so it holds from the first scan.
    e.env.pub().option.isMulitGoods = multiGoods;
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        auto* bar = ed->findChild<QLineEdit*>("edtBarCode");
        // The barcode first, then the goods code: both mean the beer, so a repeat has to be
        // recognised by the goods and not by the text typed.
        for (const char* code : {"6901", "G01"}) {
            typeKeys(bar, code);
            QTest::keyClick(bar, Qt::Key_Return);
        }
        QCOMPARE(ed->lines().size(), lines);
        QCOMPARE(e.env.shown().contains(QStringLiteral("此货品已经在盘点单中！")), told);
        press(ed, "btnClose");
    });
    core::OpenBillEdit(editor, "BNo", true, "BNo", "", 0xFFFF);
}

void TstStockScreens::postedElsewhereMeanwhile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("elsewhere");     // "post" or "edit", while the editor shows the document
    QTest::addColumn<QString>("typed");         // typed into 小单位数量 before pressing
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("sheMan");        // as the editor shows it afterwards
    QTest::addColumn<int>("shownQuantity");
    QTest::addColumn<int>("stock");
    const QString changed = QStringLiteral("数据已被其他站点修改，请刷新后再试");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // The other station's post stands: its name is shown, and the stock is 3 once, not 6.
        row("posted elsewhere, then 审核过账") << "post" << "" << "btnPost" << QStringLiteral("单据已经审核过账")
                                            << QStringLiteral("赵六") << 3 << 3;
        // The edit makes the quantity 9 but posts nothing, so the stock stays 0 and the document
        // has no SheMan.
        row("edited elsewhere, then 审核过账") << "edit" << "" << "btnPost" << changed << "" << 9 << 0;
        // The 7 typed here is dropped in favour of the stored 3, since the document was posted in
        // the meantime.
        row("posted elsewhere, then 保存") << "post" << "7" << "btnSave" << changed << QStringLiteral("赵六") << 3 << 3;
    });
}

// The editor shows a document another station changes before this one posts or saves it:
// the post or save is refused with the reason, the stock changes at most once (by the
// other station) and the editor shows the document as it now stands.
void TstStockScreens::postedElsewhereMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, elsewhere);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, told);
    QFETCH(QString, sheMan);
    QFETCH(int, shownQuantity);
    QFETCH(int, stock);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    db.exec("INSERT INTO BillMaster (BNo, BillType, IOType, B_VendorAut_ID, B_DepmentAut_ID, B_EmployeeAut_ID, "
            "B_StoreAut_ID) VALUES ('RK1', 2, 1, :v, :d, :e, :s)",
            {{":v", e.vendor}, {":d", e.department}, {":e", e.employee}, {":s", e.store}});
    db.exec("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, Amount_1) VALUES ('RK1', 2, :g, 'G01', 3)",
            {{":g", e.beer}});
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        // Typed before the other station acts, so the editor really holds an unsaved change when
        // the conflict arises.
        if (!typed.isEmpty()) {
            typeIntoCell(ed->grid(), 0, "Amount_1", typed);
            QVERIFY(ed->isPending());
        }
        // A second connection to the same database plays the other station. It acts after the
        // editor has loaded the document, which is what makes the editor's copy out of date.
        auto other = e.env.catalog().openAnother();
        if (elsewhere == "post")
            QVERIFY(core::callProcedure(*other, "MP_AddStoreSum", {"RK1", QStringLiteral("赵六"), 1}).isEmpty());
        else
            other->exec("UPDATE BillDetail SET Amount_1 = 9");
        // Posting asks for confirmation and saving does not, so an answer is queued for the post
        // alone.
        if (button == "btnPost")
            e.env.prompter().queueConfirm(true);
        press(ed, button);
        QVERIFY2(e.env.shown().contains(told), qPrintable(e.env.shown()));
        if (button == "btnPost")
            QVERIFY(e.env.shown().contains(QStringLiteral("单据审核过账失败！")));
        // From here the editor must show the document as stored: the other station's name and
        // quantity, nothing pending, and a grid that can be edited only while nobody has posted
        // it.
        QCOMPARE(ed->head().value("SheMan").toString(), sheMan);
        QCOMPARE(lineMoney(ed, 0, "Amount_1"), Money::fromInt(shownQuantity));
        QVERIFY(!ed->isPending());
        QCOMPARE(ed->grid()->model()->isEditable(), sheMan.isEmpty());
        press(ed, "btnClose");
    });
    core::OpenBillEdit(2003, "BNo", false, "BNo", "RK1", 0xFFFF);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount1 FROM S_StoreSum")), Money::fromInt(stock));
    // What the editor shows and what is stored must agree, so neither the refused post nor the
    // refused save has written anything.
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount_1 FROM BillDetail")), Money::fromInt(shownQuantity));
}

void TstStockScreens::newDocumentAsksAboutChanges()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        ed->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ed));     // the keys below are the window's
        auto* billNo = ed->findChild<QLineEdit*>("edtBillNo");
        auto* bar = ed->findChild<QLineEdit*>("edtBarCode");
        bar->setFocus();
        typeKeys(bar, "G01");
        QTest::keyClick(bar, Qt::Key_Return);
        typeKeys(bar, "M01");
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(ed->lines().size(), 2);
        ed->grid()->view()->setFocus();
        // Ctrl+D deletes the current line, so the first one is made current; the beer goes and the
        // pork remains.
        ed->grid()->setCurrentRow(0);
        QTest::keyClick(ed->grid()->view(), Qt::Key_D, Qt::ControlModifier);     // 删除明细
        QCOMPARE(ed->lines().size(), 1);
        QCOMPARE(ed->lines().at(0).value("G_ID").toString(), "M01");
        billNo->setFocus();
        typeKeys(billNo, "P-7");

        // "No" drops what was typed.
        e.env.prompter().queueConfirm(false);
        QTest::keyClick(ed, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(e.env.shown().contains(QStringLiteral("数据已经发生了改变，")));
        QVERIFY(ed->lines().isEmpty());
        QVERIFY(billNo->text().isEmpty());
        // A new document puts the cursor into the bill number box, ready for typing.
        QCOMPARE(QApplication::focusWidget(), billNo);

        // "Yes" saves it before the next one starts.
        typeKeys(billNo, "P-8");
        bar->setFocus();
        typeKeys(bar, "6901");
        QTest::keyClick(bar, Qt::Key_Return);
        e.env.prompter().queueConfirm(true);
        press(ed, "btnNew");
        // Nothing was saved earlier in this test, so the message can only come from this "Yes".
        // Neither vendor nor department was filled in, so a draft may be saved without them.
        QVERIFY(e.env.shown().contains(QStringLiteral("保存成功！")));
        QVERIFY(ed->lines().isEmpty());
        // The saved document is gone from the editor, and the new one has the placeholder number
        // again.
        QCOMPARE(ed->head().value("BNo").toString(), unsavedBillNo());

        // "取消操作" goes back to what was loaded.
        typeKeys(billNo, "P-9");
        ed->actDiscard->trigger();
        QVERIFY(billNo->text().isEmpty());
        QVERIFY(!ed->isPending());
        press(ed, "btnClose");
    });
    // True although the window closes on an empty document, because P-8 was saved on the way.
    QVERIFY(core::OpenBillEdit(2003, "BNo", true, "BNo", "", 0xFFFF));
    // One document in all: P-7 was dropped by "No" and P-9 by the discard, and neither left a
    // trace.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM BillMaster").toInt(), 1);
    QCOMPARE(db.scalar("SELECT BillNo FROM BillMaster").toString(), "P-8");
    QCOMPARE(db.scalar("SELECT G_ID FROM BillDetail").toString(), "G01");
}

// A requisition's completion date box shows a date from the start; saving keeps that date.
void TstStockScreens::completionDateSavedAsShown()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    QDate shown;
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        auto* due = ed->findChild<QDateEdit*>("dtDDate");
        QVERIFY(due->isVisible());
        // The date is only read, never typed. A box that displays a date the document itself does
        // not hold would be saved without one, and the comparison after closing would fail.
        shown = due->date();
        auto* bar = ed->findChild<QLineEdit*>("edtBarCode");
        bar->setFocus();
        typeKeys(bar, "6901");
        QTest::keyClick(bar, Qt::Key_Return);
        press(ed, "btnSave");
        QVERIFY2(e.env.shown().contains(QStringLiteral("保存成功！")), qPrintable(e.env.shown()));
        press(ed, "btnClose");
    });
    QVERIFY(core::OpenBillEdit(2001, "BNo", true, "BNo", "", 0xFFFF));
    // Also shows that the handler got as far as reading the box, since an untouched QDate is not
    // valid.
    QVERIFY(shown.isValid());
    QCOMPARE(core::parseDbDateTime(e.env.db().scalar("SELECT DDate FROM BillMaster")).date(), shown);
}

// Choosing a kitchen department fills in another box, and which one depends on the editor: 2001
// takes the department, 9003 the receiving store and 9004 the returning store. A store the
// operator has already chosen is kept.
void TstStockScreens::kitchenDepartmentPresets_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("editor");
    QTest::addColumn<QString>("chosenColumn");     // a store chosen before the kitchen department
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");          // "kitchen store", "chosen store", "kitchen's department"
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("requisition takes the department") << 2001 << "" << "B_DepmentAut_ID" << "kitchen's department";
        row("kitchen requisition, receiving store") << 9003 << "" << "B_StoreAut_ID_O" << "kitchen store";
        row("kitchen requisition keeps a chosen store") << 9003 << "B_StoreAut_ID_O" << "B_StoreAut_ID_O" << "chosen store";
        row("kitchen return, returning store") << 9004 << "" << "B_StoreAut_ID" << "kitchen store";
    });
}

void TstStockScreens::kitchenDepartmentPresets()
{
    QFETCH(QString, engine);
    QFETCH(int, editor);
    QFETCH(QString, chosenColumn);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    const qint64 kitchenStore = db.insertRow("B_Store", {{"S_ID", "02"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
    const qint64 third = db.insertRow("B_Store", {{"S_ID", "03"}, {"S_Name", QStringLiteral("酒水仓")}}, "Aut_ID");
    // The kitchen department K01 is tied to both a store and a department, so each case can tell
    // which of the two was taken over.
    db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "K01"}, {"DepCName", QStringLiteral("中厨房")},
                                        {"B_StoreAut_ID", kitchenStore}, {"B_DepartMentAut_ID", e.department}});
    if (editor == 9004)     // a return starts in store 1 unless the operator clears it
        db.exec("UPDATE B_Store SET S_ID = S_ID");
    whenModal([&](QDialog* d) {
        auto* ed = qobject_cast<TFrmBaseEditBill*>(d);
        QVERIFY(ed);
        if (editor == 9004) {
            // The return's preset store would count as chosen and be kept, as in the case above
            // with a chosen store, so it is emptied to let the kitchen's store come in.
            ed->lookupBox("B_StoreAut_ID")->setFocus();
            QTest::keyClick(ed->lookupBox("B_StoreAut_ID"), Qt::Key_Home);   // the empty choice
            QCOMPARE(ed->head().value("B_StoreAut_ID").toLongLong(), 0);
        }
        // The store has to be chosen before the kitchen department is typed, as the order is what
        // this case is about.
        if (!chosenColumn.isEmpty())
            typeCode(ed, chosenColumn, "03");
        typeCode(ed, "B_DepMentChuPinAut_ID", "k01");
        const qint64 want = expected == "kitchen store" ? kitchenStore : expected == "chosen store" ? third : e.department;
        QCOMPARE(ed->head().value(column).toLongLong(), want);
        // A column without a code box skips this check. Where there is one it must follow the
        // head: 02 is the kitchen store's code, 03 the chosen store's.
        if (QLineEdit* code = ed->codeBox(column))
            QCOMPARE(code->text(), want == kitchenStore ? QStringLiteral("02") : QStringLiteral("03"));
        press(ed, "btnClose");
    });
    core::OpenBillEdit(editor, "BNo", true, "BNo", "", 0xFFFF);
}

void TstStockScreens::pickerSearchTreeAndKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // The two modes list different goods: for receiving, beer and pork; for dishes, the dish 0101
    // and the beer. The stopped G02 appears in neither.
    for (const bool dishMode : {false, true}) {
        TFrmBaseSelGoods picker(dishMode);
        QSignalSpy picks(&picker, &TFrmBaseSelGoods::goodsPicked);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        core::DataGrid* grid = picker.grid();
        if (!dishMode) {
            QCOMPARE(shownCodes(grid), (QStringList{"G01", "M01"}));     // a raw material can be received
            // The keys, the tree and the unit panel are tried in dish mode only.
            continue;
        }
        QCOMPARE(shownCodes(grid), (QStringList{"0101", "G01"}));
        auto* find = picker.findChild<QLineEdit*>("edtFind");
        // F2, F3 and F4 each switch one search option. With F3 and F4 off the code alone is
        // searched, so 01 finds 0101 and leaves out G01, which merely contains it.
        QTest::keyClick(&picker, Qt::Key_F3);
        QTest::keyClick(&picker, Qt::Key_F4);
        QVERIFY(!picker.findChild<QCheckBox*>("chkName")->isChecked());
        typeKeys(find, "01");
        QCOMPARE(shownCodes(grid), QStringList{"0101"});        // code begins with, not contains
        QTest::keyClick(&picker, Qt::Key_F2);
        QCOMPARE(shownCodes(grid), (QStringList{"0101", "G01"}));     // no option: every row
        // F3 is now the only option on, and with it 啤 further down finds the beer by its name.
        QTest::keyClick(&picker, Qt::Key_F3);
        find->clear();
        // A quote has to be searched for as plain text: no row matches, and the statement does not
        // break.
        typeKeys(find, "'");
        QVERIFY(shownCodes(grid).isEmpty());

        // The tree replaces the search, and the search the tree.
        auto* tree = picker.findChild<QTreeWidget*>("tvType");
        // With no other match flag the text must be exactly equal, and the recursive search also
        // reaches nodes below the top level.
        const QList<QTreeWidgetItem*> meat = tree->findItems(QStringLiteral("[02]肉类"), Qt::MatchRecursive);
        QCOMPARE(meat.size(), 1);
        tree->scrollToItem(meat.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(meat.first()).center());
        // Pork is in this category too but stays out, so the tree filters within what the mode
        // lists.
        QCOMPARE(shownCodes(grid), QStringList{"0101"});
        find->clear();
        typeKeys(find, QStringLiteral("啤"));
        QCOMPARE(shownCodes(grid), QStringList{"G01"});

        QWidget* units = picker.findChild<QWidget*>("pnlUnit");
        QVERIFY(!units->isVisible());
        // Ctrl+X brings up the unit panel, and Ctrl+Z adds its price column, which is hidden until
        // then.
        QTest::keyClick(&picker, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(units->isVisible());
        QVERIFY(!picker.unitGrid()->isColumnVisible("G_Price"));
        QTest::keyClick(&picker, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(picker.unitGrid()->isColumnVisible("G_Price"));

        // Picking from an empty list hands over no goods; Esc closes without a pick.
        find->clear();
        typeKeys(find, "zz");
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(picks.size(), 1);
        // The signal is sent even when there is nothing to pick, with 0 as the goods; whoever
        // receives it has to take 0 as no goods.
        QCOMPARE(picks.first().first().toLongLong(), 0);
        QVERIFY(!picker.isVisible());
        picker.show();
        QTest::keyClick(find, Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
        // The spy still holds the one pick from before, so Escape has sent nothing, not even a 0.
        QCOMPARE(picks.size(), 1);
    }
}

QTEST_MAIN(TstStockScreens)
#include "tst_stockscreens.moc"
