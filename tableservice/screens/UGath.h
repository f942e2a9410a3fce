// The checkout screen of a table bill: pay ways, change, member, vouchers, gifts, settle, on account, drawer and prints.
#pragma once
#include "core/screens/UBase.h"
#include "core/logic/ProgramKind.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/KeypadRules.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/screens/CheckoutDevices.h"
#include "tableservice/screens/TableScreens.h"
#include <QList>
#include <functional>
#include <memory>

class QPushButton;
class QScrollArea;
namespace Ui {
class TFrmGath;
}

namespace core {
class TDM;
}

namespace tableservice {

// What a program's checkout does its own way; the defaults are the back office's. The front
// desk's set is `frontDesk()` with the program's data module for the card server.
struct GathVariant
{
    core::ProgramKind program = core::ProgramKind::Corvane;
    CheckoutCopy copy = CheckoutCopy::BackOffice;
    KeypadVariant keypad = KeypadVariant::BackOffice;
    bool literalMessages = false;    // the front desk's own texts where the back office shows numbers
    bool posRight = false;           // payment needs the PosRight bit, not the table board's mask
    bool paymentOption = false;      // option PosMoney decides whether the screen takes payment
    bool writesOperator = true;      // the opening writes the operator into the bill
    bool defaultWay = true;          // an open bill without a way takes the options' default
    bool touchApproval = false;      // approvals by TFrmBaseMemo (kind 3), not TFrmBaseSelTSMemo
    bool touchVoucher = false;       // voucher numbers on the touch keyboard
    bool stationColours = false;     // built keys take the station's panel11 and panel12
    bool walkOutMarkerOnly = false;  // the marker shows "跑单" and never "作废"
    bool payRowArrows = false;       // the pay panel's arrows move the pay row, Enter pays it
    bool chainCardServer = false;    // chain mode: the settle books stored value on the card server
    int printMask = 0;               // the prints' rights mask; 0: the table board's
    bool practiceRefusesPrints = false;
    std::function<core::TDM*()> dataModule;   // whose link reaches the card server

    static GathVariant frontDesk(core::ProgramKind program);
};

class TFrmGath : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmGath(QWidget* parent = nullptr);
    ~TFrmGath() override;

    void setVisit(const TableVisit& visit) override;
    // The station's drawer and display, in place of the back office's drawer; set before
    // the screen shows.
    void setDevices(std::unique_ptr<CheckoutDevices> devices);
    // The program's way of checking out; set before the screen shows.
    void setVariant(GathVariant variant);
    const GathVariant& variant() const { return m_variant; }
    QString resultBillNo() const override { return m_bno; }

    // What the screen holds, for its callers and tests.
    const CheckoutBill& bill() const { return m_bill; }
    core::Money received() const { return m_received; }
    core::Money change() const { return m_calc.change; }
    core::Money writtenOff() const { return m_calc.writtenOff; }
    const QList<BillVoucher>& vouchers() const { return m_vouchers; }
    const QList<BillGift>& gifts() const { return m_gifts; }
    QList<QPushButton*> payButtons() const { return m_payButtons; }
    QList<QPushButton*> schemeButtons() const { return m_schemeButtons; }
    QList<QPushButton*> wayButtons() const { return m_wayButtons; }
    QList<QPushButton*> giftButtons() const { return m_giftButtons; }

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
    void LineDiscountChanged(CheckoutLine& line);
    void bsSkinSpeedButton12Click();    // 输入现金券
    void bsSkinSpeedButton11Click();    // 删除 the current voucher
    void AddGift(const GiftChoice& gift);
    void bsSkinSpeedButton6Click();     // 数量 of the current gift
    void bsSkinSpeedButton7Click();     // 确认发放
    void bsSkinSpeedButton9Click();     // 删除 the current gift
    void sbtVIPClick();
    void sbtClientClick();
    void printWith(int tag);
    void sbtQuitClick();
    // The hidden "重新计算": finishes a closed bill's tables again.
    void sbtReCalClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void recalc();
    void ShowBillState();
    void BuildPayButtons();
    void BuildSchemeButtons();
    void ApplyDiscountScheme(qint64 scheme, const QString& caption);
    void showScheme();
    void BuildWayButtons();
    void ApplyConsumptionWay(qint64 way, const QString& caption);
    void showWay();
    void BuildGiftButtons();
    void CalcChange();
    void showPayRows();
    void showLines();
    void showRoomTimes();
    void showVouchers();
    void showGifts();
    void showLog();
    void reloadLog();
    void showMember();
    void showCustomer();
    void showCaption();
    void clearTypedPayments();
    core::Money payByStoredValueCard(QString& cardNo);
    SettleInput settleInput() const;
    SettleContext settleContext() const;
    // After a close was refused: a bill changed meanwhile is read again, a shift handed over
    // is looked up again.
    void afterRefusedClose(const std::exception& e);
    void afterClose();
    void takeScheme(qint64 scheme);
    void showOnAccountButtons();
    bool linesPageShown() const;
    void showClearCaption();
    int boardMask() const;
    static void scroll(QScrollArea* area, int step);
    // Runs a handler; a refusal numbered by logic is shown in the program's own words.
    void run(const std::function<void()>& handler);
    [[noreturn]] void refuse(int number, const char* frontDeskText) const;
    // A manager's approval text of a privileged change; empty when none was given.
    QString approval();
    QString keypad(const QString& argument);
    void colourButtons(const QList<QPushButton*>& buttons) const;
    bool paymentShown() const;
    void movePayRow(int step);
    // A settle or close that failed in the database: the bill is read again, and only a bill
    // still open tells the cashier "保存出错".
    void afterFailedClose(const std::exception& e);

    std::unique_ptr<Ui::TFrmGath> ui;
    std::unique_ptr<CheckoutDevices> m_devices;
    GathVariant m_variant;
    QPushButton* m_reCalc = nullptr;
    int m_showMask = 0;
    bool m_devicesOpened = false, m_devicesClosed = false;
    QString m_rid, m_bno;
    bool m_askBill = false;          // the settle button reads "买单"
    SettleBillView m_view;           // the bill as last read
    CheckoutBill m_bill;
    bool m_loaded = false;
    bool m_visited = false;          // the caller named the bill (else it is read at showing)
    QList<SettlePay> m_pays;
    QList<BillVoucher> m_vouchers;
    QList<BillGift> m_gifts;
    QList<qint64> m_removedGifts;    // written gifts deleted, until 确认发放
    QList<GiftChoice> m_giftChoices;
    core::Rows m_ways;
    SettleHeader m_header;
    core::Money m_received;
    ChangeResult m_calc;
    QDateTime m_calculatedAt;        // the clock of the last recalculation
    QList<QPushButton*> m_payButtons, m_schemeButtons, m_wayButtons, m_giftButtons;
};

} // namespace tableservice
