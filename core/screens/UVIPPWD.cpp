/*
 * Runs a PIN prompt around a check function supplied by the caller. Enter in the box leads to
 * edtPWDEnter, which accepts on a match and otherwise empties the box for another try.
 * keyPressEvent deals with the keys the box passes on. ask() shows the dialog and returns
 * m_confirmed, which becomes true on a match alone.
 */
#include "core/screens/UVIPPWD.h"
#include "core/logic/Guard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

TFrmVIPPWD::TFrmVIPPWD(PinCheck check, QWidget* parent) : QDialog(parent), m_check(std::move(check))
{
    setObjectName(QStringLiteral("FrmVIPPWD"));
    setWindowTitle(QStringLiteral("会员卡密码"));

    auto* label = new QLabel(QStringLiteral("请输入会员卡密码："), this);
    label->setObjectName(QStringLiteral("lblPWD"));
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setEchoMode(QLineEdit::Password);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // this one.
    btnExit->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(edtPWD, 1);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);

    connect(edtPWD, &QLineEdit::returnPressed, this, &TFrmVIPPWD::edtPWDEnter);
    connect(btnExit, &QPushButton::clicked, this, &TFrmVIPPWD::btnExitClick);
    edtPWD->setFocus();
}

void TFrmVIPPWD::edtPWDEnter()
{
    const QString typed = edtPWD->text();
    if (typed.isEmpty())
        return;
    // Stays false when m_check is empty or throws, so both count as a wrong PIN.
    bool right = false;
    guarded([&] { right = m_check && m_check(typed); });
    if (right) {
        m_confirmed = true;
        accept();
    } else {
        edtPWD->clear();
    }
}

void TFrmVIPPWD::btnExitClick()
{
    m_confirmed = false;
    reject();
}

void TFrmVIPPWD::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // With 12 typed, the first Esc empties the box and the second closes the dialog.
        if (!edtPWD->text().isEmpty())
            edtPWD->clear();
        else
            reject();
        return;
    }
    // Enter belongs to the PIN box; the dialog has no default button to press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool TFrmVIPPWD::ask(const PinCheck& check, QWidget* parent)
{
    TFrmVIPPWD dlg(check, parent);
    dlg.exec();
    return dlg.confirmed();
}

} // namespace core
