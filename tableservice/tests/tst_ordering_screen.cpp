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

int count(Db& db, const QString& sql)
{
    return db.scalar(sql).toInt();
}

void selectRow(core::DataGrid* grid, const QString& field, const QString& value)
{
    const int column = grid->logicalColumn(field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data().toString() == value) {
            grid->view()->setCurrentIndex(grid->model()->index(r, column));
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row %1 in %2").arg(value, grid->objectName())));
}

} // namespace

class TstOrderingScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    qint64 m_bill = 0;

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
};

void TstOrderingScreen::begin(const QString& engine)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1094", "此出品已点"},
        {"1143", "套餐明细不能删除"},
    });
    tableservice::registerScreens();
    m_env->pub().option.isBillMan = true;
    m_env->pub().option.isCFPrint = true;
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('101', '101', 2, 'B1')"));
    m_bill = db().insertRow(QStringLiteral("XFMaster"),
                            {{QStringLiteral("BNo"), QStringLiteral("B1")}, {QStringLiteral("R_ID"), QStringLiteral("101")},
                             {QStringLiteral("MNum"), 3}, {QStringLiteral("isFinish"), 0}},
                            QStringLiteral("Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, Unit1, UPrice1, isStop) VALUES "
                             "('101', '宫保鸡丁', 'GBJD', '份', 28, 0), ('102', '麻婆豆腐', 'MPDF', '份', 18, 0)"));
    const qint64 dep = db().insertRow(QStringLiteral("B_DepartMent"),
                                      {{QStringLiteral("DepID"), QStringLiteral("01")}, {QStringLiteral("DepName"), QStringLiteral("楼面")}},
                                      QStringLiteral("Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, B_DepartMentChuPinAut_ID, isStop) VALUES ('E1', '李四', :d, 0)"),
              {{":d", dep}});
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, isStop, isXL, XlAmount, ysAmount) VALUES "
                             "('103', '龙虾', '只', 200, 0, 1, 2, 1)"));
}

void TstOrderingScreen::cleanup()
{
    m_env.reset();
}

void TstOrderingScreen::fromADishClickToASavedLine()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    bool reached = false;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseSelChuPin*>(d);
        QVERIFY(form);
        reached = true;
        auto* filter = form->findChild<QLineEdit*>(QStringLiteral("edtFilter"));
        filter->setText(QStringLiteral("mp"));
        QCOMPARE(form->dishGrid()->model()->rowCount(), 1);
        selectRow(form->dishGrid(), QStringLiteral("C_ID"), QStringLiteral("102"));
        emit form->dishGrid()->rowActivated(0);
        QCOMPARE(form->order()->lines().size(), 1);
        QCOMPARE(form->orderGrid()->model()->rowCount(), 1);
        auto* taker = form->findChild<QComboBox*>(QStringLiteral("cbEmployee"));
        taker->setCurrentIndex(taker->findText(QStringLiteral("李四")));
        emit taker->activated(taker->currentIndex());
        QCOMPARE(form->order()->lines()[0].TCEName, QStringLiteral("李四"));
        press(form, QStringLiteral("btnByGuests"));
        QCOMPARE(form->order()->lines()[0].Amount, core::Money::fromInt(3));
        press(form, QStringLiteral("btnSave"));
        QVERIFY(form->saved());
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
    QCOMPARE(line.money(QStringLiteral("Total")), core::Money::fromInt(54));
    QVERIFY(line.flag(QStringLiteral("isPrint")));
    QCOMPARE(line.text(QStringLiteral("Operator")), QStringLiteral("管理员"));
    QCOMPARE(line.text(QStringLiteral("TCEName")), QStringLiteral("李四"));
    QCOMPARE(count(db(), QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), int(core::RoomOrdered));
}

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
    form.show();
    QApplication::processEvents();
    form.addDishCode(QStringLiteral("101"));
    form.addDishCode(QStringLiteral("101"));
    QCOMPARE(form.order()->lines().size(), 1);
    QVERIFY(m_env->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("此出品已点")));
    form.addDishCode(QStringLiteral("103"));
    form.orderGrid()->view()->setCurrentIndex(form.orderGrid()->model()->index(1, 0));
    auto* amount = form.findChild<QLineEdit*>(QStringLiteral("edtAmount"));
    QApplication::processEvents();
    amount->setText(QStringLiteral("2"));
    emit amount->editingFinished();
    QCOMPARE(form.order()->lines()[1].Amount, core::Money::fromInt(2));
    // Enter goes on from the quantity past the price box this dish does not open.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(form.focusWidget(), form.findChild<QWidget*>(QStringLiteral("btnEmployee")));
    m_env->prompter().clear();
    press(&form, QStringLiteral("btnSave"));
    QVERIFY(m_env->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("出品【龙虾】限量销售，剩下1")));
    QVERIFY(!form.saved());
    QCOMPARE(form.order()->lines().size(), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    // Deleting the refused line lets the rest be saved.
    form.orderGrid()->view()->setCurrentIndex(form.orderGrid()->model()->index(1, 0));
    press(&form, QStringLiteral("btnDelete"));
    QCOMPARE(form.order()->lines().size(), 1);
    QCOMPARE(form.order()->lines()[0].C_ID, QStringLiteral("101"));
    press(&form, QStringLiteral("btnSave"));
    QVERIFY(form.saved());
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);
}

