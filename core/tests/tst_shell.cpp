/*
 * Drives the main window and the start-up sequence against throw-away catalogs, with dialogs,
 * report runs and designers replaced by recorders. The catalog files are built once; before a test
 * or data row they are copied into a new program folder, and the recorders go into the global
 * services after a reset. startShell then builds the data module and the window, and its callback
 * seeds rows and picks the operator during the login step. Tests act through menus, the command
 * box and direct slot calls, then compare what the recorders and the catalog hold. The start-up
 * sequence itself is also run without a window, on a frame that writes down its steps.
 */
#include "core/logic/DataModule.h"
#include "core/logic/Procedures.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/StartUp.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/DataGrid.h"
#include "core/screens/MenuDesign.h"
#include "core/screens/UBG.h"
#include "core/screens/UBase.h"
#include "core/screens/UBaseSkin.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UMain.h"
#include "core/screens/UTX.h"

#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"
#include "schema/Catalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace core;

namespace {

// Missing parent folders are made first and old content is replaced. By default a failing QVERIFY
// returns from this helper alone: the test is marked failed, but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Counts Probe constructions since init. A value of 1 after several requests for function 2004
// shows that the open window was reused, and 0 shows that a refusal came before any screen was
// built.
int g_created = 0;

class Probe : public TFrmBase
{
public:
    Probe()
    {
        ++g_created;
        setWindowTitle(QStringLiteral("出品资料窗口"));
    }
};

// Depth-first search in menu order: an entry is compared before its submenu is entered, and the
// first exact match wins. Returns null when nothing matches, which the tests also use to prove
// that an entry is absent.
QAction* findAction(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* a : actions) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* below = findAction(a->menu()->actions(), text))
                return below;
    }
    return nullptr;
}

