// "储值卡充值": finds a member by card, recharges the card with the bonus of the rules, and keeps the rules and two card settings.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/Clients.h"
#include "stock/logic/Recharge.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace Ui {
class TFrmBaseVIPMoneyCZ;
}

namespace stock {

class TFrmBaseVIPMoneyCZ : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseVIPMoneyCZ(QWidget* parent = nullptr);
    ~TFrmBaseVIPMoneyCZ() override;

    QTabWidget* pgcTop;
    QTabWidget* pgcBottom;
    QPushButton* btnReadCard;
    QWidget* pnlFind;
    QLineEdit* edtFindCard;
    QPushButton* btnFind;
    QLineEdit* edtBalance;
    QTableWidget* grdRules;
    QPushButton* btnRuleAdd;
    QPushButton* btnRuleCancel;
    QPushButton* btnRuleSave;
    QPushButton* btnRuleDelete;
    QLineEdit* edtAmount;
    QLineEdit* edtNote;
    QPushButton* btnRecharge;
    QPushButton* btnDesign;
    QCheckBox* chkPrint;
    QComboBox* cbCarType;
    QPushButton* btnSaveSettings;
    QPushButton* btnClose;

    // The members loaded now (a recharge needs exactly one).
    const core::Rows& members() const { return m_members; }

public slots:
    void btnReadCardClick();
    void btnFindClick();
    void btnRechargeClick();
    void btnSaveSettingsClick();
    void btnDesignClick();
    void btnRuleAddClick();
    void btnRuleCancelClick();
    void btnRuleSaveClick();
    void btnRuleDeleteClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseVIPMoneyCZ> ui;
    void showMembers(const core::Rows& rows);
    void showRules();
    QList<RechargeRule> typedRules() const;
    // The swiped card's text, empty when the swipe was cancelled.
    QString swipedCard();
    // The receipt of a committed recharge: a missing template or a failed print is said and
    // undoes nothing.
    void printReceipt(const RechargeDone& done);
    QString receiptPath() const;

    core::Rows m_members;
    QList<RechargeRule> m_rules;
    VIPSettings m_settings;
    bool m_opened = false;
};

} // namespace stock
