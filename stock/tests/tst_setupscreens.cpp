/*
 * Drives setup forms with key presses, clicks and typed text, then compares what their grids show
 * with what reached the database. A test builds an Env, which owns the database and registers the
 * screens, then a form; it sets the rights mask, activates the form and finds its widgets by
 * object name. Messages are read back through e.env.shown(), where the expected text has to end
 * the list. Steps within a test build on one another: current row, page, rights mask and stored
 * rows carry over, so a step cannot be moved alone.
 */
#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"
#include "core/screens/RegisterScreens.h"
#include "stock/logic/FrontDeskSetup.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseCRoom.h"
#include "stock/screens/UBaseGQChuPin.h"
#include "stock/screens/UBaseQTSet.h"
#include "stock/screens/UBaseRemarkBill.h"
#include "stock/screens/UBaseSJTiaoZheng.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using core::DataGrid;
using core::Money;
using testsupport::press;
using testsupport::typeKeys;

namespace {

// Message texts by number, handed to the environment. The checks repeat these texts as literals,
// so an entry changed here has to be changed in its endsWith() checks as well.
const testsupport::MessageTexts kMessages = {
    {"1064", "你没有操作此功能的权限！"}, {"1029", "保存成功！"}, {"1030", "保存失败！"},
    {"1121", "请先增加房台类型！"},       {"1147", "请先保存消费方式！"}};

// Sets the sixteen low bits. A test withdraws one right by clearing its bit: the tests use 4 for
// adding, 8 for saving and 16 for deleting, so kAll & ~8 is 0xFFF7.
constexpr int kAll = 0xFFFF;

struct Env
{
    // The member env is built before the constructor body runs, so the screens are registered with
    // the environment already in place.
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
    }
    testsupport::ScreenEnvironment env;
};

// QVERIFY leaves only this helper. If the window never becomes active the failure is recorded, but
// the calling test runs on. Qt gives keyboard focus only within an active window, which the focus
// check in remarkSetup depends on.
void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Types into the cell of the current row as the operator does: into the editor the screen
// opened there, or by clicking the cell and typing (a pick list: its arrow keys).
void typeIntoCell(DataGrid* grid, const QString& field, const QString& text)
{
    // The caller chooses the row beforehand; this helper only finds the column. An invalid index
    // ends the helper with nothing typed.
    const int row = grid->currentRow();
    const QModelIndex at = grid->model()->rowIndex(row, grid->logicalColumn(field));
    QVERIFY(at.isValid());
    core::GridView* view = grid->view();
    // An editor that is already open takes the whole text at the end of the function. Without one,
    // the cell is clicked first, and then a pick list and a plain cell go different ways.
    QWidget* editor = view->indexWidget(at);
    if (!editor) {
        // visualRect() is in viewport coordinates, so a cell scrolled out of view would put the
        // click outside the viewport.
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        // If the click landed elsewhere, the keys that follow would change another cell.
        QCOMPARE(view->currentIndex(), at);
        if (!grid->pickList(at.column()).isEmpty()) {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
            auto* box = qobject_cast<QComboBox*>(view->indexWidget(at));
            QVERIFY(box);
            // Walks down from the entry shown at the start, so an entry above it is not reached.
            // The count bounds the loop: with three entries at most three Down keys are sent, and
            // the comparison after it reports a text that was not found.
            for (int i = 0; i < box->count() && box->currentText() != text; ++i)
                QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->currentText(), text);
            // The box is left open with the choice in it. Posting it is up to the caller, by a Tab
            // as in remarkSetup or by a save as for the period in tableSetup.
            return;
        }
        // The first character opens the editor and the rest goes into it: "36.5" is sent as "3" to
        // the view and "6.5" to the editor. A single character such as "-" leaves nothing for the
        // second part.
        typeKeys(view, text.left(1));
        editor = view->indexWidget(at);
        QVERIFY(editor);
        typeKeys(editor, text.mid(1));
        return;
    }
    typeKeys(editor, text);
}

QStringList shownHeaders(DataGrid* g)
{
    // The list follows the order of columnStates() and skips hidden columns, so one comparison
    // checks captions, order and visibility.
    QStringList out;
    for (const core::GridColumnState& s : g->columnStates())
        if (s.visible)
            out << g->model()->headerData(g->logicalColumn(s.field), Qt::Horizontal).toString();
    return out;
}

