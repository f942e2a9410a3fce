/*
 * Drives the costing screen the way a user would: open it through the function registry, click its
 * button, then read both the messages shown and the tables. A run on complete data takes the pork
 * out of stock, marks the bills and closes the form, whereas a run on incomplete data lists the
 * gaps in a modal dialog and leaves the form open. Both tests build an Env first, because its
 * constructor registers the screens that openCosting then creates by tag.
 */
#include "core/logic/Db.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/RegisterScreens.h"
#include "stock/logic/Costing.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseCalCPMertic.h"
#include "stock/screens/UBaseNOFaction.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using namespace stock;
using core::Money;

namespace {

const testsupport::MessageTexts kMessages = {{"1064", "你没有操作此功能的权限！"}};

// A kitchen with its store, pork in it, a dish of pork and its closed bills.
struct Env
{
    // The inserts run from parent to child, as later rows carry keys returned by earlier ones: the
    // store goes into the kitchen, the kitchen into the dish, and dish and pork into the recipe
    // line.
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        core::Db& db = env.db();
        store = db.insertRow("B_Store", {{"S_ID", "01"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        kitchen = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "K1"}, {"DepCName", QStringLiteral("热菜部")},
                                                      {"B_StoreAut_ID", store}}, "Aut_ID");
        pork = db.insertRow("B_ChuPin", {{"C_ID", "M01"}, {"C_Name", QStringLiteral("猪肉")}, {"Unit1", QStringLiteral("斤")},
                                         {"Price", QStringLiteral("13")}}, "Aut_ID");
        dish = db.insertRow("B_ChuPin", {{"C_ID", "0101"}, {"C_Name", QStringLiteral("红烧肉")}, {"Unit1", QStringLiteral("份")},
                                         {"B_DepartMentChuPinAut_ID", kitchen}}, "Aut_ID");
        db.insertRow("B_ChuPinBOM", {{"CAut_ID", dish}, {"B_ChuPinAut_ID", pork}, {"G_ID", "M01"},
                                     {"G_Name", QStringLiteral("猪肉")}, {"G_Unit", QStringLiteral("斤")}, {"Amount", "0.5"}});
        // Three finished bills of two portions at 0.5 斤 a portion use 3 × 2 × 0.5 = 3 斤 of pork.
        // No opening stock is entered, so costing them must leave -3.
        for (int i = 0; i < 3; ++i) {
            const qint64 bill = db.insertRow("XFMaster", {{"BNo", QStringLiteral("XF%1").arg(i)}, {"isFinish", 1}}, "Aut_ID");
            db.insertRow("XFDetail", {{"XFMasterAut_ID", bill}, {"B_ChuPinAut_ID", dish}, {"Unit", QStringLiteral("份")},
                                      {"Amount", 2}});
        }
    }
    // Looks the stock up by goods key alone, which is enough while Env has a single store.
    Money porkStock()
    {
        return Money::fromVariant(env.db().scalar("SELECT Amount1 FROM S_StoreSum WHERE B_GoodsAut_ID = :g", {{":g", pork}}));
    }
    testsupport::ScreenEnvironment env;
    qint64 store = 0, kitchen = 0, pork = 0, dish = 0;
};

TFrmBaseCalCPMertic* openCosting(int mask)
{
    auto* form = qobject_cast<TFrmBaseCalCPMertic*>(core::createFunctionScreen(kTagCosting));
    // Deletion on close turns the caller's QPointer null, which is how the tests notice that the
    // form has closed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setRightsMask(mask);
    form->show();
    return form;
}

