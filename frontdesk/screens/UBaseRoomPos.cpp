// Mesaro's touch table board "点菜收银"; the back office's board of the same name is tableservice/screens/UBaseRoomPos.
#include "frontdesk/screens/UBaseRoomPos.h"
#include "ui_UBaseRoomPos.h"

#include "core/logic/Guard.h"
#include "core/logic/Reservations.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/BoardRefresh.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtPrompter.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TableOpening.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseSelOpenRoom.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseRoomPos.h"

#include <QEvent>
#include <QGridLayout>

namespace frontdesk {

using tableservice::BoardFilter;
using tableservice::RoomCellStyle;
using tableservice::TLegendPanel;
using tableservice::TRoomBoard;
using tableservice::TRoomStatus;
using tableservice::kBoardStates;

namespace {

// Sizes in pixels. kLeftWidth serves twice: as the left pane's first width and as the room
// LoadBoardLayout keeps for it beside a stored board width.
constexpr int kCellWidth = 95;
constexpr int kCellHeight = 74;
constexpr int kSharedWidth = 192;
constexpr int kLeftWidth = 221;

// A missing row and a missing column both give an empty string, so the panes are blanked by
// passing std::nullopt through the same code that fills them.
QString textOf(const std::optional<core::Row>& r, const char* field)
{
    const QString f = QString::fromLatin1(field);
    return r && r->has(f) ? r->text(f) : QString();
}

} // namespace

// Builds and wires the controls; the board's own queries begin in FormShow. A refresh that comes
// before then finds m_colorsLoaded false, and BuildRoomGrid does nothing.
TFrmBaseRoomPos::TFrmBaseRoomPos(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseRoomPos>())
{
    ui->setupUi(this);
    setFunctionTag(kTouchBoardScreen);
    applyTouchFont(this, 12);

    RoomCellStyle cells = ui->grdRoom->cellStyle();
    cells.kind = RoomCellStyle::Kind::Touch;
    cells.cellWidth = kCellWidth;
    cells.cellHeight = kCellHeight;
    cells.titlePoint = 10;
    cells.typePoint = 9;
    cells.markPoint = 9;
    ui->grdRoom->setCellStyle(cells);
    RoomCellStyle shared = ui->grdShared->cellStyle();
    shared.kind = RoomCellStyle::Kind::Shared;
    shared.cellWidth = kSharedWidth;
    shared.cellHeight = kCellHeight;
    shared.titlePoint = 12;
    shared.markPoint = 9;
    ui->grdShared->setCellStyle(shared);
    ui->gbShared->setMaximumHeight(kCellHeight + 36);
    ui->gbShared->hide();
    ui->pnlLeft->resize(kLeftWidth, ui->pnlLeft->height());
    ui->bsSkinSplitter1->setStretchFactor(0, 0);
    ui->bsSkinSplitter1->setStretchFactor(1, 1);
    ui->bsSkinSplitter1->setSizes({kLeftWidth, width() - kLeftWidth});

    auto* legend = qobject_cast<QGridLayout*>(ui->gbLegend->layout());
    // States count from 1 and the arrays from 0. The panels fill two columns row by row: state 1
    // goes to row 0, column 0, state 2 to row 0, column 1, and state 3 to row 1, column 0.
    for (int s = 1; s <= kBoardStates; ++s) {
        auto* panel = new TLegendPanel(s, stateCaption(s), ui->gbLegend);
        m_legend[s - 1] = panel;
        legend->addWidget(panel, (s - 1) / 2, (s - 1) % 2);
        connect(panel, &TLegendPanel::clicked, this, &TFrmBaseRoomPos::legendClick);
        connect(panel, &TLegendPanel::doubleClicked, this, &TFrmBaseRoomPos::legendDblClick);
    }

    ui->tabType->setExpanding(false);
    connect(ui->tabType, &QTabBar::tabBarClicked, this, &TFrmBaseRoomPos::tabTypeClick);
    // m_sharedFocus records which grid was touched last. runKey and runCommand go by it when they
    // choose between the table and a party, so each of these four handlers sets it before acting.
    connect(ui->grdRoom, &TRoomBoard::cellPressed, this, [this](int index) {
        m_sharedFocus = false;
        selectCell(index);
    });
    connect(ui->grdRoom, &TRoomBoard::cellActivated, this, [this](int) {
        m_sharedFocus = false;
        runKey(BoardKey::BoardDoubleClick);
    });
    connect(ui->grdShared, &TRoomBoard::cellPressed, this, [this](int index) {
        m_sharedFocus = true;
        selectSharedCell(index);
    });
    connect(ui->grdShared, &TRoomBoard::cellActivated, this, [this](int) {
        m_sharedFocus = true;
        runKey(BoardKey::StripDoubleClick);
    });
    connect(ui->bsSkinSplitter1, &QSplitter::splitterMoved, this, &TFrmBaseRoomPos::splitterMoved);

    connect(ui->sbtOrder, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtOrderClick);
    connect(ui->sbtOpen, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtOpenClick);
    connect(ui->sbtFollow, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtFollowClick);
    connect(ui->sbtNotify, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtNotifyClick);
    connect(ui->sbtSoldOut, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtSoldOutClick);
    connect(ui->sbtGath, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtGathClick);
    connect(ui->sbtClear, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtClearClick);
    connect(ui->sbtTakeout, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtTakeoutClick);
    connect(ui->sbtHistory, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtHistoryClick);
    connect(ui->sbtUp, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtUpClick);
    connect(ui->sbtDown, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtDownClick);
    connect(ui->sbtLogout, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtLogoutClick);
    // The scroll keys go on while they are held.
    for (QPushButton* b : {static_cast<QPushButton*>(ui->sbtUp), static_cast<QPushButton*>(ui->sbtDown)}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(300);
        b->setAutoRepeatInterval(100);
    }

    connect(&Timer1, &QTimer::timeout, this, &TFrmBaseRoomPos::Timer1Timer);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TFrmBaseRoomPos::ClockTimer);
    // Dragging the splitter sends many moves. Each restarts this single-shot timer, so the width
    // is stored once, 300 ms after the last one.
    m_widthSave.setSingleShot(true);
    m_widthSave.setInterval(300);
    connect(&m_widthSave, &QTimer::timeout, this, &TFrmBaseRoomPos::saveBoardWidth);
    core::refreshOnBoardChanges(this, [this] { RefreshBoard(); });

