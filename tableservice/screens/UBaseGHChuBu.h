// The kitchen notice "知会厨部": a new bill note and a chosen list of the bill's lines with their item notes, sent to the kitchen in one go (layout in UBaseGHChuBu.ui).
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/TableBill.h"
#include "tableservice/screens/TableScreens.h"

#include <memory>
#include <optional>

namespace Ui {
class TFrmBaseGHChuBu;
}

namespace tableservice {

// The visit's bill number names the bill. "增加" (or Enter or a double click on grdDetail)
// puts the current bill line on the notice list grdNotice, "删除" (or Enter or a double
// click there) takes it off; "新单注" / "取消单注" set or empty the bill note, "新品注" /
// "取消品注" the current listed line's note (TFrmBaseMMemo; the line keeps its own type).
// Nothing is written before "发出知会", which sends in one transaction and closes; "关闭" and
// Esc close without writing. A closed bill shows but sends nothing.
class TFrmBaseGHChuBu : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseGHChuBu(QWidget* parent = nullptr);
    ~TFrmBaseGHChuBu() override;

    void setVisit(const TableVisit& visit) override;

    const QList<NoticeLine>& listed() const { return m_listed; }
    QString billNote() const;

public slots:
    void btnAddClick();
    void btnDeleteClick();
    void btnNewBillNoteClick();
    void btnClearBillNoteClick();
    void btnNewItemNoteClick();
    void btnClearItemNoteClick();
    void btnSendClick();

private:
    void showLists();
    int listedIndex(qint64 lineId) const;
    // The current listed line's position in m_listed, or -1.
    int currentListed() const;

    std::unique_ptr<Ui::TFrmBaseGHChuBu> ui;
    TableVisit m_visit;
    std::optional<NoticeBill> m_bill;
    QList<NoticeLine> m_listed;
};

} // namespace tableservice
