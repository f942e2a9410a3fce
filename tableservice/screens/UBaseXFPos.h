// The table bill "房台账单": one table's bill with its header, banquet tables, lines and interim totals, the commands on it and the line context menu (layout in UBaseXFPos.ui).
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/TableBill.h"
#include "tableservice/screens/TableScreens.h"

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class TFrmBaseXFPos;
}

namespace core {
class DataGrid;
}

namespace tableservice {

// The bill lines on a grid: on the first showing the columns get their default titles (the
// grid dictionary may change them afterwards); Aut_ID is carried hidden as the line key.
void showBillLines(core::DataGrid* grid, const core::Rows& lines);

// The visit names the table and/or the bill; `subBill` hides "搭台开卡". Header edits ("姓",
// customer, member, remark, card, guests) stay in the form until "保存(F4)" (Ctrl+S);
// ordering, the opening, the checkout and the line commands reload the bill, keeping header
// edits not yet saved. A closed bill shows "已结账" and changes nothing: the header, "开台",
// "点菜(&F3)", "保存(F4)" and the line menu are off; "清台(&F7)" frees its table. The line menu
// ("厨房打印", "修改", "取消删除", "指定折扣") acts on the current line of grdDetail; it is the
// popup of the banquet tables and of the line list.
class TFrmBaseXFPos : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseXFPos(QWidget* parent = nullptr);
    ~TFrmBaseXFPos() override;

    void setVisit(const TableVisit& visit) override;
    QString resultBillNo() const override { return m_bill.BNo; }

    const TableBill& bill() const { return m_bill; }
    const BillHeader& header() const { return m_header; }
    const TableBillTotals& totals() const { return m_totals; }
    QMenu* lineMenu() const { return m_lineMenu; }

    QAction* actOldOpen = nullptr;     // "原开台信息" F2
    QAction* actShareOpen = nullptr;   // "搭台开卡"
    QAction* actPrint = nullptr;       // "厨房打印"
    QAction* actEdit = nullptr;        // "修改"
    QAction* actDelete = nullptr;      // "取消删除"
    QAction* actDiscount = nullptr;    // "指定折扣"

public slots:
    void btnSelRoomClick();
    void actOldOpenClick();
    void actShareOpenClick();
    void btnOrderClick();
    void btnSaveClick();
    void btnGathClick();
    void btnClearClick();
    void btnSNameClick();
    void btnClientClick();
    void btnMemberClick();
    void btnRemarkClick();
    void actPrintClick();
    void actEditClick();
    void actDeleteClick();
    void actDiscountClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void load(const QString& R_ID, const QString& BNo);
    void showBill();
    void showHeader();
    void showTotals();
    void readHeaderFields();
    void headerEdited();
    // The current line's key for a line command, or 0 (no bill, no lines, a closed bill).
    qint64 currentLine() const;
    bool admitted(int right) const;

    std::unique_ptr<Ui::TFrmBaseXFPos> ui;
    TableVisit m_visit;
    TableBill m_bill;
    BillHeader m_header;
    BillHeader m_shownHeader;   // the header as loaded: the save writes only what differs from it
    bool m_headerEdited = false;
    TableBillTotals m_totals;
    QMenu* m_openMenu = nullptr;
    QMenu* m_lineMenu = nullptr;
    bool m_showing = false;
};

} // namespace tableservice
