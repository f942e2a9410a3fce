/*
 * Drives the grid and category screens as a user would, with clicks, key presses and model edits,
 * and checks the result both in the widgets and in the database rows behind them. Each test builds
 * its own ScreenEnvironment, calls registerGridScreens and only then opens a screen, so no test
 * relies on rows left by another. Two databases take part: grid layouts sit in the local
 * dictionary, while query settings and business tables sit in the main one. Dialogs that block are
 * driven through a callback registered before the call that opens them, and messages are read back
 * from the environment's prompter.
 */
#include "core/logic/GridDict.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GridServices.h"
#include "core/screens/UAbout.h"
#include "core/screens/UBaseFind.h"
#include "core/screens/UBaseGridCol.h"
#include "core/screens/UBaseTypeContent.h"
#include "core/screens/UCDate.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UQueryField.h"
#include "schema/Catalog.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace core;
using testsupport::press;

namespace {

// Seeds one column of a grid's layout. Every row is shown, 80 wide, and captioned with the field
// name plus 名, so C_Name becomes C_Name名. The isSet flag decides whether the settings form lists
// the row outside design mode; the data type decides whether a sum is accepted.
void addDictRow(Db& db, const QString& table, const QString& field, int order, bool isSet, int dataType)
{
    db.exec("INSERT INTO dit_Grid (TableName, Fileld, Caption, isShow, isOrder, iWidth, isSet, DataType, isCursor) "
            "VALUES (:t, :f, :c, 1, :o, 80, :s, :d, 1)",
            {{":t", table}, {":f", field}, {":c", field + QStringLiteral("名")}, {":o", order}, {":s", int(isSet)},
             {":d", dataType}});
}

// Finds the column by field name, so the checks don't depend on column order. The row is the
// model's own row number, which still counts rows the view hides.
QModelIndex cell(DataGrid* grid, int row, const QString& field)
{
    return grid->model()->index(row, grid->logicalColumn(field));
}

// Counts what the user sees. The settings form filters by hiding rows in the view while the model
// keeps them, so the model's row count alone would not show the filter.
int visibleRows(DataGrid* grid)
{
    int n = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        n += grid->view()->isRowHidden(r) ? 0 : 1;
    return n;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot's _data partner first to
// get its rows. A test with such a partner therefore runs once per row, fetching the engine by
// name; those without one are fixed to SQLite.
class TstGridScreens : public QObject
{
    Q_OBJECT
private slots:
    void gridColumnSettings_data() { testsupport::engineRows(); }
    void gridColumnSettings();
    void administratorGates();
    void queryFields_data() { testsupport::engineRows(); }
    void queryFields();
    void findDialog_data() { testsupport::engineRows(); }
    void findDialog();
    void typeContent_data() { testsupport::engineRows(); }
    void typeContent();
    void categoryEditorsOpenTwice_data();
    void categoryEditorsOpenTwice();
    void seededGridColumnsListed_data() { testsupport::engineRows(); }
    void seededGridColumnsListed();
    void calendarPage();
    void aboutBox();
};

void TstGridScreens::gridColumnSettings()
{
    QFETCH(QString, engine);
    // Comes before the environment is built, since the environment is opened on the row's engine.
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // The three rows cover the cases needed below: C_Name is type 1 (text) and listed, UPrice1 is
    // type 2 (number) and listed, and C_ID is not marked isSet, so it appears only in design mode.
    // Their order values make them model rows 0, 1 and 2.
    addDictRow(env.localDictionary(), "FrmBaseListChuPin", "C_Name", 0, true, 1);
    addDictRow(env.localDictionary(), "FrmBaseListChuPin", "UPrice1", 1, true, 2);
    addDictRow(env.localDictionary(), "FrmBaseListChuPin", "C_ID", 2, false, 1);

    TFrmBaseGridCol form("FrmBaseListChuPin", env.localDictionary());
    form.show();
    DataGrid* grid = form.grid();
    QCOMPARE(form.windowTitle(), "显示列设置");
    QCOMPARE(visibleRows(grid), 2);                                   // only rows marked isSet
    for (const char* f : {"isSet", "DataType", "Fileld", "isReadOnly"})
        QVERIFY2(!grid->isColumnVisible(f), f);
    // Outside design mode the original caption is locked; the user's own wording goes into
    // CusterCaption instead, as the edit further down does.
    QVERIFY(!(grid->model()->flags(cell(grid, 0, "Caption")) & Qt::ItemIsEditable));
    QCOMPARE(grid->model()->headerData(grid->logicalColumn("isSum"), Qt::Horizontal).toString(), "合计");

    // A sum on a text column is undone with the message; on a number it turns the footer on.
    GridModel* m = grid->model();
    // The edit must be refused by the model itself: setData returns false, one message appears and
    // the stored value stays 0, so the check box cannot be left ticked.
    QVERIFY(!m->setData(cell(grid, 0, "isSum"), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(env.prompter().texts(), QStringList{QStringLiteral("不是数字类型，不可以合计操作")});
    QCOMPARE(m->value(0, "isSum").toInt(), 0);
    QVERIFY(m->setData(cell(grid, 1, "isSum"), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(m->value(1, "isFoot").toInt(), 1);
    // Counting works on any type, so the text column that refused a sum accepts it, and it turns
    // the footer on in the same way.
    QVERIFY(m->setData(cell(grid, 0, "isCount"), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(m->value(0, "isFoot").toInt(), 1);
    QVERIFY(m->setData(cell(grid, 0, "CusterCaption"), QStringLiteral("菜名")));

    // Design mode: every row, the hidden columns, the caption editable, rows added and deleted.
    QTest::mouseDClick(form.findChild<QGroupBox*>("gbColumns"), Qt::LeftButton);
    QVERIFY(form.designMode());
    QCOMPARE(visibleRows(grid), 3);
    QVERIFY(grid->isColumnVisible("Fileld"));
    QVERIFY(m->flags(cell(grid, 0, "Caption")) & Qt::ItemIsEditable);
    // The new row lands at index 3 with its table name and type 1 already filled in. Field name
    // and caption are left for the user to supply.
    press(&form, "btnAppend");
    QCOMPARE(m->totalRows(), 4);
    QCOMPARE(m->value(3, "TableName").toString(), "FrmBaseListChuPin");
    QCOMPARE(m->value(3, "DataType").toInt(), 1);
    m->setValue(3, "Fileld", "Remark");
    m->setValue(3, "Caption", QStringLiteral("备注"));
    // Delete works on the current row, so C_ID at index 2 has to be made current first. The
    // appended row then moves up from 3 to 2.
    grid->view()->setCurrentIndex(cell(grid, 2, "Caption"));
    press(&form, "btnDelete");                                        // C_ID goes
    QCOMPARE(m->totalRows(), 3);

    // Nothing is written before "保存(F4)".
    QCOMPARE(readGridDict(env.localDictionary(), "FrmBaseListChuPin").size(), 3);
    press(&form, "sbtSave");
    QVERIFY(form.saved());
    QVERIFY(!form.isVisible());
    // Keyed by field name because one row was added and one deleted: the count is 3 before and
    // after the save, and only the names show what changed.
    QHash<QString, GridDictRow> rows;
    for (const GridDictRow& r : readGridDict(env.localDictionary(), "FrmBaseListChuPin"))
        rows.insert(r.Fileld, r);
    QCOMPARE(rows.keys().size(), 3);
    QVERIFY(!rows.contains("C_ID"));
    QCOMPARE(rows["C_Name"].CusterCaption, "菜名");
    QVERIFY(rows["C_Name"].isCount && rows["C_Name"].isFoot && !rows["C_Name"].isSum);
    QVERIFY(rows["UPrice1"].isSum && rows["UPrice1"].isFoot);
    QCOMPARE(rows["Remark"].Caption, "备注");
    // An appended row is not marked isSet, so it stays out of the normal list until someone marks
    // it in design mode.
    QVERIFY(!rows["Remark"].isSet);
    QCOMPARE(readGridDict(env.db(), "FrmBaseListChuPin").size(), 0);  // the back office's own file only

    // "关闭" writes nothing.
    TFrmBaseGridCol again("FrmBaseListChuPin", env.localDictionary());
    again.show();
    again.grid()->model()->setValue(0, "CusterCaption", "x");
    press(&again, "sbtClose");
    QVERIFY(!again.saved());
    // The first row is C_Name, which has order 0. It still carries the caption from the earlier
    // save, not the x typed before closing.
    QCOMPARE(readGridDict(env.localDictionary(), "FrmBaseListChuPin").first().CusterCaption, "菜名");
}

// The column settings and the query fields are for administrators, whichever way they open.
void TstGridScreens::administratorGates()
{
    testsupport::ScreenEnvironment env("sqlite", {{"1113", "只有系统管理员才可以操作此功能！"}});
    env.registerGridScreens();
    // Operator type 2 is refused here and type 1 is let through further down, with the same
    // environment and the same grid.
    env.pub().currentOperator.RType = 2;
    QVERIFY(!GridColumnSetup("FrmBaseListChuPin"));
    QVERIFY(!runGridColumnSettings("FrmBaseListChuPin"));
    QueryFieldDialog("FrmBaseListChuPin");
    // One message for each of the three calls, so each entry point makes its own check rather than
    // relying on its caller.
    QCOMPARE(env.prompter().texts(), QStringList(3, QStringLiteral("只有系统管理员才可以操作此功能！")));
    // Opening the query field dialog creates a settings row for its id, as queryFields shows. A
    // count of zero therefore proves the refusal came before the dialog was built.
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM RepQuery1").toInt(), 0);   // nothing opened

    // The find dialog's set-up buttons pass the same gates.
    env.db().exec("INSERT INTO RepQuery1 (ID, TableName, KeyField) VALUES ('FindGoods', 'B_ChuPin', 'C_ID')");
    env.prompter().clear();
    TFrmBaseFind find("FindGoods");
    find.show();
    press(&find, "sbtColSet");
    press(&find, "sbtQuerySet");
    QCOMPARE(env.prompter().texts().size(), 2);

    // An administrator gets the settings through the dispatcher's route.
    env.pub().currentOperator.RType = 1;
    // The callback has to be registered before GridColumnSetup is called, because that call blocks
    // until the dialog closes. The flag is set inside and checked afterwards, so the test also
    // fails if some other dialog, or none, came up.
    bool saw = false;
    testsupport::whenModal([&](QDialog* d) {
        saw = qobject_cast<TFrmBaseGridCol*>(d) != nullptr;
        press(d, "sbtSave");
    });
    QVERIFY(GridColumnSetup("FrmBaseListChuPin"));
    QVERIFY(saw);
}

void TstGridScreens::queryFields()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // First opening for a list id: its find settings row appears; the id names no table,
    // which is reported, and the dialog stays open to be mended.
    {
        // The inner scope destroys this form before the second opening, which then starts from
        // what was stored and not from live widgets.
        TFrmQueryField form("FrmBaseListVendor");
        form.show();
        QCOMPARE(form.windowTitle(), "查询字段");
        // With nothing known about the id, the table name defaults to the id itself. No such table
        // exists, hence the single message and the empty field grid.
        QCOMPARE(env.db().scalar("SELECT TableName FROM RepQuery1 WHERE ID = 'FrmBaseListVendor'").toString(),
                 "FrmBaseListVendor");
        QCOMPARE(env.prompter().messages.size(), 1);
        QCOMPARE(form.fieldsGrid()->model()->totalRows(), 0);
        DataGrid* s = form.settingsGrid();
        QVERIFY(s->isColumnVisible("TableName"));
        QVERIFY(!s->isColumnVisible("ID"));
        // Pointing the settings at a real table and its key is the repair that lets the next
        // opening list the columns.
        QVERIFY(s->model()->setData(cell(s, 0, "TableName"), "B_Vendor"));
        QVERIFY(s->model()->setData(cell(s, 0, "KeyField"), "V_ID"));
        press(&form, "sbtSave");
        QCOMPARE(env.prompter().texts().last(), "保存成功");
    }
    // Second opening: one field per column of the table, written at once.
    const int columns = env.db().columns("B_Vendor").size();
    env.prompter().clear();
    TFrmQueryField form("FrmBaseListVendor");
    form.show();
    QVERIFY(env.prompter().messages.isEmpty());
    DataGrid* f = form.fieldsGrid();
    QCOMPARE(f->model()->totalRows(), columns);
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM RepQuery WHERE ID = 'FrmBaseListVendor'").toInt(), columns);
    QCOMPARE(f->model()->headerData(f->logicalColumn("Hint"), Qt::Horizontal).toString(), "条件和备注");
    // Any column would do. Its name is read from the grid so that the condition built later refers
    // to a field that exists.
    const int row = 1;
    const QString field = f->model()->value(row, "Field").toString();
    QVERIFY(f->model()->setData(cell(f, row, "LName"), QStringLiteral("名称")));
    QVERIFY(f->model()->setData(cell(f, row, "ControlType"), "1"));
    QVERIFY(f->model()->setData(cell(f, row, "isShow"), Qt::Checked, Qt::CheckStateRole));
    // A hostile condition is refused when saved, and nothing is written.
    QVERIFY(f->model()->setData(cell(f, row, "Hint"), QStringLiteral("1=1; DROP TABLE B_Vendor --【名称")));
    press(&form, "sbtSave");
    QVERIFY(env.prompter().texts().last().contains("格式不正确"));
    // isShow was ticked in the same edit as the bad condition. Finding no shown row means the
    // refusal held back the whole save, not just the one cell.
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM RepQuery WHERE ID = 'FrmBaseListVendor' AND isShow = 1").toInt(), 0);
    // arg() fills in %1 only; the second percent sign is followed by 【 and not a digit, so it
    // survives as the LIKE wildcard. The name after 【 is the label given to the field above.
    QVERIFY(f->model()->setData(cell(f, row, "Hint"), QStringLiteral("%1 like '%【名称").arg(field)));
    press(&form, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), "保存成功");
    const QList<QueryFieldDef> panel = readQueryPanel(env.db(), "FrmBaseListVendor");
    // All the table's columns have rows, but only the ticked one reaches the panel.
    QCOMPARE(panel.size(), 1);
    QCOMPARE(panel[0].label, QStringLiteral("名称"));
    QCOMPARE(panel[0].controlType, 1);
}

void TstGridScreens::findDialog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // Without settings: the row is made and the grid stays empty.
    {
        // OK with no row to take must not count as a choice, so callers can tell it from a real
        // result.
        TFrmBaseFind find("FindGoods");
        find.show();
        QCOMPARE(find.grid()->model()->totalRows(), 0);
        press(&find, "sbtOK");
        QVERIFY(!find.chosen());
        QCOMPARE(env.db().scalar("SELECT TableName FROM RepQuery1 WHERE ID = 'FindGoods'").toString(), "FindGoods");
    }
    // An update is enough because the opening above has already created the row, with the id
    // standing in as table name.
    env.db().exec("UPDATE RepQuery1 SET TableName = 'B_ChuPin', KeyField = 'C_ID', Caption = :c WHERE ID = 'FindGoods'",
                  {{":c", QStringLiteral("选择出品")}});
    for (const auto& [id, name] : QList<std::pair<QString, QString>>{{"C01", QStringLiteral("宫保鸡丁")},
                                                                   {"C02", QStringLiteral("青菜")},
                                                                   {"C03", QStringLiteral("鸡汤")}})
        env.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES (:i, :n)", {{":i", id}, {":n", name}});
    // One shown text field with order 0. Its condition searches for the typed text anywhere in the
    // dish name.
    env.db().exec("INSERT INTO RepQuery (ID, SOrder, LName, ControlType, iWidth, Hint, isShow) VALUES "
                  "('FindGoods', 0, :l, 1, 90, :h, 1)",
                  {{":l", QStringLiteral("名称")}, {":h", QStringLiteral("C_Name like '%【名称")}});
    // The layout is stored under the table name, not the dialog's id FindGoods.
    addDictRow(env.localDictionary(), "B_ChuPin", "C_Name", 0, true, 1);

    TFrmBaseFind find("FindGoods");
    find.show();
    QCOMPARE(find.windowTitle(), QStringLiteral("选择出品"));
    DataGrid* grid = find.grid();
    QCOMPARE(grid->model()->totalRows(), 3);
    QCOMPARE(grid->columnStates().first().field.toLower(), "c_name");        // the table's layout
    // The panel names its edit boxes by position, so the first query field is edtQuery0.
    auto* box = find.queryPanel()->findChild<QLineEdit*>("edtQuery0");
    QVERIFY(box);
    // 鸡 occurs in 宫保鸡丁 and 鸡汤 but not in 青菜, so 2 of the 3 dishes remain.
    box->setText(QStringLiteral("鸡"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(grid->model()->totalRows(), 2);
    // Escape would normally reject a QDialog. In a query box it must only clear the text; the full
    // list comes back with the next Return.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(box->text().isEmpty());
    QVERIFY(find.isVisible());
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(grid->model()->totalRows(), 3);

    // Double clicking the panel toggles the button bar: the first click pair hides it, the second
    // brings it back.
    QTest::mouseDClick(find.queryPanel(), Qt::LeftButton);
    QVERIFY(find.buttonBar()->isHidden());
    QTest::mouseDClick(find.queryPanel(), Qt::LeftButton);
    QVERIFY(!find.buttonBar()->isHidden());

    grid->view()->setFocus();
    // The current cell is in the name column, yet the result is C02: the value returned comes from
    // the KeyField setting, C_ID, and not from the cell selected. The column is resized before
    // Return because closing the dialog is what stores the width.
    grid->view()->setCurrentIndex(cell(grid, 1, "C_Name"));
    grid->view()->horizontalHeader()->resizeSection(grid->logicalColumn("C_Name"), 133);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QVERIFY(find.chosen());
    QCOMPARE(find.resultValue().toString(), "C02");
    QCOMPARE(readGridDict(env.localDictionary(), "B_ChuPin").first().iWidth, 133);    // closing stored the layout

    // Through the shared routine, driven inside its modal run.
    testsupport::whenModal([](QDialog* d) {
        auto* f = qobject_cast<TFrmBaseFind*>(d);
        QVERIFY(f);
        f->grid()->view()->setCurrentIndex(f->grid()->model()->index(2, 0));
        press(d, "sbtOK");
    });
    QCOMPARE(FindDialog("FindGoods").toString(), "C03");
    // Cancelling yields a null value, which is how a caller of FindDialog recognises that nothing
    // was picked.
    testsupport::whenModal([](QDialog* d) { d->reject(); });
    QVERIFY(FindDialog("FindGoods").isNull());
}

void TstGridScreens::typeContent()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    {
        // The first opening of a table only writes its column definitions, one per table column,
        // and shows no fields. A second form is needed to edit anything.
        TFrmBaseTypeContent first("B_ChuPinType", QString(), true, nullptr);
        first.show();
        QVERIFY(first.seededOnly());
        QVERIFY(first.columns().isEmpty());
    }
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM dit_Base WHERE TableName = 'B_ChuPinType'").toInt(),
             env.db().columns("B_ChuPinType").size());
    // Leaves three columns on show, matching the count checked below. Names are lowered on the SQL
    // side so the comparison does not depend on how their case was stored.
    env.db().exec("UPDATE dit_Base SET isShow = 0 WHERE TableName = 'B_ChuPinType' AND lower(Fileld) NOT IN ('id', 'tname', 'cborder')");
    env.db().exec("UPDATE dit_Base SET Caption = :c WHERE lower(Fileld) = 'id'", {{":c", QStringLiteral("编号")}});
    env.db().exec("UPDATE dit_Base SET Caption = :c WHERE lower(Fileld) = 'tname'", {{":c", QStringLiteral("名称")}});
    // The parent category. The code 01 is the prefix of 0101 and 0102, which is what places those
    // two beneath it in the tree.
    env.db().exec("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', :n)", {{":n", QStringLiteral("热菜")}});

    QTreeWidget tree;
    TFrmBaseTypeContent form("B_ChuPinType", QString(), true, &tree);
    form.show();
    QCOMPARE(form.windowTitle(), "内容编辑");
    QCOMPARE(form.columns().size(), 3);
    QLineEdit* code = form.field("ID");
    QLineEdit* name = form.field("TName");
    QVERIFY(code && name && code->text().isEmpty());
    press(&form, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("编号 内容不能为空!"));
    // Checks run in a fixed order: code present, code length even, then name present. 010 has
    // three characters and stops at the second check; 0101 has four and gets as far as the empty
    // name.
    code->setText("010");
    press(&form, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("编号长度应该是2，4，6，8 偶数位！"));
    code->setText("0101");
    press(&form, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("名称 内容不能为空!"));
    name->setText(QStringLiteral("川菜"));
    form.field("CBOrder")->setText("3");
    form.findChild<QCheckBox*>("chkContinue")->setChecked(true);
    press(&form, "sbtSave");
    QVERIFY(form.isVisible());                               // continues with a new row
    QVERIFY(code->text().isEmpty());
    QCOMPARE(env.db().scalar("SELECT CBOrder FROM B_ChuPinType WHERE ID = '0101'").toInt(), 3);
    // The tree was refreshed by the save. Below the top item sits 01, and below that the new node,
    // labelled with its code in brackets followed by its name.
    QCOMPARE(tree.topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("[0101]川菜"));
    QVERIFY(tree.topLevelItem(0)->child(0)->isExpanded());
    code->setText("0102");
    name->setText(QStringLiteral("粤菜"));
    form.field("CBOrder")->setText("x");
    press(&form, "sbtSave");                                 // a number column refuses text
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM B_ChuPinType WHERE ID = '0102'").toInt(), 0);
    // With the box unticked a successful save closes the form. The order field is emptied too,
    // since a blank number is accepted where x was not.
    form.findChild<QCheckBox*>("chkContinue")->setChecked(false);
    form.field("CBOrder")->clear();
    press(&form, "sbtSave");
    QVERIFY(!form.isVisible());
    // The three are 01 from the insert, 0101 and 0102; the refused attempt left no extra row.
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM B_ChuPinType").toInt(), 3);

    // Editing through the dispatcher's routine opens the node's row.
    testsupport::whenModal([](QDialog* d) {
        auto* e = qobject_cast<TFrmBaseTypeContent*>(d);
        QVERIFY(e);
        QCOMPARE(e->field("TName")->text(), QStringLiteral("川菜"));
        e->field("TName")->setText(QStringLiteral("四川菜"));
        press(d, "sbtSave");
    });
    // The node's label is passed in and its code selects the row. The count staying at 3
    // afterwards shows the edit updated that row instead of adding one.
    EditTypeContent(&tree, "B_ChuPinType", QStringLiteral("[0101]川菜"), 0);
    QCOMPARE(env.db().scalar("SELECT TName FROM B_ChuPinType WHERE ID = '0101'").toString(), QStringLiteral("四川菜"));
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM B_ChuPinType").toInt(), 3);
}

// The first opening of a category table only seeds its editor's columns: from the second one
// on the editor must show the code and the name (not the row key) and take a new category.
void TstGridScreens::categoryEditorsOpenTwice_data()
{
    // Crosses every engine with four category tables. The name column is part of the row because
    // B_Area calls it AName where the other three use TName.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("nameColumn");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("dish categories") << QStringLiteral("B_ChuPinType") << QStringLiteral("TName");
        row("set-meal categories") << QStringLiteral("B_TaoCanType") << QStringLiteral("TName");
        row("vendor categories") << QStringLiteral("B_VendorType") << QStringLiteral("TName");
        row("areas") << QStringLiteral("B_Area") << QStringLiteral("AName");
    });
}

void TstGridScreens::categoryEditorsOpenTwice()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, nameColumn);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // Clears any categories already present, so code 01 is free and the final count of 1 can only
    // come from this test's save. The table name is put in with arg() because SQL parameters
    // cannot stand for identifiers.
    env.db().exec(QStringLiteral("DELETE FROM %1").arg(table));
    {
        TFrmBaseTypeContent first(table, QString(), true, nullptr);
        first.show();
        QVERIFY(first.seededOnly());
    }
    QTreeWidget tree;
    TFrmBaseTypeContent second(table, QString(), true, &tree);
    second.show();
    QVERIFY(!second.seededOnly());
    const QStringList cols = second.columns();
    QVERIFY(cols.size() >= 2);
    QCOMPARE(cols.at(0).toLower(), QStringLiteral("id"));
    QCOMPARE(cols.at(1).toLower(), nameColumn.toLower());
    // Matches on the ending and ignores case, so the row key is caught under a prefix or in
    // another spelling.
    for (const QString& c : cols)
        QVERIFY2(!c.endsWith(QLatin1String("Aut_ID"), Qt::CaseInsensitive), qPrintable(c));
    press(&second, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("编号 内容不能为空!"));
    // Two characters, the shortest code the even-length rule allows.
    second.field(cols.at(0))->setText("01");
    press(&second, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("名称 内容不能为空!"));
    second.field(cols.at(1))->setText(QStringLiteral("新类"));
    press(&second, "sbtSave");
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = '01'").arg(table)).toInt(), 1);
}

// A grid opened for the first time seeds its layout; its column settings then list the
// columns it shows.
void TstGridScreens::seededGridColumnsListed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // Two visible columns and a hidden row key. ApplyGridDict stores this layout because the
    // dictionary has none for the name; the settings form, opened under the same name, must then
    // list the two visible ones.
    QList<GridColumnState> present(3);
    present[0].field = "C_ID";
    present[1].field = "C_Name";
    present[2].field = "Aut_ID";
    present[2].visible = false;
    ApplyGridDict(env.localDictionary(), "FrmSeededGrid", present);

