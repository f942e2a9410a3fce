/*
 * Tests the report centre pages, the fixed reports embedded in them, the settings dialog and the
 * background reader, using real key presses and clicks on seeded bills. begin() creates the
 * environment, the period and three bills, one of them void, and openPage() then shows a page with
 * a given rights mask. Opening a page already starts a read, so the tests wait for its reader
 * before checking rows, while filtering works on rows already read and is checked at once.
 * Messages and print previews pile up in the environment, so later checks count on top of earlier
 * ones.
 */
#include "core/logic/BackgroundQuery.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/QueryProgress.h"
#include "reports/screens/RegisterScreens.h"
#include "reports/screens/ReportChart.h"
#include "reports/screens/ReportReader.h"
#include "reports/screens/UBaseRepCenter.h"
#include "reports/screens/UBaseRepCenterSet.h"
#include "reports/screens/UBaseRepTmpFrm.h"
#include "reports/tests/SalesFixture.h"
#include "tableservice/screens/TableScreens.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace reports;
using namespace reports_test;
using core::Db;

namespace {

// Day of the seeded bills, the fifth day of the period set in begin(); row 4 of the daily report
// depends on it.
const QDate kDay(2026, 3, 5);
QDateTime at(int h, int min = 0) { return QDateTime(kDay, QTime(h, min)); }

// Stands for the checkout: notes the bill it was handed and closes at once.
class VisitRecorder : public core::TFrmBase, public tableservice::TableVisitScreen
{
public:
    // Shared by the instances that the registered factory creates, and cleared in begin() so that
    // counts start at zero.
    static inline QList<tableservice::TableVisit> visits;
    void setVisit(const tableservice::TableVisit& v) override { visits.append(v); }

protected:
    // Accepts from the event loop once showing is done, so a caller that opened the form modally
    // gets control back.
    void FormShow() override { QTimer::singleShot(0, this, &QDialog::accept); }
};

// Waits for a report's background read to be shown.
bool waitShown(ReportReader* reader)
{
    // Waits up to 10 seconds for the reader to stop, then lets events run for 20 ms more so the
    // rows can reach the grid. The result is false only on a timeout.
    return QTest::qWaitFor([reader] { return !reader->isRunning(); }, 10000) && (QTest::qWait(20), true);
}

QTreeWidgetItem* itemNamed(QTreeWidget* tree, const QString& name)
{
    // Searches nested levels too and takes the first exact match; null means the name is not in
    // the tree, which the renaming test relies on.
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Scrolls first, because the rectangle is in viewport coordinates and changes with scrolling.
    // The item must not be null, and the click goes to the viewport, which receives a tree's mouse
    // events.
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// The page under test is a local of each slot, so it is destroyed before cleanup() drops the
// environment whose database it uses.
class TstReportScreens : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    std::unique_ptr<TFrmBaseRepCenter> openPage(int mask);

private slots:
    void cleanup() { m_env.reset(); }
    void queryReportPage_data() { testsupport::engineRows(); }
    void queryReportPage();
    void rightsAndDrillDown_data() { testsupport::engineRows(); }
    void rightsAndDrillDown();
    void fixedReportsEmbedded_data() { testsupport::engineRows(); }
    void fixedReportsEmbedded();
    void settingsNeedAnAdministrator_data() { testsupport::engineRows(); }
    void settingsNeedAnAdministrator();
    void cancelAndRestart_data() { testsupport::engineRows(); }
    void cancelAndRestart();
};

// Has to come before openPage(), because the page takes its period and its report tree from what
// is prepared here. The texts are the messages that the tests later compare word for word.
void TstReportScreens::begin(const QString& engine)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1064", "你没有操作此功能的权限！"},
        {"1082", "开始日期不能大于结束日期"},
        {"1113", "只有管理员才能操作"},
        {"1031", "确定要删除当前记录吗？"},
    });
    m_env->registerGridScreens();
    VisitRecorder::visits.clear();
    core::registerFunction(tableservice::kTagCheckout, [] { return new VisitRecorder; });
    // The month of March: the daily report yields 31 rows from it.
    m_env->pub().option.BeginDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    m_env->pub().option.EndDate = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
    addBill(db(), {QStringLiteral("B1"), at(11), at(12), 4, "100", "0", "100", "100"});
    addBill(db(), {QStringLiteral("B2"), at(18), at(19), 2, "60", "0", "60", "60"});
    // The void bill shares B2's hours, so it would show up in the counts if a report failed to
    // leave it out.
    BillSeed voided{QStringLiteral("B3"), at(18), at(19)};
    voided.kType = 1;
    addBill(db(), voided);
    // The room names give the filter test something to tell the bills apart: "lot" finds Lotus,
    // "pine" finds Pine.
    db().exec(QStringLiteral("UPDATE XFMaster SET R_Name = 'Lotus', GathName = '管理员' WHERE BNo = 'B1'"));
    db().exec(QStringLiteral("UPDATE XFMaster SET R_Name = 'Pine', GathName = '管理员' WHERE BNo = 'B2'"));
}

