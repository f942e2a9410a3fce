/*
 * Drives the report design dialog through keys, clicks and button presses, and checks the outcome
 * in its widgets, in the messages shown and in the catalog's tables. A test fetches its engine and
 * calls begin, which builds a new environment, fixes today's date and stores two reports, RA with
 * one filter row and RB with none; the row counts and positions expected later rest on that data.
 * The dialog comes after begin because it loads from the catalog. Messages gather in the
 * environment until shownSince takes them, so a check sees what was shown since the last one.
 */
#include "core/logic/GridDict.h"
#include "core/logic/Procedures.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "reports/logic/ReportRunner.h"
#include "reports/logic/ReportStore.h"
#include "reports/screens/RegisterScreens.h"
#include "reports/screens/ReportReader.h"
#include "reports/screens/UFrmRepDesign.h"
#include "reports/tests/SalesFixture.h"
#include "schema/Catalog.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace reports;
using namespace reports_test;
using core::Db;

namespace {

// The year is fixed to match the today that begin sets, 15 March 2026: at(3, ...) falls in the
// range the dialog starts with, at(4, ...) after it.
QDateTime at(int month, int day, int hour) { return QDateTime(QDate(2026, month, day), QTime(hour, 0)); }

// Stores a report straight in the catalog, past the screen and its checks. The class and the two
// flags are the same for both of begin's reports, so a list filter on 销售 keeps both. isProce is
// not written, so a filter on procedures keeps neither.
void addReport(Db& db, const QString& tag, const QString& rid, const QString& name, const QString& frm, const QString& sql,
               const QString& sDate = {})
{
    db.insertRow(QStringLiteral("S_Rep"), {{QStringLiteral("iTag"), tag},
                                           {QStringLiteral("RID"), rid},
                                           {QStringLiteral("RName"), name},
                                           {QStringLiteral("FrmName"), frm},
                                           {QStringLiteral("SQL0"), sql},
                                           {QStringLiteral("sDate"), sDate},
                                           {QStringLiteral("iClass"), QStringLiteral("销售")},
                                           {QStringLiteral("isShow"), 1},
                                           {QStringLiteral("iVer3"), 1}});
}

// The cell editor the grid has open.
QWidget* openEditor(core::DataGrid* grid)
{
    // Null when the current cell has no editor open, so the tests verify the result before they
    // type into it.
    return grid->view()->indexWidget(grid->view()->currentIndex());
}

// Empties an edit box by keys, on its tab.
void erase(TFrmRepDesign& d, QWidget* box)
{
    // The page is picked by position, and it stays current afterwards. A test that goes on in the
    // report list has to set index 0 again first.
    d.pcMain->setCurrentWidget(d.pcMain->widget(1));
    // Select all, then delete, empties the box whatever its length and wherever the cursor stands.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
}

// Erasing comes first because the typed keys would otherwise join the old text.
void retype(TFrmRepDesign& d, QWidget* box, const QString& text)
{
    erase(d, box);
    testsupport::typeKeys(box, text);
}

// False if the reader still runs after ten seconds; the short circuit then skips the second wait.
// Once the reader has stopped, 20 ms of event loop let events still in the queue reach the screen
// before a test looks at the grid. The comma expression turns that void wait into true.
bool waitShown(ReportReader* reader)
{
    return QTest::qWaitFor([reader] { return !reader->isRunning(); }, 10000) && (QTest::qWait(20), true);
}

} // namespace

// Runs its tests once per engine row. The environment is rebuilt for every run, so no test may
// count on rows or messages that another one left.
class TstReportDesignScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    QStringList m_columnSetups;
    // Valid from begin until cleanup; outside that span m_env is null.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    // Hands over the messages shown so far and clears them, so the next call reports new ones
    // alone. An empty string means that nothing was shown, which is itself checked after saving an
    // unchanged report.
    QString shownSince()
    {
        const QString s = m_env->shown();
        m_env->prompter().clear();
        return s;
    }

