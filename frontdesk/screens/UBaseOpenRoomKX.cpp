/*
 * Lets the operator gather tables for a banquet by moving them between a list of candidates and a
 * grid of chosen ones. m_candidates and m_chosen stand behind the two widgets and are matched to
 * them by row index, so a changed list must be shown again at once. Each move changes m_chosen,
 * then calls showChosen and showCandidates, and the latter loads the candidates anew with the
 * chosen codes. The choice stays in memory: the caller asks confirmed() and then takes
 * chosenCodes().
 */
#include "frontdesk/screens/UBaseOpenRoomKX.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseOpenRoomKX.h"

#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>

namespace frontdesk {

TFrmBaseOpenRoomKX::TFrmBaseOpenRoomKX(core::Db& db, const tableservice::OpenBillDraft& draft, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseOpenRoomKX>()), m_db(db)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOpenRoomKX"));
    applyTouchFont(this, 12);
    ui->grdChosen->view()->horizontalHeader()->setStretchLastSection(true);
    m_main = draft.bill.R_ID;
    // Kept apart from m_chosen, so that sbtUnselectAllClick can put the main table back by itself.
    m_mainRow = {m_main, draft.table.TName, draft.table.TZContent, true};
    // Tables chosen in an earlier round come back from the draft; only when there are none does
    // the list start with the main table.
    for (const tableservice::BanquetTable& t : draft.rooms)
        m_chosen.append({t.R_ID, t.TName, t.R_Name, t.isMaster});
    if (m_chosen.isEmpty())
        m_chosen.append(m_mainRow);
    // The main table is drawn in red, the others in black.
    ui->grdChosen->setRowColours([this](int row) {
        core::RowColours c;
        // The bounds are checked because m_chosen changes before the grid is refilled, so for a
        // moment the grid can have more rows than the list.
        if (row >= 0 && row < m_chosen.size() && m_chosen[row].isMaster)
            c.text = QColor(0xFF, 0, 0);
        return c;
    });

    ui->tabType->setExpanding(false);
    connect(ui->tabType, &QTabBar::currentChanged, this, &TFrmBaseOpenRoomKX::tabTypeClick);
    connect(ui->lstFree, &QListWidget::itemDoubleClicked, this, [this] { sbtSelectClick(); });
    connect(ui->grdChosen, &core::DataGrid::rowActivated, this, [this](int) { sbtUnselectClick(); });
    // Item views receive mouse presses on their viewport, so a filter on the widget itself would
    // miss them.
    ui->lstFree->viewport()->installEventFilter(this);
    ui->grdChosen->view()->viewport()->installEventFilter(this);
    connect(ui->sbtSelect, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtSelectClick);
    connect(ui->sbtUnselect, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtUnselectClick);
    connect(ui->sbtSelectAll, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtSelectAllClick);
    connect(ui->sbtUnselectAll, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtUnselectAllClick);
    connect(ui->sbtUp, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtUpClick);
    connect(ui->sbtDown, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtDownClick);
    connect(ui->sbtOK, &QPushButton::clicked, this, &TFrmBaseOpenRoomKX::sbtOKClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);

    core::guarded([&] {
        // The first tab added becomes current and would emit currentChanged, loading candidates
        // through tabTypeClick. They are loaded once below instead.
        const QSignalBlocker block(ui->tabType);
        ui->tabType->addTab(QStringLiteral("全部"));
        // The name is padded on the left to 15 characters, so "VIP" gets twelve spaces in front.
        // tabTypeClick trims them before it looks the type up by name.
        for (const tableservice::RoomType& t : tableservice::loadRoomTypes(m_db))
            ui->tabType->addTab(QStringLiteral("%1").arg(t.name, 15));
        ui->tabType->setCurrentIndex(0);
        showCandidates();
        showChosen();
    });
}

TFrmBaseOpenRoomKX::~TFrmBaseOpenRoomKX() = default;

QTabBar* TFrmBaseOpenRoomKX::typeTabs() const
{
    return ui->tabType;
}

QListWidget* TFrmBaseOpenRoomKX::freeTiles() const
{
    return ui->lstFree;
}

core::DataGrid* TFrmBaseOpenRoomKX::chosenGrid() const
{
    return ui->grdChosen;
}

// The codes keep the order of m_chosen. They serve both the search for candidates and the caller,
// who takes them as the result.
QStringList TFrmBaseOpenRoomKX::chosenCodes() const
{
    QStringList codes;
    for (const Chosen& c : m_chosen)
        codes << c.R_ID;
    return codes;
}

void TFrmBaseOpenRoomKX::FormShow()
{
    core::TFrmBase::FormShow();
    SetButtonColor(this);
    // Only sbtOKClick sets it to true, so leaving by another way counts as not confirmed.
    m_confirmed = false;
}

