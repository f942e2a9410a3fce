// The reception and reservation board "接待预订": every table coloured by its reservation status in a day's time window, the window's reservations and their pre-ordered dishes (layout in UBaseRoom.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/ReceptionBoard.h"

#include <QColor>
#include <array>
#include <memory>
#include <optional>

class QMenu;

namespace Ui {
class TFrmBaseRoom;
}

namespace tableservice {

class TLegendPanel;

// "预订定台" enters a new reservation; a double click on a cell in status 2, 3, 4 or 6, or
// on the reservation or dish list, opens the reservation. "取消预定" voids a reservation not
// yet placed, "定位客人" finds a guest in the list, "订金退订" opens the refunds, "打印"
// previews or prints the board's data (tag 3101). The legend panels change colours only.
class TFrmBaseRoom : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseRoom(QWidget* parent = nullptr);
    ~TFrmBaseRoom() override;

    // Loads the window's board, reservations and dishes, and redraws.
    void LoadReservationBoard();
    // Reopens the board query with its present filter and window, and redraws.
    void RefreshReservationBoard();

    void selectCell(int index);
    const TRoomStatus* selectedCell() const;
    TLegendPanel* legendPanel(int state) const;
    const core::Rows& reservations() const { return m_shown; }
    const ReceptionWindow& timeWindow() const { return m_window; }
    core::PrintData printData() const;

public slots:
    void sbtNewClick();
    void sbtCancelClick();
    void sbtFindClientClick();
    void sbtMoneyClick();
    void pmPreviewClick();
    void pmPrintClick();
    void cellActivated(int index);
    void listActivated();
    void tabTypeChange(int index);
    void legendDblClick(int state);
    void listFilterClick();

protected:
    void FormShow() override;
    void done(int r) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyOptions();
    void loadColors();
    void redraw(const QList<TRoomStatus>& cells);
    void showList();
    void showInfo(const TRoomStatus* cell);
    void openReservation(const QString& CNo);
    void hideNavigator();
    std::optional<core::Row> currentReservation() const;
    core::Db& db() const;

    std::unique_ptr<Ui::TFrmBaseRoom> ui;
    QMenu* pmPrint = nullptr;
    QMenu* pmMeal = nullptr;
    std::array<TLegendPanel*, kBoardStates> m_legend{};   // by status - 1 (seven used)
    std::array<QColor, kBoardStates> m_colors{};
    BoardFilter m_filter;
    QList<RoomType> m_types;
    ReceptionWindow m_window;
    core::Rows m_list;          // the window's reservations
    core::Rows m_shown;         // after the list's filter
    core::Rows m_menu;
    bool m_noTables = false;
};

// The open reception board (null when none).
TFrmBaseRoom* openReceptionBoard();

} // namespace tableservice