    TFrmBaseGridCol form("FrmSeededGrid", env.localDictionary());
    form.show();
    QCOMPARE(visibleRows(form.grid()), 2);
}

void TstGridScreens::calendarPage()
{
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    {
        TFrmCDate page;
        page.show();
        QCOMPARE(page.windowTitle(), "万年历");
        QVERIFY(page.calendar());                        // no archive: the month calendar
        QVERIFY(!page.browser());
    }
    // The page picks its content when it is created: with this file in the environment's folder it
    // shows a browser, without it the month calendar. That is why a second page is made below.
    QFile mht(env.dir() + "/calendar.mht");
    QVERIFY(mht.open(QIODevice::WriteOnly));
    QByteArray body = QStringLiteral("<html><body><h1>农历</h1></body></html>").toUtf8();
    // Encoded as GBK while the header below declares gb2312, a common pairing, as GBK extends that
    // set. Plain text matching later proves the bytes were decoded with a fitting codec.
    QByteArray gbk = QStringEncoder("GBK")(QStringLiteral("<html><body><h1>农历 甲辰年</h1></body></html>"));
    // A minimal MIME archive: each delimiter line is two dashes plus the declared boundary, and
    // the last one ends in two more. The page has to pick the HTML part over the image, undo the
    // base64 and then decode the charset.
    mht.write("MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"----=_NextPart_000\"\r\n\r\n"
              "------=_NextPart_000\r\nContent-Type: text/html; charset=\"gb2312\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n" + gbk.toBase64() + "\r\n"
              "------=_NextPart_000\r\nContent-Type: image/gif\r\n\r\nGIF89a\r\n------=_NextPart_000--\r\n");
    // Closing flushes the buffered bytes to disk before the page reads the file.
    mht.close();
    Q_UNUSED(body);
    TFrmCDate page;
    page.show();
    QVERIFY(page.browser());
    QVERIFY(page.browser()->toPlainText().contains(QStringLiteral("农历 甲辰年")));
    press(&page, "sbtClose");
    QVERIFY(!page.isVisible());
    // Registered with the dispatcher under its tag.
    QVERIFY(isFunctionRegistered(1901));
    QVERIFY(isFunctionRegistered(2901));
}

