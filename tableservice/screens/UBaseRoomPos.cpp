// The back office's table board "点菜收银" (tag 3102); Mesaro's touch board of the same name is frontdesk/screens/UBaseRoomPos.
#include "tableservice/screens/UBaseRoomPos.h"

#include "core/logic/Guard.h"
#include "core/logic/Reservations.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/BoardRefresh.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtPrompter.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/screens/BillLineColours.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tableservice {

namespace {

// Holds the table board built last and turns null when it is destroyed. The reception board has a
// slot of its own, so both can be open together.
QPointer<TFrmBaseRoomPos>& boardSlot()
{
    static QPointer<TFrmBaseRoomPos> slot;
    return slot;
}

// Windows colour values (0x00BBGGRR), as RoomColor keeps them.
int toWindowsColor(const QColor& c)
{
    // Red 1, green 2 and blue 3 give 1 + 512 + 196608 = 197121, which is 0x030201.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A missing row or field leaves its caption with an empty value, so the label has the same number
// of lines for any table and the pane does not jump. The query behind a row may therefore lack a
// field without causing an error here.
QString infoText(const std::optional<core::Row>& r, const QList<std::pair<const char*, const char*>>& fields)
{
    QStringList lines;
    for (const auto& [caption, field] : fields) {
        const QString f = QString::fromLatin1(field);
        // Both values go into one arg call, which replaces the markers in a single pass. A guest's
        // name that itself contains %1 is thus shown as typed.
        lines << QStringLiteral("%1：%2").arg(QString::fromUtf8(caption), r && r->has(f) ? r->text(f) : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Null before a board is built and again once it has closed; callers must test it.
TFrmBaseRoomPos* openRoomBoard()
{
    return boardSlot().data();
}

// ---------------------------------------------------------------------------------------

TLegendPanel::TLegendPanel(int state, const QString& stateName, QWidget* parent)
    : QFrame(parent), m_state(state), m_name(stateName), m_share(QStringLiteral("%"))
{
    // The object name is also the key under which the colour is stored, so both boards must build
    // it with colorPanelName.
    setObjectName(colorPanelName(state));
    // Without this a child frame does not paint its Window colour, and setColor would have no
    // visible effect.
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setMinimumSize(64, 40);
}

void TLegendPanel::setShare(const QString& share)
{
    if (share == m_share)
        return;   // a refresh that finds the same share leaves the panel as it stands
    m_share = share;
    update();
}

// Measures both lines, the share above the caption, and adds the frame on both sides. The minimum
// size set in the constructor still applies to a short caption.
QSize TLegendPanel::sizeHint() const
{
    // The widest share the panel can show, so that no share moves the legend.
    const QString widest = QStringLiteral("100%") + QLatin1Char('\n') + m_name;
    const int frame = 2 * frameWidth();
    return fontMetrics().boundingRect(QRect(), Qt::AlignCenter, widest).size() + QSize(frame, frame);
}

// The base class draws the frame first and the text goes inside it. Text is drawn here and not by
// a label, so a new share needs a repaint and no new layout.
void TLegendPanel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), Qt::AlignCenter, palette(), isEnabled(), text(), foregroundRole());
}

void TLegendPanel::setColor(const QColor& c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

// A double click reaches a panel as a press and then as a double-click event. The panel therefore
// emits clicked first and doubleClicked after it, and whoever connects both must expect the first
// action to have run.
void TLegendPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked(m_state);
}

// The base handler is not called, because it would pass the event on to mousePressEvent and emit
// clicked a second time.
void TLegendPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit doubleClicked(m_state);
}

// ---------------------------------------------------------------------------------------

TFrmBaseRoomPos::TFrmBaseRoomPos(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseRoomPos"));
    setWindowTitle(QStringLiteral("点菜收银"));
    setFunctionTag(kTagTableBoard);
    resize(1100, 720);

    // Created without an interval and not started. applyOptions sets the interval and FormShow
    // starts it, so no tick comes before the board has its data.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseRoomPos::Timer1Timer);

    auto* tools = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);   // the commands act on the grid that had the focus
        // In a dialog, push buttons are auto-default and would answer the Enter key; this keeps
        // Enter with the grids.
        b->setAutoDefault(false);
        tools->addWidget(b);
    };
    button(sbtOpen, "sbtOpen", "开单");
    button(sbtNotify, "sbtNotify", "知会厨部");
    button(sbtFollow, "sbtFollow", "跟单");
    button(sbtGath, "sbtGath", "结账");
    button(sbtClear, "sbtClear", "清台");
    button(sbtPrint, "sbtPrint", "打印");
    tools->addStretch(1);
    button(sbtClose, "sbtClose", "关闭");
    connect(sbtOpen, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtOpenClick);
    connect(sbtNotify, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtNotifyClick);
    connect(sbtFollow, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtFollowClick);
    connect(sbtGath, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtGathClick);
    connect(sbtClear, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtClearClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The order matters: buildMenus hangs the meal menu on sbtMeal, which buildBillTab creates,
    // and the print menu used below comes from buildMenus.
    buildBoardTab();
    buildBillTab();
    buildMenus();
    sbtPrint->setMenu(pmPrint);

    auto* all = new QVBoxLayout(this);
    all->addLayout(tools);
    all->addWidget(pcMain, 1);

    // Entered in the slot and signed up for refreshes once all widgets exist, since RefreshBoard
    // writes to the grids, the legend and the shared strip.
    boardSlot() = this;
    core::refreshOnBoardChanges(this, [this] { RefreshBoard(); });
}

// Does the same as done() for a board destroyed without being closed, and leaves the slot alone if
// another board has taken it.
TFrmBaseRoomPos::~TFrmBaseRoomPos()
{
    if (boardSlot() == this)
        boardSlot() = nullptr;
}

