// The back office's privilege dialog "特权备注" (layout in UBaseSelTSMemo.ui) and ConfirmByManager, the manager's password step.
#pragma once
#include "core/logic/ManagerApproval.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/CardWaiter.h"

#include <memory>

class QPushButton;
class QTabWidget;
class QTableWidget;

namespace Ui {
class TFrmBaseSelTSMemo;
}

namespace core {

// Shows the touch keyboard in its confirmation mode for the employee of that key: true when
// his password was typed, false when the keyboard was closed otherwise.
bool ConfirmByManager(Db& db, const QString& autId, const QString& name, QWidget* parent = nullptr);

// A privileged change's reason and approval: the operator picks a reason of the memo kind
// on the page "  特殊原因  " and, when the options ask for it, a manager approves by picking
// himself on the page "  经理允许  " and typing his password, by his card (keyboard wedge
// into edtCard, or the Mifare reader with TCReadCard) or by his finger (with TCReadCard).
// objectNames: pcMain, tsMemo, grdMemo, tsManager, grdManager, edtCard, lblCard, imgFinger,
// btnOK ("确定(F4)").
class TFrmBaseSelTSMemo : public StaffCardDialog
{
    Q_OBJECT
public:
    TFrmBaseSelTSMemo(TZuzOvoPublic& pub, int memoKind, QWidget* parent = nullptr);
    ~TFrmBaseSelTSMemo() override;

    // Only a manager's approval counts and no reason is asked (clearing a registration).
    void setManagerOnly();

    bool confirmed() const { return m_approval.approved(); }
    QString resultText() const { return m_approval.resultText(); }
    const ManagerApproval& approval() const { return m_approval; }

    QTabWidget* pcMain;
    QWidget* tsMemo;
    QTableWidget* grdMemo;
    QWidget* tsManager;
    QTableWidget* grdManager;
    QPushButton* btnOK;

public slots:
    void FormShow() override;
    void btnOKClick();
    void edtCardEnter() override;
    void cardRead(const QString& text) override;
    void fingerCaptured(const QString& capturedTemplate) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString currentMemo() const;
    void approveByCard(const QString& text);
    void closeIfApproved();

    std::unique_ptr<Ui::TFrmBaseSelTSMemo> ui;
    ManagerApproval m_approval;
    bool m_managerOnly = false;
};

} // namespace core
