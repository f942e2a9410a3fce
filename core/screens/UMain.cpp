#include "core/screens/UMain.h"
#include "core/logic/CommandBox.h"
#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/logic/KeyboardInput.h"
#include "core/logic/Messages.h"
#include "core/logic/Prompter.h"
#include "core/logic/Reservations.h"
#include "core/logic/Rights.h"
#include "core/logic/StartUp.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/MenuDesign.h"
#include "core/screens/UAppError.h"
#include "core/screens/UBG.h"
#include "core/screens/UBaseAlater.h"
#include "core/screens/UBaseSkin.h"
#include "core/screens/UFunctions.h"
#include "core/screens/ULinkDB.h"
#include "core/screens/ULogin.h"
#include "core/screens/UTX.h"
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

    connect(bsSkinCheckRadioBox1, &QCheckBox::clicked, this, &TFrmMain::bsSkinCheckRadioBox1Click);
    connect(edtOrder, &QLineEdit::returnPressed, this, &TFrmMain::edtOrderEnter);
    connect(nbNav, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { navItemClicked(i); });
    connect(nbReport, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { reportItemClicked(i); });
    // Only the operator's own choice of page is remembered, not the start-up's.
    connect(pcNav->tabBar(), &QTabBar::tabBarClicked, this, [](int index) {
        if (index >= 0)
            guarded([&] { WriteRegistryValue(QStringLiteral("CYNavIndex"), QString::number(index)); });
    });
    connect(tabWindows, &QTabBar::currentChanged, this, [this](int index) {
        const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
        if (index >= 0 && index < windows.size())
            mdiArea->setActiveSubWindow(windows.at(index));
    });
    connect(sbCKPos, &QToolButton::clicked, this, &TFrmMain::sbCKPosClick);
    connect(sbPos, &QToolButton::clicked, this, &TFrmMain::sbPosClick);
    // sbSCPos has no action.

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);

    login = [this](TZuzOvoPublic& pub) { return showLogin(pub, m_dm); };
    raiseOrStart = [](const QString& cls, const QString& program) {
        return platform::raiseOrStart(cls, program);
    };
    startProgram = [](const QString& program) { return platform::startProgram(program); };
    today = [] { return QDate::currentDate(); };
    BuildMenus = [](TFrmMain& m) { m.buildMenusFromTable(); };
    BuildToolbar = [](TFrmMain& m) { m.buildToolbarFromTable(); };
    BuildReportNav = [](TFrmMain& m) { m.buildReportNavFromTable(); };
    ShowAlerts = [](TFrmMain& m, int mode) {
        if (m.pub().hasDb())
            core::ShowAlerts(m.pub().db(), mode);
    };
    onTimer = [](TFrmMain& m) { m.timerTick(); };

    installAppErrorHandler(ProgramKind::Corvane, [this] { terminate(); });
    // Dialogs of the shared units show their numbered messages through the back office's
    // message routine.
    m_previousNumberedHandler = installNumberedMessageHandler([](int number) { ShowMsg(number); });
    setDispatchFrame(mdiArea, [this] {
        if (!m_dm.OEMCon)
            return QString();
        // A branding file without its row has no address to open.
        const auto r = m_dm.OEMCon->one(QStringLiteral("SELECT Http FROM DBOEM ORDER BY Aut_ID"));
        return r ? r->text(QStringLiteral("Http")) : QString();
    });
}

TFrmMain::~TFrmMain()
{
    if (dispatchFrame() == mdiArea)
        setDispatchFrame(nullptr);
    QObject::disconnect(m_alertRoute);
    installNumberedMessageHandler(m_previousNumberedHandler);
    installErrorHandler({});
    if (hasGolPub() && &golPub() == m_pub.get())
        setGolPub(nullptr);
}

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

