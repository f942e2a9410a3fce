// The front desks' touch login dialog "操作员登陆" (layout in UBaseLogin.ui), also in its administrators-only form.
#pragma once
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/UBase.h"
#include "frontdesk/logic/Station.h"

#include <QLineEdit>
#include <memory>

class QLabel;

namespace core {
class TLoginPicture;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseLogin;
}

class TSkinButton;

// Operator id and password checked against the operators; the operator found is left in
// the shared routines object. A wrong id or password empties both fields and says nothing;
// only a missing front-desk right is told. objectNames: Edit1, Edit2, Image1, btnOK, btnExit.
class TFrmBaseLogin : public core::TFrmBase
{
    Q_OBJECT
public:
    TFrmBaseLogin(core::TZuzOvoPublic& pub, const StationParams& params, QWidget* parent = nullptr);
    ~TFrmBaseLogin() override;

    bool AdminOnly = false;
    bool LoggedIn() const { return m_loggedIn; }

    // A tap on a field opens the touch keyboard; tests and stations with a keyboard type
    // directly, so the keyboard can be switched off.
    bool touchKeyboard = true;

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    core::TLoginPicture* Image1;
    TSkinButton* btnOK;
    TSkinButton* btnExit;

public slots:
    void btnOKClick();
    void btnExitClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refuse();

    std::unique_ptr<Ui::TFrmBaseLogin> ui;
    core::TZuzOvoPublic& m_pub;
    StationParams m_params;
    bool m_loggedIn = false;
};

// Shows the dialog modally; true once an operator logged in.
bool showBaseLogin(core::TZuzOvoPublic& pub, const StationParams& params, bool adminOnly,
                   QWidget* parent = nullptr);

} // namespace frontdesk