// Looks at all depths of the tree, since the entries sit below group nodes as well as at the top;
// the first match is returned, or null.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QToolButton* findButton(QToolBar* bar, const QString& text)
{
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Fields are declared so that the window goes before the data module it was built on, should
// cleanup not have released them. The counters and lists are refilled per test, so no test depends
// on another having run.
class TstShell : public QObject
{
    Q_OBJECT
    QTemporaryDir m_shipped;
    // Program folder of the running test, holding copies of the m_shipped files. Rows a test adds
    // or deletes stay in the copies.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_dir;
    // Settings folder of the running test, published through KALO_SETTINGS_DIR. Without a new one
    // per data row, the choices stored by one start-up row would still be there for the next.
    std::unique_ptr<QTemporaryDir> m_settings;
    std::shared_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFrmMain> m_main;
    // Shared by the menu designer and the report designer, so tests compare running totals: 1
    // after the menu designer, 2 after the report designer follows it.
    int m_designs = 0;
    // Bills the command box's "CLEARACCOUNT" leaves, through the catalog routine every
    // program registers.
    static qint64 bills(Db& db) { return db.scalar("SELECT COUNT(*) FROM XFMaster").toLongLong(); }
    // One entry per report run, in the form name|SQL, which checks in one comparison both which
    // report ran and with what query.
    QStringList m_reports;

    // Starts the shell on a fresh single-machine catalog; `prepare` runs on the connected
    // catalog inside the login (the operator's rows, the reports) and names who logs in.
    bool startShell(const std::function<Operator(Db&)>& prepare);
    QString path(const QString& rel) const { return m_dir->filePath(rel); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void administratorWorksTheShell();
    void clerkIsHeldBack();
    void childWindowsReachTheMainWindow();
    void gridTitleColourIsTheButtonColour();
    void reminderRisesAndCloses();
    void webAddressFromBranding_data();
    void webAddressFromBranding();
    void startUpSequence_data();
    void startUpSequence();
};

// Creating the catalogs happens once for the whole run; init merely copies the resulting files.
// The relative paths used here must match the list in init.
void TstShell::initTestCase()
{
    QDir().mkpath(m_shipped.filePath("Template"));
    QDir().mkpath(m_shipped.filePath("tmp"));
    QDir().mkpath(m_shipped.filePath("Report"));
    schema::CatalogSettings settings;
    settings.adminPassword = QStringLiteral("unused");
    for (const auto& [file, kind] : {std::pair{"Template/Template", schema::CatalogKind::Live},
                                     std::pair{"Template/Sample", schema::CatalogKind::Sample}}) {
        auto db = Db::openSqlite(m_shipped.filePath(file));
        schema::createCatalog(*db, kind, settings);
    }
    schema::createTempFile(*Db::openSqlite(m_shipped.filePath("tmp/Temp.db")));
    schema::createDitFile(*Db::openSqlite(m_shipped.filePath("Report/sysDit.mdb")));

}

// Runs before each test function and each data row. The settings folder has to be in the
// environment before anything reads settings, and the recorders are assigned after resetServices
// so that the reset does not take them away again.
void TstShell::init()
{
    m_dir = std::make_unique<testsupport::ProgramFolderFixture>();
    m_settings = std::make_unique<QTemporaryDir>();
    qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_settings->path()));
    for (const char* rel : {"Template/Template", "Template/Sample", "tmp/Temp.db", "Report/sysDit.mdb"}) {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        // QFile::copy does not overwrite: if the target already exists it returns false and the
        // test stops here instead of running on another file.
        QVERIFY(QFile::copy(m_shipped.filePath(rel), path(rel)));
    }
    platform::IniFile ini(path("language.ini"));
    // Refusals are looked up here by number, so these are the exact texts the clerk test searches
    // for in the prompter.
    ini.writeString("china", "1064", QStringLiteral("你没有操作此功能的权限！"));
    ini.writeString("china", "1113", QStringLiteral("只有管理员才可以操作"));
    ini.writeString("china", "0011", QStringLiteral("你没有浏览此报表的权限！"));
    m_prompter = std::make_shared<ScriptedPrompter>();
    resetServices();
    services().prompter = m_prompter;
    registerFunction(2004, [] { return new Probe; });
    m_reports.clear();
    services().reportRunner = [this](QWidget*, const ReportDefinition& r) { m_reports << r.RName + '|' + r.SQL0; };
    m_designs = 0;
    services().reportDesigner = [this](QWidget*) { ++m_designs; };
    services().menuDesigner = [this] { ++m_designs; };
    g_created = 0;
}

// Releases in dependency order: the window, then the data module it refers to, then objects
// waiting for deletion, and the services and folder last. The window may already be gone or may
// not have been made, hence the null check.
void TstShell::cleanup()
{
    if (m_main) {
        m_main->terminate();
        m_main.reset();
    }
    m_dm.reset();
    // Objects released with deleteLater would otherwise wait for an event loop and could outlive
    // the services and files of this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetServices();
    // The style sheet belongs to the application, not to a window, so the one loaded by the skin
    // command would carry over to later tests.
    qApp->setStyleSheet(QString());
    m_dir.reset();
    qunsetenv("KALO_SETTINGS_DIR");
}

// The login hook keeps prepare by reference, so it is valid just while this function runs;
// FormCreate, which performs the login, is therefore called in here. A false result means that the
// start-up stopped or that the window was not exposed in time.
bool TstShell::startShell(const std::function<Operator(Db&)>& prepare)
{
    m_dm = std::make_unique<TDM>();
    m_main = std::make_unique<TFrmMain>(*m_dm);
    services().mainWindow.startProgram = [](const QString&) { return true; };
    services().mainWindow.login = [&](TZuzOvoPublic& pub) {
        pub.currentOperator = prepare(pub.db());
        return true;
    };
    if (!m_main->FormCreate())
        return false;
    m_main->show();
    // Child widgets report isVisible() as false until their top window is shown, so the visibility
    // checks of the tests need this wait.
    return QTest::qWaitForWindowExposed(m_main.get());
}

