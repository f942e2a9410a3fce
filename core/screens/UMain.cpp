/*
 * Builds the back office's window and connects its menus, report bar, command box and timer to the
 * shared logic. The constructor lays out the widgets and puts this window's handlers into the
 * shared services. FormCreate must follow: it creates the session object behind pub() and runs the
 * start-up through MainStartUp, which the logic calls back to open the catalog, log in and build
 * the menus. Later, clicks and ticks go through guarded calls to the dispatcher, report runner or
 * reservation check. Many steps first look for a replacement in services().mainWindow. The
 * destructor puts the previous handlers back.
 */
#include "core/screens/UMain.h"
#include "core/screens/UDataUpgrade.h"
#include "core/logic/Branding.h"
#include "core/logic/CommandBox.h"
#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Reservations.h"
#include "core/logic/Rights.h"
#include "core/logic/Services.h"
#include "core/logic/Shifts.h"
#include "core/logic/StartUp.h"
#include "core/screens/GolPub.h"
#include "core/screens/UAppError.h"
#include "core/screens/UBG.h"
#include "core/screens/UBaseAlater.h"
#include "core/screens/UBaseSkin.h"
#include "core/screens/UFunctions.h"
#include "core/screens/ULinkDB.h"
#include "core/screens/ULogin.h"
#include "core/screens/UMainCommandBox.h"
#include "core/screens/UMainMenus.h"
#include "core/screens/ShowMessage.h"
#include "platform/logic/ProgramStarter.h"

#include <QThread>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace core {