// Lays out the table page: details of the chosen table on the left, and the type tabs, table grid,
// strip of shared parties and legend in the middle. Everything is built empty; LoadRooms and
// selectCell fill it.
void TFrmBaseRoomPos::buildBoardTab()
{
    tsRoom = new QWidget;
    tsRoom->setObjectName(QStringLiteral("tsRoom"));
    pcMain->addTab(tsRoom, QStringLiteral("【房台】"));

    pnlLeft = new QWidget(tsRoom);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    gbRoomInfo = new QGroupBox(QStringLiteral("房台信息"), pnlLeft);
    gbRoomInfo->setObjectName(QStringLiteral("gbRoomInfo"));
    lblRoomInfo = new QLabel(gbRoomInfo);
    lblRoomInfo->setObjectName(QStringLiteral("lblRoomInfo"));
    (new QVBoxLayout(gbRoomInfo))->addWidget(lblRoomInfo);
    gbBillInfo = new QGroupBox(QStringLiteral("开台信息"), pnlLeft);
    gbBillInfo->setObjectName(QStringLiteral("gbBillInfo"));
    lblBillInfo = new QLabel(gbBillInfo);
    lblBillInfo->setObjectName(QStringLiteral("lblBillInfo"));
    (new QVBoxLayout(gbBillInfo))->addWidget(lblBillInfo);
    grdDetail = new core::DataGrid(pnlLeft);
    grdDetail->setObjectName(QStringLiteral("grdDetail"));
    paintBillLines(grdDetail);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(gbRoomInfo);
    left->addWidget(gbBillInfo);
    left->addWidget(grdDetail, 1);
    pnlLeft->setMinimumWidth(240);
    pnlLeft->setMaximumWidth(320);

    auto* centre = new QWidget(tsRoom);
    tabType = new QTabBar(centre);
    tabType->setObjectName(QStringLiteral("tabType"));
    tabType->setExpanding(false);
    grdRoom = new TRoomBoard(centre);
    grdRoom->setObjectName(QStringLiteral("grdRoom"));
    gbShared = new QGroupBox(QStringLiteral("搭台信息"), centre);
    gbShared->setObjectName(QStringLiteral("gbShared"));
    grdShared = new TRoomBoard(gbShared);
    grdShared->setObjectName(QStringLiteral("grdShared"));
    // The strip gets its own kind of cell drawing. Its colours are set together with the main
    // grid's in LoadRoomColors.
    RoomCellStyle sharedStyle = grdShared->cellStyle();
    sharedStyle.kind = RoomCellStyle::Kind::Shared;
    sharedStyle.markPoint = 9;
    grdShared->setCellStyle(sharedStyle);
    (new QVBoxLayout(gbShared))->addWidget(grdShared);
    gbShared->setMaximumHeight(170);
    // Hidden until selectCell finds parties at the chosen table.
    gbShared->hide();

    auto* legend = new QHBoxLayout;
    legend->setSpacing(2);
    // LoadRooms and LoadRoomColors use m_legend[s] for each of the kBoardStates statuses without a
    // null test. legendPanels() must therefore supply a panel for each status.
    for (const LegendPanel& p : legendPanels()) {
        auto* panel = new TLegendPanel(p.state, QString::fromUtf8(p.caption), centre);
        m_legend[p.state - 1] = panel;
        legend->addWidget(panel);
        connect(panel, &TLegendPanel::clicked, this, &TFrmBaseRoomPos::legendClick);
        connect(panel, &TLegendPanel::doubleClicked, this, &TFrmBaseRoomPos::legendDblClick);
    }
    auto* c = new QVBoxLayout(centre);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(tabType);
    c->addWidget(grdRoom, 1);
    c->addWidget(gbShared);
    c->addLayout(legend);

    auto* lay = new QHBoxLayout(tsRoom);
    lay->addWidget(pnlLeft);
    lay->addWidget(centre, 1);

    connect(tabType, &QTabBar::currentChanged, this, &TFrmBaseRoomPos::tabTypeChange);
    // m_sharedFocus records which grid was pressed last, and the commands take their target from
    // it. It is set before the selection so that it already agrees with the grid being worked on.
    connect(grdRoom, &TRoomBoard::cellPressed, this, [this](int index) {
        m_sharedFocus = false;
        selectCell(index);
    });
    // The index is not needed: sbtOpenClick finds its cell from the selection and m_sharedFocus.
    connect(grdRoom, &TRoomBoard::cellActivated, this, [this](int) { sbtOpenClick(); });
    connect(grdRoom, &TRoomBoard::cellMenuRequested, this, [this](int, const QPoint& at) {
        // The menu's entries were shown or hidden by selectCell for the selected table's status,
        // so without a selection there is nothing for them to act on.
        if (grdRoom->selectedIndex() >= 0)
            pmRoom->popup(at);
    });
    connect(grdShared, &TRoomBoard::cellPressed, this, [this](int index) {
        m_sharedFocus = true;
        selectSharedCell(index);
    });
    connect(grdShared, &TRoomBoard::cellActivated, this, [this](int index) {
        m_sharedFocus = true;
        // Opens the party given by the index and doesn't go through the selection. The true asks
        // for the operator's right, as the button does.
        if (const TRoomStatus* party = grdShared->cell(index))
            core::guarded([&] { openShared(*party, true); });
    });
    connect(grdShared, &TRoomBoard::cellMenuRequested, this, [this](int, const QPoint& at) {
        if (grdShared->selectedIndex() >= 0)
            pmShared->popup(at);
    });
}