    now = [] { return QDateTime::currentDateTime(); };
}

TFrmBaseRoomPos::~TFrmBaseRoomPos() = default;

core::Db& TFrmBaseRoomPos::db() const
{
    return core::golPub().db();
}

TRoomBoard* TFrmBaseRoomPos::board() const
{
    return ui->grdRoom;
}

TRoomBoard* TFrmBaseRoomPos::sharedBoard() const
{
    return ui->grdShared;
}

TLegendPanel* TFrmBaseRoomPos::legendPanel(int state) const
{
    return state >= 1 && state <= kBoardStates ? m_legend[state - 1] : nullptr;
}

// Runs its set-up at the first show only, as m_shown stays true afterwards. The order matters: the
// layout needs the settings, the cells need the colours, and the timers start last, once there is
// a board to refresh.
void TFrmBaseRoomPos::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_shown)
        return;
    m_shown = true;
    core::guarded([&] {
        ui->pcLeft->setCurrentIndex(0);
        // Without tables neither timer is started and m_colorsLoaded stays false, which turns
        // later refreshes into no-ops until the queued call ends the board.
        if (!tableservice::floorHasTables(db())) {
            // Closing from inside the show would leave the modal loop waiting: the board
            // says why and ends once it runs.
            QTimer::singleShot(0, this, [this] {
                core::ShowDlg(QStringLiteral("没有房台信息，请在后台完善基本信息！"), false);
                done(kEndProgramResult);
            });
            return;
        }
        LoadTypeTabs();
        m_settings = readTouchBoardSettings();
        LoadBoardLayout();
        // If reading the colours throws, the flag stays false and BuildRoomGrid returns at once.
        m_colorsLoaded = false;
        ApplyStateColours();
        m_colorsLoaded = true;
        core::TZuzOvoPublic& pub = core::golPub();
        ui->lblOperator->setText(QStringLiteral("操作员: ") + pub.currentOperator.UName);
        ui->lblCompany->setText(pub.company);
        setWindowState(windowState() | Qt::WindowMaximized);
        m_roomCol = m_roomRow = m_sharedCol = m_sharedRow = -1;
        // refreshTime is in seconds: 30 gives 30000 ms. Zero or a negative number gives an
        // interval of 0, and the timer is then not started below, as a QTimer with interval 0
        // would fire on every pass of the event loop.
        Timer1.setInterval(qMax(0, pub.option.refreshTime) * 1000);

        pub.stationArea = m_settings.area;
        pub.stationButtonWidth = m_settings.sizes.buttonWidth;
        pub.stationButtonHeight = m_settings.sizes.buttonHeight;
        pub.stationTypeWidth = m_settings.sizes.typeWidth;
        pub.stationTypeHeight = m_settings.sizes.typeHeight;

        if (!m_settings.area.isEmpty()) {
            for (int i = 0; i < ui->tabType->count(); ++i)
                if (ui->tabType->tabText(i) == m_settings.area) {
                    // setCurrentIndex does not send tabBarClicked, the signal the board listens
                    // to, so tabTypeClick is called directly to apply the filter.
                    const QSignalBlocker block(ui->tabType);
                    ui->tabType->setCurrentIndex(i);
                    tabTypeClick(i);
                    break;
                }
            core::CheckReservations(db(), {pub.option.orderHour, pub.option.orderOverMinuter},
                                    pub.orderScanRunning);
        }
        BuildRoomGrid();
        if (Timer1.interval() > 0)
            Timer1.start();
        ClockTimer();
        m_clock.start();
    });
}

