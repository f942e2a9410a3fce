/*
 * Drives the cash voucher screen and its batch dialog through keys, clicks and menu actions, then
 * checks the grids, the prompter's messages and the rows of B_Ticket. Each test fetches its
 * engine, calls begin for a fresh environment, writes its vouchers with addTicket and only then
 * calls open, so the screen reads them when it comes up. Rights are varied through the screen's
 * mask, and printed documents are caught in a list instead of going to a printer. The environment
 * is shared through a member that cleanup destroys after each run.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/PrintRender.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/UBaseTicket.h"
#include "tableservice/screens/UBaseTicketPl.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;
using testsupport::press;
using testsupport::whenModal;

namespace {

using testsupport::lineOf;
using testsupport::pdfText;

Money m(const char* text) { return Money::parse(QLatin1String(text)); }

// Types into a field of the detail panel with the keyboard and leaves it with Tab, as the
// operator does.
void typeInto(QLineEdit* edit, const QString& text)
{
    // A modal dialog shown offscreen is not made active by itself; the keys go to the active window.
    QApplication::setActiveWindow(edit->window());
    // The click gives the field the keyboard focus, which the keystrokes after it depend on.
    QTest::mouseClick(edit, Qt::LeftButton);
    // Select everything first, so that the typed text replaces the old content instead of being
    // added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    testsupport::typeKeys(edit, text);
    // Tab takes the focus away, which completes the edit; the tests look for the number check's
    // message straight after this.
    QTest::keyClick(edit, Qt::Key_Tab);
}

// A widget of a form by its name.
template <typename W>
W* w(QWidget* form, const char* name)
{
    // The search goes through all nested children and also matches the type, so a right name with
    // a wrong W finds nothing.
    W* found = form->findChild<W*>(QLatin1String(name));
    // qFatal ends the whole run, not just the current test; callers can therefore use the result
    // without a null check.
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Returns one field of the list as text, row by row in the model's present order, so a comparison
// checks the sorting as well as the content.
QStringList column(core::DataGrid* grid, const char* field)
{
    QStringList out;
    for (int r = 0; r < grid->model()->totalRows(); ++r)
        out << grid->model()->value(r, QLatin1String(field)).toString();
    return out;
}

} // namespace

// Qt Test uses one object for all the test functions, so members outlive a single test: begin has
// to set them anew and cleanup has to drop the environment. The slots ending in _data supply the
// engine rows, and the test of the same name runs once for each row.
class TstVouchersScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Filled by the print service that begin installs; printAndExport reads the first entry back
    // as PDF text.
    QList<core::DisplayDocument> m_printed;
    // The database server's date as read once in begin; addTicket and the expected default dates
    // both count from it.
    QDate m_today;

    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    void addTicket(const QString& tid, const char* money, bool used = false, bool over = false, bool issued = false);
    // The default mask 4095 has its twelve lowest bits set. Tests take a right away by clearing
    // its bit: 4 for add, 8 for save, 128 for export.
    std::unique_ptr<TFrmBaseTicket> open(int mask = 4095);
    int count(const QString& sql) { return db().scalar(sql).toInt(); }

private slots:
    void cleanup();
    void listMainPath_data() { testsupport::engineRows(); }
    void listMainPath();
    void batchDialog_data() { testsupport::engineRows(); }
    void batchDialog();
    void issueRegister_data() { testsupport::engineRows(); }
    void issueRegister();
    void printAndExport_data() { testsupport::engineRows(); }
    void printAndExport();
};

// Must run before addTicket and open, since both the database and m_today come from here.
void TstVouchersScreen::begin(const QString& engine)
{
    // The tests compare the prompter's last message with these texts word for word, so a change
    // here has to be made in the comparisons too.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1029", "保存成功！"},
        {"1030", "保存失败，数据已恢复，请重试！"},
        {"1064", "你没有操作此功能的权限！"},
        {"1091", "只可以输入数字！"},
        {"1092", "请输入正确的数值！"},
    });
    // Documents of an earlier engine row would otherwise still be counted, and printAndExport
    // expects exactly one.
    m_printed.clear();
    // Printing is redirected into m_printed and previewing does nothing, so neither needs a
    // printer or a window. The callback holds this object, which outlives the single tests.
    core::services().printDocument = [this](const core::DisplayDocument& d, const QString&) { m_printed << d; };
    core::services().previewDocument = [](QWidget*, const core::DisplayDocument&) {};
    tableservice::registerScreens();
    // Taken from the server and not from the local clock, so the expected dates rest on the clock
    // of the database under test.
    m_today = db().serverNow().date();
}

void TstVouchersScreen::cleanup()
{
    // Qt Test calls this after a failed test as well. The form is a local of the test function, so
    // it is already destroyed when the environment goes.
    m_env.reset();
}

// Writes the row directly, past the screen, so it has to come before open for the list to show it.
// The voucher runs from the start of today to the start of the day 30 days on; the three flags are
// stored as 1 or 0.
void TstVouchersScreen::addTicket(const QString& tid, const char* money, bool used, bool over, bool issued)
{
    db().exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver, isFH) "
                             "VALUES (:t, '代金券', :m, :b, :e, :u, :o, :f)"),
              {{":t", tid}, {":m", QVariant::fromValue(m(money))}, {":b", m_today.startOfDay()},
               {":e", m_today.addDays(30).startOfDay()}, {":u", used ? 1 : 0}, {":o", over ? 1 : 0},
               {":f", issued ? 1 : 0}});
}

// Creates the screen through its registered tag, as the program does, and hands ownership to the
// caller. The result is empty when the tag gives no screen or one of another type, which is why
// the tests verify it first.
std::unique_ptr<TFrmBaseTicket> TstVouchersScreen::open(int mask)
{
    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(kTagCashVouchers)};
    auto* tickets = qobject_cast<TFrmBaseTicket*>(form.get());
    if (!tickets)
        return {};
    // Ownership moves from the base pointer to the typed one; without the release both would
    // delete the same form.
    form.release();
    std::unique_ptr<TFrmBaseTicket> out(tickets);
    out->setRightsMask(mask);
    out->show();
    // Lets the events raised by show be handled before the test reads the grids or sends keys.
    QApplication::processEvents();
    return out;
}

// From the registered tag: the list, a single add numbered by its rule and saved, the
// search, a sort by a column title, a delete, and the rights of each.
void TstVouchersScreen::listMainPath()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // T1 is marked used and T2 is not, which is what the search by the used box tells apart later.
    addTicket(QStringLiteral("T1"), "100", true);
    addTicket(QStringLiteral("T2"), "20");
    auto form = open();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("现金券管理"));
    QCOMPARE(column(form->grdTicket(), "TID"), (QStringList{"T1", "T2"}));
    QCOMPARE(w<QDateEdit>(form.get(), "dtpFindFrom")->date(), m_today);
    QCOMPARE(w<QDateEdit>(form.get(), "dtpFindTo")->date(), m_today.addDays(15));

    // Without the add right nothing is added.
    form->setRightsMask(4095 & ~4);
    // 4095 & ~4 is 4091: the add right alone is missing, so the message can only concern that one.
    press(form.get(), QStringLiteral("btnAdd"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    QCOMPARE(form->grdTicket()->model()->totalRows(), 2);

    form->setRightsMask(4095);
    QTest::keyClick(form.get(), Qt::Key_F2);
    // The new row is in the list at once, while the table still holds two until the save below.
    QCOMPARE(form->grdTicket()->model()->totalRows(), 3);
    QCOMPARE(w<QLineEdit>(form.get(), "edtTID")->text(), QStringLiteral("QJ000001"));
    QCOMPARE(w<QDateEdit>(form.get(), "dtpBegin")->date(), m_today);
    QCOMPARE(w<QDateEdit>(form.get(), "dtpEnd")->date(), m_today.addDays(30));
    typeInto(w<QLineEdit>(form.get(), "edtTName"), QStringLiteral("新券"));
    typeInto(w<QLineEdit>(form.get(), "edtMoney"), QStringLiteral("30"));
    typeInto(w<QLineEdit>(form.get(), "edtMoney"), QStringLiteral("三十"));      // not a number: said, and the amount stays
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("只可以输入数字！"));
    QCOMPARE(w<QLineEdit>(form.get(), "edtMoney")->text(), QStringLiteral("30"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 2);   // pending until saved

    form->setRightsMask(4095 & ~8);
    // Refusing the save must not lose the pending row, because the same row is saved with the
    // right restored just after.
    QTest::keyClick(form.get(), Qt::Key_F4);
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    form->setRightsMask(4095);
    press(form.get(), QStringLiteral("btnSave"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("保存成功！"));
    const auto row = db().one(QStringLiteral("SELECT * FROM B_Ticket WHERE TID = 'QJ000001'"));
    QVERIFY(row);
    QCOMPARE(row->text(QStringLiteral("TName")), QStringLiteral("新券"));
    QCOMPARE(row->money(QStringLiteral("Money")), m("30"));
    QCOMPARE(row->dateTime(QStringLiteral("EndDate")).date(), m_today.addDays(30));
    // The saved voucher may now be handed out.
    QCOMPARE(column(form->grdAvail(), "TID"), (QStringList{"T1", "T2", "QJ000001"}));

    // The search: the box 使用 shows the used voucher alone; unticked it hides it.
    w<QCheckBox>(form.get(), "chkFindUse")->setChecked(true);
    // The tick is only a setting; the list changes when the search button is pressed.
    press(form.get(), QStringLiteral("btnFind"));
    QCOMPARE(column(form->grdTicket(), "TID"), QStringList{"T1"});
    w<QCheckBox>(form.get(), "chkFindUse")->setChecked(false);
    // The unticked box leaves out T1, and of the other two only T2 has the amount 20, since
    // QJ000001 has 30.
    typeInto(w<QLineEdit>(form.get(), "edtFindMoney"), QStringLiteral("20"));
    press(form.get(), QStringLiteral("btnFind"));
    QCOMPARE(column(form->grdTicket(), "TID"), QStringList{"T2"});
    press(form.get(), QStringLiteral("btnAll"));
    QCOMPARE(form->grdTicket()->model()->totalRows(), 3);

    // A click on a column title sorts by it, the next one the other way.
    QHeaderView* header = form->grdTicket()->view()->horizontalHeader();
    const int money = form->grdTicket()->logicalColumn(QStringLiteral("Money"));
    // The point lies 5 pixels inside the column title, at half its height, in viewport
    // coordinates, because the click goes to the header's viewport.
    const QPoint at(header->sectionViewportPosition(money) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // By value the order is 20, 30, 100. Sorted as text, 100 would come first, so this also shows
    // that amounts are compared as numbers.
    QCOMPARE(column(form->grdTicket(), "TID"), (QStringList{"T2", "QJ000001", "T1"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(column(form->grdTicket(), "TID"), (QStringList{"T1", "QJ000001", "T2"}));

    // Delete marks the current voucher; 取消 brings it back, 保存 removes it.
    form->grdTicket()->view()->setCurrentIndex(form->grdTicket()->model()->index(2, money));
    // The descending sort is still in force, so row 2, the last one, is T2 with 20.
    QCOMPARE(w<QLineEdit>(form.get(), "edtTID")->text(), QStringLiteral("T2"));
    QTest::keyClick(form.get(), Qt::Key_F8);
    QCOMPARE(column(form->grdTicket(), "TID"), (QStringList{"T1", "QJ000001"}));
    QTest::keyClick(form.get(), Qt::Key_F5);
    QCOMPARE(form->grdTicket()->model()->totalRows(), 3);
    // The row is chosen again, because the delete acts on the current voucher.
    form->grdTicket()->view()->setCurrentIndex(form->grdTicket()->model()->index(2, money));
    press(form.get(), QStringLiteral("btnDelete"));
    press(form.get(), QStringLiteral("btnSave"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = 'T2'")), 0);

    // A number typed over another voucher's is refused, and the edit stays to be corrected.
    form->grdTicket()->view()->setCurrentIndex(form->grdTicket()->model()->index(1, money));
    // With T2 gone the list holds T1 and QJ000001, so row 1 is QJ000001.
    typeInto(w<QLineEdit>(form.get(), "edtTID"), QStringLiteral("T1"));
    press(form.get(), QStringLiteral("btnSave"));
    QVERIFY2(m_env->prompter().texts().last().contains(QStringLiteral("已经存在")), qPrintable(m_env->prompter().texts().last()));
    QVERIFY(form->tickets().hasChanges());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = 'QJ000001'")), 1);
    // Closing with the edit pending asks first; answered no, the screen stays.
    m_env->prompter().queueConfirm(false);
    // The answer has to be queued before this call, since the question is asked while closing.
    form->close();
    QVERIFY(form->isVisible());
    // Dropping the pending edit here lets the second close below go through without a question.
    QTest::keyClick(form.get(), Qt::Key_F5);

    // In initialisation mode a double-click on the detail panel opens the list's column setup.
    QStringList setups;
    // The callback writes to a local list by reference, so it must not be called after this
    // function has returned.
    core::services().gridColumnEditor = [&](const QString& name) {
        setups << name;
        return true;
    };
    // First with the mode off, to show that the same double-click then does nothing.
    QTest::mouseDClick(w<QGroupBox>(form.get(), "pnlDetail"), Qt::LeftButton);
    QVERIFY(setups.isEmpty());
    m_env->pub().isInit = true;
    QTest::mouseDClick(w<QGroupBox>(form.get(), "pnlDetail"), Qt::LeftButton);
    QCOMPARE(setups, QStringList{"FrmBaseTicket"});
    m_env->pub().isInit = false;

    // Closing stores the list's column layout.
    form->grdTicket()->view()->setColumnWidth(form->grdTicket()->logicalColumn(QStringLiteral("TID")), 177);
    form->close();
    QVERIFY(!form->isVisible());
    // The width is stored by list name and field, under the same name the column setup was opened
    // with.
    QCOMPARE(db().scalar(QStringLiteral("SELECT iWidth FROM dit_Grid WHERE TableName = 'FrmBaseTicket' AND Fileld = 'TID'"))
                 .toInt(),
             177);
}

// 批量生成: numbers padded to the width typed in the to field, the progress bar, the list
// read again; a non-number emptied; a batch that would repeat a number refused whole.
void TstVouchersScreen::batchDialog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTicket(QStringLiteral("B05"), "10");
    auto form = open();
    QVERIFY(form);
    // The values are copied out inside the callback and checked after the dialog has ended. A
    // failed check in the callback only leaves the callback; stayedOpen then keeps its false and
    // the test fails outside as well.
    int barMax = 0, barValue = 0;
    bool stayedOpen = false;
    // Has to be set up before the button is pressed, because the press does not return until the
    // modal dialog is finished.
    whenModal([&](QDialog* d) {
        auto* pl = qobject_cast<TFrmBaseTicketPl*>(d);
        QVERIFY(pl);
            QCOMPARE(pl->windowTitle(), QStringLiteral("批量生成"));
        QCOMPARE(w<QDateEdit>(pl, "dtpBegin")->date(), m_today);
        QCOMPARE(w<QDateEdit>(pl, "dtpEnd")->date(), m_today.addDays(30));
        typeInto(w<QLineEdit>(pl, "edtFrom"), QStringLiteral("x1"));
        QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("只可以输入数字！"));
        // Unlike the amount on the main screen, which goes back to its old value, a wrong number
        // here leaves the field empty.
        QVERIFY(w<QLineEdit>(pl, "edtFrom")->text().isEmpty());
        typeInto(w<QLineEdit>(pl, "edtPrefix"), QStringLiteral("B"));
        typeInto(w<QLineEdit>(pl, "edtFrom"), QStringLiteral("1"));
        // Two characters in this field give two digits: the batch would be B01 to B10 and so meets
        // the existing B05.
        typeInto(w<QLineEdit>(pl, "edtTo"), QStringLiteral("10"));
        typeInto(w<QLineEdit>(pl, "edtTName"), QStringLiteral("开业酬宾"));
        // The amount is still missing, so this first attempt ends with the message about a correct
        // value.
        press(pl, QStringLiteral("btnCreate"));
        QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("请输入正确的数值！"));
        typeInto(w<QLineEdit>(pl, "edtMoney"), QStringLiteral("50"));
        press(pl, QStringLiteral("btnCreate"));   // B05 exists: refused, the dialog stays
        // A result of 0 together with a visible window means that the dialog was not accepted.
        stayedOpen = pl->isVisible() && pl->result() == 0;
        QVERIFY2(m_env->prompter().texts().last().contains(QStringLiteral("B05")), qPrintable(m_env->prompter().texts().last()));
        typeInto(w<QLineEdit>(pl, "edtPrefix"), QStringLiteral("C"));
        // The value is still ten, but three characters now give C001 to C010.
        typeInto(w<QLineEdit>(pl, "edtTo"), QStringLiteral("010"));
        press(pl, QStringLiteral("btnCreate"));
        barMax = w<QProgressBar>(pl, "ProgressBar1")->maximum();
        barValue = w<QProgressBar>(pl, "ProgressBar1")->value();
    });
    press(form.get(), QStringLiteral("btnBatch"));
    QVERIFY(stayedOpen);
    QCOMPARE(barMax, 10);
    QCOMPARE(barValue, 10);
    // One voucher from the start plus ten of the second batch; the refused batch left nothing
    // behind, not even the numbers before B05.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 11);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID LIKE 'B%'")), 1);
    const QStringList shown = column(form->grdTicket(), "TID");
    QCOMPARE(shown.size(), 11);
    QVERIFY(shown.contains(QStringLiteral("C001")) && shown.contains(QStringLiteral("C010")));
    QCOMPARE(form->grdAvail()->model()->totalRows(), 11);

    // Without the add right the dialog does not open.
    form->setRightsMask(4095 & ~4);
    press(form.get(), QStringLiteral("btnBatch"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
}

// The issue register: add, take off, filter by the start of the number, then 发放 marks
// only the vouchers of the issue list.
void TstVouchersScreen::issueRegister()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Three vouchers are open for issue; V1 is over and F1 already issued, so those two must stay
    // out of the available list.
    addTicket(QStringLiteral("N1"), "10");
    addTicket(QStringLiteral("N2"), "10");
    addTicket(QStringLiteral("M3"), "10");
    addTicket(QStringLiteral("V1"), "10", false, true);
    addTicket(QStringLiteral("F1"), "10", false, false, true);
    auto form = open();
    QVERIFY(form);
    w<QTabWidget>(form.get(), "PageControl1")->setCurrentIndex(1);
    QCOMPARE(column(form->grdAvail(), "TID"), (QStringList{"N1", "N2", "M3"}));
    QCOMPARE(form->grdIssue()->model()->totalRows(), 0);

    core::GridModel* avail = form->grdAvail()->model();
    form->grdAvail()->view()->setCurrentIndex(avail->index(0, avail->fieldIndex(QStringLiteral("TID"))));
    press(form.get(), QStringLiteral("btnIssueAdd"));
    // Row 0 again, but now it is N2: N1 left the available list when it was added.
    form->grdAvail()->view()->setCurrentIndex(avail->index(0, avail->fieldIndex(QStringLiteral("TID"))));
    press(form.get(), QStringLiteral("btnIssueAdd"));
    QCOMPARE(column(form->grdIssue(), "TID"), (QStringList{"N1", "N2"}));
    QCOMPARE(column(form->grdAvail(), "TID"), QStringList{"M3"});

    core::GridModel* issue = form->grdIssue()->model();
    form->grdIssue()->view()->setCurrentIndex(issue->index(0, issue->fieldIndex(QStringLiteral("TID"))));
    press(form.get(), QStringLiteral("btnIssueDel"));
    QCOMPARE(column(form->grdIssue(), "TID"), QStringList{"N2"});
    // N1 returns to its old place before M3, not to the end.
    QCOMPARE(column(form->grdAvail(), "TID"), (QStringList{"N1", "M3"}));
    // The filter follows the typing, with no button to press; N1 drops out because it does not
    // start with M.
    QTest::keyClicks(w<QLineEdit>(form.get(), "edtIssueFind"), QStringLiteral("M"));
    QCOMPARE(column(form->grdAvail(), "TID"), QStringList{"M3"});
    // Without this the filter would still hide N1 in the check after the issue.
    w<QLineEdit>(form.get(), "edtIssueFind")->clear();

    // Read before the press, as the lower limit for the issue time the screen stores.
    const QDateTime before = db().serverNow();
    press(form.get(), QStringLiteral("btnIssue"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("保存成功！"));
    const auto n2 = db().one(QStringLiteral("SELECT isFH, FHDate FROM B_Ticket WHERE TID = 'N2'"));
    QVERIFY(n2->flag(QStringLiteral("isFH")));
    // One second of slack covers a column that keeps less precise times: 10:00:00.9 stored as
    // 10:00:00 still passes.
    QVERIFY(n2->dateTime(QStringLiteral("FHDate")) >= before.addSecs(-1));
    // The voucher taken off the list is unchanged and still available.
    const auto n1 = db().one(QStringLiteral("SELECT isFH, FHDate FROM B_Ticket WHERE TID = 'N1'"));
    QVERIFY(!n1->flag(QStringLiteral("isFH")) && n1->isNull(QStringLiteral("FHDate")));
    QCOMPARE(form->grdIssue()->model()->totalRows(), 0);
    QCOMPARE(column(form->grdAvail(), "TID"), (QStringList{"N1", "M3"}));
    press(form.get(), QStringLiteral("btnIssued"));
    // The main list now shows N2, issued just now, beside F1, which was inserted as issued.
    QCOMPARE(column(form->grdTicket(), "TID"), (QStringList{"N2", "F1"}));
}

// 打印 prints the tag's default template with the vouchers of the list; the template screen
// gets the screen's own mask (design 64, export 128); export writes the list.
void TstVouchersScreen::printAndExport()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The template has to be in the program folder before the print is triggered; it is also the
    // single one counted in the template screen below.
    QVERIFY(m_env->folder().shipTemplate(5103));
    db().exec(QStringLiteral("UPDATE S_Option SET CompanyName = '福满楼'"));
    // The name is set in the table and in the loaded options alike, so the page shows it whichever
    // of the two is read.
    m_env->pub().option.CompanyName = QStringLiteral("福满楼");
    addTicket(QStringLiteral("QJ000101"), "50");
    addTicket(QStringLiteral("QJ000102"), "100.5");
    auto form = open();
    QVERIFY(form);

    form->miPrint->trigger();
    QCOMPARE(m_printed.size(), 1);
    const QString text = pdfText(m_printed.first());
    QVERIFY2(text.contains(QStringLiteral("福满楼")) && text.contains(QStringLiteral("现金券")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("QJ000101")) && text.contains(QStringLiteral("QJ000102")), qPrintable(text));
    // Amounts are printed with two decimals, so 100.5 reads 100.50, and the total is 50 + 100.5 =
    // 150.50.
    QVERIFY2(text.contains(QStringLiteral("100.50")) && text.contains(QStringLiteral("150.50")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("共2张")), qPrintable(text));
    QVERIFY2(text.contains(m_today.addDays(30).toString(QStringLiteral("yyyy-MM-dd"))), qPrintable(text));

    // Adds up to 224. Since it differs from the full 4095, a template screen given a fixed or
    // complete mask would be noticed.
    const int mask = 32 | 64 | 128;
    form->setRightsMask(mask);
    int seenMask = 0, templates = 0;
    whenModal([&](QDialog* d) {
        auto* design = qobject_cast<core::TFrmPrintDesign*>(d);
        QVERIFY(design);
        seenMask = design->rightsMask();
        templates = int(design->rows().size());
        // Closes the dialog so that the trigger below can return; its values have been copied by
        // then.
        d->reject();
    });
    form->miPreview->trigger();
    QCOMPARE(seenMask, mask);
    QCOMPARE(templates, 1);

    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("vouchers.txt"));
    // One file name is queued for two attempts: the refused export has to stop before asking for a
    // file, leaving the answer to the second.
    m_env->prompter().queueFile(file);
    form->setRightsMask(4095 & ~128);
    // Text export is taken as the last entry of the menu, so an entry added after it would break
    // this step.
    form->pmExport->actions().last()->trigger();
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    QVERIFY(!QFile::exists(file));
    form->setRightsMask(4095);
    form->pmExport->actions().last()->trigger();   // 导出文本
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The column titles are exported too, so the file must be read as UTF-8 for the Chinese title
    // to match.
    const QString exported = QString::fromUtf8(f.readAll());
    QVERIFY2(exported.contains(QStringLiteral("QJ000102")) && exported.contains(QStringLiteral("券号")), qPrintable(exported));
}

// Supplies a main with a QApplication, which the widgets need; the moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstVouchersScreen)
#include "tst_vouchers_screen.moc"
