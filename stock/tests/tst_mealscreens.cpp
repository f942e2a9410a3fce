/*
 * Works the set meal editor and list, the kitchen department screen and the cooking notes screen
 * by typing, clicking and keys, and compares grid, prompt and table. Env clears the tables and
 * adds one set meal category, two departments and four dishes, on which the expected lists rest.
 * Modal dialogs are answered by callbacks given to whenModal beforehand, while the dish picker of
 * the kitchen screen is modeless and is searched for after the press. Much of the checking is
 * about timing: whether a change is stored at once or waits for the save.
 */
#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/CookingNotes.h"
#include "stock/logic/MasterTables.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "stock/screens/UBaseChuPinDepartmentSet.h"
#include "stock/screens/UBaseEditListTalCan.h"
#include "stock/screens/UBaseJGWay.h"
#include "stock/screens/UBaseList.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <tuple>

using namespace stock;
using core::DataGrid;
using core::Money;
using testsupport::press;
using testsupport::typeKeys;

namespace {

const testsupport::MessageTexts kMessages = {{"1064", "你没有操作此功能的权限！"}, {"1029", "保存成功！"},
                                             {"1030", "保存失败！"},              {"1072", "此类别下还有备注，不可以删除！"},
                                             {"1133", "请选择类别！"}};

// Sets the sixteen low bits of the rights mask, so no refusal in a test with it comes from a
// missing right; clearing one bit then tests that right alone.
constexpr int kAll = 0xFFFF;

struct Env
{
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        core::golPub().option.isGoods = true;     // as the back office runs
        core::Db& db = env.db();
        for (const char* t : {"B_ChuPin", "B_TaoCan", "B_TaoCanBOM", "B_TaoCanType", "B_DepartMentChuPin", "B_JG", "B_JGWay"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        type = db.insertRow("B_TaoCanType", {{"ID", "01"}, {"TName", QStringLiteral("午市")}}, "Aut_ID");
        hot = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "01"}, {"DepCName", QStringLiteral("热菜间")}}, "Aut_ID");
        bar = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "02"}, {"DepCName", QStringLiteral("水吧")}}, "Aut_ID");
        // The dishes are few so that the expected lists are exact: H1 and H2 in hot, B1 in bar,
        // and Y1, a raw material, which the picker has to leave out.
        db.insertRow("B_ChuPin", {{"C_ID", "Y1"}, {"C_Name", QStringLiteral("猪肉")}, {"isMertic", 1}, {"Unit1", QStringLiteral("斤")}});
        for (const auto& [code, name, department] : {std::tuple{"H1", "回锅肉", hot}, std::tuple{"H2", "宫保鸡丁", hot},
                                                     std::tuple{"B1", "柠檬茶", bar}})
            db.insertRow("B_ChuPin", {{"C_ID", code}, {"C_Name", QString::fromUtf8(name)}, {"B_DepartMentChuPinAut_ID", department},
                                      {"Unit1", QStringLiteral("份")}, {"Unit2", QStringLiteral("例")}});
    }
    qint64 dish(const char* code) { return env.db().scalar("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = :c", {{":c", code}}).toLongLong(); }
    // Reads the stored department, so a move still pending in a screen does not show here.
    qint64 kitchenOf(const char* code)
    {
        return env.db().scalar("SELECT B_DepartMentChuPinAut_ID FROM B_ChuPin WHERE C_ID = :c", {{":c", code}}).toLongLong();
    }
    testsupport::ScreenEnvironment env;
    qint64 type = 0, hot = 0, bar = 0;
};

// Waits until the window is active, because shortcuts and keyboard focus depend on it.
void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

QStringList shownHeaders(DataGrid* g)
{
    QStringList out;
    for (const core::GridColumnState& s : g->columnStates())
        if (s.visible)
            out << g->model()->headerData(g->logicalColumn(s.field), Qt::Horizontal).toString();
    return out;
}

