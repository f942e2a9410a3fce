/*
 * Builds a kitchen notice for one bill: lines move from the bill list to the notice list, take
 * notes from key panels or typing, and go out together when sent. setVisit() names the table, the
 * first FormShow() loads the bill and fills the panels, and from then on the handlers change
 * m_filter, m_listed or the bill note field. m_filter holds the keys of the listed lines, m_listed
 * the same lines with their new notes, and showLists() draws both grids from them, which needs the
 * two in step line for line.
 */
#include "frontdesk/screens/UBaseZhiHuiCB.h"
#include "ui_UBaseZhiHuiCB.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "frontdesk/logic/LinePickers.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/PickerKit.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/RowsGrid.h"

#include <QEvent>

namespace frontdesk {

using core::Row;
using core::Rows;
using tableservice::GridField;
using tableservice::NoticeLine;

namespace {

const QSize kNoteKindKey(115, 80);
const QSize kCookingWayKey(96, 80);

// Aut_ID has to stay among the fields of both lists: GridCursor finds its line again by it, and
// bsSkinSpeedButton10Click() reads the key of the line to list from it.
const QList<GridField> kBillFields = {
    {"Aut_ID", ""},
    {"No", "序号"},
    {"C_ID", "编号"},
    {"C_Name", "出品名称"},
    {"Unit", "单位"},
    {"JGWay", "品注"},
    {"Amount", "数量", core::ColumnFormat::Quantity},
    {"isPrint", "厨打", core::ColumnFormat::Check},
    {"isChuPin", "出品", core::ColumnFormat::Check},
    {"isWait", "等叫", core::ColumnFormat::Check},
};

const QList<GridField> kNoticeFields = {
    {"Aut_ID", ""},
    {"No", "序号"},
    {"C_Name", "出品名称"},
    {"Unit", "单位"},
    {"JGWay", "原品注"},
    {"Remark", "新品注"},
};

} // namespace

TFrmBaseZhiHuiCB::TFrmBaseZhiHuiCB(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseZhiHuiCB>())
{
    ui->setupUi(this);
    setFunctionTag(kPosNotifyScreen);
    applyTouchFont(this, 12);
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Has to hold a callable before the first show: Timer1Timer() calls it unchecked, and an empty
    // std::function throws.
    now = [] { return QDateTime::currentDateTime(); };

    // The note panels scroll by the form's own held keys.
    setUpPickerPanel(ui->pnlNoteKinds, kNoteKindKey, core::ProgramKind::Mesaro, false, ui->bsSkinSpeedButton7,
                     ui->bsSkinSpeedButton12);
    setUpPickerPanel(ui->pnlCookingWays, kCookingWayKey, core::ProgramKind::Mesaro, false, ui->bsSkinSpeedButton3,
                     ui->sbtCollect);
    ui->splNotes->setStretchFactor(0, 1);
    ui->splNotes->setStretchFactor(1, 1);

    // One panel serves two kinds of key, and m_kinds tells at the click which it holds. A bill
    // remark uses the caption and ignores the value, which is its price; a cooking type uses the
    // value, its Aut_ID, as the category for the right panel.
    connect(ui->pnlNoteKinds, &TButtonPanel::clicked, this, [this](const QVariant& value, const QString& caption) {
        core::guarded([&] {
            if (m_kinds == NoteKinds::BillRemarks)
                AddBillRemark(caption);
            else
                BuildCookingWayButtons(value.toLongLong());
        });
    });
    connect(ui->pnlCookingWays, &TButtonPanel::clicked, this,
            [this](const QVariant&, const QString& caption) { AddCookingWay(caption); });
    connect(ui->sbtOpen, &QPushButton::clicked, this, [this] { core::guarded([&] { BuildBillRemarkButtons(); }); });
    connect(ui->bsSkinSpeedButton2, &QPushButton::clicked, this, [this] { core::guarded([&] { BuildCookingTypeButtons(); }); });
    connect(ui->bsSkinSpeedButton10, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton10Click);
    connect(ui->bsSkinSpeedButton11, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton11Click);
    connect(ui->bsSkinSpeedButton6, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton6Click);
    connect(ui->bsSkinSpeedButton4, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton4Click);
    connect(ui->bsSkinSpeedButton5, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton5Click);
    connect(ui->bsSkinSpeedButton8, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton8Click);
    connect(ui->bsSkinSpeedButton9, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton9Click);
    connect(ui->bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton1Click);
    connect(ui->sbtQuit, &QPushButton::clicked, this, &TFrmBaseZhiHuiCB::sbtQuitClick);
    // Activating a line does the same as its key: a bill line is listed, a listed line is taken
    // off again.
    connect(ui->grdDetail, &core::DataGrid::rowActivated, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton10Click);
    connect(ui->grdNotice, &core::DataGrid::rowActivated, this, &TFrmBaseZhiHuiCB::bsSkinSpeedButton11Click);

    // A note typed on the list stays with its line until the send (or the next line added).
    ui->grdNotice->model()->editFilter = [this](int row, int col, const QVariant& value) {
        // The row indexes m_listed directly, as showLists() fills the grid in that order. The text
        // must be stored there, because the next showLists() rebuilds the grid from m_listed and
        // would drop a note kept in the grid alone. False refuses the edit.
        if (row < 0 || row >= m_listed.size() || ui->grdNotice->model()->column(col).field != QLatin1String("Remark"))
            return false;
        m_listed[row].Remark = value.toString();
        return true;
    };

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TFrmBaseZhiHuiCB::Timer1Timer);
}