TFrmMain::TFrmMain(TDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("餐饮管理后台"));
    resize(1024, 768);

    // The navigator holds two pages in fixed positions: index 0 for functions and index 1 for
    // reports. showNavPage, ready and the stored CYNavIndex value work with these indexes, so the
    // order of the addTab calls matters.
    pnlNav = new QWidget(this);
    pnlNav->setObjectName(QStringLiteral("pnlNav"));
    pcNav = new QTabWidget(pnlNav);
    pcNav->setObjectName(QStringLiteral("pcNav"));
    auto* navPage = new QWidget(pcNav);
    navPage->setObjectName(QStringLiteral("tsNav"));
    auto* repPage = new QWidget(pcNav);
    repPage->setObjectName(QStringLiteral("tsReport"));
    auto bar = [](QWidget* page, const char* name) {
        auto* tree = new QTreeWidget(page);
        tree->setObjectName(QLatin1String(name));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(tree);
        return tree;
    };
    nbNav = bar(navPage, "nbNav");
    nbReport = bar(repPage, "nbReport");
    pcNav->addTab(navPage, QStringLiteral("【功能导航】"));
    pcNav->addTab(repPage, QStringLiteral("【报表中心】"));
    auto* navLayout = new QHBoxLayout(pnlNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->addWidget(pcNav);
    // Hidden from the start; ShowNavPanel(true) brings it up once the menus are built.
    pnlNav->hide();

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    tabWindows = new QTabBar(this);
    tabWindows->setObjectName(QStringLiteral("tabWindows"));
    tabWindows->setVisible(false);
    auto* frameBox = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(frameBox);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(tabWindows);
    frameLayout->addWidget(mdiArea, 1);
    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(pnlNav);
    Splitter1->addWidget(frameBox);
    // Only index 1, the child window area, takes extra width when the window grows, so the
    // navigator keeps its width. Without collapsing, neither side can be dragged down to nothing.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);
    setSplitterShown(false, 400);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    // Status bar, in order: command box with "报表中心", operator, clock, version, the
    // last panel, then the front-desk buttons.
    auto* pnlOrder = new QWidget(this);
    pnlOrder->setObjectName(QStringLiteral("pnlOrder"));
    edtOrder = new QLineEdit(pnlOrder);
    edtOrder->setObjectName(QStringLiteral("edtOrder"));
    edtOrder->setFixedWidth(90);
    bsSkinCheckRadioBox1 = new QCheckBox(QStringLiteral("报表中心"), pnlOrder);
    bsSkinCheckRadioBox1->setObjectName(QStringLiteral("bsSkinCheckRadioBox1"));
    auto* orderLayout = new QHBoxLayout(pnlOrder);
    orderLayout->setContentsMargins(0, 0, 0, 0);
    orderLayout->addWidget(edtOrder);
    orderLayout->addWidget(bsSkinCheckRadioBox1);
    lblOperator = new QLabel(this);
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblLast = new QLabel(this);
    lblLast->setObjectName(QStringLiteral("lblLast"));
    lblLast->setMinimumWidth(60);
    // QLabel has no double-click signal, so eventFilter watches this label and calls
    // lblLastDblClick.
    lblLast->installEventFilter(this);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setVisible(false);
        return b;
    };
    sbSCPos = button("sbSCPos", QStringLiteral("外卖前台"));
    sbPos = button("sbPos", QStringLiteral("点菜前台"));
    sbCKPos = button("sbCKPos", QStringLiteral("快餐前台"));
    statusBar()->addWidget(pnlOrder);
    statusBar()->addWidget(lblOperator);
    statusBar()->addWidget(lblTime);
    statusBar()->addWidget(lblVersion);
    statusBar()->addWidget(lblLast, 1);
    statusBar()->addPermanentWidget(sbSCPos);
    statusBar()->addPermanentWidget(sbPos);
    statusBar()->addPermanentWidget(sbCKPos);

    // Uses clicked, not toggled: setChecked in MainStartUp::buildMenus does not emit clicked, so
    // restoring the box at start-up neither writes the registry nor moves the panel.
    connect(bsSkinCheckRadioBox1, &QCheckBox::clicked, this, &TFrmMain::bsSkinCheckRadioBox1Click);
    connect(edtOrder, &QLineEdit::returnPressed, this, &TFrmMain::edtOrderEnter);
    connect(nbNav, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { navItemClicked(i); });
    connect(nbReport, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { reportItemClicked(i); });
    // Only the operator's own choice of page is remembered, not the start-up's.
    connect(pcNav->tabBar(), &QTabBar::tabBarClicked, this, [](int index) {
        // A click on the bar beside the tabs reports index -1, which must not be stored.
        if (index >= 0)
            guarded([&] { WriteRegistryValue(QStringLiteral("CYNavIndex"), QString::number(index)); });
    });
    // Tab n stands for the nth child window in creation order, the same order RefreshWindowTabs
    // uses; both must change together. The index is -1 when no tab is left, and the upper bound
    // covers a tab whose window has already gone.
    connect(tabWindows, &QTabBar::currentChanged, this, [this](int index) {
        const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
        if (index >= 0 && index < windows.size())
            mdiArea->setActiveSubWindow(windows.at(index));
    });
    // A child window that closes leaves the tabs: the area activates another (or none) as
    // it goes, and the tabs are rebuilt once it is gone.
    connect(mdiArea, &QMdiArea::subWindowActivated, this,
            [this] { QTimer::singleShot(0, this, &TFrmMain::RefreshWindowTabs); });
    connect(sbCKPos, &QToolButton::clicked, this, &TFrmMain::sbCKPosClick);
    connect(sbPos, &QToolButton::clicked, this, &TFrmMain::sbPosClick);
    // sbSCPos has no action.

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);

    // The current handlers are saved before any is replaced, because the destructor restores them.
    // The lambdas installed below capture this window and must not be called after it is
    // destroyed.
    Services& s = services();
    m_previousErrorHandler = s.errorHandler;
    m_previousRefusalHandler = s.refusalHandler;
    m_previousNumberedHandler = s.numberedMessage;
    m_previousLinkDB = s.showLinkDB;
    m_previousLearnAccount = s.showLearnAccount;
    // The data module's screens are the desktop ones unless a test put its own in.
    if (!s.showLinkDB)
        s.showLinkDB = [](TDM& dm) { return showLinkDBDialog(dm); };
    if (!s.showLearnAccount)
        s.showLearnAccount = [](TDM& dm) {
            TFrmBaseLearnAccount dlg(dm);
            dlg.exec();
        };
    installAppErrorHandler(ProgramKind::Corvane, [this] { terminate(); });
    // Dialogs of the shared units show their numbered messages through the back office's
    // message routine.
    s.numberedMessage = [](int number) { ShowMsg(number); };
    setDispatchFrame(mdiArea, [this] {
        // A branding file without its row reads as no address, which opens nothing.
        return m_dm.OEMCon ? readBranding(*m_dm.OEMCon).Http : QString();
    });
    s.dispatchFrame.showNavPanel = [this](bool shown) { ShowNavPanel(shown); };
    s.dispatchFrame.navPanelKept = [this] { return bsSkinCheckRadioBox1->isChecked(); };
    s.dispatchFrame.dataModule = [this] { return &m_dm; };
}