// The codes the grid shows, in order.
QStringList shownCodes(DataGrid* g, const QString& field = QStringLiteral("C_ID"))
{
    // shownRow(i) turns the i-th shown line into its row in the model; with a filter set the two
    // can differ.
    QStringList out;
    for (int i = 0; i < g->model()->shownRows(); ++i)
        out << g->model()->value(g->model()->shownRow(i), field).toString();
    return out;
}

// Types into the cell of the current row as the operator does and posts it with Enter.
void typeIntoCell(DataGrid* grid, const QString& field, const QString& text)
{
    const QModelIndex at = grid->model()->rowIndex(grid->currentRow(), grid->logicalColumn(field));
    QVERIFY(at.isValid());
    core::GridView* view = grid->view();
    QWidget* editor = view->indexWidget(at);
    // Without an open editor the cell is clicked and the first character is typed at the view,
    // which opens the editor; the rest goes to the editor. For 口味 the view gets 口 and the editor
    // 味. If the cell is being edited already, the whole text goes to that editor.
    if (!editor) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        QCOMPARE(view->currentIndex(), at);
        typeKeys(view, text.left(1));
        editor = view->indexWidget(at);
        QVERIFY(editor);
        typeKeys(editor, text.mid(1));
    } else {
        typeKeys(editor, text);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!view->indexWidget(at));       // the delegate posts on its next turn
}

// Aims at the middle of the viewport, 4 pixels above its bottom edge. That spot is free while the
// grid holds few rows, which is what the set meal tests count on.
void doubleClickEmpty(DataGrid* g)
{
    QWidget* vp = g->view()->viewport();
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(vp->width() / 2, vp->height() - 4));
}

// Answers the dish picker: types the code into its find box and picks with Enter twice.
void pickInPicker(TFrmBOMSelChuPin* picker, const QString& code)
{
    picker->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(picker));
    auto* find = picker->findChild<QLineEdit*>("edtFind");
    typeKeys(find, code);
    // The first Enter goes to the find box and runs the search, the second to the grid and picks
    // its current row.
    QTest::keyClick(find, Qt::Key_Return);
    QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
}

// The picker the screen opened beside it (one picked before may not be gone yet).
TFrmBOMSelChuPin* openPicker(QWidget* screen)
{
    for (TFrmBOMSelChuPin* p : screen->findChildren<TFrmBOMSelChuPin*>())
        if (p->isVisible())
            return p;
    return nullptr;
}

void clickItem(QTreeWidget* tree, const QString& text)
{
    // Recursive, because the departments sit below 全部; the first match is clicked, so the text
    // should be unique in the tree.
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
}

// Chooses an item of the grid's popup by a right click on its current row.
void choose(DataGrid* grid, const QString& item)
{
    // The context menu event is sent straight to the viewport, with the row's centre in local and
    // global coordinates, and the popup is still open when sendEvent returns. That is why the menu
    // can be taken from activePopupWidget() and its item clicked by geometry.
    QWidget* vp = grid->view()->viewport();
    const QPoint at = grid->view()->visualRect(grid->view()->currentIndex()).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
    QApplication::sendEvent(vp, &click);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    for (QAction* a : menu->actions())
        if (a->text() == item) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    QFAIL("no such item");
}

void showPage(QTabWidget* pages, int index)
{
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(pages->currentIndex(), index);
}

} // namespace

class TstMealScreens : public QObject
{
    Q_OBJECT
private slots:
    void setMealWithLineAndPicture_data() { testsupport::engineRows(); }
    void setMealWithLineAndPicture();
    void setMealLinesNeedRightAndCategory_data() { testsupport::engineRows(); }
    void setMealLinesNeedRightAndCategory();
    void setMealContinuousAddStartsEmpty_data() { testsupport::engineRows(); }
    void setMealContinuousAddStartsEmpty();
    void setMealListFollowsGoodsFlag_data() { testsupport::engineRows(); }
    void setMealListFollowsGoodsFlag();
    void dishesAssignedToKitchens_data() { testsupport::engineRows(); }
    void dishesAssignedToKitchens();
    void cookingNotes_data() { testsupport::engineRows(); }
    void cookingNotes();
};