// ActivationChange comes both when the window gains and when it loses activation; isActiveWindow
// keeps the rebuild to the gain.
void TFrmBaseRoomPos::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    // Back from a screen a command opened: what it changed shows at once.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && m_colorsLoaded)
        core::guarded([&] { BuildRoomGrid(); });
}

// Stops both timers before closing and saves a splitter width still waiting for its timer, so a
// drag just before leaving is not lost. Stopping m_widthSave first keeps the same width from being
// stored again.
void TFrmBaseRoomPos::done(int r)
{
    Timer1.stop();
    m_clock.stop();
    if (m_widthSave.isActive()) {
        m_widthSave.stop();
        core::guarded([&] { saveBoardWidth(); });
    }
    core::TFrmBase::done(r);
}

// Signals are blocked while the tabs are replaced. The tab for all tables comes first, which makes
// index 0 and BoardFilter::all() agree; the filter is set without a rebuild because FormShow
// builds the board later.
void TFrmBaseRoomPos::LoadTypeTabs()
{
    const QSignalBlocker block(ui->tabType);
    while (ui->tabType->count() > 0)
        ui->tabType->removeTab(0);
    ui->tabType->addTab(QStringLiteral("全部"));
    for (const tableservice::RoomType& t : tableservice::loadRoomTypes(db()))
        ui->tabType->addTab(t.name);
    ui->tabType->setCurrentIndex(0);
    m_filter = BoardFilter::all();
}

void TFrmBaseRoomPos::LoadBoardLayout()
{
    if (m_settings.boardWidth) {
        // The board pane keeps the width it was given and the left pane takes the rest,
        // also when the window is maximised afterwards.
        ui->bsSkinSplitter1->setStretchFactor(0, 1);
        ui->bsSkinSplitter1->setStretchFactor(1, 0);
        // The total is raised when the splitter is too narrow for both: with a splitter of 1000
        // and a stored width of 900, max(1000, 900 + 221) is 1121, which asks for 221 and 900. At
        // 1400 the left pane gets 500.
        const int total = qMax(ui->bsSkinSplitter1->width(), *m_settings.boardWidth + kLeftWidth);
        ui->bsSkinSplitter1->setSizes({total - *m_settings.boardWidth, *m_settings.boardWidth});
    }
    ui->pnlTakeout->setVisible(m_settings.takeout);
}

// An empty panelName only reads the colours; otherwise the new one is stored first and then read
// back with the rest, so that the legend, the board and the strip all show what the database
// holds.
void TFrmBaseRoomPos::ApplyStateColours(const QString& panelName, const QColor& color)
{
    if (!panelName.isEmpty())
        tableservice::storeRoomColor(db(), panelName, winFromColor(color));
    const std::array<int, kBoardStates> stored = tableservice::LoadRoomColors(db());
    RoomCellStyle cells = ui->grdRoom->cellStyle();
    RoomCellStyle shared = ui->grdShared->cellStyle();
    for (int s = 0; s < kBoardStates; ++s) {
        m_colors[s] = core::windowsColor(stored[s], QColor(Qt::white));
        m_legend[s]->setColor(m_colors[s]);
        cells.colors[s] = m_colors[s];
        shared.colors[s] = m_colors[s];
    }
    cells.showIcon = core::golPub().option.ShowIcon;
    ui->grdRoom->setCellStyle(cells);
    ui->grdShared->setCellStyle(shared);
}

