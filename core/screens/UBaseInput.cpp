#include "core/screens/UBaseInput.h"
#include "core/screens/TouchKeys.h"
#include "core/logic/Guard.h"
#include "core/logic/KeyboardInput.h"
#include "core/screens/ShowMessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

    auto* pad = new QGridLayout;
    const QStringList keys = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."};
    for (int i = 0; i < keys.size(); ++i) {
        const QString& k = keys[i];
        const QString name = k == "." ? QStringLiteral("key_dot") : QStringLiteral("key_") + k;
        pad->addWidget(makeKey(name, k), i / 3, i % 3);
    }

    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("btnBack"));
    auto* ok = new QPushButton(QStringLiteral("确定(F4)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消(F5)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {back, ok, cancel, close}) {
        // Buttons that took the focus would drop the box's selection, which a key replaces.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(96, 52);
    }
    connect(back, &QPushButton::clicked, this, &TFrmBaseInput::btnBackClick);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseInput::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmBaseInput::btnCancelClick);
    connect(close, &QPushButton::clicked, this, &TFrmBaseInput::btnCloseClick);

    auto* side = new QVBoxLayout;
    side->addWidget(back);
    side->addWidget(ok);
    side->addWidget(cancel);
    side->addWidget(close);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(pad);
    body->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addWidget(m_prompt);
    all->addWidget(m_edit);
    all->addLayout(body);
    all->addWidget(m_maxLabel);
}

QPushButton* TFrmBaseInput::makeKey(const QString& name, const QString& caption)
{
    auto* key = core::makeTouchKey(this, name, caption);
    connect(key, &QPushButton::clicked, this, &TFrmBaseInput::keyClick);
    return key;
}

void TFrmBaseInput::setPrompt(const QString& prompt)
{
    m_prompt->setText(prompt);
}

void TFrmBaseInput::setInitialText(const QString& text)
{
    m_edit->setText(text);
}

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

void TFrmBaseInput::keyClick()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    const bool whole = m_edit->hasSelectedText() && m_edit->selectedText() == m_edit->text();
    m_edit->setText(typedKey(m_edit->text(), whole, true, key->text()));
    m_edit->setCursorPosition(m_edit->text().size());
}

void TFrmBaseInput::btnBackClick()
{
    m_edit->setText(backspaced(m_edit->text()));
    m_edit->setCursorPosition(m_edit->text().size());
}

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

void TFrmBaseInput::btnCancelClick()
{
    m_edit->clear();
}

void TFrmBaseInput::btnCloseClick()
{
    reject();
}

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
