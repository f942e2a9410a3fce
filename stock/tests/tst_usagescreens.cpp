/*
 * Drives the three usage report windows the way a user does: they are opened by function tag, then
 * worked with clicks on tree nodes and tabs, typed codes and button presses. Each test builds an
 * Env first, which prepares the database, registers the screens and records previews, and adds any
 * further rows or a main frame before opening its report. The grids are then read back as
 * displayed, and printed documents are turned into text to see which page they came from. The dish
 * and department reports load in the background and must be waited for; the analysis report is
 * ready as soon as the click returns.
 */
#include "core/logic/Db.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UFunctions.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseStoreChuPinAnalyse.h"
#include "stock/screens/UBaseStoreChuPinBOM.h"
#include "stock/screens/UBaseStoreChuPinDepartmentBOM.h"
#include "stock/tests/UsageFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace stock;
using testsupport::press;
using testsupport::typeKeys;
using usagetest::kDay;
using usagetest::UsageFixture;

namespace {

// Holds all that one test needs and takes it down in a fixed order. The preview callback captures
// this, so the object has to stay where it was built.
struct Env
{
    explicit Env(const QString& engine) : env(engine, {{"1064", "你没有操作此功能的权限！"}}), fixture(env.db())
    {
        // The screens must be registered before a test calls OpenFunction, which finds them by
        // tag.
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        // The program's services replace the environment's recorder of previews.
        core::services().previewDocument = [this](QWidget*, const core::DisplayDocument& d) { env.previewed << d; };
        // Costs in the reports follow this price, not the 13 at which pork was costed.
        fixture.reprice(fixture.pork, "15");
    }
    // A report a failed check left open goes before the catalog it reads.
    ~Env()
    {
        // A failed check returns from the test at once, so a report may still be open here
        // whichever test was running.
        for (int tag : {kTagDishUsage, kTagDepartmentUsage, kTagUsageAnalysis})
            if (core::TFrmBase* open = core::openChildWindow(tag))
                open->close();
        // Closing a window just posts its deletion. Delivering these events now destroys the form
        // while the database member still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The dispatcher holds a plain pointer to the frame, so it is cleared before the member is
        // destroyed.
        if (frame)
            core::setDispatchFrame(nullptr);
    }
    // Child windows open in a main window's frame from here on.
    QMdiArea* useFrame()
    {
        // The frame must exist before a report is opened; windows opened earlier are not moved
        // into it.
        frame = std::make_unique<QMdiArea>();
        frame->resize(1200, 800);
        frame->show();
        core::setDispatchFrame(frame.get());
        return frame.get();
    }
    // Members are destroyed in reverse order: the frame with its child windows first, then the
    // fixture, and last the environment that owns the database.
    testsupport::ScreenEnvironment env;
    UsageFixture fixture;
    std::unique_ptr<QMdiArea> frame;
};

// Opens a report through the dispatcher, as the menu does, for the dates of the fixture.
template <class Form>
Form* openReport(int tag)
{
    core::OpenFunction(tag);
    // The result is null if no window opened or it is of another class, so callers check it before
    // use.
    auto* form = qobject_cast<Form*>(core::openChildWindow(tag));
    if (!form)
        return nullptr;
    QApplication::processEvents();
    // The window opens on the server's current date, where the fixture has no sales, so both dates
    // are moved to kDay. Nothing is loaded yet.
    form->dtpBegin->setDate(kDay);
    form->dtpEnd->setDate(kDay);
    return form;
}

// The usage reports read in the background.
#define WAIT_LOADED(form) QTRY_VERIFY((form)->isLoaded() && !(form)->isLoading())

void clickNode(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // The text must name exactly one node. On failure the macro leaves this helper, not the
    // calling test, which goes on with the node unclicked.
    QVERIFY2(found.size() == 1, qPrintable(text));
    // An item inside a collapsed branch or scrolled out of view has no usable rectangle to click,
    // so the tree is opened and scrolled first.
    tree->expandAll();
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
}

void showPage(QTabWidget* tabs, int page)
{
    // The click goes to the tab bar, so the page changes through the same signals as for a user.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
    QCOMPARE(tabs->currentIndex(), page);
}

QStringList shown(core::DataGrid* grid, const char* field)
{
    QStringList out;
    core::GridModel* m = grid->model();
    // shownRow() turns a position on screen into a row of the model, so the list follows the
    // current filter and order.
    for (int i = 0; i < m->shownRows(); ++i)
        out << m->value(m->shownRow(i), QString::fromLatin1(field)).toString();
    return out;
}

QString footer(core::DataGrid* grid, const char* field)
{
    // The footer works by column number, so the field name is looked up first. The text comes back
    // formatted, such as ￥36.00.
    return grid->model()->footerText(grid->logicalColumn(QString::fromLatin1(field)));
}

} // namespace