// The tag and the rights are set before the page is shown, since showing it already opens the
// first report. The caller owns the page and has to wait for its reader.
std::unique_ptr<TFrmBaseRepCenter> TstReportScreens::openPage(int mask)
{
    auto page = std::make_unique<TFrmBaseRepCenterOpen>();
    page->setFunctionTag(4102);
    page->setRightsMask(mask);
    page->resize(1100, 700);
    page->show();
    QApplication::processEvents();
    return page;
}

// The first report of the branch opens with the page; F5 runs it over the period, F9
// filters the rows read with the panel's values, the chart follows, the grid prints with
// the period and the filter.
void TstReportScreens::queryReportPage()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // 4095 has the twelve lowest bits set, so printing is allowed here; the mask 2 used elsewhere
    // refuses it.
    auto page = openPage(4095);
    QVERIFY(waitShown(page->reader()));
    QCOMPARE(page->currentReport().ID, QStringLiteral("0201"));
    QVERIFY(page->pnlDate->isVisible());
    QVERIFY(page->sbtDetail->isVisible());
    // Hidden because isInit was not set; the settings test sets it before opening the page and
    // finds the button visible.
    QVERIFY(!page->sbtSetup->isVisible());
    QCOMPARE(page->shownRows().rows, 2);     // the void bill is left out

    // A period holding nothing: the grid empties.
    page->Date1->setDate(QDate(2026, 3, 6));
    QTest::keyClick(page.get(), Qt::Key_F5);
    QVERIFY(waitShown(page->reader()));
    QCOMPARE(page->shownRows().rows, 0);
    page->Date1->setDate(QDate(2026, 3, 1));
    QTest::mouseClick(page->sbtRefresh, Qt::LeftButton);
    QVERIFY(waitShown(page->reader()));
    QCOMPARE(page->shownRows().rows, 2);

    auto* room = page->pnlQuery->findChild<QLineEdit*>(QStringLiteral("qp0"));
    QVERIFY(room);
    // Matches Lotus although the case differs. No wait follows F9, because the filter works on the
    // rows already in memory.
    testsupport::typeKeys(room, QStringLiteral("lot"));
    QTest::keyClick(page.get(), Qt::Key_F9);
    QCOMPARE(page->shownRows().rows, 1);
    QCOMPARE(billNumberAt(page->shownRows(), 0), QStringLiteral("B1"));
    QCOMPARE(page->filterDescription(), QStringLiteral(" 房台【lot】 "));
    room->clear();
    // The quotes have to be taken as plain text, which no room name contains. If they took part in
    // the condition, rows would match.
    testsupport::typeKeys(room, QStringLiteral("x' OR '1'='1"));
    testsupport::press(page->pnlQuery, QStringLiteral("sbtFind"));
    QCOMPARE(page->shownRows().rows, 0);
    // An empty field drops the condition, and both rows return without a new read.
    room->clear();
    testsupport::press(page->pnlQuery, QStringLiteral("sbtFind"));
    QCOMPARE(page->shownRows().rows, 2);

    // The chart takes the dictionary's axis fields.
    page->pcReport->setCurrentIndex(1);
    QCOMPARE(page->chart->cbY->currentText(), QStringLiteral("应收金额"));
    QCOMPARE(page->chart->points().size(), 2);
    QTest::mouseClick(page->chart->rbPie, Qt::LeftButton);
    QCOMPARE(page->chart->seriesKind(), QStringLiteral("pie"));

    // Sorting by a title, twice: ascending, then descending.
    page->pcReport->setCurrentIndex(0);
    const int col = page->dbgReport->logicalColumn(QStringLiteral("BNo"));
    auto* header = page->dbgReport->view()->horizontalHeader();
    // The middle of the title in viewport coordinates, which take horizontal scrolling into
    // account. A click near the edge could grab the resize handle instead.
    const QPoint title(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    // Read through the view's model, which reflects the sorted order.
    QCOMPARE(page->dbgReport->view()->model()->index(0, col).data().toString(), QStringLiteral("B1"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(page->dbgReport->view()->model()->index(0, col).data().toString(), QStringLiteral("B2"));

    // The field was left empty above, so the filter is exactly "pine". The printout must carry
    // this condition along with the period.
    testsupport::typeKeys(room, QStringLiteral("pine"));
    QTest::keyClick(page.get(), Qt::Key_F9);
    QTest::mouseClick(page->sbtPrint, Qt::LeftButton);
    QCOMPARE(m_env->previewed.size(), 1);
    const QString printed = testsupport::pdfText(m_env->previewed.first());
    QVERIFY2(printed.contains(QStringLiteral("账单明细")), qPrintable(printed));
    QVERIFY2(printed.contains(QStringLiteral("过滤条件 房台【pine】")), qPrintable(printed));
    QVERIFY2(printed.contains(QStringLiteral("2026-03-01")), qPrintable(printed));
}

void TstReportScreens::rightsAndDrillDown()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Browse only: neither print nor export.
    auto page = openPage(2);
    QVERIFY(waitShown(page->reader()));
    QTest::mouseClick(page->sbtPrint, Qt::LeftButton);
    // Called directly; the refusal must come from the export itself. Together with the print click
    // that makes two identical messages.
    page->exportClick(5);
    QCOMPARE(m_env->prompter().texts(),
             (QStringList{QStringLiteral("你没有操作此功能的权限！"), QStringLiteral("你没有操作此功能的权限！")}));
    QVERIFY(m_env->previewed.isEmpty());

    // Enter on a row opens its bill in the checkout (the administrator holds the right).
    page->dbgReport->setCurrentRow(0);
    page->dbgReport->view()->setFocus();
    QTest::keyClick(page->dbgReport->view(), Qt::Key_Return);
    QCOMPARE(VisitRecorder::visits.size(), 1);
    QCOMPARE(VisitRecorder::visits.first().BNo, QStringLiteral("B1"));

    // A report without bill numbers opens nothing.
    clickItem(page->tvReport, itemNamed(page->tvReport, QStringLiteral("日营业收入分析")));
    // A fixed report takes the place of the list: its form is embedded and the list panel is
    // hidden.
    QVERIFY(page->embeddedReport());
    QVERIFY(!page->pnlReport->isVisible());
}

void TstReportScreens::fixedReportsEmbedded()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // A branch whose first report is a fixed one shows it at once: the time slots.
    db().exec(QStringLiteral("UPDATE RepCenter SET ID = '0299' WHERE ID = '0201'"));
    auto page = openPage(4095);
    auto* timeSale = qobject_cast<TFrmBaseRepTmpFrmTimeSale*>(page->embeddedReport());
    QVERIFY(timeSale);
    QVERIFY(!page->pnlReport->isVisible());
    QCOMPARE(timeSale->gbCaption->title(), QStringLiteral("时间段营业分析"));
    QVERIFY(waitShown(timeSale->reader()));
    // One row per hour of the day. With slots of six hours below, 24 / 6 = 4 rows remain.
    QCOMPARE(timeSale->result().main.rows, 24);
    timeSale->edtDay->setDate(kDay);
    // Selects the old number so that the typed 6 replaces it rather than being added to it.
    timeSale->edtHours->selectAll();
    QTest::keyClicks(timeSale->edtHours, QStringLiteral("6"));
    QTest::mouseClick(timeSale->sbtQuery, Qt::LeftButton);
    QVERIFY(waitShown(timeSale->reader()));
    QCOMPARE(timeSale->result().main.rows, 4);
    // B1 starts at 11 and belongs to slot 11 / 6 = 1; B2 starts at 18 and belongs to slot 18 / 6 =
    // 3.
    QCOMPARE(cellOf(timeSale->result().main, 1, QStringLiteral("T3")).toString(), QStringLiteral("1"));   // 06–12: B1
    QCOMPARE(cellOf(timeSale->result().main, 3, QStringLiteral("T3")).toString(), QStringLiteral("1"));   // 18–24: B2

    clickItem(page->tvReport, itemNamed(page->tvReport, QStringLiteral("日营业收入分析")));
    auto* form = qobject_cast<TFrmBaseRepTmpFrmDateSale*>(page->embeddedReport());
    QVERIFY(form);
    // Exactly one embedded form remains, so the earlier one has been removed and timeSale must not
    // be used from here on.
    QCOMPARE(page->pnlEmbed->findChildren<TFrmBaseRepTmpFrm*>().size(), 1);
    QVERIFY(waitShown(form->reader()));
    // One row for each day of March. Row 4 is 5 March, where the two bills that are not void give
    // 2.
    QCOMPARE(form->result().main.rows, 31);
    QCOMPARE(cellOf(form->result().main, 4, QStringLiteral("N2")).value<core::Money>(), core::Money::fromInt(2));

    // A start after the end: 1082, the rows shown stay.
    form->Date1->setDate(QDate(2026, 4, 1));
    QTest::mouseClick(form->sbtRefresh, Qt::LeftButton);
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("开始日期不能大于结束日期")});
    QCOMPARE(form->result().main.rows, 31);

    QTest::mouseClick(form->sbtPrint, Qt::LeftButton);
    QCOMPARE(m_env->previewed.size(), 1);
    const QString printed = testsupport::pdfText(m_env->previewed.first());
    QVERIFY2(printed.contains(QStringLiteral("日营业收入分析")), qPrintable(printed));
    QVERIFY2(printed.contains(QStringLiteral("2026-03-31")), qPrintable(printed));

    // Without the print and export bits the embedded report refuses both, as the page does.
    auto limited = std::make_unique<TFrmBaseRepCenterCaiWu>();
    limited->setRightsMask(2);
    limited->show();
    QApplication::processEvents();
    clickItem(limited->tvReport, itemNamed(limited->tvReport, QStringLiteral("销售统计报表")));
    auto* stats = qobject_cast<TFrmBaseRepTmpFrmSaleTJRep*>(limited->embeddedReport());
    QVERIFY(stats);
    QVERIFY(waitShown(stats->reader()));
    QTest::mouseClick(stats->sbtPrint, Qt::LeftButton);
    stats->exportClick(5);
    // The date message from before plus one refusal each for print and export. The preview count
    // stays at the one print made earlier.
    QCOMPARE(m_env->prompter().texts().size(), 3);
    QCOMPARE(m_env->previewed.size(), 1);
    // A click on a grouping runs the report again under that grouping's key.
    QTest::mouseClick(stats->rbType, Qt::LeftButton);
    QVERIFY(waitShown(stats->reader()));
    QCOMPARE(stats->gridKey(), QStringLiteral("SaleTJRepChuPinType"));
    QCOMPARE(stats->result().main.fields.first(), QStringLiteral("TName"));
}