// Undoes what the constructor and the start-up registered globally. The dispatch frame and the
// global session pointer are cleared only if they still point to this window's objects, so a
// successor's registration survives. This has to happen in the destructor body, since m_pub is
// freed right after it. Disconnecting m_alertRoute does no harm if the catalog was never opened.
TFrmMain::~TFrmMain()
{
    if (dispatchFrame() == mdiArea)
        setDispatchFrame(nullptr);
    QObject::disconnect(m_alertRoute);
    Services& s = services();
    s.errorHandler = m_previousErrorHandler;
    s.refusalHandler = m_previousRefusalHandler;
    s.numberedMessage = m_previousNumberedHandler;
    s.showLinkDB = m_previousLinkDB;
    s.showLearnAccount = m_previousLearnAccount;
    if (hasGolPub() && &golPub() == m_pub.get())
        setGolPub(nullptr);
}

// Call it once after construction and before the window is shown. If runStartUp throws inside
// guarded, ready keeps its false value, so a failure and an orderly refusal take the same path
// through stop(). The background window is created only on success; until then background()
// returns null.
bool TFrmMain::FormCreate()
{
    bool ready = false;
    // Whatever fails on the way stops the start-up, after the handler has shown and logged
    // it: the shell never opens without its catalog, options and operator.
    guarded([&] { ready = runStartUp(); });
    if (!ready) {
        stop();
        return false;
    }
    m_bg = new TFrmBG(*this);
    m_bg->show();
    return true;
}

// The main window's part of the start-up sequence.
class MainStartUp final : public BackOfficeFrame
{
public:
    // Keeps only a reference, so the window must outlive this object; runStartUp holds it on the
    // stack for the length of the sequence. It is a friend of TFrmMain because it uses private
    // members such as m_alertRoute and startProgram.
    explicit MainStartUp(TFrmMain& main) : m(main) {}