int shownRows(DataGrid* g)
{
    // Counts the rows the filter lets through, whereas totalRows() includes the hidden ones. At
    // the end of tableSetup the table grid has 1 shown row and 2 in total.
    return g->model()->shownRows();
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The item's parents must be expanded, because visualItemRect() gives no usable rectangle for
    // an item that is not displayed.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

} // namespace

// Qt Test runs the matching _data slot before a test and then the test once for each row it added.
// The tests share no members: each builds its own Env and form.
class TstSetupScreens : public QObject
{
    Q_OBJECT
private slots:
    void tableSetup_data() { testsupport::engineRows(); }
    void tableSetup();
    void payWaySetup_data() { testsupport::engineRows(); }
    void payWaySetup();
    void remarkSetup_data() { testsupport::engineRows(); }
    void remarkSetup();
    void dishValueScreens_data() { testsupport::engineRows(); }
    void dishValueScreens();
    void soldOutScreen_data() { testsupport::engineRows(); }
    void soldOutScreen();
};

void TstSetupScreens::tableSetup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // Declared after e, so the form is destroyed first, while the database it works on still
    // exists.
    TFrmBaseCRoom form;
    form.setRightsMask(kAll);
    activate(&form);
    auto* pages = form.findChild<QTabWidget*>("pcMain");
    auto* gridXF = form.findChild<DataGrid*>("gridXF");
    auto* gridTime = form.findChild<DataGrid*>("gridTime");
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(shownHeaders(gridXF), QStringList({"编号", "消费方式", "茶位费", "消费类型", "最低消费", "服务%", "小时房费"}));
    QCOMPARE(shownHeaders(gridTime), QStringList({"开始时段", "限制", "结束时段", "房费"}));

    // A new consumption type: zeros, and no period until it is saved.
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(gridXF->model()->totalRows(), 2);               // the seeded default and the new one
    typeIntoCell(gridXF, "X_ID", "01");
    QCOMPARE(Money::fromVariant(gridXF->currentValue("ZDXF")), Money());
    // A period refers to its way by B_XFAut_ID, and an unsaved way has no stored key to refer to.
    // So the button gives the message and the period grid stays empty.
    press(&form, "sbtTimeAdd");
    QVERIFY(e.env.shown().endsWith(QStringLiteral("请先保存消费方式！")));
    QCOMPARE(gridTime->model()->totalRows(), 0);
    typeIntoCell(gridXF, "XWay", QStringLiteral("包厢"));
    QTest::keyClick(&form, Qt::Key_F4);
    QVERIFY(e.env.shown().endsWith(QStringLiteral("保存成功！")));
    const qint64 way = db.scalar("SELECT Aut_ID FROM B_XF WHERE X_ID = '01'").toLongLong();
    QVERIFY(way > 0);
    // Row 0 is the seeded way and row 1 the new one. Its current key must equal the Aut_ID just
    // read from the table, which shows that the form took over the key given by the save.
    gridXF->setCurrentRow(1);
    QCOMPARE(form.ways().currentKey(), way);
    press(&form, "sbtTimeAdd");
    QCOMPARE(gridTime->currentValue("XDType").toString(), QStringLiteral("当天"));
    // From 22:00 to 02:00 the period passes midnight, so its end is moved from "当天" to "次日" below.
    gridTime->model()->setData(gridTime->model()->rowIndex(0, gridTime->logicalColumn("XBDate")), "22:00");
    gridTime->model()->setData(gridTime->model()->rowIndex(0, gridTime->logicalColumn("XEDate")), "02:00");
    typeIntoCell(gridTime, "XDType", QStringLiteral("次日"));
    // The pick list is still open at this point, so the save itself has to post the choice; the
    // query proves that it did.
    press(&form, "sbtTimeSave");
    QCOMPARE(db.scalar("SELECT XDType FROM B_XFTime WHERE B_XFAut_ID = :w", {{":w", way}}).toString(), QStringLiteral("次日"));
    QCOMPARE(gridTime->model()->data(gridTime->model()->rowIndex(0, gridTime->logicalColumn("XBDate"))).toString(),
             QStringLiteral("22:00"));

    // The tables: none without a type; a new table takes the way current on the first page.
    pages->setCurrentIndex(1);
    // The keys go to the form, and the page in front decides what they act on: from here F2 adds a
    // table and no longer a consumption way.
    auto* gridRoom = form.findChild<DataGrid*>("gridRoom");
    auto* gridType = form.findChild<DataGrid*>("gridType");
    QTest::keyClick(&form, Qt::Key_F5);
    QTest::keyClick(&form, Qt::Key_F2);
    QVERIFY(e.env.shown().endsWith(QStringLiteral("请先增加房台类型！")));
    for (const char* name : {"大厅", "包厢"}) {
        press(&form, "sbtTypeAdd");
        typeIntoCell(gridType, "TName", QString::fromUtf8(name));
    }
    press(&form, "sbtTypeSave");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_CRoomType").toInt(), 2);
    // Row 1 is "包厢". Its key is kept because the new table must store it in TAut_ID.
    gridType->setCurrentRow(1);
    const qint64 type = form.tableTypes().currentKey();
    QTest::keyClick(&form, Qt::Key_F2);
    typeIntoCell(gridRoom, "R_ID", "A01");
    QCOMPARE(gridRoom->currentValue("MNum").toInt(), 8);
    // The way was made current on the first page; the box on this page must offer that same key
    // without being touched.
    QCOMPARE(form.findChild<QComboBox*>("cbfAut_ID")->currentData().toLongLong(), way);
    QTest::keyClick(&form, Qt::Key_F4);
    const core::Row t = *db.one("SELECT MNum, TAut_ID, fAut_ID, iType FROM B_CRoom WHERE R_ID = 'A01'");
    QCOMPARE(t.integer("TAut_ID"), type);
    QCOMPARE(t.integer("fAut_ID"), way);
    QCOMPARE(t.integer("iType"), 1);
    QCOMPARE(shownHeaders(gridRoom), QStringList({"房号", "名称", "人数", "备注"}));

    // "显示全部" shows the other type's table too, and unchecked returns to this type's.
    db.insertRow("B_CRoom", {{"R_ID", "B01"}, {"TAut_ID", type + 100}}, "Aut_ID");
    // B01 carries the chosen type's key plus 100, which neither of the two types has, so filtering
    // by type hides it.
    QTest::keyClick(&form, Qt::Key_F5);
    // B01 went straight into the database, so the form's set is loaded again by hand. Leaving the
    // type row and returning to it then applies the type's filter to the fresh rows.
    form.tables().load(readTables(db));
    gridType->setCurrentRow(0);
    gridType->setCurrentRow(1);
    QCOMPARE(shownRows(gridRoom), 1);
    auto* all = form.findChild<QCheckBox*>("chkAll");
    // The click goes 6 pixels from the left edge, onto the box itself. The middle of a wide check
    // box can lie beyond its text, where a click does not toggle it.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));
    QCOMPARE(shownRows(gridRoom), 2);
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));
    QCOMPARE(shownRows(gridRoom), 1);

    // Without the add right nothing is added.
    form.setRightsMask(kAll & ~4);
    QTest::keyClick(&form, Qt::Key_F2);
    QVERIFY(e.env.shown().endsWith(QStringLiteral("你没有操作此功能的权限！")));
    // The total is compared because the filter could hide an added row: A01 and B01 make 2.
    QCOMPARE(gridRoom->model()->totalRows(), 2);
}