// A line picked into a new set meal writes the set meal and the line; closing without Save
// keeps both. The picker offers no raw material.
void TstMealScreens::setMealWithLineAndPicture()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    QDir(e.env.dir()).mkpath("img/talcan");     // the folder in another letter case
    const QString bmp = e.env.dir() + "/photo.bmp";
    QImage(60, 50, QImage::Format_RGB32).save(bmp, "BMP");

    TFrmBaseEditListTalCan form;
    // Rights, bNew and the category are set before the form is shown. TField names the category
    // column and TValue the key to preset in it.
    form.setRightsMask(2 | 4 | 8);
    form.bNew = true;
    form.TField = "B_TaoCanTypeAut_ID";
    form.TValue = QString::number(e.type);
    activate(&form);
    QCOMPARE(form.findChild<QGroupBox*>("gbContent")->title(),
             QStringLiteral("套餐构成(如果出品是可选的，请在数量里输入0，到正式点单再确定点菜的数量)"));
    // Typed but not saved. The first picked line needs the meal's key, so picking it stores the
    // meal with these values.
    typeKeys(form.field("TName"), QStringLiteral("商务套餐"));
    typeKeys(form.field("CPAmount"), QStringLiteral("2"));

    // Filled inside the callback, because the picker is closed by the time the double click
    // returns.
    QStringList offered;
    testsupport::whenModal([&](QDialog* d) {
        auto* picker = qobject_cast<TFrmBOMSelChuPin*>(d);
        QVERIFY(picker);
        offered = shownCodes(picker->grid());
        pickInPicker(picker, "H1");
    });
    doubleClickEmpty(form.contentGrid());
    QCOMPARE(offered, (QStringList{"B1", "H1", "H2"}));
    QCOMPARE(form.contentLines().size(), 1);
    const qint64 meal = db.scalar("SELECT Aut_ID FROM B_TaoCan WHERE TName = :n", {{":n", QStringLiteral("商务套餐")}}).toLongLong();
    QVERIFY(meal > 0);
    const core::Row line = *db.one("SELECT * FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k", {{":k", meal}});
    QCOMPARE(line.text("C_Name"), QStringLiteral("回锅肉"));
    QCOMPARE(line.text("Unit"), QStringLiteral("份"));
    // Amount 0 and isSel unset make a new line an optional dish until the operator says otherwise.
    QCOMPARE(line.money("Amount"), Money());
    QVERIFY(!line.flag("isSel"));

    DataGrid* grid = form.contentGrid();
    QCOMPARE(shownHeaders(grid), (QStringList{"分类", "出品编号", "出品名称", "单位", "数量", "必选"}));
    QVERIFY(grid->model()->column(grid->logicalColumn("C_Name")).readOnly);
    QCOMPARE(grid->pickList(grid->logicalColumn("Unit")), (QStringList{QStringLiteral("份"), QStringLiteral("例")}));
    QCOMPARE(int(grid->pickList(grid->logicalColumn("TName")).size()), 14);
    // The portions typed are the line's post: written at once.
    grid->setCurrentRow(0);
    typeIntoCell(grid, "Amount", "2");
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k", {{":k", meal}})),
             Money::fromInt(2));
    QCOMPARE(grid->footerText("TName"), QStringLiteral("总数："));
    // The footer counts the lines under C_ID and adds up Amount: one line, two portions.
    QCOMPARE(grid->footerText("C_ID"), QStringLiteral("1"));
    QCOMPARE(grid->footerText("Amount"), QStringLiteral("2"));

    // The popup's 新增 appends a line that waits for its dish, which the picker then fills;
    // 删除 takes a written line out at once.
    const auto linesStored = [&] {
        // Counts in the table, so that it can be set against the grid: after 新增 the grid has 2
        // lines and the table 1, as a line without a dish is not written.
        return db.scalar("SELECT COUNT(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k", {{":k", meal}}).toInt();
    };
    choose(grid, QStringLiteral("新增"));
    QCOMPARE(grid->model()->totalRows(), 2);
    QCOMPARE(linesStored(), 1);
    testsupport::whenModal([](QDialog* d) { pickInPicker(qobject_cast<TFrmBOMSelChuPin*>(d), "H2"); });
    // Row 1 is the line just added. A double click on its code fills that line, so the grid stays
    // at two lines instead of growing to three.
    const QModelIndex code = grid->model()->rowIndex(1, grid->logicalColumn("C_ID"));
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(code).center());
    QCOMPARE(shownCodes(grid), (QStringList{"H1", "H2"}));
    QCOMPARE(linesStored(), 2);
    // The line filled last is still current, so 删除 takes H2 and leaves H1.
    choose(grid, QStringLiteral("删除"));
    QCOMPARE(shownCodes(grid), QStringList{"H1"});
    QCOMPARE(linesStored(), 1);

    // The file choice is queued before the double click asks for it. The copy is named after the
    // meal's key, so the meal has to be stored by then, which the first line has seen to.
    e.env.prompter().queueFile(bmp);
    QTest::mouseDClick(form.picture(), Qt::LeftButton);
    QVERIFY(QFile::exists(e.env.dir() + QStringLiteral("/img/talcan/%1.bmp").arg(meal)));

    press(&form, "cbtClose");
    QVERIFY(!form.isVisible());
    QVERIFY(form.bSaved());          // the list shows the set meal written early
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k", {{":k", meal}}).toInt(), 1);

    // A second form opened by key shows that lines and picture come back from storage and not from
    // the first form's state.
    TFrmBaseEditListTalCan again;
    again.setRightsMask(2 | 8);
    again.keyValue = QString::number(meal);
    again.show();
    QCOMPARE(again.contentGrid()->model()->totalRows(), 1);
    QVERIFY(!again.picture()->pixmap().isNull());
}