// One long session in which later steps build on earlier ones: the window count, the designer
// count and the report list carry on from step to step.
void TstShell::administratorWorksTheShell()
{
    QVERIFY(startShell([](Db& db) {
        // The report is inserted during the login, before the menus are built, so the report bar
        // already lists it when the window appears.
        db.exec("INSERT INTO S_Rep (iClass, RName, iTag, SQL0, isShow, iVer3) VALUES (:c, :n, '101', 'SELECT 1', 1, 1)",
                {{":c", QStringLiteral("销售")}, {":n", QStringLiteral("营业日报")}});
        Operator op;
        op.U_ID = "1";
        op.UserID = "admin";
        op.UName = QStringLiteral("管理员");
        op.RType = 1;
        return op;
    }));
    TFrmMain& main = *m_main;
    TZuzOvoPublic& pub = main.pub();

    // A menu entry opens its screen in the frame, once; the window strip follows.
    QAction* dishes = findAction(main.menuBar()->actions(), QStringLiteral("出品资料"));
    QVERIFY(dishes);
    QVERIFY(!findAction(main.menuBar()->actions(), QStringLiteral("收款单")));
    dishes->trigger();
    TFrmBase* list = openChildWindow(2004);
    QVERIFY(list);
    QCOMPARE(list->functionTag(), 2004);
    QVERIFY(list->rightsMask() & 2);
    QCOMPARE(pub.currentTag, 2004);
    // The area wraps a screen in a QMdiSubWindow, so the list holds the screen's parent and not
    // the screen itself.
    QVERIFY(main.mdiArea->subWindowList().contains(qobject_cast<QMdiSubWindow*>(list->parentWidget())));
    QCOMPARE(main.tabWindows->count(), main.mdiArea->subWindowList().size());
    QCOMPARE(main.tabWindows->tabText(main.tabWindows->count() - 1), QStringLiteral("出品资料窗口"));
    QVERIFY(!main.tabWindows->isVisible());

    // The toolbar, the navigator and a number in the command box reach the same window.
    QToolButton* tool = findButton(main.ToolBar1, QStringLiteral("出品资料"));
    QVERIFY(tool);
    tool->click();
    QVERIFY(findItem(main.nbNav, QStringLiteral("出品资料")));
    main.edtOrder->setText("2004");
    QTest::keyClick(main.edtOrder, Qt::Key_Return);
    QVERIFY(main.edtOrder->text().isEmpty());
    // The menu, the toolbar and the command box have each asked for 2004 by now, and still one
    // Probe was built.
    QCOMPARE(g_created, 1);

    // The report bar opens its report through the runner.
    QTreeWidgetItem* daily = findItem(main.nbReport, QStringLiteral("营业日报"));
    QVERIFY(daily);
    QVERIFY(main.bsSkinCheckRadioBox1->isVisible());
    // Emitting the signal with the item and column 0 avoids depending on where the row is drawn.
    emit main.nbReport->itemClicked(daily, 0);
    QCOMPARE(m_reports, QStringList{QStringLiteral("营业日报|SELECT 1")});

    // Commands.
    auto type = [&](const QString& text) {
        main.edtOrder->setText(text);
        QTest::keyClick(main.edtOrder, Qt::Key_Return);
    };
    // The command toggles the flag and ignores case: init switches it on, INIT switches it off.
    // The box then shows the new state instead of being emptied.
    type("init");
    QVERIFY(pub.isInit);
    QCOMPARE(main.edtOrder->text(), QStringLiteral("true"));
    main.edtOrder->clear();
    type("INIT");
    QVERIFY(!pub.isInit);
    QCOMPARE(main.edtOrder->text(), QStringLiteral("false"));
    main.edtOrder->clear();

    pub.db().exec("INSERT INTO XFMaster (BNo, R_ID) VALUES ('XF1', 'A01')");
    // The answer is queued before the command is typed, because the question is asked and answered
    // while the key press is handled. Refused, the bill count stays 1; confirmed, it falls to 0.
    m_prompter->queueConfirm(false);
    type("clearaccount");
    QCOMPARE(bills(pub.db()), 1);
    QCOMPARE(m_prompter->questions.size(), 1);
    m_prompter->queueConfirm(true);
    type("ClearAccount");
    QCOMPARE(bills(pub.db()), 0);

    type("designmenu");
    QCOMPARE(m_designs, 1);
    QVERIFY(main.ToolBar1->isVisible());
    type("toolbar");
    QVERIFY(!main.ToolBar1->isVisible());
    // The digits behind the word become the timer's interval, here 250.
    type("time250");
    QCOMPARE(main.background()->Timer1.interval(), 250);
    m_prompter->clear();
    type("timex");                      // not a number: the error handler shows it
    QVERIFY(m_prompter->texts().join('\n').contains("not a valid integer"));
    type("nonsense");

    // The skin dialog takes a style sheet for the rest of the run.
    writeFile(path("skins/mine.qss"), "QLabel { color: red; }");
    // The skin command blocks in a modal dialog, so the code that fills it in is scheduled first
    // and runs from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TFrmBaseSkin*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->edtFile->setText(path("skins/mine.qss"));
        dlg->btnOK->click();
    });
    type("skin");
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));

    // The last status panel opens the report designer for an administrator; the report
    // bar shows what the designer left.
    services().reportDesigner = [&](QWidget*) {
        ++m_designs;
        pub.db().exec("UPDATE S_Rep SET RName = :n WHERE iTag = '101'", {{":n", QStringLiteral("营业周报")}});
    };
    QTest::mouseDClick(main.lblLast, Qt::LeftButton);
    QCOMPARE(m_designs, 2);
    QCOMPARE(main.reportList.size(), 1);
    QCOMPARE(main.reportList.first().RName, QStringLiteral("营业周报"));

    // Ticks: the 301st runs the reservation check and starts the count again.
    main.tickCount = 299;
    main.Timer1Timer();
    QCOMPARE(main.tickCount, 300);
    QVERIFY(!main.lblTime->text().isEmpty());
    main.Timer1Timer();
    QCOMPARE(main.tickCount, 0);
}

