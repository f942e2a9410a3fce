/*
 * Drives the stock list screens and their editors with clicks and key presses, then checks the
 * grid, the prompt shown and the stored rows. A test builds an Env for its engine first, since
 * that registers the screens which openList then finds by tag. An editor opened from a list is
 * modal, so its answer is handed to whenModal before the press that opens it, and results travel
 * out through captured locals. The last two tests build editors directly and set the rights mask
 * and bNew or keyValue before show(), because the fields are filled from them.
 */
#include "core/logic/GridDict.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/MasterTables.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/StaffRegistrationScreen.h"
#include "stock/screens/UBaseEditList.h"
#include "stock/screens/UBaseList.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using testsupport::press;

namespace {

// These texts are handed to the environment by message number, and the tests compare the prompt
// with the same literals, so a new wording here has to be copied into the comparisons.
const testsupport::MessageTexts kMessages = {
    {"1064", "你没有操作此功能的权限！"}, {"1031", "是否要删除当前记录？"}, {"1149", "请先保存资料！"},
    {"1113", "只有管理员才能操作！"}};

struct Env
{
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
    }
    testsupport::ScreenEnvironment env;
};

// OpenFunction dispatches the tag and openChildWindow then hands back the window it left open. The
// cast gives null when there is no window or it is no TFrmBaseList, so callers test the result
// first.
TFrmBaseList* openList(int tag)
{
    core::OpenFunction(tag);
    return qobject_cast<TFrmBaseList*>(core::openChildWindow(tag));
}

// Captions of the visible columns in the order of columnStates(). With fields given, entry i there
// names the field behind caption i; it is appended to, so it has to come in empty for the two to
// match.
QStringList visibleHeaders(core::DataGrid* g, QStringList* fields = nullptr)
{
    QStringList out;
    for (const core::GridColumnState& s : g->columnStates())
        if (s.visible) {
            out.append(g->model()->headerData(g->logicalColumn(s.field), Qt::Horizontal).toString());
            if (fields)
                fields->append(s.field);
        }
    return out;
}

} // namespace

class TstMasterScreens : public QObject
{
    Q_OBJECT
private slots:
    void eightLists_data();
    void eightLists();
    void commandsNeedTheirRights_data() { testsupport::engineRows(); }
    void commandsNeedTheirRights();
    void treeFiltersLoadedRows_data() { testsupport::engineRows(); }
    void treeFiltersLoadedRows();
    void continuousAdd_data() { testsupport::engineRows(); }
    void continuousAdd();
    void newRowDefaults_data() { testsupport::engineRows(); }
    void newRowDefaults();
};

void TstMasterScreens::eightLists_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("nameField");   // the editor's name; empty: its editor is not here yet
    // forEachEngine repeats the eight rows for each engine. row() fills the engine column itself,
    // so the values after it start at tag.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("vendors") << kTagVendorList << "V_Name";
        row("kitchen departments") << kTagKitchenDepartmentList << "DepCName";
        row("dishes") << kTagDishList << "";
        row("set meals") << kTagSetMealList << "";
        row("stores") << kTagStoreList << "S_Name";
        row("departments") << kTagDepartmentList << "DepName";
        row("employees") << kTagEmployeeList << "E_Name";
        row("gifts") << kTagGiftList << "L_Name";
    });
}

