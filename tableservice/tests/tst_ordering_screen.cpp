/*
 * Drives the dish ordering form with simulated clicks and keys, once per database engine, and
 * checks both the form's order list and the XFDetail rows that saving leaves. Each test calls
 * begin first, which builds the environment and seeds one bill, three dishes and one employee; the
 * codes, prices and row numbers used later all come from there. One test opens the form through
 * runVisitScreen as a modal dialog, while the others construct it, give it a TableVisit and make
 * it active before sending keys. cleanup drops the environment after every run.
 */
#include "core/logic/Prompter.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseSelChuPin.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace tableservice;
using core::Db;
using testsupport::TestCatalog;
using testsupport::press;
using testsupport::whenModal;

namespace {

// toInt turns a null or non-numeric result into 0, so a test expecting 0 should use a query such
// as COUNT(*) that yields a number in any case.
int count(Db& db, const QString& sql)
{
    return db.scalar(sql).toInt();
}

// A click on the row's first cell, as the operator's mouse gives it.
void clickRow(core::DataGrid* grid, int row)
{
    // Pending layout and model changes are handled first, because visualRect would otherwise
    // answer from old geometry.
    QApplication::processEvents();
    const QRect cell = grid->view()->visualRect(grid->model()->index(row, 0));
    // An index that does not exist or sits in a hidden part has no valid rectangle. The macro
    // returns from this helper only: the failure is recorded, but the calling test goes on.
    QVERIFY2(cell.isValid(), qPrintable(QStringLiteral("row %1 of %2 is not shown").arg(row).arg(grid->objectName())));
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // view around it.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(grid->currentRow(), row);
}

// Replaces a box's text by typing, as the operator does after F9.
void typeInto(QLineEdit* box, const QString& text)
{
    // Ctrl+A selects the old text so that the first typed character replaces it; without it,
    // typing 2 into a box holding 1 would leave both digits.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Qt matches window shortcuts only in the active window, so keys such as F9 are sent after this
// wait has succeeded.
void showActive(QWidget* form)
{
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
}

} // namespace

// Qt Test runs each test slot once per row of its _data partner and calls cleanup after each run.
// The setup is the plain method begin and not an init slot, because it needs the engine name that
// the test fetches from its row.
class TstOrderingScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Aut_ID of the XFMaster row that begin inserts; tests pass it on as TableVisit::billKey.
    qint64 m_bill = 0;

    // Usable only between begin and cleanup, since m_env is null outside them.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);

private slots:
    void cleanup();
    void fromADishClickToASavedLine_data() { testsupport::engineRows(); }
    void fromADishClickToASavedLine();
    void refusalsKeepTheList_data() { testsupport::engineRows(); }
    void refusalsKeepTheList();
    void setMealOnTheScreen_data() { testsupport::engineRows(); }
    void setMealOnTheScreen();
    void quantityTypedThenF4_data();
    void quantityTypedThenF4();
    void panelFollowsTheArrowKeys_data() { testsupport::engineRows(); }
    void panelFollowsTheArrowKeys();
    void setMealChosenWithTheKeys_data() { testsupport::engineRows(); }
    void setMealChosenWithTheKeys();
};

// Call it after the engine check, so that a skipped engine is never opened. The rows go in by
// dependency: the department comes before the employee that stores its key.
void TstOrderingScreen::begin(const QString& engine)
{
    // These are the two texts later tests look for in the prompter: 1094 when a dish is entered
    // twice, 1143 when a member of a set meal is to be deleted.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1094", "此出品已点"},
        {"1143", "套餐明细不能删除"},
    });
    tableservice::registerScreens();
    m_env->pub().option.isBillMan = true;
    m_env->pub().option.isCFPrint = true;
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('101', '101', 2, 'B1')"));
    // Room and bill are tied together by BNo B1. MNum 3 is the guest count that btnByGuests later
    // turns into a quantity of 3.
    m_bill = db().insertRow(QStringLiteral("XFMaster"),
                            {{QStringLiteral("BNo"), QStringLiteral("B1")}, {QStringLiteral("R_ID"), QStringLiteral("101")},
                             {QStringLiteral("MNum"), 3}, {QStringLiteral("isFinish"), 0}},
                            QStringLiteral("Aut_ID"));
    // The prices 28 and 18 return in later checks, and the JianPin values differ in their first
    // letters so that a short filter finds one dish.
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, Unit1, UPrice1, isStop) VALUES "
                             "('101', '宫保鸡丁', 'GBJD', '份', 28, 0), ('102', '麻婆豆腐', 'MPDF', '份', 18, 0)"));
    const qint64 dep = db().insertRow(QStringLiteral("B_DepartMent"),
                                      {{QStringLiteral("DepID"), QStringLiteral("01")}, {QStringLiteral("DepName"), QStringLiteral("楼面")}},
                                      QStringLiteral("Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, B_DepartMentChuPinAut_ID, isStop) VALUES ('E1', '李四', :d, 0)"),
              {{":d", dep}});
    // A limited dish: XlAmount 2 less ysAmount 1 leaves one to sell, so an order for two is
    // refused when saving.
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, isStop, isXL, XlAmount, ysAmount) VALUES "
                             "('103', '龙虾', '只', 200, 0, 1, 2, 1)"));
}