// The grids read FixColor as a Windows colour value; the shell must store the window's
// button colour in that form, or a coloured theme comes out with red and blue swapped.
void TstShell::gridTitleColourIsTheButtonColour()
{
    // The palette is application-wide, so it is put back before the first check that could leave
    // the function early.
    const QPalette before = QApplication::palette();
    QPalette tinted = before;
    // Red and blue are far apart on purpose: the Windows form is 0xC8140A, blue in the high byte,
    // and a swapped reading would come back as (200, 20, 10).
    tinted.setColor(QPalette::Button, QColor(10, 20, 200));
    QApplication::setPalette(tinted);
    const bool started = startShell([](Db&) {
        Operator op;
        op.U_ID = "1";
        op.UserID = "admin";
        op.RType = 1;
        return op;
    });
    const int stored = started ? m_main->pub().option.FixColor : 0;
    QApplication::setPalette(before);
    QVERIFY(started);
    QCOMPARE(windowsColor(stored, QColor()), QColor(10, 20, 200));
}

void TstShell::clerkIsHeldBack()
{
    QVERIFY(startShell([](Db& db) {
        db.exec("INSERT INTO B_User (U_ID, UserID, UName, RType) VALUES (2, 'zs', :n, 2)", {{":n", QStringLiteral("张三")}});
        // Browse rights are given for all modules and then withdrawn for tag 2004, so the refusal
        // below can come from that one right alone.
        db.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) SELECT 2, BID, 1 FROM B_Model");
        db.exec("UPDATE B_UMRight SET bBrower = 0 WHERE U_ID = 2 AND BID IN (SELECT BID FROM B_Model WHERE Tag = 2004)");
        Operator op;
        op.U_ID = "2";
        op.UserID = "zs";
        op.UName = QStringLiteral("张三");
        op.RType = 2;
        return op;
    }));
    TFrmMain& main = *m_main;
    TZuzOvoPublic& pub = main.pub();

    // The entry shows; the dispatcher refuses it.
    QAction* dishes = findAction(main.menuBar()->actions(), QStringLiteral("出品资料"));
    QVERIFY(dishes);
    dishes->trigger();
    QVERIFY(!openChildWindow(2004));
    QCOMPARE(g_created, 0);
    QVERIFY(m_prompter->texts().contains(QStringLiteral("你没有操作此功能的权限！")));

    // Administrators' commands and the designer panel.
    m_prompter->clear();
    pub.db().exec("INSERT INTO XFMaster (BNo, R_ID) VALUES ('XF1', 'A01')");
    for (const char* text : {"designmenu", "init", "clearaccount"}) {
        main.edtOrder->setText(QString::fromLatin1(text));
        QTest::keyClick(main.edtOrder, Qt::Key_Return);
    }
    QTest::mouseDClick(main.lblLast, Qt::LeftButton);
    // Three typed commands and the double click make four refusals.
    QCOMPARE(m_prompter->texts().count(QStringLiteral("只有管理员才可以操作")), 4);
    QVERIFY(m_prompter->questions.isEmpty());
    QCOMPARE(m_designs, 0);
    QCOMPARE(bills(pub.db()), 1);
    QVERIFY(!pub.isInit);
    QVERIFY(main.edtOrder->text().isEmpty());

    // Without a visible report the navigator and its check box stay hidden, also when the
    // background asks for it again.
    QVERIFY(main.reportList.isEmpty());
    QVERIFY(!main.pnlNav->isVisible());
    QVERIFY(!main.bsSkinCheckRadioBox1->isVisible());
    main.background()->FormActivate();
    QVERIFY(!main.pnlNav->isVisible());

    // A report the operator may not browse: message 0011, nothing runs.
    {
        Db& db = pub.db();
        db.exec("INSERT INTO S_Rep (iClass, RName, iTag, isShow, iVer3) VALUES ('x', 'y', '7', 1, 1)");
        // The right is tied to the report's Aut_ID, whereas OpenReport is given its iTag. The rows
        // are added after the start, so the list is rebuilt before the report is opened.
        db.exec("INSERT INTO B_UMRRight (U_ID, BID, bBrower) SELECT 2, Aut_ID, 0 FROM S_Rep WHERE iTag = '7'");
        main.buildReportNavFromTable();
        main.OpenReport("7");
        QVERIFY(m_prompter->texts().contains(QStringLiteral("你没有浏览此报表的权限！")));
        QVERIFY(m_reports.isEmpty());
    }
}

