/*
 * Runs a login station: it starts up once, then waits for a password, a typed card, a polled card
 * or a finger, and opens the program's next screen for whoever logs in. Start builds the shared
 * m_pub, reads the station's markers and settings, connects the database and loads the options, in
 * that order, since later steps read what earlier ones set. The three card and finger paths meet
 * in completeCardLogin, and they and the password path end in openLoginScreen. m_boardOpen keeps
 * card and finger input out while that screen is up, and m_ended records that the program was
 * ended through end().
 */
#include "frontdesk/screens/UMain.h"

#include "core/logic/Branding.h"
#include "core/logic/CardServerLink.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Services.h"
#include "core/logic/Shifts.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBase.h"
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/UBasePosClass.h"
#include "core/screens/UBaseSkin.h"
#include "core/screens/ULinkDB.h"
#include "core/screens/ULogin.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseLogin.h"
#include "platform/logic/CardReader.h"
#include "platform/logic/ProgramFolder.h"
#include "platform/logic/ProgramStarter.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

TSkinButton* key(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new TSkinButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(140, 64);
    return b;
}

} // namespace

// Builds the widgets and the default hooks only. m_pub does not exist until Start creates it, so
// pub() and the slots that use it must wait for that.
TFrmMainPOS::TFrmMainPOS(const StationParams& params, QWidget* parent)
    : QWidget(parent), m_params(params), m_dm(std::make_unique<core::TDM>(params.program))
{
    setObjectName(params.program == core::ProgramKind::Quillet ? QStringLiteral("FrmMainKC")
                                                               : QStringLiteral("FrmMainPOS"));
    applyTouchFont(this, 16);
    resize(1024, 768);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(touchFont(28));
    Image1 = new core::TLoginPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Image2 = new core::TLoginPicture(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(120, 140);
    Image2->hide();
    Edit1 = new TCardCatcher(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    lblStationHint = new QLabel(stationSetupHint(), this);
    lblStationHint->setObjectName(QStringLiteral("lblStationHint"));
    lblStationHint->setWordWrap(true);
    lblStationHint->setAlignment(Qt::AlignCenter);
    lblStationHint->hide();

    bsSkinSpeedButton1 = key(this, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("登陆点菜"));
    bsSkinSpeedButton2 = key(this, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("参数设置"));
    bsSkinSpeedButton3 = key(this, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("退出"));
    sbtCorvane = key(this, QStringLiteral("sbtCorvane"), QStringLiteral("后台管理"));
    sbtClass = key(this, QStringLiteral("sbtClass"), QStringLiteral("当班交班"));
    // Both stay hidden until Start knows better: the markers decide about sbtCorvane, the loaded
    // options about sbtClass.
    sbtCorvane->hide();
    sbtClass->hide();

    auto* keys = new QHBoxLayout;
    keys->addWidget(Edit1);
    keys->addStretch();
    keys->addWidget(Image2);
    for (TSkinButton* b : {bsSkinSpeedButton1, bsSkinSpeedButton2, sbtClass, sbtCorvane, bsSkinSpeedButton3})
        keys->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(Image1, 1);
    lay->addWidget(lblStationHint);
    lay->addLayout(keys);
    lay->addWidget(Label2);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmMainPOS::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmMainPOS::bsSkinSpeedButton2Click);
    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmMainPOS::bsSkinSpeedButton3Click);
    connect(sbtCorvane, &QPushButton::clicked, this, &TFrmMainPOS::sbtCorvaneClick);
    connect(sbtClass, &QPushButton::clicked, this, &TFrmMainPOS::sbtClassClick);
    connect(Edit1, &TCardCatcher::cardEntered, this, &TFrmMainPOS::Edit1Enter);
    // One poll a second; the timer is started only if Start finds a card reader.
    cardTimer.setInterval(1000);
    connect(&cardTimer, &QTimer::timeout, this, &TFrmMainPOS::cardTimerTimer);

    // Reads m_pub when called, not now, so each connection uses the practice mode of that moment.
    // The date is checked only if the parameters ask for it and the station is a network one;
    // either alone is not enough.
    connectDatabase = [this](core::TDM& dm) {
        return connectStation(dm, m_pub->isPractice,
                              m_params.dateCheckOnConnect && m_pub->isNet, today());
    };
    // A network station without working server settings asks for them, typed on the touch
    // keyboard.
    m_previousLinkDB = core::services().showLinkDB;
    core::services().showLinkDB = [](core::TDM& dm) {
        return core::showLinkDBDialog(dm, [](QLineEdit* field) {
            // Keyboard mode 1 is for a password field, 0 for any other.
            field->setText(core::TouchKeyboard(field->echoMode() == QLineEdit::Password ? 1 : 0,
                                               nullptr, field->window()));
        });
    };
    today = [] { return QDate::currentDate(); };
    terminate = [] { QCoreApplication::quit(); };
}

