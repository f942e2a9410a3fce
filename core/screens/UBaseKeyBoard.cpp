#include "core/screens/UBaseKeyBoard.h"

#include <QApplication>
#include <QGridLayout>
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
    if (!style) {
        style = new AsteriskStyle;
        style->setParent(qApp);
    }
    return style;
}

const char* const HintProperty = "keyHint";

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

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcKeys"));
    m_pages->setFocusPolicy(Qt::NoFocus);

    auto* letters = new QWidget;
    letters->setObjectName(QStringLiteral("tsLetters"));
    auto* letterGrid = new QGridLayout(letters);
    const QStringList rows = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
                              QStringLiteral("zxcvbnm")};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString ch = rows[r].mid(c, 1);
            letterGrid->addWidget(makeKey(QStringLiteral("key_") + ch, ch, ch.toUpper()), r, c);
        }
    auto* space = makeKey(QStringLiteral("key_space"), QStringLiteral(" "), QStringLiteral(" "));
    space->setMinimumWidth(56 * 3);
    letterGrid->addWidget(space, 3, 1, 1, 5);
    letterGrid->addWidget(makeKey(QStringLiteral("key_dot"), QStringLiteral("."),
                                  QStringLiteral(".")), 2, 8);
    m_pages->addTab(letters, QStringLiteral("字母"));

    auto* digits = new QWidget;
    digits->setObjectName(QStringLiteral("tsDigits"));
    auto* digitGrid = new QGridLayout(digits);
    const QString digitKeys = QStringLiteral("1234567890");
    const QString shifted = QStringLiteral("!@#$%^&*()");
    for (int i = 0; i < digitKeys.size(); ++i) {
        const QString ch = digitKeys.mid(i, 1);
        digitGrid->addWidget(makeKey(QStringLiteral("key_") + ch, ch, shifted.mid(i, 1)), 0, i);
    }
    digitGrid->setRowStretch(1, 1);
    m_pages->addTab(digits, QStringLiteral("数字"));

    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("btnBack"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // The shift keys stay hidden: the keys always type their own caption.
    auto* shiftL = new QPushButton(QStringLiteral("Shift"), this);
    shiftL->setObjectName(QStringLiteral("btnShiftL"));
    auto* shiftR = new QPushButton(QStringLiteral("Shift"), this);
    shiftR->setObjectName(QStringLiteral("btnShiftR"));
    shiftL->hide();
    shiftR->hide();
    for (QPushButton* b : {back, ok, close, shiftL, shiftR}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(72, 56);
    }
    connect(back, &QPushButton::clicked, this, &TFrmBaseKeyBoard::btnBackClick);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseKeyBoard::btnOKClick);
    connect(close, &QPushButton::clicked, this, &TFrmBaseKeyBoard::btnCloseClick);
    connect(shiftL, &QPushButton::clicked, this, &TFrmBaseKeyBoard::btnShiftClick);
    connect(shiftR, &QPushButton::clicked, this, &TFrmBaseKeyBoard::btnShiftClick);

    auto* top = new QHBoxLayout;
    top->addWidget(m_edit, 1);
    top->addWidget(m_shiftLamp);
    auto* side = new QVBoxLayout;
    side->addWidget(back);
    side->addWidget(ok);
    side->addWidget(close);
    side->addWidget(shiftL);
    side->addWidget(shiftR);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_pages, 1);
    body->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body);
    showShift();
}

QPushButton* TFrmBaseKeyBoard::makeKey(const QString& name, const QString& caption,
                                       const QString& hint)
{
    auto* key = new QPushButton(caption);
    key->setObjectName(name);
    key->setToolTip(hint);
    key->setProperty(HintProperty, hint);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    key->setMinimumSize(56, 56);
    QFont f = key->font();
    f.setPointSize(18);
    key->setFont(f);
    connect(key, &QPushButton::clicked, this, &TFrmBaseKeyBoard::keyClick);
    return key;
}

void TFrmBaseKeyBoard::setPasswordMode(bool on)
{
    m_password = on;
    if (on)
        m_edit->setStyle(asteriskStyle());
    m_edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TFrmBaseKeyBoard::setTarget(QLineEdit* target)
{
    m_target = target;
    m_edit->setVisible(!target);
}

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

QLineEdit* TFrmBaseKeyBoard::box() const
{
    return m_target ? m_target.data() : m_edit;
}

QString TFrmBaseKeyBoard::text() const
{
    return box()->text();
}

void TFrmBaseKeyBoard::keyClick()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    const QString typed = m_shift ? key->property(HintProperty).toString() : key->text();
    QLineEdit* b = box();
    b->setText(b->text() + typed);
    b->setCursorPosition(b->text().size());
}

void TFrmBaseKeyBoard::btnBackClick()
{
    QLineEdit* b = box();
    const QString t = b->text();
    if (!t.isEmpty())
        b->setText(t.left(t.size() - 1));
    b->setCursorPosition(b->text().size());
}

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

void TFrmBaseKeyBoard::btnShiftClick()
{
    m_shift = !m_shift;
    showShift();
}

void TFrmBaseKeyBoard::showShift()
{
    m_shiftLamp->setStyleSheet(QStringLiteral("background:%1; border-radius:8px;")
                                   .arg(m_shift ? QStringLiteral("green")
                                                : QStringLiteral("black")));
}

void TFrmBaseKeyBoard::showEvent(QShowEvent* event)
{
    m_confirmed = false;
    QDialog::showEvent(event);
    // Bottom right, clear of the bottom edge, so the field being typed stays visible.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect avail = s->availableGeometry();
        const QSize frame = frameGeometry().size();
        move(avail.x() + avail.width() - frame.width(),
             avail.y() + avail.height() - frame.height() - KeyboardBottomGap);
    }
    if (!m_target)
        m_edit->setFocus();
}

QString TouchKeyboard(int passwordMode, QLineEdit* target, QWidget* parent)
{
    TFrmBaseKeyBoard kb(parent);
    kb.setPasswordMode(passwordMode != 0);
    kb.setTarget(target);
    kb.exec();
    return kb.confirmed() ? kb.text() : QString();
}

} // namespace core