bool TFrmMain::runStartUp()
{
    m_pub = std::make_unique<TZuzOvoPublic>(ProgramKind::Corvane);
    setGolPub(m_pub.get());
    TZuzOvoPublic& pub = *m_pub;
    pub.isInit = false;
    pub.isMaster = true;
    pub.option.isGoods = pub.option.isStock = pub.option.isCuXiao = true;

    const StartMarkers markers = readStartMarkers();
    pub.isNet = markers.net;
    pub.isSample = markers.sample;
    sbCKPos->setVisible(markers.quillet);
    sbPos->setVisible(markers.mesaro);
    sbSCPos->setVisible(markers.sardeno);

    m_dm.openConDit();

    verNo = kVerNo;
    pub.verNo = kVerNo;

    if (pub.isNet)
        startProgram(QStringLiteral("Feltrix.exe"));     // whether it started is not our concern

    if (!m_dm.showLinkDB)
        m_dm.showLinkDB = [](TDM& dm) { return showLinkDBDialog(dm); };
    if (!m_dm.ConnectDatabase())
        return false;
    pub.setDb(m_dm.DBCon.get());
    pub.dbName = m_dm.catalogName;
    m_alertRoute = connectAlertRequests(*m_dm.DBCon);
    setWindowTitle(m_dm.Title + QStringLiteral(" ver:") + m_dm.Version);
    QApplication::setApplicationDisplayName(m_dm.Title);
    lblVersion->setText(QStringLiteral("Ver:") + m_dm.Version);

    Timer1.start();

    runStartupScript(pub.db(), QStringLiteral("ver"), verNo);
    runStartupScript(pub.db(), QStringLiteral("Rep"), verNo);

    pub.LoadSysOption(today());
    pub.option.FixColor = int(palette().color(QPalette::Button).rgb() & 0xFFFFFF);
    skinNo = pub.option.Skin >= 1 && pub.option.Skin <= 5 ? pub.option.Skin : 1;
    applySkin(skinNo);

    if (!login || !login(pub) || !pub.currentOperator.loggedIn())
        return false;
    lblOperator->setText(QStringLiteral("当前操作员:    [") + pub.currentOperator.UName
                         + QStringLiteral("]"));

    if (LoadOpenShift)
        LoadOpenShift(pub);

    if (!pub.isInit) {
        const QString nav = ReadRegistryValue(QStringLiteral("Navigartion"));
        const bool shown = nav == QStringLiteral("true") || nav.isEmpty();
        bsSkinCheckRadioBox1->setChecked(shown);
        navShown = shown;
        if (BuildMenus)
            BuildMenus(*this);
        if (BuildToolbar)
            BuildToolbar(*this);
        if (BuildReportNav)
            BuildReportNav(*this);
    }

    if (markers.sample)
        setWindowTitle(windowTitle() + QStringLiteral("--[学习帐套]"));

    QString page = ReadRegistryValue(QStringLiteral("CYNavIndex"));
    if (page.isEmpty())
        page = QStringLiteral("0");
    pcNav->setCurrentIndex(page.toInt());

    if (pub.isNet && !CheckServerDate(pub.db(), today()))
        return false;
    pcNav->setTabVisible(0, false);
    return true;
}

void TFrmMain::stop()
{
    m_stopped = true;
    Timer1.stop();
    terminate();
}

void TFrmMain::terminate()
{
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
        m_shown = true;
        FormShow();
    }
}

void TFrmMain::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    if (ShowAlerts)
        guarded([&] { ShowAlerts(*this, 0); });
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

void TFrmMain::sbCKPosClick()
{
    raiseOrStart(QStringLiteral("TFrmMainKC"), QStringLiteral("Quillet.exe"));
}

void TFrmMain::sbPosClick()
{
    raiseOrStart(QStringLiteral("TFrmMainPOS"), QStringLiteral("Mesaro.exe"));
}

void TFrmMain::Timer1Timer()
{
    if (onTimer)
        guarded([&] { onTimer(*this); });
}

void TFrmMain::timerTick()
{
    lblTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!reservationTickDue(tickCount) || !m_pub || !m_pub->hasDb())
        return;
    TZuzOvoPublic& pub = *m_pub;
    CheckReservations(pub.db(), {pub.option.orderHour, pub.option.orderOverMinuter}, pub.orderScanRunning);
}

// ------------------------------------------------------------------ menus and navigation

namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr int kClickRole = Qt::UserRole + 1;

} // namespace

void TFrmMain::buildMenusFromTable()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    nbNav->clear();
    const MenuLayout layout = ReadMenus(pub().db(), pub().currentOperator.U_ID, 0);

    std::function<void(QWidget*, const MenuNode&)> add = [&](QWidget* under, const MenuNode& node) {
        QAction* action = nullptr;
        if (!node.children.isEmpty()) {
            auto* menu = new QMenu(node.caption, under);
            menu->setObjectName(QStringLiteral("mnu%1").arg(node.node));
            for (const MenuNode& child : node.children)
                add(menu, child);
            if (auto* m = qobject_cast<QMenu*>(under))
                action = m->addMenu(menu);
            else
                action = static_cast<QMenuBar*>(under)->addMenu(menu);
        } else {
            action = new QAction(node.caption, under);
            under->addAction(action);
        }
        action->setObjectName(QStringLiteral("act%1").arg(node.node));
        if (node.clickable) {
            action->setData(node.tag);
            connect(action, &QAction::triggered, this, &TFrmMain::MnuClickClick);
        }
    };
    for (const MenuNode& node : layout.menu)
        add(bar, node);

    for (const NavSection& section : layout.nav) {
        auto* top = new QTreeWidgetItem(nbNav, QStringList{section.caption});
        for (const NavItem& item : section.items) {
            auto* leaf = new QTreeWidgetItem(top, QStringList{item.caption});
            leaf->setData(0, kTagRole, item.tag);
            leaf->setData(0, kClickRole, item.clickable);
        }
    }
    nbNav->expandAll();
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
    ToolBar1->clear();
    const QList<ToolButtonSpec> buttons = ReadToolbar(pub().db(), 0);
    auto add = [this](const ToolButtonSpec& button) {
        auto* b = new QToolButton(ToolBar1);
        b->setText(button.caption);
        b->setObjectName(QStringLiteral("tb%1").arg(button.tag));
        b->setProperty("tag", button.tag);
        b->setProperty("imageIndex", button.imageIndex);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The stored width was measured for another font; the caption must still fit.
        b->setFixedWidth(qMax(button.width, b->sizeHint().width()));
        connect(b, &QToolButton::clicked, this, &TFrmMain::MnuClickClick);
        ToolBar1->addWidget(b);
    };
    for (const ToolButtonSpec& button : buttons)
        if (!button.rightAligned)
            add(button);
    // Right-aligned buttons follow a spacer that takes the free width.
    auto* spacer = new QWidget(ToolBar1);
    spacer->setObjectName(QStringLiteral("tbSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    for (const ToolButtonSpec& button : buttons)
        if (button.rightAligned)
            add(button);
}

void TFrmMain::buildReportNavFromTable()
{
    nbReport->clear();
    const ReportNav nav = ReadReportNav(pub().db(), verNo);
    for (const ReportSection& section : nav.sections) {
        auto* top = new QTreeWidgetItem(nbReport, QStringList{section.caption});
        for (const ReportItem& item : section.items) {
            auto* leaf = new QTreeWidgetItem(top, QStringList{item.caption});
            leaf->setData(0, kTagRole, item.iTag);
            leaf->setData(0, kClickRole, true);
        }
    }
    nbReport->expandAll();
    reportList = nav.reports;
    m_noReports = reportList.isEmpty();
    if (m_noReports) {
        setSplitterShown(false, 400);
        pnlNav->hide();
        navShown = false;
        bsSkinCheckRadioBox1->hide();
    }
}

void TFrmMain::navItemClicked(QTreeWidgetItem* item)
{
    if (item && item->data(0, kClickRole).toBool())
        openMenuFunction(item->data(0, kTagRole).toInt());
}

void TFrmMain::reportItemClicked(QTreeWidgetItem* item)
{
    if (item && item->data(0, kClickRole).toBool())
        OpenReport(item->data(0, kTagRole).toString());
}

void TFrmMain::MnuClickClick()
{
    QObject* from = sender();
    int tag = 0;
    if (auto* action = qobject_cast<QAction*>(from))
        tag = action->data().toInt();
    else if (from)
        tag = from->property("tag").toInt();
    openMenuFunction(tag);
}

void TFrmMain::openMenuFunction(int tag)
{
    OpenFunction(tag);
    RefreshWindowTabs();
}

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
        if (const ReportRunner runner = reportRunner())
            runner(this, *report);
    });
}