// The services and the global pub outlive this window, so what it installed there is taken back.
// The global pointer is cleared only if it still points to this window's m_pub, which is freed
// right after; another owner's pub is left alone.
TFrmMainPOS::~TFrmMainPOS()
{
    cardTimer.stop();
    core::services().showLinkDB = m_previousLinkDB;
    if (m_pub && core::hasGolPub() && &core::golPub() == m_pub.get())
        core::setGolPub(nullptr);
}

bool TFrmMainPOS::fingerReady() const
{
    return m_finger && m_finger->fingerReady();
}

// Start runs inside the first show event; later shows, for example after a minimise, find
// m_started set and skip it.
void TFrmMainPOS::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_started)
        Start();
}

// m_ended is set first, so Start returns false however the end came about. An empty terminate hook
// is allowed; the window closes either way.
void TFrmMainPOS::end()
{
    m_ended = true;
    cardTimer.stop();
    if (terminate)
        terminate();
    close();
}

void TFrmMainPOS::readColours()
{
    const StationColours colours = readStationColours(m_params.section);
    m_pub->buttonColor = colours.back;
    m_pub->buttonFontColor = colours.font;
    lblStationHint->setVisible(!colours.setUp);
    SetButtonColor(this);
}

// Must run before ConnectDatabase, which passes isPractice on to choose the connection.
void TFrmMainPOS::readPracticeMode()
{
    m_pub->isPractice = readStationSwitch(m_params.section, QStringLiteral("CBLX"));
    bsSkinSpeedButton1->setText(m_pub->isPractice ? QStringLiteral("练习模式")
                                                  : QStringLiteral("登陆点菜"));
}

void TFrmMainPOS::applyTitleSkin()
{
    // A skin number of 0 leaves the present skin alone. Any other is kept in m_skin too, so that
    // cycleSkin goes on from it.
    if (const int skin = skinOfTitle(readStationText(m_params.section, QStringLiteral("title")))) {
        m_skin = skin;
        core::applySkin(skin);
    }
}

void TFrmMainPOS::loadPicture()
{
    const QString path = platform::programPath(m_params.mainPicture);
    // Without the file Image1 keeps what it shows.
    if (QFile::exists(path))
        Image1->setImage(QImage(path));
}

// Used at start-up and again after the settings. A UserError is shown here and gives false; other
// errors go on to the caller's guarded block. False can also come without a message, so the caller
// decides what to tell the operator.
bool TFrmMainPOS::ConnectDatabase()
{
    // Dropped first, so that a failed attempt leaves no old connection behind; the card and finger
    // slots test hasDb before they use it.
    m_pub->setDb(nullptr);
    bool ok = false;
    try {
        ok = connectDatabase(*m_dm);
    } catch (const core::UserError& e) {
        core::ShowDlg(e.text(), false);
        return false;
    }
    if (!ok || !m_dm->DBCon)
        return false;
    // m_pub only borrows the connection; m_dm owns it.
    m_pub->setDb(m_dm->DBCon.get());
    const QString title = m_dm->Title;
    setWindowTitle(title + QStringLiteral(" ver:") + m_dm->Version);
    Label1->setText(title);
    QString company;
    if (m_dm->OEMCon) {
        try {
            company = core::readBranding(*m_dm->OEMCon).Company;
        } catch (const core::Error&) {
            // A branding file without its row leaves the company line empty.
        }
    }
    // The label gets a trailing space, m_pub the plain name. Without branding the label is a
    // single space.
    Label2->setText(company + QLatin1Char(' '));
    m_pub->company = company;
    QApplication::setApplicationDisplayName(title);
    return true;
}

