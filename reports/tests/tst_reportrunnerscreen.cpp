/*
 * Drives the report window TFrmRep with simulated clicks and keys against a seeded database and
 * compares the rows, footers, printouts and files that come out. The test slots take an engine
 * name from their data rows, skip engines that are not available, and then call begin(), which
 * builds the environment, the bills, one filter definition and the grid dictionary. Reads run in
 * the background, so after a click that starts one the tests call waitShown() before they look at
 * the result. Modal windows block their caller, so the code that inspects them is queued before
 * the call that opens them. The environment in m_env is shared by a test's steps and dropped after
 * it.
 */
#include "core/logic/DataModule.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UMain.h"
#include "reports/screens/RegisterScreens.h"
#include "reports/screens/ReportChart.h"
#include "reports/screens/ReportReader.h"
#include "reports/screens/UFrmRep.h"
#include "reports/logic/ReportStore.h"
#include "schema/Catalog.h"
#include "reports/tests/SalesFixture.h"
#include "tableservice/screens/TableScreens.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace reports;
using namespace reports_test;
using core::Db;

namespace {

// Lies inside March 2026, the month that begin() makes current, so bills dated with at() fall
// within the default period.
const QDate kDay(2026, 3, 5);
QDateTime at(int h) { return QDateTime(kDay, QTime(h, 0)); }

// Registered under the checkout's tag, so opening a bill from a report ends here. It keeps the
// visit it was handed, which tells the tests which bill was opened.
class VisitRecorder : public core::TFrmBase, public tableservice::TableVisitScreen
{
public:
    // Static because the registered factory creates the form and the tests hold no pointer to it.
    // The list outlives the form, so begin() has to clear it between tests.
    static inline QList<tableservice::TableVisit> visits;
    void setVisit(const tableservice::TableVisit& v) override { visits.append(v); }

protected:
    // The zero timer lets the showing finish before the dialog is accepted from the event loop.
    // Without it a modal call would wait for a user.
    void FormShow() override { QTimer::singleShot(0, this, &QDialog::accept); }
};

bool waitShown(ReportReader* reader)
{
    // Gives false only when the reader is still running after 10 seconds. The comma expression
    // handles events for another 20 ms, so that work queued at the end of the read gets done, and
    // then yields true. A reader that was not started counts as finished at once.
    return QTest::qWaitFor([reader] { return !reader->isRunning(); }, 10000) && (QTest::qWait(20), true);
}

core::ReportDefinition salesReport()
{
    // RID links the report to its S_RepFilter row and FrmName to its dictionary rows in begin(),
    // so these strings must change together. The statement has no WHERE: the period comes from the
    // date field named in sDate, and the order is kept apart in sOrder.
    core::ReportDefinition r;
    r.iTag = QStringLiteral("901");
    r.RID = QStringLiteral("R901");
    r.RName = QStringLiteral("结账单");
    r.FrmName = QStringLiteral("FrmRep901");
    r.SQL0 = QStringLiteral("SELECT BNo, R_ID, GathTotal FROM XFMaster");
    r.sDate = QStringLiteral("GathDate");
    r.sOrder = QStringLiteral("ORDER BY BNo");
    return r;
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data supplies the rows for the test of the
// same name, which therefore runs once per engine row.
class TstReportRunnerScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Valid only between begin() and cleanup(), because it dereferences m_env.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);

private slots:
    // Qt Test calls this after each data row, also when a check has failed, so the next engine
    // starts from a new environment.
    void cleanup() { m_env.reset(); }
    void opensWithoutRunning_data() { testsupport::engineRows(); }
    void opensWithoutRunning();
    void runFilterChartAndBill_data() { testsupport::engineRows(); }
    void runFilterChartAndBill();
    void failingStatementLeavesNoResult_data() { testsupport::engineRows(); }
    void failingStatementLeavesNoResult();
    void footerSumsExactly_data() { testsupport::engineRows(); }
    void footerSumsExactly();
    void printAndExport_data() { testsupport::engineRows(); }
    void printAndExport();
    void runFromTheReportBar_data() { testsupport::engineRows(); }
    void runFromTheReportBar();
};

