/*
 * Moves chosen lines of one table's bill to another table, in memory first and in the database
 * only at the end. setVisit has to run before the dialog is used: it supplies the table and bill,
 * fills m_source with the lines and loads the target tables. The arrow buttons then shift entries
 * between m_source and m_moved, and showLines redraws both grids from these lists. btnOKClick
 * hands the keys in m_moved to moveLines, together with the target and its state as seen when it
 * was clicked.
 */
#include "tableservice/screens/UBaseLinkRoom.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/StartUp.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/logic/TableBoard.h"
#include "ui_UBaseLinkRoom.h"

#include <QHeaderView>
#include <QShortcut>

#include <algorithm>

namespace tableservice {

namespace {

// Clears the editable flag, since a table widget's cells can be typed into by default and such
// typing would never reach the lists behind the grids.
QTableWidgetItem* cellText(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The columns follow the order in which showLines fills them; the last one holds the line's key
// and stays hidden.
void setUpLineGrid(QTableWidget* grid)
{
    grid->setColumnCount(5);
    grid->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("数量"),
                                     QStringLiteral("金额"), QStringLiteral("Aut_ID")});
    grid->setColumnHidden(4, true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

// Reads the global operator and options at the time of the call, so btnOKClick moves with the
// settings in force at that moment, not those from when the dialog opened.
MoveOptions currentMoveOptions(const MoveVariant& variant)
{
    const core::TZuzOvoPublic& pub = core::golPub();
    MoveOptions o;
    o.operatorName = pub.currentOperator.UName;
    o.kitchen = core::KitchenOptions::from(pub.option);
    o.recalc = core::RecalcOptions::from(pub.option);
    o.recalcCopy = variant.recalcCopy;
    o.rooms = variant.rooms;
    o.program = variant.program;
    return o;
}

TFrmBaseLinkRoom::TFrmBaseLinkRoom(QWidget* parent, const MoveVariant& variant)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseLinkRoom>()), m_variant(variant)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseLinkRoom"));
    setUpLineGrid(ui->grdSource);
    setUpLineGrid(ui->grdMoved);
    ui->grdTarget->setColumnCount(2);
    ui->grdTarget->setHorizontalHeaderLabels({QStringLiteral("房号"), QStringLiteral("状态")});
    ui->grdTarget->verticalHeader()->hide();
    ui->grdTarget->horizontalHeader()->setStretchLastSection(true);

    connect(ui->btnMoveOne, &QPushButton::clicked, this, &TFrmBaseLinkRoom::btnMoveOneClick);
    connect(ui->btnBackOne, &QPushButton::clicked, this, &TFrmBaseLinkRoom::btnBackOneClick);
    connect(ui->btnMoveAll, &QPushButton::clicked, this, &TFrmBaseLinkRoom::btnMoveAllClick);
    connect(ui->btnBackAll, &QPushButton::clicked, this, &TFrmBaseLinkRoom::btnBackAllClick);
    connect(ui->grdSource, &QTableWidget::cellDoubleClicked, this, [this] { btnMoveOneClick(); });
    connect(ui->grdMoved, &QTableWidget::cellDoubleClicked, this, [this] { btnBackOneClick(); });
    connect(ui->grdTarget, &QTableWidget::cellClicked, this, [this](int row, int) { grdTargetClick(row); });
    connect(ui->cbxType, &QComboBox::currentIndexChanged, this, &TFrmBaseLinkRoom::cbxTypeChange);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseLinkRoom::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseLinkRoom::btnCloseClick);
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { btnOKClick(); });
}

TFrmBaseLinkRoom::~TFrmBaseLinkRoom() = default;

// Also serves as the full reset after a conflict: whatever was moved across returns to the source
// list, and the chosen target is dropped.
void TFrmBaseLinkRoom::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    m_result.clear();
    m_merged = false;
    m_target.clear();
    m_targetSeen = core::SeenTable::nothing();
    ui->lblSource->setText(visit.R_ID);
    ui->lblTarget->clear();
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        m_source.clear();
        m_moved.clear();
        for (const core::Row& r : loadMoveLines(db, visit.R_ID, visit.BNo))
            m_source << Line{r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("C_ID")),
                             r.text(QStringLiteral("C_Name")), r.money(QStringLiteral("Amount")),
                             r.money(QStringLiteral("Total"))};
        // Clearing and filling the box changes its current index, which would run loadTargets
        // through cbxTypeChange. The signals stay blocked until this block ends, and loadTargets
        // is then called once below.
        const QSignalBlocker quiet(ui->cbxType);
        ui->cbxType->clear();
        ui->cbxType->addItem(QStringLiteral("全部"), qint64(0));
        for (const RoomType& t : loadRoomTypes(db))
            ui->cbxType->addItem(t.name, t.key);
    });
    showLines();
    loadTargets();
}

void TFrmBaseLinkRoom::showLines()
{
    auto fill = [](QTableWidget* grid, const QList<Line>& lines) {
        // Each grid is rebuilt from nothing so that grid row n is always entry n of its list; the
        // move buttons use the grid row as list index.
        grid->setRowCount(0);
        for (const Line& l : lines) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            grid->setItem(row, 0, cellText(l.C_ID));
            grid->setItem(row, 1, cellText(l.C_Name));
            grid->setItem(row, 2, cellText(l.Amount.toString(-1)));
            grid->setItem(row, 3, cellText(l.Total.toString(2)));
            grid->setItem(row, 4, cellText(QString::number(l.id)));
        }
    };
    fill(ui->grdSource, m_source);
    fill(ui->grdMoved, m_moved);
}

