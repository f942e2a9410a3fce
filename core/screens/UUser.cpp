/*
 * Collects a new operator's data and hands it to AddUser. The constructor fills the group list
 * with R_ID as item data, so that setGroup can find a group by key and btnOKClick can read the
 * chosen one back. The new key is stored in m_key before the dialog accepts.
 */
#include "core/screens/UUser.h"

#include "core/logic/Guard.h"
#include "core/logic/UserRights.h"
#include "core/screens/GolPub.h"
#include "ui_UUser.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmUser::TFrmUser(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmUser>())
{
    ui->setupUi(this);
    edtUserID = ui->edtUserID;
    edtUName = ui->edtUName;
    cbRType = ui->cbRType;
    edtPwd = ui->edtPwd;
    edtPwd1 = ui->edtPwd1;
    btnOK = ui->btnOK;
    btnCancel = ui->btnCancel;
    connect(btnOK, &QPushButton::clicked, this, &TFrmUser::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUser::reject);
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        for (const UserGroup& g : groupsOffered(pub.db(), pub.currentOperator.isAdmin()))
            cbRType->addItem(g.UGroup, g.R_ID);
    });
}

TFrmUser::~TFrmUser() = default;

void TFrmUser::setGroup(qint64 R_ID)
{
    // findData gives -1 for a group that was not offered; the current choice then stays.
    const int i = cbRType->findData(R_ID);
    if (i >= 0)
        cbRType->setCurrentIndex(i);
}

void TFrmUser::btnOKClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        NewUser u;
        u.UserID = edtUserID->text();
        u.UName = edtUName->text();
        // With no group chosen, RType is 0.
        u.RType = cbRType->currentIndex() < 0 ? 0 : cbRType->currentData().toLongLong();
        u.password = edtPwd->text();
        u.confirm = edtPwd1->text();
        u.byAdministrator = pub.currentOperator.isAdmin();
        // A throw here skips accept() and leaves m_key at 0.
        m_key = AddUser(pub.db(), u, pub.programKind());
        accept();
    });
}

} // namespace core
