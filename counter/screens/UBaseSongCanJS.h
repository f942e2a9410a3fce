// Quillet's "送餐安排和结算": delivery orders given to delivery men, and their bills settled when the money comes back (layout in UBaseSongCanJS.ui).
#pragma once
#include "core/screens/UBase.h"
#include "counter/logic/DeliveryDispatch.h"

#include <memory>
#include <optional>

class QWidget;

namespace core {
class DataGrid;
}

namespace counter {

namespace Ui {
class TFrmBaseSongCanJS;
}

// Opens the screen modally over `parent` and frees it once closed: the counter bill's
// "送餐" with no dish on the bill.
void openDeliveryDispatch(QWidget* parent);

// The left panel pnlEmployee holds a key per employee (two per row, paged by btnPageUp and
// btnPageDown); pressing one makes him the delivery man, shown in lblMan.
//
// Page tabDispatch "送餐安排": grdDispatch lists the deliveries neither dispatched nor
// settled. btnOK "确定" (or a double click, or Enter in the list) marks the current one for
// the delivery man and puts the start of its address into edtFilter, or takes the mark back;
// btnFilter "过滤" shows the marked ones and those whose address holds the filter text,
// btnErase removes the filter's last character. btnSave "确定送餐", shown on this page only,
// writes the marks at once and lists what is left.
//
// Page tabSettle "送餐结算": btnAll "全部单据" lists every delivery not settled, btnByMan
// "按送餐员工" the delivery man's; a double click (or Enter) marks a record. A pay-way key of
// pnlPayWays settles the marked records and the current one with that pay way, each
// confirmed first (TFrmBaseSongCanJSGath); turning one down settles none.
//
// The arrow keys move the current record of the page's list wherever the focus is. btnExit
// "退出" closes; marks not saved are dropped.
class TFrmBaseSongCanJS : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSongCanJS(QWidget* parent = nullptr);
    ~TFrmBaseSongCanJS() override;

    core::DataGrid* dispatchList() const;
    core::DataGrid* settlementList() const;
    QString deliveryMan() const { return m_man; }

public slots:
    void employeeClick(const QString& name);
    void btnOKClick();
    void btnFilterClick();
    void btnEraseClick();
    void btnSaveClick();
    void btnAllClick();
    void btnByManClick();
    void payWayClick(const QString& P_ID);
    void btnExitClick();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void pageChanged();
    void loadDispatch();
    void showDispatch(int currentRecord = -1);
    void loadSettlement();
    void showSettlement(int currentRecord = -1);
    void flipSettleMark(int gridRow);
    int currentDispatchRecord() const;
    int currentSettleRecord() const;
    void buildKeys();

    std::unique_ptr<Ui::TFrmBaseSongCanJS> ui;
    QString m_man;
    QList<DeliveryRecord> m_dispatch;
    QList<int> m_dispatchShown;
    QList<DeliveryRecord> m_settle;
    QList<int> m_settleShown;
    // Which settlement list is loaded: none yet, all, or one delivery man's.
    std::optional<std::optional<QString>> m_settleOf;
    bool m_onlyMarked = false;
    bool m_built = false;
};

} // namespace counter