void TFrmMain::setSplitterShown(bool shown, int leftEdge)
{
    if (QSplitterHandle* h = Splitter1->handle(1))
        h->setVisible(shown);
    if (shown && pnlNav->isVisible()) {
        const int total = qMax(Splitter1->width(), leftEdge + 200);
        Splitter1->setSizes({leftEdge, total - leftEdge});
    }
}

void TFrmMain::ShowNavPanel(bool shown)
{
    if (m_noReports)
        shown = false;
    pnlNav->setVisible(shown);
    setSplitterShown(shown, 400);
    navShown = shown;
}

void TFrmMain::bsSkinCheckRadioBox1Click()
{
    const bool checked = bsSkinCheckRadioBox1->isChecked();
    guarded([&] { WriteRegistryValue(QStringLiteral("Navigartion"), checked ? QStringLiteral("true") : QStringLiteral("false")); });
    ShowNavPanel(checked);
}

void TFrmMain::RefreshWindowTabs()
{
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
    edtOrder->clear();
    runCommand(text);
}

void TFrmMain::runCommand(const QString& text)
{
    guarded([&] {
        TZuzOvoPublic& p = pub();
        const BoxAction action = ReadCommand(text, p.currentOperator.isAdmin());
        if (action.refused) {
            ShowMsg(QStringLiteral("1113"));
            return;
        }
        switch (action.command) {
        case BoxCommand::None:
        case BoxCommand::MenuBar:
            return;
        case BoxCommand::CheckOrder:
            CheckReservations(p.db(), {p.option.orderHour, p.option.orderOverMinuter}, p.orderScanRunning);
            return;
        case BoxCommand::DesignMenu:
            OpenMenuDesign();
            return;
        case BoxCommand::ToolBar:
            ToolBar1->setVisible(!ToolBar1->isVisible());
            return;
        case BoxCommand::NavBar: {
            const bool panel = !pnlNav->isVisible();
            QSplitterHandle* h = Splitter1->handle(1);
            const bool handle = h && !h->isVisible();
            pnlNav->setVisible(panel);
            navShown = panel;
            if (h)
                h->setVisible(handle);
            if (handle && panel)
                Splitter1->setSizes({200, qMax(Splitter1->width() - 200, 200)});
            return;
        }
        case BoxCommand::Alerts:
            if (ShowAlerts)
                ShowAlerts(*this, 0);
            return;
        case BoxCommand::Reminder:
            (new TFrmTX)->show();
            return;
        case BoxCommand::Skin: {
            TFrmBaseSkin dlg(this);
            dlg.exec();
            return;
        }
        case BoxCommand::Init:
            p.isInit = !p.isInit;
            edtOrder->setText(initModeText(p.isInit));
            return;
        case BoxCommand::ClearAccount:
            // Every bill, payment and stock movement goes: one more question first.
            if (askConfirm(QStringLiteral("清除帐套将删除所有营业数据，且不可恢复，确定要清除吗？")))
                ClearAccount(p.db());
            return;
        case BoxCommand::Time:
            if (m_bg)
                m_bg->Timer1.setInterval(action.value);
            return;
        case BoxCommand::Function:
            openMenuFunction(action.value);
            return;
        }
    });
}

void TFrmMain::lblLastDblClick()
{
    guarded([&] {
        // The designer edits the SQL that every report runs: administrators only.
        if (!m_pub || !m_pub->currentOperator.isAdmin()) {
            ShowMsg(QStringLiteral("1113"));
            return;
        }
        if (const ReportDesigner designer = reportDesigner())
            designer(this);
    });
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblLast && e->type() == QEvent::MouseButtonDblClick) {
        lblLastDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace core
