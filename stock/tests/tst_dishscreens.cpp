/*
 * Drives the dish editor, its raw-material picker, the dish list and the category editor with
 * simulated keys and clicks, then checks both the widgets and the rows in the database. Each test
 * runs per database engine and first builds an Env, which registers the screens and refills the
 * tables, so row counts can be compared exactly. Dialogs are modal, so their handler is armed
 * before the action that opens them, and that action returns after the dialog closes. Refusals are
 * read from the environment's prompter, which is cleared just before the step under test.
 */
#include "core/screens/DataGrid.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/MasterTables.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "stock/screens/UBaseEditListChuPin.h"
#include "stock/screens/UBaseList.h"
#include "stock/screens/UBaseListChuPinTypeEdit.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using testsupport::press;

namespace {

// The tests compare prompter output with these same texts, so a change here must be repeated in
// the matching QCOMPARE lines.
const testsupport::MessageTexts kMessages = {
    {"1064", "你没有操作此功能的权限！"}, {"1130", "请选择类别！"}, {"1144", "生成简拼完成！"}};

// Fixture shared by all tests: two categories, one raw material (Y1), two stock dishes (B1 and C9)
// and one cooking note. Adding a row here shifts the expected counts, for example 3 in the dish
// list and 2 in the picker.
struct Env
{
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        core::Db& db = env.db();
        // Empties the tables the tests count, so rows left by an earlier run can't add to the
        // totals.
        for (const char* t : {"B_ChuPin", "B_ChuPinType", "B_ChuPinBOM", "B_ChuPinJGWay", "B_JGWay"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // Keeps the generated Aut_ID, because dishes refer to their category by that key and not
        // by the code "01".
        hot = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("热菜")}}, "Aut_ID");
        drinks = db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("酒水")}}, "Aut_ID");
        // Y1 has isMertic set and no isStore, which keeps it out of the stock lists. Its two units
        // later become the choices in the recipe line's unit column.
        db.insertRow("B_ChuPin", {{"C_ID", "Y1"}, {"C_Name", QStringLiteral("猪肉")}, {"B_ChuPinTypeAut_ID", hot},
                                  {"isMertic", 1}, {"Unit1", QStringLiteral("斤")}, {"Unit2", QStringLiteral("公斤")}});
        db.insertRow("B_ChuPin", {{"C_ID", "B1"}, {"C_Name", QStringLiteral("啤酒")}, {"B_ChuPinTypeAut_ID", drinks},
                                  {"isStore", 1}});
        db.insertRow("B_ChuPin", {{"C_ID", "C9"}, {"C_Name", QStringLiteral("海参")}, {"B_ChuPinTypeAut_ID", hot},
                                  {"isStore", 1}});
        // The single note row: the note test picks row 0 and expects exactly this text to be
        // saved.
        db.insertRow("B_JGWay", {{"J_ID", "01"}, {"JGWay", QStringLiteral("少辣")}, {"JPrice", 2}, {"B_JGAut_ID", 3}});
    }
    testsupport::ScreenEnvironment env;
    qint64 hot = 0, drinks = 0;
};

// Returns the captions of the visible columns and appends their field names to `fields` in the
// same order, so both lists share an index. `fields` must not be null and should start empty.
QStringList visibleHeaders(core::DataGrid* g, QStringList* fields)
{
    QStringList out;
    for (const core::GridColumnState& s : g->columnStates())
        if (s.visible) {
            out.append(g->model()->headerData(g->logicalColumn(s.field), Qt::Horizontal).toString());
            fields->append(s.field);
        }
    return out;
}

// Fails when a visible column shows its bare field name, in any letter case, in place of a
// caption. A failed check here returns from this helper only; the calling test carries on but is
// marked as failed.
void checkCaptions(core::DataGrid* g)
{
    QStringList fields;
    const QStringList headers = visibleHeaders(g, &fields);
    QVERIFY(!headers.isEmpty());
    for (int i = 0; i < headers.size(); ++i)
        QVERIFY2(headers[i].compare(fields[i], Qt::CaseInsensitive) != 0, qPrintable(fields[i]));
}

// Clicks 4 pixels above the viewport's bottom edge, at half its width: a 300 by 200 viewport gives
// (150, 196). This misses the rows only while they leave the bottom of the grid free, as one or
// two lines do.
void doubleClickEmpty(core::DataGrid* g)
{
    QWidget* vp = g->view()->viewport();
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(vp->width() / 2, vp->height() - 4));
}

