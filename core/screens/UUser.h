// The new operator dialog "操作用户" of the rights screen (layout in UUser.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmUser;
}

namespace core {

// "编号", "用户名", "操作用户组", "密码", "确认密码": adds the operator with the group's
// rights. A refusal (empty fields, passwords that differ, a login id in use) keeps it open.
class TFrmUser : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmUser(QWidget* parent = nullptr);
    ~TFrmUser() override;

    // Proposes a group in the pick list (the group selected on the rights screen).
    void setGroup(qint64 R_ID);
    // The new operator's U_ID once "确定" added him, else 0.
    qint64 newKey() const { return m_key; }

    QLineEdit* edtUserID;
    QLineEdit* edtUName;
    QComboBox* cbRType;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void btnOKClick();

private:
    std::unique_ptr<Ui::TFrmUser> ui;
    qint64 m_key = 0;
};

} // namespace core