bool TFrmMainPOS::Start()
{
    // A repeated call does no work and only tells whether the program is still running.
    if (m_started)
        return !m_ended;
    // Set before the work, because the dialogs below run their own event loops and another show
    // event must not start everything twice.
    m_started = true;
    const bool ran = core::guarded([&] {
        m_pub = std::make_unique<core::TZuzOvoPublic>(m_params.program);
        // Published before any other screen is created, since screens reach the shared state
        // through golPub.
        core::setGolPub(m_pub.get());
        m_pub->isMaster = true;
        m_pub->option.isGoods = m_pub->option.isStock = m_pub->option.isCuXiao = true;
        m_pub->programDir = platform::programDir();
        // The picture and the colours are each read once, either here or after the database is
        // connected, as the program's parameters say.
        if (m_params.pictureFirst)
            loadPicture();
        if (m_params.coloursFirst)
            readColours();

        const StationMarkers markers = readStationMarkers();
        m_pub->isNet = markers.net;
        m_pub->isSample = markers.sample;
        sbtCorvane->setVisible(markers.corvane);
        if (markers.net) {
            // The kitchen printing program is not ours; a station without it still sells.
            if (markers.kitchenPrinter)
                platform::startProgram(QString::fromLatin1(kKitchenPrinterProgram));
            else
                core::ShowDlg(QStringLiteral("没有找到厨房打印程序 %1，厨房打印未启动。")
                                  .arg(QString::fromLatin1(kKitchenPrinterProgram)),
                              false);
        }
        m_pub->isMaster = markers.master;

        if (!markers.noCard) {
            m_finger = new core::CardWaiter(core::cardNoticesOf(m_params.program), this);
            connect(m_finger, &core::CardWaiter::fingerCaptured, this, &TFrmMainPOS::fingerCaptured);
            // With a working finger reader the login and settings keys go away, and Exit stays.
            // The card reader below is tested separately, so both can be active at once.
            if (m_finger->startFinger(Image2)) {
                Image2->show();
                bsSkinSpeedButton1->hide();
                bsSkinSpeedButton2->hide();
            }
            platform::CardReader& reader = platform::cardReader();
            if (reader.devicePresent()) {
                m_poll = std::make_unique<core::CardPoll>(reader, core::cardNoticesOf(m_params.program));
                bsSkinSpeedButton1->hide();
                bsSkinSpeedButton2->hide();
                // Ticks may arrive before the database is connected, while a dialog is open;
                // cardTimerTimer drops them.
                cardTimer.start();
            }
        }
        readPracticeMode();

        // The return leaves only the guarded block. Start's own result comes from m_ended, which
        // end() has set.
        if (!ConnectDatabase()) {
            end();
            return;
        }
        // Needs the connection just made, and must come before the lines below that read
        // GathClass, readCarLogin and isChain.
        m_pub->LoadSysOption(today());
        sbtClass->setVisible(m_pub->option.GathClass);
        if (!m_params.pictureFirst)
            loadPicture();
        applyTitleSkin();
        if (!m_params.coloursFirst)
            readColours();
        if (m_params.advertWindow
            && readStationSwitch(m_params.section, QStringLiteral("bsSkinCheckRadioBox7"))) {
            // The result may be null when no such screen can be made. The window is shown without
            // a parent or a stored pointer, so WA_DeleteOnClose is what frees it.
            if (core::TFrmBase* ad = core::createFunctionScreen(kAdvertScreen)) {
                ad->setAttribute(Qt::WA_DeleteOnClose);
                ad->show();
            }
        }
        // Comes after ConnectDatabase, which overwrites Label1 with the bare title.
        if (markers.sample)
            Label1->setText(Label1->text() + m_params.trainingSuffix);
        // This option hides the two keys even when no reader was found above.
        if (m_pub->option.readCarLogin) {
            bsSkinSpeedButton1->hide();
            bsSkinSpeedButton2->hide();
        }
        Edit1->setFocus();

        // Only a station that is not the master, in a chain, looks up the card server, with the
        // settings LoadSysOption brought.
        if (!m_pub->isMaster && m_pub->option.isChain) {
            const core::SysOption& o = m_pub->option;
            core::CardServerSettings s{o.DServer, o.DUser, o.DPwd, o.DPort};
            core::ResolveServerIP(s, m_pub->cardServerAddress);
        }
        if (markers.net) {
            try {
                core::CheckServerDate(m_pub->db(), today());
            } catch (const core::UserError& e) {
                core::ShowDlg(e.text(), false);
                end();
                return;
            }
        }
    });
    // An error that escaped the block ends the program as well; the m_ended test keeps end() from
    // running twice when a step has already called it.
    if (!ran && !m_ended)
        end();
    return !m_ended;
}