void TstSetupScreens::payWaySetup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    TFrmBaseQTSet form;
    form.setRightsMask(kAll);
    activate(&form);
    auto* pages = form.findChild<QTabWidget*>("pcMain");
    auto* gridPay = form.findChild<DataGrid*>("gridPay");
    auto* gridAddress = form.findChild<DataGrid*>("gridAddress");
    QCOMPARE(shownHeaders(gridPay), QStringList({"编号", "付款内容", "汇率", "备注"}));
    // The catalog already holds pay ways, so later counts are relative to this one.
    const int seeded = gridPay->model()->totalRows();

    // "取消" drops the changes of all three pages.
    QTest::keyClick(&form, Qt::Key_F2);
    // Nothing has been typed yet: a new pay way starts at rate 1, and the row saved below still
    // has that 1.
    QCOMPARE(Money::fromVariant(gridPay->currentValue("Rate")), Money::fromInt(1));
    pages->setCurrentIndex(1);
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(gridAddress->model()->totalRows(), 1);
    // Pressed on the address page, the key also takes back the row added on the pay page, whose
    // total falls from seeded + 1 to seeded.
    QTest::keyClick(&form, Qt::Key_F5);
    QCOMPARE(gridAddress->model()->totalRows(), 0);
    QCOMPARE(gridPay->model()->totalRows(), seeded);

    // One save writes the pages together.
    QTest::keyClick(&form, Qt::Key_F2);
    typeIntoCell(gridAddress, "CAddress", QStringLiteral("人民路1号"));
    pages->setCurrentIndex(0);
    QTest::keyClick(&form, Qt::Key_F2);
    typeIntoCell(gridPay, "P_ID", "09");
    typeIntoCell(gridPay, "PName", QStringLiteral("支付宝"));
    // The address was typed on the other page and not saved there. This one press has to write it
    // along with pay way 09.
    press(&form, "sbtSave");
    QVERIFY(e.env.shown().endsWith(QStringLiteral("保存成功！")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Address").toInt(), 1);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Rate FROM B_PayWay WHERE P_ID = '09'")), Money::fromInt(1));

    // Without the delete right the row stays.
    form.setRightsMask(kAll & ~16);
    QTest::keyClick(&form, Qt::Key_F8);
    QVERIFY(e.env.shown().endsWith(QStringLiteral("你没有操作此功能的权限！")));
    QCOMPARE(gridPay->model()->totalRows(), seeded + 1);
}

