// The checkout screen of a table bill: pay ways, change, member, vouchers, settle, on account, drawer and prints.
#pragma once
#include "tableservice/logic/Checkout.h"
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/screens/TableScreens.h"
#include <QList>
#include <memory>

class QPushButton;
namespace Ui {
class TFrmGath;
}

namespace tableservice {

class TFrmGath : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmGath(QWidget* parent = nullptr);
    ~TFrmGath() override;

    void setVisit(const TableVisit& visit) override;
    QString resultBillNo() const override { return m_bno; }

    // What the screen holds, for its callers and tests.
    const tableservice::CheckoutBill& bill() const { return m_bill; }
    core::Money received() const { return m_received; }
    core::Money change() const { return m_calc.change; }
    core::Money writtenOff() const { return m_calc.writtenOff; }
    QList<QPushButton*> payButtons() const { return m_payButtons; }
    QList<QPushButton*> schemeButtons() const { return m_schemeButtons; }
    QList<QPushButton*> wayButtons() const { return m_wayButtons; }

    void FormShow() override;
    void LoadBill();
    void EnterPayment(int payRow);
    void cbtGathClick();
    void sbtGuaZhangClick();
    void sbtZSClick(int type);
    void bsSkinSpeedButton4Click();     // 开钱箱
    void bsSkinSpeedButton10Click();    // 单品折扣 on the lines page, 清除 elsewhere
    void itemDiscount();
    // A line whose rate changed takes its new net amount; a line given free stays at 0.
    void LineDiscountChanged(tableservice::CheckoutLine& line);
    void bsSkinSpeedButton12Click();    // 输入现金券
    void sbtVIPClick();
    void sbtClientClick();
    void printWith(int tag);
    // What the receipt (999), the consumption bill (997) and the on-account slip (998) read:
    // the bill header, its lines and its pay rows as the screen holds them.
    core::PrintData printData(int tag) const;
    void sbtQuitClick();

private:
    void recalc();
    void ShowBillState();
    void BuildPayButtons();
    void BuildSchemeButtons();
    void ApplyDiscountScheme(qint64 scheme, const QString& caption);
    void showScheme();
    void BuildWayButtons();
    void ApplyConsumptionWay(qint64 way, const QString& caption);
    void CalcChange();
    void showPayRows();
    void showLines();
    core::Money payByStoredValueCard(QString& cardNo);
    SettleInput settleInput() const;
    SettleContext settleContext() const;
    void afterClose();
    void takeScheme(qint64 scheme);
    void showOnAccountButtons();
    bool linesPageShown() const;
    void showClearCaption();

    std::unique_ptr<Ui::TFrmGath> ui;
    QString m_rid, m_bno;
    int m_tableState = 0;
    bool m_askBill = false;          // the settle button reads "买单"
    tableservice::CheckoutBill m_bill;
    bool m_loaded = false;
    QList<SettlePay> m_pays;
    QList<BillVoucher> m_vouchers;
    SettleHeader m_header;
    core::Money m_received;
    ChangeResult m_calc;
    QDateTime m_calculatedAt;        // the clock of the last recalculation
    QList<QPushButton*> m_payButtons, m_schemeButtons, m_wayButtons;
};

} // namespace tableservice