// Picks `code` in the picker by typing it into the find box and pressing Enter twice.
void pickInPicker(const QString& code, bool* seen = nullptr)
{
    // Only arms the handler, so the call must come before the action that opens the picker. `code`
    // is copied, but `seen` is written later and must still be alive then.
    testsupport::whenModal([code, seen](QDialog* d) {
        auto* picker = qobject_cast<TFrmBOMSelChuPin*>(d);
        // Set before the early return, so a dialog of another type is reported as false.
        if (seen)
            *seen = picker != nullptr;
        if (!picker)
            return;
        auto* find = d->findChild<QLineEdit*>("edtFind");
        testsupport::typeKeys(find, code);
        QTest::keyClick(find, Qt::Key_Return);
        QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
    });
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus `_data`, which supplies the engine
// rows. A new test needs both, since QFETCH relies on the `engine` column.
class TstDishScreens : public QObject
{
    Q_OBJECT
private slots:
    void dishWithRecipeNoteAndPicture_data() { testsupport::engineRows(); }
    void dishWithRecipeNoteAndPicture();
    void earlyWritesNeedRightAndCategory_data() { testsupport::engineRows(); }
    void earlyWritesNeedRightAndCategory();
    void continuousAddStartsEmpty_data() { testsupport::engineRows(); }
    void continuousAddStartsEmpty();
    void pickerFindAndKeys_data() { testsupport::engineRows(); }
    void pickerFindAndKeys();
    void dishListRadiosAndPinyin_data() { testsupport::engineRows(); }
    void dishListRadiosAndPinyin();
    void categoryEditorOpenedTwice_data() { testsupport::engineRows(); }
    void categoryEditorOpenedTwice();
};

// Follows one new dish through the whole editor: the first recipe line writes the dish row early,
// the picture is stored under its key, and Save writes the recipe and note lines. Reopening by key
// then shows that everything loads back.
void TstDishScreens::dishWithRecipeNoteAndPicture()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // The picture folder exists with another letter case.
    QDir(e.env.dir()).mkpath("img/Chupin");
    const QString bmp = e.env.dir() + "/photo.bmp";
    QImage(60, 50, QImage::Format_RGB32).save(bmp, "BMP");

    TFrmBaseEditListChuPin form;
    // The 8 is needed for writing before Save; with 2 alone, earlyWritesNeedRightAndCategory sees
    // both the recipe line and the picture refused.
    form.setRightsMask(2 | 8);
    form.bNew = true;
    form.TField = "B_ChuPinTypeAut_ID";
    form.TValue = QString::number(e.hot);
    form.show();
    // The field stays hidden until the stock box is ticked with Space below.
    QVERIFY(form.field("MaxStoreSum") && !form.field("MaxStoreSum")->isVisible());
    testsupport::typeKeys(form.field("C_Name"), QStringLiteral("回锅肉"));
    form.field("isStore")->setFocus();
    QTest::keyClick(form.field("isStore"), Qt::Key_Space);
    QVERIFY(form.field("MaxStoreSum")->isVisible());

    pickInPicker("Y1");
    doubleClickEmpty(form.recipeGrid());
    QCOMPARE(form.recipeLines().size(), 1);
    // The first line wrote the dish, so the line has its key.
    const qint64 key = db.scalar("SELECT Aut_ID FROM B_ChuPin WHERE C_Name = :n", {{":n", QStringLiteral("回锅肉")}}).toLongLong();
    QVERIFY(key > 0);
    // At this point the recipe line lives only in the form; its database row appears with Save.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinBOM").toInt(), 0);
    // The choices are Y1's Unit1 and Unit2 in that order, and the first one is what Save stores
    // when the user changes nothing.
    QCOMPARE(form.recipeGrid()->pickList(form.recipeGrid()->logicalColumn("G_Unit")),
             (QStringList{QStringLiteral("斤"), QStringLiteral("公斤")}));
    checkCaptions(form.recipeGrid());

    testsupport::whenModal([](QDialog* d) {
        auto* grid = d->findChild<core::DataGrid*>();
        // A failure here leaves just the lambda, not the test.
        QVERIFY(grid);
        grid->setCurrentRow(0);
        QTest::keyClick(grid->view(), Qt::Key_Return);
    });
    doubleClickEmpty(form.noteGrid());
    QCOMPARE(form.noteLines().size(), 1);
    checkCaptions(form.noteGrid());

    // Queued before the double click, which asks the prompter for a file.
    e.env.prompter().queueFile(bmp);
    QTest::mouseDClick(form.picture(), Qt::LeftButton);
    // The file is named after the dish key and is already there before Save, which is why the dish
    // row has to exist first.
    QVERIFY(QFile::exists(e.env.dir() + QStringLiteral("/img/Chupin/%1.bmp").arg(key)));
    QVERIFY(!form.picture()->pixmap().isNull());

    press(&form, "cbtSave");
    QVERIFY(!form.isVisible());
    QVERIFY(form.bSaved());
    const core::Row dish = *db.one("SELECT JianPin, isStore, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE Aut_ID = :k", {{":k", key}});
    // Nobody typed this value: the form derives it from the name, 回锅肉 read as hui guo rou giving
    // HGR.
    QCOMPARE(dish.text("JianPin"), QStringLiteral("HGR"));
    QVERIFY(dish.flag("isStore"));
    QCOMPARE(db.scalar("SELECT G_Unit FROM B_ChuPinBOM WHERE CAut_ID = :k", {{":k", key}}).toString(), QStringLiteral("斤"));
    QCOMPARE(db.scalar("SELECT JGWay FROM B_ChuPinJGWay WHERE B_ChuPinAut_ID = :k", {{":k", key}}).toString(),
             QStringLiteral("少辣"));

    // Opened again, the dish shows its lines and its picture.
    TFrmBaseEditListChuPin again;
    again.setRightsMask(2 | 8);
    again.keyValue = QString::number(key);
    again.show();
    QCOMPARE(again.recipeGrid()->model()->totalRows(), 1);
    QCOMPARE(again.noteGrid()->model()->totalRows(), 1);
    QVERIFY(!again.picture()->pixmap().isNull());
    QVERIFY(again.field("MaxStoreSum")->isVisible());
}