// Builds the bill list page. The day buttons and meal periods only fill the editors; a query runs
// when the refresh button calls LoadBillList.
void TFrmBaseRoomPos::buildBillTab()
{
    tsBill = new QWidget;
    tsBill->setObjectName(QStringLiteral("tsBill"));
    pcMain->addTab(tsBill, QStringLiteral("【点菜单列表】"));

    dtDate = new QDateEdit(QDate::currentDate(), tsBill);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setCalendarPopup(true);
    dtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    tmBegin = new QTimeEdit(QTime(0, 0), tsBill);
    tmBegin->setObjectName(QStringLiteral("tmBegin"));
    tmBegin->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    tmEnd = new QTimeEdit(QTime(23, 59, 59), tsBill);
    tmEnd->setObjectName(QStringLiteral("tmEnd"));
    tmEnd->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    auto row = new QHBoxLayout;
    // Unlike the command buttons, these may take the focus, as nothing on this page depends on
    // which grid had it.
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromUtf8(caption), tsBill);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
    };
    button(sbtToday, "sbtToday", "今天");
    button(sbtYesterday, "sbtYesterday", "昨天");
    button(sbtBefore, "sbtBefore", "前天");
    button(sbtMeal, "sbtMeal", "入餐类型");
    button(sbtRefresh, "sbtRefresh", "刷新过滤");
    button(sbtFindClient, "sbtFindClient", "定位客人");
    rbAll = new QRadioButton(QStringLiteral("全部"), tsBill);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbFinish = new QRadioButton(QStringLiteral("结账"), tsBill);
    rbFinish->setObjectName(QStringLiteral("rbFinish"));
    rbOpen = new QRadioButton(QStringLiteral("未结账"), tsBill);
    rbOpen->setObjectName(QStringLiteral("rbOpen"));
    // Checked before the signals are connected. With the order reversed, toggled would call
    // billFilterClick, which writes to grdBill, and that grid is not created until further down.
    rbAll->setChecked(true);
    auto* group = new QButtonGroup(tsBill);
    for (QRadioButton* r : {rbAll, rbFinish, rbOpen}) {
        group->addButton(r);
        // Of the two signals a change of choice emits, only that of the button going on is used,
        // so the list is filled once.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                billFilterClick();
        });
    }
    row->addWidget(new QLabel(QStringLiteral("日期"), tsBill));
    row->addWidget(dtDate);
    row->addWidget(tmBegin);
    row->addWidget(new QLabel(QStringLiteral("到"), tsBill));
    row->addWidget(tmEnd);
    // The element type is spelled out because push buttons and radio buttons are different pointer
    // types, from which a plain brace list can't deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{sbtToday, sbtYesterday, sbtBefore, sbtMeal, sbtRefresh, rbAll,
                                                        rbFinish, rbOpen, sbtFindClient})
        row->addWidget(w);
    row->addStretch(1);

    grdBill = new core::DataGrid(tsBill);
    grdBill->setObjectName(QStringLiteral("grdBill"));
    auto* lay = new QVBoxLayout(tsBill);
    lay->addLayout(row);
    lay->addWidget(grdBill, 1);

    connect(sbtToday, &QPushButton::clicked, this, [this] { dayChoiceClick(QStringLiteral("今天")); });
    connect(sbtYesterday, &QPushButton::clicked, this, [this] { dayChoiceClick(QStringLiteral("昨天")); });
    connect(sbtBefore, &QPushButton::clicked, this, [this] { dayChoiceClick(QStringLiteral("前天")); });
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmBaseRoomPos::LoadBillList);
    connect(sbtFindClient, &QPushButton::clicked, this, &TFrmBaseRoomPos::sbtFindClientClick);
    connect(grdBill, &core::DataGrid::rowActivated, this, &TFrmBaseRoomPos::grdBillActivated);
}

// The entries of both context menus lead to the same slots as the buttons. A slot learns from
// commandCell whether a table or a shared party is meant, so the menus pass nothing along. Their
// visibility is set later by setPopupItems.
void TFrmBaseRoomPos::buildMenus()
{
    pmRoom = new QMenu(this);
    pmRoom->setObjectName(QStringLiteral("pmRoom"));
    auto item = [](QMenu* m, QAction*& a, const char* name, const char* caption) {
        a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
    };
    item(pmRoom, pmOpen, "pmOpen", "开台");
    item(pmRoom, pmOrder, "pmOrder", "点菜");
    item(pmRoom, pmBill, "pmBill", "开单");
    item(pmRoom, pmNotify, "pmNotify", "知会厨房");
    item(pmRoom, pmGath, "pmGath", "结账");
    item(pmRoom, pmClear, "pmClear", "清台");
    item(pmRoom, pmCancel, "pmCancel", "取消预订");
    // pmOpen and pmBill share one slot, since openTable decides from the table's status whether to
    // open it or go to its bill.
    connect(pmOpen, &QAction::triggered, this, &TFrmBaseRoomPos::sbtOpenClick);
    connect(pmOrder, &QAction::triggered, this, &TFrmBaseRoomPos::pmOrderClick);
    connect(pmBill, &QAction::triggered, this, &TFrmBaseRoomPos::sbtOpenClick);
    connect(pmNotify, &QAction::triggered, this, &TFrmBaseRoomPos::sbtNotifyClick);
    connect(pmGath, &QAction::triggered, this, &TFrmBaseRoomPos::sbtGathClick);
    connect(pmClear, &QAction::triggered, this, &TFrmBaseRoomPos::sbtClearClick);
    connect(pmCancel, &QAction::triggered, this, &TFrmBaseRoomPos::pmCancelClick);

    pmShared = new QMenu(this);
    pmShared->setObjectName(QStringLiteral("pmShared"));
    item(pmShared, pmsOrder, "pmsOrder", "点菜");
    item(pmShared, pmsBill, "pmsBill", "开单");
    item(pmShared, pmsNotify, "pmsNotify", "知会厨房");
    item(pmShared, pmsGath, "pmsGath", "结账");
    // Kept in a member because a separator needs hiding too when the entry below it is hidden.
    pmsLine = pmShared->addSeparator();
    item(pmShared, pmsClear, "pmsClear", "清台");
    connect(pmsOrder, &QAction::triggered, this, &TFrmBaseRoomPos::pmOrderClick);
    connect(pmsBill, &QAction::triggered, this, &TFrmBaseRoomPos::sbtOpenClick);
    connect(pmsNotify, &QAction::triggered, this, &TFrmBaseRoomPos::sbtNotifyClick);
    connect(pmsGath, &QAction::triggered, this, &TFrmBaseRoomPos::sbtGathClick);
    connect(pmsClear, &QAction::triggered, this, &TFrmBaseRoomPos::sbtClearClick);

    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    item(pmPrint, pmPreviewItem, "pmPreview", "预览");
    item(pmPrint, pmPrintItem, "pmPrintItem", "打印");
    connect(pmPreviewItem, &QAction::triggered, this, &TFrmBaseRoomPos::pmPreviewClick);
    connect(pmPrintItem, &QAction::triggered, this, &TFrmBaseRoomPos::pmPrintClick);

    pmMeal = new QMenu(this);
    pmMeal->setObjectName(QStringLiteral("pmMeal"));
    for (const MealPeriod& p : boardMealPeriods()) {
        const QString name = p.name;
        // The name is captured by value; the loop's period is gone by the time the entry is
        // clicked.
        connect(pmMeal->addAction(name), &QAction::triggered, this, [this, name] { mealPeriodClick(name); });
    }
    sbtMeal->setMenu(pmMeal);
}