class TstUsageScreens : public QObject
{
    Q_OBJECT

private slots:
    void dishUsageReport_data() { testsupport::engineRows(); }
    void dishUsageReport();
    void departmentUsageReport_data() { testsupport::engineRows(); }
    void departmentUsageReport();
    void analysisReport_data() { testsupport::engineRows(); }
    void analysisReport();
};

// 9005 from the menu: one window, today's dates, a category clicked before anything is
// loaded, 查询 by the code's beginning, the page shown printed, rights on print and export,
// Esc closing and freeing it.
void TstUsageScreens::dishUsageReport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::OpenFunction(kTagDishUsage);
    // A QPointer turns null when the form is destroyed, which the end of this test relies on.
    QPointer<TFrmBaseStoreChuPinBOM> form = qobject_cast<TFrmBaseStoreChuPinBOM*>(core::openChildWindow(kTagDishUsage));
    QVERIFY(form);
    // The default dates are compared before openReport() below overwrites them.
    QCOMPARE(form->dtpBegin->date(), e.env.db().serverNow().date());
    QCOMPARE(form->dtpEnd->date(), form->dtpBegin->date());
    // Besides proving that no second window opens, this call sets the dates to kDay, which the
    // load below needs.
    QCOMPARE(openReport<TFrmBaseStoreChuPinBOM>(kTagDishUsage), form.data());   // the one window again
    QCOMPARE(form->windowTitle(), QStringLiteral("出品用料报表"));

    // 热菜 holds 回锅肉 and, through 川菜, 宫保鸡丁.
    QVERIFY(!form->isLoaded());
    // With nothing loaded yet, the click itself starts the load, and the node's filter must hold
    // once the rows arrive.
    clickNode(form->tvType, QStringLiteral("[01]热菜"));
    WAIT_LOADED(form);
    QCOMPARE(shown(form->gridSum, "CC_Name"), (QStringList{"宫保鸡丁", "宫保鸡丁", "回锅肉"}));
    // Four sale lines of 宫保鸡丁, two sales with two materials each, and one of 回锅肉.
    QCOMPARE(shown(form->gridDetail, "CC_Name").size(), 5);
    QCOMPARE(footer(form->gridSum, "CTotal"), QStringLiteral("￥36.00"));   // 13.5 + 15 + 7.5 at today's prices
    // The footer adds the rows as shown, so 宫保鸡丁 counts once per material: 3 + 3 + 1.
    QCOMPARE(footer(form->gridSum, "CAmount"), QStringLiteral("7"));
    // No wait is needed here: once loaded, a node click just filters the rows at hand.
    clickNode(form->tvType, QStringLiteral("全部"));
    QCOMPARE(shown(form->gridSum, "CC_Name"), (QStringList{"拍黄瓜", "宫保鸡丁", "宫保鸡丁", "回锅肉", ""}));
    QCOMPARE(shown(form->gridDetail, "CC_ID").last(), QString());   // no dish name, no code in the detail

    form->edtCode->setFocus();
    typeKeys(form->edtCode, QStringLiteral("C0"));
    // The code takes effect through a new read, which has to be waited for. C0 leaves out C_9, so
    // the nameless row is gone from here on.
    press(form, QStringLiteral("sbtFind"));
    WAIT_LOADED(form);
    QCOMPARE(shown(form->gridSum, "CC_ID"), (QStringList{"C03", "C01", "C01", "C02"}));
    clickNode(form->tvType, QStringLiteral("[02]凉菜"));
    QCOMPARE(shown(form->gridSum, "CC_Name"), QStringList{"拍黄瓜"});
    QCOMPARE(shown(form->gridDetail, "G_ID"), QStringList{"M02"});
    // The node filter is lifted again so that the print and the export below cover all dishes
    // found.
    clickNode(form->tvType, QStringLiteral("全部"));

    // The summary page prints the summary, the detail page the detail.
    press(form, QStringLiteral("sbtPrint"));
    QCOMPARE(e.env.previewed.size(), 1);
    const QString summaryText = testsupport::pdfText(e.env.previewed.last());
    QVERIFY2(summaryText.count(QStringLiteral("出品用料报表")) >= 2, qPrintable(summaryText));   // title and page header
    // 开单时间 heads a column of the detail alone, so its absence shows that the summary was printed.
    QVERIFY2(summaryText.contains(QStringLiteral("拍黄瓜")) && !summaryText.contains(QStringLiteral("开单时间")),
             qPrintable(summaryText));
    showPage(form->pcMain, 1);
    press(form, QStringLiteral("sbtPrint"));
    QCOMPARE(e.env.previewed.size(), 2);
    const QString detailText = testsupport::pdfText(e.env.previewed.last());
    QVERIFY2(detailText.contains(QStringLiteral("开单时间")) && detailText.contains(QStringLiteral("19:30:00")),
             qPrintable(detailText));
    // 导出 writes the detail, whichever page is shown: no dish code on the row without a name.
    showPage(form->pcMain, 0);
    // The file name is queued before the export asks for it. It has no extension; the export adds
    // .txt for this format.
    e.env.prompter().queueFile(e.env.dir() + QStringLiteral("/usage"));
    form->exportClick(1);
    QFile exported(e.env.dir() + QStringLiteral("/usage.txt"));
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    QVERIFY2(bytes.contains("M02") && bytes.contains("C03") && !bytes.contains("C_9"), bytes.constData());

    // Only these two rights are removed. Each refused action must give one message and stop before
    // a preview or a file prompt, so the earlier counts stay at 2 and 1.
    form->setRightsMask(form->rightsMask() & ~(core::kRightPrint | core::kRightExport));
    press(form, QStringLiteral("sbtPrint"));
    form->exportClick(5);
    QCOMPARE(e.env.previewed.size(), 2);
    QCOMPARE(e.env.prompter().texts(), (QStringList{"你没有操作此功能的权限！", "你没有操作此功能的权限！"}));
    QCOMPARE(e.env.filesAsked().size(), 1);   // the export above

    // The key is sent to the grid inside the form, so it has to find its way from there to the
    // form.
    QTest::keyClick(form->gridSum->view(), Qt::Key_Escape);
    // The form is deleted later, from the event loop, so the check is repeated until the pointer
    // clears.
    QTRY_VERIFY(form.isNull());
    QVERIFY(!core::openChildWindow(kTagDishUsage));
}