// Remembers which of the two lists was pressed last, for scrollBy. The press itself goes on, so
// selecting still works.
bool TFrmBaseOpenRoomKX::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ui->lstFree->viewport())
            m_tilesLast = true;
        else if (watched == ui->grdChosen->view()->viewport())
            m_tilesLast = false;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

void TFrmBaseOpenRoomKX::tabTypeClick(int index)
{
    // A tab bar reports -1 when no tab is current.
    if (index < 0)
        return;
    core::guarded([&] {
        const QString text = ui->tabType->tabText(index).trimmed();
        // A type renamed since the tabs were read matches no table.
        m_typeKey = index == 0 ? 0 : tableservice::RoomTypeByName(m_db, text).value_or(-1);
        showCandidates();
    });
}

void TFrmBaseOpenRoomKX::showCandidates()
{
    m_candidates = loadBanquetCandidates(m_db, m_typeKey, m_main, chosenCodes());
    // Read before clear(), which loses the position, and set again after filling, so several
    // tables further down can be taken one after another without scrolling back each time.
    const int keep = ui->lstFree->verticalScrollBar()->value();
    ui->lstFree->clear();
    for (const BanquetCandidate& c : std::as_const(m_candidates)) {
        auto* item = new QListWidgetItem(c.caption(), ui->lstFree);
        item->setData(Qt::UserRole, c.R_ID);
        item->setTextAlignment(Qt::AlignCenter);
    }
    ui->lstFree->verticalScrollBar()->setValue(keep);
}

void TFrmBaseOpenRoomKX::showChosen()
{
    QList<QVariantList> rows;
    for (const Chosen& c : std::as_const(m_chosen))
        rows << QVariantList{c.TName, c.R_ID, c.R_Name};
    tableservice::showTitledRows(ui->grdChosen, {QStringLiteral("TName"), QStringLiteral("R_ID"), QStringLiteral("R_Name")},
                                 {QStringLiteral("房间类型"), QStringLiteral("房台号"), QStringLiteral("房台名称")}, rows);
}

// Appends without looking for the same code. Callers must therefore show the candidates again
// before the next choice.
void TFrmBaseOpenRoomKX::choose(const BanquetCandidate& c)
{
    m_chosen.append({c.R_ID, c.TName, c.TZContent, false});
}

void TFrmBaseOpenRoomKX::sbtSelectClick()
{
    const int row = ui->lstFree->currentRow();
    if (row < 0 || row >= m_candidates.size())
        return;
    core::guarded([&] {
        // Has to come before showCandidates, which replaces m_candidates and with it the meaning
        // of row.
        choose(m_candidates[row]);
        showChosen();
        showCandidates();
    });
}

void TFrmBaseOpenRoomKX::sbtUnselectClick()
{
    const int row = ui->grdChosen->currentRow();
    // The main table cannot be taken out.
    if (row < 0 || row >= m_chosen.size() || m_chosen[row].isMaster)
        return;
    core::guarded([&] {
        m_chosen.removeAt(row);
        showChosen();
        // The cursor stays at the same place or moves to the new last row. With four rows,
        // removing row 3 leaves three and gives qMin(3, 2) = 2; removing row 1 keeps 1.
        ui->grdChosen->setCurrentRow(qMin(row, int(m_chosen.size()) - 1));
        showCandidates();
    });
}

// Takes the candidates of the current type tab only and adds them to what was chosen under other
// tabs. Both lists are shown once, after the loop.
void TFrmBaseOpenRoomKX::sbtSelectAllClick()
{
    core::guarded([&] {
        for (const BanquetCandidate& c : std::as_const(m_candidates))
            choose(c);
        showChosen();
        showCandidates();
    });
}

// The main table's row remains, so the list does not become empty.
void TFrmBaseOpenRoomKX::sbtUnselectAllClick()
{
    core::guarded([&] {
        m_chosen = {m_mainRow};
        showChosen();
        showCandidates();
    });
}

void TFrmBaseOpenRoomKX::scrollBy(int lines)
{
    QScrollBar* bar = m_tilesLast ? ui->lstFree->verticalScrollBar() : ui->grdChosen->view()->verticalScrollBar();
    // A bar at 40 with a single step of 20 goes to 60 for 1 and to 20 for -1; setValue stops at
    // the ends of the range.
    bar->setValue(bar->value() + lines * bar->singleStep());
}

void TFrmBaseOpenRoomKX::sbtUpClick()
{
    scrollBy(-1);
}

void TFrmBaseOpenRoomKX::sbtDownClick()
{
    scrollBy(1);
}

void TFrmBaseOpenRoomKX::sbtOKClick()
{
    // The caller goes by this flag and not by the result of exec, so it must be set before the
    // dialog closes.
    m_confirmed = true;
    accept();
}

} // namespace frontdesk
