// The item move "单品移台": chosen lines of a bill go into the open bill of another table in use, merging the bills when all go; shared by the back office and the front desk (layout in UBaseLinkRoom.ui).
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/TableMoves.h"
#include "tableservice/screens/TableScreens.h"

#include <memory>

namespace Ui {
class TFrmBaseLinkRoom;
}

namespace tableservice {

// What the front desk's moves do differently; the back office's values are the defaults.
struct MoveVariant
{
    core::ProgramKind program = core::ProgramKind::Corvane;
    core::RoomStatusOptions rooms = core::RoomStatusOptions::backOffice();
    core::RecalcCopy recalcCopy = core::RecalcCopy::BackOffice;
};
// The move options of the logged-in operator and the loaded system options.
MoveOptions currentMoveOptions(const MoveVariant& variant);

// The visit's table and bill come from the routine that opens it. grdSource "原房台号" lists
// the bill's lines, grdMoved "转入" those to move: "》" / "《" (or a double click) move the
// current line across, "》》" / "《《" all of them. grdTarget "目标房台号" lists the other
// tables in use (cbxType narrows it to one table type); a click chooses the target.
// "确定(F4)" moves and closes; "关闭" and Esc close with nothing moved.
class TFrmBaseLinkRoom : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseLinkRoom(QWidget* parent = nullptr, const MoveVariant& variant = {});
    ~TFrmBaseLinkRoom() override;

    void setVisit(const TableVisit& visit) override;
    QString resultTable() const override { return m_result; }
    // The last move merged the bill away.
    bool merged() const { return m_merged; }

public slots:
    void btnMoveOneClick();
    void btnBackOneClick();
    void btnMoveAllClick();
    void btnBackAllClick();
    void grdTargetClick(int row);
    void cbxTypeChange();
    void btnOKClick();
    void btnCloseClick();

private:
    struct Line
    {
        qint64 id = 0;
        QString C_ID;
        QString C_Name;
        core::Money Amount;
        core::Money Total;
    };
    void showLines();
    void loadTargets();
    void notice(const QString& text);

    std::unique_ptr<Ui::TFrmBaseLinkRoom> ui;
    MoveVariant m_variant;
    TableVisit m_visit;
    QList<Line> m_source;
    QList<Line> m_moved;
    QList<MoveTable> m_targets;
    QString m_target;
    core::SeenTable m_targetSeen = core::SeenTable::nothing();
    QString m_result;
    bool m_merged = false;
};

} // namespace tableservice
