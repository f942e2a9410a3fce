// The administrator confirmation "管理员确认" asked before database maintenance (layout in UUser1.ui).
#pragma once
#include "core/screens/UBase.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmUser1;
}

namespace core {

// "编号" and "口令" of an operator of the administrators' group of the current catalog; a
// double-click on either field opens the touch keyboard (hidden characters for the password).
class TFrmUser1 : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmUser1(QWidget* parent = nullptr);
    ~TFrmUser1() override;

    // True once an administrator's id and password were confirmed.
    bool result() const { return m_result; }

    QLineEdit* edtUserID;
    QLineEdit* edtPwd;
    QPushButton* btnLogin;
    QPushButton* btnCancel;

public slots:
    void btnLoginClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFrmUser1> ui;
    bool m_result = false;
};

// Shows the confirmation modally; true when an administrator confirmed.
bool confirmAdministrator(QWidget* parent = nullptr);

} // namespace core