// Reads the board again under the current filter and puts the choice back. m_building tells
// selectCell not to change the remembered place, and m_held lends the panes the data read together
// with the cells.
void TFrmBaseRoomPos::BuildRoomGrid()
{
    if (!m_colorsLoaded)
        return;   // before the show, or a floor without tables
    m_building = true;
    // m_held points into the local view, so it must not outlive this call. The destructor clears
    // it and m_building on every way out, early returns and exceptions included.
    struct Done
    {
        bool& flag;
        const tableservice::ChosenTableView*& held;
        ~Done()
        {
            flag = false;
            held = nullptr;
        }
    } done{m_building, m_held};
    // The table chosen again after the rebuild: the one at the remembered place, else the
    // one chosen. Its panes are read with the cells, in one statement.
    const bool remembered = m_roomCol >= 0 && m_roomRow >= 0;
    const TRoomStatus* before = selectedCell();
    if (remembered && m_roomCol < ui->grdRoom->columnCount())
        before = ui->grdRoom->cell(ui->grdRoom->indexOf(m_roomCol, m_roomRow));
    // The cells are swapped in one step and painted from memory afterwards; the cell widget
    // paints again only the cells that changed.
    // The colours change only through this board's legend, which stores and reads them
    // again; the timer's rebuild spares their query.
    const TouchBoardView view = loadTouchBoard(db(), m_filter, before ? before->R_ID : QString());
    m_held = view.chosen ? &*view.chosen : nullptr;
    ui->grdRoom->setCells(view.cells);
    if (m_current >= ui->grdRoom->count())
        m_current = -1;
    if (view.cells.isEmpty()) {
        ui->gbShared->hide();
        showRoomInfo(std::nullopt);
        return;
    }
    const int columns = ui->grdRoom->columnCount();
    if (columns < 1)
        return;
    // Only in the active window, so that a refresh behind another screen does not move the focus.
    if (isActiveWindow())
        ui->grdRoom->setFocus();
    for (int s = 0; s < kBoardStates; ++s)
        m_legend[s]->setShare(view.shares[s]);
    // The choice follows the place on the board and not the table: after tables are added or
    // removed, another one may stand there. selectCell then fills the strip and the bill as well;
    // the other branch refreshes the information pane alone.
    if (remembered && m_roomCol < columns && m_roomRow < ui->grdRoom->rowCount()) {
        selectCell(ui->grdRoom->indexOf(m_roomCol, m_roomRow));
    } else if (const TRoomStatus* c = selectedCell()) {
        // The information pane follows the table's row as it stands now.
        const tableservice::ChosenTableView* held = heldFor(c->R_ID);
        showRoomInfo(held ? held->info : tableservice::loadRoomInfo(db(), c->R_ID));
    }
}

// Answers only for the table the held data belongs to. When the remembered place now shows another
// table, this gives nullptr and the callers query the database instead.
const tableservice::ChosenTableView* TFrmBaseRoomPos::heldFor(const QString& R_ID) const
{
    return m_held && m_held->R_ID == R_ID ? m_held : nullptr;
}

void TFrmBaseRoomPos::Timer1Timer()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // Reservations are checked before the rebuild, so that what the check changes is already
        // in the cells read next.
        core::CheckReservations(db(), {pub.option.orderHour, pub.option.orderOverMinuter}, pub.orderScanRunning);
        BuildRoomGrid();
    });
}

void TFrmBaseRoomPos::ClockTimer()
{
    showStationClock(ui->lblClock, now(), core::golPub().isPractice, m_blink);
}

// ---------------------------------------------------------------- filters

void TFrmBaseRoomPos::setFilter(const BoardFilter& f)
{
    // Places and indexes belong to the old set of cells. They are forgotten before the rebuild, or
    // the new board would choose whichever table stands at the old place.
    m_roomCol = m_roomRow = m_sharedCol = m_sharedRow = -1;
    m_current = -1;
    ui->grdRoom->clearSelection();
    ui->gbShared->hide();
    // No table is chosen on the new board: its panes show none either.
    showRoomInfo(std::nullopt);
    showBill(QString());
    m_filter = f;
    BuildRoomGrid();
}

void TFrmBaseRoomPos::tabTypeClick(int index)
{
    // QTabBar sends -1 for a click beside the tabs.
    if (index < 0)
        return;
    core::guarded([&] {
        const QString text = ui->tabType->tabText(index).trimmed();
        if (text == QStringLiteral("全部")) {
            setFilter(BoardFilter::all());
            return;
        }
        // A type renamed since the tabs were read matches nothing and shows no table.
        setFilter(BoardFilter::byType(tableservice::RoomTypeByName(db(), text).value_or(-1)));
    });
}

