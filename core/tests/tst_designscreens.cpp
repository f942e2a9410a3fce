/*
 * Drives the event log viewer and the menu designer through their real widgets and checks the
 * outcome in the database, the grids, the exported files and the recorded prompts. Both tests run
 * once per database engine row and build their own Env, which sets up an administrator and
 * registers the screens before either one is opened. The steps inside a test form a chain:
 * filters, rights masks, the current operator and deleted rows carry over to the next step, so
 * moving one changes the counts after it. Refusals are checked by exact prompt lists, which is why
 * the prompter is cleared between them.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UBaseMenuDesign.h"
#include "core/screens/UBaseSysLog.h"
#include "core/screens/UPrintDesign.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace core;
using testsupport::press;

namespace {

// Bits 1 to 11 set, bit 0 clear (4095 - 1). The tests take single rights away from it: 4094 & ~32
// = 4062 has no print right, 4094 & ~16 = 4078 no delete right.
constexpr int kFullMask = 4094;

// An administrator on a full version (verNo 3), core's screens and the grid screens
// registered, with the messages these screens show.
class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine)
        : ScreenEnvironment(engine, {{"1064", "你没有操作此功能的权限！"}, {"1113", "只有系统管理员才可以操作此功能！"}})
    {
        setAdministrator(true);
        pub().verNo = 3;
        registerScreens();
        registerGridScreens();      // after core's, which puts the program's own grid settings in place
    }
    // Changes the shared operator record in place, so a screen that is already open meets the new
    // operator at its next click. The log viewer test depends on this when it turns into a clerk
    // halfway through.
    void setAdministrator(bool admin)
    {
        pub().currentOperator.U_ID = admin ? "1" : "7";
        pub().currentOperator.UName = admin ? QStringLiteral("系统管理员") : QStringLiteral("收银员");
        pub().currentOperator.RType = admin ? 1 : 0;
    }
};

// Reads through the model by field name and keeps the row order, so a comparison with a list
// checks the sorting as well as the filter.
QStringList shownColumn(DataGrid* grid, const QString& field)
{
    QStringList out;
    for (int r = 0; r < grid->model()->totalRows(); ++r)
        out << grid->model()->value(r, field).toString();
    return out;
}

// The values are bound, not spliced into the SQL, so an operator name holding a percent sign is
// stored exactly as given.
void addLog(Db& db, const QDateTime& at, const QString& op, const QString& frm, const QString& type, const QString& text)
{
    db.exec("INSERT INTO S_Log (LDate, Operator, FrmName, sType, Log) VALUES (:d, :o, :f, :t, :l)",
            {{":d", at}, {":o", op}, {":f", frm}, {":t", type}, {":l", text}});
}

} // namespace

// Qt Test pairs each test with the _data slot of the same name; here that slot supplies the engine
// rows which QFETCH reads.
class TstDesignScreens : public QObject
{
    Q_OBJECT
private slots:
    void logViewer_data() { testsupport::engineRows(); }
    void logViewer();
    void menuDesigner_data() { testsupport::engineRows(); }
    void menuDesigner();
};

void TstDesignScreens::logViewer()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    // The counts below are absolute, so log rows that are already there have to go first.
    db.exec("DELETE FROM S_Log");
    addLog(db, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), "张三", "收银", "结账", "first");
    // Exactly midnight on the later end date: this row shows that the upper bound is inclusive,
    // while the 10:00 row of the same day falls outside it.
    addLog(db, QDateTime(QDate(2026, 3, 2), QTime(0, 0)), "李四", "收银", "退菜", "second");
    addLog(db, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), "张三", "菜谱", "结账", "late on the end date");
    // The percent sign in the operator name is the bait for the wildcard check further down.
    addLog(db, QDateTime(QDate(2026, 3, 3), QTime(8, 0)), "王%五", "点菜", "结账", "third");

    // The dispatcher's screen of tag 1005.
    QVERIFY(services().functions.contains(1005));
    std::unique_ptr<TFrmBase> base(services().functions.value(1005)());
    auto* form = qobject_cast<TFrmBaseSysLog*>(base.get());
    QVERIFY(form);
    form->setFunctionTag(1005);
    form->setRightsMask(kFullMask);
    form->show();
    QCOMPARE(form->windowTitle(), QStringLiteral("事件日志"));
    QCOMPARE(form->gridLog->model()->totalRows(), 4);

    // Dates are compared at midnight: 10:00 on the end date stays out; typed text is a value.
    form->dtpFrom->setDate(QDate(2026, 3, 1));
    form->dtpTo->setDate(QDate(2026, 3, 2));
    press(form, "sbtFind");
    QCOMPARE(shownColumn(form->gridLog, "Log"), (QStringList{"first", "second"}));
    // A blank start date switches the whole range off: the end date still says 2 March, yet the
    // row of 3 March is found. Were the typed percent sign taken as a wildcard, all four rows
    // would come back instead of one.
    form->dtpFrom->setDate(TFrmBaseSysLog::blankDate());
    form->edtOperator->setText("%");
    press(form, "sbtFind");
    QCOMPARE(shownColumn(form->gridLog, "Log"), QStringList{"third"});
    // The operator filter matches part of a name, and both filters must hold. The row from the
    // percent sign search has the right type but another operator, so it drops out.
    form->edtOperator->setText("张");
    form->edtType->setText("结账");
    press(form, "sbtFind");
    QCOMPARE(shownColumn(form->gridLog, "Log"), (QStringList{"first", "late on the end date"}));

    // Export writes the rows shown.
    env.prompter().queueFile(env.dir() + "/log");
    QAction* text = form->pmExport->findChild<QAction*>("miText");
    QVERIFY(text);
    text->trigger();
    QFile out(env.dir() + "/log.txt");
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(out.readAll());
    QVERIFY(exported.contains("late on the end date"));
    // This row is in the table but not in the filtered grid, so its absence shows that the export
    // follows the grid.
    QVERIFY(!exported.contains("second"));
    QVERIFY(exported.contains("事件内容"));

    // "打印" opens the template screen of the viewer's tag; without the print right nothing opens.
    int designTag = 0;
    // Set up before the click, because the click does not return until the modal template screen
    // has ended. The tag stays 0 if no such screen appears.
    testsupport::whenModal([&](QDialog* d) {
        if (auto* design = qobject_cast<TFrmPrintDesign*>(d))
            designTag = design->tag();
    });
    form->sbtPrint->click();
    QCOMPARE(designTag, 1005);
    form->setRightsMask(kFullMask & ~32);
    form->miPrint->trigger();
    QCOMPARE(env.prompter().texts(), QStringList{"你没有操作此功能的权限！"});
    env.prompter().clear();
    form->setRightsMask(kFullMask);

    // A clerk is refused the delete even with the right; nothing goes.
    env.setAdministrator(false);
    form->chkAll->setChecked(true);
    press(form, "sbtDelete");
    QCOMPARE(env.prompter().texts(), QStringList{"只有系统管理员才可以操作此功能！"});
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM S_Log").toInt(), 4);

    // Without the delete right even an administrator is refused.
    env.prompter().clear();
    env.setAdministrator(true);
    form->setRightsMask(kFullMask & ~16);
    press(form, "sbtDelete");
    QCOMPARE(env.prompter().texts(), QStringList{"你没有操作此功能的权限！"});
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM S_Log").toInt(), 4);

    // "全部删除" takes every row shown and only those; otherwise the current row.
    form->setRightsMask(kFullMask);
    // The operator and type filters from before the export still apply, so two of the four rows
    // are shown and two are left in the table.
    press(form, "sbtDelete");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM S_Log").toInt(), 2);
    QCOMPARE(form->gridLog->model()->totalRows(), 0);
    form->edtOperator->clear();
    form->edtType->clear();
    press(form, "sbtFind");
    QCOMPARE(shownColumn(form->gridLog, "Log"), (QStringList{"second", "third"}));
    form->chkAll->setChecked(false);
    // With both filters empty the grid holds "second" at row 0 and "third" at row 1; the current
    // row is the later one, so "second" must survive.
    form->gridLog->view()->setCurrentIndex(form->gridLog->model()->index(1, form->gridLog->logicalColumn("Log")));
    press(form, "sbtDelete");
    QCOMPARE(shownColumn(form->gridLog, "Log"), QStringList{"second"});
    QCOMPARE(db.scalar("SELECT Log FROM S_Log").toString(), QStringLiteral("second"));
}

namespace {

// Returns the designer that the service opened, or null if it opened none. The service hands back
// no pointer, so the window is searched for among the top-level widgets; earlier designers are
// deleted first so that the search cannot find an old one. Pointers to a previous designer are
// dead after this call.
TFrmBaseMenuDesign* openDesigner()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrmBaseMenuDesign*>(w))
            delete d;
    services().menuDesigner();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFrmBaseMenuDesign*>(w))
            return d;
    return nullptr;
}

// Finds a function's current row by its BID, or -1 when the grid does not show it. Rows move with
// filtering, refreshing and deleting, so the tests ask again instead of keeping a number.
int gridRowOf(DataGrid* grid, int bid)
{
    for (int r = 0; r < grid->model()->totalRows(); ++r)
        if (grid->model()->value(r, "BID").toInt() == bid)
            return r;
    return -1;
}

} // namespace

void TstDesignScreens::menuDesigner()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    db.exec("INSERT INTO S_Rep (RName, iTag, isShow) VALUES ('日报', '101', 1), ('月报', '102', 1)");

    // A clerk opens nothing.
    env.setAdministrator(false);
    QVERIFY(services().menuDesigner);
    QVERIFY(!openDesigner());
    QCOMPARE(env.prompter().texts(), QStringList{"只有系统管理员才可以操作此功能！"});
    env.prompter().clear();
    env.setAdministrator(true);

    // The test owns the window from here on; that ownership has to be given up again before the
    // designer is closed.
    std::unique_ptr<TFrmBaseMenuDesign> form(openDesigner());
    QVERIFY(form);
    QVERIFY(form->isVisible() && !form->isModal());
    QCOMPARE(form->windowTitle(), QStringLiteral("菜单设计"));
    const int all = db.scalar("SELECT COUNT(*) FROM B_Model").toInt();
    QCOMPARE(form->gridFunction->model()->totalRows(), all);

    // A child function: its node filters the grid to itself and its parent's siblings' parent.
    const auto child = db.one("SELECT BID, iNode, iParentNode FROM B_Model WHERE iParentNode <> 0 ORDER BY iNode");
    QVERIFY(child);
    const int bid = int(child->integer("BID")), node = int(child->integer("iNode"));
    const int parentNode = int(child->integer("iParentNode"));
    QTreeWidgetItem* parentItem = form->nodeItem(parentNode);
    QVERIFY(parentItem);
    // The click goes to the parent's node, at viewport coordinates, as a user's would. The
    // expected count is the parent's own row plus the rows directly below it.
    QTest::mouseClick(form->tvFunction->viewport(), Qt::LeftButton, {},
                      form->tvFunction->visualItemRect(parentItem).center());
    const int filtered = db.scalar("SELECT COUNT(*) FROM B_Model WHERE iParentNode = :n OR iNode = :n2",
                                   {{":n", parentNode}, {":n2", parentNode}}).toInt();
    QCOMPARE(form->gridFunction->model()->totalRows(), filtered);

    // MiRight 0 shows every box checked; leaving out audit and reverse stores 384.
    db.exec("UPDATE B_Model SET MiRight = 0 WHERE BID = :b", {{":b", bid}});
    // The update went straight to the database, so the grid has to read the row again before its
    // boxes can show it.
    press(form.get(), "sbtRefresh");
    DataGrid* grid = form->gridFunction;
    const int row = gridRowOf(grid, bid);
    QVERIFY(row >= 0);
    // Making the row current is what loads its rights into the check boxes.
    grid->view()->setCurrentIndex(grid->model()->index(row, grid->logicalColumn("BMName")));
    for (QCheckBox* box : form->operationBoxes)
        QVERIFY(box->isChecked());
    form->findChild<QCheckBox*>("chkbShenHe")->setChecked(false);
    form->findChild<QCheckBox*>("chkbRed")->setChecked(false);
    // MiRight holds the boxes that are not checked, the reverse of a rights mask: 0 leaves nothing
    // out, and clearing two boxes stores their two bits, 128 + 256 = 384.
    press(form.get(), "sbtSetRight");
    QCOMPARE(db.scalar("SELECT MiRight FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), 384);

    // A caption typed below the grid is written on "保存", quotes and all.
    QLineEdit* caption = form->captionEdits.value("bShenHe");
    QVERIFY(caption);
    // Selecting the old caption first lets the typed text replace it. Key clicks are used so that
    // the edit goes through the same path as a user's typing.
    caption->setFocus();
    caption->selectAll();
    QTest::keyClicks(caption, "Check'");
    press(form.get(), "sbtPost");
    QCOMPARE(db.scalar("SELECT bShenHe FROM B_Model WHERE BID = :b", {{":b", bid}}).toString(), QStringLiteral("Check'"));

    // Dropping the node on empty space makes it a top-level function.
    form->dropNode(form->nodeItem(node), nullptr);
    QCOMPARE(db.scalar("SELECT iParentNode FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), 0);
    QCOMPARE(form->tvFunction->indexOfTopLevelItem(form->nodeItem(node)) >= 0, true);
    // Puts the function back under its parent. The row count taken earlier is used again after the
    // designer is reopened and would be one too high without this.
    form->dropNode(form->nodeItem(node), form->nodeItem(parentNode));
    QCOMPARE(db.scalar("SELECT iParentNode FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), parentNode);

    // An edit left unposted is written when the designer closes.
    grid->model()->setData(grid->model()->index(gridRowOf(grid, bid), grid->logicalColumn("BMName")), "改名");
    form->close();
    QCOMPARE(db.scalar("SELECT BMName FROM B_Model WHERE BID = :b", {{":b", bid}}).toString(), QStringLiteral("改名"));
    (void)form.release();   // freed on close; the next opening deletes what is left
    form.reset(openDesigner());
    QVERIFY(form);
    // The old grid went with the closed designer, so the pointer must be taken again from the new
    // one.
    grid = form->gridFunction;

    // The functions script holds only the rows the grid shows.
    QTest::mouseClick(form->tvFunction->viewport(), Qt::LeftButton, {},
                      form->tvFunction->visualItemRect(form->nodeItem(parentNode)).center());
    QCOMPARE(grid->model()->totalRows(), filtered);
    press(form.get(), "sbtExport");
    QFile ver(env.dir() + "/Template/ver3");
    QVERIFY(ver.open(QIODevice::ReadOnly));
    // Each row gives one line ended by CR LF; skipping empty parts drops the piece after the last
    // line end, so the number of lines equals the number of rows.
    const QStringList lines = QString::fromUtf8(ver.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), filtered);
    QVERIFY(form->memExport->toPlainText().contains(QStringLiteral("where BID=%1").arg(bid)));
    QVERIFY(env.prompter().texts().contains("导出成功！"));

    // The report page's "显示" and its script.
    DataGrid* reports = form->gridReport;
    QCOMPARE(reports->model()->totalRows(), 2);
    // Row 1 is the second report inserted at the start. The change waits in the model until the
    // post button is pressed, and the script exported afterwards carries the new 0.
    reports->model()->setData(reports->model()->index(1, reports->logicalColumn("isShow")), 0);
    press(form.get(), "sbtRepPost");
    QCOMPARE(db.scalar("SELECT isShow FROM S_Rep WHERE RName = '月报'").toInt(), 0);
    press(form.get(), "sbtExportRep");
    QFile rep(env.dir() + "/Template/Rep3");
    QVERIFY(rep.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(rep.readAll()).contains("Update S_Rep set isShow=0  where Aut_ID="));

    // Deleting a function row takes its rights rows first.
    QVERIFY(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE BID = :b", {{":b", bid}}).toInt() > 0);
    const int r2 = gridRowOf(grid, bid);
    QVERIFY(r2 >= 0);
    grid->view()->setCurrentIndex(grid->model()->index(r2, grid->logicalColumn("BMName")));
    // The delete asks for confirmation, so the answer has to be waiting before the button is
    // pressed.
    env.prompter().queueConfirm(true);
    press(form.get(), "sbtDeleteRow");
    for (const char* t : {"B_Model", "B_UMRight", "B_GMRight"})
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BID = :b").arg(t), {{":b", bid}}).toInt(), 0);
    QCOMPARE(gridRowOf(grid, bid), -1);
    QVERIFY(!form->nodeItem(node));
}

// The test class is declared in a .cpp file, so its moc output is included after it.
QTEST_MAIN(TstDesignScreens)
#include "tst_designscreens.moc"