void TstSetupScreens::remarkSetup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // Must come before the form is built, so that the form loads no seeded memos and the row
    // counts below concern only the two typed here.
    db.exec("DELETE FROM B_Memo");
    TFrmBaseRemarkBill form;
    form.setRightsMask(kAll);
    activate(&form);
    auto* pages = form.findChild<QTabWidget*>("pcMain");
    // Focus may be on the tab widget itself or on a widget inside it; both count.
    QVERIFY(QApplication::focusWidget() == pages || pages->isAncestorOf(QApplication::focusWidget()));
    auto* gridMemo = form.findChild<DataGrid*>("gridMemo");
    auto* tree = form.findChild<QTreeWidget*>("tvKind");
    pages->setCurrentIndex(1);

    // A kind chosen in the tree is the kind of a new memo; under "全部" it is "赠送".
    QTreeWidgetItem* all = tree->topLevelItem(0);
    // The child is taken by position, so its text is checked at once: a reordered tree fails here
    // and not in a puzzling way later.
    QTreeWidgetItem* returns = all->child(2);
    QCOMPARE(returns->text(0), QStringLiteral("退菜"));
    clickItem(tree, returns);
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(gridMemo->currentValue("mType").toString(), QStringLiteral("退菜"));
    typeIntoCell(gridMemo, "Memo", QStringLiteral("上错菜"));
    clickItem(tree, all);
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(gridMemo->currentValue("mType").toString(), QStringLiteral("赠送"));
    typeIntoCell(gridMemo, "Memo", QStringLiteral("生日"));
    // The memo still being typed is posted by the save.
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(db.scalar("SELECT mType FROM B_Memo WHERE Memo = :m", {{":m", QStringLiteral("生日")}}).toString(),
             QStringLiteral("赠送"));
    QCOMPARE(db.scalar("SELECT mType FROM B_Memo WHERE Memo = :m", {{":m", QStringLiteral("上错菜")}}).toString(),
             QStringLiteral("退菜"));

    // Under "退菜", a memo changed to another kind leaves the list once posted.
    clickItem(tree, returns);
    // Two memos exist, but "生日" has another kind and is filtered out.
    QCOMPARE(shownRows(gridMemo), 1);
    // shownRow() turns a position among the shown rows into a model row, which setCurrentRow()
    // expects. A plain 0 could pick the hidden memo.
    gridMemo->setCurrentRow(gridMemo->model()->shownRow(0));
    typeIntoCell(gridMemo, "mType", QStringLiteral("作废"));
    // typeIntoCell() leaves the pick list open, so the Tab is sent to that box to post the choice.
    QTest::keyClick(gridMemo->view()->indexWidget(gridMemo->view()->currentIndex()), Qt::Key_Tab);
    // QTRY_COMPARE keeps events running until the count drops, so the row may leave the list after
    // the key press has returned.
    QTRY_COMPARE(shownRows(gridMemo), 0);

    // The bill remarks' page keeps its own set.
    pages->setCurrentIndex(0);
    auto* gridRemark = form.findChild<DataGrid*>("gridRemark");
    QCOMPARE(shownHeaders(gridRemark), QStringList({"编号", "单据备注"}));
    QTest::keyClick(&form, Qt::Key_F2);
    typeIntoCell(gridRemark, "BRWay", QStringLiteral("不要辣"));
    press(&form, "sbtSave");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_BillRemrak").toInt(), 1);
    QCOMPARE(db.scalar("SELECT mType FROM B_Memo WHERE Memo = :m", {{":m", QStringLiteral("上错菜")}}).toString(),
             QStringLiteral("退菜"));     // the memo page's change waits for its own save
}