// Each list opens by its tag, shows Chinese captions only, adds a row through its editor and
// moves to it.
void TstMasterScreens::eightLists()
{
    QFETCH(QString, engine);
    QFETCH(int, tag);
    QFETCH(QString, nameField);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    TFrmBaseList* list = openList(tag);
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), listDefinition(tag).caption);
    QCOMPARE(openList(tag), list);             // one instance
    QStringList fields;
    const QStringList headers = visibleHeaders(list->grid(), &fields);
    QVERIFY(!headers.isEmpty());
    // A caption equal to its field name, whatever the letter case, counts as untranslated: v_name
    // over V_Name fails.
    for (int i = 0; i < headers.size(); ++i)
        QVERIFY2(headers[i].compare(fields[i], Qt::CaseInsensitive) != 0, qPrintable(fields[i]));
    // The layout is seeded with those captions, so the column settings name them.
    for (const core::GridDictRow& r : core::readGridDict(e.env.localDictionary(), list->objectName()))
        if (r.isShow)
            QVERIFY2(!r.Caption.isEmpty() && r.isSet, qPrintable(r.Fileld));
    if (nameField.isEmpty()) {
        list->close();
        return;
    }
    const int before = list->grid()->model()->totalRows();
    // The press on btnAdd returns after the editor has closed, so the typing and saving must be
    // queued first.
    testsupport::whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<TFrmBaseEditList*>(d);
        QVERIFY(editor);
        auto* name = qobject_cast<QLineEdit*>(editor->field(nameField));
        QVERIFY(name);
        testsupport::typeKeys(name, QStringLiteral("新的资料"));
        press(d, "cbtSave");
    });
    press(list, "btnAdd");
    core::GridModel* m = list->grid()->model();
    QCOMPARE(m->totalRows(), before + 1);
    QCOMPARE(list->grid()->currentValue(nameField).toString(), QStringLiteral("新的资料"));
    list->close();
}

// Widens the rights mask step by step: 2 alone refuses add, delete, print and export; 2 | 16 lets
// F8 reach its question; 2 | 4 | 8 lets F2, Enter and Ctrl+E open the editor.
void TstMasterScreens::commandsNeedTheirRights()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    e.env.db().insertRow("B_Store", {{"S_ID", "S1"}, {"S_Name", QStringLiteral("总仓")}});
    TFrmBaseList* list = openList(kTagStoreList);
    QVERIFY(list);
    const int rows = list->grid()->model()->totalRows();
    QVERIFY(rows > 0);
    list->setRightsMask(2);                    // browse only
    for (const char* button : {"btnAdd", "btnDelete", "btnPrint"}) {
        // Cleared before each press, so a text left by the previous button cannot pass for this
        // one's refusal.
        e.env.prompter().clear();
        press(list, button);
        QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    }
    e.env.prompter().clear();
    list->exportGrid(5);
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    QCOMPARE(list->grid()->model()->totalRows(), rows);

    // With the delete right the question comes first; "no" keeps the row.
    list->setRightsMask(2 | 16);
    // F8 works on the current row, and a key needs an active window and the grid's focus to take
    // effect, hence the row, the activation and the focus in turn.
    list->grid()->setCurrentRow(0);
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list));
    list->grid()->view()->setFocus();
    e.env.prompter().clear();
    // The answer has to be queued before F8, because the question is asked while the key press is
    // still being handled.
    e.env.prompter().queueConfirm(false);
    QTest::keyClick(list->grid()->view(), Qt::Key_F8);
    QCOMPARE(e.env.shown(), QStringLiteral("是否要删除当前记录？"));
    QCOMPARE(list->grid()->model()->totalRows(), rows);
    // F2 opens the same editor as "新增", with its right.
    list->setRightsMask(2 | 4 | 8);
    bool opened = false;
    testsupport::whenModal([&](QDialog* d) {
        opened = qobject_cast<TFrmBaseEditListStroe*>(d) != nullptr;
        press(d, "cbtClose");
    });
    QTest::keyClick(list->grid()->view(), Qt::Key_F2);
    QVERIFY(opened);
    // Enter in the grid and Ctrl+E open the current row's editor.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_E, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        // Fresh in each round: a key that opens nothing leaves it empty and the comparison fails.
        QString name;
        testsupport::whenModal([&](QDialog* d) {
            if (auto* editor = qobject_cast<TFrmBaseEditListStroe*>(d))
                name = qobject_cast<QLineEdit*>(editor->field("S_Name"))->text();
            press(d, "cbtClose");
        });
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        QTest::keyClick(list->grid()->view(), key, modifiers);
        QCOMPARE(name, QStringLiteral("总仓"));
    }
    list->close();
}