private slots:
    // Qt Test calls this after each data row, also after a skipped or failed one. A dialog that is
    // a local of the test function is destroyed by then, so it never outlives the environment it
    // works on. Resetting a null pointer is harmless when a run was skipped before begin.
    void cleanup() { m_env.reset(); }
    // Qt Test pairs a slot with the one of the same name plus _data; the rows made there fill the
    // engine value that the test fetches.
    void opensFromTheShell_data() { testsupport::engineRows(); }
    void opensFromTheShell();
    void saveAsksInOrderAndChecksEveryRow_data() { testsupport::engineRows(); }
    void saveAsksInOrderAndChecksEveryRow();
    void filterRowsFollowTheReport_data() { testsupport::engineRows(); }
    void filterRowsFollowTheReport();
    void previewWithFilterAndLayout_data() { testsupport::engineRows(); }
    void previewWithFilterAndLayout();
    void exportAndImport_data() { testsupport::engineRows(); }
    void exportAndImport();
};

void TstReportDesignScreen::begin(const QString& engine)
{
    // A new environment replaces the old one before anything is registered or stored, since db()
    // reads through it. The texts are given here so that the tests can compare whole messages,
    // such as 保存成功 after a save.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1029", "保存成功"},
        {"1030", "保存失败"},
        {"1113", "只有管理员才能操作"},
    });
    reports::registerScreens();
    m_env->registerGridScreens();
    // The dialog's starting range follows from this date: March 2026, from the 1st to the 31st.
    // With the real date the bills and the expected ranges would drift out of step.
    core::services().mainWindow.today = [] { return QDate(2026, 3, 15); };
    m_columnSetups.clear();
    // The column settings caption every column of the layout they are given and hide the
    // room's.
    core::services().gridColumnEditor = [this](const QString& name) {
        m_columnSetups << name;
        // Field names are compared in lower case because engines differ in how they report them:
        // PostgreSQL folds an unquoted R_ID to r_id. That row gets isShow 0 and the layout's other
        // rows get 1.
        m_env->localDictionary().exec(
            QStringLiteral("UPDATE dit_Grid SET Caption = Fileld, isShow = CASE WHEN lower(Fileld) = 'r_id' THEN 0 ELSE 1 END "
                           "WHERE TableName = :t"),
            {{QStringLiteral(":t"), name}});
        return true;
    };
    // RA is the one report with a date field, GathDate, so a preview of it is cut to the chosen
    // period. Its tag is the lower one, and the tests expect it in row 0, with RB in row 1.
    addReport(db(), QStringLiteral("901"), QStringLiteral("RA"), QStringLiteral("结账单"), QStringLiteral("FrmRepA"),
              QStringLiteral("SELECT BNo, R_ID, GathTotal FROM XFMaster"), QStringLiteral("GathDate"));
    addReport(db(), QStringLiteral("902"), QStringLiteral("RB"), QStringLiteral("房台"), QStringLiteral("FrmRepB"),
              QStringLiteral("SELECT R_ID FROM B_CRoom"));
    // The single filter row belongs to RA. Counts of 1 on RA and 0 on RB are how the tests see
    // that the filter grid follows the current report.
    db().insertRow(QStringLiteral("S_RepFilter"), {{QStringLiteral("RID"), QStringLiteral("RA")},
                                                   {QStringLiteral("iOrder"), 1},
                                                   {QStringLiteral("FieldName"), QStringLiteral("R_ID")},
                                                   {QStringLiteral("FieldTitle"), QStringLiteral("房台")},
                                                   {QStringLiteral("DataType"), 1},
                                                   {QStringLiteral("iWidth"), 100}});
}