void TFrmBaseLinkRoom::loadTargets()
{
    core::guarded([&] {
        // The entry for all types carries key 0, and an empty box gives 0 too, because an invalid
        // variant converts to 0. m_targets is filled in the same order as the grid, so
        // grdTargetClick can look up a clicked row in it.
        m_targets = loadMergeTargets(core::golPub().db(), m_visit.R_ID, ui->cbxType->currentData().toLongLong());
        ui->grdTarget->setRowCount(0);
        for (const MoveTable& t : m_targets) {
            const int row = ui->grdTarget->rowCount();
            ui->grdTarget->insertRow(row);
            ui->grdTarget->setItem(row, 0, cellText(t.R_ID));
            ui->grdTarget->setItem(row, 1, cellText(QStringLiteral("使用")));
        }
    });
}

namespace {

// Moves row `index` (or every row when it is -1) from one list to the other, keeping the
// order in which the lines were ordered.
template <typename L>
void moveAcross(QList<L>& from, QList<L>& to, int index)
{
    // An index of -1 takes the whole list, a valid index takes one entry, and any other value
    // changes nothing.
    if (index == -1) {
        to += from;
        from.clear();
    } else if (index >= 0 && index < from.size()) {
        to << from.takeAt(index);
    } else {
        return;
    }
    // Sorting by key puts a returning line back in its old place: with 12 and 15 in the list, 13
    // ends up between them.
    std::sort(to.begin(), to.end(), [](const L& a, const L& b) { return a.id < b.id; });
}

} // namespace

void TFrmBaseLinkRoom::btnMoveOneClick()
{
    // currentRow is -1 when no row is current, which moveAcross would read as "all lines". It is
    // turned into -2, which moves nothing.
    moveAcross(m_source, m_moved, ui->grdSource->currentRow() < 0 ? -2 : ui->grdSource->currentRow());
    showLines();
}

void TFrmBaseLinkRoom::btnBackOneClick()
{
    moveAcross(m_moved, m_source, ui->grdMoved->currentRow() < 0 ? -2 : ui->grdMoved->currentRow());
    showLines();
}

void TFrmBaseLinkRoom::btnMoveAllClick()
{
    moveAcross(m_source, m_moved, -1);
    showLines();
}

void TFrmBaseLinkRoom::btnBackAllClick()
{
    moveAcross(m_moved, m_source, -1);
    showLines();
}

void TFrmBaseLinkRoom::grdTargetClick(int row)
{
    if (row < 0 || row >= m_targets.size())
        return;
    // The table and its seen state are taken together from the same entry, so moveLines gets the
    // state belonging to the table shown in the label.
    m_target = m_targets[row].R_ID;
    m_targetSeen = m_targets[row].seen();
    ui->lblTarget->setText(m_target);
}

void TFrmBaseLinkRoom::cbxTypeChange()
{
    // Only the list is narrowed. A target chosen before stays chosen, and the label still shows
    // it, even if the new type no longer lists it.
    loadTargets();
}

void TFrmBaseLinkRoom::notice(const QString& text)
{
    // The front desks show literal texts in their own message box.
    if (m_variant.program == core::ProgramKind::Corvane)
        core::showWarning(text);
    else
        core::ShowDlg(text, false);
}

void TFrmBaseLinkRoom::btnOKClick()
{
    if (m_moved.isEmpty())
        return;
    if (m_target.isEmpty()) {
        notice(QStringLiteral("请选择目标房台号！"));
        return;
    }
    QList<qint64> ids;
    for (const Line& l : m_moved)
        ids << l.id;
    // Both flags are set inside the guarded block and read after it, so closing or reloading
    // happens once the error handling is over.
    bool moved = false;
    bool conflict = false;
    core::guarded([&] {
        try {
            const MoveResult r = moveLines(core::golPub().db(), m_visit.R_ID, m_visit.BNo, m_target, m_targetSeen, ids,
                                           currentMoveOptions(m_variant));
            m_result = r.table;
            m_merged = r.merged;
            moved = !r.table.isEmpty();
            // The move itself is already stored at this point, so a failed recalculation only
            // brings a notice and the dialog still closes with the result.
            if (!r.recalcError.isEmpty())
                notice(QStringLiteral("移台已保存，但账单金额未能重算：%1").arg(r.recalcError));
        } catch (const MoveSaveError& e) {
            // A failure to write the log is swallowed here, as it would otherwise keep the
            // operator from seeing the notice about the failed save.
            try {
                core::writeErrorLog(m_variant.program, e.cause());
            } catch (const core::Error&) {
            }
            notice(e.text());
        } catch (const core::ConflictError&) {
            conflict = true;
            // Thrown on so that the guard around this block handles the message, while the flag
            // remembers that the lists must be read again.
            throw;
        }
    });
    if (moved) {
        accept();
        return;
    }
    // Another station changed a bill or a table: the lists show the truth again and the
    // target is chosen anew from them.
    if (conflict) {
        setVisit(m_visit);
        return;
    }
    // After any other failure the lines in m_moved stay where the operator put them; only the
    // target has to be clicked again, from a freshly read list.
    m_target.clear();
    m_targetSeen = core::SeenTable::nothing();
    ui->lblTarget->clear();
    loadTargets();
}

void TFrmBaseLinkRoom::btnCloseClick()
{
    reject();
}

} // namespace tableservice