// Called after the engine check, since it opens the database. The environment has to exist first:
// the registrations, the bills and the dictionary rows all build on it.
void TstReportRunnerScreen::begin(const QString& engine)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1113", "只有管理员才能操作"},
    });
    reports::registerScreens();
    m_env->registerGridScreens();
    // A fixed date makes the default period predictable: 15 March 2026 gives 2026-03-01 to
    // 2026-03-31.
    core::services().mainWindow.today = [] { return QDate(2026, 3, 15); };
    VisitRecorder::visits.clear();
    core::registerFunction(tableservice::kTagCheckout, [] { return new VisitRecorder; });
    // The last figure is what the report reads as GathTotal, so B1 and B2 together give 100.10 +
    // 60.20 = 160.30.
    addBill(db(), {QStringLiteral("B1"), at(11), at(12), 4, "100", "0", "100", "100.10"});
    addBill(db(), {QStringLiteral("B2"), at(18), at(19), 2, "60", "0", "60", "60.20"});
    // Dated one day after the period ends, so it must be absent whenever the date range applies.
    // No amounts are given here; the report bar test, which has no range, counts it as 100.
    addBill(db(), {QStringLiteral("B3"), QDateTime(QDate(2026, 4, 1), QTime(9, 0)), QDateTime(QDate(2026, 4, 1), QTime(10, 0))});
    // One filter field for report R901. The title appears in the description of the conditions,
    // the field name as the control's tooltip, and this DataType yields a line edit.
    db().insertRow(QStringLiteral("S_RepFilter"), {{QStringLiteral("RID"), QStringLiteral("R901")},
                                                   {QStringLiteral("iOrder"), 1},
                                                   {QStringLiteral("FieldName"), QStringLiteral("R_ID")},
                                                   {QStringLiteral("FieldTitle"), QStringLiteral("房台")},
                                                   {QStringLiteral("DataType"), 1},
                                                   {QStringLiteral("iWidth"), 120}});
    // The dictionary describes BNo and GathTotal but not R_ID, although the statement selects it;
    // the tests expect that column to stay hidden.
    core::GridDictRow bno;
    bno.TableName = QStringLiteral("FrmRep901");
    bno.Fileld = QStringLiteral("BNo");
    bno.Caption = QStringLiteral("账单号");
    bno.DataType = 1;
    bno.isShow = true;
    bno.iWidth = 90;
    // Copied after bno is filled in, so the table name, visibility and width carry over and only
    // the differences are set below.
    core::GridDictRow total = bno;
    total.Fileld = QStringLiteral("GathTotal");
    total.Caption = QStringLiteral("金额");
    total.DataType = 2;
    total.isOrder = 1;
    total.isSum = true;
    total.isFoot = true;
    core::saveGridDictRows(db(), {bno, total}, {});
}

// The report bar's runner shows the report maximised over this month and runs nothing
// until asked.
void TstReportRunnerScreen::opensWithoutRunning()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    QVERIFY(core::services().reportRunner);
    QString seen;
    // Queued before the runner is called, because that call blocks in the modal window's own event
    // loop, where this lambda then runs. If another window is active, seen stays empty and the
    // comparison fails.
    QTimer::singleShot(0, [&] {
        auto* rep = qobject_cast<TFrmRep*>(QApplication::activeModalWidget());
        if (!rep)
            return;
        // Joins the state into one string so that a single comparison covers it: title, start,
        // end, result present (0), maximised (1) and the first tab's title.
        seen = rep->windowTitle() + QLatin1Char('|') + rep->BeginDate->date().toString(Qt::ISODate) +
               QLatin1Char('|') + rep->EndDate->date().toString(Qt::ISODate) + QLatin1Char('|') +
               QString::number(rep->hasResult()) + QLatin1Char('|') + QString::number(rep->isMaximized()) +
               QLatin1Char('|') + rep->pcMain->tabText(0);
        // Ends the modal loop, which lets the runner call below return.
        QTest::mouseClick(rep->sbtClose, Qt::LeftButton);
    });
    core::services().reportRunner(nullptr, salesReport());
    QCOMPARE(seen, QStringLiteral("结账单|2026-03-01|2026-03-31|0|1|结账单"));
}

