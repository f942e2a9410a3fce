/*
 * Lets an operator in by password, card or fingerprint, and supplies the small on-screen keypad
 * for the two login fields. The first show applies the captions, looks for the devices and chooses
 * which field gets the focus. Each way of identifying ends in a LoginOutcome, and a good one goes
 * through logIn, which stores the operator, records the login and accepts the dialog. m_result
 * marks that as done, so later card ticks and finger captures change nothing.
 */
#include "core/screens/ULogin.h"
#include "core/logic/Branding.h"
#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/ApplyLanguage.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/Keypad.h"
#include "platform/logic/ProgramFolder.h"
#include "ui_ULogin.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

namespace core {

namespace {

const QString kSection = QStringLiteral("FrmLogin");
// The one keypad in use. It clears itself when the keypad is destroyed along with its form.
QPointer<TFrmInKeyBoard> g_keypad;

} // namespace

// ---------------------------------------------------------------- picture

void TLoginPicture::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void TLoginPicture::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    // The image is stretched to the widget's size without keeping its proportions.
    p.drawImage(rect(), m_image);
}

// ---------------------------------------------------------------- keypad

TFrmInKeyBoard::TFrmInKeyBoard(QWidget* form, QLineEdit* target) : QFrame(form), m_target(target)
{
    setObjectName(QStringLiteral("FrmInKeyBoard"));
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);

    // Each key shows the text it types, except the space, which would be a blank button and so
    // gets a caption.
    auto keys = [](const QStringList& texts) {
        QList<KeypadKey> out;
        for (const QString& t : texts)
            out << KeypadKey::character(QString(),
                                        t == QLatin1String(" ") ? QStringLiteral("空格") : t, t);
        return out;
    };
    QStringList letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters << QString(QLatin1Char(c));
    // 26 letters with space and point make 28 keys; the digits page has 11.
    letters << QStringLiteral(" ") << QStringLiteral(".");
    const QStringList digits = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "."};
    KeypadLayout layout;
    layout.pages = {{QStringLiteral("数字"), keys(digits)},
                    {QStringLiteral("字母"), keys(letters)}};
    layout.columns = 10;
    layout.keySize = QSize(36, 32);
    layout.sideKeySize = QSize(0, 0);
    layout.characterPointSize = 0;
    layout.side = {KeypadKey::command(QStringLiteral("btnDelete"), QStringLiteral("删除"),
                                      KeypadRole::Backspace, [this] { btnDeleteClick(); }),
                   KeypadKey::command(QStringLiteral("btnClear"), QStringLiteral("清除全部"),
                                      KeypadRole::Clear, [this] { btnClearClick(); }),
                   KeypadKey::command(QStringLiteral("btnClose"), QStringLiteral("关闭"),
                                      KeypadRole::Close, [this] { btnCloseClick(); })};
    m_pad = new TKeypad(layout, this);
    m_pages = m_pad->pages();
    // These lookups depend on the names given to the side keys above, so both places must change
    // together.
    btnDelete = m_pad->key(QStringLiteral("btnDelete"));
    btnClear = m_pad->key(QStringLiteral("btnClear"));
    btnClose = m_pad->key(QStringLiteral("btnClose"));
    connect(m_pad, &TKeypad::typed, this, &TFrmInKeyBoard::keyClick);

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_pad);
}

QPushButton* TFrmInKeyBoard::key(const QString& caption) const
{
    return m_pad->keyTyping(caption);
}

TFrmInKeyBoard* TFrmInKeyBoard::current()
{
    return g_keypad.data();
}

void TFrmInKeyBoard::giveBack()
{
    if (!m_target)
        return;
    // Puts the cursor behind the last character, position 5 for a text of 5, so typing on a real
    // keyboard carries on from there.
    m_target->setCursorPosition(int(m_target->text().size()));
    m_target->setFocus();
}

void TFrmInKeyBoard::keyClick(const QString& keyText)
{
    if (!m_target)
        return;
    typeIntoField(m_target, keyText, false);
    giveBack();
}

void TFrmInKeyBoard::btnDeleteClick()
{
    if (!m_target)
        return;
    backspaceField(m_target);
    giveBack();
}

void TFrmInKeyBoard::btnClearClick()
{
    if (!m_target)
        return;
    m_target->clear();
    giveBack();
}

void TFrmInKeyBoard::btnCloseClick()
{
    // Only the current keypad clears the pointer; one already replaced must not wipe out its
    // successor's entry.
    if (g_keypad == this)
        g_keypad = nullptr;
    hide();
    // This runs from a click on the keypad's own button, so deletion has to wait until that signal
    // has returned.
    deleteLater();
}