void TstReportScreens::settingsNeedAnAdministrator()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().isInit = true;
    auto page = openPage(4095);
    QVERIFY(page->sbtSetup->isVisible());
    // The button stays visible, so the refusal must come from checking the operator at the click.
    m_env->pub().currentOperator.RType = 2;
    QTest::mouseClick(page->sbtSetup, Qt::LeftButton);
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("只有管理员才能操作")});

    m_env->pub().currentOperator.RType = 1;
    TFrmBaseRepCenterSet dlg;
    dlg.show();
    QApplication::processEvents();
    QVERIFY(dlg.reportRows().size() > 5);
    // Rename the bill list; the page shows the new name after the dialog.
    const int row = [&] {
        // Finds the row by ID rather than by position, so added reports do not matter; -1 means
        // that 0201 is absent.
        for (int i = 0; i < dlg.reportRows().size(); ++i)
            if (dlg.reportRows()[i].ID == QLatin1String("0201"))
                return i;
        return -1;
    }();
    // Selecting the row loads its fields into the editors and its filter definitions into
    // queryRows(), so it has to come before the edits.
    dlg.dbgRep->setCurrentRow(row);
    QCOMPARE(dlg.edtID->text(), QStringLiteral("0201"));
    QCOMPARE(dlg.queryRows().size(), 3);
    dlg.edtRName->clear();
    testsupport::typeKeys(dlg.edtRName, QStringLiteral("账单一览"));
    QTest::mouseClick(dlg.sbtRepSave, Qt::LeftButton);

    // The trial of an UPDATE shows the database's refusal and changes nothing.
    dlg.mmSQL->setPlainText(QStringLiteral("UPDATE XFMaster SET MNum = 99"));
    QTest::mouseClick(dlg.sbtExec, Qt::LeftButton);
    QVERIFY(!dlg.mmMessage->toPlainText().isEmpty());
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE MNum = 99")).toInt(), 0);
    dlg.mmSQL->setPlainText(QStringLiteral("SELECT BNo FROM XFMaster"));
    QTest::mouseClick(dlg.sbtExec, Qt::LeftButton);
    QVERIFY(dlg.mmMessage->toPlainText().isEmpty());
    // The trial runs the statement as typed, so the void bill is counted as well and three rows
    // appear.
    QCOMPARE(dlg.dbgTrial->model()->rowCount(), 3);
    dlg.close();

    // The page built its tree before the rename and the dialog was opened separately, so the tree
    // is reloaded by hand.
    page->LoadReportTree();
    QVERIFY(itemNamed(page->tvReport, QStringLiteral("账单一览")));
    QVERIFY(!itemNamed(page->tvReport, QStringLiteral("账单明细")));
}