    void showInstalled(const StartMarkers& markers) override
    {
        m.sbCKPos->setVisible(markers.quillet);
        m.sbPos->setVisible(markers.mesaro);
        m.sbSCPos->setVisible(markers.sardeno);
    }
    void startProgram(const QString& program) override { m.startProgram(program); }
    // Keeps the alert connection so that the destructor can cut it. The clock timer starts here
    // and nowhere else, so ticks can arrive while later start-up steps, such as the login dialog,
    // are still running. With Title "A" and Version "1.2" the caption reads "A ver:1.2".
    void catalogOpened(TDM& dm) override
    {
        m.m_alertRoute = connectAlertRequests(*dm.DBCon);
        m.setWindowTitle(dm.Title + QStringLiteral(" ver:") + dm.Version);
        QApplication::setApplicationDisplayName(dm.Title);
        m.lblVersion->setText(QStringLiteral("Ver:") + dm.Version);
        m.Timer1.start();
    }
    QDate today() override { return m.today(); }
    int buttonColour() override
    {
        const QColor c = m.palette().color(QPalette::Button);
        return windowsColorValue(c.red(), c.green(), c.blue());
    }
    void applySkin(int skinNo) override
    {
        m.skinNo = skinNo;
        // The core:: prefix is needed: without it the name would find this member function and
        // call itself without end.
        core::applySkin(skinNo);
    }
    bool login(TZuzOvoPublic& pub) override
    {
        const auto step = services().mainWindow.login;
        return step ? step(pub) : showLogin(pub, m.m_dm);
    }
    void showOperator(const Operator& op) override
    {
        m.lblOperator->setText(QStringLiteral("当前操作员:    [") + op.UName + QStringLiteral("]"));
    }
    void loadOpenShift(TZuzOvoPublic& pub) override { LoadOpenShift(pub); }
    void buildMenus(bool navShown) override
    {
        // The box is set before the menus are built because buildMenusFromTable reads it to decide
        // whether the navigator shows. The report bar comes last and can still overrule that by
        // hiding the panel when there are no reports.
        m.bsSkinCheckRadioBox1->setChecked(navShown);
        m.navShown = navShown;
        // Building the menus from the function table takes a moment on a large catalog.
        TFrmInitSys progress(&m);
        progress.setRange(3);
        progress.show();
        // Each of the three parts is built by its replacement step if one is set, otherwise by the
        // window's own method. The range of 3 above matches the three progress.step() calls; a
        // further part needs both changed.
        const MainWindowSteps steps = services().mainWindow;
        steps.BuildMenus ? steps.BuildMenus(m) : m.buildMenusFromTable();
        progress.step();
        steps.BuildToolbar ? steps.BuildToolbar(m) : m.buildToolbarFromTable();
        progress.step();
        steps.BuildReportNav ? steps.BuildReportNav(m) : m.buildReportNavFromTable();
        progress.step();
    }
    void markSample() override { m.setWindowTitle(m.windowTitle() + QStringLiteral("--[学习帐套]")); }
    void showNavPage(int page) override { m.pcNav->setCurrentIndex(page); }
    // Hides the function page's tab, which leaves the report page as the navigator's visible one.
    // That is why an empty report list closes the whole panel.
    void ready() override { m.pcNav->setTabVisible(0, false); }

private:
    TFrmMain& m;
};

// The session object is created and made global before the sequence starts, since the steps and
// the methods that use pub() rely on it. verNo is also set first because buildReportNavFromTable
// passes it on to select the reports.
bool TFrmMain::runStartUp()
{
    m_pub = std::make_unique<TZuzOvoPublic>(ProgramKind::Corvane);
    setGolPub(m_pub.get());
    verNo = kVerNo;
    MainStartUp steps(*this);
    return runBackOfficeStartUp(*m_pub, m_dm, steps);
}

bool TFrmMain::startProgram(const QString& program)
{
    const auto step = services().mainWindow.startProgram;
    return step ? step(program) : platform::startProgram(program);
}

QDate TFrmMain::today() const
{
    const auto step = services().mainWindow.today;
    return step ? step() : QDate::currentDate();
}

// Marks the start-up as failed, so that stopped() tells the caller, and then closes the window
// through terminate() without the exit question.
void TFrmMain::stop()
{
    m_stopped = true;
    Timer1.stop();
    terminate();
}

void TFrmMain::terminate()
{
    // Set before close(), which reaches FormCloseQuery through closeEvent; otherwise the operator
    // could answer no and keep the window open.
    m_closingWithoutQuestion = true;
    // Before the message loop runs (a stop during start-up) the entry simply returns;
    // an exit requested then would stay pending and end every later dialog at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    close();
}

void TFrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shown) {
        // A window can get several show events, so FormShow runs on the first one only. The flag
        // is set before the call, so a show event raised while FormShow maximizes the window does
        // not start it again.
        m_shown = true;
        FormShow();
    }
}

void TFrmMain::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    guarded([&] { showAlerts(0); });
}

// Without a replacement step this dereferences m_pub through pub(), so FormCreate must have run
// before the window is shown. With no database open, nothing is shown.
void TFrmMain::showAlerts(int mode)
{
    if (const auto step = services().mainWindow.ShowAlerts)
        step(*this, mode);
    else if (pub().hasDb())
        core::ShowAlerts(pub().db(), mode);
}

bool TFrmMain::FormCloseQuery()
{
    return m_closingWithoutQuestion || askConfirm(QStringLiteral("是否要退出程序?"));
}