void TstOrderingScreen::cleanup()
{
    m_env.reset();
}

// Follows one dish from filter to database. The steps inside the form run from whenModal, which
// has to be set up before runVisitScreen because that call does not return until the dialog
// closes.
void TstOrderingScreen::fromADishClickToASavedLine()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Shows that the modal steps ran at all; without it a form that never opened would be noticed
    // only by the database checks.
    bool reached = false;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseSelChuPin*>(d);
        QVERIFY(form);
        reached = true;
        auto* filter = form->findChild<QLineEdit*>(QStringLiteral("edtFilter"));
        // Lower case "mp" matches the JianPin MPDF and not GBJD, so one row is left and row 0 is
        // dish 102.
        QTest::keyClicks(filter, QStringLiteral("mp"));
        QCOMPARE(form->dishGrid()->model()->rowCount(), 1);
        clickRow(form->dishGrid(), 0);
        QCOMPARE(form->dishGrid()->currentValue(QStringLiteral("C_ID")).toString(), QStringLiteral("102"));
        // Return in the dish list adds the current dish to the order.
        QTest::keyClick(form->dishGrid()->view(), Qt::Key_Return);
        QCOMPARE(form->order()->lines().size(), 1);
        QCOMPARE(form->orderGrid()->model()->rowCount(), 1);
        auto* taker = form->findChild<QComboBox*>(QStringLiteral("cbEmployee"));
        // One step down reaches the employee, and the choice is written into the order line at
        // once, before any save.
        QTest::keyClick(taker, Qt::Key_Down);
        QCOMPARE(taker->currentText(), QStringLiteral("李四"));
        QCOMPARE(form->order()->lines()[0].TCEName, QStringLiteral("李四"));
        press(form, QStringLiteral("btnByGuests"));
        QCOMPARE(form->order()->lines()[0].Amount, core::Money::fromInt(3));
        press(form, QStringLiteral("btnSave"));
        QVERIFY(form->saved());
        // Saving closes the form, which lets runVisitScreen return.
        QVERIFY(!form->isVisible());
    });
    TableVisit v;
    v.R_ID = QStringLiteral("101");
    v.BNo = QStringLiteral("B1");      // a visit carrying the bill number only
    runVisitScreen(kTagOrderDishes, 0xFFFF, v);
    QVERIFY(reached);
    const core::Row line = db().one(QStringLiteral("SELECT * FROM XFDetail")).value();
    QCOMPARE(line.text(QStringLiteral("C_ID")), QStringLiteral("102"));
    QCOMPARE(line.integer(QStringLiteral("No")), 1);
    QCOMPARE(line.money(QStringLiteral("Amount")), core::Money::fromInt(3));
    // Three guests at 18 each make 54.
    QCOMPARE(line.money(QStringLiteral("Total")), core::Money::fromInt(54));
    QVERIFY(line.flag(QStringLiteral("isPrint")));
    QCOMPARE(line.text(QStringLiteral("Operator")), QStringLiteral("管理员"));
    QCOMPARE(line.text(QStringLiteral("TCEName")), QStringLiteral("李四"));
    QCOMPARE(count(db(), QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), int(core::RoomOrdered));
}