// Covers both reasons for refusing a write before Save: a missing right, then a missing category.
// Neither may leave a dish row behind.
void TstDishScreens::earlyWritesNeedRightAndCategory()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    // Taken after the fixture is filled, so it is 3, and it must still be 3 once both forms are
    // gone.
    const int dishes = db.scalar("SELECT COUNT(*) FROM B_ChuPin").toInt();
    {
        TFrmBaseEditListChuPin form;
        form.setRightsMask(2);
        form.bNew = true;
        form.TField = "B_ChuPinTypeAut_ID";
        form.TValue = QString::number(e.hot);
        form.show();
        testsupport::typeKeys(form.field("C_Name"), QStringLiteral("无权"));
        e.env.prompter().clear();
        pickInPicker("Y1");
        doubleClickEmpty(form.recipeGrid());
        QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
        QCOMPARE(form.recipeLines().size(), 0);
        e.env.prompter().clear();
        QTest::mouseDClick(form.picture(), Qt::LeftButton);
        QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    }
    {
        TFrmBaseEditListChuPin form;   // under "全部": no category
        form.setRightsMask(2 | 8);
        form.bNew = true;
        form.show();
        testsupport::typeKeys(form.field("C_Name"), QStringLiteral("无类"));
        e.env.prompter().clear();
        pickInPicker("Y1");
        doubleClickEmpty(form.recipeGrid());
        QCOMPARE(e.env.shown(), QStringLiteral("请选择类别！"));
        e.env.prompter().clear();
        // Save meets the same category check as the early write, and the form stays open so the
        // input isn't lost.
        press(&form, "cbtSave");
        QCOMPARE(e.env.shown(), QStringLiteral("请选择类别！"));
        QVERIFY(form.isVisible());
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPin").toInt(), dishes);
}