core::Db& TFrmBaseRoomPos::db() const
{
    return core::golPub().db();
}

// Sizes of zero or less fall back to 70 by 60. The sizes and flags go into a copy of the style, so
// colours already set are kept.
void TFrmBaseRoomPos::applyOptions()
{
    const core::SysOption& o = core::golPub().option;
    grdBill->applyGridOptions(o);
    grdDetail->applyGridOptions(o);
    RoomCellStyle style = grdRoom->cellStyle();
    style.cellWidth = o.buttonWidth > 0 ? o.buttonWidth : 70;
    style.cellHeight = o.buttonHeight > 0 ? o.buttonHeight : 60;
    style.showIcon = o.ShowIcon;
    style.codeAndName = o.PosPY;
    grdRoom->setCellStyle(style);
    // The option is in seconds and the timer counts milliseconds: 5 becomes 5000. Zero or a
    // negative number becomes 0, which FormShow takes as no automatic refresh.
    Timer1->setInterval(qMax(0, o.refreshTime) * 1000);
}

// Reads everything the board shows, in an order that matters: the options set the timer's
// interval, the reservation check may change statuses, and only then are cells read. The timer
// starts last, so its first tick falls on a complete board.
void TFrmBaseRoomPos::FormShow()
{
    core::TFrmBase::FormShow();
    core::guarded([&] {
        applyOptions();
        core::TZuzOvoPublic& pub = core::golPub();
        core::CheckReservations(db(), {pub.option.orderHour, pub.option.orderOverMinuter}, pub.orderScanRunning);

        // Filling the bar would otherwise emit currentChanged and load the tables through
        // tabTypeChange while tabs are still being added. The filter is reset by hand for that
        // reason.
        const QSignalBlocker block(tabType);
        while (tabType->count() > 0)
            tabType->removeTab(0);
        tabType->addTab(QStringLiteral("全部"));
        m_types = tableservice::loadRoomTypes(db());
        for (const RoomType& t : m_types)
            tabType->addTab(roomTypeTabText(t.name));
        tabType->setCurrentIndex(0);
        m_filter = BoardFilter::all();

        LoadBillList();
        // -1 means that no table is remembered. Clearing the colour flag makes LoadRooms below
        // read the colours afresh each time the board is shown.
        m_rememberedIndex = -1;
        m_colorsLoaded = false;

        m_noTables = !floorHasTables(db());
        // Without tables the page is hidden and the bill list remains. LoadRooms still runs and
        // takes its branch for an empty grid.
        if (m_noTables) {
            core::ShowMsg(QStringLiteral("1132"));
            pnlLeft->hide();
            pcMain->setTabVisible(pcMain->indexOf(tsRoom), false);
        }
        LoadRooms();
        if (Timer1->interval() > 0)
            Timer1->start();
    });
}

void TFrmBaseRoomPos::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    // The event comes on activation and on deactivation. Reloading on the first alone brings in
    // what other windows changed, such as a screen opened from the board.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        core::guarded([&] { LoadRooms(); });
}

// The timer is stopped before anything else, so no tick can query and redraw a board that is
// closing. The slot is cleared so that openRoomBoard no longer returns it.
void TFrmBaseRoomPos::done(int r)
{
    Timer1->stop();
    if (boardSlot() == this)
        boardSlot() = nullptr;
    core::TFrmBase::done(r);
}

void TFrmBaseRoomPos::RefreshBoard()
{
    LoadRooms();
}

// Rebuilds the grid and restores the selection. While it runs, m_loading tells selectCell not to
// overwrite the remembered index, and m_held lends it the panes read together with the cells,
// which saves their separate queries on each refresh.
void TFrmBaseRoomPos::LoadRooms()
{
    m_loading = true;
    // Resets both members on every way out, including the early return and an exception. m_held
    // points into the local view, so if it kept its value after this function it would refer to
    // destroyed data.
    struct Done
    {
        bool& flag;
        const ChosenTableView*& held;
        ~Done()
        {
            flag = false;
            held = nullptr;
        }
    } done{m_loading, m_held};

    // The colours change only through this board's legend (which reads them again); the
    // timer's rebuild spares their query.
    if (!m_colorsLoaded) {
        LoadRoomColors();
        m_colorsLoaded = true;
    }
    // The remembered table's panes are read with the cells, in one statement.
    const TRoomStatus* before = grdRoom->cell(m_rememberedIndex);
    const BoardView view = loadBoardView(db(), m_filter, before ? before->R_ID : QString());
    m_held = view.chosen ? &*view.chosen : nullptr;
    if (view.cells.isEmpty()) {
        grdRoom->setCells({});
        gbShared->hide();
        return;   // the legend keeps what it showed
    }
    // The shares come from the same reading as the cells, so grid and legend agree with each
    // other.
    grdRoom->setCells(view.cells);
    for (int s = 0; s < kBoardStates; ++s)
        m_legend[s]->setShare(view.shares[s]);
    // A refresh takes the focus only when the table page is in front in the active window, so that
    // a timer tick doesn't pull it out of the bill list or another window.
    if (pcMain->currentWidget() == tsRoom && isActiveWindow())
        grdRoom->setFocus();
    // The position is restored, not the table. If the floor now has fewer cells, the index may lie
    // past the end and the selection is left alone.
    if (m_rememberedIndex >= 0 && m_rememberedIndex < grdRoom->count()) {
        grdRoom->setSelectedIndex(m_rememberedIndex);
        selectCell(m_rememberedIndex);
    }
}

// Compares codes because position and table can drift apart. If index 4 held one table before the
// refresh and holds another now, the codes differ, null is returned and selectCell queries the new
// table itself.
const ChosenTableView* TFrmBaseRoomPos::heldFor(const QString& R_ID) const
{
    return m_held && m_held->R_ID == R_ID ? m_held : nullptr;
}