void TstGridScreens::aboutBox()
{
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    // SQLite creates a missing database file but not a missing folder.
    QDir(env.dir()).mkpath("tmp");
    {
        auto temp = Db::openSqlite(env.dir() + "/tmp/Temp.db");
        schema::createTempFile(*temp);
        // One solid colour in a lossless format, so a pixel of the displayed picture can be
        // compared exactly.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::green);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // An update without a condition, which relies on createTempFile having put a row into
        // DBOEM.
        temp->exec("UPDATE DBOEM SET Title = :t, About = :a, AboutImg = :i",
                   {{":t", QStringLiteral("餐饮管理系统")}, {":a", QStringLiteral("电话：020-1234")}, {":i", png}});
    }
    // Set before the box is built, because its title is composed from the application's display
    // name.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("餐饮管理后台"));
    TFrmAbout about;
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("关于--餐饮管理后台"));
    QCOMPARE(about.titleLabel()->text(), QStringLiteral("餐饮管理系统"));
    QCOMPARE(about.aboutText()->toPlainText(), QStringLiteral("电话：020-1234"));
    QVERIFY(about.aboutText()->isReadOnly());
    QCOMPARE(about.picture()->pixmap().toImage().pixelColor(1, 1), QColor(Qt::green));
    // An ordinary letter key is enough to close the box.
    QTest::keyClick(&about, Qt::Key_A);
    QVERIFY(!about.isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TstGridScreens)
#include "tst_gridscreens.moc"
