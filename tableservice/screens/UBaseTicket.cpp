/*
 * Keeps the cash voucher register: a list with an edit panel, and a second page on which vouchers
 * are gathered and issued. Edits go from the panel through takeDetail into m_list, and reach the
 * database when btnSaveClick saves that list; showList then derives m_shown, the list indexes in
 * grid order, and showDetail refills the panel. m_filling marks the times when code, not the user,
 * changes the widgets, so these signals do not loop back as edits. The issue page works on its own
 * data, m_available and m_selected, and writes directly through issueTickets.
 */
#include "tableservice/screens/UBaseTicket.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/screens/UBaseTicketPl.h"
#include "ui_UBaseTicket.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace tableservice {

namespace {

// The find dates stand blank at their lowest date; a blank date does not narrow the search.
const QDate kBlankDate(1900, 1, 1);

// The values follow the order of TicketFields(), which is also the column order of the grids and
// of the print dataset. takeDetail compares two such lists to find out whether a voucher was
// really edited.
QVariantList gridValues(const TicketRow& t)
{
    QVariantList v;
    for (const QString& f : TicketFields())
        v.append(t.field(f));
    return v;
}

// Fills one of the three voucher grids. The titles, formats and hidden key column are set on the
// first fill only, so later fills do not reset a layout applied since.
void setRows(core::DataGrid* grid, const QList<TicketRow>& rows)
{
    QList<QVariantList> data;
    data.reserve(rows.size());
    for (const TicketRow& t : rows)
        data.append(gridValues(t));
    const bool first = grid->model()->columnCount() == 0;
    grid->setRows(TicketFields(), data);
    // showList selects a row by its number right after this, and that row can lie anywhere in the
    // list, so no rows may be left waiting to be fetched.
    grid->model()->fetchAll();
    if (!first)
        return;
    using F = core::ColumnFormat;
    const struct
    {
        const char* field;
        const char* title;
        F format;
    } columns[] = {{"TID", "券号", F::Text},           {"TName", "标题", F::Text},
                   {"Money", "金额", F::Money},        {"BeginDate", "开始时间", F::Date},
                   {"EndDate", "截止时间", F::Date},   {"Remark", "备注", F::Text},
                   {"isUse", "已经使用", F::Check},    {"isOver", "作废", F::Check},
                   {"isFH", "发放", F::Check},         {"FHDate", "发放时间", F::DateTime},
                   {"UseDate", "使用时间", F::DateTime}};
    core::GridModel* m = grid->model();
    for (const auto& c : columns) {
        const int i = m->fieldIndex(QLatin1String(c.field));
        core::GridModel::Column col = m->column(i);
        col.title = QString::fromUtf8(c.title);
        col.format = c.format;
        col.baseFormat = c.format;
        col.readOnly = true;
        col.dataType = c.format == F::Money ? 2 : (c.format == F::Date || c.format == F::DateTime ? 3 : 1);
        m->setColumn(i, col);
    }
    // The key column is hidden but stays in the model: btnIssueAddClick and btnIssueDelClick read
    // the voucher's Aut_ID from it.
    grid->view()->setColumnHidden(m->fieldIndex(QStringLiteral("Aut_ID")), true);
}

} // namespace