// Does one of two jobs. With a panel name it stores that colour and returns without redrawing;
// with an empty name it reads the stored colours into the legend and both grids. legendDblClick
// uses the first and leaves the second to LoadRooms.
void TFrmBaseRoomPos::LoadRoomColors(const QString& panelName, const QColor& color)
{
    if (!panelName.isEmpty()) {
        storeRoomColor(db(), panelName, toWindowsColor(color));
        return;
    }
    const std::array<int, kBoardStates> stored = tableservice::LoadRoomColors(db());
    RoomCellStyle style = grdRoom->cellStyle();
    RoomCellStyle shared = grdShared->cellStyle();
    for (int s = 0; s < kBoardStates; ++s) {
        // The fallback passed for a stored value is white. m_colors keeps the result as the
        // starting colour for the colour dialog.
        m_colors[s] = core::windowsColor(stored[s], QColor(Qt::white));
        m_legend[s]->setColor(m_colors[s]);
        style.colors[s] = m_colors[s];
        shared.colors[s] = m_colors[s];
    }
    grdRoom->setCellStyle(style);
    grdShared->setCellStyle(shared);
}

// The remembered index is dropped before loading because it counts positions under the old filter,
// and LoadRooms would otherwise select whatever table now stands there. The strip is hidden since
// it belonged to the old selection.
void TFrmBaseRoomPos::setFilter(const BoardFilter& f)
{
    m_rememberedIndex = -1;
    grdRoom->clearSelection();
    gbShared->hide();
    m_filter = f;
    LoadRooms();
}

void TFrmBaseRoomPos::tabTypeChange(int index)
{
    core::guarded([&] {
        // Index 0 is the tab for all types; an empty bar reports -1, which is treated the same.
        if (index <= 0) {
            setFilter(BoardFilter::all());
            return;
        }
        const std::optional<qint64> key = RoomTypeByName(db(), tabType->tabText(index));
        // A type renamed since the tabs were made matches nothing and leaves the grid empty.
        setFilter(BoardFilter::byType(key.value_or(-1)));
    });
}

// The status filter replaces a type filter and doesn't narrow it, because m_filter holds one
// condition at a time.
void TFrmBaseRoomPos::legendClick(int state)
{
    core::guarded([&] { setFilter(BoardFilter::byState(state)); });
}

// The first press of the double click has already filtered the board to this status through
// legendClick. A cancelled dialog returns an invalid colour and stores nothing.
void TFrmBaseRoomPos::legendDblClick(int state)
{
    const QColor chosen = core::askColor(m_colors[state - 1]);
    if (!chosen.isValid())
        return;
    core::guarded([&] {
        LoadRoomColors(colorPanelName(state), chosen);
        // Storing does not update the members, so the flag is cleared to make LoadRooms read the
        // colours back and repaint legend and grids.
        m_colorsLoaded = false;
        LoadRooms();
    });
}

// Points into the grid's present cells. Copy the cell before running anything that may refresh the
// board.
const TRoomStatus* TFrmBaseRoomPos::selectedCell() const
{
    return grdRoom->cell(grdRoom->selectedIndex());
}

const TRoomStatus* TFrmBaseRoomPos::selectedSharedCell() const
{
    // A hidden strip may still hold cells, so its visibility decides first. isVisibleTo also holds
    // while the board itself is not on screen but the strip has not been hidden within it.
    return gbShared->isVisible() || gbShared->isVisibleTo(this) ? grdShared->cell(grdShared->selectedIndex()) : nullptr;
}

// Status 1 is at index 0; numbers below 1 or above kBoardStates give null.
TLegendPanel* TFrmBaseRoomPos::legendPanel(int state) const
{
    return state >= 1 && state <= kBoardStates ? m_legend[state - 1] : nullptr;
}

void TFrmBaseRoomPos::selectCell(int index)
{
    // The shared parties' strip starts without a choice; it shows and hides once the
    // table's parties are known, so a refresh of the same table leaves it standing.
    grdShared->clearSelection();
    grdRoom->setSelectedIndex(index);
    const TRoomStatus* cell = grdRoom->cell(index);
    // With no table under the index, each pane is emptied, so that no details or menu entries of
    // the former table stay in place for a command to be judged by.
    if (!cell) {
        gbShared->hide();
        grdShared->setCells({});
        grdRoom->clearSelection();
        m_info.reset();
        showRoomInfo();
        showBill(QString());
        setPopupItems({}, false);
        return;
    }
    // cell points into the grid, and a tick in the middle would replace the cells under it. The
    // timer is started again only if it was running, so a board without automatic refresh doesn't
    // gain one.
    const bool running = Timer1->isActive();
    Timer1->stop();
    bool shown = false;
    core::guarded([&] {
        // On a refresh the panes come from what it read with the cells.
        const ChosenTableView* held = heldFor(cell->R_ID);
        // Inside LoadRooms the held panes are used if they belong to this table; after a click
        // m_held is null and the database is asked.
        m_info = held ? held->info : loadRoomInfo(db(), cell->R_ID);
        showRoomInfo();
        const QList<TRoomStatus> parties = held ? held->parties : loadSharedCells(db(), cell->R_ID);
        grdShared->setCells(parties);
        gbShared->setVisible(!parties.isEmpty());
        // Set once the strip matches this table. If a later step fails, the strip may stay; if
        // reading the details or parties failed, it is emptied below, because it would still show
        // another table's parties.
        shown = true;
        // A reserved table's number is the reservation's key, not a bill.
        showBill(cell->iType == core::RoomReserved ? QString() : cell->BNo);
        // The entries follow the table's status, so the menu has to be set again whenever the
        // selection or the status changes.
        setPopupItems(tablePopup(cell->iType), false);
    });
    if (!shown) {
        gbShared->hide();
        grdShared->setCells({});
    }
    // Only a selection made by the operator is remembered. During a refresh the index is already
    // the remembered one.
    if (!m_loading)
        m_rememberedIndex = index;
    if (running)
        Timer1->start();
}

// Switches the bill pane and the party menu to the chosen party. The table's own details stay,
// since the party sits at the same table.
void TFrmBaseRoomPos::selectSharedCell(int index)
{
    grdShared->setSelectedIndex(index);
    const TRoomStatus* party = grdShared->cell(index);
    if (!party)
        return;
    core::guarded([&] {
        showBill(party->BNo);
        setPopupItems(sharedPopup(party->iType), true);
    });
}