void TFrmBaseRoomPos::legendClick(int state)
{
    core::guarded([&] { setFilter(BoardFilter::byState(state)); });
}

void TFrmBaseRoomPos::legendDblClick(int state)
{
    if (state < 1 || state > kBoardStates)
        return;
    const QColor chosen = core::askColor(m_colors[state - 1]);
    if (!chosen.isValid())
        return;
    core::guarded([&] {
        ApplyStateColours(tableservice::colorPanelName(state), chosen);
        BuildRoomGrid();
    });
}

// ---------------------------------------------------------------- selection

const TRoomStatus* TFrmBaseRoomPos::selectedCell() const
{
    return ui->grdRoom->cell(m_current);
}

const TRoomStatus* TFrmBaseRoomPos::selectedSharedCell() const
{
    // isVisibleTo asks whether the strip itself has been hidden, whatever the state of the window.
    // A party still selected in a hidden strip does not count.
    return ui->gbShared->isVisibleTo(this) ? ui->grdShared->cell(ui->grdShared->selectedIndex()) : nullptr;
}

bool TFrmBaseRoomPos::sharedFocused() const
{
    // A strip touched last but since hidden, or without a selected party, is not focused, so
    // commands go back to the table.
    return m_sharedFocus && selectedSharedCell() != nullptr;
}

void TFrmBaseRoomPos::selectCell(int index)
{
    const TRoomStatus* cell = ui->grdRoom->cell(index);
    if (!cell) {
        // A blank place: the board forgets its cell, the table chosen before stays chosen.
        ui->gbShared->hide();
        m_roomCol = m_roomRow = -1;
        ui->grdRoom->setSelectedIndex(m_current);
        return;
    }
    m_current = index;
    ui->grdRoom->setSelectedIndex(index);
    // The timer rests while the panes are read and is restarted only if it was running, so a board
    // without automatic refresh stays that way. A restart begins a full interval.
    const bool running = Timer1.isActive();
    Timer1.stop();
    // A copy, because the pointer leads into the board's cells, which a rebuild replaces.
    const TRoomStatus c = *cell;
    core::guarded([&] {
        // On a rebuild the panes come from what it read with the cells.
        const tableservice::ChosenTableView* held = heldFor(c.R_ID);
        showRoomInfo(held ? held->info : tableservice::loadRoomInfo(db(), c.R_ID));
        // A reserved table's number is the reservation's key, not a bill.
        if (!showShared(held ? held->parties : tableservice::loadSharedCells(db(), c.R_ID)))
            showBill(c.iType == core::RoomReserved ? QString() : c.BNo);
    });
    if (!m_building) {
        // Division by the column count gives the place: index 19 with 8 columns is column 3, row
        // 2. A rebuild skips this, so the place stays the one the operator pressed.
        const int columns = qMax(1, ui->grdRoom->columnCount());
        m_roomCol = index % columns;
        m_roomRow = index / columns;
    }
    if (running)
        Timer1.start();
}

// Returns true only when a party was chosen again, in which case its bill is already in the pane;
// on false selectCell shows the table's own bill. False covers a table without parties and one
// where no party stands at the remembered place.
bool TFrmBaseRoomPos::showShared(const QList<TRoomStatus>& parties)
{
    if (parties.isEmpty()) {
        ui->gbShared->hide();
        return false;
    }
    m_sharedBuilding = true;
    ui->gbShared->show();
    ui->grdShared->setCells(parties);
    const int columns = ui->grdShared->columnCount();
    bool chosen = false;
    if (columns > 0 && m_sharedCol >= 0 && m_sharedRow >= 0 && m_sharedCol < columns
        && m_sharedRow < ui->grdShared->rowCount()) {
        const int index = ui->grdShared->indexOf(m_sharedCol, m_sharedRow);
        // The rows and columns can cover more places than there are parties: with 3 parties in 2
        // columns, column 1 of row 1 is index 3 and holds none.
        chosen = ui->grdShared->cell(index) != nullptr;
        selectSharedCell(index);
    } else {
        ui->grdShared->clearSelection();
    }
    m_sharedBuilding = false;
    return chosen;
}

void TFrmBaseRoomPos::selectSharedCell(int index)
{
    const TRoomStatus* party = ui->grdShared->cell(index);
    if (!party)
        return;
    ui->grdShared->setSelectedIndex(index);
    if (!m_sharedBuilding) {
        const int columns = qMax(1, ui->grdShared->columnCount());
        m_sharedCol = index % columns;
        m_sharedRow = index / columns;
    }
    const QString bno = party->BNo;
    core::guarded([&] { showBill(bno); });
}

