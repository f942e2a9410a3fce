// The follow-up screen "跟单": changes to an open table bill after it was ordered, each written and logged at once (layout in UBaseMGenDan.ui).
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "tableservice/screens/TableScreens.h"

#include <functional>
#include <memory>
#include <optional>

class QAction;

namespace Ui {
class TFrmBaseMGenDan;
}

namespace core {
class DataGrid;
}

namespace tableservice {

enum class LineGrant;
struct ChangedLine;
class FollowUpLineList;

// The visit's table and bill come from the board. The tool bar's commands act on the bill
// ("加单", "转台", "人数", "改卡号", "知会厨部") or on the current line of grdDetail ("改价",
// "改数量", "赠菜", "退菜", "作废", "安排厨打"); gifts, returns and voids ask a manager's
// approval first. After a move the bill is read again, and the screen closes itself when no
// line is left on it.
class TFrmBaseMGenDan : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseMGenDan(QWidget* parent = nullptr);
    ~TFrmBaseMGenDan() override;

    void setVisit(const TableVisit& visit) override;

    core::DataGrid* grdDetail() const;
    const core::Rows& lines() const;
    // The current line's key; 0 when the list is empty.
    qint64 currentLineId() const;
    void selectLine(qint64 lineId);

    QAction* pmMoveBill = nullptr;    // "整台移"
    QAction* pmMoveLines = nullptr;   // "单品移"
    QAction* pmUnitPrice = nullptr;   // "改单价"
    QAction* pmSurcharge = nullptr;   // "另加价"

public slots:
    void sbtAddClick();
    void pmMoveBillClick();
    void pmMoveLinesClick();
    void sbtGuestsClick();
    void sbtCardClick();
    void pmUnitPriceClick();
    void pmSurchargeClick();
    void sbtAmountClick();
    void sbtGiftClick();
    void sbtReturnClick();
    void sbtVoidClick();
    void sbtNotifyClick();
    void sbtKitchenClick();

private:
    void loadBill();
    void loadLines();
    void showCurrentLine();
    const core::Row* currentLine() const;
    TableVisit visitOfBill() const;
    void runMove(int tag);
    // A bill's or a line's change that asks one value through the input box, without maximum;
    // `change` writes the typed text and answers whether it wrote.
    void askAndChange(const QString& caption, const QString& start, const std::function<bool(const QString&)>& change);
    // The same for the current line as the list shows it, the box starting with its `field`.
    using LineRoutine = bool (*)(core::Db& db, const QString& operatorName, const ChangedLine& shown, const QString& typed);
    void askAndChangeLine(const QString& caption, const QString& field, LineRoutine change);
    // Runs a change; a refusal because another station changed the bill reloads it first.
    void refreshingOnConflict(const std::function<void()>& change);
    void grantLine(LineGrant kind);

    std::unique_ptr<Ui::TFrmBaseMGenDan> ui;
    TableVisit m_visit;
    std::optional<core::Row> m_header;
    std::unique_ptr<FollowUpLineList> m_list;
};

} // namespace tableservice
