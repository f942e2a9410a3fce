/*
 * Asks for one number in a modal box with a digit pad. Pad keys and the physical keyboard both
 * work on the same text field, and the confirm key checks its text against the maximum before the
 * dialog is accepted. The prompt, start text and maximum are set before showing, because showEvent
 * prepares the label, the selection and the confirmed flag. InputText wraps this sequence for
 * callers.
 */
#include "core/screens/UBaseInput.h"
#include "core/logic/Guard.h"
#include "core/logic/KeyboardInput.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace core {

TFrmBaseInput::TFrmBaseInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseInput"));
    setWindowTitle(QStringLiteral("输入"));

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtInput"));
    QFont big = m_edit->font();
    big.setPointSize(20);
    m_edit->setFont(big);
    m_maxLabel = new QLabel(this);
    m_maxLabel->setObjectName(QStringLiteral("lblMax"));

    KeypadLayout layout;
    layout.pages = {{QString(), digitPadKeys()}};
    layout.side = {KeypadKey::command(QStringLiteral("btnBack"), QStringLiteral("←"),
                                      KeypadRole::Backspace, [this] { btnBackClick(); }),
                   KeypadKey::command(QStringLiteral("btnOK"), QStringLiteral("确定(F4)"),
                                      KeypadRole::Enter, [this] { btnOKClick(); }),
                   KeypadKey::command(QStringLiteral("btnCancel"), QStringLiteral("取消(F5)"),
                                      KeypadRole::Clear, [this] { btnCancelClick(); }),
                   KeypadKey::command(QStringLiteral("btnClose"), QStringLiteral("关闭"),
                                      KeypadRole::Close, [this] { btnCloseClick(); })};
    // The pad reports digits through its typed signal, while the side keys call their slots
    // through the lambdas given in the layout.
    m_pad = new TKeypad(layout, this);
    connect(m_pad, &TKeypad::typed, this, &TFrmBaseInput::keyClick);

    auto* all = new QVBoxLayout(this);
    all->addWidget(m_prompt);
    all->addWidget(m_edit);
    all->addWidget(m_pad);
    all->addWidget(m_maxLabel);
}

void TFrmBaseInput::setPrompt(const QString& prompt)
{
    m_prompt->setText(prompt);
}

void TFrmBaseInput::setInitialText(const QString& text)
{
    m_edit->setText(text);
}

// Only stores the limit. The label follows at the next show, but btnOKClick compares with the new
// value at once.
void TFrmBaseInput::setMaximum(const QString& maximum)
{
    m_maximum = maximum;
}

QString TFrmBaseInput::text() const
{
    return m_edit->text();
}

void TFrmBaseInput::showEvent(QShowEvent* event)
{
    // Reset on each show, so a box used again does not report the previous confirmation.
    m_confirmed = false;
    if (hasInputMaximum(m_maximum)) {
        m_maxLabel->setText(QStringLiteral("最大值：%1").arg(m_maximum));
        m_maxLabel->show();
    } else {
        m_maxLabel->clear();
        m_maxLabel->hide();
    }
    QDialog::showEvent(event);
    // The start value is selected so that the first key replaces it.
    m_edit->setFocus();
    m_edit->selectAll();
}

void TFrmBaseInput::keyClick(const QString& keyText)
{
    typeIntoField(m_edit, keyText, true);
}

void TFrmBaseInput::btnBackClick()
{
    backspaceField(m_edit);
}

// Only the Accepted verdict closes the box. The other two show their message and leave the text in
// place to be corrected.
void TFrmBaseInput::btnOKClick()
{
    guarded([&] {
        switch (checkInputText(m_edit->text(), m_maximum)) {
        case InputVerdict::Empty:
            showNumberedMessage(MsgInputEmpty);
            break;
        case InputVerdict::AboveMaximum:
            showNumberedMessage(MsgInputAboveMaximum);
            break;
        case InputVerdict::Accepted:
            m_confirmed = true;
            accept();
            break;
        }
    });
}

// Empties the field and keeps the box open; leaving is the job of btnCloseClick.
void TFrmBaseInput::btnCancelClick()
{
    m_edit->clear();
}

void TFrmBaseInput::btnCloseClick()
{
    reject();
}

// These keys are taken before QDialog sees them, because its own handling would close the box on
// the first Esc and let Enter press a default button.
void TFrmBaseInput::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F4:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnOKClick();
        return;
    case Qt::Key_F5:
        btnCancelClick();
        return;
    case Qt::Key_Escape:
        // The first Esc takes back what was typed; the second leaves.
        if (!m_edit->text().isEmpty())
            m_edit->clear();
        else
            reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The text is still in the field after a close without confirmation, so confirmed() has to decide
// whether it counts. The maximum must be set before exec, which triggers the show that fills its
// label.
QString InputText(const QString& prompt, const QString& initial, const QString& maximum,
                  QWidget* parent)
{
    TFrmBaseInput box(parent);
    box.setPrompt(prompt);
    box.setInitialText(initial);
    box.setMaximum(maximum);
    box.exec();
    return box.confirmed() ? box.text() : QString();
}

} // namespace core
