// "编辑储值卡密码": the old PIN, the new one twice; the change itself is written by changeMemberPinWithDialog.
#pragma once
#include "core/logic/Db.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseVIPEditPWD;
}

namespace stock {

class TFrmBaseVIPEditPWD : public QDialog
{
    Q_OBJECT
public:
    // The member's key and stored PIN: the old PIN is checked by the member's PIN check.
    TFrmBaseVIPEditPWD(core::Db& db, qint64 member, const QString& stored, QWidget* parent = nullptr);
    ~TFrmBaseVIPEditPWD() override;

    QLabel* lblHeading;
    QLineEdit* edtOld;
    QLineEdit* edtNew;
    QLineEdit* edtAgain;
    QPushButton* btnExit;

    QString oldPin() const;
    QString newPin() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void againEnter();

    std::unique_ptr<Ui::TFrmBaseVIPEditPWD> ui;
    core::Db& m_db;
    qint64 m_member;
    QString m_stored;
};

// Opens the dialog for the member and, when it closes confirmed, stores the new PIN
// (message 1186; 1187 when the write fails; a PIN changed meanwhile gets the reload
// message). True when the PIN was changed.
bool changeMemberPinWithDialog(core::Db& db, qint64 member, QWidget* parent = nullptr);

} // namespace stock
