/*
 * Shows one day's time window of reservations in three views: the table grid, the reservation list
 * and the list of pre-ordered dishes. LoadReservationBoard turns the date and time editors into
 * m_window and reads all three with it, while RefreshReservationBoard re-reads just the cells for
 * the window already held. Edits to the date or times therefore take effect at the next full load,
 * not while they are typed. The list goes from m_list through the radio buttons' filter into
 * m_shown, and grid row numbers index m_shown. Commands check a right, run a screen or a database
 * change, then load the board again.
 */
#include "tableservice/screens/UBaseRoom.h"

#include "core/logic/Guard.h"
#include "core/logic/Reservations.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/BoardRefresh.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/QtPrompter.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseCOrderMoney.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "ui_UBaseRoom.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSqlField>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTimer>

namespace tableservice {

namespace {

// The column layouts are stored under these two names. ApplyGridDict, SaveGridDict and
// GridColumnSetup must be given the same name for a grid, or a layout saved on closing is not
// found on the next opening.
const QString kListGrid = QStringLiteral("FrmBaseRoom");
const QString kMenuGrid = QStringLiteral("FrmBaseRoomMenuList");

// The QPointer turns null by itself when the board is destroyed, so a reader never gets a dangling
// pointer. A board built later overwrites the slot, which is why done() and the destructor clear
// it only if it still names them.
QPointer<TFrmBaseRoom>& boardSlot()
{
    static QPointer<TFrmBaseRoom> slot;
    return slot;
}

// Puts red in the lowest byte, the reverse of Qt's own order. Orange with red 255, green 128 and
// blue 0 gives 255 + 128 * 256 = 33023, or 0x0080FF.
int toWindowsColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Each reservation in the colour of its state.
class ReservationDelegate : public QStyledItemDelegate
{
public:
    // The board pointer is borrowed. The delegate belongs to the grid's view, which is part of the
    // board, so the board outlives its use in painting.
    ReservationDelegate(const TFrmBaseRoom* board, QObject* parent) : QStyledItemDelegate(parent), m_board(board) {}

protected:
    // Depends on grid row n showing reservations()[n]. showList replaces m_shown before it refills
    // the grid, so for a moment the grid can have more rows than the list; such a row keeps its
    // default colour instead of reading past the end.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() >= m_board->reservations().size())
            return;
        // The number is read as 0xRRGGBB, and QColor::fromRgb ignores the top byte, so a value
        // without an alpha part still gives opaque text.
        option->palette.setColor(QPalette::Text, QColor::fromRgb(QRgb(reservationTextColor(m_board->reservations()[index.row()]))));
    }

private:
    const TFrmBaseRoom* m_board;
};

QString infoLine(const char* caption, const QString& value)
{
    return QString::fromUtf8(caption) + value;
}

} // namespace

// Gives the board built last. It stops being returned as soon as done() runs, even if the closed
// dialog has not been destroyed yet.
TFrmBaseRoom* openReceptionBoard()
{
    return boardSlot().data();
}