TFrmBaseTicket::TFrmBaseTicket(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseTicket>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseTicket"));
    // QDateEdit shows its special text while it stands at the minimum date. The text is one space
    // because an empty string would switch the feature off.
    for (QDateEdit* d : {ui->dtpFindFrom, ui->dtpFindTo}) {
        d->setMinimumDate(kBlankDate);
        d->setSpecialValueText(QStringLiteral(" "));
    }

    pmPrint = new QMenu(this);
    miPreview = pmPrint->addAction(QStringLiteral("预览"));
    miPreview->setObjectName(QStringLiteral("miPreview"));
    miPrint = pmPrint->addAction(QStringLiteral("打印"));
    miPrint->setObjectName(QStringLiteral("miPrint"));
    ui->sbtPrint->setMenu(pmPrint);
    pmExport = core::addExportMenu(ui->sbtExport, [this](int kind) { exportClick(kind); });

    connect(ui->btnAdd, &QPushButton::clicked, this, &TFrmBaseTicket::btnAddClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseTicket::btnSaveClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFrmBaseTicket::btnCancelClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseTicket::btnDeleteClick);
    connect(ui->btnBatch, &QPushButton::clicked, this, &TFrmBaseTicket::btnBatchClick);
    connect(ui->btnFind, &QPushButton::clicked, this, &TFrmBaseTicket::btnFindClick);
    connect(ui->btnAll, &QPushButton::clicked, this, [this] { scopeClick(TicketScope::All); });
    connect(ui->btnIssued, &QPushButton::clicked, this, [this] { scopeClick(TicketScope::Issued); });
    connect(ui->btnNotIssued, &QPushButton::clicked, this, [this] { scopeClick(TicketScope::NotIssued); });
    connect(ui->btnIssueAdd, &QPushButton::clicked, this, &TFrmBaseTicket::btnIssueAddClick);
    connect(ui->btnIssueDel, &QPushButton::clicked, this, &TFrmBaseTicket::btnIssueDelClick);
    connect(ui->btnIssue, &QPushButton::clicked, this, &TFrmBaseTicket::btnIssueClick);
    connect(ui->sbtPrint, &QToolButton::clicked, this, &TFrmBaseTicket::sbtPrintClick);
    connect(miPreview, &QAction::triggered, this, &TFrmBaseTicket::sbtPrintClick);
    connect(miPrint, &QAction::triggered, this, &TFrmBaseTicket::miPrintClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::close);

    QHeaderView* header = ui->grdTicket->view()->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &TFrmBaseTicket::sortBy);
    // showDetail follows the current row, and returns at once while m_filling is set, so refilling
    // the grid does not refresh the panel for passing rows.
    connect(ui->grdTicket->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showDetail(); });

    // editingFinished comes on Enter or when the field loses focus. Taking the text on each
    // keystroke instead would rebuild and re-sort the grid while the user types.
    for (QLineEdit* e : {ui->edtTID, ui->edtTName, ui->edtMoney, ui->edtRemark})
        connect(e, &QLineEdit::editingFinished, this, &TFrmBaseTicket::takeDetail);
    for (QDateEdit* d : {ui->dtpBegin, ui->dtpEnd})
        connect(d, &QDateEdit::dateChanged, this, &TFrmBaseTicket::takeDetail);
    for (QCheckBox* c : {ui->chkIsUse, ui->chkIsOver})
        connect(c, &QCheckBox::toggled, this, &TFrmBaseTicket::takeDetail);
    ui->pnlDetail->installEventFilter(this);

    connect(ui->edtIssueFind, &QLineEdit::textChanged, this, [this] { showIssueLists(); });
    connect(ui->edtIssueFind, &QLineEdit::returnPressed, this, [this] { ui->grdAvail->view()->setFocus(); });
    connect(ui->grdAvail, &core::DataGrid::rowActivated, this, [this] { btnIssueAddClick(); });
    connect(ui->grdIssue, &core::DataGrid::rowActivated, this, [this] { btnIssueDelClick(); });
}

TFrmBaseTicket::~TFrmBaseTicket() = default;

core::DataGrid* TFrmBaseTicket::grdTicket() const { return ui->grdTicket; }
core::DataGrid* TFrmBaseTicket::grdAvail() const { return ui->grdAvail; }
core::DataGrid* TFrmBaseTicket::grdIssue() const { return ui->grdIssue; }

void TFrmBaseTicket::FormShow()
{
    core::TFrmBase::FormShow();
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        for (core::DataGrid* g : {ui->grdTicket, ui->grdAvail, ui->grdIssue})
            g->applyGridOptions(pub.option);
        // The search range starts at the server's date and ends 15 days later, for example 10
        // March to 25 March. It only fills the fields; the list is not narrowed until btnFindClick
        // builds a filter.
        const QDate today = pub.db().serverNow().date();
        ui->dtpFindFrom->setDate(today);
        ui->dtpFindTo->setDate(today.addDays(15));
        m_scope = TicketScope::All;
        reloadList();
        m_selected.clear();
        reloadIssueLists();
        // Comes after reloadList, since the grid has no columns to lay out before its first fill.
        // The flag keeps a later showing of the form from laying the grid out again.
        if (!m_layoutApplied) {
            m_layoutApplied = true;
            core::ApplyGridDict(ui->grdTicket, objectName());
        }
        ui->PageControl1->setCurrentIndex(0);
    });
}

