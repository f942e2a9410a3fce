// The deposit refund screen "订金退订": reservations whose deposit may be paid back, the refund form, and the list of refunds (layout in UBaseCOrderMoney.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/ReservationForm.h"

#include <memory>
#include <optional>

namespace Ui {
class TFrmBaseCOrderMoney;
}

namespace tableservice {

// Page "订金退订": "查询" lists the refundable reservations, "选定进行退订" starts a refund
// of the chosen one, "保存(F4)" saves it. Page "退订金单列表": "查询" lists the refunds,
// "删除(F8)" (shown on this page only) deletes the chosen one. Saving and deleting need the
// save right of the reservations' mask the screen is given.
class TFrmBaseCOrderMoney : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseCOrderMoney(QWidget* parent = nullptr);
    ~TFrmBaseCOrderMoney() override;

    const core::Rows& refundable() const { return m_orders; }
    const core::Rows& refunds() const { return m_refunds; }
    const std::optional<ReservationHeader>& refund() const { return m_refund; }
    core::PrintData printData() const;

public slots:
    void btnFindClick();
    void btnSelectClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnLFindClick();
    void btnPrintClick();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    ReservationContext context() const;
    void showRefund();
    void pageChanged();

    std::unique_ptr<Ui::TFrmBaseCOrderMoney> ui;
    core::Rows m_orders;
    core::Rows m_refunds;
    std::optional<ReservationHeader> m_refund;
};

} // namespace tableservice