// Builds and wires the widgets without touching db(); tabs, colours and reservations wait for
// FormShow. Slots are connected after the editors have their starting values, so setting those
// values calls none of them.
TFrmBaseRoom::TFrmBaseRoom(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseRoom>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseRoom"));
    setFunctionTag(kTagReceptionBoard);
    // The starting window is the whole of today, from 00:00:00 to 23:59:59.
    ui->dtDate->setDate(QDate::currentDate());
    ui->tmBegin->setTime(QTime(0, 0));
    ui->tmEnd->setTime(QTime(23, 59, 59));
    ui->tabType->setExpanding(false);
    // A view does not take ownership of its delegate, so the view is also passed as the parent
    // that will delete it.
    ui->grdOrder->view()->setItemDelegate(new ReservationDelegate(this, ui->grdOrder->view()));

    // The style is edited as a copy and set back, so fields not named here keep their present
    // values. applyOptions and loadColors work the same way and thus don't undo each other.
    RoomCellStyle style = ui->grdRoom->cellStyle();
    style.kind = RoomCellStyle::Kind::Reception;
    style.typePoint = 9;
    ui->grdRoom->setCellStyle(style);

    auto* legend = new QHBoxLayout(ui->pnlLegend);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(2);
    for (const LegendPanel& p : receptionLegendPanels()) {
        auto* panel = new TLegendPanel(p.state, QString::fromUtf8(p.caption), ui->pnlLegend);
        // Statuses count from 1 and the array from 0, so status 3 is kept at index 2. A status
        // without a reception panel leaves its entry null, which loadColors and redraw test for.
        m_legend[p.state - 1] = panel;
        legend->addWidget(panel);
        connect(panel, &TLegendPanel::doubleClicked, this, &TFrmBaseRoom::legendDblClick);
    }

    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    QAction* preview = pmPrint->addAction(QStringLiteral("预览"));
    preview->setObjectName(QStringLiteral("pmPreview"));
    QAction* print = pmPrint->addAction(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("pmPrintItem"));
    connect(preview, &QAction::triggered, this, &TFrmBaseRoom::pmPreviewClick);
    connect(print, &QAction::triggered, this, &TFrmBaseRoom::pmPrintClick);
    ui->sbtPrint->setMenu(pmPrint);
    pmMeal = new QMenu(this);
    pmMeal->setObjectName(QStringLiteral("pmMeal"));
    for (const MealPeriod& p : boardMealPeriods()) {
        const QString name = p.name;
        // The menu entry keeps its own copy of the name and looks the period up when clicked. A
        // name that finds nothing leaves both times alone, and a found one only fills the editors.
        connect(pmMeal->addAction(name), &QAction::triggered, this, [this, name] {
            if (const std::optional<MealPeriod> m = boardMealPeriod(name)) {
                ui->tmBegin->setTime(m->begin);
                ui->tmEnd->setTime(m->end);
            }
        });
    }
    ui->sbtMeal->setMenu(pmMeal);

    connect(ui->sbtNew, &QPushButton::clicked, this, &TFrmBaseRoom::sbtNewClick);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &TFrmBaseRoom::sbtCancelClick);
    connect(ui->sbtFindClient, &QPushButton::clicked, this, &TFrmBaseRoom::sbtFindClientClick);
    connect(ui->sbtMoney, &QPushButton::clicked, this, &TFrmBaseRoom::sbtMoneyClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->sbtRefresh, &QPushButton::clicked, this, [this] { core::guarded([&] { LoadReservationBoard(); }); });
    // The current date is read at the click, so on a board left open past midnight these buttons
    // count from the new day.
    for (auto [button, choice] : {std::pair{ui->sbtToday, "今天"}, std::pair{ui->sbtTomorrow, "明天"},
                                  std::pair{ui->sbtAfter, "后天"}}) {
        const QString c = QString::fromUtf8(choice);
        connect(button, &QPushButton::clicked, this, [this, c] { ui->dtDate->setDate(dayChoice(c, QDate::currentDate())); });
    }
    // Changing the choice emits toggled twice, once for the button going off and once for the one
    // going on. Acting on the second alone filters the list once per change.
    for (QRadioButton* r : {ui->rbAll, ui->rbPlaced, ui->rbVoid, ui->rbUnplaced})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                listFilterClick();
        });
    connect(ui->tabType, &QTabBar::currentChanged, this, &TFrmBaseRoom::tabTypeChange);
    connect(ui->grdRoom, &TRoomBoard::cellPressed, this, &TFrmBaseRoom::selectCell);
    connect(ui->grdRoom, &TRoomBoard::cellActivated, this, &TFrmBaseRoom::cellActivated);
    connect(ui->grdOrder, &core::DataGrid::rowActivated, this, [this] { listActivated(); });
    // A dish row leads to the reservation that is current in grdOrder, because listActivated reads
    // its row from that grid.
    connect(ui->grdMenu, &core::DataGrid::rowActivated, this, [this] { listActivated(); });

    // In design mode a double click on a list's page opens that list's column settings.
    ui->tsOrder->installEventFilter(this);
    ui->tsMenu->installEventFilter(this);
    // Leaving the board brings the report navigator back when the main window asks for it.
    connect(this, &core::TFrmBase::closed, this, [this] { core::restoreNavPanelFor(this); });

    // Registered last, when the widgets that a refresh writes to exist. The callback re-reads the
    // cells alone; reservations and dishes stay as they were last loaded.
    boardSlot() = this;
    core::refreshOnBoardChanges(this, [this] { RefreshReservationBoard(); });
}