void TFrmBaseRoomPos::showRoomInfo()
{
    lblRoomInfo->setText(infoText(m_info, {{"房台类型", "TName"},
                                           {"房台编号", "R_ID"},
                                           {"房台名称", "TZContent"},
                                           {"人数", "MNum"},
                                           {"消费方式", "XWay"},
                                           {"消费类型", "XType"},
                                           {"茶位费", "PerMoney"},
                                           {"最低消费", "ZDXF"},
                                           {"服务费率", "FWL"}}));
}

// Fills the bill pane for a number, or empties it for an empty one. Bill and lines are cleared
// first, so a number that finds no bill can't leave the previous lines in m_lines, which printing
// also uses.
void TFrmBaseRoomPos::showBill(const QString& bno)
{
    m_bill.reset();
    m_lines.clear();
    // During a refresh the bill may already be in the held view; then neither query runs. A number
    // the view doesn't hold falls through to the database. The lines are found by the bill's
    // Aut_ID, not by its number.
    if (m_held && m_held->holdsBill(bno)) {
        m_bill = m_held->bill(bno);
        if (m_bill)
            m_lines = m_held->lines(m_bill->integer(QStringLiteral("Aut_ID")));
    } else {
        if (!bno.isEmpty())
            m_bill = loadCellBill(db(), bno);
        if (m_bill)
            m_lines = loadBillLines(db(), m_bill->integer(QStringLiteral("Aut_ID")));
    }
    lblBillInfo->setText(infoText(m_bill, {{"客人", "C_Name"}, {"人数", "MNum"}, {"台卡号", "X_ID"}, {"开台人", "OpenUser"}}));
    // The order is tied to the titles below: the first four fields are shown, and the last two
    // travel along without a visible column.
    const QStringList fields{QStringLiteral("No"), QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit"),
                             QStringLiteral("B_TaoCanAut_ID"), QStringLiteral("isTaoCan")};
    QList<QVariantList> values;
    for (const core::Row& r : std::as_const(m_lines)) {
        QVariantList v;
        for (const QString& f : fields)
            v.append(r.value(f));
        values.append(v);
    }
    // A grid that was never filled has no columns. Titles are set on that first filling alone, so
    // later refreshes leave the columns as they are.
    const bool first = grdDetail->model()->columnCount() == 0;
    // A refresh that finds the same lines leaves the grid as it stands, scrolled where it was.
    if (!first && values == m_shownLines)
        return;
    m_shownLines = values;
    grdDetail->setRows(fields, values);
    if (first) {
        QList<core::GridColumnState> cols = grdDetail->columnStates();
        const QStringList titles{QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                                 QStringLiteral("单位")};
        // There are four titles for six fields, so columns 0 to 3 get a title and columns 4 and 5
        // are hidden.
        for (int i = 0; i < cols.size(); ++i) {
            if (i < titles.size())
                cols[i].title = titles[i];
            else
                cols[i].visible = false;
        }
        grdDetail->setColumnStates(cols);
    }
}

// The two menus use different parts of the same set: the party menu has no entries for opening or
// cancelling a reservation, and the table menu has no separator to switch.
void TFrmBaseRoomPos::setPopupItems(const PopupItems& p, bool shared)
{
    if (shared) {
        pmsOrder->setVisible(p.order);
        pmsBill->setVisible(p.bill);
        pmsNotify->setVisible(p.notify);
        pmsGath->setVisible(p.checkout);
        pmsLine->setVisible(p.separator);
        pmsClear->setVisible(p.clear);
        return;
    }
    pmOpen->setVisible(p.open);
    pmOrder->setVisible(p.order);
    pmBill->setVisible(p.bill);
    pmNotify->setVisible(p.notify);
    pmGath->setVisible(p.checkout);
    pmClear->setVisible(p.clear);
    pmCancel->setVisible(p.cancelReservation);
}

bool TFrmBaseRoomPos::sharedActive() const
{
    // The flag alone is not enough. It stays set when a refresh clears the strip's selection or
    // hides the strip, and the commands then go back to the table selected in the main grid.
    return m_sharedFocus && gbShared->isVisibleTo(this) && grdShared->selectedIndex() >= 0;
}

const TRoomStatus* TFrmBaseRoomPos::commandCell() const
{
    // The one place that decides whether a command means a party or a table. The result may be
    // null and points into a grid, so callers test it and copy it before a refresh.
    return sharedActive() ? grdShared->cell(grdShared->selectedIndex()) : selectedCell();
}

// A party carries the code of the table it sits at, which is how its host is found. Only cells on
// display are searched, so a host removed by the filter gives null.
const TRoomStatus* TFrmBaseRoomPos::hostOf(const TRoomStatus& party) const
{
    for (const TRoomStatus& c : grdRoom->cells())
        if (c.R_ID == party.R_ID)
            return &c;
    return nullptr;
}

// With no table chosen the answer is false before any right is looked at. The right is checked
// ahead of the status, and a command whose right is 0 needs none. The caller must not act on
// false.
bool TFrmBaseRoomPos::admit(BoardCommand command, const TRoomStatus* cell)
{
    if (grdRoom->count() == 0 || !cell)
        return false;
    if (const int bit = commandRight(command))
        core::CheckRight(bit, rightsMask(), true);
    return commandServesState(command, cell->iType);
}

// Ordering dishes is the one screen here that also gets the bill's key; -1 tells it that the
// number has no bill. The cell is passed by reference while a screen runs, so callers hand over
// their own copy and not a pointer into the grid.
void TFrmBaseRoomPos::runChild(int tag, const TRoomStatus& cell)
{
    TableVisit v;
    v.R_ID = cell.R_ID;
    v.BNo = cell.BNo;
    if (tag == kTagOrderDishes) {
        const auto bill = loadCellBill(db(), cell.BNo);
        v.billKey = bill ? bill->integer(QStringLiteral("Aut_ID")) : -1;
    }
    runVisitScreen(tag, rightsMask(), v, this);
}

// The timer stands still for as long as the opened screens run, because the cells are passed on by
// reference and a tick would replace them. It resumes only if it was running before.
void TFrmBaseRoomPos::sbtOpenClick()
{
    const bool running = Timer1->isActive();
    Timer1->stop();
    core::guarded([&] {
        if (sharedActive()) {
            openShared(*commandCell(), true);
            return;
        }
        const TRoomStatus* cell = selectedCell();
        if (!admit(BoardCommand::Open, cell))
            return;
        openTable(*cell);
    });
    if (running)
        Timer1->start();
}

