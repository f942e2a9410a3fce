// The back office's ordering and cashier board "点菜收银": every table with its state, the commands that lead a table through its visit, and the day's bill list.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/logic/TableRoutines.h"

#include <QLabel>
#include <array>

class QAction;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTimeEdit;
class QTimer;

namespace core {
class DataGrid;
}

namespace tableservice {

class TRoomBoard;

// One legend panel: its state's share as caption and the state's name under it; a click
// filters the board by the state, a double click chooses its colour. It paints its two lines
// itself: a new share repaints the panel alone, where a label's new text has every layout up
// to the window run again and the page control around the legend repaint all of itself, the
// board with it, on a timer tick that found one table changed.
class TLegendPanel : public QFrame
{
    Q_OBJECT
public:
    TLegendPanel(int state, const QString& stateName, QWidget* parent = nullptr);
    int state() const { return m_state; }
    void setShare(const QString& share);
    QString share() const { return m_share; }
    // What the panel shows: the share over the state's name.
    QString text() const { return m_share + QLatin1Char('\n') + m_name; }
    void setColor(const QColor& c);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clicked(int state);
    void doubleClicked(int state);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_state;
    QString m_name;
    QString m_share;
};

class TFrmBaseRoomPos : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseRoomPos(QWidget* parent = nullptr);
    ~TFrmBaseRoomPos() override;

    // Reopens the table query with its filter and rebuilds the board.
    void RefreshBoard();
    // Rebuilds cells, grid and legend.
    void LoadRooms();
    // Empty name: the stored colours onto the legend; a name: keeps `color` for that panel.
    void LoadRoomColors(const QString& panelName = {}, const QColor& color = {});
    void LoadBillList();

    // Selecting a cell as a press does (index past the count clears the selection).
    void selectCell(int index);
    void selectSharedCell(int index);
    // The popup of the selected cell (table or shared), with its items set by state.
    QMenu* tablePopupMenu() const { return pmRoom; }
    QMenu* sharedPopupMenu() const { return pmShared; }

    // The board's data for its print templates (tag 3102).
    core::PrintData printData();

    const BoardFilter& filter() const { return m_filter; }
    const TRoomStatus* selectedCell() const;
    const TRoomStatus* selectedSharedCell() const;
    TLegendPanel* legendPanel(int state) const;

    // Widgets, by their component names.
    QTabWidget* pcMain;
    QWidget* tsRoom;
    QWidget* tsBill;
    QWidget* pnlLeft;
    QGroupBox* gbRoomInfo;      // 房台信息
    QGroupBox* gbBillInfo;      // 开台信息
    QLabel* lblRoomInfo;
    QLabel* lblBillInfo;
    core::DataGrid* grdDetail;
    QTabBar* tabType;
    TRoomBoard* grdRoom;
    QGroupBox* gbShared;        // 搭台信息
    TRoomBoard* grdShared;
    QPushButton* sbtOpen;       // 开单
    QPushButton* sbtNotify;     // 知会厨部
    QPushButton* sbtFollow;     // 跟单
    QPushButton* sbtGath;       // 结账
    QPushButton* sbtClear;      // 清台
    QPushButton* sbtPrint;      // 打印 (menu: 预览, 打印)
    QPushButton* sbtClose;      // 关闭
    QMenu* pmPrint;
    QAction* pmPreviewItem;
    QAction* pmPrintItem;
    QMenu* pmRoom;
    QAction* pmOpen;            // 开台
    QAction* pmOrder;           // 点菜
    QAction* pmBill;            // 开单
    QAction* pmNotify;          // 知会厨房
    QAction* pmGath;            // 结账
    QAction* pmClear;           // 清台
    QAction* pmCancel;          // 取消预订
    QMenu* pmShared;
    QAction* pmsOrder;
    QAction* pmsBill;
    QAction* pmsNotify;
    QAction* pmsGath;
    QAction* pmsLine;
    QAction* pmsClear;
    QTimer* Timer1;
    // The bill list tab.
    QDateEdit* dtDate;
    QTimeEdit* tmBegin;
    QTimeEdit* tmEnd;
    QPushButton* sbtToday;      // 今天
    QPushButton* sbtYesterday;  // 昨天
    QPushButton* sbtBefore;     // 前天
    QPushButton* sbtMeal;       // 入餐类型
    QMenu* pmMeal;
    QPushButton* sbtRefresh;    // 刷新过滤
    QRadioButton* rbAll;        // 全部
    QRadioButton* rbFinish;     // 结账
    QRadioButton* rbOpen;       // 未结账
    QPushButton* sbtFindClient; // 定位客人
    core::DataGrid* grdBill;

public slots:
    void sbtOpenClick();
    void pmOrderClick();
    void sbtNotifyClick();
    void sbtFollowClick();
    void sbtGathClick();
    void sbtClearClick();
    void pmCancelClick();
    void pmPreviewClick();
    void pmPrintClick();
    void sbtFindClientClick();
    void grdBillActivated(int row);
    void Timer1Timer();
    void tabTypeChange(int index);
    void legendClick(int state);
    void legendDblClick(int state);
    void dayChoiceClick(const QString& choice);
    void mealPeriodClick(const QString& name);
    void billFilterClick();

protected:
    void FormShow() override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void buildBoardTab();
    void buildBillTab();
    void buildMenus();
    void applyOptions();
    void setFilter(const BoardFilter& f);
    void showRoomInfo();
    void showBill(const QString& bno);
    // What the running refresh read of the chosen table; null outside a refresh or when
    // the table it names is not the one chosen.
    const ChosenTableView* heldFor(const QString& R_ID) const;
    void setPopupItems(const PopupItems& items, bool shared);
    bool sharedActive() const;
    // The cell a command acts on (the shared one when the shared grid is active); null
    // without a selection.
    const TRoomStatus* commandCell() const;
    const TRoomStatus* hostOf(const TRoomStatus& party) const;
    // Right and state of a command: false when it does not apply; a missing right throws.
    bool admit(BoardCommand command, const TRoomStatus* cell);
    void openTable(const TRoomStatus& cell);
    void openShared(const TRoomStatus& party, bool checkRight);
    void runChild(int tag, const TRoomStatus& cell);
    void showBillRows();
    core::Db& db() const;

    QList<TRoomStatus> m_allCells;     // the floor as last read (for the legend)
    BoardFilter m_filter;
    QList<RoomType> m_types;
    std::array<TLegendPanel*, kBoardStates> m_legend{};   // by state - 1
    std::array<QColor, kBoardStates> m_colors{};
    int m_rememberedIndex = -1;
    const ChosenTableView* m_held = nullptr;   // during a refresh
    QList<QVariantList> m_shownLines;         // what the lines' grid shows
    bool m_loading = false;
    bool m_colorsLoaded = false;
    bool m_sharedFocus = false;
    bool m_noTables = false;
    std::optional<core::Row> m_info;
    std::optional<core::Row> m_bill;
    core::Rows m_lines;
    core::Rows m_billRows;     // the loaded bill list
    core::Rows m_billShown;    // after the list's filter
};

// The open board (null when none): the screens that change tables refresh it through the
// board notifier; tests and the front desk's shell look it up here.
TFrmBaseRoomPos* openRoomBoard();

} // namespace tableservice