// Covers two refusals, one on entry and one on saving, and checks that neither loses what is
// already in the list.
void TstOrderingScreen::refusalsKeepTheList()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmBaseSelChuPin form;
    TableVisit v;
    v.R_ID = QStringLiteral("101");
    v.BNo = QStringLiteral("B1");
    v.billKey = m_bill;
    form.setVisit(v);
    showActive(&form);
    form.addDishCode(QStringLiteral("101"));
    // The second entry of the same dish adds no line and leaves the quantity line alone; only the
    // message tells the operator.
    form.addDishCode(QStringLiteral("101"));
    QCOMPARE(form.order()->lines().size(), 1);
    QVERIFY(m_env->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("此出品已点")));
    form.addDishCode(QStringLiteral("103"));
    // Dish 103 was added second, so it is row 1 in the grid and index 1 in lines().
    clickRow(form.orderGrid(), 1);
    auto* amount = form.findChild<QLineEdit*>(QStringLiteral("edtAmount"));
    QTest::keyClick(&form, Qt::Key_F9);
    QCOMPARE(form.focusWidget(), amount);
    typeInto(amount, QStringLiteral("2"));
    // Enter takes the quantity and goes on past the price box this dish does not open.
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(form.order()->lines()[1].Amount, core::Money::fromInt(2));
    QCOMPARE(form.focusWidget(), form.findChild<QWidget*>(QStringLiteral("btnEmployee")));
    // Drops the duplicate-dish message, so the next check reads only what saving says.
    m_env->prompter().clear();
    press(&form, QStringLiteral("btnSave"));
    // Two were ordered and 2 - 1 = 1 is left, which is the number in the message.
    QVERIFY(m_env->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("出品【龙虾】限量销售，剩下1")));
    QVERIFY(!form.saved());
    QCOMPARE(form.order()->lines().size(), 2);
    // Dish 101 had no limit in its way, yet it is not written either: a refused line stops the
    // whole save.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    // Deleting the refused line lets the rest be saved.
    clickRow(form.orderGrid(), 1);
    QTest::keyClick(form.orderGrid()->view(), Qt::Key_F8);
    QCOMPARE(form.order()->lines().size(), 1);
    QCOMPARE(form.order()->lines()[0].C_ID, QStringLiteral("101"));
    press(&form, QStringLiteral("btnSave"));
    QVERIFY(form.saved());
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);
}

// Takes a set meal from choosing its dishes to deleting it from the order, and checks the rules on
// the way: enough dishes chosen, must-have dishes kept, members deleted only with their meal.
void TstOrderingScreen::setMealOnTheScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // CPAmount 2 is the number of dishes that must be chosen before the meal can be added.
    const qint64 meal = db().insertRow(QStringLiteral("B_TaoCan"),
                                       {{QStringLiteral("T_ID"), QStringLiteral("T1")}, {QStringLiteral("TName"), QStringLiteral("双人餐")},
                                        {QStringLiteral("TPrice"), QStringLiteral("88")}, {QStringLiteral("CPAmount"), QStringLiteral("2")},
                                        {QStringLiteral("isStop"), 0}},
                                       QStringLiteral("Aut_ID"));
    // isSel 1 puts dish 101 among the chosen dishes from the start; isSel 0 leaves dish 102 in the
    // list to pick from.
    db().exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel, TName) "
                             "VALUES (:t, 0, '101', '宫保鸡丁', '份', 1, 1, '热菜'), (:t, 0, '102', '麻婆豆腐', '份', 0, 0, '热菜')"),
              {{":t", meal}});
    TFrmBaseSelChuPin form;
    TableVisit v;
    v.billKey = m_bill;
    form.setVisit(v);
    showActive(&form);
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("pcMain"));
    // Index 3 is the page with the set meal grids. It has to be in front, since clickRow needs
    // rows that are shown.
    tabs->setCurrentIndex(3);
    auto* meals = form.findChild<core::DataGrid*>(QStringLiteral("grdTaoCan"));
    auto* bom = form.findChild<core::DataGrid*>(QStringLiteral("grdBOM"));
    auto* chosen = form.findChild<core::DataGrid*>(QStringLiteral("grdSel"));
    // Choosing the meal fills both lists below it, one dish in each.
    clickRow(meals, 0);
    QCOMPARE(chosen->model()->rowCount(), 1);       // the must-have dish
    QCOMPARE(bom->model()->rowCount(), 1);
    // Too few dishes chosen: nothing added.
    press(&form, QStringLiteral("btnAdd"));
    QVERIFY(form.order()->lines().isEmpty());
    clickRow(bom, 0);
    press(&form, QStringLiteral("btnAddSel"));
    // btnAddSel moves the dish instead of copying it: one row leaves this list and the other grows
    // from 1 to 2.
    QCOMPARE(bom->model()->rowCount(), 0);
    QCOMPARE(chosen->model()->rowCount(), 2);
    clickRow(chosen, 0);
    press(&form, QStringLiteral("btnDelSel"));      // a must-have stays
    QCOMPARE(chosen->model()->rowCount(), 2);
    press(&form, QStringLiteral("btnAdd"));
    // One line for the meal itself, followed by its two members.
    QCOMPARE(form.order()->lines().size(), 3);
    QCOMPARE(form.order()->lines()[0].C_Name, QStringLiteral("双人餐[套餐]"));
    QCOMPARE(form.order()->lines()[2].Amount, core::Money::fromInt(1));
    // Members on silver, the set meal's own line in dark grey.
    QCOMPARE(form.orderGrid()->rowColours(1).background, QColor(0xC0, 0xC0, 0xC0));
    // An invalid colour means the row sets no background of its own.
    QVERIFY(!form.orderGrid()->rowColours(0).background.isValid());
    QCOMPARE(form.orderGrid()->rowColours(0).text, QColor(0x5B, 0x5B, 0x5B));
    clickRow(form.orderGrid(), 1);
    press(&form, QStringLiteral("btnDelete"));
    // Deleting a member is refused, so all three lines remain and the message explains why.
    QCOMPARE(form.order()->lines().size(), 3);
    QVERIFY(m_env->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("套餐明细不能删除")));
    clickRow(form.orderGrid(), 0);
    press(&form, QStringLiteral("btnDelete"));
    // Deleting the meal's own line takes its members along, from three lines to none.
    QVERIFY(form.order()->lines().isEmpty());
}