TFrmInKeyBoard* ShowInKeyboard(QWidget* form, QLineEdit* target, int top, int left)
{
    // The old keypad is hidden at once and deleted later, so two are not seen together. Its
    // closing also empties g_keypad, which is why it comes before the new one is stored.
    if (g_keypad)
        g_keypad->btnCloseClick();
    auto* k = new TFrmInKeyBoard(form, target);
    k->adjustSize();
    // The arguments arrive as top, left, while move takes x first. The position is relative to the
    // form, the keypad's parent.
    k->move(left, top);
    k->raise();
    k->show();
    g_keypad = k;
    return k;
}

// ---------------------------------------------------------------- login

TFrmLogin::TFrmLogin(TZuzOvoPublic& pub, TDM* dm, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFrmLogin>()),
      m_pub(pub),
      m_dm(dm),
      m_reader(platform::cardReader()),
      m_finger(platform::fingerprintReader()),
      m_poll(m_reader, true)
{
    ui->setupUi(this);
    gbLogin = ui->gbLogin;
    lblHint = ui->lblHint;
    lblUserID = ui->lblUserID;
    edtUserID = ui->edtUserID;
    lblPassword = ui->lblPassword;
    edtPassword = ui->edtPassword;
    lblFinger = ui->lblFinger;
    imgFinger = ui->imgFinger;
    imgLogo = ui->imgLogo;
    // A keyboard-wedge reader types the card's text into edtCard and ends it with Enter.
    edtCard = ui->edtCard;
    // Enter belongs to the fields (id -> password -> login): the form makes no button a default one.
    btnOK = ui->btnOK;
    btnExit = ui->btnExit;
    btnHelp = ui->btnHelp;

    connect(edtUserID, &QLineEdit::returnPressed, this, [this] { edtPassword->setFocus(); });
    connect(edtPassword, &QLineEdit::returnPressed, this, &TFrmLogin::btnOKClick);
    connect(edtCard, &QLineEdit::returnPressed, this, &TFrmLogin::edtCardEnter);
    connect(btnOK, &QPushButton::clicked, this, &TFrmLogin::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmLogin::btnExitClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmLogin::btnHelpClick);
    // These three are watched in eventFilter: the hint for double clicks, the fields for presses
    // that bring up the keypad.
    lblHint->installEventFilter(this);
    edtUserID->installEventFilter(this);
    edtPassword->installEventFilter(this);

    // One second between polls. The timer is started in FormShow, and only when a card device is
    // present.
    cardTimer.setInterval(1000);
    connect(&cardTimer, &QTimer::timeout, this, &TFrmLogin::cardTimerTimer);

    loadLogo();
}

TFrmLogin::~TFrmLogin()
{
    cardTimer.stop();
    // Both callbacks capture this dialog and must not be called once it is gone. They were set
    // only if the fingerprint device initialised.
    if (m_fingerReady) {
        m_finger.onCapture = nullptr;
        m_finger.onImage = nullptr;
    }
}

void TFrmLogin::loadLogo()
{
    if (!m_dm || !m_dm->OEMCon)
        return;
    try {
        if (const QByteArray logo = readBranding(*m_dm->OEMCon).Logo; !logo.isEmpty())
            imgLogo->setImage(QImage::fromData(logo));
    } catch (const Error&) {
        // The picture is decoration: a branding file without one still lets the operator in.
    }
}

void TFrmLogin::appendTitle()
{
    setWindowTitle(windowTitle() + QStringLiteral("--") + QApplication::applicationDisplayName());
}

void TFrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window gets further show events, for instance when restored. Setting up again would append
    // the program name to the title a second time.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmLogin::FormShow()
{
    guarded([&] {
        // Captions come first because they can replace the window title; appendTitle then adds to
        // the final one.
        ApplyLanguage(this, m_pub.isInit, kSection);
        // This marker switches off both the card device and the fingerprint device.
        const bool noCard = platform::markerExists(QStringLiteral("noCard"));
        if (!noCard && m_reader.devicePresent()) {
            // With a device at hand the password group is hidden; Ctrl+Alt+F1 brings it back.
            gbLogin->hide();
            cardTimer.start();
        }
        if (!noCard && m_finger.initialise()) {
            m_fingerReady = true;
            lblFinger->show();
            imgFinger->show();
            m_finger.onImage = [this](const QByteArray& pixels, int w, int h) {
                // One byte per pixel is expected: an image of 256 by 288 needs 73728 bytes, and a
                // shorter buffer is ignored.
                if (pixels.size() < w * h)
                    return;
                // The line length w is passed because QImage otherwise assumes lines padded to 4
                // bytes. The image only refers to the buffer, so a deep copy is handed on that
                // stays valid after the callback.
                QImage img(reinterpret_cast<const uchar*>(pixels.constData()), w, h, w,
                           QImage::Format_Grayscale8);
                imgFinger->setImage(img.copy());
            };
            m_finger.onCapture = [this](const QString& t) { fingerCaptured(t); };
            gbLogin->hide();
        }
        // When the password group is hidden the focus goes to edtCard, because a keyboard-wedge
        // reader types into whichever field has it.
        if (m_pub.option.readCarLogin) {
            gbLogin->hide();
            edtCard->setFocus();
        } else if (gbLogin->isVisible()) {
            edtUserID->setFocus();
        } else {
            edtCard->setFocus();
        }
        appendTitle();
    });
}

