// Quillet's counter bill "开台点菜": one bill in progress ordered on touch keys (categories, dishes, set meals, specials, cooking ways) or found on the search page, with the station's sizes and colours.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "counter/logic/CounterBill.h"
#include "counter/logic/CounterSale.h"
#include "platform/logic/CallerId.h"
#include "frontdesk/logic/PosBill.h"
#include "frontdesk/logic/StationDisplay.h"
#include "tableservice/logic/Ordering.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace counter {

namespace Ui {
class TFrmBasePosBill;
}
class CounterScreenDisplay;
class CallerIdBox;

// Opened by the login station after each login under kCounterBillScreen, shown modally and
// freed by it. No bill is started at opening: the first dish or set meal starts one, taking
// its number, and its lines live in memory (tableservice::DishOrder) until the sale is
// saved; leaving the screen drops them. The widgets carry the names of the form
// (UBasePosBill.ui): PLeft with lblDue, btnDueUp, btnDueDown, pcInfo (tsBillInfo: vlBNo,
// vlXDate, vlCName, vlRemark, vlDisCount; tsLastSale: vlLastDue, vlLastPaid), the line list
// DBCtrlGrid1 and the line keys (sbtAdd, sbtRedure, sbtdelete, sbtAmount, sbtGive,
// sbtChupinType, sbtUnit1 .. sbtUnit3, sbtPrice, sbtLineUp, sbtLineDown); pcRight with
// tsGraphic (pnlType with btnTypeUp/btnTypeDown, the sub-category bar pXL with pnlSub,
// btnSubUp, btnSubDown, the dish area ChuPin, the cooking ways SPJGWay), tsCode (edtKw,
// btnBack, grdSearch, pcKeys with padLetters and padDigits, btnSearchUp, btnSearchDown,
// btnSearchOK) and tsGath (pnlPayWays, pnlSchemes and their keys); the tool bar ptoolse
// (btnExit, btnYWY, btnTS, btnWM, btnGath, btnPageUp, btnPageDown, btnTaoCan, btnMRTJ,
// btnSongCan, btnKW, btnKWUp, btnKWDown, btnZuoFei); the status bar lblOperator, lblClock,
// lblCallerId, lblLastDelivery and the phone box bsSkinEdit1.
class TCounterCheckout;

class TFrmBasePosBill : public core::TFrmBase
{
    Q_OBJECT
    friend class TCounterCheckout;   // the page "结账收银" works the bill and its widgets
public:
    explicit TFrmBasePosBill(QWidget* parent = nullptr);
    ~TFrmBasePosBill() override;

    // What the set-meal composition dialog handed back: the set meal's row and the chosen
    // component rows in their order; nothing chosen: nullopt.
    struct SetMealChoice
    {
        core::Row setMeal;
        core::Rows chosen;
    };
    std::function<std::optional<SetMealChoice>(const QString& T_ID)> chooseSetMeal;
    // The line-key dialogs, shown modally over the screen: the item-note picker (its note
    // and charge), the gift's approval (its reason), the salesperson picker (key -1
    // clears), the soft keypad's text, the member lookup (the customer's B_Client row) and
    // a customer's details.
    struct TasteChoice
    {
        QString note;
        core::Money charge;
    };
    std::function<std::optional<TasteChoice>(const QString& note, qint64 dishKey)> chooseTaste;
    std::function<std::optional<QString>()> approveGift;
    struct Salesperson
    {
        qint64 key = 0;
        QString name;
    };
    std::function<std::optional<Salesperson>()> chooseSalesperson;
    std::function<QString()> typeNumber;
    std::function<std::optional<core::Row>()> findMember;
    std::function<void(qint64 clientKey)> showMember;
    // What the customer display is handed after each line posted or deleted; the counter's
    // display models take it (none yet: nothing is shown).
    std::function<void(const frontdesk::DisplayStep& step)> showOnDisplay;
    // The clock's time, the day the specials are in force and the bill's opening (tests
    // fix it).
    std::function<QDateTime()> now;
    // The caller-id box of the workstation, opened once per opening of the screen (none:
    // no box). Tests give a simulated one.
    std::function<std::unique_ptr<platform::CallerIdSource>()> callerIdSource;