TFrmBaseZhiHuiCB::~TFrmBaseZhiHuiCB() = default;

void TFrmBaseZhiHuiCB::setVisit(const tableservice::TableVisit& visit)
{
    // Stores the visit and loads nothing. It has to come before the first show, or be followed by
    // LoadNoticeBill(), since later shows do not load again.
    m_visit = visit;
}

TButtonPanel* TFrmBaseZhiHuiCB::noteKindPanel() const { return ui->pnlNoteKinds; }
TButtonPanel* TFrmBaseZhiHuiCB::cookingWayPanel() const { return ui->pnlCookingWays; }
core::DataGrid* TFrmBaseZhiHuiCB::billGrid() const { return ui->grdDetail; }
core::DataGrid* TFrmBaseZhiHuiCB::noticeGrid() const { return ui->grdNotice; }

QString TFrmBaseZhiHuiCB::billNote() const
{
    return ui->edtMRemark->text().trimmed();
}

void TFrmBaseZhiHuiCB::FormShow()
{
    core::TFrmBase::FormShow();
    // Runs once: loading again on a later show would clear the listed lines and their notes.
    if (m_shown)
        return;
    m_shown = true;
    core::guarded([&] {
        const core::TZuzOvoPublic& pub = core::golPub();
        SetButtonColor(this);
        ui->lblOperator->setText(QStringLiteral("操作员: ") + pub.currentOperator.UName);
        ui->lblCompany->setText(pub.company);
        // Draws the clock at once; the timer's first tick comes a second later.
        Timer1Timer();
        Timer1.start();
        ui->grdDetail->applyGridOptions(pub.option);
        ui->grdNotice->applyGridOptions(pub.option);
        LoadNoticeBill();
        FormActivate();
        BuildBillRemarkButtons();
        BuildCookingWayButtons(0);
        ui->grdDetail->view()->setFocus();
    });
}

void TFrmBaseZhiHuiCB::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    // m_shown keeps activations that arrive before the first FormShow() from maximising the window
    // early.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        FormActivate();
}

void TFrmBaseZhiHuiCB::FormActivate()
{
    if (!isMaximized())
        showMaximisedFrameless(this);
}

void TFrmBaseZhiHuiCB::done(int r)
{
    // QDialog's accept() and reject() both pass through done(), so the clock stops whichever way
    // the dialog closes.
    Timer1.stop();
    core::TFrmBase::done(r);
}

void TFrmBaseZhiHuiCB::Timer1Timer()
{
    ui->lblClock->setText(boardClockText(now()));
}

// ---------------------------------------------------------------- the bill and the lists

void TFrmBaseZhiHuiCB::LoadNoticeBill()
{
    m_bill = tableservice::LoadNoticeBill(core::golPub().db(), m_visit.BNo);
    // The old filter and notes belong to the keys of the bill shown before, so they go with it.
    // Without a bill the fields stay blank, except for the table code, which then comes from the
    // visit.
    m_filter = NoticeFilter();
    m_listed.clear();
    const auto field = [this](const char* name) {
        return m_bill ? m_bill->master.text(QString::fromLatin1(name)) : QString();
    };
    ui->edtR_ID->setText(m_bill ? field("R_ID") : m_visit.R_ID);
    ui->edtX_ID->setText(field("X_ID"));
    ui->edtRemark->setText(field("Remark"));
    ui->edtMRemark->setText(field("MRemark"));
    showLists();
}