// Carries a table through up to three screens in one command. After each screen the board is
// refreshed and the table's status read again, so the next step depends on what was really saved
// and not on what was expected.
void TFrmBaseRoomPos::openTable(const TRoomStatus& seen)
{
    // Copied at once, because the first refresh replaces the cell that seen refers to.
    const QString code = seen.R_ID;
    // Looks the table up by code, as its position may have moved. If the board is filtered by a
    // status and the table has just left that status, it is no longer among the cells; the result
    // is then empty and the chain ends.
    auto current = [&]() -> std::optional<TRoomStatus> {
        for (const TRoomStatus& c : grdRoom->cells())
            if (c.R_ID == code)
                return c;
        return std::nullopt;
    };
    std::optional<TRoomStatus> cell = seen;
    // For a free table this opens the table information. If the operator saves, the new status
    // admits the bill step next; if not, the status is as before and the step below is passed
    // over.
    if (entersByOpening(cell->iType)) {
        OpenTableInfo(cell->R_ID, cell->BNo, false, 0, this);
        RefreshBoard();
        cell = current();
    }
    // A table just opened goes straight on to its bill; a cancelled opening leaves it free.
    if (cell && entersByTableBill(cell->iType)) {
        OpenRoomBill(cell->R_ID, cell->BNo, false, this);
        RefreshBoard();
        cell = current();
    }
    // Also reached directly when the table had this status from the start, since the two tests
    // above then do nothing.
    if (cell && entersByArrival(cell->iType)) {
        OpenTableInfo(cell->R_ID, cell->BNo, false, 3, this);
        RefreshBoard();
    }
}

// Parties don't go through admit, because that applies the rules for a table's status, while
// sharedEntersBill has its own for a party. The right asked for is the same as for opening a
// table.
void TFrmBaseRoomPos::openShared(const TRoomStatus& party, bool checkRight)
{
    if (grdRoom->count() == 0)
        return;
    if (checkRight)
        core::CheckRight(commandRight(BoardCommand::Open), rightsMask(), true);
    if (!sharedEntersBill(party.iType))
        return;
    // The party's own bill opens with the sub-bill flag, so its table bill offers no further
    // sharing on a party's number.
    OpenRoomBill(party.R_ID, party.BNo, true, this);
    RefreshBoard();
}

void TFrmBaseRoomPos::pmOrderClick()
{
    core::guarded([&] {
        const TRoomStatus* cell = commandCell();
        // admit is called first in either case, so the right is checked for a party too. If the
        // status rule then refuses, a selected party is still accepted unless it has already
        // checked out; a table gets no such exception.
        if (!admit(BoardCommand::Order, cell) && !(sharedActive() && cell && cell->iType != core::RoomCheckedOut))
            return;
        // The child screen may cause a refresh that replaces the grid's cells, so it works from
        // this copy.
        const TRoomStatus c = *cell;
        runChild(kTagOrderDishes, c);
        RefreshBoard();
    });
}

void TFrmBaseRoomPos::sbtNotifyClick()
{
    core::guarded([&] {
        const TRoomStatus* cell = commandCell();
        const bool applies = admit(BoardCommand::NotifyKitchen, cell);
        // The same exception for parties as in ordering: a status that the table rules don't serve
        // is still good enough for a party that has not checked out.
        if (!applies && !(sharedActive() && cell && cell->iType != core::RoomCheckedOut))
            return;
        const TRoomStatus c = *cell;
        runChild(kTagNotifyKitchen, c);
        RefreshBoard();
    });
}

void TFrmBaseRoomPos::sbtFollowClick()
{
    core::guarded([&] {
        const TRoomStatus* cell = commandCell();
        // There is no exception for parties here; one is followed up only if its status passes the
        // ordinary rule.
        if (!admit(BoardCommand::FollowUp, cell))
            return;
        const TRoomStatus c = *cell;
        runChild(kTagFollowUp, c);
        RefreshBoard();
    });
}

void TFrmBaseRoomPos::sbtGathClick()
{
    core::guarded([&] {
        const TRoomStatus* cell = commandCell();
        const bool applies = admit(BoardCommand::Checkout, cell);
        if (!applies && !(sharedActive() && cell && cell->iType != core::RoomCheckedOut))
            return;
        const TRoomStatus c = *cell;
        runChild(kTagCheckout, c);
        // A checkout can move a bill from open to finished, so the bill list is read again as well
        // as the tables.
        LoadBillList();
        RefreshBoard();
    });
}

void TFrmBaseRoomPos::sbtClearClick()
{
    core::guarded([&] {
        if (sharedActive()) {
            // Party and host are copied before the question is asked. The message box runs its own
            // event loop, in which a timer tick may rebuild both grids and leave the pointers
            // dangling.
            const TRoomStatus party = *commandCell();
            const TRoomStatus* hostCell = hostOf(party);
            // clearSharedParty needs the host's cell too, so a party whose table is not on display
            // is not cleared.
            if (grdRoom->count() == 0 || !hostCell || !commandServesState(BoardCommand::Clear, party.iType))
                return;
            const TRoomStatus host = *hostCell;
            if (!core::ShowMsg(QStringLiteral("1100"), true))
                return;
            clearSharedParty(db(), party, host);
            RefreshBoard();
            return;
        }
        const TRoomStatus* selected = selectedCell();
        if (!admit(BoardCommand::Clear, selected))
            return;
        const TRoomStatus cell = *selected;
        // The table's state in the database decides how to go on. Parties still seated end the
        // command with a notice, AskFirst goes on only after a yes, and ClearAtOnce goes straight
        // to clearTable below.
        switch (clearStep(db(), cell)) {
        case ClearStep::Nothing:
            return;
        case ClearStep::SharedPartiesOpen:
            core::ShowMsg(QStringLiteral("1101"));
            return;
        case ClearStep::AskFirst:
            if (!core::ShowMsg(QStringLiteral("1100"), true))
                return;
            break;
        case ClearStep::ClearAtOnce:
            break;
        }
        clearTable(db(), cell);
        RefreshBoard();
    });
}