    const CounterBillValues& values() const { return m_values; }
    // The bill in progress: nullopt while none is started.
    const std::optional<CounterHeader>& header() const { return m_header; }
    const tableservice::DishOrder* order() const { return m_order.get(); }
    bool busy() const { return m_busy; }
    bool displayStarted() const { return m_displayStarted; }
    const QString& lastBillNo() const { return m_lastBNo; }
    // The customer display of this opening (started at the show, closed with the screen).
    CounterScreenDisplay* customerDisplay() const { return m_customerDisplay.get(); }
    // The search list's rows shown (rows of searchDishes()).
    const QList<int>& searchRowsShown() const { return m_searchShown; }
    const core::Rows& searchDishes() const { return m_searchDishes; }
    int linePanelCount() const { return int(m_linePanels.size()); }
    QWidget* linePanel(int index) const;
    int currentLine() const { return m_currentLine; }
    TCounterCheckout* checkout() const { return m_checkout; }
    CallerIdBox* callerIdBox() const { return m_callerId.get(); }
    // The delivery record of a delivery order reloaded from its dump, until it is placed.
    const std::optional<DeliveryRecord>& restoredDelivery() const { return m_delivery; }

public slots:
    void chooseCategory(const QString& code);
    void ShowDishes(const QString& code);
    void btnTaoCanClick();
    void btnMRTJClick();
    void ShowCookingWays(qint64 dishKey);
    void dishKeyChosen(const frontdesk::DishKey& key);
    void AddCounterDish(const QString& C_ID);
    void AddCounterSetMeal(const QString& T_ID);
    void btnSearchOKClick();
    void sbtAddClick();
    void sbtRedureClick();
    void sbtAmountClick();
    void sbtdeleteClick();
    void sbtGiveClick();
    void sbtPriceClick();
    void unitKeyClick(int unit);
    void sbtKWClick();
    void sbtYWYClick();
    void eatWayClick(const QString& word);
    void sbtChupinTypeClick();
    void btnExitClick();
    void btnZuoFeiClick();
    void btnSongCanClick();
    void ClockTimer();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void colourKeys();
    void buildCategoryBar();
    void showSetMeals();
    void dishAreaAs(const QSize& size, int extraWidth, int backKey);
    void searchChanged(const QString& text);
    void moveSearchRow(int step);
    bool startBillIfNone();
    void showHeader();
    void showLines();
    void fitLines();
    void selectLine(int index);
    void showLineKeys();
    int currentRow() const;
    void changeLine(int row, const std::function<void()>& change);
    void linePosted(int row);
    void lineDeleted();
    void cookingWayChosen(const QVariant& charge, const QString& caption);
    void FormActivate();
    void placeDelivery(CounterSale sale);
    core::Db& db() const;

    std::unique_ptr<Ui::TFrmBasePosBill> ui;
    CounterBillValues m_values;
    std::optional<CounterHeader> m_header;
    std::unique_ptr<tableservice::DishOrder> m_order;
    frontdesk::PictureFolder m_dishPictures;
    frontdesk::PictureFolder m_setMealPictures;
    core::Rows m_searchDishes;
    QList<int> m_searchShown;
    QList<QWidget*> m_linePanels;
    int m_currentLine = -1;
    int m_lineRows = 1;
    QTimer m_clock;
    bool m_blink = false;
    bool m_busy = false;
    bool m_displayStarted = false;
    bool m_shown = false;
    QString m_lastBNo;
    TCounterCheckout* m_checkout = nullptr;
    std::unique_ptr<CounterScreenDisplay> m_customerDisplay;
    std::unique_ptr<CallerIdBox> m_callerId;
    bool m_callerIdOpened = false;
    std::optional<DeliveryRecord> m_delivery;
};

} // namespace counter