// Chooses the export menu's last entry, "导出文本", by keys.
void exportAsText(QToolButton* button)
{
    // The keys are queued before the click, because the click that opens the menu does not return
    // until the menu closes. With no entry selected, Key_Up wraps round to the last one.
    QTimer::singleShot(50, [] {
        QWidget* menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TstCostingScreen : public QObject
{
    Q_OBJECT
private slots:
    void costsToCompletion_data() { testsupport::engineRows(); }
    void costsToCompletion();
    void incompleteDataListed_data() { testsupport::engineRows(); }
    void incompleteDataListed();
};

void TstCostingScreen::costsToCompletion()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    QPointer<TFrmBaseCalCPMertic> form = openCosting(0xffff);
    QCOMPARE(form->windowTitle(), QStringLiteral("核算点菜用料"));
    QCOMPARE(form->lblInfo2->text(), QStringLiteral("可以核算多次，核算过的不会再算！"));
    QCOMPARE(form->pbBills->text(), QStringLiteral("计算进度......0%"));
    QTest::mouseClick(form->btnCal, Qt::LeftButton);
    // The wait keeps the event loop running while the costing works, for at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(e.env.shown().contains(QStringLiteral("核算用料完成！")), 20000);
    QTRY_VERIFY(form.isNull());      // closed once done
    QCOMPARE(e.porkStock(), Money::fromInt(-3));
    QCOMPARE(e.env.db().scalar("SELECT COUNT(*) FROM XFMaster WHERE isCal = 1").toInt(), 3);
}

// Incomplete data: the message, the list of what to fill in (exported as text), nothing
// costed, and the screen stays for another try.
void TstCostingScreen::incompleteDataListed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // Takes the store away from the kitchen, so the dish still has a department but nowhere to
    // draw its pork from.
    e.env.db().exec("UPDATE B_DepartMentChuPin SET B_StoreAut_ID = NULL");
    // The second mask is 0xff7f: only bit 128 is cleared, the right that the list's export needs.
    // Costing itself must behave alike in both passes.
    for (int mask : {0xffff, 0xffff & ~128}) {
        e.env.prompter().clear();
        QPointer<TFrmBaseCalCPMertic> form = openCosting(mask);
        QStringList seen;
        const QString file = e.env.dir() + QStringLiteral("/incomplete");
        // The name is queued without an ending; the checks below expect the export to add ".txt".
        e.env.prompter().queueFile(file);
        // Registered before the click on btnCal, since the modal list holds up that click until
        // the handler closes it. The results are collected in seen and compared afterwards.
        testsupport::whenModal([&](QDialog* d) {
            auto* list = qobject_cast<TFrmBaseNOFaction*>(d);
            QVERIFY(list);
            seen << list->windowTitle() << list->findChild<QTabWidget*>()->tabText(0);
            const core::GridModel* m = list->dgList->model();
            for (int c = 0; c < m->columnCount(); ++c)
                seen << m->headerData(c, Qt::Horizontal).toString();
            for (int c = 0; c < m->columnCount(); ++c)
                seen << m->data(m->index(0, c)).toString();
            exportAsText(list->btnExport);
            QTest::mouseClick(list->btnClose, Qt::LeftButton);
        }, 400);
        QTest::mouseClick(form->btnCal, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 20000);
        // Title and tab come first, then seven headers, then the seven cells of row 0. The empty
        // fields after 热菜部 are the missing store's code and name.
        QCOMPARE(seen.join('|'), QStringLiteral("出品资料不完整资料列表|不完整资料列表|出品编号|出品名称|单位|所属出品部门|"
                                                "仓库编号|仓库名称|原因|0101|红烧肉|份|热菜部|||出品部门没有所属仓库"));
        QVERIFY(e.env.shown().contains(QStringLiteral("出品资料不完整，不可以核算用料，请先把资料填写完整！")));
        if (mask & 128) {
            QFile out(file + QStringLiteral(".txt"));
            QVERIFY(out.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(out.readAll()).contains(QStringLiteral("红烧肉")));
            // Removed so that the pass without the right can check that no such file exists.
            out.remove();
        } else {
            QVERIFY(e.env.shown().contains(QStringLiteral("你没有操作此功能的权限！")));
            QVERIFY(!QFile::exists(file + QStringLiteral(".txt")));
        }
        QVERIFY(!form.isNull() && form->isVisible() && form->btnCal->isEnabled());
        QCOMPARE(e.env.db().scalar("SELECT COUNT(*) FROM tmpBOMStore").toInt(), 0);
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        QTRY_VERIFY(form.isNull());
    }
}

QTEST_MAIN(TstCostingScreen)
#include "tst_costingscreen.moc"