namespace {

// The cursor of a list that is loaded again: on the line it was on while that line is still
// shown, else at its place or the last line, and on the first line of a list that had none.
struct GridCursor
{
    qint64 key = 0;
    int place = 0;

    explicit GridCursor(core::DataGrid* grid)
    {
        const int row = grid->currentRow();
        if (row < 0)
            return;
        key = grid->currentValue(QStringLiteral("Aut_ID")).toLongLong();
        place = grid->model()->shownPosition(row);
    }
    void restore(core::DataGrid* grid) const
    {
        core::GridModel* m = grid->model();
        if (m->totalRows() == 0)
            return;
        // A key of 0 stands for a list that had no current line and matches nothing. When the line
        // is gone the place decides: place 4 in a list now 4 lines long gives qBound(0, 4, 3) = 3.
        for (int r = 0; r < m->totalRows(); ++r)
            if (key != 0 && m->value(r, QStringLiteral("Aut_ID")).toLongLong() == key) {
                grid->setCurrentRow(r);
                return;
            }
        grid->setCurrentRow(qBound(0, place, m->totalRows() - 1));
    }
};

} // namespace

void TFrmBaseZhiHuiCB::showLists()
{
    // Both cursors are taken before either grid is filled, since they read the key from the rows
    // still shown.
    const GridCursor billCursor(ui->grdDetail), noticeCursor(ui->grdNotice);
    const Rows lines = m_bill ? m_bill->lines : Rows();
    tableservice::showRows(ui->grdDetail, m_filter.billLines(lines), kBillFields);
    // The list shows the notes given here, which only the send writes.
    QList<QVariantList> values;
    // These rows and m_listed are read with the same index, so whoever changes m_filter.keys must
    // change m_listed to match before calling this; otherwise notes land on the wrong line or the
    // index runs past the end.
    const Rows listed = m_filter.noticeLines(lines);
    for (int i = 0; i < listed.size(); ++i) {
        QVariantList v;
        for (const GridField& f : kNoticeFields) {
            const QString name = QString::fromLatin1(f.field);
            v.append(name == QLatin1String("Remark") ? QVariant(m_listed.at(i).Remark) : listed.at(i).value(name));
        }
        values.append(v);
    }
    tableservice::showValues(ui->grdNotice, values, kNoticeFields);
    core::GridModel* model = ui->grdNotice->model();
    model->setEditable(true);
    // The model is made editable as a whole, then the columns are locked one by one except Remark.
    // column() is copied into col, so the change counts only once setColumn() writes it back.
    for (int c = 0; c < model->columnCount(); ++c) {
        core::GridModel::Column col = model->column(c);
        col.readOnly = col.field != QLatin1String("Remark");
        model->setColumn(c, col);
    }
    billCursor.restore(ui->grdDetail);
    noticeCursor.restore(ui->grdNotice);
}

