// An employee's password change "修改密码", opened from the employee list (layout in UBaseEmpPWD.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseEmpPWD;
}

namespace core {

// "旧口令", "新口令", "确认口令" of the employee whose Aut_ID the caller sets before showing it;
// the new password is stored as a hash. An employee that is not found disables "确定".
class TFrmBaseEmpPWD : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseEmpPWD(QWidget* parent = nullptr);
    ~TFrmBaseEmpPWD() override;

    qint64 Aut_ID = 0;

    QLineEdit* edtOldPwd;
    QLineEdit* edtNewPwd;
    QLineEdit* edtNewPwd1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void btnOKClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseEmpPWD> ui;
};

} // namespace core
