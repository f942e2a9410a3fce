#include "core/screens/UMain.h"
#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/StartUp.h"
#include "core/screens/UAppError.h"
#include "core/screens/UBG.h"
#include "core/screens/ULinkDB.h"
#include "core/screens/UPlaceholderLogin.h"
#include "platform/logic/ProgramStarter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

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
    pcNav->addTab(navPage, QStringLiteral("【功能导航】"));
    pcNav->addTab(repPage, QStringLiteral("【报表中心】"));
    auto* navLayout = new QHBoxLayout(pnlNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->addWidget(pcNav);
    pnlNav->hide();

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(pnlNav);
    split->addWidget(mdiArea);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    bsSkinCheckRadioBox1 = new QCheckBox(QStringLiteral("报表中心"), this);
    bsSkinCheckRadioBox1->setObjectName(QStringLiteral("bsSkinCheckRadioBox1"));
    lblOperator = new QLabel(this);
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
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
    statusBar()->addWidget(bsSkinCheckRadioBox1);
    statusBar()->addWidget(lblOperator);
    statusBar()->addWidget(lblVersion);
    statusBar()->addPermanentWidget(sbSCPos);
    statusBar()->addPermanentWidget(sbPos);
    statusBar()->addPermanentWidget(sbCKPos);

    connect(sbCKPos, &QToolButton::clicked, this, &TFrmMain::sbCKPosClick);
    connect(sbPos, &QToolButton::clicked, this, &TFrmMain::sbPosClick);
    // sbSCPos has no action.

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);

    login = [](TZuzOvoPublic& pub) { return placeholderLogin(pub); };
    raiseOrStart = [](const QString& cls, const QString& program) {
        return platform::raiseOrStart(cls, program);
    };
    startProgram = [](const QString& program) { return platform::startProgram(program); };
    today = [] { return QDate::currentDate(); };

    installAppErrorHandler(ProgramKind::Corvane, [this] { terminate(); });
}

TFrmMain::~TFrmMain()
{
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
    setWindowTitle(m_dm.Title + QStringLiteral(" ver:") + m_dm.Version);
    QApplication::setApplicationDisplayName(m_dm.Title);
    lblVersion->setText(QStringLiteral("Ver:") + m_dm.Version);

    Timer1.start();

    runStartupScript(pub.db(), QStringLiteral("ver"), verNo);
    runStartupScript(pub.db(), QStringLiteral("Rep"), verNo);

    pub.LoadSysOption(today());
    pub.option.FixColor = int(palette().color(QPalette::Button).rgb() & 0xFFFFFF);
    skinNo = pub.option.Skin >= 1 && pub.option.Skin <= 5 ? pub.option.Skin : 1;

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

void TFrmMain::ShowNavPanel(bool shown)
{
    pnlNav->setVisible(shown);
    navShown = shown;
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

} // namespace core