// Covers a board that is destroyed without done() having run. The test keeps an older board from
// clearing the entry of a newer one.
TFrmBaseRoom::~TFrmBaseRoom()
{
    if (boardSlot() == this)
        boardSlot() = nullptr;
}

core::Db& TFrmBaseRoom::db() const
{
    return core::golPub().db();
}

// A button size of zero or less counts as unset and falls back to 70 by 60, so a missing option
// can't produce cells without area.
void TFrmBaseRoom::applyOptions()
{
    const core::SysOption& o = core::golPub().option;
    ui->grdOrder->applyGridOptions(o);
    ui->grdMenu->applyGridOptions(o);
    RoomCellStyle style = ui->grdRoom->cellStyle();
    style.cellWidth = o.buttonWidth > 0 ? o.buttonWidth : 70;
    style.cellHeight = o.buttonHeight > 0 ? o.buttonHeight : 60;
    style.showIcon = o.ShowIcon;
    ui->grdRoom->setCellStyle(style);
}

// Options come first, then the reservation check, so that the cells read further down already show
// its results.
void TFrmBaseRoom::FormShow()
{
    core::TFrmBase::FormShow();
    core::guarded([&] {
        applyOptions();
        core::TZuzOvoPublic& pub = core::golPub();
        // The board has no timer: the reservations are brought up to date once, as it opens.
        core::CheckReservations(db(), {pub.option.orderHour, pub.option.orderOverMinuter}, pub.orderScanRunning);

        // Removing and adding tabs changes the current index, and each change would run
        // tabTypeChange with its queries on a half-filled bar. With signals blocked, the filter
        // has to be set by hand below.
        const QSignalBlocker block(ui->tabType);
        while (ui->tabType->count() > 0)
            ui->tabType->removeTab(0);
        ui->tabType->addTab(QStringLiteral("全部"));
        m_types = loadRoomTypes(db());
        for (const RoomType& t : m_types)
            ui->tabType->addTab(roomTypeTabText(t.name));
        ui->tabType->setCurrentIndex(0);
        m_filter = BoardFilter::all();

        // Without tables only the table page is hidden; the reservation and dish lists are still
        // loaded and usable.
        m_noTables = !floorHasTables(db());
        if (m_noTables) {
            core::ShowMsg(QStringLiteral("1132"));
            ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsRoom), false);
        }
        // Colours are read before the cells, so the first drawing already uses them. The saved
        // layouts follow the load because showRows gives the grids the columns that a layout
        // applies to.
        loadColors();
        LoadReservationBoard();
        core::ApplyGridDict(ui->grdOrder, kListGrid);
        core::ApplyGridDict(ui->grdMenu, kMenuGrid);
    });
}

// Saves the layouts before the base class closes the dialog. The slot is cleared here and not left
// to the destructor, so that a closed board is no longer handed out.
void TFrmBaseRoom::done(int r)
{
    core::guarded([&] {
        core::SaveGridDict(ui->grdOrder, kListGrid);
        core::SaveGridDict(ui->grdMenu, kMenuGrid);
    });
    if (boardSlot() == this)
        boardSlot() = nullptr;
    core::TFrmBase::done(r);
}

void TFrmBaseRoom::hideNavigator()
{
    core::hideNavPanelFor(this);
}

void TFrmBaseRoom::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    // The parent is an MDI subwindow only when the board is hosted in the main window's area;
    // shown by itself, it keeps its size.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    hideNavigator();
}

void TFrmBaseRoom::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    // ActivationChange arrives on losing the focus as well as on gaining it. Testing
    // isActiveWindow hides the navigator on gaining it alone.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        hideNavigator();
}

bool TFrmBaseRoom::eventFilter(QObject* watched, QEvent* e)
{
    // hasGolPub is tested before golPub() is used, since events can arrive when the shared state
    // is absent. The double click is swallowed even if the column setup changes nothing.
    if (e->type() == QEvent::MouseButtonDblClick && core::hasGolPub() && core::golPub().isInit
        && (watched == ui->tsOrder || watched == ui->tsMenu)) {
        core::DataGrid* grid = watched == ui->tsOrder ? ui->grdOrder : ui->grdMenu;
        const QString name = watched == ui->tsOrder ? kListGrid : kMenuGrid;
        if (core::GridColumnSetup(name))
            core::guarded([&] { core::ApplyGridDict(grid, name); });
        return true;
    }
    return core::TFrmBase::eventFilter(watched, e);
}