void TstMealScreens::setMealLinesNeedRightAndCategory()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // One case lacks the save right, the other the category: 2 | 4 misses 8, while 2 | 4 | 8 with
    // an empty TValue has the right but no category to store.
    struct Case
    {
        int mask;
        QString TValue;
        QString shown;
    };
    for (const Case& c : {Case{2 | 4, QString::number(e.type), QStringLiteral("你没有操作此功能的权限！")},
                          Case{2 | 4 | 8, QString(), QStringLiteral("请选择类别！")}}) {
        TFrmBaseEditListTalCan form;
        form.setRightsMask(c.mask);
        form.bNew = true;
        form.TField = "B_TaoCanTypeAut_ID";
        form.TValue = c.TValue;
        activate(&form);
        typeKeys(form.field("TName"), QStringLiteral("不存"));
        e.env.prompter().clear();
        // The dish can still be picked; the refusal comes when the line would be written, and the
        // line is then gone from the grid as well.
        testsupport::whenModal([](QDialog* d) { pickInPicker(qobject_cast<TFrmBOMSelChuPin*>(d), "H1"); });
        doubleClickEmpty(form.contentGrid());
        QCOMPARE(e.env.shown(), c.shown);
        QCOMPARE(form.contentLines().size(), 0);
        e.env.prompter().clear();
        press(&form, "cbtSave");
        QCOMPARE(e.env.shown(), c.shown);
        QVERIFY(form.isVisible());
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_TaoCan").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_TaoCanBOM").toInt(), 0);
}