// Reads the vouchers of the current scope afresh, which discards unsaved edits and the search
// filter but keeps the sort order. Callers that could lose edits ask mayDropChanges or check
// hasChanges first.
void TFrmBaseTicket::reloadList()
{
    m_list.load(readTickets(core::golPub().db(), m_scope));
    m_filter.reset();
    showList();
}

// Rebuilds m_shown and the grid, then selects the row showing the list entry keepEntry. If m_shown
// is {4, 0, 2}, keepEntry 2 selects row 2; an entry the filter hides gives indexOf -1, and the
// first row is selected instead.
void TFrmBaseTicket::showList(int keepEntry)
{
    m_shown = m_list.shown(m_filter ? &*m_filter : nullptr, m_sortField, m_ascending);
    QList<TicketRow> rows;
    rows.reserve(m_shown.size());
    for (int i : m_shown)
        rows.append(m_list.at(i));
    m_filling = true;
    setRows(ui->grdTicket, rows);
    const int row = keepEntry >= 0 ? int(m_shown.indexOf(keepEntry)) : -1;
    const int column = ui->grdTicket->logicalColumn(QStringLiteral("TID"));
    if (!m_shown.isEmpty())
        ui->grdTicket->view()->setCurrentIndex(ui->grdTicket->model()->index(qMax(0, row), column));
    // The flag must be cleared before showDetail, which does nothing while it is set; the panel is
    // thus filled once, for the final row.
    m_filling = false;
    showDetail();
}

// Translates the grid's current row into an index of m_list by way of m_shown, or -1 if there is
// none. The two numbers differ as soon as the list is sorted or filtered, so a grid row must not
// be used on m_list directly.
int TFrmBaseTicket::currentEntry() const
{
    if (m_shown.isEmpty())
        return -1;
    const int row = ui->grdTicket->currentRow();
    return row >= 0 && row < m_shown.size() ? m_shown.at(row) : -1;
}