// Market prices: a stopped dish is not listed and only the prices are typed; commissions: the
// find box narrows the loaded dishes to the codes holding what is typed.
void TstSetupScreens::dishValueScreens()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // All four dishes carry isSJ and isTC, so they serve both forms below. Only 305 is stopped,
    // which leaves three to be listed.
    for (const char* code : {"112", "210", "305", "412"})
        db.insertRow("B_ChuPin", {{"C_ID", code}, {"C_Name", code}, {"Unit1", QStringLiteral("份")}, {"isSJ", 1}, {"isTC", 1},
                                  {"isStop", QString::fromLatin1(code) == "305" ? 1 : 0}, {"UPrice1", 10}, {"TCTotal", 1}},
                     "Aut_ID");
    {
        // The block destroys this form before the second one opens on the same dishes.
        TFrmBaseSJTiaoZheng form;
        form.setRightsMask(kAll);
        activate(&form);
        auto* grid = form.findChild<DataGrid*>("gridMain");
        QCOMPARE(grid->model()->totalRows(), 3);
        QCOMPARE(shownHeaders(grid), QStringList({"编号", "出品名称", "小单位|单位", "小单位|时价", "中单位|单位", "中单位|时价",
                                                  "大单位|单位", "大单位|时价"}));
        QVERIFY(grid->model()->column(grid->logicalColumn("C_Name")).readOnly);
        QVERIFY(!grid->model()->column(grid->logicalColumn("UPrice1")).readOnly);
        grid->setCurrentRow(0);
        typeIntoCell(grid, "UPrice1", "36.5");
        QTest::keyClick(&form, Qt::Key_F4);
        QVERIFY(e.env.shown().endsWith(QStringLiteral("保存成功！")));
        QCOMPARE(Money::fromVariant(db.scalar("SELECT UPrice1 FROM B_ChuPin WHERE C_ID = '112'")), Money::parse("36.5"));
        // Types -1 in two steps: the "-" opens the editor and the "1" goes into it. The save must
        // not store a negative price, so 36.5 stays in the table.
        typeIntoCell(grid, "UPrice1", "-");
        typeKeys(grid->view()->indexWidget(grid->view()->currentIndex()), "1");
        press(&form, "sbtSave");
        QCOMPARE(Money::fromVariant(db.scalar("SELECT UPrice1 FROM B_ChuPin WHERE C_ID = '112'")), Money::parse("36.5"));
    }
    TFrmBaseTCWeiHu form;
    form.setRightsMask(kAll);
    activate(&form);
    auto* grid = form.findChild<DataGrid*>("gridMain");
    // The same column that takes input in the price form is locked here.
    QVERIFY(grid->model()->column(grid->logicalColumn("UPrice1")).readOnly);
    QCOMPARE(shownHeaders(grid).last(), QStringLiteral("提成金额"));
    auto* find = form.findChild<QLineEdit*>("edtFind");
    // "12" occurs in 112 and 412 but not in 210; 305 is stopped and not loaded.
    typeKeys(find, "12");
    QCOMPARE(shownRows(grid), 2);
    QStringList codes;
    for (int i = 0; i < shownRows(grid); ++i)
        codes << grid->model()->value(grid->model()->shownRow(i), "C_ID").toString();
    QCOMPARE(codes, QStringList({"112", "412"}));
    grid->setCurrentRow(grid->model()->shownRow(1));
    typeIntoCell(grid, "TCTotal", "3");
    // The edit is pending when the right is withdrawn. The refused save must keep it, because the
    // next F4 stores the 3 without it being typed again.
    form.setRightsMask(kAll & ~8);
    QTest::keyClick(&form, Qt::Key_F4);
    QVERIFY(e.env.shown().endsWith(QStringLiteral("你没有操作此功能的权限！")));
    form.setRightsMask(kAll);
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT TCTotal FROM B_ChuPin WHERE C_ID = '412'")), Money::fromInt(3));
    find->clear();
    QCOMPARE(shownRows(grid), 3);
}