void TstReportRunnerScreen::runFilterChartAndBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmRep rep;
    rep.prepareReport(salesReport());
    rep.show();
    QApplication::processEvents();
    // The range box shows because the report names a date field; the failing report clears sDate
    // and expects it hidden.
    QVERIFY(rep.gbRange->isVisible());
    QCOMPARE(rep.filterControls().size(), 1);
    QCOMPARE(rep.filterControls().first()->toolTip(), QStringLiteral("R_ID"));

    // 查找: the month's bills, the dictionary's columns, the footer summed exactly.
    QTest::mouseClick(rep.sbtFind, Qt::LeftButton);
    QVERIFY(waitShown(rep.reader()));
    // B1 and B2; B3 of 1 April falls outside the period.
    QCOMPARE(rep.result().rows, 2);
    QVERIFY(rep.dbgResult->isColumnVisible(QStringLiteral("BNo")));
    QVERIFY(!rep.dbgResult->isColumnVisible(QStringLiteral("R_ID")));
    // Looks for a part of the text, so both 160.3 and 160.30 would pass.
    QVERIFY2(rep.dbgResult->footerText(QStringLiteral("GathTotal")).contains(QStringLiteral("160.3")),
             qPrintable(rep.dbgResult->footerText(QStringLiteral("GathTotal"))));

    // 按内容查询 with a quote in the text finds nothing and breaks nothing; then a real one.
    auto* room = qobject_cast<QLineEdit*>(rep.filterControls().first());
    testsupport::typeKeys(room, QStringLiteral("x' OR '1'='1"));
    QTest::mouseClick(rep.sbtFilter, Qt::LeftButton);
    QVERIFY(waitShown(rep.reader()));
    QCOMPARE(rep.result().rows, 0);
    room->clear();
    testsupport::typeKeys(room, QStringLiteral("B2"));
    QTest::mouseClick(rep.sbtFilter, Qt::LeftButton);
    QVERIFY(waitShown(rep.reader()));
    QCOMPARE(rep.result().rows, 1);
    QCOMPARE(rep.mmConditions->toPlainText(), QStringLiteral("房台【B2】"));
    // 刷新 reruns the same statement, the filter included.
    room->clear();
    // The box is empty by now. Reading the controls again would bring back two rows, so a single
    // row shows that the statement of the last run was kept.
    QTest::mouseClick(rep.sbtRefresh, Qt::LeftButton);
    QVERIFY(waitShown(rep.reader()));
    QCOMPARE(rep.result().rows, 1);

    // The chart takes its axes from the dictionary.
    rep.pcMain->setCurrentIndex(1);
    QCOMPARE(rep.chart->cbY->currentText(), QStringLiteral("金额"));
    // One point, because the filtered result still holds one row.
    QCOMPARE(rep.chart->points().size(), 1);

    // Enter on a row opens its bill.
    rep.pcMain->setCurrentIndex(0);
    // The key goes to the focused view and acts on the current row, so both are set first. Row 0
    // is B2, the one bill the filter left.
    rep.dbgResult->setCurrentRow(0);
    rep.dbgResult->view()->setFocus();
    QTest::keyClick(rep.dbgResult->view(), Qt::Key_Return);
    QCOMPARE(VisitRecorder::visits.size(), 1);
    QCOMPARE(VisitRecorder::visits.first().BNo, QStringLiteral("B2"));

    // 隐藏/显示查询栏 toggles the filter column.
    QTest::mouseClick(rep.sbtToggle, Qt::LeftButton);
    QVERIFY(!rep.pnlFilter->isVisible());
    QTest::mouseClick(rep.sbtToggle, Qt::LeftButton);
    QVERIFY(rep.pnlFilter->isVisible());
}