// Copies the current voucher into the edit panel, or blanks and disables the panel when there is
// none.
void TFrmBaseTicket::showDetail()
{
    if (m_filling)
        return;
    // Setting the dates and check boxes below emits dateChanged and toggled, which are connected
    // to takeDetail. Without the flag a half-filled panel would be written back, mixing two
    // vouchers.
    m_filling = true;
    const int i = currentEntry();
    const TicketRow t = i >= 0 ? m_list.at(i) : TicketRow{};
    ui->edtTID->setText(t.TID);
    ui->edtTName->setText(t.TName);
    ui->edtMoney->setText(i >= 0 ? t.Money.toString() : QString());
    // QDateEdit ignores an invalid date and would go on showing the previous voucher's, so a
    // missing date is shown as the minimum.
    ui->dtpBegin->setDate(t.BeginDate.isValid() ? t.BeginDate : ui->dtpBegin->minimumDate());
    ui->dtpEnd->setDate(t.EndDate.isValid() ? t.EndDate : ui->dtpEnd->minimumDate());
    ui->chkIsUse->setChecked(t.isUse);
    ui->chkIsOver->setChecked(t.isOver);
    ui->edtRemark->setText(t.Remark);
    ui->lblUseDate->setText(t.UseDate.isValid() ? t.UseDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
    ui->pnlDetail->setEnabled(i >= 0);
    m_filling = false;
}

// Writes the edit panel back to the current entry of m_list. It runs as fields are finished, and
// is also called directly before saving, searching, sorting and closing, because a key such as F4
// does not take the focus out of a field still being typed in.
void TFrmBaseTicket::takeDetail()
{
    if (m_filling)
        return;
    const int i = currentEntry();
    if (i < 0)
        return;
    TicketRow t = m_list.at(i);
    const QString money = ui->edtMoney->text().trimmed();
    core::Money value;
    // An empty amount counts as 0. Unreadable text is reported and replaced by the stored amount,
    // and the method returns before it takes over the other fields.
    if (!core::Money::tryParse(money.isEmpty() ? QStringLiteral("0") : money, &value)) {
        core::ShowMsg(1091);
        m_filling = true;
        ui->edtMoney->setText(t.Money.toString());
        m_filling = false;
        return;
    }
    TicketRow edited = t;
    edited.TID = ui->edtTID->text().trimmed();
    edited.TName = ui->edtTName->text();
    edited.Money = value;
    edited.BeginDate = ui->dtpBegin->date();
    edited.EndDate = ui->dtpEnd->date();
    edited.isUse = ui->chkIsUse->isChecked();
    edited.isOver = ui->chkIsOver->isChecked();
    edited.Remark = ui->edtRemark->text();
    // Leaving a field without changing it also gets here. Stopping now keeps such a voucher from
    // being updated and the grid from being rebuilt.
    if (gridValues(edited) == gridValues(t))
        return;
    m_list.update(i, edited);
    // The edit may have moved the voucher in the sort order, so it is selected again by its list
    // index rather than by its old row.
    showList(i);
}

// Returns true when nothing is unsaved or the user agrees to lose the edits; the question is not
// asked without changes.
bool TFrmBaseTicket::mayDropChanges()
{
    return !m_list.hasChanges() || core::askConfirm(QStringLiteral("现金券资料有未保存的修改，确定放弃这些修改吗？"));
}

void TFrmBaseTicket::btnAddClick()
{
    ui->PageControl1->setCurrentIndex(0);
    // Taking the focus from another field ends its edit, so the text lands in the old voucher
    // before the new one becomes current.
    ui->edtTID->setFocus();
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        core::CheckRight(core::kRightAdd, rightsMask(), true, pub.programKind());
        core::BillNoContext ctx;
        ctx.U_ID = pub.currentOperator.U_ID.toInt();
        const QDate today = pub.db().serverNow().date();
        ctx.today = today;
        const int i = m_list.append(newTicket(pub.db(), today, ctx));
        showList(i);
        // Asked for again because showList may only now have enabled the detail panel, and a
        // disabled widget cannot take the focus.
        ui->edtTID->setFocus();
    });
}

void TFrmBaseTicket::btnSaveClick()
{
    takeDetail();
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        core::CheckRight(core::kRightSave, rightsMask(), true, pub.programKind());
        // Saving may change the positions in m_list, so the current voucher is remembered by its
        // number and looked up again afterwards. If it is not found, again stays -1 and showList
        // selects the first row.
        const int keep = currentEntry();
        const QString keepTID = keep >= 0 ? m_list.at(keep).TID : QString();
        // A refusal says what to change; the edits stay for it.
        if (core::guardedSave([&] { m_list.save(pub.db()); }) != core::SaveOutcome::Saved)
            return;
        int again = -1;
        for (int i = 0; i < m_list.size(); ++i)
            if (m_list.at(i).TID == keepTID)
                again = i;
        showList(again);
        // The issue page is read from the database, so it has to be refreshed after a save.
        reloadIssueLists();
    });
}

void TFrmBaseTicket::btnCancelClick()
{
    // The panel is not taken over first: text still being typed is to be dropped too, and showList
    // overwrites it from the list.
    m_list.cancel();
    showList();
}

void TFrmBaseTicket::btnDeleteClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true, core::golPub().programKind());
        const int i = currentEntry();
        if (i < 0)
            return;
        // This changes m_list alone; the database is not touched until btnSaveClick.
        m_list.remove(i);
        showList();
    });
}

void TFrmBaseTicket::btnBatchClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true, core::golPub().programKind());
        // The list is read again afterwards, which would drop edits not yet saved.
        if (!mayDropChanges())
            return;
        TFrmBaseTicketPl dlg(this);
        dlg.setRightsMask(rightsMask());
        dlg.exec();
        // Done however the dialog was closed, since its result is not looked at. The reload also
        // clears the search filter.
        reloadList();
        reloadIssueLists();
    });
}

