// The counter bill's page "结账收银": amounts, pay-way and scheme keys, the key pad and "确定", which saves the sale.
#pragma once
#include "counter/logic/CounterSale.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace core {
class TDM;
class TKeypad;
}

namespace counter {

class TFrmBasePosBill;

// Lives with the counter bill and works its widgets. Builds on the page tsGath (its
// objectNames): lblTotal "应收款", lblGath "实收", lblML "抹零", lblReturn "找赎", the amount
// box Edit1, the plate-number box Edit2 "牌号", the pay grid grdPay (footer row "合计:"), the
// key pad padGath (digits gathKey_0 .. gathKey_9, gathKey_00, gathKey_dot, gathKey_20, gathKey_50, gathKey_100, btnClear "清除", btnOK "确定",
// btnDrawer "开钱箱", btnCancel "取消"); the pay-way keys in pnlPayWays and the scheme keys in
// pnlSchemes of the form.
class TCounterCheckout : public QObject
{
    Q_OBJECT
public:
    explicit TCounterCheckout(TFrmBasePosBill& bill);
    ~TCounterCheckout() override;

    // The card read by the swipe dialog (empty: none); the manager's reason for a scheme
    // (nullopt: not approved); the dump to reload, picked from the names offered. Tests
    // replace them.
    std::function<QString()> swipeCard;
    std::function<std::optional<QString>()> approveDiscount;
    std::function<QString(const QStringList& names)> chooseDump;
    // The customer display: a caption and an amount.
    std::function<void(const QString& caption, const QString& amount)> display;

    const CounterSale& sale() const { return m_sale; }
    bool active() const { return m_active; }

    // The page was turned to (by "确定收款" or its tab); refusals turn back.
    void EnterCheckout();
    // The page was left.
    void leaveCheckout();
    // The clock panel's double click: reload a dumped sale (administrators only).
    void reloadDump();
    // What a save of the counter needs now: the operator, shift, options and clock; and the
    // options the bill is priced by.
    CounterSaleContext saleContext() const;
    tableservice::CheckoutOptions options() const;

private:
    void PreparePayPage(bool lock);
    void BuildPayRows();
    void buildSchemeKeys();
    void payWayChosen(int row);
    void PayByWay();
    void PayByMemberCard();
    void schemeChosen(qint64 scheme, const QString& name, core::Money rate);
    void reprice();
    void showAmounts();
    void showPayGrid();
    void typeKey(const QString& text);
    void setAmountBox(const QString& text);
    void clearKey();
    void restartPayment();
    void okKey();
    void drawerKey();
    void backToOrdering();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TFrmBasePosBill& m_bill;
    CounterSale m_sale;
    int m_currentPay = -1;
    bool m_active = false;
    bool m_entering = false;
    QLabel* m_lblTotal = nullptr;
    QLabel* m_lblGath = nullptr;
    QLabel* m_lblML = nullptr;
    QLabel* m_lblReturn = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QTableWidget* m_grid = nullptr;
    core::TKeypad* m_pad = nullptr;
};

} // namespace counter