// With the continue box ticked, Save keeps the form open for the next dish. The second dish must
// not inherit the first one's recipe lines or name.
void TstDishScreens::continuousAddStartsEmpty()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    TFrmBaseEditListChuPin form;
    form.setRightsMask(2 | 8);
    form.bNew = true;
    form.TField = "B_ChuPinTypeAut_ID";
    form.TValue = QString::number(e.hot);
    form.show();
    form.continueBox()->setChecked(true);
    testsupport::typeKeys(form.field("C_Name"), QStringLiteral("回锅肉"));
    pickInPicker("Y1");
    doubleClickEmpty(form.recipeGrid());
    pickInPicker("Y1");   // the same raw material twice
    doubleClickEmpty(form.recipeGrid());
    // A repeated material makes a second line; it is neither merged nor refused.
    QCOMPARE(form.recipeLines().size(), 2);
    press(&form, "cbtSave");
    QVERIFY(form.isVisible());
    QCOMPARE(form.recipeGrid()->model()->totalRows(), 0);
    QVERIFY(qobject_cast<QLineEdit*>(form.field("C_Name"))->text().isEmpty());
    QCOMPARE(form.focusWidget(), form.field("C_Name"));
    testsupport::typeKeys(form.field("C_Name"), QStringLiteral("鱼香肉丝"));
    // The category isn't set again. Save refuses a dish without one, so finding the second row
    // also shows that the category carried over.
    press(&form, "cbtSave");
    const qint64 first = db.scalar("SELECT Aut_ID FROM B_ChuPin WHERE C_Name = :n", {{":n", QStringLiteral("回锅肉")}}).toLongLong();
    const qint64 second = db.scalar("SELECT Aut_ID FROM B_ChuPin WHERE C_Name = :n", {{":n", QStringLiteral("鱼香肉丝")}}).toLongLong();
    QVERIFY(first > 0 && second > 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinBOM WHERE CAut_ID = :k", {{":k", first}}).toInt(), 2);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinBOM WHERE CAut_ID = :k", {{":k", second}}).toInt(), 0);
}

// Checks how the find box filters by code and name, and how Escape steps back from grid to find
// box, to empty text, to closed.
void TstDishScreens::pickerFindAndKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    TFrmBOMSelChuPin dishes(false);
    dishes.show();
    dishes.activateWindow();
    // The focus check further down needs an active window; without one,
    // QApplication::focusWidget() can return null.
    QVERIFY(QTest::qWaitForWindowActive(&dishes));
    core::GridModel* m = dishes.grid()->model();
    QCOMPARE(m->shownRows(), 2);               // B1 and C9; not the raw material
    checkCaptions(dishes.grid());
    auto* find = dishes.findChild<QLineEdit*>("edtFind");
    testsupport::typeKeys(find, QStringLiteral("海"));
    // Matches C9 through its name 海参, since the name search is still on.
    QCOMPARE(m->shownRows(), 1);
    QTest::keyClick(&dishes, Qt::Key_F3);      // names off: only codes starting with "海"
    QCOMPARE(m->shownRows(), 0);
    QTest::keyClick(&dishes, Qt::Key_F2);      // codes off too: everything
    QCOMPARE(m->shownRows(), 2);
    QTest::keyClick(find, Qt::Key_Escape);     // clears
    QVERIFY(find->text().isEmpty());
    QVERIFY(dishes.isVisible());
    // Moves focus into the grid, so that the next Escape has somewhere to return from.
    QTest::keyClick(find, Qt::Key_Down);
    QTest::keyClick(dishes.grid()->view(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), find);
    QTest::keyClick(find, Qt::Key_Escape);     // empty: closes
    QVERIFY(!dishes.isVisible());
    QVERIFY(!dishes.picked());
}