void TFrmBaseTicket::btnFindClick()
{
    takeDetail();
    core::guarded([&] {
        // The filter is built completely before it replaces m_filter, so an unreadable amount,
        // thrown as an error, leaves the previous search in force. It is applied to the vouchers
        // already loaded, and so searches within the current scope.
        TicketFilter f;
        if (ui->dtpFindFrom->date() != kBlankDate)
            f.from = ui->dtpFindFrom->date();
        if (ui->dtpFindTo->date() != kBlankDate)
            f.to = ui->dtpFindTo->date();
        f.number = ui->edtFindTID->text().trimmed();
        f.title = ui->edtFindName->text().trimmed();
        const QString money = ui->edtFindMoney->text().trimmed();
        if (!money.isEmpty() && !core::Money::tryParse(money, &f.money))
            throw core::UserError::numbered(1091);
        f.isOver = ui->chkFindOver->isChecked();
        f.isUse = ui->chkFindUse->isChecked();
        m_filter = f;
        showList();
    });
}

void TFrmBaseTicket::scopeClick(TicketScope scope)
{
    if (!mayDropChanges())
        return;
    core::guarded([&] {
        // Set only after the user has agreed to lose the edits; a refusal leaves scope and list as
        // they were.
        m_scope = scope;
        reloadList();
    });
}

void TFrmBaseTicket::sortBy(int column)
{
    // The edit must be stored while its voucher is still the current one, before the rows are put
    // in a new order.
    takeDetail();
    core::GridModel* m = ui->grdTicket->model();
    if (column < 0 || column >= m->columnCount())
        return;
    const QString field = m->column(column).field;
    // The first click sorts up, the next one on the same column down.
    m_ascending = field == m_sortField ? !m_ascending : true;
    // Has to follow the comparison above, which needs the previous field. Clicking TID, TID, Money
    // thus sorts TID up, TID down, then Money up.
    m_sortField = field;
    QHeaderView* header = ui->grdTicket->view()->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    showList(currentEntry());
}

// ---------------------------------------------------------------- the issue register

void TFrmBaseTicket::reloadIssueLists()
{
    // Reads the vouchers open for issue and prunes m_selected to them, keeping the order in which
    // they were added. showIssueLists depends on this: an id missing from m_available would appear
    // there as an empty row.
    m_available = readTicketsForIssue(core::golPub().db());
    // Vouchers that can no longer be handed out leave the issue list.
    QSet<qint64> still;
    for (const TicketRow& t : m_available)
        still.insert(t.Aut_ID);
    QList<qint64> kept;
    for (qint64 id : m_selected)
        if (still.contains(id))
            kept.append(id);
    m_selected = kept;
    showIssueLists();
}

void TFrmBaseTicket::showIssueLists()
{
    // Splits m_available between the two grids. The typed text narrows the left one only, by the
    // start of the number and ignoring case: "a1" keeps "A100" but not "BA1". Chosen vouchers stay
    // visible on the issue side whatever is typed.
    const QString typed = ui->edtIssueFind->text().trimmed();
    const QSet<qint64> chosen(m_selected.begin(), m_selected.end());
    QList<TicketRow> avail, issue;
    QHash<qint64, TicketRow> byId;
    for (const TicketRow& t : m_available) {
        byId.insert(t.Aut_ID, t);
        if (!chosen.contains(t.Aut_ID) && (typed.isEmpty() || t.TID.startsWith(typed, Qt::CaseInsensitive)))
            avail.append(t);
    }
    for (qint64 id : m_selected)
        issue.append(byId.value(id));
    setRows(ui->grdAvail, avail);
    setRows(ui->grdIssue, issue);
}

void TFrmBaseTicket::btnIssueAddClick()
{
    core::GridModel* m = ui->grdAvail->model();
    const int row = ui->grdAvail->currentRow();
    if (row < 0 || row >= m->totalRows())
        return;
    m_selected.append(m->value(row, QStringLiteral("Aut_ID")).toLongLong());
    showIssueLists();
    // The chosen row has left the grid, so the same row number now points to the next voucher.
    // Choosing row 2 of 5 selects row 2 of the remaining 4; choosing the last, row 4, falls back
    // to row 3; with none left, next is -1 and nothing is selected.
    const int next = qMin(row, m->totalRows() - 1);
    if (next >= 0)
        ui->grdAvail->view()->setCurrentIndex(m->index(next, m->fieldIndex(QStringLiteral("TID"))));
}