void TFrmMain::FormClose()
{
    if (m_dm.isSocketConnected())
        m_dm.closeSocketCon();
}

// The question comes before anything is released: after a no, the event is ignored and the socket
// and the timer stay as they were.
void TFrmMain::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    Timer1.stop();
    e->accept();
}

namespace {
void raiseOrStartFrontDesk(const QString& windowClass, const QString& program)
{
    if (const auto step = services().mainWindow.raiseOrStart)
        step(windowClass, program);
    else
        platform::raiseOrStart(windowClass, program);
}
} // namespace

void TFrmMain::sbCKPosClick()
{
    raiseOrStartFrontDesk(QStringLiteral("TFrmMainKC"), QStringLiteral("Quillet.exe"));
}

void TFrmMain::sbPosClick()
{
    raiseOrStartFrontDesk(QStringLiteral("TFrmMainPOS"), QStringLiteral("Mesaro.exe"));
}

// Guarded because an exception must not leave a slot and pass through Qt's event loop.
void TFrmMain::Timer1Timer()
{
    guarded([&] {
        if (const auto step = services().mainWindow.onTimer)
            step(*this);
        else
            timerTick();
    });
}

void TFrmMain::timerTick()
{
    lblTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // reservationTickDue stands first in the condition, so it is called on every tick, even while
    // there is no session or database yet. The clock above is updated in either case.
    if (!reservationTickDue(tickCount) || !m_pub || !m_pub->hasDb())
        return;
    TZuzOvoPublic& pub = *m_pub;
    CheckReservations(pub.db(), {pub.option.orderHour, pub.option.orderOverMinuter}, pub.orderScanRunning);
}

// ------------------------------------------------------------------ menus and navigation

void TFrmMain::buildMenusFromTable()
{
    // The menus are read for the logged-in operator's U_ID, so this can only run after the login.
    const MenuLayout layout = readMenus(pub().db(), pub().currentOperator.U_ID, 0);
    // SLOT() connects by text: if MnuClickClick is renamed or its parameters change, this still
    // compiles but the menu entries stop working at run time. The toolbar depends on it in the
    // same way.
    fillMenuBar(menuBar(), layout.menu, this, SLOT(MnuClickClick()));
    fillNavBar(nbNav, layout.nav);
    if (layout.nav.isEmpty()) {
        nbNav->hide();
        setSplitterShown(false, 400);
    } else {
        nbNav->show();
        ShowNavPanel(bsSkinCheckRadioBox1->isChecked());
    }
}

void TFrmMain::buildToolbarFromTable()
{
    fillToolbar(ToolBar1, readToolbar(pub().db(), 0), this, SLOT(MnuClickClick()));
}

void TFrmMain::buildReportNavFromTable()
{
    const ReportNav nav = readReportNav(pub().db(), verNo);
    fillReportBar(nbReport, nav.sections);
    reportList = nav.reports;
    // Remembered so that ShowNavPanel refuses to open the panel later. buildReportNavFromTable
    // also runs again after the report designer; when reports exist by then, only the check box
    // returns and the panel waits for a click on it.
    m_noReports = reportList.isEmpty();
    if (m_noReports) {
        setSplitterShown(false, 400);
        pnlNav->hide();
        navShown = false;
        bsSkinCheckRadioBox1->hide();
    } else {
        bsSkinCheckRadioBox1->show();
    }
}

void TFrmMain::navItemClicked(QTreeWidgetItem* item)
{
    // An empty tag means there is nothing to open for the clicked item, so the click is ignored.
    const QString tag = clickedItem(item);
    if (!tag.isEmpty())
        openMenuFunction(tag.toInt());
}

void TFrmMain::reportItemClicked(QTreeWidgetItem* item)
{
    const QString number = clickedItem(item);
    if (!number.isEmpty())
        OpenReport(number);
}

void TFrmMain::MnuClickClick()
{
    // sender() is valid only while a signal is being delivered, so this slot must not be called
    // directly. Use openMenuFunction with a tag instead.
    openMenuFunction(clickedTag(sender()));
}