// Screens opened in the frame reach the main window through the services' dispatch frame:
// one that needs the full width hides the navigator, and its closing brings the navigator
// back only when the operator keeps it on; a window of its own changes nothing. The
// maintenance screens find the window's data module there, and none once it is gone.
void TstShell::childWindowsReachTheMainWindow()
{
    QVERIFY(startShell([](Db& db) {
        db.exec("INSERT INTO S_Rep (iClass, RName, iTag, SQL0, isShow, iVer3) VALUES ('x', 'y', '101', 'SELECT 1', 1, 1)");
        Operator op;
        op.U_ID = "1";
        op.UName = QStringLiteral("管理员");
        op.RType = 1;
        return op;
    }));
    TFrmMain& main = *m_main;
    QVERIFY(main.bsSkinCheckRadioBox1->isChecked());
    main.ShowNavPanel(true);
    OpenFunction(2004);
    TFrmBase* child = openChildWindow(2004);
    QVERIFY(child);
    // A screen that was not put into the frame, used as the counterpart of child: the same calls
    // made for it must leave the navigator as it is.
    Probe outside;

    hideNavPanelFor(&outside);
    QVERIFY(main.pnlNav->isVisible());
    hideNavPanelFor(child);
    QVERIFY(!main.pnlNav->isVisible());
    QTest::mouseClick(main.bsSkinCheckRadioBox1, Qt::LeftButton);   // the operator turns it off
    QVERIFY(!main.bsSkinCheckRadioBox1->isChecked());
    restoreNavPanelFor(child);
    QVERIFY(!main.pnlNav->isVisible());
    // Ticking the box in code leaves the panel hidden, as the next check shows, so it is the last
    // restore call that brings it back.
    main.bsSkinCheckRadioBox1->setChecked(true);
    restoreNavPanelFor(&outside);
    QVERIFY(!main.pnlNav->isVisible());
    restoreNavPanelFor(child);
    QVERIFY(main.pnlNav->isVisible());

    QCOMPARE(frameDataModule(), m_dm.get());
    m_main->terminate();
    m_main.reset();
    QVERIFY(!frameDataModule());
    QVERIFY(!dispatchFrame());
}

