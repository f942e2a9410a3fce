// The opening form "开台信息": a new bill on a free, reserved or shared table, a banquet over several tables, or the opening data of an open bill (layout in UBaseOpenBill.ui).
#pragma once
#include "core/logic/ProgramKind.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseSelSName.h"

#include <memory>

class QAction;

namespace Ui {
class TFrmBaseOpenBill;
}

namespace tableservice {

// What the front desk's opening does differently; the back office's values are the defaults.
struct OpenBillVariant
{
    core::ProgramKind program = core::ProgramKind::Corvane;
    SurnameVariant surnames = SurnameVariant::BackOffice;
    core::RoomStatusOptions rooms = core::RoomStatusOptions::backOffice();
    core::BillNoSite numberSite = core::BillNoSite::BackOffice;
    core::RecalcCopy recalcCopy = core::RecalcCopy::BackOffice;
};

// The visit's table, bill, shared flag and mode come from the routine that opens it. "姓",
// the customer, member and remark buttons fill the header; "增加房台" and "同房多席" add the
// banquet's tables, "删除房台号" (the banquet grid's popup) removes one before the bill is
// saved. "确定开台(F4)" saves in one transaction and closes; "关闭" and Esc close unsaved.
class TFrmBaseOpenBill : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseOpenBill(QWidget* parent = nullptr, const OpenBillVariant& variant = {});
    ~TFrmBaseOpenBill() override;

    void setVisit(const TableVisit& visit) override;
    QString resultBillNo() const override { return m_resultBNo; }

    const OpenBillDraft& draft() const { return m_draft; }
    QAction* actDeleteRoom = nullptr;   // "删除房台号"

public slots:
    void btnOKClick();
    void btnCloseClick();
    void btnSNameClick();
    void btnClientClick();
    void btnMemberClick();
    void btnRemarkClick();
    void btnAddRoomClick();
    void btnMultiSeatClick();
    void actDeleteRoomClick();

private:
    OpenBillOptions options() const;
    void showDraft();
    void showRooms();
    void readFields();
    void chooseClient(bool cardMode);

    std::unique_ptr<Ui::TFrmBaseOpenBill> ui;
    OpenBillVariant m_variant;
    TableVisit m_visit;
    OpenBillDraft m_draft;
    QString m_resultBNo;
};

} // namespace tableservice