// Sold out: a dish moves from its category's list to the sold-out list with the time and
// back again by "可销售"; "清空沽清" offers every listed dish again, and does nothing on none.
void TstSetupScreens::soldOutScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    const qint64 hot = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("热菜")}}, "Aut_ID");
    const qint64 cold = db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("凉菜")}}, "Aut_ID");
    // Only the first element names std::pair. The list's element type is deduced from it, and the
    // other braces convert to that type.
    for (const auto& [code, type] : {std::pair{"101", hot}, {"102", hot}, {"201", cold}})
        db.insertRow("B_ChuPin", {{"C_ID", code}, {"C_Name", code}, {"B_ChuPinTypeAut_ID", type}, {"isGQ", 0}, {"isStop", 0}},
                     "Aut_ID");
    TFrmBaseGQChuPin form;
    form.setRightsMask(kAll);
    activate(&form);
    auto* types = form.findChild<DataGrid*>("gridType");
    auto* onSale = form.findChild<DataGrid*>("gridDish");
    auto* soldOut = form.findChild<DataGrid*>("gridGQ");
    QCOMPARE(shownHeaders(types), QStringList({"编号", "出品类型"}));
    QCOMPARE(shownHeaders(soldOut), QStringList({"编号", "出品名称", "沽清", "沽清时间"}));
    const auto codesOf = [](DataGrid* g) {
        QStringList out;
        for (int r = 0; r < g->model()->totalRows(); ++r)
            out << g->model()->value(r, "C_ID").toString();
        return out;
    };
    QCOMPARE(codesOf(onSale), QStringList({"101", "102"}));
    // With nothing sold out the button must not even ask, so the number of prompts stays the same.
    const int asked = e.env.prompter().texts().size();
    press(&form, "sbtClear");
    QCOMPARE(e.env.prompter().texts().size(), asked);

    // The type grid has no C_Name, so TName is clicked there. For a double-click the plain click
    // comes first and makes the row current.
    const auto clickRow = [](DataGrid* g, int row, bool twice) {
        const QModelIndex at = g->model()->rowIndex(row, g->logicalColumn(g->model()->fieldIndex("C_Name") >= 0 ? "C_Name" : "TName"));
        const QPoint p = g->view()->visualRect(at).center();
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, p);
        if (twice)
            QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, p);
    };
    clickRow(onSale, 0, false);
    press(&form, "sbtGQ");
    QCOMPARE(codesOf(soldOut), QStringList({"101"}));
    QCOMPARE(codesOf(onSale), QStringList({"102"}));
    // The time must be in the table and also in the row now listed as sold out.
    QVERIFY(!db.scalar("SELECT GQTime FROM B_ChuPin WHERE C_ID = '101'").isNull());
    QVERIFY(!soldOut->model()->value(0, "GQTime").isNull());
    clickRow(onSale, 0, true);                  // a double-click marks too
    QCOMPARE(codesOf(soldOut), QStringList({"101", "102"}));

    // Without the save right nothing changes.
    form.setRightsMask(kAll & ~8);
    press(&form, "sbtSale");
    QVERIFY(e.env.shown().endsWith(QStringLiteral("你没有操作此功能的权限！")));
    QCOMPARE(codesOf(soldOut).size(), 2);
    form.setRightsMask(kAll);

    clickRow(soldOut, 0, false);
    press(&form, "sbtSale");
    QCOMPARE(codesOf(soldOut), QStringList({"102"}));
    // One query checks both columns: the flag is cleared and the time is emptied again.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPin WHERE C_ID = '101' AND isGQ = 0 AND GQTime IS NULL").toInt(), 1);
    QCOMPARE(codesOf(onSale), QStringList({"101"}));

    // A limited dish whose limit is used up stays sold out, and the screen says why.
    db.exec("UPDATE B_ChuPin SET isXL = 1, XlAmount = 2, ysAmount = 2 WHERE C_ID = '102'");
    // The limit of 2 is used up by 2 sold. The update bypassed the form, so the refusal shows that
    // the button goes by what is stored.
    clickRow(soldOut, 0, false);
    press(&form, "sbtSale");
    QVERIFY(e.env.shown().endsWith(QStringLiteral("“102”限量已售完，仍为沽清")));
    QCOMPARE(codesOf(soldOut), QStringList({"102"}));
    // Lifts the limit, so that it cannot hold 102 back when the list is cleared below.
    db.exec("UPDATE B_ChuPin SET isXL = 0 WHERE C_ID = '102'");

    // The other category is chosen before clearing. 102 belongs to the first one and is released
    // all the same, so clearing does not depend on the chosen category.
    clickRow(types, 1, false);
    QCOMPARE(codesOf(onSale), QStringList({"201"}));
    press(&form, "sbtClear");
    QVERIFY(codesOf(soldOut).isEmpty());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPin WHERE isGQ = 1").toInt(), 0);

    // activate() showed the form directly; it is hidden so that open() starts from a closed form.
    form.hide();
    form.open();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstSetupScreens)
#include "tst_setupscreens.moc"
