// Mesaro's whole-bill move "整台移": the bill goes to a free table typed on the touch keypad or picked from the tiles (layout in UBaseChangeRoom.ui); the back office's is tableservice/screens/UBaseChangeRoom.
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/TableMoves.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseLinkRoom.h"

#include <memory>

namespace core {
class TKeypad;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseChangeRoom;
}

class TButtonPanel;

// How the front desk's moves differ from the back office's: its texts, its table states (the
// touch board redraws itself) and its recalculation. The item move is the shared
// tableservice::TFrmBaseLinkRoom made with these.
tableservice::MoveVariant frontDeskMoveVariant();

// The visit's table and bill come from the follow-up. The target code edtRoom takes the
// keypad's keys (key_0 .. key_9, key_00, key_dot; btnBack removes the last character), the
// touch keyboard on a double click, or a tile's code: tabType "全部" and one tab per table type
// filter the tiles pnlRoom of the free tables. btnOK "确定" moves and closes; an empty code,
// a refused or a failed move keep the dialog open with the typed code. btnExit "退出" closes
// with nothing moved.
class TFrmBaseChangeRoom : public core::TFrmBase, public tableservice::TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseChangeRoom(QWidget* parent = nullptr);
    ~TFrmBaseChangeRoom() override;

    void setVisit(const tableservice::TableVisit& visit) override;
    QString resultTable() const override { return m_result; }
    TButtonPanel* roomTiles() const;

public slots:
    void keyClick(const QString& text);
    void btnBackClick();
    void edtRoomDblClick();
    void tabTypeChange(int index);
    void tileClick(const QVariant& code);
    void btnOKClick();
    void btnExitClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadTiles();

    std::unique_ptr<Ui::TFrmBaseChangeRoom> ui;
    core::TKeypad* m_pad = nullptr;
    tableservice::TableVisit m_visit;
    QString m_result;
};

} // namespace frontdesk
