// Mesaro's ordering bill "开台点菜": the bill's header and lines, the category, dish, set-meal, special and cooking-way keys, the code page with its search and keypads, and the station's colours and sizes.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "frontdesk/logic/PosBill.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/screens/TableScreens.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace frontdesk {

namespace Ui {
class TFrmBasePosBill;
}

class TDishPanel;
class TButtonPanel;
class TSkinButton;

// Opened by the touch board's keys (the table's bill, a shared party's bill, a new takeout
// bill "[外卖]"/"000000") under kPosOrderScreen, shown modally, freed by its caller. New
// lines live in the order list (tableservice::DishOrder) until they are sent; "退出" closes
// at once and drops them. The widgets carry the names of the form (UBasePosBill.ui):
// gbBillInfo with vlRID, vlXID, vlRName, btnMNum, vlXDate, vlRemark; gbLines with the line
// panels in scrLines; gbUnit with btnUnit1 .. btnUnit3, btnLineUp, btnLineDown, btnYWY; the
// line keys btnAddOne, btnAmount, btnSubOne, btnPrice, btnDelete, btnGive; the row keys
// btnTypeUp, btnTypeDown, btnSubUp, btnSubDown; pcRight with tsGraphic (pnlType, pnlSub,
// pnlDish, pnlWays) and tsCode (grdCode, edtSearch, btnCodeOK, btnCodeUp, btnCodeDown,
// btnErase, pcKeys with the pads padLetters "字母键" and padDigits "数字键"); the bottom keys
// btnTJ, btnMRTJ, btnTaoCan, btnYX, btnBillMemo, btnKW, btnWayUp, btnWayDown, btnPageUp,
// btnPageDown, btnSave, btnExit; the status bar lblOperator, lblClock, lblCompany; the
// splitter splitMain.
class TFrmBasePosBill : public core::TFrmBase, public tableservice::TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBasePosBill(QWidget* parent = nullptr);
    ~TFrmBasePosBill() override;

    void setVisit(const tableservice::TableVisit& visit) override;

    // What the set-meal composition dialog handed back: the set meal's row and the chosen
    // component rows in their order.
    struct SetMealChoice
    {
        core::Row setMeal;
        core::Rows chosen;
    };
    // What the taste picker handed back: the note and its extra charge.
    struct TasteChoice
    {
        QString note;
        core::Money charge;
    };
    // The pickers this screen opens: TFrmBaseTaoCanBOM by set-meal code, TFrmBasePosBillKW
    // with the line's note and dish key. Nothing chosen: nullopt.
    std::function<std::optional<SetMealChoice>(const QString& T_ID)> chooseSetMeal;
    std::function<std::optional<TasteChoice>(const QString& note, qint64 dishKey)> chooseTaste;
    // The other pickers: the gift's approval (TFrmBaseMemo kind 0, its text), the
    // salesperson (TFrmBasePosBillYWY: key, -1 to clear, and name), the banquet split
    // (TFrmBaseSelYXSet with the line's note) and the bill note (TFrmBasePosBillRemark).
    struct Salesperson
    {
        qint64 key = -1;
        QString name;
    };
    struct BanquetChoice
    {
        bool wholeBanquet = false;
        QString pickedTables;
    };
    std::function<std::optional<QString>()> approveGift;
    std::function<std::optional<Salesperson>()> chooseSalesperson;
    std::function<std::optional<BanquetChoice>(const QString& lineNote)> chooseBanquet;
    std::function<std::optional<QString>(const QString& remark)> chooseBillRemark;
    // A number typed on the table-service soft keypad (empty: nothing typed).
    std::function<QString()> typeNumber;
    // The takeout's checkout, opened after its save with the table "[外卖]" and its number.
    std::function<void(const QString& BNo)> runTakeoutCheckout;

    // The clock's time and the day the specials are in force (tests fix it).
    std::function<QDateTime()> now;

    const tableservice::DishOrder* order() const { return m_order.get(); }
    const PosBillData& bill() const { return m_bill; }
    const PosBillSettings& settings() const { return m_settings; }
    TButtonPanel* categoryRow() const;
    TButtonPanel* subCategoryRow() const;
    TDishPanel* dishArea() const;
    TButtonPanel* cookingWayRow() const;
    // The line panels shown, saved lines first; the current one.
    int linePanelCount() const;
    QWidget* linePanel(int index) const;
    int currentLinePanel() const { return m_currentLine; }
    // The code page's rows shown (rows of the code-page list).
    const QList<int>& codeRowsShown() const { return m_codeShown; }
    const core::Rows& codePageDishes() const { return m_codeDishes; }

public slots:
    void chooseCategory(const QString& code);
    void chooseSubCategory(const QString& code);
    void ShowDishes(const QString& code);
    void btnTJClick();
    void btnMRTJClick();
    void btnTaoCanClick();
    void ShowCookingWays(qint64 dishKey);
    void dishKeyChosen(const frontdesk::DishKey& key);
    void AddDishRow(const QString& C_ID);
    void AddSetMealLines(const QString& T_ID);
    void btnCodeOKClick();
    void btnEraseClick();
    void btnExitClick();
    void ClockTimer();
    // The line keys and the send.
    void unitKeyClick(int unit);
    void btnAddOneClick();
    void btnSubOneClick();
    void btnAmountClick();
    void btnPriceClick();
    void btnKWClick();
    void btnGiveClick();
    void btnDeleteClick();
    void btnYWYClick();
    void btnYXClick();
    void btnMNumClick();
    void btnBillMemoClick();
    void btnSaveClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void colourKeys();
    void applyLeftWidth();
    void buildCategoryRow();
    void loadBill();
    void showLines();
    void selectLine(int index);
    void showUnitKeys(const QString& C_ID);
    void showHeader();
    // The current line as a row of the order list (new) or of the bill's saved lines; -1
    // when the current line is not of that kind.
    int currentNewRow() const;
    int currentSavedRow() const;
    int savedCount() const;
    // Runs a line change and shows the lines again with `line` current (-1: the same).
    void changeLines(const std::function<void()>& change, int line = -2);
    void searchChanged(const QString& text);
    void pageChanged(int index);
    void cookingWayChosen(const QVariant& charge, const QString& caption);
    core::Db& db() const;
    QString section() const;

    std::unique_ptr<Ui::TFrmBasePosBill> ui;
    std::unique_ptr<tableservice::DishOrder> m_order;
    tableservice::TableVisit m_visit;
    PosBillData m_bill;
    PosBillSettings m_settings;
    PictureFolder m_dishPictures;
    PictureFolder m_setMealPictures;
    core::Rows m_codeDishes;
    QList<int> m_codeShown;
    QList<QWidget*> m_linePanels;
    int m_currentLine = -1;
    int m_lineRows = 1;
    QTimer m_clock;
    bool m_blink = false;
    bool m_loaded = false;
    bool m_leftMoved = false;   // the splitter was moved on this screen
};

} // namespace frontdesk
