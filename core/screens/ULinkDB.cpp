#include "core/screens/ULinkDB.h"
#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

TFrmLinkDB::TFrmLinkDB(TDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLinkDB"));
    setWindowTitle(QStringLiteral("连接服务器"));
    edtServer = new QLineEdit(this);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器"), edtServer);
    form->addRow(QStringLiteral("用户"), edtUser);
    form->addRow(QStringLiteral("口令"), edtPwd);
    auto* hint = new QLabel(QStringLiteral("服务器：数据库服务器计算机的名称或地址（可带 :端口）\n"
                                           "用户：该服务器上的数据库登录名"),
                            this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(hint);
    top->addLayout(buttons);

    for (QLineEdit* e : {edtServer, edtUser, edtPwd})
        e->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TFrmLinkDB::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmLinkDB::btnCloseClick);
}

void TFrmLinkDB::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmLinkDB::FormShow()
{
    m_result = false;
    guarded([&] {
        edtServer->setText(m_dm.storedServer());
        edtUser->setText(m_dm.storedUser());
        // Masked, and a masked field lets nothing be copied out of it.
        edtPwd->setText(m_dm.storedPassword());
    });
}

bool TFrmLinkDB::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && touchKeyboard)
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            touchKeyboard(e);
    return QDialog::eventFilter(watched, event);
}

void TFrmLinkDB::btnOKClick()
{
    guarded([&] {
        if (!m_dm.linkServer(edtServer->text().trimmed(), edtUser->text().trimmed(), edtPwd->text())) {
            showInfo(QStringLiteral("无法连接数据库服务器，请检查输入是否正确！"));
            return;
        }
        m_result = true;
        accept();
    });
}

void TFrmLinkDB::btnCloseClick()
{
    m_result = false;
    reject();
}

bool showLinkDBDialog(TDM& dm, const std::function<void(QLineEdit*)>& touchKeyboard)
{
    TFrmLinkDB dlg(dm);
    dlg.touchKeyboard = touchKeyboard;
    dlg.exec();
    return dlg.result();
}

} // namespace core