// Checks that the stock radio button ignores the selected category, then that filling in the
// JianPin column needs the extra right.
void TstDishScreens::dishListRadiosAndPinyin()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::OpenFunction(kTagDishList);
    auto* list = qobject_cast<TFrmBaseListChuPin*>(core::openChildWindow(kTagDishList));
    QVERIFY(list);
    core::GridModel* m = list->grid()->model();
    QCOMPARE(m->shownRows(), 3);
    // A category selected, then "库存": every stock dish whatever its category.
    QTreeWidgetItem* hot = list->tree()->findItems(QStringLiteral("[01]热菜"), Qt::MatchRecursive).value(0);
    QVERIFY(hot);
    list->tree()->setCurrentItem(hot);
    QTest::mouseClick(list->tree()->viewport(), Qt::LeftButton, {}, list->tree()->visualItemRect(hot).center());
    // Both 热菜 rows, Y1 and C9.
    QCOMPARE(m->shownRows(), 2);
    QRadioButton* stock = nullptr;
    for (QRadioButton* r : list->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("库存"))
            stock = r;
    QVERIFY(stock);
    QTest::mouseClick(stock, Qt::LeftButton);
    QCOMPARE(m->shownRows(), 2);   // B1 (酒水) and C9 (热菜)
    // The count was 2 before the radio click as well, so only the codes prove that the filter
    // changed: Y1 went and B1 came. They are sorted to keep the check independent of display
    // order.
    QStringList codes;
    for (int r = 0; r < m->rowCount(); ++r)
        codes << m->value(m->shownRow(r), "C_ID").toString();
    codes.sort();
    QCOMPARE(codes, (QStringList{"B1", "C9"}));

    // Changes the rights on the open list, so the button has to look at the mask when pressed.
    list->setRightsMask(2);
    e.env.prompter().clear();
    press(list, "btnJianPin");
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
    list->setRightsMask(2 | 8);
    e.env.prompter().clear();
    press(list, "btnJianPin");
    QCOMPARE(e.env.shown(), QStringLiteral("生成简拼完成！"));
    // C9 was inserted without this value. 海参 gives HS, taking 参 as shen although the character has
    // other readings.
    QCOMPARE(e.env.db().scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = 'C9'").toString(), QStringLiteral("HS"));
    list->close();
}

// Adds two categories through two openings of the editor, so state left from the first would show
// in the second, then renames one.
void TstDishScreens::categoryEditorOpenedTwice()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::OpenFunction(kTagDishList);
    auto* list = qobject_cast<TFrmBaseListChuPin*>(core::openChildWindow(kTagDishList));
    QVERIFY(list);
    for (const auto& [code, name] : {std::pair{"03", "凉菜"}, std::pair{"0301", "素菜"}}) {
        // A placeholder that can't match the expected text, so the check below also fails if the
        // dialog never appears.
        QString refusal = "-";
        // The structured bindings are copied into new QString captures because C++17 doesn't let a
        // lambda capture them directly. `refusal` and `e` go by reference and outlive the dialog.
        testsupport::whenModal([&, code = QString::fromLatin1(code), name = QString::fromUtf8(name)](QDialog* d) {
            QVERIFY(qobject_cast<TFrmBaseListChuPinTypeEdit*>(d));
            e.env.prompter().clear();
            testsupport::typeKeys(d->findChild<QLineEdit*>("edtID"), code + "1");   // odd: refused, stays
            press(d, "btnSave");
            refusal = e.env.shown();
            QVERIFY(d->isVisible());
            // Removes the extra digit: "031" goes back to "03", whose even length is accepted.
            QTest::keyClick(d->findChild<QLineEdit*>("edtID"), Qt::Key_Backspace);
            testsupport::typeKeys(d->findChild<QLineEdit*>("edtTName"), name);
            press(d, "btnSave");
        });
        press(list, "btnTypeAdd");
        QCOMPARE(refusal, QStringLiteral("编号长度应该是偶数位！"));
        // The tree labels entries as "[code]name". The recursive search finds 0301 at whatever
        // depth it was placed.
        QVERIFY(!list->tree()->findItems(QStringLiteral("[%1]%2").arg(QLatin1String(code), QString::fromUtf8(name)),
                                         Qt::MatchRecursive)
                     .isEmpty());
    }
    // Edited with its code unchanged.
    QTreeWidgetItem* item = list->tree()->findItems(QStringLiteral("[03]凉菜"), Qt::MatchRecursive).value(0);
    list->tree()->setCurrentItem(item);
    testsupport::whenModal([](QDialog* d) {
        auto* name = d->findChild<QLineEdit*>("edtTName");
        QCOMPARE(name->text(), QStringLiteral("凉菜"));
        // The box opens with the old name, so without clearing it the new text would be added to
        // 凉菜.
        name->clear();
        testsupport::typeKeys(name, QStringLiteral("冷菜"));
        press(d, "btnSave");
    });
    press(list, "btnTypeEdit");
    // Looks the row up by its code, showing that saving an unchanged code isn't refused as a
    // duplicate of itself.
    QCOMPARE(e.env.db().scalar("SELECT TName FROM B_ChuPinType WHERE ID = '03'").toString(), QStringLiteral("冷菜"));
    list->close();
}

// Creates the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstDishScreens)
#include "tst_dishscreens.moc"