// ---------------------------------------------------------------- logins

void TFrmMainPOS::openLoginScreen(bool markOpen)
{
    // Emitted before the check, so listeners hear of the request even if the screen is not
    // registered.
    emit loginScreenRequested(m_params.loginScreen);
    if (!core::isFunctionRegistered(m_params.loginScreen)) {
        // The counter's screen is what a cashier logs in for; saying nothing would look
        // like a login that failed.
        if (m_params.program == core::ProgramKind::Quillet)
            core::ShowDlg(QStringLiteral("%1暂不可用，请联系软件供应商。").arg(m_params.loginScreenName),
                          false);
        return;
    }
    // exec() runs a nested event loop in which the card timer and the finger reader still deliver.
    // While the flag is set their slots return at once, so a card laid down during the work logs
    // nobody in.
    m_boardOpen = markOpen;
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(m_params.loginScreen));
    int result = 0;
    if (screen) {
        screen->setFunctionTag(m_params.loginScreen);
        result = screen->exec();
    }
    m_boardOpen = false;
    // The screen asks in this way for the whole program to end. Any other result, or a null
    // screen, brings the focus back to the card field for the next login.
    if (result == kEndProgramResult) {
        end();
        return;
    }
    Edit1->setFocus();
}

void TFrmMainPOS::bsSkinSpeedButton1Click()
{
    core::guarded([&] {
        if (!showBaseLogin(*m_pub, m_params, false, this))
            return;
        // The shift must be loaded before the next screen opens. Where the login dialog already
        // does it, a second load is skipped.
        if (!m_params.loginDialogLoadsShift)
            core::LoadOpenShift(*m_pub);
        openLoginScreen(m_params.passwordLoginMarksOpen);
    });
}

// Shared end of the typed card, polled card and finger logins. A completed login opens the next
// screen with m_boardOpen set, whatever passwordLoginMarksOpen says. A missing right is reported
// here; other failures add no message at this point.
void TFrmMainPOS::completeCardLogin(const core::LoginOutcome& outcome)
{
    if (completeLogin(*m_pub, outcome, true)) {
        openLoginScreen(true);
        return;
    }
    if (outcome.status == core::LoginStatus::NoRight) {
        core::ShowDlg(QStringLiteral("你没有操作此功能的权限！"), false);
        Edit1->setFocus();
    }
}

