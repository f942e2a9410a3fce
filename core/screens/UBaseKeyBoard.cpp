/*
 * Shows an on-screen keyboard that types either into a line edit of the caller or into its own.
 * The pad's typed signal and the backspace key both go through box(), which picks the field in
 * use. The confirm key accepts at once, or, when a check has been set, only after that check
 * passes the text of the own box. Each show clears the confirmed flag and moves the window to the
 * bottom right of the screen.
 */
#include "core/screens/UBaseKeyBoard.h"

#include "core/screens/Keypad.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace core {

namespace {

// Password boxes of the touch stations show "*", whatever the desktop style draws.
class AsteriskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle* asteriskStyle()
{
    // Owned by the application so that it outlives every box that uses it.
    static QPointer<QStyle> style;
    // The pointer turns null when the application deletes the style with its other children, so a
    // later application object gets a new one.
    if (!style) {
        style = new AsteriskStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

TFrmBaseKeyBoard::TFrmBaseKeyBoard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseKeyBoard"));
    setWindowTitle(QStringLiteral("触摸键盘"));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtText"));
    QFont big = m_edit->font();
    big.setPointSize(22);
    m_edit->setFont(big);

    m_shiftLamp = new QLabel(this);
    m_shiftLamp->setObjectName(QStringLiteral("shpShift"));
    m_shiftLamp->setFixedSize(16, 16);

    // Each key's shifted text is its tool tip: the capital of a letter, the sign above a
    // digit.
    auto letter = [](QChar ch) {
        const QString t(ch);
        // For q this gives the name key_q, the text q twice and Q as the shifted text.
        return KeypadKey::character(QStringLiteral("key_") + t, t, t, t.toUpper());
    };
    auto row = [&](const QString& chars) {
        QList<KeypadKey> keys;
        for (QChar ch : chars)
            keys << letter(ch);
        return keys;
    };
    KeypadKey space = KeypadKey::character(QStringLiteral("key_space"), QStringLiteral(" "),
                                           QStringLiteral(" "), QStringLiteral(" "));
    space.span = 5;
    const KeypadKey dot = KeypadKey::character(QStringLiteral("key_dot"), QStringLiteral("."),
                                               QStringLiteral("."), QStringLiteral("."));
    KeypadPage letters;
    letters.title = QStringLiteral("字母");
    letters.name = QStringLiteral("tsLetters");
    letters.rows = {row(QStringLiteral("qwertyuiop")), row(QStringLiteral("asdfghjkl")),
                    row(QStringLiteral("zxcvbnm")) << KeypadKey::gap() << dot,
                    {KeypadKey::gap(), space}};

    KeypadPage digits;
    digits.title = QStringLiteral("数字");
    digits.name = QStringLiteral("tsDigits");
    const QString digitKeys = QStringLiteral("1234567890");
    // Paired with digitKeys by position, so both strings must keep the same length and order:
    // index 1 joins 2 with @, index 9 joins 0 with the closing bracket.
    const QString shifted = QStringLiteral("!@#$%^&*()");
    QList<KeypadKey> digitRow;
    for (int i = 0; i < digitKeys.size(); ++i) {
        const QString ch = digitKeys.mid(i, 1);
        digitRow << KeypadKey::character(QStringLiteral("key_") + ch, ch, ch, shifted.mid(i, 1));
    }
    digits.rows = {digitRow};

    KeypadLayout layout;
    layout.pages = {letters, digits};
    layout.keySize = QSize(56, 56);
    layout.sideKeySize = QSize(72, 56);
    layout.side = {KeypadKey::command(QStringLiteral("btnBack"), QStringLiteral("←"),
                                      KeypadRole::Backspace, [this] { btnBackClick(); }),
                   KeypadKey::command(QStringLiteral("btnOK"), QStringLiteral("确定"),
                                      KeypadRole::Enter, [this] { btnOKClick(); }),
                   KeypadKey::command(QStringLiteral("btnClose"), QStringLiteral("关闭"),
                                      KeypadRole::Close, [this] { btnCloseClick(); }),
                   KeypadKey::command(QStringLiteral("btnShiftL"), QStringLiteral("Shift"),
                                      KeypadRole::Shift),
                   KeypadKey::command(QStringLiteral("btnShiftR"), QStringLiteral("Shift"),
                                      KeypadRole::Shift)};
    m_pad = new TKeypad(layout, this);
    m_pad->pages()->setObjectName(QStringLiteral("pcKeys"));
    // The shift keys stay hidden: the keys always type their own caption.
    m_pad->key(QStringLiteral("btnShiftL"))->hide();
    m_pad->key(QStringLiteral("btnShiftR"))->hide();
    connect(m_pad, &TKeypad::typed, this, &TFrmBaseKeyBoard::keyClick);
    connect(m_pad, &TKeypad::shiftChanged, this, &TFrmBaseKeyBoard::showShift);

    auto* top = new QHBoxLayout;
    top->addWidget(m_edit, 1);
    top->addWidget(m_shiftLamp);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_pad);
    // Gives the lamp its first colour, as no shiftChanged signal has arrived yet.
    showShift();
}

// Affects the own box only; a caller's box keeps its own echo mode. Switching off leaves the style
// in place, which does no harm to plain text because only masked echo asks for the password
// character.
void TFrmBaseKeyBoard::setPasswordMode(bool on)
{
    m_password = on;
    if (on)
        m_edit->setStyle(asteriskStyle());
    m_edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

// The own box is hidden while a target is set, so the text does not seem to belong in two places.
void TFrmBaseKeyBoard::setTarget(QLineEdit* target)
{
    m_target = target;
    m_edit->setVisible(!target);
}

// Returns the keys to the own box because btnOKClick passes that box's text to the check. Setting
// a target afterwards would send the typing to a field the check does not read.
void TFrmBaseKeyBoard::setConfirmation(const QString& employeeKey, const QString& employeeName,
                                       PasswordCheck check)
{
    m_employeeKey = employeeKey;
    m_employeeName = employeeName;
    m_check = std::move(check);
    setTarget(nullptr);
    setPasswordMode(true);
    setWindowTitle(QStringLiteral("【%1】确认操作").arg(employeeName));
}

// The target is held in a QPointer, so if the caller's box is destroyed this falls back to the own
// box instead of a dangling pointer.
QLineEdit* TFrmBaseKeyBoard::box() const
{
    return m_target ? m_target.data() : m_edit;
}

QString TFrmBaseKeyBoard::text() const
{
    return box()->text();
}

void TFrmBaseKeyBoard::keyClick(const QString& text)
{
    typeIntoField(box(), text, false);
}

void TFrmBaseKeyBoard::btnBackClick()
{
    backspaceField(box());
}

// With a check set, the early return keeps a refused text from reaching the plain accept below.
// Without one, any text is confirmed, even an empty one.
void TFrmBaseKeyBoard::btnOKClick()
{
    if (m_check) {
        if (m_check(m_edit->text())) {
            m_confirmed = true;
            accept();
        } else {
            m_edit->clear();
        }
        return;
    }
    m_confirmed = true;
    accept();
}

void TFrmBaseKeyBoard::btnCloseClick()
{
    reject();
}

// Leaves the lamp alone; it follows the pad's shiftChanged signal.
void TFrmBaseKeyBoard::btnShiftClick()
{
    m_pad->setShifted(!m_pad->shifted());
}

bool TFrmBaseKeyBoard::shiftOn() const
{
    return m_pad->shifted();
}

// The radius is half of the lamp's fixed 16 pixels, which draws it as a circle.
void TFrmBaseKeyBoard::showShift()
{
    m_shiftLamp->setStyleSheet(QStringLiteral("background:%1; border-radius:8px;")
                                   .arg(m_pad->shifted() ? QStringLiteral("green")
                                                         : QStringLiteral("black")));
}

void TFrmBaseKeyBoard::showEvent(QShowEvent* event)
{
    // Cleared here so that closing a keyboard shown a second time does not count as confirmed.
    m_confirmed = false;
    QDialog::showEvent(event);
    // Bottom right, clear of the bottom edge, so the field being typed stays visible.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect avail = s->availableGeometry();
        const QSize frame = frameGeometry().size();
        // With an available area of 1920 by 1040 at the origin and a frame of 800 by 400, the
        // window goes to x 1120 and y 615, which is 1040 less 400 less the gap of 25.
        move(avail.x() + avail.width() - frame.width(),
             avail.y() + avail.height() - frame.height() - KeyboardBottomGap);
    }
    if (!m_target)
        m_edit->setFocus();
}

// With a target, the answer is the full content of that box, including what it held before the
// keyboard opened.
QString TouchKeyboard(int passwordMode, QLineEdit* target, QWidget* parent)
{
    TFrmBaseKeyBoard kb(parent);
    kb.setPasswordMode(passwordMode != 0);
    kb.setTarget(target);
    kb.exec();
    return kb.confirmed() ? kb.text() : QString();
}

} // namespace core