void TstReportRunnerScreen::failingStatementLeavesNoResult()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    core::ReportDefinition r = salesReport();
    // The unknown column makes the database refuse the statement when it is run, not when the
    // report is prepared.
    r.SQL0 = QStringLiteral("SELECT NoSuchColumn FROM XFMaster");
    r.sDate.clear();
    // No S_RepFilter row carries this RID, so there are no filter controls and the filter panel
    // stays hidden.
    r.RID = QStringLiteral("none");
    TFrmRep rep;
    rep.prepareReport(r);
    rep.show();
    QApplication::processEvents();
    QVERIFY(!rep.gbRange->isVisible());
    QVERIFY(!rep.pnlFilter->isVisible());
    QTest::mouseClick(rep.sbtFind, Qt::LeftButton);
    // A read that fails also ends, so the wait succeeds here; the failure shows in the missing
    // result and the message.
    QVERIFY(waitShown(rep.reader()));
    QVERIFY(!rep.hasResult());
    QVERIFY2(!m_env->shown().isEmpty(), "the failure is shown");
}

// The footer adds the amounts as money: ten ten-thousandths on a large amount are a
// thousandth exactly, which a sum in floating point misses.
void TstReportRunnerScreen::footerSumsExactly()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Near 400000000000 neighbouring doubles lie about 0.00006 apart, so 0.0001 cannot be added
    // there without rounding.
    addBill(db(), {QStringLiteral("B4"), at(12), at(13), 2, "0", "0", "0", "400000000000"});
    for (int i = 0; i < 10; ++i)
        addBill(db(), {QStringLiteral("C%1").arg(i), at(14), at(15), 1, "0", "0", "0", "0.0001"});
    TFrmRep rep;
    rep.prepareReport(salesReport());
    rep.show();
    QTest::mouseClick(rep.sbtFind, Qt::LeftButton);
    QVERIFY(waitShown(rep.reader()));
    // B1, B2, B4 and the ten C bills. Their sum is 160.30 + 400000000000 + 10 × 0.0001 =
    // 400000000160.301, compared below as the full text.
    QCOMPARE(rep.result().rows, 13);
    QCOMPARE(rep.dbgResult->footerText(QStringLiteral("GathTotal")), QStringLiteral("400000000160.301"));
}

