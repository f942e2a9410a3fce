// Mesaro's touch table board "点菜收银": the tables as coloured cells, the chosen table's details and bill, its shared parties, the legend with its filters, the timed refresh and the command keys.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "frontdesk/logic/BoardCommands.h"
#include "frontdesk/logic/PosSettings.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/TableScreens.h"

#include <QColor>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tableservice {
class TLegendPanel;
class TRoomBoard;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseRoomPos;
}

// Opened modally by each login and closed by "注销" back to the login station; a floor
// without tables ends the program (the screen closes with kEndProgramResult). The board
// shares its cells and its query with the back office's board. The widgets carry the names
// of the form (UBaseRoomPos.ui): pcLeft (tsRoomInfo, tsBillInfo), gbRoomInfo, vl<field>
// values, gbLegend with P1 .. P8, gbBillInfo, grdDetail, gbMoney, pnlTakeout (sbtTakeout,
// sbtHistory), bsSkinSplitter1, tabType, grdRoom, gbShared, grdShared, the command keys
// sbtOrder, sbtOpen, sbtFollow, sbtNotify, sbtSoldOut, sbtGath, sbtClear, sbtUp, sbtDown,
// sbtLogout, and the status line lblOperator, lblClock, lblCompany.
class TFrmBaseRoomPos : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseRoomPos(QWidget* parent = nullptr);
    ~TFrmBaseRoomPos() override;

    // Re-reads the table list with the current filter and rebuilds the cells, the legend and
    // the selection.
    void BuildRoomGrid();
    void RefreshBoard() { BuildRoomGrid(); }
    // Empty name: the stored colours onto the legend and the cells; a name: keeps `color`
    // for that legend panel.
    void ApplyStateColours(const QString& panelName = {}, const QColor& color = {});
    void LoadTypeTabs();
    void LoadBoardLayout();

    // What the command keys act on.
    const tableservice::TRoomStatus* selectedCell() const;
    const tableservice::TRoomStatus* selectedSharedCell() const;
    bool sharedFocused() const;
    const tableservice::BoardFilter& filter() const { return m_filter; }
    tableservice::TRoomBoard* board() const;
    tableservice::TRoomBoard* sharedBoard() const;
    tableservice::TLegendPanel* legendPanel(int state) const;
    QTimer* refreshTimer() { return &Timer1; }

    // The clock's time (tests fix it).
    std::function<QDateTime()> now;

public slots:
    void selectCell(int index);
    void selectSharedCell(int index);
    void tabTypeClick(int index);
    void legendClick(int state);
    void legendDblClick(int state);
    void Timer1Timer();
    void ClockTimer();
    void splitterMoved();
    void sbtOrderClick();
    void sbtOpenClick();
    void sbtFollowClick();
    void sbtNotifyClick();
    void sbtSoldOutClick();
    void sbtGathClick();
    void sbtClearClick();
    void sbtTakeoutClick();
    void sbtHistoryClick();
    void sbtUpClick();
    void sbtDownClick();
    void sbtLogoutClick();

protected:
    void FormShow() override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void setFilter(const tableservice::BoardFilter& f);
    void showRoomInfo(const std::optional<core::Row>& info);
    void showBill(const QString& bno);
    // Shows the open parties of the chosen table (hides the strip without any) and chooses
    // the remembered one again; answers whether one was chosen, which then shows its bill.
    bool showShared(const QList<tableservice::TRoomStatus>& parties);
    // What the running rebuild read of the chosen table; null outside a rebuild or when the
    // table it names is not the one chosen.
    const tableservice::ChosenTableView* heldFor(const QString& R_ID) const;
    void runCommand(int tag, bool withCell);
    void saveBoardWidth();
    core::Db& db() const;
    // The command keys: what the key starts for the current cell, and the steps of their own.
    BoardCommandContext commandContext() const;
    void runKey(BoardKey key);
    void quickOpen();
    void openingForm(const tableservice::TableVisit& visit);
    void chooseOpeningKind();
    void clearCell(BoardAction action);

    std::unique_ptr<Ui::TFrmBaseRoomPos> ui;
    std::array<tableservice::TLegendPanel*, tableservice::kBoardStates> m_legend{};
    std::array<QColor, tableservice::kBoardStates> m_colors{};
    tableservice::BoardFilter m_filter;
    TouchBoardSettings m_settings;
    QTimer Timer1;          // the refresh, every refreshTime seconds
    QTimer m_clock;         // the status line's clock, every second
    QTimer m_widthSave;     // the divider's width, written once it stops moving
    // The remembered cells (column, row), -1 when forgotten; the building marks.
    int m_roomCol = -1, m_roomRow = -1;
    int m_current = -1;     // the chosen table (a press on a blank place keeps it)
    int m_sharedCol = -1, m_sharedRow = -1;
    const tableservice::ChosenTableView* m_held = nullptr;   // during a rebuild
    QList<QVariantList> m_shownLines;   // what the bill's grid shows
    bool m_building = false;
    bool m_sharedBuilding = false;
    bool m_sharedFocus = false;
    bool m_colorsLoaded = false;
    bool m_shown = false;
    bool m_blink = false;
};

} // namespace frontdesk
