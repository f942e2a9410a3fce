/*
 * Keeps two lists of delivery records in memory, one to dispatch and one to settle, and shows each
 * through an index list that maps grid rows to records. Marks are changed in the records and the
 * grid is then filled again from them. Saving goes through saveDispatch() or settleDeliveries(),
 * followed by a fresh load. The delivery man chosen on the left serves both pages: he is given the
 * marked dispatches and can narrow the settlement list. The dispatch list loads at the first show,
 * the settlement list only once btnAll or btnByMan has chosen its range.
 */
#include "counter/screens/UBaseSongCanJS.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Shifts.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "counter/logic/CounterSale.h"
#include "counter/logic/CounterSettings.h"
#include "counter/screens/UBaseSongCanJSGath.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseSongCanJS.h"

#include <QKeyEvent>

namespace counter {

using frontdesk::colorFromWin;
using frontdesk::TButtonPanel;

namespace {

// Index of the first of two neighbouring colours; the second is read at this index plus one,
// counted from 0.
constexpr int kEmployeeColours = 10;   // Panel11 / Panel12
constexpr int kPayWayColours = 8;      // Panel9 / Panel10

const QList<tableservice::GridField>& dispatchFields()
{
    // The columns stand in the same order as the values appended in showDispatch(); a column added
    // here needs its value there.
    static const QList<tableservice::GridField> fields{
        {"Aut_ID", ""}, {"BNo", "单号"}, {"Address", "地址"}, {"isFinish", "选定", core::ColumnFormat::Check}};
    return fields;
}

const QList<tableservice::GridField>& settleFields()
{
    // Same order as the values appended in showSettlement().
    static const QList<tableservice::GridField> fields{{"Aut_ID", ""},
                                                       {"BNo", "单号"},
                                                       {"Address", "地址"},
                                                       {"SName", "送餐员工"},
                                                       {"isGath", "结算", core::ColumnFormat::Check}};
    return fields;
}

void notice(const QString& text)
{
    core::ShowDlg(text, false);
}

// Moves the grid's cursor by one row, staying inside the list.
void stepCursor(core::DataGrid* grid, int step)
{
    const int rows = grid->model()->rowCount();
    if (rows == 0)
        return;
    const int current = grid->currentRow();
    // With no current row either key goes to the first one. At the ends the cursor stays: row 4 of
    // 5 stepped down gives qBound(0, 5, 4) = 4.
    grid->setCurrentRow(qBound(0, current < 0 ? 0 : current + step, rows - 1));
}

} // namespace

void openDeliveryDispatch(QWidget* parent)
{
    TFrmBaseSongCanJS screen(parent);
    screen.exec();
}

TFrmBaseSongCanJS::TFrmBaseSongCanJS(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSongCanJS>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseSongCanJS"));
    frontdesk::applyTouchFont(this, 12);
    // The panel pages by the keys under it, not by its own arrows.
    for (TButtonPanel* panel : {ui->pnlEmployee, ui->pnlPayWays}) {
        panel->upKey()->hide();
        panel->downKey()->hide();
    }
    // An employee is taken by caption, since m_man holds a name; a pay way is taken by its value,
    // the P_ID.
    connect(ui->pnlEmployee, &TButtonPanel::clicked, this,
            [this](const QVariant&, const QString& caption) { employeeClick(caption); });
    connect(ui->pnlPayWays, &TButtonPanel::clicked, this,
            [this](const QVariant& value, const QString&) { payWayClick(value.toString()); });
    connect(ui->btnPageUp, &QPushButton::clicked, this, [this] { ui->pnlEmployee->scrollPages(-1); });
    connect(ui->btnPageDown, &QPushButton::clicked, this, [this] { ui->pnlEmployee->scrollPages(1); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnOKClick);
    connect(ui->btnFilter, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnFilterClick);
    connect(ui->btnErase, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnEraseClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnSaveClick);
    connect(ui->btnAll, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnAllClick);
    connect(ui->btnByMan, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnByManClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBaseSongCanJS::btnExitClick);
    // The lists are read-only: a mark changes only by its keys and by a double click.
    for (core::DataGrid* grid : {ui->grdDispatch, ui->grdSettle})
        grid->model()->setEditable(false);
    connect(ui->grdDispatch, &core::DataGrid::rowActivated, this, [this](int row) {
        // btnOKClick() works on the current record, so the activated row has to become current
        // first.
        ui->grdDispatch->setCurrentRow(row);
        btnOKClick();
    });
    connect(ui->grdSettle, &core::DataGrid::rowActivated, this, [this](int row) { flipSettleMark(row); });
    connect(ui->pgcMain, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
}

TFrmBaseSongCanJS::~TFrmBaseSongCanJS() = default;

core::DataGrid* TFrmBaseSongCanJS::dispatchList() const
{
    return ui->grdDispatch;
}

core::DataGrid* TFrmBaseSongCanJS::settlementList() const
{
    return ui->grdSettle;
}

void TFrmBaseSongCanJS::FormShow()
{
    core::TFrmBase::FormShow();
    frontdesk::SetButtonColor(this);
    // A later show only colours the buttons again. The keys and the list are not rebuilt, so marks
    // not yet saved survive.
    if (m_built)
        return;
    m_built = true;
    ui->pgcMain->setCurrentWidget(ui->tabDispatch);
    // Called directly because setCurrentWidget() sends no currentChanged when the page is already
    // the current one.
    pageChanged();
    core::guarded([&] {
        // Both steps share one guard: an error while building the keys also skips loading the
        // list.
        buildKeys();
        loadDispatch();
    });
}

void TFrmBaseSongCanJS::buildKeys()
{
    core::Db& db = core::golPub().db();
    const CounterSettings s = readCounterSettings();

    QList<TButtonPanel::Item> employees;
    for (const core::Row& e : tableservice::loadActiveEmployees(db))
        employees.append({e.text(QStringLiteral("E_Name")), e.integer(QStringLiteral("Aut_ID"))});
    TButtonPanel* staff = ui->pnlEmployee;
    staff->setColours(colorFromWin(s.Panel[kEmployeeColours]), colorFromWin(s.Panel[kEmployeeColours + 1]));
    // Two keys per row and ten rows per view: a viewport 300 wide in a panel 600 high gives keys
    // of 150 by 60. The sizes come from the shown widgets, hence the call from FormShow(); the
    // minimums keep the keys usable in a very small panel.
    staff->setButtonSize(QSize(qMax(40, staff->area()->viewport()->width() / 2), qMax(30, staff->height() / 10)));
    staff->setItems(employees);

    QList<TButtonPanel::Item> ways;
    for (const CounterPayRow& p : buildCounterPayRows(db, 0)) {
        // No card is swiped here: the settlement refuses the stored-value way.
        if (p.PName != QString::fromUtf8(tableservice::kStoredValuePayWay))
            ways.append({p.PName, p.P_ID});
    }
    TButtonPanel* pay = ui->pnlPayWays;
    pay->setColours(colorFromWin(s.Panel[kPayWayColours]), colorFromWin(s.Panel[kPayWayColours + 1]));
    // Four keys per row and two rows per view, with the same minimums.
    pay->setButtonSize(QSize(qMax(40, pay->area()->viewport()->width() / 4), qMax(30, pay->height() / 2)));
    pay->setItems(ways);
}

void TFrmBaseSongCanJS::pageChanged()
{
    ui->btnSave->setVisible(ui->pgcMain->currentWidget() == ui->tabDispatch);
}

void TFrmBaseSongCanJS::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        const bool dispatch = ui->pgcMain->currentWidget() == ui->tabDispatch;
        stepCursor(dispatch ? ui->grdDispatch : ui->grdSettle, e->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

// ---------------------------------------------------------------- dispatch

void TFrmBaseSongCanJS::employeeClick(const QString& name)
{
    // Only the choice for later marks changes; records already marked are not touched.
    m_man = name;
    ui->lblMan->setText(name);
}

void TFrmBaseSongCanJS::loadDispatch()
{
    // Replaces the records and with them all marks not saved. The index list must be rebuilt
    // before showing, as its old entries refer to the former list.
    m_dispatch = loadDispatchList(core::golPub().db());
    ui->edtFilter->clear();
    m_dispatchShown = dispatchRowsShown(m_dispatch, {});
    showDispatch();
}

void TFrmBaseSongCanJS::showDispatch(int currentRecord)
{
    QList<QVariantList> values;
    int cursor = 0;
    for (int i = 0; i < m_dispatchShown.size(); ++i) {
        // currentRecord is an index into m_dispatch, not a grid row. With {2, 5, 7} shown, record
        // 5 puts the cursor on row 1; a record filtered out, or -1, leaves it on row 0.
        const DeliveryRecord& r = m_dispatch[m_dispatchShown[i]];
        if (m_dispatchShown[i] == currentRecord)
            cursor = i;
        values.append({r.Aut_ID, r.BNo, r.Address, int(r.isFinish)});
    }
    tableservice::showValues(ui->grdDispatch, values, dispatchFields());
    if (!values.isEmpty())
        ui->grdDispatch->setCurrentRow(cursor);
}

int TFrmBaseSongCanJS::currentDispatchRecord() const
{
    const int row = ui->grdDispatch->currentRow();
    // Turns the grid row into an index of m_dispatch; -1 stands for no current row or an empty
    // list.
    return row >= 0 && row < m_dispatchShown.size() ? m_dispatchShown[row] : -1;
}

void TFrmBaseSongCanJS::btnOKClick()
{
    const int record = currentDispatchRecord();
    if (record < 0)
        return;
    // Asked before the toggle, so a delivery man must be chosen even to take a mark back.
    if (m_man.isEmpty()) {
        notice(QString::fromUtf8(kChooseDeliveryMan));
        return;
    }
    // The returned text only goes into the filter field. The index list is left alone, so the rows
    // shown stay the same until btnFilter is pressed.
    ui->edtFilter->setText(toggleDispatch(m_dispatch[record], m_man));
    showDispatch(record);
}

void TFrmBaseSongCanJS::btnFilterClick()
{
    // Read before the index list is replaced, because the grid row is translated through the old
    // one. The cursor can then follow the record to its new row.
    const int record = currentDispatchRecord();
    m_dispatchShown = dispatchRowsShown(m_dispatch, ui->edtFilter->text());
    showDispatch(record);
}

void TFrmBaseSongCanJS::btnEraseClick()
{
    core::backspaceField(ui->edtFilter);
}

void TFrmBaseSongCanJS::btnSaveClick()
{
    QStringList missed;
    try {
        // The whole list is passed, including marked records that the filter hides at the moment.
        missed = saveDispatch(core::golPub().db(), m_dispatch);
    } catch (const core::Error&) {
        // The marks stay on the screen for another try.
        notice(QString::fromUtf8(kDeliverySaveFailed));
        return;
    }
    // Outside the try above, so a failed reload is not reported as a failed save. The records that
    // were missed are named after the list has been refreshed.
    core::guarded([&] { loadDispatch(); });
    if (!missed.isEmpty())
        notice(tableservice::kChangedMeanwhile + QStringLiteral("：") + missed.join(QStringLiteral("、")));
}

// ---------------------------------------------------------------- settlement

void TFrmBaseSongCanJS::loadSettlement()
{
    if (!m_settleOf)
        return;
    // If loading throws, the assignment does not happen and the former list stays in place.
    m_settle = loadSettlementList(core::golPub().db(), *m_settleOf);
    m_onlyMarked = false;
    showSettlement();
}

void TFrmBaseSongCanJS::showSettlement(int currentRecord)
{
    m_settleShown.clear();
    QList<QVariantList> values;
    int cursor = 0;
    for (int i = 0; i < m_settle.size(); ++i) {
        const DeliveryRecord& r = m_settle[i];
        if (m_onlyMarked && !r.isGath)
            continue;
        // The size is taken before the append, so it is the row this record is about to get. With
        // records 1 and 3 marked and only marked ones shown, record 3 gets row 1.
        if (i == currentRecord)
            cursor = int(m_settleShown.size());
        m_settleShown.append(i);
        values.append({r.Aut_ID, r.BNo, r.Address, r.SName, int(r.isGath)});
    }
    tableservice::showValues(ui->grdSettle, values, settleFields());
    if (!values.isEmpty())
        ui->grdSettle->setCurrentRow(cursor);
}

int TFrmBaseSongCanJS::currentSettleRecord() const
{
    const int row = ui->grdSettle->currentRow();
    return row >= 0 && row < m_settleShown.size() ? m_settleShown[row] : -1;
}

void TFrmBaseSongCanJS::flipSettleMark(int gridRow)
{
    // The row comes from the grid's signal and is checked before it is used as an index.
    if (gridRow < 0 || gridRow >= m_settleShown.size())
        return;
    const int record = m_settleShown[gridRow];
    m_settle[record].isGath = !m_settle[record].isGath;
    showSettlement(record);
}

void TFrmBaseSongCanJS::btnAllClick()
{
    // The inner optional is written out on purpose: assigning std::nullopt would empty the outer
    // one, and loadSettlement() would then return without loading.
    m_settleOf = std::optional<QString>();
    core::guarded([&] { loadSettlement(); });
}

void TFrmBaseSongCanJS::btnByManClick()
{
    if (m_man.isEmpty()) {
        notice(QString::fromUtf8(kChooseDeliveryMan));
        return;
    }
    // The name is copied, so choosing another employee later does not change which list the reload
    // after a settlement fetches.
    m_settleOf = std::optional<QString>(m_man);
    core::guarded([&] { loadSettlement(); });
}

void TFrmBaseSongCanJS::payWayClick(const QString& P_ID)
{
    if (!m_settleOf || m_settle.isEmpty())
        return;
    const int current = currentSettleRecord();
    // The current record is settled along with the marked ones, so it gets its mark before they
    // are collected.
    if (current >= 0)
        m_settle[current].isGath = true;
    QList<int> marked;
    for (int i = 0; i < m_settle.size(); ++i) {
        if (m_settle[i].isGath)
            marked.append(i);
    }
    // Reached only when the grid has no current row and no record is marked; the full list is
    // shown again.
    if (marked.isEmpty()) {
        m_onlyMarked = false;
        showSettlement();
        return;
    }
    // Narrows the grid to the records about to be settled while their confirmations are open.
    m_onlyMarked = true;
    showSettlement(current);

    core::TZuzOvoPublic& pub = core::golPub();
    // Every bill is confirmed before anything is written, so turning one down leaves all as
    // they were and no dialog waits inside an open transaction.
    QList<DeliverySettlement> bills;
    // Set by a refusal, a conflict or a failed read, and each of them stops the loop. If the
    // second of three bills is turned down, one is already in the list, yet none is written.
    bool dropped = false;
    for (int i : std::as_const(marked)) {
        const DeliveryRecord& r = m_settle[i];
        DeliveryBill bill;
        try {
            bill = loadDeliveryBill(pub.db(), r.XFMasterAut_ID);
        } catch (const core::ConflictError& e) {
            notice(e.text() + QStringLiteral("：") + r.BNo);
            dropped = true;
            break;
        } catch (const core::Error&) {
            notice(QString::fromUtf8(kDeliverySaveFailed));
            dropped = true;
            break;
        }
        TFrmBaseSongCanJSGath confirm(bill, this);
        confirm.exec();
        // The flag is asked rather than the result of exec(), so every way of closing without
        // btnOK counts as a refusal.
        if (!confirm.confirmed()) {
            dropped = true;
            break;
        }
        // The total passed on is the one just shown for confirmation.
        bills.append({r.Aut_ID, r.XFMasterAut_ID, bill.Total});
    }
    if (!dropped) {
        try {
            // Built inside the try, so a core error while reading the station's shift is reported
            // like a failed settlement.
            CounterSaleContext ctx;
            ctx.settle.operatorId = pub.currentOperator.U_ID;
            ctx.settle.operatorName = pub.currentOperator.UName;
            ctx.settle.classId = pub.openShift;
            ctx.settle.shiftRequired = pub.option.GathClass;
            ctx.stationShift = core::readStationShift();
            settleDeliveries(pub.db(), bills, P_ID, ctx);
        } catch (const core::UserError& e) {
            notice(e.text());
        } catch (const core::Error&) {
            notice(QString::fromUtf8(kDeliverySaveFailed));
        }
    }
    // Runs after success, refusal and failure alike. The same range is loaded again, and the marks
    // made on the screen give way to what the database returns.
    core::guarded([&] { loadSettlement(); });
}

void TFrmBaseSongCanJS::btnExitClick()
{
    reject();
}

} // namespace counter