// "打印" previews the summarising grid under the report's name; "导出" writes the classic
// grid with the dictionary's captions.
void TstReportRunnerScreen::printAndExport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmRep rep;
    rep.prepareReport(salesReport());
    rep.show();
    QTest::mouseClick(rep.sbtFind, Qt::LeftButton);
    QVERIFY(waitShown(rep.reader()));

    QTest::mouseClick(rep.sbtPrint, Qt::LeftButton);
    QCOMPARE(m_env->previewed.size(), 1);
    const QStringList printed = m_env->previewed.first().pages.value(0).texts();
    // Contains on a string list matches whole entries, so each of these must be printed as a text
    // of its own. The total is searched in the joined text instead, where it may be part of a
    // longer entry.
    for (const char* text : {"结账单", "账单号", "B1", "B2"})
        QVERIFY2(printed.contains(QString::fromUtf8(text)), text);
    QVERIFY2(printed.join(QLatin1Char(' ')).contains(QStringLiteral("160.3")), qPrintable(printed.join(QLatin1Char(' '))));

    // Queued before the action runs, because the export asks for its file name. The name has no
    // extension, and the file is then expected as sales.txt.
    m_env->prompter().queueFile(m_env->dir() + QStringLiteral("/sales"));
    QAction* text = rep.pmExport->findChild<QAction*>(QStringLiteral("miText"));
    QVERIFY(text);
    text->trigger();
    QFile out(m_env->dir() + QStringLiteral("/sales.txt"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(out.readAll());
    for (const char* part : {"账单号", "金额", "B1", "B2", "60.2"})
        QVERIFY2(exported.contains(QString::fromUtf8(part)), qPrintable(exported));
    QVERIFY(!exported.contains(QStringLiteral("B3")));
}

// The main window's report bar opens the report in the runner, which runs it when asked.
void TstReportRunnerScreen::runFromTheReportBar()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The shell checks the workstation's date against the server's.
    core::services().mainWindow.today = nullptr;
    core::ReportDefinition r = salesReport();
    // The row carries no sDate, so this report runs without a period and B3 is counted too.
    db().insertRow(QStringLiteral("S_Rep"), {{QStringLiteral("iTag"), r.iTag}, {QStringLiteral("RID"), r.RID},
                                             {QStringLiteral("RName"), r.RName}, {QStringLiteral("FrmName"), r.FrmName},
                                             {QStringLiteral("SQL0"), r.SQL0}, {QStringLiteral("sOrder"), r.sOrder},
                                             {QStringLiteral("iClass"), QStringLiteral("营业")}, {QStringLiteral("isShow"), 1},
                                             {QStringLiteral("iVer3"), 1}});
    RefillReportRights(db());

    // A station of the network mode whose catalog the link dialog gives.
    QFile(m_env->dir() + QStringLiteral("/net")).open(QIODevice::WriteOnly);
    // SQLite creates a database file but not its directory, so the path has to exist first.
    QDir(m_env->dir()).mkpath(QStringLiteral("tmp"));
    schema::createTempFile(*Db::openSqlite(m_env->dir() + QStringLiteral("/tmp/Temp.db")));
    // The hook below captures this pointer. The catalog belongs to m_env, which cleanup() releases
    // only after the locals here are gone.
    testsupport::TestCatalog* catalog = &m_env->catalog();
    core::services().showLinkDB = [catalog](core::TDM& dm) {
        dm.DBCon = catalog->openAnother();
        return true;
    };
    core::services().mainWindow.startProgram = [](const QString&) { return true; };
    core::services().mainWindow.login = [](core::TZuzOvoPublic& pub) {
        pub.currentOperator.U_ID = QStringLiteral("1");
        pub.currentOperator.UserID = QStringLiteral("admin");
        pub.currentOperator.UName = QStringLiteral("管理员");
        pub.currentOperator.RType = 1;
        return true;
    };
    // Declared before the main window, which refers to it, and so destroyed after it.
    core::TDM dm;
    core::TFrmMain main(dm);
    QVERIFY(main.FormCreate());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.ShowNavPanel(true);
    main.pcNav->setCurrentIndex(1);
    // An item under a collapsed parent has no visible rectangle, so the tree is expanded and
    // scrolled before the click position is computed.
    main.nbReport->expandAll();
    const auto items = main.nbReport->findItems(QStringLiteral("结账单"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(items.size(), 1);
    main.nbReport->scrollToItem(items.first());

    QString seen;
    // Set up before the click, which does not return until the report window closes.
    testsupport::whenModal([&](QDialog* d) {
        auto* rep = qobject_cast<TFrmRep*>(d);
        if (!rep)
            return;
        QTest::mouseClick(rep->sbtFilter, Qt::LeftButton);
        // On a timeout seen stays empty and the test fails, but the window is still closed, so the
        // click below can return.
        if (waitShown(rep->reader()))
            seen = rep->windowTitle() + QLatin1Char('|') + QString::number(rep->result().rows) + QLatin1Char('|') +
                   rep->dbgResult->footerText(QStringLiteral("GathTotal"));
        QTest::mouseClick(rep->sbtClose, Qt::LeftButton);
    });
    QTest::mouseClick(main.nbReport->viewport(), Qt::LeftButton, {}, main.nbReport->visualItemRect(items.first()).center());
    // Three bills without a date range: 100.10 + 60.20 + 100 = 260.3.
    QCOMPARE(seen, QStringLiteral("结账单|3|260.3"));
    main.terminate();
}

QTEST_MAIN(TstReportRunnerScreen)
#include "tst_reportrunnerscreen.moc"
