#include "tableservice/screens/USoftKeypad.h"
#include "core/screens/TouchKeys.h"
#include "core/logic/Guard.h"
#include "core/logic/KeyboardInput.h"
#include "core/screens/ShowMessage.h"
#include "core/logic/Prompter.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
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

    auto* pad = new QGridLayout;
    const QStringList keys = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."};
    for (int i = 0; i < keys.size(); ++i) {
        const QString& k = keys[i];
        const QString name = k == "." ? QStringLiteral("key_dot") : QStringLiteral("key_") + k;
        pad->addWidget(makeKey(name, k), i / 3, i % 3);
    }
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("btnBack"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* exitKey = new QPushButton(QStringLiteral("退出"), this);
    exitKey->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {back, ok, exitKey}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(64, 52);
    }
    pad->addWidget(back, 4, 0);
    pad->addWidget(ok, 4, 1);
    pad->addWidget(exitKey, 4, 2);
    connect(back, &QPushButton::clicked, this, &TFrmBasePosBillDiscount::btnBackClick);
    connect(ok, &QPushButton::clicked, this, &TFrmBasePosBillDiscount::btnOKClick);
    connect(exitKey, &QPushButton::clicked, this, &TFrmBasePosBillDiscount::btnExitClick);

    auto* all = new QVBoxLayout(this);
    all->addWidget(m_edit);
    all->addLayout(pad);
}

QPushButton* TFrmBasePosBillDiscount::makeKey(const QString& name, const QString& caption)
{
    auto* key = core::makeTouchKey(this, name, caption);
    connect(key, &QPushButton::clicked, this, &TFrmBasePosBillDiscount::keyClick);
    return key;
}

void TFrmBasePosBillDiscount::setStartText(const QString& text)
{
    if (!text.isEmpty())
        m_edit->setText(text);
}

void TFrmBasePosBillDiscount::setMaximum(const QString& maximum)
{
    m_maximum = maximum;
}

QString TFrmBasePosBillDiscount::text() const
{
    return m_edit->text();
}

void TFrmBasePosBillDiscount::showEvent(QShowEvent* event)
{
    m_accepted = false;
    QDialog::showEvent(event);
    m_edit->setFocus();
    m_edit->setCursorPosition(m_edit->text().size());
}

void TFrmBasePosBillDiscount::keyClick()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    const bool whole = m_edit->hasSelectedText() && m_edit->selectedText() == m_edit->text();
    m_edit->setText(core::typedKey(m_edit->text(), whole, keypadReplacesSelection(m_variant),
                                   key->text()));
    m_edit->setCursorPosition(m_edit->text().size());
}

void TFrmBasePosBillDiscount::btnBackClick()
{
    m_edit->setText(core::backspaced(m_edit->text()));
    m_edit->setCursorPosition(m_edit->text().size());
}

void TFrmBasePosBillDiscount::btnOKClick()
{
    core::guarded([&] {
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
    return pad.isAccepted() ? pad.text() : QString();
}

QString SelectSurname(core::Db& db, SurnameVariant variant, QWidget* parent)
{
    TFrmBaseSelSName picker(db, variant, parent);
    picker.exec();
    return picker.confirmed() ? picker.surname() + picker.title() : QString();
}

} // namespace tableservice
