/*
 * Lets an employee's password be changed after checking that the employee exists. The caller sets
 * Aut_ID before the form is shown, since FormShow looks the employee up and btnOKClick changes the
 * password by that same key.
 */
#include "core/screens/UBaseEmpPWD.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/UserRights.h"
#include "core/screens/GolPub.h"
#include "ui_UBaseEmpPWD.h"

#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmBaseEmpPWD::TFrmBaseEmpPWD(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseEmpPWD>())
{
    ui->setupUi(this);
    edtOldPwd = ui->edtOldPwd;
    edtNewPwd = ui->edtNewPwd;
    edtNewPwd1 = ui->edtNewPwd1;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    connect(btnOK, &QPushButton::clicked, this, &TFrmBaseEmpPWD::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseEmpPWD::reject);
}

TFrmBaseEmpPWD::~TFrmBaseEmpPWD() = default;

void TFrmBaseEmpPWD::FormShow()
{
    TFrmBase::FormShow();
    bool found = false;
    // found starts as false, so only a lookup that succeeds enables the OK button.
    guarded([&] { found = employeeExists(golPub().db(), Aut_ID); });
    btnOK->setEnabled(found);
    if (!found)
        prompter().message(Prompter::Kind::Info, QStringLiteral("无法找到对应员工！"), QStringLiteral("提示"));
}

void TFrmBaseEmpPWD::btnOKClick()
{
    guarded([&] {
        try {
            // A UserError is caught here and shown as a plain notice; the return skips accept(),
            // so the dialog stays open with the typed text for another try. Other exceptions pass
            // on to guarded.
            changeEmployeePassword(golPub().db(), Aut_ID, edtOldPwd->text(), edtNewPwd->text(), edtNewPwd1->text());
        } catch (const UserError& e) {
            prompter().message(Prompter::Kind::Info, e.text(), QStringLiteral("提示"));
            return;
        }
        prompter().message(Prompter::Kind::Info, QStringLiteral("口令修改成功！"), QStringLiteral("提示"));
        accept();
    });
}

} // namespace core
