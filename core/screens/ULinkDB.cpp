/*
 * Asks for a database server, login and password and hands them to the data module, which tries
 * the connection. Showing the dialog fills the fields from the stored settings; OK closes it only
 * when linkServer succeeds, and otherwise the input stays for correction. The outcome is kept in
 * m_result, which showLinkDBDialog returns.
 */
#include "core/screens/ULinkDB.h"
#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "ui_ULinkDB.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmLinkDB::TFrmLinkDB(TDM& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmLinkDB>()), m_dm(dm)
{
    ui->setupUi(this);
    edtServer = ui->edtServer;
    edtUser = ui->edtUser;
    edtPwd = ui->edtPwd;
    btnOK = ui->btnOK;
    btnClose = ui->btnClose;

    for (QLineEdit* e : {edtServer, edtUser, edtPwd})
        e->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TFrmLinkDB::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmLinkDB::btnCloseClick);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
TFrmLinkDB::~TFrmLinkDB() = default;

void TFrmLinkDB::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmLinkDB::FormShow()
{
    // Reset on each show, so an earlier success is not reported again.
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
    // The press is passed on, so the field still takes focus and places its cursor.
    return QDialog::eventFilter(watched, event);
}

void TFrmLinkDB::btnOKClick()
{
    guarded([&] {
        // Server and user are trimmed, but the password is not, since spaces may belong to it.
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