void TFrmMainPOS::Edit1Enter(const QString& text)
{
    if (m_boardOpen || text.isEmpty())
        return;
    core::guarded([&] {
        const core::LoginOutcome o = core::loginByWedgeCard(m_pub->db(), rules(), text);
        // The next swipe starts on an empty field, whatever this one gave.
        Edit1->clear();
        completeCardLogin(o);
    });
}

void TFrmMainPOS::cardTimerTimer()
{
    // A tick that comes at a bad moment is dropped, not queued; the next follows a second later.
    // The null tests cover ticks that arrive before Start has finished.
    if (m_boardOpen || !m_poll || m_poll->busy() || !m_pub || !m_pub->hasDb())
        return;
    core::guarded([&] {
        const QString text = m_poll->tick(m_pub->option.empCardPWD);
        // Empty means that this tick has no card to log in, which is the usual case.
        if (text.isEmpty())
            return;
        completeCardLogin(core::loginByCardUserID(m_pub->db(), rules(), text));
    });
}

void TFrmMainPOS::fingerCaptured(const QString& capturedTemplate)
{
    // fingerReady also proves that m_finger is not null, which the call below relies on.
    if (m_boardOpen || !fingerReady() || !m_pub || !m_pub->hasDb())
        return;
    core::guarded([&] {
        const core::LoginOutcome o =
            core::loginByFingerprint(m_pub->db(), rules(), m_finger->finger(), capturedTemplate);
        // Handled here because completeCardLogin has no message for this status.
        if (o.status == core::LoginStatus::FingerNotMatched) {
            core::ShowDlg(QStringLiteral("指纹不匹配，不可以登陆！"), false);
            return;
        }
        completeCardLogin(o);
    });
}

// ---------------------------------------------------------------- the other keys

void TFrmMainPOS::bsSkinSpeedButton2Click()
{
    // Asks for a login in its settings form (the true argument), then applies what may have been
    // changed. The practice mode is read before the reconnect because the connection depends on
    // it, and the options are loaded last because they come from the new connection.
    core::guarded([&] {
        if (!showBaseLogin(*m_pub, m_params, true, this))
            return;
        // If the settings screen cannot be created, the steps below still run with the stored
        // values.
        if (std::unique_ptr<core::TFrmBase> set{core::createFunctionScreen(kStationSettingsScreen)})
            set->exec();
        applyTitleSkin();
        readColours();
        readPracticeMode();
        // The catalog follows the practice mode; a station that cannot reach it any more
        // must not go on with the old connection's operator and options.
        if (!ConnectDatabase()) {
            core::ShowDlg(QStringLiteral("无法重新连接数据库，程序将退出！"), false);
            end();
            return;
        }
        m_pub->LoadSysOption(today());
    });
}

void TFrmMainPOS::bsSkinSpeedButton3Click()
{
    // Closes the window directly; terminate is not called and m_ended stays false.
    close();
}

void TFrmMainPOS::sbtCorvaneClick()
{
    platform::raiseOrStart(QStringLiteral("TFrmMain"), QStringLiteral("Corvane.exe"));
}

void TFrmMainPOS::sbtClassClick()
{
    core::guarded([&] {
        // A shift change needs its own login first; a refused or cancelled one opens nothing.
        if (!showBaseLogin(*m_pub, m_params, false, this))
            return;
        core::PosClassSetup setup = core::PosClassSetup::forProgram(m_params.program);
        setup.writeRegistry = [](const QString& name, const QString& value) {
            return core::WriteRegistryValue(name, value);
        };
        core::TFrmBasePosClass dlg(setup, this);
        dlg.exec();
    });
}

// The choice lives only in m_skin and is not stored here. After the settings screen,
// applyTitleSkin replaces it if the title names a skin.
void TFrmMainPOS::cycleSkin()
{
    m_skin = nextSkin(m_skin);
    Label2->setToolTip(QString::number(m_skin));
    core::applySkin(m_skin);
}

// Gets the double clicks on the window itself and those its child widgets do not accept.
void TFrmMainPOS::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    cycleSkin();
}

} // namespace frontdesk