// A long read is cancelled inside the database and shows nothing; a new run replaces one
// still running, and only its rows arrive.
void TstReportScreens::cancelAndRestart()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Counts through 500 million recursive steps, long enough to be still running when the test
    // cancels or replaces it.
    const core::Statement slow{QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 500000000) "
                                              "SELECT COUNT(*) AS n FROM r"), {}};
    const core::Statement quick{QStringLiteral("SELECT BNo FROM XFMaster ORDER BY BNo"), {}};
    QWidget over;
    over.resize(400, 300);
    over.show();
    // Declared after the widget it works over, so it is destroyed first.
    ReportReader reader(db(), &over);
    // One entry per finished run, holding one set of rows per statement.
    QList<QList<core::GridRows>> done;
    int stopped = 0;
    connect(&reader, &ReportReader::done, this, [&](const QList<core::GridRows>& r) { done << r; });
    connect(&reader, &ReportReader::stopped, this, [&] { ++stopped; });

    reader.start({slow});
    // Gives the read time to start and the progress display time to appear before the cancel
    // button is clicked.
    QTest::qWait(200);
    QVERIFY(reader.isRunning());
    QTest::mouseClick(reader.progress()->cancelButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return stopped == 1; }, 10000));
    QVERIFY(done.isEmpty());

    reader.start({slow});
    QTest::qWait(100);
    reader.start({quick});
    QVERIFY(QTest::qWaitFor([&] { return !done.isEmpty(); }, 10000));
    // Leaves time for a late result of the replaced run; without this pause a second arrival could
    // go unnoticed by the count.
    QTest::qWait(50);
    QCOMPARE(done.size(), 1);
    // The plain statement does not filter, so the void bill B3 is included.
    QCOMPARE(done.first().first().rows, 3);
}

QTEST_MAIN(TstReportScreens)
#include "tst_reportscreens.moc"