void TFrmMain::openMenuFunction(int tag)
{
    OpenFunction(tag);
    RefreshWindowTabs();
}

// The right is checked before the number is looked up, so an operator without it gets message 0011
// even for a number that is not in the list. A permitted number missing from reportList, or an
// unset report runner, ends without a message.
void TFrmMain::OpenReport(const QString& number)
{
    guarded([&] {
        if (!ReportRight(pub().db(), rightsContextOf(pub()), number)) {
            ShowMsg(QStringLiteral("0011"));
            return;
        }
        const std::optional<ReportDefinition> report = findReport(reportList, number);
        if (!report)
            return;
        if (const ReportRunner runner = services().reportRunner)
            runner(this, *report);
    });
}

void TFrmMain::setSplitterShown(bool shown, int leftEdge)
{
    // Handle 1 is the bar between the navigator and the child window area; QSplitter keeps handle
    // 0 hidden.
    if (QSplitterHandle* h = Splitter1->handle(1))
        h->setVisible(shown);
    // isVisible() is false as long as the main window itself is not shown, so during start-up only
    // the handle changes. At a width of 1024 and a left edge of 400 the sizes become 400 and 624;
    // at 500 the total is raised to 600, giving 400 and 200, which QSplitter then scales to the
    // real width.
    if (shown && pnlNav->isVisible()) {
        const int total = qMax(Splitter1->width(), leftEdge + 200);
        Splitter1->setSizes({leftEdge, total - leftEdge});
    }
}

void TFrmMain::ShowNavPanel(bool shown)
{
    if (m_noReports)
        shown = false;
    // The panel is switched first because setSplitterShown sets the sizes only if the panel is
    // already visible.
    pnlNav->setVisible(shown);
    setSplitterShown(shown, 400);
    navShown = shown;
}

void TFrmMain::bsSkinCheckRadioBox1Click()
{
    const bool checked = bsSkinCheckRadioBox1->isChecked();
    // The write is guarded on its own, so the panel still follows the box if the setting cannot be
    // saved.
    guarded([&] { WriteRegistryValue(QStringLiteral("Navigartion"), checked ? QStringLiteral("true") : QStringLiteral("false")); });
    ShowNavPanel(checked);
}

void TFrmMain::RefreshWindowTabs()
{
    // Removing and adding tabs changes the current index. Unblocked, currentChanged would activate
    // child windows during the rebuild, and each activation would queue another rebuild.
    const QSignalBlocker quiet(tabWindows);
    while (tabWindows->count() > 0)
        tabWindows->removeTab(0);
    for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder))
        tabWindows->addTab(w->windowTitle());
}

// ------------------------------------------------------------------ command box

void TFrmMain::edtOrderEnter()
{
    const QString text = edtOrder->text();
    if (text.isEmpty())
        return;
    // The text is copied and the box cleared before the command runs, so the box is already empty
    // if the command opens a dialog or ends the program.
    edtOrder->clear();
    runCommand(text);
}

void TFrmMain::runCommand(const QString& text)
{
    runBoxCommand(*this, text);
}

void TFrmMain::lblLastDblClick()
{
    // The check returns nothing that is tested here, so it can keep the designer closed only by
    // throwing, which guarded catches. Without a session it gets a default Operator.
    guarded([&] {
        // The designer edits the SQL that every report runs: administrators only.
        requireAdministrator(m_pub ? m_pub->currentOperator : Operator{});
        if (const ReportDesigner designer = services().reportDesigner) {
            designer(this);
            // The designer may have added, renamed or moved reports.
            const MainWindowSteps steps = services().mainWindow;
            // Rebuilds reportList together with the bar, because OpenReport looks reports up in
            // that list and would otherwise use the old definitions.
            steps.BuildReportNav ? steps.BuildReportNav(*this) : buildReportNavFromTable();
        }
    });
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblLast && e->type() == QEvent::MouseButtonDblClick) {
        lblLastDblClick();
        // Returning true ends the handling of the double-click here; all other events go on to
        // QMainWindow.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace core