void TstMealScreens::setMealContinuousAddStartsEmpty()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    const QString bmp = e.env.dir() + "/photo.bmp";
    QImage(60, 50, QImage::Format_RGB32).save(bmp, "BMP");
    TFrmBaseEditListTalCan form;
    form.setRightsMask(2 | 4 | 8);
    form.bNew = true;
    form.TField = "B_TaoCanTypeAut_ID";
    form.TValue = QString::number(e.type);
    activate(&form);
    form.continueBox()->setChecked(true);
    typeKeys(form.field("TName"), QStringLiteral("甲套餐"));
    typeKeys(form.field("CPAmount"), QStringLiteral("1"));
    // Picking H2 stores 甲套餐 before Save, so F4 further down has to update that row. A second
    // insert would show up as three meals instead of two at the end.
    testsupport::whenModal([](QDialog* d) { pickInPicker(qobject_cast<TFrmBOMSelChuPin*>(d), "H2"); });
    doubleClickEmpty(form.contentGrid());
    typeKeys(form.field("TPrice"), QStringLiteral("38"));   // the row written early is saved again
    e.env.prompter().queueFile(bmp);
    QTest::mouseDClick(form.picture(), Qt::LeftButton);
    QVERIFY(!form.picture()->pixmap().isNull());
    activate(&form);                  // back from the picker
    // F4 saves and, with the box ticked, clears the form: lines, picture and fields go, and the
    // focus returns to TName for the next meal.
    QTest::keyClick(&form, Qt::Key_F4);
    QVERIFY(form.isVisible());
    QCOMPARE(form.contentGrid()->model()->totalRows(), 0);
    QVERIFY(form.picture()->pixmap().isNull());
    QVERIFY(qobject_cast<QLineEdit*>(form.field("TName"))->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), form.field("TName"));
    typeKeys(form.field("TName"), QStringLiteral("乙套餐"));
    QTest::keyClick(&form, Qt::Key_F4);
    // Joined by name to tell the two meals apart: 甲套餐 keeps its one line and 乙套餐 has none, so
    // nothing of the first meal carried over.
    const auto linesOf = [&](const QString& name) {
        return db.scalar("SELECT COUNT(*) FROM B_TaoCanBOM B JOIN B_TaoCan T ON T.Aut_ID = B.B_TalCanAut_ID WHERE T.TName = :n",
                         {{":n", name}})
            .toInt();
    };
    QCOMPARE(linesOf(QStringLiteral("甲套餐")), 1);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT TPrice FROM B_TaoCan WHERE TName = :n", {{":n", QStringLiteral("甲套餐")}})),
             Money::fromInt(38));
    QCOMPARE(linesOf(QStringLiteral("乙套餐")), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_TaoCan").toInt(), 2);
}

// 增加 and 删除 (and their keys) only where the goods are kept.
void TstMealScreens::setMealListFollowsGoodsFlag()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    for (const bool goods : {false, true}) {
        // Set before the list is built, so the list sees the flag from the start. The full rights
        // mask below leaves the flag, and not a missing right, to explain a disabled command.
        core::golPub().option.isGoods = goods;
        auto list = std::make_unique<TFrmBaseListTaoCan>();
        list->setRightsMask(kAll);
        activate(list.get());
        const QMenu* popup = list->findChild<QMenu*>("pmList");
        QVERIFY(popup);
        for (const QAction* a : popup->actions())
            if (a->text() == QStringLiteral("增加") || a->text() == QStringLiteral("删除"))
                QCOMPARE(a->isEnabled(), goods);
        // The shortcuts are objects of their own beside the menu actions, so both have to follow
        // the flag; a live Ctrl+D beside a greyed 删除 would fail here.
        for (const QShortcut* key : list->findChildren<QShortcut*>())
            if (key->key() == QKeySequence(Qt::CTRL | Qt::Key_N) || key->key() == QKeySequence(Qt::CTRL | Qt::Key_D))
                QCOMPARE(key->isEnabled(), goods);
        if (goods) {
            bool opened = false;
            testsupport::whenModal([&](QDialog* d) {
                opened = qobject_cast<TFrmBaseEditListTalCan*>(d) != nullptr;
                press(d, "cbtClose");
            });
            QTest::keyClick(list->grid()->view(), Qt::Key_N, Qt::ControlModifier);
            QVERIFY(opened);
        }
        list->close();
    }
}