void TstOrderingScreen::quantityTypedThenF4_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("saved");        // the quantity saved, 0: nothing saved
    // Each of the three cases is repeated for every engine. A saved value above 0 stands both for
    // success and for the stored quantity.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("three") << "3" << 3;
        row("nothing") << "0" << 0;
        row("below nothing") << "-5" << 0;
    });
}

// F9, a quantity typed, F4: the box is part of the order, without Enter or leaving it first.
void TstOrderingScreen::quantityTypedThenF4()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(int, saved);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmBaseSelChuPin form;
    TableVisit v;
    v.billKey = m_bill;
    form.setVisit(v);
    showActive(&form);
    form.addDishCode(QStringLiteral("102"));
    QTest::keyClick(&form, Qt::Key_F9);
    auto* amount = form.findChild<QLineEdit*>(QStringLiteral("edtAmount"));
    QCOMPARE(form.focusWidget(), amount);
    typeInto(amount, typed);
    // The key goes to the box while it still has the focus, so no focus change has committed the
    // text; saving has to take it over first.
    QTest::keyClick(amount, Qt::Key_F4);
    QCOMPARE(form.saved(), saved > 0);
    if (saved > 0) {
        QCOMPARE(db().one(QStringLiteral("SELECT Amount FROM XFDetail")).value().money(QStringLiteral("Amount")),
                 core::Money::fromInt(saved));
    } else {
        // On refusal nothing is stored, the line keeps the quantity 1 it was added with, and the
        // box goes back to that value instead of keeping the rejected text.
        QVERIFY(m_env->shown().contains(QStringLiteral("数量必须大于 0")));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
        QCOMPARE(form.order()->lines()[0].Amount, core::Money::fromInt(1));
        QCOMPARE(amount->text(), QStringLiteral("1"));
    }
}

