/*
 * Asks for a whole number above 1, keeps the dialog open after a refused entry, and hands the
 * number over through count() once confirmed() is true.
 */
#include "tableservice/screens/USelRoomNum.h"

#include "core/screens/ShowMessage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tableservice {

TFrmSelRoomNum::TFrmSelRoomNum(QWidget* parent, core::ProgramKind program) : QDialog(parent), m_program(program)
{
    setObjectName(QStringLiteral("FrmSelRoomNum"));
    setWindowTitle(QStringLiteral("同房多席"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_edit = new QLineEdit(QStringLiteral("2"), this);
    m_edit->setObjectName(QStringLiteral("edtNum"));
    form->addRow(QStringLiteral("席数"), m_edit);
    top->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // Enter in the number box presses this button, so the preset 2 can be confirmed with one key.
    ok->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrmSelRoomNum::btnOKClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSelRoomNum::btnOKClick()
{
    bool ok = false;
    const int n = m_edit->text().trimmed().toInt(&ok);
    // " 3 " passes as 3 after trimming; "1", "2.5", an empty box and a number too large for int
    // are refused.
    if (!ok || n <= 1) {
        core::ShowMsg(QStringLiteral("1081"), false, m_program);
        return;
    }
    // count() stays 0 until an entry passes.
    m_count = n;
    m_confirmed = true;
    accept();
}

} // namespace tableservice