void TFrmBaseTicket::btnIssueDelClick()
{
    core::GridModel* m = ui->grdIssue->model();
    const int row = ui->grdIssue->currentRow();
    if (row < 0 || row >= m->totalRows())
        return;
    m_selected.removeAll(m->value(row, QStringLiteral("Aut_ID")).toLongLong());
    showIssueLists();
}

void TFrmBaseTicket::btnIssueClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // Handing vouchers out writes them, as saving does.
        core::CheckRight(core::kRightSave, rightsMask(), true, pub.programKind());
        if (m_selected.isEmpty())
            return;
        // On a conflict the lists are refreshed first, which removes vouchers no longer available
        // from the selection; rethrowing then lets the surrounding guard handle the error and
        // skips the success message and the clearing below.
        try {
            issueTickets(pub.db(), m_selected, pub.db().serverNow());
        } catch (const core::ConflictError&) {
            reloadIssueLists();   // the lists show what is still available
            throw;
        }
        core::ShowMsg(1029);
        m_selected.clear();
        // Edits of the list page not yet saved are kept: only the issued rows change there.
        if (!m_list.hasChanges())
            reloadList();
        reloadIssueLists();
    });
}

// ---------------------------------------------------------------- print and export

core::PrintData TFrmBaseTicket::printData() const
{
    // Takes the rows through m_shown, so a print has the filter and order of the grid, including
    // edits taken into m_list but not yet saved. The grid's current row goes along as the
    // position, or 0 if there is none.
    QList<QVariantList> rows;
    for (int i : m_shown)
        rows.append(gridValues(m_list.at(i)));
    core::PrintData data;
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")),
                    std::make_shared<core::ValuesDataSource>(TicketFields(), rows,
                                                             qMax(0, ui->grdTicket->currentRow())));
    return data;
}

void TFrmBaseTicket::sbtPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true, core::golPub().programKind());
        // The template screen gets this screen's own mask, so its design and export rights hold there.
        core::OpenPrintDesign(kTagCashVouchers, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseTicket::miPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true, core::golPub().programKind());
        core::PrintByTemplate(kTagCashVouchers, this, printData());
    });
}

void TFrmBaseTicket::exportClick(int kind)
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true, core::golPub().programKind());
        core::ExportGrid(ui->grdTicket, kind);
    });
}

// ---------------------------------------------------------------- keys and closing

void TFrmBaseTicket::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        btnAddClick();
        return;
    case Qt::Key_F4:
        btnSaveClick();
        return;
    case Qt::Key_F5:
        btnCancelClick();
        return;
    case Qt::Key_F8:
        btnDeleteClick();
        return;
    default:
        core::TFrmBase::keyPressEvent(e);
    }
}

// Watches the detail panel, on which the constructor installed this filter. Returning true
// consumes the double-click; other events go on to the base class.
bool TFrmBaseTicket::eventFilter(QObject* watched, QEvent* e)
{
    // In initialisation mode a double-click on the detail panel opens the list's column setup.
    if (watched == ui->pnlDetail && e->type() == QEvent::MouseButtonDblClick && core::golPub().isInit) {
        if (core::GridColumnSetup(objectName()))
            core::guarded([&] { core::ApplyGridDict(ui->grdTicket, objectName()); });
        return true;
    }
    return core::TFrmBase::eventFilter(watched, e);
}

// QDialog routes accept, reject and closing the window through here, so this one place guards
// against losing edits. Returning without the base call keeps the form open.
void TFrmBaseTicket::done(int r)
{
    takeDetail();
    if (!mayDropChanges())
        return;
    // Guarded on its own, so that a failure to store the column layout does not stop the form from
    // closing.
    core::guarded([&] { core::SaveGridDict(ui->grdTicket, objectName()); });
    core::TFrmBase::done(r);
}

} // namespace tableservice
