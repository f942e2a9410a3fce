// The whole-bill move "转台": the bill of a table goes to a free table chosen from the list or typed (layout in UBaseChangeRoom.ui).
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/TableMoves.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseLinkRoom.h"

#include <memory>

class QListWidgetItem;

namespace Ui {
class TFrmBaseChangeRoom;
}

namespace tableservice {

// The whole-bill move of a move screen of `variant`'s program (moveBill with its options):
// a refused target is thrown to the caller's guard; a failure of the database is logged and
// shown as message 1105, nothing kept; a move notice the queue did not take is told. Answers
// the table the bill went to, empty when it did not move.
QString runWholeBillMove(const QString& R_ID, const QString& BNo, const QString& target, const QString& remark,
                         const MoveVariant& variant);

// The visit's table and bill come from the routine that opens it. tabType "全部" and one tab
// per table type filter lstRoom, the free tables; clicking one puts its code into edtRoom
// "转到房台号：" and its name into edtRemark "备注说明" (both may be edited). "确定(F&4)" (F4)
// moves and closes; a refused or failed move keeps the dialog open. "关闭" and Esc close.
class TFrmBaseChangeRoom : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseChangeRoom(QWidget* parent = nullptr);
    ~TFrmBaseChangeRoom() override;

    void setVisit(const TableVisit& visit) override;
    QString resultTable() const override { return m_result; }

public slots:
    void tabTypeChange(int index);
    void lstRoomClick(QListWidgetItem* item);
    void btnOKClick();
    void btnCloseClick();

private:
    void loadTables();

    std::unique_ptr<Ui::TFrmBaseChangeRoom> ui;
    TableVisit m_visit;
    QString m_result;
};

} // namespace tableservice
