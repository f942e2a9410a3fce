/*
 * Hands the three password boxes to changeUserPassword for the operator held in golPub(), and
 * closes the form only when that call returns normally.
 */
#include "core/screens/UPwd.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/UserRights.h"
#include "core/screens/GolPub.h"
#include "ui_UPwd.h"

#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmPwd::TFrmPwd(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmPwd>())
{
    ui->setupUi(this);
    edtOldPwd = ui->edtOldPwd;
    edtNewPwd = ui->edtNewPwd;
    edtNewPwd1 = ui->edtNewPwd1;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    connect(btnOK, &QPushButton::clicked, this, &TFrmPwd::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmPwd::reject);
}

TFrmPwd::~TFrmPwd() = default;

void TFrmPwd::btnOKClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        // A UserError is caught here, before it reaches guarded(), so its text appears as a plain
        // information message and the form stays open for another try. Other exceptions pass on to
        // guarded().
        try {
            changeUserPassword(pub.db(), pub.currentOperator.U_ID.toLongLong(), edtOldPwd->text(), edtNewPwd->text(),
                               edtNewPwd1->text());
        } catch (const UserError& e) {
            prompter().message(Prompter::Kind::Info, e.text(), QStringLiteral("提示"));
            return;
        }
        prompter().message(Prompter::Kind::Info, QStringLiteral("口令修改成功！"), QStringLiteral("提示"));
        accept();
    });
}

} // namespace core
