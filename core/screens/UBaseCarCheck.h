// The card check "卡检查": whose card or finger this is, and clearing a registration.
#pragma once
#include "core/logic/ManagerApproval.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace core {

class CardWaiter;
class TLoginPicture;

// Lists every operator (grdUser, "操作员列表") and employee (grdEmployee, "员工列表") and
// narrows them to the owner of a card swiped on the keyboard-wedge reader (edtCard), of a
// Mifare staff card (with TCReadCard) or of a finger (with TCReadCard; rbUser "检查操作员"
// or rbEmployee "检查员工" chooses whose). The lists show no password, card text or
// template. "清除登记信息" (pmUserClear, pmEmployeeClear) clears the current row's card and
// fingers once a manager approved it. Other objectNames: lblCard, imgFinger.
class TFrmBaseCarCheck : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseCarCheck(TZuzOvoPublic& pub, QWidget* parent = nullptr);
    ~TFrmBaseCarCheck() override;

    CardWaiter* waiter() const { return m_waiter; }

    QTableWidget* grdUser;
    QTableWidget* grdEmployee;
    QLineEdit* edtCard;
    QLabel* lblCard;
    TLoginPicture* imgFinger;
    QRadioButton* rbUser;
    QRadioButton* rbEmployee;
    QAction* pmUserClear;
    QAction* pmEmployeeClear;

public slots:
    void FormShow();
    void edtCardEnter();
    void cardRead(const QString& text);
    void fingerCaptured(const QString& capturedTemplate);
    void pmUserClearClick();
    void pmEmployeeClearClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;

private:
    void showUsers(CardOwnerFilter filter, const QString& value = {});
    void showEmployees(CardOwnerFilter filter, const QString& value = {});
    void clearCurrent(QTableWidget* grid, bool employee);

    TZuzOvoPublic& m_pub;
    CardWaiter* m_waiter = nullptr;
    bool m_shown = false;
};

} // namespace core
