// The card check "卡检查": whose card or finger this is, and clearing a registration (layout in UBaseCarCheck.ui).
#pragma once
#include "core/logic/ManagerApproval.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/CardWaiter.h"

#include <memory>

class QAction;
class QRadioButton;
class QTableWidget;

namespace Ui {
class TFrmBaseCarCheck;
}

namespace core {

// Lists every operator (grdUser, "操作员列表") and employee (grdEmployee, "员工列表") and
// narrows them to the owner of a card swiped on the keyboard-wedge reader (edtCard), of a
// Mifare staff card (with TCReadCard) or of a finger (with TCReadCard; rbUser "检查操作员"
// or rbEmployee "检查员工" chooses whose). The lists show no password, card text or
// template. "清除登记信息" (pmUserClear, pmEmployeeClear) clears the current row's card and
// fingers once a manager approved it. Other objectNames: lblCard, imgFinger.
class TFrmBaseCarCheck : public StaffCardDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseCarCheck(TZuzOvoPublic& pub, QWidget* parent = nullptr);
    ~TFrmBaseCarCheck() override;

    QTableWidget* grdUser;
    QTableWidget* grdEmployee;
    QRadioButton* rbUser;
    QRadioButton* rbEmployee;
    QAction* pmUserClear;
    QAction* pmEmployeeClear;

public slots:
    void FormShow() override;
    void edtCardEnter() override;
    void cardRead(const QString& text) override;
    void fingerCaptured(const QString& capturedTemplate) override;
    void pmUserClearClick();
    void pmEmployeeClearClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showUsers(CardOwnerFilter filter, const QString& value = {});
    void showEmployees(CardOwnerFilter filter, const QString& value = {});
    void clearCurrent(QTableWidget* grid, bool employee);

    std::unique_ptr<Ui::TFrmBaseCarCheck> ui;
};

} // namespace core