// A category node shows its rows and its sub-categories' rows without another query; a new
// row under it is preset with the category, under "全部" with none.
void TstMasterScreens::treeFiltersLoadedRows()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    db.exec("DELETE FROM B_Vendor");
    db.exec("DELETE FROM B_VendorType");
    // Asking for Aut_ID makes insertRow return the new row's key, which is what a vendor stores as
    // its category. The tree level comes from the code instead: 0101 starts with 01 and hangs
    // under it, so three categories give two children of 全部.
    const qint64 top = db.insertRow("B_VendorType", {{"ID", "01"}, {"TName", QStringLiteral("蔬菜")}}, "Aut_ID");
    const qint64 sub = db.insertRow("B_VendorType", {{"ID", "0101"}, {"TName", QStringLiteral("叶菜")}}, "Aut_ID");
    const qint64 other = db.insertRow("B_VendorType", {{"ID", "02"}, {"TName", QStringLiteral("肉类")}}, "Aut_ID");
    db.insertRow("B_Vendor", {{"V_ID", "V1"}, {"V_Name", "a"}, {"B_VendorTypeAut_ID", top}});
    db.insertRow("B_Vendor", {{"V_ID", "V2"}, {"V_Name", "b"}, {"B_VendorTypeAut_ID", sub}});
    db.insertRow("B_Vendor", {{"V_ID", "V3"}, {"V_Name", "c"}, {"B_VendorTypeAut_ID", other}});
    TFrmBaseList* list = openList(kTagVendorList);
    QVERIFY(list);
    QTreeWidget* tree = list->tree();
    QTreeWidgetItem* all = tree->topLevelItem(0);
    QCOMPARE(all->childCount(), 2);             // [01], [02] under 全部
    QTreeWidgetItem* node01 = all->child(0);
    // A node inside a collapsed parent has no rectangle to click, so the tree is opened before
    // visualItemRect is asked.
    tree->expandAll();
    QCOMPARE(node01->text(0), QStringLiteral("[01]蔬菜"));
    tree->setCurrentItem(node01);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node01).center());
    // V1 lies in 01 and V2 in its sub-category 0101, so two of the three vendors are shown.
    QCOMPARE(list->grid()->model()->shownRows(), 2);
    QCOMPARE(list->TValue, QString::number(top));
    // Deleting the category is refused: it has rows.
    e.env.prompter().clear();
    press(list, "btnTypeDelete");
    QCOMPARE(e.env.shown(), QStringLiteral("有数据关联不可以删除！"));
    tree->setCurrentItem(all);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(all).center());
    QCOMPARE(list->grid()->model()->shownRows(), 3);
    QVERIFY(list->TValue.isEmpty());
    list->close();
}

void TstMasterScreens::continuousAdd()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    db.exec("DELETE FROM D_BID WHERE lower(BillType) = 'b_store'");
    // The number rule for store codes: prefix S, two digits, last number 0, so the first proposed
    // code is S01 and the following ones S02 and S03.
    db.exec("INSERT INTO D_BID (BillType, Prex, iLen, LastID, isUse) VALUES ('B_Store', 'S', 2, 0, 1)");
    TFrmBaseEditListStroe form;
    form.setRightsMask(2 | 8);
    // Set before show(), which fills the code field for a new row; S01 is already there right
    // afterwards.
    form.bNew = true;
    form.show();
    auto* code = qobject_cast<QLineEdit*>(form.field("S_ID"));
    auto* name = qobject_cast<QLineEdit*>(form.field("S_Name"));
    QCOMPARE(code->text(), "S01");
    // With this box ticked a save keeps the editor open and starts the next new row: next code,
    // empty name.
    form.continueBox()->setChecked(true);
    testsupport::typeKeys(name, QStringLiteral("东库"));
    press(&form, "cbtSave");
    QVERIFY(form.isVisible());
    QVERIFY(form.bSaved());
    QCOMPARE(code->text(), "S02");
    QVERIFY(name->text().isEmpty());
    QCOMPARE(db.scalar("SELECT S_Name FROM B_Store WHERE S_ID = 'S01'").toString(), QStringLiteral("东库"));
    testsupport::typeKeys(name, QStringLiteral("西库"));
    press(&form, "cbtSave");
    QCOMPARE(code->text(), "S03");
    press(&form, "cbtClose");                  // the third row was never saved
    // bSaved speaks for the whole time the editor was open, so it stays true although the row on
    // screen at closing was dropped.
    QVERIFY(form.bSaved());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Store WHERE S_ID IN ('S01', 'S02', 'S03')").toInt(), 2);

    // Without the save right nothing is written and the editor stays.
    TFrmBaseEditListStroe refused;
    refused.setRightsMask(2);
    refused.bNew = true;
    refused.show();
    e.env.prompter().clear();
    press(&refused, "cbtSave");
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    QVERIFY(!refused.bSaved());
}