void TstOrderingScreen::setMealOnTheScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 meal = db().insertRow(QStringLiteral("B_TaoCan"),
                                       {{QStringLiteral("T_ID"), QStringLiteral("T1")}, {QStringLiteral("TName"), QStringLiteral("双人餐")},
                                        {QStringLiteral("TPrice"), QStringLiteral("88")}, {QStringLiteral("CPAmount"), QStringLiteral("2")},
                                        {QStringLiteral("isStop"), 0}},
                                       QStringLiteral("Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel, TName) "
                             "VALUES (:t, 0, '101', '宫保鸡丁', '份', 1, 1, '热菜'), (:t, 0, '102', '麻婆豆腐', '份', 0, 0, '热菜')"),
              {{":t", meal}});
    TFrmBaseSelChuPin form;
    TableVisit v;
    v.billKey = m_bill;
    form.setVisit(v);
    form.show();
    QApplication::processEvents();
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("pcMain"));
    tabs->setCurrentIndex(3);
    auto* meals = form.findChild<core::DataGrid*>(QStringLiteral("grdTaoCan"));
    auto* bom = form.findChild<core::DataGrid*>(QStringLiteral("grdBOM"));
    auto* chosen = form.findChild<core::DataGrid*>(QStringLiteral("grdSel"));
    meals->view()->setCurrentIndex(meals->model()->index(0, 0));
    emit meals->view()->clicked(meals->model()->index(0, 0));
    QCOMPARE(chosen->model()->rowCount(), 1);       // the must-have dish
    QCOMPARE(bom->model()->rowCount(), 1);
    // Too few dishes chosen: nothing added.
    press(&form, QStringLiteral("btnAdd"));
    QVERIFY(form.order()->lines().isEmpty());
    bom->view()->setCurrentIndex(bom->model()->index(0, 0));
    press(&form, QStringLiteral("btnAddSel"));
    QCOMPARE(bom->model()->rowCount(), 0);
    QCOMPARE(chosen->model()->rowCount(), 2);
    chosen->view()->setCurrentIndex(chosen->model()->index(0, 0));
    press(&form, QStringLiteral("btnDelSel"));      // a must-have stays
    QCOMPARE(chosen->model()->rowCount(), 2);
    press(&form, QStringLiteral("btnAdd"));
    QCOMPARE(form.order()->lines().size(), 3);
    QCOMPARE(form.order()->lines()[0].C_Name, QStringLiteral("双人餐[套餐]"));
    QCOMPARE(form.order()->lines()[2].Amount, core::Money::fromInt(1));
    form.orderGrid()->view()->setCurrentIndex(form.orderGrid()->model()->index(1, 0));
    press(&form, QStringLiteral("btnDelete"));
    QCOMPARE(form.order()->lines().size(), 3);
    QVERIFY(m_env->prompter().texts().join(QLatin1Char('|')).contains(QStringLiteral("套餐明细不能删除")));
    form.orderGrid()->view()->setCurrentIndex(form.orderGrid()->model()->index(0, 0));
    press(&form, QStringLiteral("btnDelete"));
    QVERIFY(form.order()->lines().isEmpty());
}

QTEST_MAIN(TstOrderingScreen)
#include "tst_ordering_screen.moc"