// The panel under the list shows the line the arrow keys reach, and what is typed there goes
// into that line.
void TstOrderingScreen::panelFollowsTheArrowKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmBaseSelChuPin form;
    TableVisit v;
    v.billKey = m_bill;
    form.setVisit(v);
    showActive(&form);
    form.addDishCode(QStringLiteral("101"));
    form.addDishCode(QStringLiteral("102"));
    auto* amount = form.findChild<QLineEdit*>(QStringLiteral("edtAmount"));
    auto* price = form.findChild<QLineEdit*>(QStringLiteral("edtPrice"));
    clickRow(form.orderGrid(), 0);
    QTest::keyClick(&form, Qt::Key_F9);
    typeInto(amount, QStringLiteral("4"));
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(form.order()->lines()[0].Amount, core::Money::fromInt(4));

    // Puts the current row back on 0, so that Down has a known start and must land on row 1.
    clickRow(form.orderGrid(), 0);
    QTest::keyClick(form.orderGrid()->view(), Qt::Key_Down);
    QCOMPARE(form.orderGrid()->currentRow(), 1);
    QCOMPARE(amount->text(), QStringLiteral("1"));
    QCOMPARE(price->text(), QStringLiteral("18"));
    QTest::keyClick(&form, Qt::Key_F9);
    typeInto(amount, QStringLiteral("2"));
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(form.order()->lines()[0].Amount, core::Money::fromInt(4));
    QCOMPARE(form.order()->lines()[1].Amount, core::Money::fromInt(2));

    // Typed and left by a click on another line: the quantity goes into the line it was typed for.
    QTest::keyClick(&form, Qt::Key_F9);
    typeInto(amount, QStringLiteral("5"));
    clickRow(form.orderGrid(), 0);
    QCOMPARE(form.order()->lines()[1].Amount, core::Money::fromInt(5));
    QCOMPARE(form.order()->lines()[0].Amount, core::Money::fromInt(4));
    QCOMPARE(amount->text(), QStringLiteral("4"));
    QTest::keyClick(form.orderGrid()->view(), Qt::Key_F4);
    QVERIFY(form.saved());
    // 4 of the first dish and 5 of the second make 9.
    QCOMPARE(core::Money::fromVariant(db().scalar(QStringLiteral("SELECT SUM(Amount) FROM XFDetail"))), core::Money::fromInt(9));
}

// A set meal reached with the arrow keys and added with F2 brings its own members.
void TstOrderingScreen::setMealChosenWithTheKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The two meals have different members, so the dish in the order tells which meal's list was
    // used. With CPAmount 1 and one dish preset by isSel, each can be added without picking
    // anything.
    for (const auto& [code, name, dish] : {std::tuple{"T1", "双人餐", "101"}, std::tuple{"T2", "单人餐", "102"}}) {
        const qint64 meal = db().insertRow(QStringLiteral("B_TaoCan"),
                                           {{QStringLiteral("T_ID"), QLatin1String(code)}, {QStringLiteral("TName"), QString::fromUtf8(name)},
                                            {QStringLiteral("TPrice"), QStringLiteral("50")}, {QStringLiteral("CPAmount"), QStringLiteral("1")},
                                            {QStringLiteral("isStop"), 0}},
                                           QStringLiteral("Aut_ID"));
        // :c serves as both code and name, since this test checks members by C_ID only.
        db().exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel) "
                                 "VALUES (:t, 0, :c, :c, '份', 1, 1)"),
                  {{":t", meal}, {":c", QLatin1String(dish)}});
    }
    TFrmBaseSelChuPin form;
    TableVisit v;
    v.billKey = m_bill;
    form.setVisit(v);
    showActive(&form);
    form.findChild<QTabWidget*>(QStringLiteral("pcMain"))->setCurrentIndex(3);
    auto* meals = form.findChild<core::DataGrid*>(QStringLiteral("grdTaoCan"));
    clickRow(meals, 0);
    // The row changes by key and not by click, and the member list has to follow just the same.
    QTest::keyClick(meals->view(), Qt::Key_Down);
    QCOMPARE(meals->currentValue(QStringLiteral("T_ID")).toString(), QStringLiteral("T2"));
    QTest::keyClick(meals->view(), Qt::Key_F2);
    QCOMPARE(form.order()->lines().size(), 2);
    QCOMPARE(form.order()->lines()[0].C_Name, QStringLiteral("单人餐[套餐]"));
    // Dish 102 belongs to T2; 101 here would mean the members of T1 were still loaded.
    QCOMPARE(form.order()->lines()[1].C_ID, QStringLiteral("102"));
}

// The class is declared in a .cpp file, so the code moc generates for it is included below, after
// the declaration.
QTEST_MAIN(TstOrderingScreen)
#include "tst_ordering_screen.moc"