// Index s stands for status s + 1: s = 6 is status 7, the last one with a stored colour, and s = 7
// takes the style's colour for other states. The grid and the legend get the same value, and the
// style is set once after the loop.
void TFrmBaseRoom::loadColors()
{
    const std::array<int, kBoardStates> stored = LoadRoomColors(db());
    RoomCellStyle style = ui->grdRoom->cellStyle();
    for (int s = 0; s < kBoardStates; ++s) {
        // Seven statuses; an eighth value has no panel and is drawn as any unknown one.
        m_colors[s] = s < kReceptionStates ? core::windowsColor(stored[s], QColor(Qt::white)) : style.otherState;
        style.colors[s] = m_colors[s];
        if (m_legend[s])
            m_legend[s]->setColor(m_colors[s]);
    }
    ui->grdRoom->setCellStyle(style);
}

// The window is worked out once, so lists and cells describe the same period even if an editor
// changes meanwhile. m_list must be filled before the last call, because the redraw looks up the
// selected cell's reservation in it.
void TFrmBaseRoom::LoadReservationBoard()
{
    m_window = receptionWindow(ui->dtDate->date(), ui->tmBegin->time(), ui->tmEnd->time());
    m_list = loadReservationList(db(), m_window);
    m_menu = loadReservationMenu(db(), m_window);
    showList();
    showRows(ui->grdMenu, m_menu,
             {{"C_ID", "编号"}, {"C_Name", "出品名称"}, {"Unit", "单位"}, {"JGWay", "品注"}, {"IAmount", "数量"}});
    RefreshReservationBoard();
}

void TFrmBaseRoom::RefreshReservationBoard()
{
    redraw(loadReservationCells(db(), m_window, m_filter));
}

// The legend's shares describe the whole floor, not the tab in view. With a tab of 4 tables on a
// floor of 20, the grid gets the 4 while a second query supplies all 20 for the shares. When there
// are no cells the info labels keep their text too.
void TFrmBaseRoom::redraw(const QList<TRoomStatus>& cells)
{
    ui->grdRoom->setCells(cells);
    if (cells.isEmpty())
        return;   // the legend keeps what it showed
    const QList<TRoomStatus> floor =
        m_filter.kind == BoardFilter::Kind::All ? cells : loadReservationCells(db(), m_window);
    const std::array<QString, kBoardStates> shares = LegendShares(floor);
    for (int s = 0; s < kReceptionStates; ++s)
        if (m_legend[s])
            m_legend[s]->setShare(shares[s]);
    showInfo(selectedCell());
}

// m_shown must be set before the grid is filled, since the delegate colours rows from it.
// Switching the filter works on rows already loaded and runs no query.
void TFrmBaseRoom::showList()
{
    const ReservationListFilter f = ui->rbPlaced->isChecked()     ? ReservationListFilter::Placed
                                    : ui->rbVoid->isChecked()     ? ReservationListFilter::Void
                                    : ui->rbUnplaced->isChecked() ? ReservationListFilter::Unplaced
                                                                  : ReservationListFilter::All;
    m_shown = filterReservationList(m_list, f);
    showRows(ui->grdOrder, m_shown,
             {{"CNo", "流水号"}, {"CName", "客人"}, {"Tel", "电话"}, {"DDate", "到达时间", core::ColumnFormat::DateTime}, {"MNum", "人数"},
              {"RNum", "台数"}, {"CType", "预订类型"}, {"DPay", "订金"}, {"E_Name", "营销员"}, {"Remark", "备注"},
              {"Status", ""}, {"isFinish", ""}, {"Aut_ID", ""}});
}

void TFrmBaseRoom::listFilterClick()
{
    showList();
}

// Null means that no table is chosen, and callers test for it. The pointer refers to the grid's
// present cells, so ask again after a reload instead of keeping it.
const TRoomStatus* TFrmBaseRoom::selectedCell() const
{
    return ui->grdRoom->cell(ui->grdRoom->selectedIndex());
}