// 9006 in the main window's frame, maximised: kitchen departments by the name after the
// code; print and export take the summary whichever page is shown; nothing prints before a
// load.
void TstUsageScreens::departmentUsageReport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    // This comes before the report is opened, or the form would have no QMdiSubWindow as its
    // parent.
    e.useFrame();
    auto* form = openReport<TFrmBaseStoreChuPinDepartmentBOM>(kTagDepartmentUsage);
    QVERIFY(form);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QVERIFY(sub);
    QTRY_VERIFY(sub->isMaximized());
    QCOMPARE(form->windowTitle(), QStringLiteral("出品部门用料情况"));
    // openReport() sets the dates without loading, so there is nothing to print at this point.
    press(form, QStringLiteral("sbtPrint"));
    QVERIFY(e.env.previewed.isEmpty());

    press(form, QStringLiteral("sbtRefresh"));
    WAIT_LOADED(form);
    QCOMPARE(shown(form->gridSum, "DepCName"), (QStringList{"凉菜部", "热菜部", "热菜部", "热菜部", "凉菜部"}));
    clickNode(form->tvType, QStringLiteral("[02]凉菜部"));
    // Unlike the dish report, this one keeps the code C_9 on the row without a name, in the
    // summary and in the detail.
    QCOMPARE(shown(form->gridSum, "CC_ID"), (QStringList{"C03", "C_9"}));
    QCOMPARE(shown(form->gridDetail, "CC_ID"), (QStringList{"C03", "C_9"}));
    // 0.1 of chicken for 拍黄瓜 and 0.2 of pork on the nameless row.
    QCOMPARE(footer(form->gridDetail, "GAmount"), QStringLiteral("0.3"));

    // The detail page is brought to the front so that a print without its 开单时间 column proves the
    // summary was taken.
    showPage(form->pcMain, 1);
    press(form, QStringLiteral("sbtPrint"));
    QCOMPARE(e.env.previewed.size(), 1);
    const QString text = testsupport::pdfText(e.env.previewed.last());
    QVERIFY2(text.contains(QStringLiteral("凉菜部")) && !text.contains(QStringLiteral("开单时间")), qPrintable(text));
    QCOMPARE(form->exportedGrid(), form->gridSum);
    press(form, QStringLiteral("sbtClose"));
}