// Falls back to the first line when the grid has no usable cursor, so a note key works on any list
// that is not empty.
int TFrmBaseZhiHuiCB::currentListed() const
{
    if (m_listed.isEmpty())
        return -1;
    const int row = ui->grdNotice->currentRow();
    return row >= 0 && row < m_listed.size() ? row : 0;
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton10Click()
{
    core::guarded([&] {
        if (!m_bill || ui->grdDetail->currentRow() < 0)
            return;
        // Read before the lists are drawn again, while the grid's cursor is still on the line the
        // operator chose.
        const qint64 key = ui->grdDetail->currentValue(QStringLiteral("Aut_ID")).toLongLong();
        m_filter = BuildNoticeFilter(m_filter, key);
        // The list is read again from the database: the notes given on it so far are gone.
        m_bill->lines = tableservice::loadAllBillLines(core::golPub().db(), m_bill->billKey());
        m_listed = noticeLinesOf(m_bill->lines, m_filter);
        // Puts the notice cursor back on its former line, so the move to the new line has to come
        // after it.
        showLists();
        // The line just listed is the one its notes go to.
        for (int i = 0; i < m_listed.size(); ++i)
            if (m_listed.at(i).Aut_ID == key)
                ui->grdNotice->setCurrentRow(i);
    });
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton11Click()
{
    const int at = currentListed();
    if (at < 0)
        return;
    // The key goes first, while the index still points at this line. Out of the filter, the line
    // shows in the bill list again. Nothing is read from the database here, so the other listed
    // lines keep their notes.
    m_filter.keys.removeAll(m_listed.at(at).Aut_ID);
    m_listed.removeAt(at);
    showLists();
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton6Click()
{
    // Empties the notice list but leaves the bill note, which bsSkinSpeedButton4Click() clears.
    m_filter = NoticeFilter();
    m_listed.clear();
    showLists();
}

// ---------------------------------------------------------------- notes

void TFrmBaseZhiHuiCB::colourNotePanel(TButtonPanel* panel)
{
    // Read at each build, so a colour set on the station shows at the next.
    const PickerKeyColours c = pickerKeyColours(core::ProgramKind::Mesaro);
    panel->setColours(colorFromWin(c.back), colorFromWin(c.font));
}

void TFrmBaseZhiHuiCB::BuildBillRemarkButtons()
{
    QList<TButtonPanel::Item> items;
    for (const Row& r : tableservice::loadBillRemarks(core::golPub().db()))
        items.append({r.text(QStringLiteral("BRWay")), r.money(QStringLiteral("JPrice")).toVariant()});
    // Set after the load: if that throws, the panel still shows its former keys and m_kinds still
    // describes them.
    m_kinds = NoteKinds::BillRemarks;
    colourNotePanel(ui->pnlNoteKinds);
    ui->pnlNoteKinds->setItems(items);
}

void TFrmBaseZhiHuiCB::BuildCookingTypeButtons()
{
    QList<TButtonPanel::Item> items;
    for (const Row& r : tableservice::loadNoteGroups(core::golPub().db()))
        items.append({r.text(QStringLiteral("JGTYPE")), r.integer(QStringLiteral("Aut_ID"))});
    m_kinds = NoteKinds::CookingTypes;
    colourNotePanel(ui->pnlNoteKinds);
    ui->pnlNoteKinds->setItems(items);
}

void TFrmBaseZhiHuiCB::BuildCookingWayButtons(qint64 category)
{
    QList<TButtonPanel::Item> items;
    for (const Row& r : tableservice::loadAllNotes(core::golPub().db(), category))
        items.append({r.text(QStringLiteral("JGWay")), r.money(QStringLiteral("JPrice")).toVariant()});
    colourNotePanel(ui->pnlCookingWays);
    ui->pnlCookingWays->setItems(items);
}

void TFrmBaseZhiHuiCB::AddBillRemark(const QString& caption)
{
    ui->edtMRemark->setText(appendNoteButton(ui->edtMRemark->text(), caption));
}

void TFrmBaseZhiHuiCB::AddCookingWay(const QString& caption)
{
    const int at = currentListed();
    if (at < 0)
        return;
    // The note is changed in m_listed and the grid redrawn from it, so key presses and typed text
    // build on the same string.
    m_listed[at].Remark = appendNoteButton(m_listed.at(at).Remark, caption);
    showLists();
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton4Click()
{
    ui->edtMRemark->clear();
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton5Click()
{
    const int at = currentListed();
    if (at < 0)
        return;
    // Clears the new note alone; the line's own note from the bill, shown in the JGWay column,
    // stays.
    m_listed[at].Remark.clear();
    showLists();
}

// ---------------------------------------------------------------- arrows, send, quit

void TFrmBaseZhiHuiCB::moveLine(int step)
{
    // The keys take no focus, so the list that has it is the one the operator was in.
    core::DataGrid* grid = ui->grdNotice->view()->hasFocus() ? ui->grdNotice : ui->grdDetail;
    core::GridModel* model = grid->model();
    const int rows = model->shownRows();
    if (rows == 0)
        return;
    // Steps count in shown positions and are turned back into a model row at the end, so the
    // arrows follow the order on screen. With 5 lines shown, place 4 and step 1 give qBound(0, 5,
    // 4) = 4, so the cursor stays on the last line. Without a current line either arrow goes to
    // the first.
    const int row = grid->currentRow();
    const int place = row < 0 ? 0 : qBound(0, model->shownPosition(row) + step, rows - 1);
    grid->setCurrentRow(model->shownRow(place));
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton8Click()
{
    moveLine(1);
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton9Click()
{
    moveLine(-1);
}

void TFrmBaseZhiHuiCB::bsSkinSpeedButton1Click()
{
    core::guarded([&] {
        if (!m_bill)
            return;
        core::TZuzOvoPublic& pub = core::golPub();
        // accept() comes after the send inside the same guarded call, so a send that throws leaves
        // the dialog open with the list and notes intact.
        tableservice::sendKitchenNotice(pub.db(), m_bill->billKey(), billNote(), m_listed, pub.currentOperator.UName,
                                        tableservice::NoticeDesk::FrontDesk);
        accept();
    });
}

void TFrmBaseZhiHuiCB::sbtQuitClick()
{
    reject();
}

} // namespace frontdesk