void TFrmBaseRoomPos::pmCancelClick()
{
    core::guarded([&] {
        // Takes the table and never a party, as the reservation belongs to the table and the entry
        // exists in the table menu alone.
        const TRoomStatus* selected = selectedCell();
        if (!admit(BoardCommand::CancelReservation, selected))
            return;
        cancelReservation(db(), *selected);
        RefreshBoard();
    });
}

// Tables are queried again under the present filter, while the other four sets are what the panes
// show. The grid's index is used as a row of that query, so the query has to return the tables in
// the grid's order. A missing table or bill gives an empty set, so the template still finds each
// name.
core::PrintData TFrmBaseRoomPos::printData()
{
    core::PrintData data;
    const core::Rows rooms = loadBoardPrintTables(db(), m_filter);
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")),
                    std::make_shared<core::RowsDataSource>(rooms, qMax(0, grdRoom->selectedIndex())));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryInfo")),
                    std::make_shared<core::RowsDataSource>(m_info ? core::Rows{*m_info} : core::Rows{}));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryMaster")),
                    std::make_shared<core::RowsDataSource>(m_bill ? core::Rows{*m_bill} : core::Rows{}));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryDetail")),
                    std::make_shared<core::RowsDataSource>(m_lines));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryBill")),
                    std::make_shared<core::RowsDataSource>(m_billShown, qMax(0, grdBill->currentRow())));
    return data;
}

void TFrmBaseRoomPos::pmPreviewClick()
{
    core::guarded([&] {
        // The right is taken from the command table, separately for preview and print, and checked
        // before printData runs its query.
        core::CheckRight(commandRight(BoardCommand::Preview), rightsMask(), true);
        core::OpenPrintDesign(kTagTableBoard, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseRoomPos::pmPrintClick()
{
    core::guarded([&] {
        core::CheckRight(commandRight(BoardCommand::Print), rightsMask(), true);
        core::PrintByTemplate(kTagTableBoard, this, printData());
    });
}

// Reservations are brought up to date before the tables are read, so a status changed by the check
// is visible on the same tick.
void TFrmBaseRoomPos::Timer1Timer()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        core::CheckReservations(db(), {pub.option.orderHour, pub.option.orderOverMinuter}, pub.orderScanRunning);
        LoadRooms();
    });
}

// ---- the bill list

void TFrmBaseRoomPos::LoadBillList()
{
    core::guarded([&] {
        // The unfiltered rows are kept in m_billRows, so switching between finished and open bills
        // filters them again without a query. The window is taken from the editors at this moment.
        m_billRows = tableservice::LoadBillList(db(), dtDate->date(), tmBegin->time(), tmEnd->time());
        showBillRows();
    });
}

// Fills the grid from m_billShown. Finding a guest and opening a checkout use the grid's row
// number as an index into that list, so the two must be replaced together.
void TFrmBaseRoomPos::showBillRows()
{
    const BillListFilter f = rbFinish->isChecked() ? BillListFilter::Finished
                             : rbOpen->isChecked() ? BillListFilter::Open
                                                   : BillListFilter::All;
    m_billShown = filterBillList(m_billRows, f);
    const QStringList fields{QStringLiteral("BNo"), QStringLiteral("X_ID"), QStringLiteral("R_ID"),
                             QStringLiteral("R_Name"), QStringLiteral("X_Date"), QStringLiteral("C_Name")};
    QList<QVariantList> values;
    for (const core::Row& r : std::as_const(m_billShown)) {
        QVariantList v;
        // The opening time is converted to a real date and time, so that the grid doesn't depend
        // on the type the database driver returned.
        for (const QString& field : fields)
            v.append(field == QLatin1String("X_Date") ? QVariant(r.dateTime(field)) : r.value(field));
        values.append(v);
    }
    const bool first = grdBill->model()->columnCount() == 0;
    grdBill->setRows(fields, values);
    if (first) {
        QList<core::GridColumnState> cols = grdBill->columnStates();
        const QStringList titles{QStringLiteral("流水号"), QStringLiteral("台卡号"), QStringLiteral("房台号"),
                                 QStringLiteral("房台名"), QStringLiteral("开台时间")};
        // Five titles for six fields: the guest's name in column 5 is hidden, though
        // sbtFindClientClick still searches the rows for it.
        for (int i = 0; i < cols.size(); ++i) {
            if (i < titles.size())
                cols[i].title = titles[i];
            else
                cols[i].visible = false;
        }
        grdBill->setColumnStates(cols);
    }
}

void TFrmBaseRoomPos::billFilterClick()
{
    showBillRows();
}

void TFrmBaseRoomPos::dayChoiceClick(const QString& choice)
{
    // The date is read at the click, so yesterday is counted from the actual day even if the board
    // was opened before midnight.
    dtDate->setDate(dayChoice(choice, QDate::currentDate()));
}

void TFrmBaseRoomPos::mealPeriodClick(const QString& name)
{
    // A period that can't be found leaves both times unchanged.
    if (const std::optional<MealPeriod> p = boardMealPeriod(name)) {
        tmBegin->setTime(p->begin);
        tmEnd->setTime(p->end);
    }
}

void TFrmBaseRoomPos::sbtFindClientClick()
{
    const QString name = core::InputText(QStringLiteral("客户名称"), QString(), QString(), this);
    // An empty name, entered or from a cancelled prompt, ends the search. Otherwise the list on
    // display is searched, so the result is a valid grid row and bills outside the filter are not
    // found.
    if (name.isEmpty())
        return;
    const int row = findBillByClient(m_billShown, name);
    if (row >= 0)
        grdBill->view()->setCurrentIndex(grdBill->model()->index(row, 0));
}

void TFrmBaseRoomPos::grdBillActivated(int row)
{
    core::guarded([&] {
        if (row < 0 || row >= m_billShown.size())
            return;
        // The checkout takes payment: the board's own "结账" right holds here too.
        core::CheckRight(commandRight(BoardCommand::Checkout), rightsMask(), true);
        // A bill in the list may belong to a table the grid doesn't show, so a cell is put
        // together from the row. Table code and bill number suffice, as runChild reads nothing
        // else from it.
        TRoomStatus c;
        c.R_ID = m_billShown[row].text(QStringLiteral("R_ID"));
        c.BNo = m_billShown[row].text(QStringLiteral("BNo"));
        runChild(kTagCheckout, c);
        LoadBillList();
    });
}

} // namespace tableservice