// 9007: a department clicked before loading, the goods code typed filtering with it, and the
// stock pages; print takes the page shown.
void TstUsageScreens::analysisReport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    UsageFixture& f = e.fixture;
    core::Db& db = e.env.db();
    // The requisitions, limits and stock are all written before the form opens, because its first
    // click reads them.
    f.document("R1", 10, f.hot, QDateTime(kDay, QTime(8, 0)), f.pork, "M01", "3");
    f.document("R2", 10, f.hot, QDateTime(kDay, QTime(8, 0)), f.chicken, "M02", "2");
    f.document("R3", 10, f.cold, QDateTime(kDay, QTime(8, 0)), f.chicken, "M02", "1");
    // There is no WHERE, so every material gets the same limits: below 5 is short, above 8 is
    // excess.
    db.exec(QStringLiteral("UPDATE B_ChuPin SET MinStoreSum = 5, MaxStoreSum = 8"));
    // Pork at 2 falls 5 − 2 = 3 short, while chicken at 9 exceeds 8. One row each on the two stock
    // pages shows that neither material strays onto the other.
    db.insertRow("S_StoreSum", {{"B_StoreAut_ID", f.store}, {"S_ID", "02"}, {"B_GoodsAut_ID", f.pork}, {"Amount1", 2}});
    db.insertRow("S_StoreSum", {{"B_StoreAut_ID", f.store}, {"S_ID", "02"}, {"B_GoodsAut_ID", f.chicken}, {"Amount1", 9}});

    auto* form = openReport<TFrmBaseStoreChuPinAnalyse>(kTagUsageAnalysis);
    QVERIFY(form);
    clickNode(form->tvType, QStringLiteral("[01]热菜部"));
    // Checked without waiting: this report reads its rows within the click.
    QVERIFY(form->isLoaded());
    QCOMPARE(shown(form->gridUse, "BG_ID"), (QStringList{"M01", "M02"}));
    QCOMPARE(shown(form->gridUse, "SAmount"), (QStringList{"1.6", "1.25"}));   // 3 − 1.4, 2 − 0.75
    form->edtGoodsCode->setFocus();
    // Typing filters at once, with no search button, and the department chosen before still
    // applies; otherwise the row of 凉菜部 would show too.
    typeKeys(form->edtGoodsCode, QStringLiteral("M02"));
    QCOMPARE(shown(form->gridUse, "SAmount"), QStringList{"1.25"});
    clickNode(form->tvType, QStringLiteral("全部"));
    QCOMPARE(shown(form->gridUse, "DepCName"), (QStringList{"凉菜部", "热菜部"}));
    // The typed M02 survives the change of node, so the sum is 1 + 2 of chicken, without the 3 of
    // pork.
    QCOMPARE(footer(form->gridUse, "BAmount"), QStringLiteral("3"));

    QCOMPARE(shown(form->gridShort, "C_ID"), QStringList{"M01"});
    QCOMPARE(shown(form->gridShort, "Amount"), QStringList{"3"});
    QCOMPARE(shown(form->gridExcess, "C_ID"), QStringList{"M02"});
    // Page 2 holds the excess grid, so the print must carry its 溢出量 column and the chicken row.
    showPage(form->pcMain, 2);
    press(form, QStringLiteral("sbtPrint"));
    QCOMPARE(e.env.previewed.size(), 1);
    const QString text = testsupport::pdfText(e.env.previewed.last());
    QVERIFY2(text.contains(QStringLiteral("溢出量")) && text.contains(QStringLiteral("鸡肉")), qPrintable(text));
    press(form, QStringLiteral("sbtClose"));
}

// These tests need real widgets, so this main creates a full application object.
QTEST_MAIN(TstUsageScreens)
#include "tst_usagescreens.moc"