// "设置出品": the grid follows the first kitchen department under "全部", a node narrows it,
// a picked dish moves pending until the save, and Esc drops what was not saved.
void TstMealScreens::dishesAssignedToKitchens()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::OpenFunction(kTagKitchenDepartmentList);
    auto* list = qobject_cast<TFrmBaseListDepartMentChuPin*>(core::openChildWindow(kTagKitchenDepartmentList));
    QVERIFY(list);
    // 2 | 8 can save but lacks 4, and 4 is what btnSetChuPin asks for.
    list->setRightsMask(2 | 8);
    e.env.prompter().clear();
    press(list, "btnSetChuPin");
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));

    list->setRightsMask(2 | 4 | 8);
    // Set on the callback's last line. A failed QVERIFY leaves just the lambda, so this tells the
    // test that the dialog opened and was worked through to the end.
    bool ran = false;
    testsupport::whenModal([&](QDialog* d) {
        auto* set = qobject_cast<TFrmBaseChuPinDepartmentSet*>(d);
        QVERIFY(set);
        set->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(set));
        auto* grid = set->findChild<DataGrid*>("gridChuPin");
        auto* tree = set->findChild<QTreeWidget*>("tvType");
        auto* name = set->findChild<QLabel*>("lblDepName");
        QCOMPARE(shownHeaders(grid), (QStringList{"编号", "出品名称", "单位"}));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("全部"));
        QCOMPARE(shownCodes(grid), (QStringList{"H1", "H2"}));
        QCOMPARE(name->text(), QStringLiteral("热菜间"));
        clickItem(tree, QStringLiteral("水吧"));
        QCOMPARE(shownCodes(grid), QStringList{"B1"});

        // The picker leaves the screen free and answers through AssignDishToKitchen.
        press(set, "btnSelect");
        // btnSelect returns at once because this picker is not modal, so it is looked up
        // afterwards and no whenModal is needed.
        TFrmBOMSelChuPin* picker = openPicker(set);
        QVERIFY(picker && !picker->isModal());
        pickInPicker(picker, "H1");
        // H1 joins B1 in the grid of 水吧 while the table still has it in hot; Enter below stores
        // the move.
        QCOMPARE(shownCodes(grid), (QStringList{"B1", "H1"}));
        QCOMPARE(e.kitchenOf("H1"), e.hot);           // pending
        // The picker had the activation, and Enter has to reach the screen itself to save.
        set->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(set));
        e.env.prompter().clear();
        QTest::keyClick(set, Qt::Key_Return);
        QCOMPARE(e.env.shown(), QStringLiteral("保存成功！"));
        QCOMPARE(e.kitchenOf("H1"), e.bar);
        clickItem(tree, QStringLiteral("热菜间"));
        QCOMPARE(shownCodes(grid), QStringList{"H2"});

        // Moved, then closed without saving.
        press(set, "btnSelect");
        picker = openPicker(set);
        QVERIFY(picker);
        pickInPicker(picker, "B1");
        // B1 is now shown under 热菜间, pending. Esc drops the move, which is why B1 is found in bar
        // again after the dialog while H1, saved earlier, stays moved.
        QCOMPARE(shownCodes(grid), (QStringList{"B1", "H2"}));
        set->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(set));
        QTest::keyClick(set, Qt::Key_Escape);
        QVERIFY(!set->isVisible());
        ran = true;
    });
    press(list, "btnSetChuPin");
    QVERIFY(ran);
    QCOMPARE(e.kitchenOf("B1"), e.bar);
    QCOMPARE(e.kitchenOf("H2"), e.hot);
    QCOMPARE(e.kitchenOf("H1"), e.bar);
    list->close();
}

