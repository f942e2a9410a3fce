/*
 * Runs a touch keypad for one text entry and offers two modal helpers that return a plain string.
 * Pad keys reach the field through keyClick and btnBackClick, while btnOK and the Enter key both
 * go through btnOKClick, where checkKeypadEntry decides by variant. SoftKeypad sets the start text
 * or maximum before exec() and reads the text after it. Both helpers answer an empty string when
 * the dialog ends unconfirmed.
 */
#include "tableservice/screens/USoftKeypad.h"
#include "core/logic/Guard.h"
#include "core/logic/KeyboardInput.h"
#include "core/screens/ShowMessage.h"
#include "core/logic/Prompter.h"
#include "core/screens/Keypad.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tableservice {

TFrmBasePosBillDiscount::TFrmBasePosBillDiscount(KeypadVariant variant, QWidget* parent)
    : QDialog(parent), m_variant(variant)
{
    setObjectName(QStringLiteral("FrmBasePosBillDiscount"));
    setWindowTitle(QStringLiteral("软键盘"));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtKw"));
    QFont big = m_edit->font();
    big.setPointSize(20);
    m_edit->setFont(big);

    using core::KeypadKey;
    using core::KeypadRole;
    // The command keys make the pad's last row.
    QList<KeypadKey> keys = core::digitPadKeys();
    keys << KeypadKey::command(QStringLiteral("btnBack"), QStringLiteral("←"),
                               KeypadRole::Backspace, [this] { btnBackClick(); })
         << KeypadKey::command(QStringLiteral("btnOK"), QStringLiteral("确定"), KeypadRole::Enter,
                               [this] { btnOKClick(); })
         << KeypadKey::command(QStringLiteral("btnExit"), QStringLiteral("退出"), KeypadRole::Close,
                               [this] { btnExitClick(); });
    core::KeypadLayout layout;
    layout.pages = {{QString(), keys}};
    m_pad = new core::TKeypad(layout, this);
    connect(m_pad, &core::TKeypad::typed, this, &TFrmBasePosBillDiscount::keyClick);

    auto* all = new QVBoxLayout(this);
    all->addWidget(m_edit);
    all->addWidget(m_pad);
}

void TFrmBasePosBillDiscount::setStartText(const QString& text)
{
    if (!text.isEmpty())
        m_edit->setText(text);
}

void TFrmBasePosBillDiscount::setMaximum(const QString& maximum)
{
    // Nothing is checked here; the limit stays text until btnOKClick passes it to
    // checkKeypadEntry.
    m_maximum = maximum;
}

QString TFrmBasePosBillDiscount::text() const
{
    return m_edit->text();
}

void TFrmBasePosBillDiscount::showEvent(QShowEvent* event)
{
    // Cleared on each show, so a dialog opened again and then closed does not report its earlier
    // acceptance.
    m_accepted = false;
    QDialog::showEvent(event);
    m_edit->setFocus();
    // The cursor goes behind a start text, without a selection, so the next key adds to it.
    m_edit->setCursorPosition(m_edit->text().size());
}

void TFrmBasePosBillDiscount::keyClick(const QString& keyText)
{
    core::typeIntoField(m_edit, keyText, keypadReplacesSelection(m_variant));
}

void TFrmBasePosBillDiscount::btnBackClick()
{
    core::backspaceField(m_edit);
}

void TFrmBasePosBillDiscount::btnOKClick()
{
    core::guarded([&] {
        // No refusal means the entry is accepted. A refusal with a number other than 0 is shown as
        // a numbered message, number 0 means its own text is shown, and both leave the dialog
        // open.
        const auto refusal = checkKeypadEntry(m_variant, m_edit->text(), m_maximum);
        if (!refusal) {
            m_accepted = true;
            accept();
        } else if (refusal->number != 0) {
            core::showNumberedMessage(refusal->number);
        } else {
            core::showWarning(refusal->text);
        }
    });
}

void TFrmBasePosBillDiscount::btnExitClick()
{
    reject();
}

void TFrmBasePosBillDiscount::keyPressEvent(QKeyEvent* event)
{
    // Enter is taken here so that it passes the same check as btnOK instead of falling to
    // QDialog's default button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnOKClick();
        return;
    case Qt::Key_Escape:
        btnExitClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

QString SoftKeypad(KeypadVariant variant, const QString& argument, QWidget* parent)
{
    TFrmBasePosBillDiscount pad(variant, parent);
    if (variant == KeypadVariant::BackOffice)
        pad.setStartText(argument);
    else if (variant == KeypadVariant::TableService)
        pad.setMaximum(argument);
    pad.exec();
    // The dialog is only hidden after exec(), so its text can still be read.
    return pad.isAccepted() ? pad.text() : QString();
}

QString SelectSurname(core::Db& db, SurnameVariant variant, QWidget* parent)
{
    TFrmBaseSelSName picker(db, variant, parent);
    picker.exec();
    return picker.confirmed() ? picker.surname() + picker.title() : QString();
}

} // namespace tableservice