void TFrmLogin::logIn(const Operator& op)
{
    // Stopped first, so no further tick starts a card read while the login is being recorded.
    cardTimer.stop();
    m_pub.currentOperator = op;
    recordLogin(m_pub.db(), LogContext{op.UName, m_pub.option.isLog}, m_pub.currentTag,
                windowTitle(), op);
    // Set before accept, because the card and finger handlers test it to tell whether the login is
    // finished.
    m_result = true;
    accept();
}

void TFrmLogin::btnOKClick()
{
    guarded([&] {
        const LoginOutcome o =
            loginByPassword(m_pub.db(), LoginRules{}, edtUserID->text(), edtPassword->text());
        if (o.ok()) {
            logIn(o.op);
            return;
        }
        // The message does not tell which of the two was wrong, and both fields are emptied for a
        // fresh start at the user number.
        prompter().message(Prompter::Kind::Error, QStringLiteral("用户编号或者密码输入错误，请重新输入"),
                           QStringLiteral("错误"));
        edtUserID->clear();
        edtPassword->clear();
        edtUserID->setFocus();
    });
}

void TFrmLogin::btnExitClick()
{
    reject();
}

void TFrmLogin::btnHelpClick()
{
    shellOpen({ShellTarget::Kind::Document, platform::programPath(QStringLiteral("hlp.chm"))});
}

void TFrmLogin::edtCardEnter()
{
    const QString text = edtCard->text();
    if (text.isEmpty())
        return;
    guarded([&] {
        const LoginOutcome o = loginByWedgeCard(m_pub.db(), LoginRules{}, text);
        if (o.ok())
            logIn(o.op);
        else
            edtCard->clear();
    });
}

void TFrmLogin::cardTimerTimer()
{
    // No tick may start a read while one runs (its message box spins the event loop).
    cardTimer.stop();
    guarded([&] {
        const QString text = m_poll.tick(m_pub.option.empCardPWD);
        if (text.isEmpty())
            return;
        const LoginOutcome o = loginByCardUserID(m_pub.db(), LoginRules{}, text);
        if (o.ok())
            logIn(o.op);
    });
    // Outside guarded, so polling also resumes after an empty read, a refused card or a handled
    // error. The second counts from the end of the work: a read of 300 ms puts the next tick 1300
    // ms after the last. After a login or once the dialog is closed it stays stopped.
    if (!m_result && isVisible())
        cardTimer.start();
}

void TFrmLogin::fingerCaptured(const QString& capturedTemplate)
{
    // A finger may still be captured after another way has already logged the operator in.
    if (m_result)
        return;
    guarded([&] {
        const LoginOutcome o = loginByFingerprint(m_pub.db(), LoginRules{}, m_finger, capturedTemplate);
        // Only a finger that matches nobody is reported; other failures leave the dialog waiting
        // without a message.
        if (o.status == LoginStatus::FingerNotMatched)
            prompter().message(Prompter::Kind::Info, QStringLiteral("指纹不匹配，不可以登陆！"));
        else if (o.ok())
            logIn(o.op);
    });
}

void TFrmLogin::keyPressEvent(QKeyEvent* event)
{
    // Other modifiers are masked out, so Shift+F1 counts as plain F1 and opens the help, as does
    // Alt+F1.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_F1) {
        if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
            gbLogin->show();
            edtUserID->setFocus();
        } else if (mods == Qt::ControlModifier) {
            guarded([&] {
                // A true answer means the title has to be completed again with the program name.
                if (CtrlF1Execute(this, m_pub.currentOperator.isAdmin(), m_pub.isInit, kSection))
                    appendTitle();
            });
        } else {
            btnHelpClick();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblHint && event->type() == QEvent::MouseButtonDblClick) {
        // The hidden switch for setting up a new site: the shell then builds no menus.
        m_pub.isInit = true;
        return true;
    }
    // The press still goes on to the field below, so it takes the focus as usual. The cast holds
    // because both watched objects are line edits.
    if ((watched == edtUserID || watched == edtPassword) && event->type() == QEvent::MouseButtonPress)
        ShowInKeyboard(this, static_cast<QLineEdit*>(watched), 0, 0);
    return QDialog::eventFilter(watched, event);
}

bool showLogin(TZuzOvoPublic& pub, TDM& dm)
{
    TFrmLogin form(pub, &dm);
    form.exec();
    // True only after a successful login, when pub already holds the operator; closing the dialog
    // in another way gives false.
    return form.loggedIn();
}

} // namespace core