// Accepts statuses from 1 to kReceptionStates: status 3 gives m_legend[2], while 0 or a number
// past the last gives null.
TLegendPanel* TFrmBaseRoom::legendPanel(int state) const
{
    return state >= 1 && state <= kReceptionStates ? m_legend[state - 1] : nullptr;
}

void TFrmBaseRoom::selectCell(int index)
{
    ui->grdRoom->setSelectedIndex(index);
    core::guarded([&] { showInfo(selectedCell()); });
}

// Table details are queried on each call, but the reservation comes from m_list. The unfiltered
// list is used so that the radio buttons can't hide the guest of a selected table. Without a cell
// the captions stay with empty values and the reservation label disappears.
void TFrmBaseRoom::showInfo(const TRoomStatus* cell)
{
    const std::optional<core::Row> info = cell ? loadRoomInfo(db(), cell->R_ID) : std::nullopt;
    QStringList lines;
    for (const auto& [caption, field] : {std::pair{"房台类型：", "TName"}, std::pair{"房台编号：", "R_ID"},
                                         std::pair{"房台名称：", "TZContent"}, std::pair{"人数：", "MNum"},
                                         std::pair{"消费方式：", "XWay"}, std::pair{"消费类型：", "XType"},
                                         std::pair{"茶位费：", "PerMoney"}, std::pair{"最低消费：", "ZDXF"},
                                         std::pair{"服务费率：", "FWL"}})
        lines << infoLine(caption, info ? info->text(QString::fromLatin1(field)) : QString());
    ui->lblRoomInfo->setText(lines.join(QLatin1Char('\n')));
    const std::optional<core::Row> order = cell ? reservationOfCell(m_list, cell->BNo) : std::nullopt;
    ui->lblOrderInfo->setVisible(order.has_value());
    if (order)
        ui->lblOrderInfo->setText(QStringList{
            infoLine("预定人：", order->text(QStringLiteral("CName"))),
            infoLine("联系电话：", order->text(QStringLiteral("Tel"))),
            infoLine("到达时间：", order->dateTime(QStringLiteral("DDate")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}
                                      .join(QLatin1Char('\n')));
}

// The selection is dropped first because the same index means another table under a new filter.
// Index 0 is the tab for all types, and -1, sent by an empty bar, is treated alike. A name that no
// longer matches a type becomes key -1.
void TFrmBaseRoom::tabTypeChange(int index)
{
    core::guarded([&] {
        ui->grdRoom->clearSelection();
        if (index <= 0)
            m_filter = BoardFilter::all();
        else
            m_filter = BoardFilter::byType(RoomTypeByName(db(), ui->tabType->tabText(index)).value_or(-1));
        RefreshReservationBoard();
    });
}

void TFrmBaseRoom::legendDblClick(int state)
{
    const QColor chosen = core::askColor(m_colors[state - 1]);
    // An invalid colour is how a cancelled dialog is reported; nothing is stored then. Otherwise
    // the colour is stored first, because loadColors reads it back from the database.
    if (!chosen.isValid())
        return;
    core::guarded([&] {
        // Stored under the panel's name, so the table board's panel of that name changes too.
        storeRoomColor(db(), colorPanelName(state), toWindowsColor(chosen));
        loadColors();
        RefreshReservationBoard();
    });
}

// An empty number starts a new reservation. Callers check the right beforehand, and the board is
// loaded again however the screen was left.
void TFrmBaseRoom::openReservation(const QString& CNo)
{
    OpenReservation(CNo, 0, this);
    LoadReservationBoard();
}

void TFrmBaseRoom::sbtNewClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightBrowse, rightsMask(), true);
        openReservation(QString());
    });
}

void TFrmBaseRoom::cellActivated(int index)
{
    core::guarded([&] {
        const TRoomStatus* cell = ui->grdRoom->cell(index);
        // Both tests come before the right, so a double click on a table without a reservation
        // passes silently whatever the operator may do. In these cells BNo carries the reservation
        // number.
        if (!cell || !cellOpensReservation(cell->iType) || cell->BNo.isEmpty())
            return;
        core::CheckRight(core::kRightExec, rightsMask(), true);
        openReservation(cell->BNo);
    });
}

