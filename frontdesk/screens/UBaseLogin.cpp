/*
 * Asks for an operator's id and password and completes the login in the shared routines object.
 * btnOKClick sends both fields to loginByPassword and hands the outcome to completeLogin; success
 * closes the dialog, while any other result leaves it open for another try. showBaseLogin sets
 * AdminOnly before exec, because the flag is read at the moment of the check.
 */
#include "frontdesk/screens/UBaseLogin.h"

#include "core/logic/Guard.h"
#include "core/logic/Login.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/ULogin.h"
#include "frontdesk/screens/TouchKit.h"
#include "platform/logic/ProgramFolder.h"
#include "ui_UBaseLogin.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>

namespace frontdesk {

TFrmBaseLogin::TFrmBaseLogin(core::TZuzOvoPublic& pub, const StationParams& params, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseLogin>()), m_pub(pub), m_params(params)
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmBaseLogin"));
    applyTouchFont(this, 16);
    ui->setupUi(this);
    Image1 = ui->Image1;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    btnOK = ui->btnOK;
    btnExit = ui->btnExit;

    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, this, &TFrmBaseLogin::btnOKClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrmBaseLogin::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmBaseLogin::btnExitClick);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);

    const QString picture = platform::programPath(m_params.loginPicture);
    // Without the file setImage is not called, and the login works all the same.
    if (QFile::exists(picture))
        Image1->setImage(QImage(picture));
    SetButtonColor(this);
}

TFrmBaseLogin::~TFrmBaseLogin() = default;

void TFrmBaseLogin::FormShow()
{
    // Cleared at each show, so a dialog shown again does not report an earlier login.
    m_loggedIn = false;
    Edit1->setFocus();
}

bool TFrmBaseLogin::eventFilter(QObject* watched, QEvent* e)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == Edit1 || field == Edit2)) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            field->clear();
            // Consumed, so that Escape only empties the field and does not travel on to the
            // dialog, where it would reject.
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress && touchKeyboard) {
            // The password field asks for the keyboard with 1, the id field with 0. The answer
            // replaces the whole text, even when it is empty.
            field->setText(core::TouchKeyboard(field == Edit2 ? 1 : 0, nullptr, this));
            return true;
        }
    }
    return core::TFrmBase::eventFilter(watched, e);
}

void TFrmBaseLogin::refuse()
{
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
}

void TFrmBaseLogin::btnOKClick()
{
    // An empty id ends here without a word; an empty password still goes to the check.
    if (Edit1->text().isEmpty())
        return;
    core::guarded([&] {
        const core::LoginOutcome o = core::loginByPassword(
            m_pub.db(), core::LoginRules{true, AdminOnly}, Edit1->text(), Edit2->text());
        if (completeLogin(m_pub, o, m_params.loginDialogLoadsShift)) {
            m_loggedIn = true;
            accept();
            return;
        }
        // A missing right keeps both fields as typed. Other failures go on to refuse, which
        // empties them.
        if (o.status == core::LoginStatus::NoRight) {
            core::ShowDlg(QStringLiteral("你没有操作此功能的权限！"), false);
            if (m_params.program == core::ProgramKind::Mesaro)
                Edit1->setFocus();
            return;
        }
        refuse();
    });
}

void TFrmBaseLogin::btnExitClick()
{
    reject();
}

bool showBaseLogin(core::TZuzOvoPublic& pub, const StationParams& params, bool adminOnly,
                   QWidget* parent)
{
    TFrmBaseLogin dlg(pub, params, parent);
    dlg.AdminOnly = adminOnly;
    dlg.exec();
    return dlg.LoggedIn();
}

} // namespace frontdesk
