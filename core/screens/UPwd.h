// The operator's own password change "修改口令" (layout in UPwd.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmPwd;
}

namespace core {

// "旧口令", "新口令", "确认口令" of the logged-in operator; the new password is stored as a hash.
class TFrmPwd : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmPwd(QWidget* parent = nullptr);
    ~TFrmPwd() override;

    QLineEdit* edtOldPwd;
    QLineEdit* edtNewPwd;
    QLineEdit* edtNewPwd1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void btnOKClick();

private:
    std::unique_ptr<Ui::TFrmPwd> ui;
};

} // namespace core