void TFrmBaseRoomPos::showRoomInfo(const std::optional<core::Row>& info)
{
    ui->vlTName->setText(textOf(info, "TName"));
    ui->vlR_ID->setText(textOf(info, "R_ID"));
    ui->vlTZContent->setText(textOf(info, "TZContent"));
    ui->vlMNum->setText(textOf(info, "MNum"));
    ui->vlXWay->setText(textOf(info, "XWay"));
    ui->vlXType->setText(textOf(info, "XType"));
    // Both engines give amounts in their own form; they show as amounts.
    auto amount = [&](const char* field) {
        const QString f = QString::fromLatin1(field);
        return info && info->has(f) && !info->isNull(f) ? info->money(f).toString(2) : QString();
    };
    ui->vlPerMoney->setText(amount("PerMoney"));
    ui->vlZDXF->setText(amount("ZDXF"));
    ui->vlFWL->setText(amount("FWL"));
}

// Takes the bill from the data held by a rebuild when that covers this number, else from the
// database, where an empty number runs no query and clears the pane. Lines are fetched by the
// bill's Aut_ID, not by its number.
void TFrmBaseRoomPos::showBill(const QString& bno)
{
    std::optional<core::Row> bill;
    core::Rows lines;
    if (m_held && m_held->holdsBill(bno)) {
        bill = m_held->bill(bno);
        if (bill)
            lines = m_held->lines(bill->integer(QStringLiteral("Aut_ID")));
    } else {
        if (!bno.isEmpty())
            bill = tableservice::loadCellBill(db(), bno);
        if (bill)
            lines = tableservice::loadBillLines(db(), bill->integer(QStringLiteral("Aut_ID")));
    }
    ui->vlX_ID->setText(textOf(bill, "X_ID"));
    ui->vlBillMNum->setText(textOf(bill, "MNum"));
    ui->vlX_Date->setText(bill ? bill->dateTime(QStringLiteral("X_Date")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : QString());
    ui->vlTotal->setText(bill ? bill->money(QStringLiteral("Total")).toString(2) : QString());

    const QStringList fields{QStringLiteral("No"), QStringLiteral("C_Name"), QStringLiteral("Amount")};
    QList<QVariantList> values;
    for (const core::Row& r : std::as_const(lines))
        values.append({r.value(fields[0]), r.value(fields[1]), r.value(fields[2])});
    // Column titles, footers and formats can be set only once the model has columns, so the set-up
    // waits until after the first setRows. Later calls leave the columns alone.
    const bool first = ui->grdDetail->model()->columnCount() == 0;
    // A tick that finds the same lines leaves the grid as it stands, scrolled where it was.
    if (!first && values == m_shownLines)
        return;
    m_shownLines = values;
    ui->grdDetail->setRows(fields, values);
    if (first) {
        QList<core::GridColumnState> cols = ui->grdDetail->columnStates();
        const QStringList titles{QStringLiteral("序号"), QStringLiteral("出品名称"), QStringLiteral("下单")};
        for (int i = 0; i < cols.size() && i < titles.size(); ++i) {
            cols[i].title = titles[i];
            cols[i].readOnly = true;
        }
        cols[1].footer = core::FooterKind::Label;
        cols[2].format = cols[2].baseFormat = core::ColumnFormat::Quantity;
        cols[2].footer = core::FooterKind::Sum;
        ui->grdDetail->setColumnStates(cols);
    }
}

// ---------------------------------------------------------------- layout and keys

void TFrmBaseRoomPos::splitterMoved()
{
    m_widthSave.start();
}

// Called by the timer and by done(). sizes[1] is the board pane, the second widget of the
// splitter, and the width LoadBoardLayout gives back.
void TFrmBaseRoomPos::saveBoardWidth()
{
    core::guarded([&] {
        const QList<int> sizes = ui->bsSkinSplitter1->sizes();
        if (sizes.size() == 2)
            storeBoardWidth(sizes[1]);
    });
}

void TFrmBaseRoomPos::sbtUpClick()
{
    ui->grdRoom->scrollRows(-1);
}

void TFrmBaseRoomPos::sbtDownClick()
{
    ui->grdRoom->scrollRows(1);
}

void TFrmBaseRoomPos::sbtLogoutClick()
{
    reject();
}

// Opens the screen of a tag with Timer1 at rest, so no tick rebuilds the board meanwhile, then
// refreshes. The returns inside the lambda leave only the lambda, and the timer is restarted after
// them as well.
void TFrmBaseRoomPos::runCommand(int tag, bool withCell)
{
    // The key hands the table it acts on to the screen of its tag; a tag with no screen
    // registered opens nothing.
    const bool running = Timer1.isActive();
    Timer1.stop();
    core::guarded([&] {
        tableservice::TableVisit visit;
        if (withCell) {
            const TRoomStatus* cell = sharedFocused() ? selectedSharedCell() : selectedCell();
            if (!cell)
                return;
            visit.R_ID = cell->R_ID;
            visit.BNo = cell->BNo;
            visit.subBill = sharedFocused();
        }
        if (!core::isFunctionRegistered(tag))
            return;
        tableservice::runVisitScreen(tag, rightsMask(), visit, this);
        RefreshBoard();
    });
    if (running)
        Timer1.start();
}

// Reduces the selection to plain flags and states, so boardCommand decides without seeing cells or
// widgets. Both parts may be filled at once, as a party on the strip belongs to a chosen table.
BoardCommandContext TFrmBaseRoomPos::commandContext() const
{
    BoardCommandContext c;
    if (const TRoomStatus* cell = selectedCell()) {
        c.boardCell = true;
        c.boardState = cell->iType;
    }
    if (sharedFocused()) {
        c.stripFocused = true;
        c.stripState = selectedSharedCell()->iType;
    }
    return c;
}

// The command keys and double clicks come through here: boardCommand picks the action from key and
// context, and this method only carries it out.
void TFrmBaseRoomPos::runKey(BoardKey key)
{
    BoardCommandContext context = commandContext();
    // The settings are read only for the two gestures that use the option, and read at each press,
    // so a changed setting takes effect at once.
    if (key == BoardKey::Order || key == BoardKey::BoardDoubleClick)
        context.doubleOpenRoom = readPosSettings().doubleOpenRoom;
    const BoardAction action = boardCommand(key, context);
    switch (action) {
    case BoardAction::Nothing:
        return;
    case BoardAction::OrderScreen:
        runCommand(kPosOrderScreen, true);
        return;
    case BoardAction::QuickOpen:
        quickOpen();
        return;
    // This action, like those handled by chooseOpeningKind, quickOpen and clearCell, has a chosen
    // cell as its precondition, since the pointer is dereferenced at once; boardCommand has to
    // keep to that.
    case BoardAction::OpeningForm: {
        const TRoomStatus cell = *selectedCell();
        tableservice::TableVisit visit;
        visit.R_ID = cell.R_ID;
        visit.BNo = cell.BNo;
        visit.mode = cell.iType;
        openingForm(visit);
        return;
    }
    case BoardAction::OpeningKind:
        chooseOpeningKind();
        return;
    case BoardAction::FollowUpScreen:
        runCommand(kPosFollowUpScreen, true);
        return;
    case BoardAction::NotifyScreen:
        runCommand(kPosNotifyScreen, true);
        return;
    case BoardAction::SoldOutScreen:
        runCommand(kPosSoldOutScreen, false);
        return;
    case BoardAction::CheckoutScreen:
        runCommand(kPosCheckoutScreen, true);
        return;
    case BoardAction::ClearParty:
    case BoardAction::ClearAtOnce:
    case BoardAction::ClearAsk:
        clearCell(action);
        return;
    // The visit is built from the two takeout constants and not from the selection, which is why
    // runCommand is not used.
    case BoardAction::TakeoutScreen: {
        tableservice::TableVisit visit;
        visit.R_ID = kTakeoutTable;
        visit.BNo = kTakeoutNewBill;
        const bool running = Timer1.isActive();
        Timer1.stop();
        core::guarded([&] {
            if (!core::isFunctionRegistered(kPosOrderScreen))
                return;
            tableservice::runVisitScreen(kPosOrderScreen, rightsMask(), visit, this);
            RefreshBoard();
        });
        if (running)
            Timer1.start();
        return;
    }
    case BoardAction::HistoryScreen:
        runCommand(kPosTakeoutHistoryScreen, false);
        return;
    case BoardAction::CloseBoard:
        reject();
        return;
    }
}

// Takes the finished visit from the caller, unlike runCommand, which reads the selection. The
// board is refreshed even when no opening screen is registered.
void TFrmBaseRoomPos::openingForm(const tableservice::TableVisit& visit)
{
    const bool running = Timer1.isActive();
    Timer1.stop();
    core::guarded([&] {
        if (core::isFunctionRegistered(kPosOpenScreen))
            tableservice::runVisitScreen(kPosOpenScreen, rightsMask(), visit, this);
        RefreshBoard();
    });
    if (running)
        Timer1.start();
}

void TFrmBaseRoomPos::chooseOpeningKind()
{
    // Copies are taken before the dialog opens: Timer1 goes on ticking while exec() runs, and a
    // rebuild replaces the cells these pointers lead to.
    const TRoomStatus table = *selectedCell();
    const bool strip = sharedFocused();
    const TRoomStatus current = strip ? *selectedSharedCell() : table;
    TFrmBaseSelOpenRoom kind(this);
    kind.FromSharedTable = strip;
    kind.exec();
    if (kind.Cancelled)
        return;
    tableservice::TableVisit visit;
    if (kind.OpenExisting) {
        // The opening data of the current cell's own bill (the party's on the strip).
        visit.R_ID = current.R_ID;
        visit.BNo = current.BNo;
    } else {
        // A further party at the board table, seated beside its bill.
        visit.R_ID = table.R_ID;
        visit.BNo = table.BNo;
        visit.shared = true;
    }
    openingForm(visit);
}

// Opens the table and goes straight to ordering. The try block stands apart from core::guarded so
// that a failure gets its own message and the code after it still runs: the board is refreshed,
// and the order screen opens only when opened is true.
void TFrmBaseRoomPos::quickOpen()
{
    const TRoomStatus cell = *selectedCell();
    const bool running = Timer1.isActive();
    Timer1.stop();
    QString bno;
    bool opened = false;
    try {
        const core::TZuzOvoPublic& pub = core::golPub();
        bno = QuickOpenTable(db(), cell.R_ID, cell.seen(), posOpenBillOptions(pub.option, pub.currentOperator));
        opened = true;
    } catch (const std::exception&) {
        // Nothing of the opening was kept; the board shows who has the table now.
        core::ShowDlg(kQuickOpenFailed, false);
    }
    core::guarded([&] {
        RefreshBoard();
        if (!opened || !core::isFunctionRegistered(kPosOrderScreen))
            return;
        // In one gesture: the table opened and its new bill in ordering.
        tableservice::TableVisit visit;
        visit.R_ID = cell.R_ID;
        visit.BNo = bno;
        tableservice::runVisitScreen(kPosOrderScreen, rightsMask(), visit, this);
        RefreshBoard();
    });
    if (running)
        Timer1.start();
}

void TFrmBaseRoomPos::clearCell(BoardAction action)
{
    // The cells are copied before the question is asked, so the clearing acts on what the operator
    // saw even if the board is rebuilt while the question stands.
    const TRoomStatus table = *selectedCell();
    const bool strip = action == BoardAction::ClearParty;
    const TRoomStatus party = strip ? *selectedSharedCell() : TRoomStatus{};
    // A paid table is freed at once; an opened one or a party is voided only when the
    // operator says so.
    if (action != BoardAction::ClearAtOnce && !core::ShowDlg(QStringLiteral("确认要作废，清台吗？"), true))
        return;
    core::guarded([&] {
        if (strip) {
            if (party.R_ID.isEmpty() || party.BNo.isEmpty())
                return;
            tableservice::clearSharedParty(db(), party, table);
        } else {
            tableservice::clearTable(db(), table);
        }
        RefreshBoard();
    });
}

// The slots only name their key. What it does depends on the selection and is decided in runKey,
// so a change of a rule belongs there or in boardCommand.
void TFrmBaseRoomPos::sbtOrderClick()
{
    runKey(BoardKey::Order);
}

void TFrmBaseRoomPos::sbtOpenClick()
{
    runKey(BoardKey::Open);
}

void TFrmBaseRoomPos::sbtFollowClick()
{
    runKey(BoardKey::FollowUp);
}

void TFrmBaseRoomPos::sbtNotifyClick()
{
    runKey(BoardKey::NotifyKitchen);
}

void TFrmBaseRoomPos::sbtSoldOutClick()
{
    runKey(BoardKey::SoldOut);
}

void TFrmBaseRoomPos::sbtGathClick()
{
    runKey(BoardKey::Checkout);
}

void TFrmBaseRoomPos::sbtClearClick()
{
    runKey(BoardKey::Clear);
}

void TFrmBaseRoomPos::sbtTakeoutClick()
{
    runKey(BoardKey::Takeout);
}

// runKey opens this screen without a cell, so its visit carries no table.
void TFrmBaseRoomPos::sbtHistoryClick()
{
    runKey(BoardKey::History);
}

} // namespace frontdesk