// Shows that a new row's defaults are stored as shown, without the user touching them, for an
// employee and a gift; between the two, the buttons that need a saved employee are tried.
void TstMasterScreens::newRowDefaults()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    TFrmBaseEditListEmployee employee;
    employee.setRightsMask(2 | 8);
    employee.bNew = true;
    employee.show();
    QCOMPARE(qobject_cast<QComboBox*>(employee.field("Sex"))->currentText(), QStringLiteral("女"));
    for (const char* flag : {"isManger", "isServer", "isStop"})
        QVERIFY2(!qobject_cast<QCheckBox*>(employee.field(flag))->isChecked(), flag);
    // The device buttons need a saved employee.
    e.env.prompter().clear();
    press(&employee, "btnHand");
    QCOMPARE(e.env.shown(), QStringLiteral("请先保存资料！"));
    // Once saved, the card screen opens in its employee mode with the employee's code.
    employee.continueBox()->setChecked(true);
    qobject_cast<QLineEdit*>(employee.field("E_ID"))->setText("E77");
    testsupport::typeKeys(qobject_cast<QLineEdit*>(employee.field("E_Name")), QStringLiteral("小王"));
    press(&employee, "cbtSave");
    QCOMPARE(e.env.db().scalar("SELECT Sex FROM B_Employee WHERE E_ID = 'E77'").toString(), QStringLiteral("女"));
    // The first editor has gone on to another new row after its save, so a second one loads E77 by
    // its key.
    TFrmBaseEditListEmployee saved;
    saved.setRightsMask(2 | 8);
    saved.keyValue = e.env.db().scalar("SELECT Aut_ID FROM B_Employee WHERE E_ID = 'E77'").toString();
    saved.show();
    QString handed;
    testsupport::whenModal([&](QDialog* d) {
        // Mode and code are joined into one string: a screen opened without employee mode would
        // give E77 and fail against employee:E77.
        if (auto* s = dynamic_cast<StaffRegistrationScreen*>(d))
            handed = (s->employeeMode ? QStringLiteral("employee:") : QString()) + s->keyText;
        d->reject();
    });
    press(&saved, "btnCard");
    QCOMPARE(handed, QStringLiteral("employee:E77"));

    TFrmBaseEditListLW gift;
    gift.setRightsMask(2 | 8);
    gift.bNew = true;
    gift.show();
    QCOMPARE(qobject_cast<QComboBox*>(gift.field("LType"))->currentText(), QStringLiteral("按消费金额"));
    QVERIFY(!qobject_cast<QCheckBox*>(gift.field("isStop"))->isChecked());
    testsupport::typeKeys(qobject_cast<QLineEdit*>(gift.field("L_Name")), QStringLiteral("果盘"));
    press(&gift, "cbtSave");
    QVERIFY(gift.bSaved());
    QCOMPARE(e.env.db().scalar("SELECT LType FROM B_LW WHERE L_Name = :n", {{":n", QStringLiteral("果盘")}}).toString(),
             QStringLiteral("按消费金额"));
}

QTEST_MAIN(TstMasterScreens)
#include "tst_masterscreens.moc"