// Ticks are made by calling the slot, so no real time passes. One call and the loop's 129 make
// 130, after which the window is still open; the 131st closes it, and the deferred delete empties
// the QPointer.
void TstShell::reminderRisesAndCloses()
{
    QPointer<TFrmTX> tx = new TFrmTX;
    tx->show();
    const int start = tx->y();
    QVERIFY(tx->Timer1.isActive());
    tx->Timer1Timer();
    QCOMPARE(tx->y(), start - 20);
    for (int i = 2; i < 131; ++i)
        tx->Timer1Timer();
    QVERIFY(tx->isVisible());
    // It stops rising 20 pixels above the screen's bottom edge.
    const QRect screen = tx->screen()->geometry();
    // QRect::bottom() is one less than the real edge, hence the + 1. With steps of 20 the window
    // ends between 20 and 40 pixels above it: for an edge at 1080, above 1040 and at most 1060.
    QVERIFY(tx->y() + tx->height() <= screen.bottom() + 1 - 20);
    QVERIFY(tx->y() + tx->height() > screen.bottom() + 1 - 40);
    tx->Timer1Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tx);
}

// The web-site function opens the branding's address; a branding file without its row (or
// an address that is not a web address) opens nothing and is no error.
void TstShell::webAddressFromBranding_data()
{
    QTest::addColumn<bool>("row");
    QTest::addColumn<QString>("http");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("opened");
    QTest::newRow("no branding row") << false << "" << int(ShellTarget::Kind::None) << "";
    // The stored value has a blank at both ends and the expected one has none, so trimming is
    // covered as well.
    QTest::newRow("web address") << true << " https://quelo.example/ " << int(ShellTarget::Kind::Address)
                                 << "https://quelo.example/";
    QTest::newRow("a program is not opened") << true << "/usr/bin/xterm" << int(ShellTarget::Kind::None) << "";
}

void TstShell::webAddressFromBranding()
{
    QFETCH(bool, row);
    QFETCH(QString, http);
    QFETCH(int, kind);
    QFETCH(QString, opened);
    QVERIFY(startShell([](Db&) {
        Operator op;
        op.U_ID = "1";
        op.UserID = "admin";
        op.RType = 1;
        return op;
    }));
    Db& oem = *m_dm->OEMCon;
    oem.exec("DELETE FROM DBOEM");
    if (row)
        oem.exec("INSERT INTO DBOEM (Title, Http) VALUES ('x', :http)", {{":http", http}});
    QList<ShellTarget> asked;
    services().shellOpener = [&](const ShellTarget& t) { asked << t; };
    m_prompter->clear();
    m_main->openMenuFunction(kTagWebSite);
    // The opener is called once in all three rows; where there is nothing to open it receives the
    // kind None with an empty value.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(int(asked.first().kind), kind);
    QCOMPARE(asked.first().value, opened);
    QVERIFY2(m_prompter->messages.isEmpty(), qPrintable(m_prompter->texts().join('\n')));
}

