// The member card's PIN dialog "会员卡密码".
#pragma once
#include "core/logic/MemberCardCheck.h"   // PinCheck

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace core {

// Asks a member card's PIN. The caller hands over the check that compares a typed PIN with
// the stored one, so the dialog never holds the stored PIN (nor shows it in a hint).
// Enter with a PIN: a right one closes with the result flag set, a wrong one clears the box.
// Esc clears a typed PIN and closes an empty box; "退出" closes. objectNames: edtPWD, btnExit.
class TFrmVIPPWD : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmVIPPWD(PinCheck check, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QLineEdit* edtPWD;
    QPushButton* btnExit;

    // Shows the dialog modally; true when a right PIN was typed.
    static bool ask(const PinCheck& check, QWidget* parent = nullptr);

public slots:
    void edtPWDEnter();
    void btnExitClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PinCheck m_check;
    bool m_confirmed = false;
};

} // namespace core