// The shell's designer opens modally on the list, over this month.
void TstReportDesignScreen::opensFromTheShell()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    QVERIFY(core::services().reportDesigner);
    QString seen;
    // Queued before the call below, because reportDesigner does not return while the dialog is
    // open. The timer fires inside the dialog's own event loop, reads its state and closes it. If
    // another kind of window is active, seen stays empty and the final comparison fails.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFrmRepDesign*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // One string holds title, tab, range, row count and current report name, so a single
        // comparison after the dialog has closed covers them all.
        seen = d->windowTitle() + QLatin1Char('|') + d->pcMain->tabText(d->pcMain->currentIndex()) + QLatin1Char('|') +
               d->BeginDate->date().toString(Qt::ISODate) + QLatin1Char('|') + d->EndDate->date().toString(Qt::ISODate) +
               QLatin1Char('|') + QString::number(d->reportRows().size()) + QLatin1Char('|') + d->edtRName->text();
        QTest::mouseClick(d->sbtClose, Qt::LeftButton);
    });
    // Blocks until the click on sbtClose ends the modal loop.
    core::services().reportDesigner(nullptr);
    QCOMPARE(seen, QStringLiteral("报表设计|报表列表|2026-03-01|2026-03-31|2|结账单"));
}

void TstReportDesignScreen::saveAsksInOrderAndChecksEveryRow()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmRepDesign d;
    d.show();
    QApplication::processEvents();

    // A new report asks for its fields one by one, in the form's order.
    testsupport::press(&d, QStringLiteral("sbtRepAdd"));
    QCOMPARE(d.pcMain->currentWidget()->objectName(), QStringLiteral("tsContent"));
    // Widgets and values in the same order as the messages in asked; the loop pairs them by index.
    const std::pair<QWidget*, const char*> steps[] = {
        {d.edtTag, "903"}, {d.edtRID, "RC"}, {d.edtRName, "新报表"}, {d.edtFrmName, "FrmRepC"}, {d.mmSQL0, "SELECT 1"},
    };
    const char* asked[] = {"tag不能为空！", "编号不能为空！", "报表名称不能为空！", "窗体名称不能为空！", "SQL内容不能为空！"};
    // Each round saves first and fills the field afterwards. Round 0 has every field blank and is
    // asked for the tag; with 903 typed, round 1 is asked for the code. The last round is asked
    // for the SQL and fills it, so the save after the loop finds no field empty.
    for (int i = 0; i < 5; ++i) {
        testsupport::press(&d, QStringLiteral("sbtSave"));
        QCOMPARE(shownSince(), QString::fromUtf8(asked[i]));
        testsupport::typeKeys(steps[i].first, QString::fromUtf8(steps[i].second));
    }
    d.pcMain->setCurrentIndex(0);
    // Index 2 is the third version box, and the row count below requires iVer3 = 1 in the stored
    // row.
    QTest::keyClick(d.cbVersions.at(2), Qt::Key_Space);
    testsupport::press(&d, QStringLiteral("sbtSave"));
    QCOMPARE(shownSince(), QStringLiteral("保存成功"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Rep WHERE iTag = '903' AND RID = 'RC' AND iVer3 = 1")).toInt(), 1);
    // The new report stands in row 2, behind the two that begin stored.
    QCOMPARE(d.dbgReports->model()->value(2, QStringLiteral("RName")).toString(), QStringLiteral("新报表"));

    // An unchanged report sends nothing, even with another row changed: 房台 loses its
    // name, then the list moves back to 结账单.
    d.pcMain->setCurrentIndex(0);
    // The list needs the focus back after work on the other tab. From the new report in row 2, one
    // Up reaches 房台 and a second one 结账单.
    d.dbgReports->view()->setFocus();
    QTest::keyClick(d.dbgReports->view(), Qt::Key_Up);
    QCOMPARE(d.edtRName->text(), QStringLiteral("房台"));
    erase(d, d.edtRName);
    d.pcMain->setCurrentIndex(0);
    QTest::keyClick(d.dbgReports->view(), Qt::Key_Up);
    QCOMPARE(d.edtRName->text(), QStringLiteral("结账单"));
    testsupport::press(&d, QStringLiteral("sbtSave"));
    QCOMPARE(shownSince(), QString());

    // A change on screen is sent with every pending row, and the bad other row keeps
    // both out.
    retype(d, d.edtTag, QStringLiteral("905"));
    testsupport::press(&d, QStringLiteral("sbtSave"));
    QCOMPARE(shownSince(), QStringLiteral("报表“RB”：报表名称不能为空！"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT iTag FROM S_Rep WHERE RID = 'RA'")).toString(), QStringLiteral("901"));

    // A tag another report holds is refused too.
    retype(d, d.edtTag, QStringLiteral("903"));
    d.pcMain->setCurrentIndex(0);
    d.dbgReports->view()->setFocus();
    QTest::keyClick(d.dbgReports->view(), Qt::Key_Down);
    retype(d, d.edtRName, QStringLiteral("房台二"));
    testsupport::press(&d, QStringLiteral("sbtSave"));
    // Just the beginning is compared: the text after the colon is left open.
    QVERIFY2(shownSince().startsWith(QStringLiteral("tag“903”重复：")), "duplicate tag");

    // 取消 drops the edits; the report list is the catalog's again.
    testsupport::press(&d, QStringLiteral("sbtRepCancel"));
    QCOMPARE(d.reportRows().at(0).text(QStringLiteral("iTag")), QStringLiteral("901"));
    QCOMPARE(d.reportRows().at(1).text(QStringLiteral("RName")), QStringLiteral("房台"));

    // A deleted report goes with the next 保存, its filter rows with it.
    db().exec(QStringLiteral("INSERT INTO S_RepFilter (RID, iOrder, FieldName) VALUES ('RB', 1, 'R_ID')"));
    d.pcMain->setCurrentIndex(0);
    d.dbgReports->view()->setFocus();
    QTest::keyClick(d.dbgReports->view(), Qt::Key_Down);
    QCOMPARE(d.edtRName->text(), QStringLiteral("房台"));
    testsupport::press(&d, QStringLiteral("sbtRepDelete"));
    // The list drops from three rows to two at once, while the catalog is checked after the save.
    QCOMPARE(d.reportRows().size(), 2);
    testsupport::press(&d, QStringLiteral("sbtSave"));
    QCOMPARE(shownSince(), QStringLiteral("保存成功"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Rep WHERE RID = 'RB'")).toInt(), 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_RepFilter WHERE RID = 'RB'")).toInt(), 0);
}

void TstReportDesignScreen::filterRowsFollowTheReport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmRepDesign d;
    d.show();
    QApplication::processEvents();
    QCOMPARE(d.filterRows().size(), 1);

    // A double click copies the report's class into the list filter; procedures only
    // leaves none of these.
    QTableView* list = d.dbgReports->view();
    // The middle of the first cell in row 1, in viewport coordinates, which is why the clicks go
    // to the viewport and not to the view. The plain click makes the row current before the double
    // click.
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(d.edtClass->text(), QStringLiteral("销售"));
    QTest::mouseClick(d.sbtFilter, Qt::LeftButton);
    QCOMPARE(d.dbgReports->model()->shownRows(), 2);
    // Space toggles the box, so the same key further down takes the condition off again. With an
    // empty list there is no current report, and the filter grid is empty too.
    QTest::keyClick(d.cbProce, Qt::Key_Space);
    QTest::mouseClick(d.sbtFilter, Qt::LeftButton);
    QCOMPARE(d.dbgReports->model()->shownRows(), 0);
    QCOMPARE(d.filterRows().size(), 0);
    QTest::keyClick(d.cbProce, Qt::Key_Space);
    // The selection makes the typed text replace 销售. No report has the class 库存, so the list is
    // empty until the box is cleared.
    QTest::keyClick(d.edtClass, Qt::Key_A, Qt::ControlModifier);
    testsupport::typeKeys(d.edtClass, QStringLiteral("库存"));
    QTest::mouseClick(d.sbtFilter, Qt::LeftButton);
    QCOMPARE(d.dbgReports->model()->shownRows(), 0);
    QTest::keyClick(d.edtClass, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d.edtClass, Qt::Key_Delete);
    QTest::mouseClick(d.sbtFilter, Qt::LeftButton);
    QCOMPARE(d.dbgReports->model()->shownRows(), 2);
    list->setFocus();
    // Ctrl+Home goes to the first cell, which makes 结账单 current whatever row was current after
    // filtering.
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(d.edtRName->text(), QStringLiteral("结账单"));
    QCOMPARE(d.filterRows().size(), 1);

    // A new filter row takes the report's code and width 120; moving to another report and
    // back loses it.
    testsupport::press(&d, QStringLiteral("sbtFilterAdd"));
    QCOMPARE(d.filterRows().size(), 2);
    QCOMPARE(d.filterRows().last().text(QStringLiteral("RID")), QStringLiteral("RA"));
    QCOMPARE(d.filterRows().last().values.value(QStringLiteral("iWidth")).toInt(), 120);
    QCOMPARE(d.dbgFilter->model()->value(1, QStringLiteral("iWidth")).toInt(), 120);
    // Adding a row leaves an editor open, and the text typed into it ends up in FieldName. The
    // editor is looked up again for each step because the pointer is good only while that editor
    // exists.
    QVERIFY(openEditor(d.dbgFilter));
    testsupport::typeKeys(openEditor(d.dbgFilter), QStringLiteral("BNo"));
    QTest::keyClick(openEditor(d.dbgFilter), Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(d.filterRows().last().text(QStringLiteral("FieldName")), QStringLiteral("BNo"));
    // The new row was not saved. RA counts two rows, RB none, and back on RA it is one again, the
    // stored one.
    d.pcMain->setCurrentIndex(0);
    d.dbgReports->view()->setFocus();
    QTest::keyClick(d.dbgReports->view(), Qt::Key_Down);
    QCOMPARE(d.filterRows().size(), 0);
    QTest::keyClick(d.dbgReports->view(), Qt::Key_Up);
    QCOMPARE(d.filterRows().size(), 1);

    // Saved, the new row is the catalog's; a report's new code takes its filter rows.
    testsupport::press(&d, QStringLiteral("sbtFilterAdd"));
    QVERIFY(openEditor(d.dbgFilter));
    testsupport::typeKeys(openEditor(d.dbgFilter), QStringLiteral("BNo"));
    QTest::keyClick(openEditor(d.dbgFilter), Qt::Key_Return);
    testsupport::press(&d, QStringLiteral("sbtFilterSave"));
    QCOMPARE(shownSince(), QStringLiteral("保存成功"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT iWidth FROM S_RepFilter WHERE FieldName = 'BNo' AND RID = 'RA'")).toInt(), 120);
    // Both filter rows, begin's and the new one, have to be found under RZ in the catalog and in
    // the grid; otherwise they would stay behind under a code no report has.
    retype(d, d.edtRID, QStringLiteral("RZ"));
    testsupport::press(&d, QStringLiteral("sbtSave"));
    QCOMPARE(shownSince(), QStringLiteral("保存成功"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_RepFilter WHERE RID = 'RZ'")).toInt(), 2);
    QCOMPARE(d.filterRows().size(), 2);
    QCOMPARE(d.filterRows().first().text(QStringLiteral("RID")), QStringLiteral("RZ"));
}

void TstReportDesignScreen::previewWithFilterAndLayout()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // B1 lies inside March, B3 on 1 April outside it. The expected total of 2 is B1 and B2.
    addBill(db(), {QStringLiteral("B1"), at(3, 5, 11), at(3, 5, 12), 4, "100", "0", "100", "100.10"});
    // Paid late on the last day of the range: a preview takes whole days.
    addBill(db(), {QStringLiteral("B2"), at(3, 31, 22), at(3, 31, 23), 2, "60", "0", "60", "60.20"});
    addBill(db(), {QStringLiteral("B3"), at(4, 1, 9), at(4, 1, 10)});
    TFrmRepDesign d;
    d.show();
    QApplication::processEvents();

    // Before any preview of this report the layout buttons do nothing.
    testsupport::press(&d, QStringLiteral("sbtColumns"));
    QVERIFY(m_columnSetups.isEmpty());

    // An SQL preview runs through the reader, so the grid is examined after waitShown and not
    // right after the press.
    testsupport::press(&d, QStringLiteral("sbtExecute"));
    QVERIFY(waitShown(d.reader()));
    QCOMPARE(d.pcResult->currentWidget()->objectName(), QStringLiteral("tsResult"));
    QCOMPARE(d.dbgResult->model()->totalRows(), 2);
    QCOMPARE(d.resultKey(), QStringLiteral("FrmRepA"));
    QVERIFY(d.dbgResult->isColumnVisible(QStringLiteral("R_ID")));

    // The column settings of the report's layout, applied again when they change.
    testsupport::press(&d, QStringLiteral("sbtColumns"));
    QCOMPARE(m_columnSetups, QStringList{QStringLiteral("FrmRepA")});
    QVERIFY(!d.dbgResult->isColumnVisible(QStringLiteral("R_ID")));
    // The layout goes up to the catalog, and what the catalog holds comes down.
    testsupport::press(&d, QStringLiteral("sbtUpload"));
    // Three rows, one for each column RA selects: BNo, R_ID and GathTotal.
    QCOMPARE(core::readGridDict(db(), QStringLiteral("FrmRepA")).size(), 3);
    // The caption is changed in the catalog alone, so finding it in the local dictionary proves
    // that the download overwrote the local row.
    db().exec(QStringLiteral("UPDATE dit_Grid SET CusterCaption = '账单' WHERE TableName = 'FrmRepA' AND lower(Fileld) = 'bno'"));
    testsupport::press(&d, QStringLiteral("sbtDownload"));
    QCOMPARE(m_env->localDictionary()
                 .scalar(QStringLiteral("SELECT CusterCaption FROM dit_Grid WHERE TableName = 'FrmRepA' AND lower(Fileld) = 'bno'"))
                 .toString(),
             QStringLiteral("账单"));

    // The filter preview: built anew each time, its condition shown and bound.
    testsupport::press(&d, QStringLiteral("sbtShowFilter"));
    // Pressed twice on purpose: controls left over from the first press would make the counts 2.
    testsupport::press(&d, QStringLiteral("sbtShowFilter"));
    QCOMPARE(d.filterControls().size(), 1);
    QCOMPARE(d.pnlFilterContent->findChildren<QLineEdit*>().size(), 1);
    testsupport::typeKeys(d.filterControls().first(), QStringLiteral("TB2"));
    testsupport::press(&d, QStringLiteral("sbtExecuteFilter"));
    QVERIFY(waitShown(d.reader()));
    QCOMPARE(d.dbgResult->model()->totalRows(), 1);
    // The condition is shown as the filter row's title, 房台, followed by the typed value in
    // brackets.
    QCOMPARE(d.mmConditions->toPlainText(), QStringLiteral("房台【TB2】"));

    // Unsaved SQL runs as shown; its failure goes to the error log.
    retype(d, d.mmSQL0, QStringLiteral("SELECT NoSuchColumn FROM XFMaster"));
    testsupport::press(&d, QStringLiteral("sbtExecute"));
    QVERIFY(waitShown(d.reader()));
    QCOMPARE(d.pcResult->currentWidget()->objectName(), QStringLiteral("tsLog"));
    // A log entry starts with the time as hh:mm:ss, then a space and some text. The error's own
    // wording differs between engines and is not compared.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\S")).match(d.mmLog->toPlainText()).hasMatch(),
             qPrintable(d.mmLog->toPlainText()));
    QVERIFY(m_env->shown().isEmpty());

    // A procedure gets the range's whole days as values and the conditions apart.
    QVariantList given;
    // The handler keeps its arguments in given and returns one row, which is the row the grid must
    // show.
    core::registerProcedure(QStringLiteral("rd_dates"), [&given](Db&, const QVariantList& args) {
        given = args;
        return core::Rows{core::makeRow({{QStringLiteral("n"), 1}})};
    });
    retype(d, d.mmSQL0, QStringLiteral("rd_dates"));
    QTest::keyClick(d.cbIsProce, Qt::Key_Space);
    testsupport::press(&d, QStringLiteral("sbtExecute"));
    // No waitShown here: the row is expected as soon as the press is done.
    QCOMPARE(d.dbgResult->model()->totalRows(), 1);
    QCOMPARE(given.value(0).toDateTime(), at(3, 1, 0));
    // The end is the first moment after the range, so 31 March is covered whole and the procedure
    // has to compare with less than.
    QCOMPARE(given.value(1).toDateTime(), at(4, 1, 0));
    // No filter was applied, and RA has no fixed condition, so the condition text is empty.
    QCOMPARE(given.value(2).toString(), QString());

    // Without a form name the preview closes.
    erase(d, d.edtFrmName);
    testsupport::press(&d, QStringLiteral("sbtExecute"));
    QCOMPARE(d.dbgResult->model()->totalRows(), 0);
    QVERIFY(d.resultKey().isEmpty());
}

// The file carries the report as it is stored: an edit not saved is refused, and a report
// exported, then removed, comes back through the import into the list with its filter row.
void TstReportDesignScreen::exportAndImport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The package template has to be in the environment's directory before the export. The
    // database handle is a temporary, so it is released when this statement ends.
    schema::createReportPackageFile(*Db::openSqlite(m_env->dir() + QLatin1Char('/') + kReportTemplate));
    TFrmRepDesign d;
    d.show();
    QApplication::processEvents();
    QCOMPARE(d.edtRName->text(), QStringLiteral("结账单"));

    retype(d, d.edtRName, QStringLiteral("改过的"));
    testsupport::press(&d, QStringLiteral("sbtExport"));
    QCOMPARE(shownSince(), QStringLiteral("报表设计已经修改，请先保存！"));
    // Typing the stored name back lifts the refusal: what counts is the difference from the stored
    // report, not that the box was touched.
    retype(d, d.edtRName, QStringLiteral("结账单"));

    const QString file = m_env->dir() + QStringLiteral("/结账单.CRF");
    // The queued name has no extension, while the message names the file with .CRF, so the export
    // adds it.
    m_env->prompter().queueFile(m_env->dir() + QStringLiteral("/结账单"));
    testsupport::press(&d, QStringLiteral("sbtExport"));
    QCOMPARE(shownSince(), QStringLiteral("导出报表成功！ ") + file);

    // Removed directly in the catalog, so the filter row counted at the end can only come from the
    // file.
    db().exec(QStringLiteral("DELETE FROM S_RepFilter WHERE RID = 'RA'"));
    db().exec(QStringLiteral("DELETE FROM S_Rep WHERE RID = 'RA'"));
    m_env->prompter().queueFile(file);
    testsupport::press(&d, QStringLiteral("sbtImport"));
    QCOMPARE(shownSince(), QStringLiteral("导入报表成功！ ") + file);
    // The list holds RB and the imported RA, without a duplicate.
    QCOMPARE(d.reportRows().size(), 2);
    QCOMPARE(readReportFilters(db(), QStringLiteral("RA")).size(), 1);
}

// Creates a QApplication, which the widgets and the modal dialog need.
QTEST_MAIN(TstReportDesignScreen)
#include "tst_reportdesignscreen.moc"
