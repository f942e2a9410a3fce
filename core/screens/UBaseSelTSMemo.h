// The back office's privilege dialog "特权备注" and ConfirmByManager, the manager's password step.
#pragma once
#include "core/logic/ManagerApproval.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace core {

class CardWaiter;
class TLoginPicture;

// Shows the touch keyboard in its confirmation mode for the employee of that key: true when
// his password was typed, false when the keyboard was closed otherwise.
bool ConfirmByManager(Db& db, const QString& autId, const QString& name, QWidget* parent = nullptr);

// A privileged change's reason and approval: the operator picks a reason of the memo kind
// on the page "  特殊原因  " and, when the options ask for it, a manager approves by picking
// himself on the page "  经理允许  " and typing his password, by his card (keyboard wedge
// into edtCard, or the Mifare reader with TCReadCard) or by his finger (with TCReadCard).
// objectNames: pcMain, tsMemo, grdMemo, tsManager, grdManager, edtCard, lblCard, imgFinger,
// btnOK ("确定(F4)").
class TFrmBaseSelTSMemo : public QDialog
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
    CardWaiter* waiter() const { return m_waiter; }

    QTabWidget* pcMain;
    QWidget* tsMemo;
    QTableWidget* grdMemo;
    QWidget* tsManager;
    QTableWidget* grdManager;
    QLineEdit* edtCard;
    QLabel* lblCard;
    TLoginPicture* imgFinger;
    QPushButton* btnOK;

public slots:
    void FormShow();
    void btnOKClick();
    void edtCardEnter();
    void cardRead(const QString& text);
    void fingerCaptured(const QString& capturedTemplate);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    QString currentMemo() const;
    void approveByCard(const QString& text);
    void closeIfApproved();

    TZuzOvoPublic& m_pub;
    ManagerApproval m_approval;
    CardWaiter* m_waiter = nullptr;
    bool m_shown = false;
    bool m_managerOnly = false;
};

} // namespace core