namespace {

// The start-up's frame without a window: records each step it is asked for.
struct RecordingFrame : BackOfficeFrame
{
    QStringList steps;
    bool loginAnswer = true;
    Operator who;

    void showInstalled(const StartMarkers&) override { steps << "installed"; }
    void startProgram(const QString& program) override { steps << "start " + program; }
    void catalogOpened(TDM& dm) override { steps << "catalog " + dm.Title; }
    QDate today() override { return QDate::currentDate(); }
    int buttonColour() override { return 0x123456; }
    void applySkin(int skinNo) override { steps << QStringLiteral("skin %1").arg(skinNo); }
    bool login(TZuzOvoPublic& pub) override
    {
        steps << "login";
        // The operator is filled in on success alone, as a real login would leave it.
        if (loginAnswer)
            pub.currentOperator = who;
        return loginAnswer;
    }
    void showOperator(const Operator& op) override { steps << "operator " + op.UserID; }
    void loadOpenShift(TZuzOvoPublic&) override { steps << "shift"; }
    void buildMenus(bool navShown) override { steps << QStringLiteral("menus %1").arg(navShown); }
    void markSample() override { steps << "sample"; }
    void showNavPage(int page) override { steps << QStringLiteral("page %1").arg(page); }
    void ready() override { steps << "ready"; }
};

} // namespace

// The sequence and its stops, without a window.
void TstShell::startUpSequence_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("navigation");   // the stored choice of the navigator panel
    QTest::addColumn<QString>("page");         // the stored navigator page
    QTest::addColumn<QStringList>("tail");     // the steps after the skin
    QTest::addColumn<bool>("ready");
    // Empty columns mean that nothing is stored: the navigator then counts as shown and the page
    // is 0. The flag prints as 1 or 0 because arg() takes the bool as a number.
    QTest::newRow("defaults") << true << "" << "" << QStringList{"login", "operator admin", "shift", "menus 1", "page 0", "ready"} << true;
    QTest::newRow("stored choices") << true << "false" << "1" << QStringList{"login", "operator admin", "shift", "menus 0", "page 1", "ready"} << true;
    QTest::newRow("no operator stops") << false << "" << "" << QStringList{"login"} << false;
}

void TstShell::startUpSequence()
{
    QFETCH(bool, login);
    QFETCH(QString, navigation);
    QFETCH(QString, page);
    QFETCH(QStringList, tail);
    QFETCH(bool, ready);
    // Writing nothing, rather than an empty value, is what makes the defaults row test a missing
    // setting.
    if (!navigation.isEmpty())
        WriteRegistryValue("Navigartion", navigation);
    if (!page.isEmpty())
        WriteRegistryValue("CYNavIndex", page);

    TDM dm;
    TZuzOvoPublic pub(ProgramKind::Corvane);
    RecordingFrame frame;
    frame.loginAnswer = login;
    frame.who.U_ID = "1";
    frame.who.UserID = "admin";
    QCOMPARE(runBackOfficeStartUp(pub, dm, frame), ready);
    // Built after the run, because the start-up fills in dm.Title. These three steps come before
    // the login and are expected in the refused row too.
    const QStringList head{"installed", "catalog " + dm.Title, "skin 1"};
    QCOMPARE(frame.steps, head + tail);
    // These hold in all rows, so the database, edition and colour must be set before the login can
    // stop the sequence.
    QVERIFY(pub.hasDb());
    QCOMPARE(pub.verNo, kBackOfficeEdition);
    QCOMPARE(pub.option.FixColor, 0x123456);
    QVERIFY(!dm.Title.isEmpty());
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