// Returns a copy, which stays valid when a reload replaces m_shown. The bounds test covers both an
// empty list and no current row.
std::optional<core::Row> TFrmBaseRoom::currentReservation() const
{
    const int row = ui->grdOrder->currentRow();
    if (row < 0 || row >= m_shown.size())
        return std::nullopt;
    return m_shown[row];
}

void TFrmBaseRoom::listActivated()
{
    core::guarded([&] {
        const std::optional<core::Row> r = currentReservation();
        if (!r)
            return;
        core::CheckRight(core::kRightExec, rightsMask(), true);
        openReservation(r->text(QStringLiteral("CNo")));
    });
}

void TFrmBaseRoom::sbtCancelClick()
{
    core::guarded([&] {
        // The right comes first, then the state, then the question, so the operator is not asked
        // to confirm something that would not be done.
        core::CheckRight(core::kRightSave, rightsMask(), true);
        const std::optional<core::Row> r = currentReservation();
        // A placed reservation holds its tables: it is cancelled on the table board, which
        // frees them.
        if (!r || r->integer(QStringLiteral("Status")) != 0 || r->flag(QStringLiteral("isFinish")))
            return;
        if (!core::ShowMsg(QStringLiteral("1114"), true))
            return;
        cancelUnplacedReservation(db(), *r, rightsMask());
        LoadReservationBoard();
    });
}

void TFrmBaseRoom::sbtFindClientClick()
{
    const QString name = core::InputText(QStringLiteral("客户名称"), QString(), QString(), this);
    if (name.isEmpty())
        return;
    // Searching m_shown makes the result usable as a grid row directly. A guest hidden by the
    // present filter is not found, and the selection then stays where it was.
    const int row = findReservationByGuest(m_shown, name);
    if (row < 0)
        return;
    ui->pcMain->setCurrentWidget(ui->tsOrder);
    ui->grdOrder->view()->setCurrentIndex(ui->grdOrder->model()->index(row, 0));
}

void TFrmBaseRoom::sbtMoneyClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // The refunds pay money out: they go by the operator's rights on the reservations.
        const int mask = core::GetRight(db(), core::rightsContextOf(pub), kTagReservation);
        // An empty mask on the reservation function stops the refunds from opening at all.
        // Otherwise the refund screen works under that mask and not under this board's own.
        if (mask == 0)
            throw core::UserError::numbered(QStringLiteral("1064"), pub.programKind());
        TFrmBaseCOrderMoney refunds(this);
        refunds.setRightsMask(mask);
        refunds.exec();
        LoadReservationBoard();
    });
}

// Prints what the board has loaded, with the list's filter applied, and runs no query. A template
// sees the reservation number under CNo, though the cell keeps it in BNo. With nothing selected
// the index is -1 and qMax turns it into row 0.
core::PrintData TFrmBaseRoom::printData() const
{
    core::PrintData data;
    core::Rows rooms;
    for (const TRoomStatus& c : ui->grdRoom->cells()) {
        // The board's cells as rows of the template data.
        QSqlRecord rec;
        for (const auto& [name, value] :
             {std::pair{"R_ID", QVariant(c.R_ID)}, std::pair{"TName", QVariant(c.TName)}, std::pair{"iType", QVariant(c.iType)},
              std::pair{"CNo", QVariant(c.BNo)}, std::pair{"MNum", QVariant(c.MNum)}}) {
            QSqlField f(QString::fromLatin1(name), value.metaType());
            f.setValue(value);
            rec.append(f);
        }
        rooms.append(core::Row(rec));
    }
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")),
                    std::make_shared<core::RowsDataSource>(rooms, qMax(0, ui->grdRoom->selectedIndex())));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryOrder")),
                    std::make_shared<core::RowsDataSource>(m_shown, qMax(0, ui->grdOrder->currentRow())));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryMenu")),
                    std::make_shared<core::RowsDataSource>(m_menu, qMax(0, ui->grdMenu->currentRow())));
    return data;
}

void TFrmBaseRoom::pmPreviewClick()
{
    // Preview and print ask for the same right, and ask before the data is gathered.
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::OpenPrintDesign(kTagReceptionBoard, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseRoom::pmPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::PrintByTemplate(kTagReceptionBoard, this, printData());
    });
}

} // namespace tableservice