// Notes under a category added and not saved store the category first; a category with notes
// stays (1072), one without goes at once; each key needs its right.
void TstMealScreens::cookingNotes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    bool byTag = false;
    // OpenFunction shows this screen modally and returns after it has closed, so the callback is
    // in place first and closes it.
    testsupport::whenModal([&](QDialog* d) {
        byTag = qobject_cast<TFrmBaseJGWay*>(d) != nullptr;
        press(d, "sbtClose");
    });
    core::OpenFunction(kTagCookingNotes);
    QVERIFY(byTag);

    TFrmBaseJGWay form;
    form.setRightsMask(kAll);
    form.setModal(true);                                    // as the dispatcher opens it
    activate(&form);
    auto* pages = form.findChild<QTabWidget*>("pcMain");
    auto* gridType = form.findChild<DataGrid*>("gridType");
    auto* gridWay = form.findChild<DataGrid*>("gridWay");
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(shownHeaders(gridType), (QStringList{"编号", "备注类别"}));

    // F2, F4 and F8 act on the page in front: categories on page 0, notes on page 1.
    QTest::keyClick(&form, Qt::Key_F2);
    typeIntoCell(gridType, "J_ID", "01");
    typeIntoCell(gridType, "JGTYPE", QStringLiteral("口味"));
    showPage(pages, 1);
    QCOMPARE(shownHeaders(gridWay), (QStringList{"编号", "出品备注", "价格"}));
    // A note stores its category's key, so adding one to the unsaved 口味 has to write the category
    // first; F4 was not pressed yet.
    QTest::keyClick(&form, Qt::Key_F2);
    const qint64 taste = db.scalar("SELECT Aut_ID FROM B_JG WHERE JGTYPE = :t", {{":t", QStringLiteral("口味")}}).toLongLong();
    QVERIFY(taste > 0);                                      // stored before its first note
    QCOMPARE(form.findChild<QLabel*>("lblType")->text(), QStringLiteral("口味"));
    QCOMPARE(Money::fromVariant(gridWay->currentValue("JPrice")), Money());
    typeIntoCell(gridWay, "JGWay", QStringLiteral("少辣"));
    e.env.prompter().clear();
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(e.env.shown(), QStringLiteral("保存成功！"));
    const core::Row note = *db.one("SELECT * FROM B_JGWay");
    QCOMPARE(note.integer("B_JGAut_ID"), taste);
    QCOMPARE(note.text("JGWay"), QStringLiteral("少辣"));
    QCOMPARE(note.money("JPrice"), Money());

    // Deleting a note waits for the save.
    gridWay->setCurrentRow(0);
    // F8 takes the note from the grid alone, and F5 reads the table again and brings it back. A
    // category is different: further down F8 deletes it from the table straight away.
    QTest::keyClick(&form, Qt::Key_F8);
    QCOMPARE(gridWay->model()->totalRows(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_JGWay").toInt(), 1);
    QTest::keyClick(&form, Qt::Key_F5);
    QCOMPARE(gridWay->model()->totalRows(), 1);

    showPage(pages, 0);
    e.env.prompter().clear();
    QTest::keyClick(&form, Qt::Key_F8);
    QCOMPARE(e.env.shown(), QStringLiteral("此类别下还有备注，不可以删除！"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_JG").toInt(), 1);
    QTest::keyClick(&form, Qt::Key_F2);
    typeIntoCell(gridType, "JGTYPE", QStringLiteral("做法"));
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_JG").toInt(), 2);
    // The saved row is still current, so the next F8 meets 做法, which has no notes, and 口味 remains.
    QCOMPARE(gridType->currentValue("JGTYPE").toString(), QStringLiteral("做法"));
    QTest::keyClick(&form, Qt::Key_F8);                      // no notes: gone at once
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_JG").toInt(), 1);
    QCOMPARE(shownCodes(gridType, "JGTYPE"), QStringList{QStringLiteral("口味")});

    for (const auto& [key, right] : {std::pair{Qt::Key_F2, 4}, std::pair{Qt::Key_F4, 8}, std::pair{Qt::Key_F8, 16}}) {
        // Takes one bit out of the full mask, for F2 0xFFFF & ~4 = 0xFFFB, so the refusal is due
        // to that right alone.
        form.setRightsMask(kAll & ~right);
        e.env.prompter().clear();
        QTest::keyClick(&form, key);
        QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_JG").toInt(), 1);
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TstMealScreens)
#include "tst_mealscreens.moc"
