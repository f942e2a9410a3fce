/*
 * Edits report definitions and their filter rows and previews the result. m_reports and m_filters
 * are working copies: edit boxes and grid cells write into them, removed stored rows wait in
 * m_deletedReports and m_deletedFilters, and the save methods pass both lists to the store.
 * Choosing a report goes through reportCurrentChanged, which sets m_current, fills the boxes and
 * loads that report's filters. m_filling is raised while code fills widgets, so their signals are
 * not taken for user edits. A preview runs the definition as edited, and the layout buttons work
 * only while the shown result matches the FrmName on screen.
 */
#include "reports/screens/UFrmRepDesign.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "reports/logic/ReportCentre.h"
#include "reports/screens/ReportFilterPanel.h"
#include "reports/logic/ReportStore.h"
#include "reports/screens/ReportReader.h"
#include "reports/screens/ReportStoreDialogs.h"
#include "reports/screens/ReportWidgets.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UFrmRepDesign.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>

#include <algorithm>

namespace reports {

namespace {

// The order is that of the list's columns: listValues and the titles in showReports follow it by
// position. editChanged also uses it to decide which edits must appear in the list.
const QStringList kListFields = {QStringLiteral("iTag"), QStringLiteral("iClass"), QStringLiteral("RID"),
                                 QStringLiteral("RName")};

// Gives the period presets the main window's idea of today, with the system date when no hook is
// set.
QDate workstationToday()
{
    const auto& today = core::services().mainWindow.today;
    return today ? today() : QDate::currentDate();
}

// Produces one cell per list field, in order. A field the row lacks becomes an invalid QVariant,
// so the later cells do not shift.
QVariantList listValues(const DesignRow& r)
{
    QVariantList v;
    for (const QString& f : kListFields)
        v << r.values.value(f);
    return v;
}

// Same rule as listValues, with the order taken from filterDesignColumns().
QVariantList filterValues(const DesignRow& r)
{
    QVariantList v;
    for (const QString& f : filterDesignColumns())
        v << r.values.value(f);
    return v;
}

} // namespace

TFrmRepDesign::TFrmRepDesign(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmRepDesign>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmRepDesign"));
    // These members only alias widgets that setupUi has just created; the form owns them, so
    // nothing here may delete them or use them earlier.
    pcMain = ui->pcMain;
    edtClass = ui->edtClass;
    cbProce = ui->cbProce;
    sbtFilter = ui->sbtFilter;
    dbgReports = ui->dbgReports;
    sbtRepAdd = ui->sbtRepAdd;
    sbtRepDelete = ui->sbtRepDelete;
    sbtRepCancel = ui->sbtRepCancel;
    // Box i belongs to reportEditionColumns().at(i), both when it is connected below and when
    // showCurrentReport fills it. Changing the order here would store the ticks under the wrong
    // columns.
    cbVersions = {ui->cbVer0, ui->cbVer2, ui->cbVer3, ui->cbVer4, ui->cbVer5, ui->cbVer6};
    edtTag = ui->edtTag;
    edtRID = ui->edtRID;
    edtRName = ui->edtRName;
    edtFrmName = ui->edtFrmName;
    edtDate = ui->edtDate;
    edtRClass = ui->edtRClass;
    cbIsProce = ui->cbIsProce;
    mmSQL0 = ui->mmSQL0;
    mmWhere = ui->mmWhere;
    mmOrder = ui->mmOrder;
    BeginDate = ui->BeginDate;
    EndDate = ui->EndDate;
    sbtPeriod = ui->sbtPeriod;
    sbtSaveWidth = ui->sbtSaveWidth;
    sbtSave = ui->sbtSave;
    sbtColumns = ui->sbtColumns;
    sbtExecute = ui->sbtExecute;
    dbgFilter = ui->dbgFilter;
    sbtFilterAdd = ui->sbtFilterAdd;
    sbtFilterDelete = ui->sbtFilterDelete;
    sbtFilterSave = ui->sbtFilterSave;
    sbtShowFilter = ui->sbtShowFilter;
    sbtExecuteFilter = ui->sbtExecuteFilter;
    pnlFilterContent = ui->pnlFilterContent;
    pcResult = ui->pcResult;
    dbgResult = ui->dbgResult;
    mmConditions = ui->mmConditions;
    mmLog = ui->mmLog;
    sbtHelp = ui->sbtHelp;
    sbtClose = ui->sbtClose;
    sbtUpload = ui->sbtUpload;
    sbtDownload = ui->sbtDownload;
    sbtExport = ui->sbtExport;
    sbtImport = ui->sbtImport;

    m_panel = std::make_unique<ReportFilterPanel>(pnlFilterContent);
    dbgReports->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgResult->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sbtRepCancel->setToolTip(QStringLiteral("放弃未保存的报表修改"));

    pmPeriod = addPeriodMenu(sbtPeriod, [this](DatePreset p) { choosePreset(p); }, true);

    // The edit boxes write into the current report as they change.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {edtTag, "iTag"}, {edtRID, "RID"}, {edtRName, "RName"}, {edtFrmName, "FrmName"}, {edtDate, "sDate"}, {edtRClass, "iClass"},
    };
    for (const auto& [edit, column] : edits) {
        const QString c = QString::fromLatin1(column);
        connect(edit, &QLineEdit::textChanged, this, [this, c](const QString& t) { editChanged(c, t); });
    }
    const std::pair<QPlainTextEdit*, const char*> memos[] = {{mmSQL0, "SQL0"}, {mmWhere, "sWhere"}, {mmOrder, "sOrder"}};
    for (const auto& [memo, column] : memos) {
        const QString c = QString::fromLatin1(column);
        // The signal carries no text, so the handler has to read it from the memo. The copy is
        // needed because a structured binding cannot be captured by a lambda before C++20.
        QPlainTextEdit* m = memo;
        connect(m, &QPlainTextEdit::textChanged, this, [this, c, m] { editChanged(c, m->toPlainText()); });
    }
    // Stored as 1 or 0 rather than as a bool, like the edition columns below.
    connect(cbIsProce, &QCheckBox::toggled, this, [this](bool on) { editChanged(QStringLiteral("isProce"), on ? 1 : 0); });
    for (int i = 0; i < cbVersions.size(); ++i) {
        const QString c = reportEditionColumns().at(i);
        connect(cbVersions.at(i), &QCheckBox::toggled, this, [this, c](bool on) { editChanged(c, on ? 1 : 0); });
    }

    connect(sbtFilter, &QPushButton::clicked, this, &TFrmRepDesign::sbtFilterClick);
    connect(sbtRepAdd, &QPushButton::clicked, this, &TFrmRepDesign::sbtRepAddClick);
    connect(sbtRepDelete, &QPushButton::clicked, this, &TFrmRepDesign::sbtRepDeleteClick);
    connect(sbtRepCancel, &QPushButton::clicked, this, &TFrmRepDesign::sbtRepCancelClick);
    connect(sbtSave, &QPushButton::clicked, this, &TFrmRepDesign::sbtSaveClick);
    connect(sbtFilterAdd, &QPushButton::clicked, this, &TFrmRepDesign::sbtFilterAddClick);
    connect(sbtFilterDelete, &QPushButton::clicked, this, &TFrmRepDesign::sbtFilterDeleteClick);
    connect(sbtFilterSave, &QPushButton::clicked, this, &TFrmRepDesign::sbtFilterSaveClick);
    connect(sbtShowFilter, &QPushButton::clicked, this, &TFrmRepDesign::sbtShowFilterClick);
    connect(sbtExecute, &QPushButton::clicked, this, &TFrmRepDesign::sbtExecuteClick);
    connect(sbtExecuteFilter, &QPushButton::clicked, this, &TFrmRepDesign::sbtExecuteFilterClick);
    connect(sbtColumns, &QPushButton::clicked, this, &TFrmRepDesign::sbtColumnsClick);
    connect(sbtSaveWidth, &QPushButton::clicked, this, &TFrmRepDesign::sbtSaveWidthClick);
    connect(sbtUpload, &QPushButton::clicked, this, &TFrmRepDesign::sbtUploadClick);
    connect(sbtDownload, &QPushButton::clicked, this, &TFrmRepDesign::sbtDownloadClick);
    connect(sbtExport, &QPushButton::clicked, this, &TFrmRepDesign::sbtExportClick);
    connect(sbtImport, &QPushButton::clicked, this, &TFrmRepDesign::sbtImportClick);
    connect(sbtHelp, &QPushButton::clicked, this, &TFrmRepDesign::F1Execute);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a report only copies its class into the filter box; the list is not narrowed
    // until sbtFilterClick runs.
    connect(dbgReports, &core::DataGrid::rowActivated, this, [this](int row) {
        if (row >= 0 && row < m_reports.size())
            edtClass->setText(m_reports.at(row).text(QStringLiteral("iClass")));
    });
    // Cell edits reach m_filters only through this signal, which is why the methods that read
    // those rows call commitEdit first.
    connect(dbgFilter->model(), &QAbstractItemModel::dataChanged, this, &TFrmRepDesign::filterEdited);
}

// The members are destroyed before the QWidget base deletes the child widgets, so a late signal
// from a grid or the reader would reach slots working on lists that are already gone.
TFrmRepDesign::~TFrmRepDesign()
{
    // Hiding the window commits a cell editor still open and moves the grids' cursors;
    // none of that may reach the rows this window is about to drop.
    dbgFilter->model()->disconnect(this);
    if (QItemSelectionModel* sel = dbgReports->view()->selectionModel())
        sel->disconnect(this);
    if (m_reader)
        m_reader->disconnect(this);
}

// Can run on every showing, but the setup happens once. m_prepared is set before the work starts,
// so a setup that fails is not tried again on the next showing.
void TFrmRepDesign::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        dbgReports->applyGridOptions(pub.option);
        dbgFilter->applyGridOptions(pub.option);
        dbgResult->applyGridOptions(pub.option);
        m_reader = new ReportReader(pub.db(), dbgResult);
        connect(m_reader, &ReportReader::done, this, [this](const QList<core::GridRows>& read) {
            core::guarded([&] {
                dbgResult->setReadRows(read.value(0));
                // The key is taken over only when the rows have arrived. Until then m_resultKey is
                // empty and layoutReady refuses the layout buttons.
                m_resultKey = m_previewKey;
                core::ApplyGridDict(dbgResult, m_resultKey);
                pcResult->setCurrentIndex(0);
                emit previewShown();
            });
        });
        // Failures the reader reports go to the log page, where logError also brings them to the
        // front.
        m_reader->setFailureHandler([this](const QString& text) { logError(text); });
        const auto [first, last] = presetRange(DatePreset::ThisMonth, workstationToday());
        BeginDate->setDate(first);
        EndDate->setDate(last);
        pcMain->setCurrentIndex(0);
        reloadReports();
    });
}

// ------------------------------------------------------------------ report list

void TFrmRepDesign::reloadReports()
{
    // Replaces all the working rows, so unsaved edits of every report are dropped. If the read
    // throws, the assignment does not happen and the old rows and pending deletions stay.
    m_reports = readReportDesigns(core::golPub().db());
    m_deletedReports.clear();
    showReports(m_reports.isEmpty() ? -1 : 0);
}

// Refills the list and makes row current the chosen one, or none for -1. The row changes on the
// way are muted, and the call after the inner block handles the final position once. That call
// must stay outside the block, since reportCurrentChanged returns at once while m_filling is set.
void TFrmRepDesign::showReports(int current)
{
    QList<QVariantList> values;
    for (const DesignRow& r : std::as_const(m_reports))
        values << listValues(r);
    {
        const QScopedValueRollback<bool> quiet(m_filling, true);
        tableservice::showTitledRows(dbgReports, kListFields,
                                     {QStringLiteral("tag"), QStringLiteral("归类"), QStringLiteral("编号"), QStringLiteral("报表名称")},
                                     values);
        // Connected after the grid is filled, so it uses the selection model the view has now.
        // UniqueConnection keeps repeated reloads from adding a second call per row change; it
        // works because the slot is a member function and not a lambda.
        connect(dbgReports->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TFrmRepDesign::reportCurrentChanged, Qt::UniqueConnection);
        if (current >= 0)
            dbgReports->setCurrentRow(current);
    }
    reportCurrentChanged();
}

// An index into m_reports, or -1 when no report is chosen.
int TFrmRepDesign::currentReport() const
{
    return m_current;
}

void TFrmRepDesign::sbtFilterClick()
{
    const QString cls = edtClass->text().trimmed();
    const bool proceOnly = cbProce->isChecked();
    // The class and the check box are copied, so later typing changes nothing until the next
    // click, while m_reports is read live. The bound check matters in sbtRepDeleteClick, where
    // m_reports is one row shorter than the model for a moment.
    dbgReports->model()->setRowPredicate([this, cls, proceOnly](const core::GridModel&, int row) {
        return row < m_reports.size() && reportListAccepts(m_reports.at(row), cls, proceOnly);
    });
    // The filter may have hidden the current report, so the choice is worked out again.
    reportCurrentChanged();
}

// Brings the boxes and the filter rows in line with the list's current row. Edits to a report stay
// in m_reports when the user moves on, but loadFilters reads the filter rows afresh, so unsaved
// ones are dropped.
void TFrmRepDesign::reportCurrentChanged()
{
    if (m_filling)
        return;
    core::guarded([&] {
        // With every row filtered out there is no report to edit, whatever currentRow still says.
        const int row = dbgReports->model()->shownRows() > 0 ? dbgReports->currentRow() : -1;
        m_current = row >= 0 && row < m_reports.size() ? row : -1;
        showCurrentReport();
        loadFilters();
    });
}

// Copies the current report into the boxes, or clears them with an empty row when there is none.
// Without m_filling each setText would call editChanged and write back into the row as if the user
// had typed.
void TFrmRepDesign::showCurrentReport()
{
    const QScopedValueRollback<bool> quiet(m_filling, true);
    const DesignRow r = m_current >= 0 ? m_reports.at(m_current) : DesignRow();
    edtTag->setText(r.text(QStringLiteral("iTag")));
    edtRID->setText(r.text(QStringLiteral("RID")));
    edtRName->setText(r.text(QStringLiteral("RName")));
    edtFrmName->setText(r.text(QStringLiteral("FrmName")));
    edtDate->setText(r.text(QStringLiteral("sDate")));
    edtRClass->setText(r.text(QStringLiteral("iClass")));
    cbIsProce->setChecked(r.flag(QStringLiteral("isProce")));
    mmSQL0->setPlainText(r.text(QStringLiteral("SQL0")));
    mmWhere->setPlainText(r.text(QStringLiteral("sWhere")));
    mmOrder->setPlainText(r.text(QStringLiteral("sOrder")));
    for (int i = 0; i < cbVersions.size(); ++i)
        cbVersions.at(i)->setChecked(r.flag(reportEditionColumns().at(i)));
}

// Writes one changed field into the current report. m_current serves both as the index in
// m_reports and as the row in the list's model, so the two must always be added to and removed
// from in step.
void TFrmRepDesign::editChanged(const QString& column, const QVariant& value)
{
    if (m_filling || m_current < 0)
        return;
    m_reports[m_current].set(column, value);
    if (kListFields.contains(column))
        dbgReports->model()->setValue(m_current, column, m_reports.at(m_current).values.value(column));
}

void TFrmRepDesign::sbtRepAddClick()
{
    core::guarded([&] {
        const DesignRow row = newReportRow();
        // m_reports grows before the model does, so a row predicate running during appendRow
        // already finds the new report.
        m_reports.append(row);
        {
            const QScopedValueRollback<bool> quiet(m_filling, true);
            dbgReports->model()->appendRow(listValues(row));
            dbgReports->setCurrentRow(int(m_reports.size()) - 1);
        }
        // Called by hand because the row change above was muted; it makes the new report current,
        // and only then do the boxes show its values.
        reportCurrentChanged();
        pcMain->setCurrentWidget(ui->tsContent);
        edtTag->setFocus();
    });
}

// Takes the report out of the list, with nothing written until the save. A report with key 12,
// say, is marked Deleted and kept for the store, while a new one with key 0 just disappears.
void TFrmRepDesign::sbtRepDeleteClick()
{
    core::guarded([&] {
        if (m_current < 0)
            return;
        DesignRow gone = m_reports.takeAt(m_current);
        if (gone.key > 0) {
            gone.state = DesignRow::State::Deleted;
            m_deletedReports.append(gone);
        }
        {
            const QScopedValueRollback<bool> quiet(m_filling, true);
            // m_current still holds the old position here; reportCurrentChanged then works out the
            // new one.
            dbgReports->model()->removeRowAt(m_current);
        }
        reportCurrentChanged();
    });
}

// Drops the changes to all reports, not just the current one, by reading the list again.
void TFrmRepDesign::sbtRepCancelClick()
{
    core::guarded([&] { reloadReports(); });
}

void TFrmRepDesign::sbtSaveClick()
{
    SaveReportDefinition();
}

// Checks the current report, then saves. The current report being pending or a deletion waiting
// decides whether a save takes place, but the list handed over holds all the reports.
void TFrmRepDesign::SaveReportDefinition()
{
    if (m_current < 0 && m_deletedReports.isEmpty())
        return;
    // The fields on screen are asked for first, in the order the form shows them.
    if (m_current >= 0 && !core::guarded([&] { checkReportDesign(m_reports.at(m_current)); }))
        return;
    if (!(m_current >= 0 && m_reports.at(m_current).isPending()) && m_deletedReports.isEmpty())
        return;
    // The store works on this copy, so a save that does not succeed leaves m_reports and
    // m_deletedReports unchanged and can be repeated.
    QList<DesignRow> rows = m_reports + m_deletedReports;
    if (core::guardedSave([&] { reports::SaveReportDefinition(core::golPub().db(), rows); }) != core::SaveOutcome::Saved)
        return;
    // Saved rows keep their places; only the new ones got keys, and a moved code moved the
    // filter rows with it.
    m_reports = rows;
    m_deletedReports.clear();
    // m_filterRid is the code the filter rows were read under. If the saved report now has another
    // code, the rows on screen still carry the old one and are read again.
    if (m_current >= 0 && m_reports.at(m_current).text(QStringLiteral("RID")) != m_filterRid)
        core::guarded([&] { loadFilters(); });
}

// ------------------------------------------------------------------ filter rows

void TFrmRepDesign::loadFilters()
{
    // Remembered so that SaveReportDefinition can notice a changed code. A new report with no code
    // yet gets an empty list without a query.
    m_filterRid = m_current >= 0 ? m_reports.at(m_current).text(QStringLiteral("RID")) : QString();
    m_filters = m_current >= 0 && !m_filterRid.isEmpty() ? readFilterDesigns(core::golPub().db(), m_filterRid)
                                                         : QList<DesignRow>();
    m_deletedFilters.clear();
    showFilters();
}

// Muted to the end of the function, because filling the grid would otherwise come back through
// filterEdited as edits. The titles follow filterDesignColumns() by position, so a column added
// there needs a title here.
void TFrmRepDesign::showFilters()
{
    QList<QVariantList> values;
    for (const DesignRow& r : std::as_const(m_filters))
        values << filterValues(r);
    const QScopedValueRollback<bool> quiet(m_filling, true);
    tableservice::showTitledRows(dbgFilter, filterDesignColumns(),
                                 {QStringLiteral("报表编号"), QStringLiteral("顺序"), QStringLiteral("字段"),
                                  QStringLiteral("显示名"), QStringLiteral("数类"), QStringLiteral("宽度"),
                                  QStringLiteral("外表"), QStringLiteral("主键"), QStringLiteral("显键"),
                                  QStringLiteral("条件")},
                                 values, true);
}

// Copies changed cells from the grid into m_filters. The indexes count shown rows, so shownRow
// translates each into a position in m_filters; a row without a match is skipped. All columns of a
// touched row are copied, not only the changed one.
void TFrmRepDesign::filterEdited(const QModelIndex& from, const QModelIndex& to)
{
    if (m_filling)
        return;
    core::GridModel* m = dbgFilter->model();
    for (int shown = from.row(); shown <= to.row(); ++shown) {
        const int row = m->shownRow(shown);
        if (row < 0 || row >= m_filters.size())
            continue;
        for (const QString& f : filterDesignColumns())
            m_filters[row].set(f, m->value(row, f));
    }
}

void TFrmRepDesign::sbtFilterAddClick()
{
    core::guarded([&] {
        if (m_current < 0)
            return;
        // Commits an open cell first, so newFilterRow sees the rows with the last typed value in
        // them.
        dbgFilter->commitEdit();
        const DesignRow row = newFilterRow(m_reports.at(m_current).text(QStringLiteral("RID")), m_filters);
        m_filters.append(row);
        int at = 0;
        {
            const QScopedValueRollback<bool> quiet(m_filling, true);
            at = dbgFilter->model()->appendRow(filterValues(row));
        }
        dbgFilter->setCurrentRow(at);
        const QModelIndex cell = dbgFilter->model()->rowIndex(at, dbgFilter->logicalColumn(QStringLiteral("FieldName")));
        // The index is invalid when the grid cannot show that cell; the row is still added, only
        // without opening an editor.
        if (cell.isValid()) {
            dbgFilter->view()->setCurrentIndex(cell);
            dbgFilter->view()->setFocus();
            dbgFilter->view()->edit(cell);
        }
    });
}

// Works like deleting a report: a stored row is kept as Deleted for the next save, a new one is
// simply dropped. The open cell is committed first, while its row is still at its old position.
void TFrmRepDesign::sbtFilterDeleteClick()
{
    core::guarded([&] {
        dbgFilter->commitEdit();
        const int row = dbgFilter->model()->shownRows() > 0 ? dbgFilter->currentRow() : -1;
        if (row < 0 || row >= m_filters.size())
            return;
        DesignRow gone = m_filters.takeAt(row);
        if (gone.key > 0) {
            gone.state = DesignRow::State::Deleted;
            m_deletedFilters.append(gone);
        }
        const QScopedValueRollback<bool> quiet(m_filling, true);
        dbgFilter->model()->removeRowAt(row);
    });
}

void TFrmRepDesign::sbtFilterSaveClick()
{
    SaveFilterRows();
}

// Saves when the current row is pending or a deletion is waiting, and then hands over the whole
// list. As with reports, the store gets a copy, so a failed save keeps the working rows and
// deletions.
void TFrmRepDesign::SaveFilterRows()
{
    dbgFilter->commitEdit();
    const int row = dbgFilter->model()->shownRows() > 0 ? dbgFilter->currentRow() : -1;
    const bool currentPending = row >= 0 && row < m_filters.size() && m_filters.at(row).isPending();
    if (!currentPending && m_deletedFilters.isEmpty())
        return;
    QList<DesignRow> rows = m_filters + m_deletedFilters;
    if (core::guardedSave([&] { reports::SaveFilterRows(core::golPub().db(), rows); }) != core::SaveOutcome::Saved)
        return;
    m_filters = rows;
    m_deletedFilters.clear();
}

QList<QWidget*> TFrmRepDesign::filterControls() const
{
    return m_panel->controls();
}

// Builds the filter controls from the rows as edited, saved or not. The sort works on a copy
// because positions in m_filters must match the grid's rows.
void TFrmRepDesign::sbtShowFilterClick()
{
    core::guarded([&] {
        dbgFilter->commitEdit();
        QList<DesignRow> rows = m_filters;
        std::stable_sort(rows.begin(), rows.end(), [](const DesignRow& a, const DesignRow& b) {
            // Compares as numbers, so 10, 2, 2 becomes 2, 2, 10 with the two equal rows in grid
            // order; as text 10 would come first. A blank or non-numeric order counts as 0 and
            // goes to the front.
            return a.values.value(QStringLiteral("iOrder")).toInt() < b.values.value(QStringLiteral("iOrder")).toInt();
        });
        QList<ReportFilterDef> defs;
        for (const DesignRow& r : std::as_const(rows))
            defs << filterDefOf(r);
        m_panel->build(core::golPub().db(), defs);
    });
}

// ------------------------------------------------------------------ preview

void TFrmRepDesign::sbtExecuteClick()
{
    core::guarded([&] { PreviewDefinition({}); });
}

void TFrmRepDesign::sbtExecuteFilterClick()
{
    core::guarded([&] {
        // The conditions come from the controls last built by sbtShowFilterClick; filter rows
        // edited since then have no effect until the controls are built again.
        const FilterWhere f = m_panel->where();
        mmConditions->setPlainText(f.memo);
        PreviewDefinition(f);
    });
}

// Clearing the key together with the rows makes layoutReady false, so no layout can be saved from
// an empty grid.
void TFrmRepDesign::closePreview()
{
    dbgResult->setRows({}, {});
    m_resultKey.clear();
}

// Runs the current report as edited, without saving it. A blank FrmName empties the preview and
// runs nothing, since the result would have no key for its layout. When reportRun yields no run,
// the previous preview stays.
void TFrmRepDesign::PreviewDefinition(const FilterWhere& filter)
{
    if (m_current < 0)
        return;
    const core::ReportDefinition def = reportDefinitionOf(m_reports.at(m_current));
    if (def.FrmName.trimmed().isEmpty()) {
        closePreview();
        return;
    }
    // The preview takes whole days: its range has no times to type.
    std::optional<ReportPeriod> range;
    // A period is needed for a date column or a procedure, otherwise the range stays empty.
    // Choosing 1 May to 3 May covers 1 May 00:00:00 to 3 May 23:59:59.
    if (!def.sDate.trimmed().isEmpty() || def.isProce)
        range = reportPeriod(BeginDate->date(), QStringLiteral("00:00:00"), EndDate->date(), QStringLiteral("23:59:59"));
    const std::optional<ReportRun> run = reportRun(def, range, filter);
    if (!run)
        return;
    closePreview();
    // Held back until the rows arrive, when the done handler makes it m_resultKey. Changing
    // FrmName during the run therefore does not mislabel the result.
    m_previewKey = def.FrmName.trimmed();
    // A core::Error raised while starting the run goes to the log page, like the failures the
    // reader reports later. Errors from building the run are outside this block and reach the
    // caller's core::guarded.
    try {
        m_reader->startRun(core::golPub().db(), *run);
    } catch (const core::Error& e) {
        logError(e.text());
    }
}

// Appends a line such as 09:05:07 followed by the text, and switches to the log page so that the
// message is seen.
void TFrmRepDesign::logError(const QString& text)
{
    mmLog->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + text);
    pcResult->setCurrentWidget(ui->tsLog);
}

void TFrmRepDesign::choosePreset(DatePreset preset)
{
    const auto [first, last] = presetRange(preset, workstationToday());
    BeginDate->setDate(first);
    EndDate->setDate(last);
}

// ------------------------------------------------------------------ layout of the result

bool TFrmRepDesign::layoutReady() const
{
    // Compares the FrmName on screen with the key of the shown result. After a preview under RepA,
    // typing RepB makes this false until RepB has been previewed, which keeps one report's layout
    // from being stored under another's key. It is also false during a run, when m_resultKey is
    // empty.
    const QString key = edtFrmName->text().trimmed();
    return !key.isEmpty() && key == m_resultKey;
}

void TFrmRepDesign::sbtColumnsClick()
{
    core::guarded([&] {
        // The dictionary is applied to the grid again only when the setup call returns true.
        if (layoutReady() && core::GridColumnSetup(m_resultKey))
            core::ApplyGridDict(dbgResult, m_resultKey);
    });
}

void TFrmRepDesign::sbtSaveWidthClick()
{
    core::guarded([&] {
        // Stores the preview grid's layout under the key the result was loaded with.
        if (layoutReady())
            core::SaveGridDict(dbgResult, m_resultKey);
    });
}

void TFrmRepDesign::sbtUploadClick()
{
    core::guarded([&] {
        // Only the first argument sets the direction of the copy: false here, true in
        // sbtDownloadClick.
        if (layoutReady())
            core::CopyGridDict(false, m_resultKey);
    });
}

void TFrmRepDesign::sbtDownloadClick()
{
    core::guarded([&] {
        if (layoutReady())
            core::CopyGridDict(true, m_resultKey);
    });
}

// ------------------------------------------------------------------ report store files

// The file carries the report as it is stored: edits not yet saved would travel without
// having passed the save's checks.
void TFrmRepDesign::sbtExportClick()
{
    core::guarded([&] {
        if (m_current < 0 || m_current >= m_reports.size())
            return;
        const DesignRow& row = m_reports.at(m_current);
        // A key of 0 marks a report that was never stored, so there is nothing to read back for it
        // even if it is not pending.
        bool pending = row.isPending() || row.key == 0;
        for (const DesignRow& f : std::as_const(m_filters))
            pending = pending || f.isPending();
        if (pending)
            throw core::UserError(QStringLiteral("报表设计已经修改，请先保存！"));
        core::Db& db = core::golPub().db();
        const std::optional<StoredReport> stored = readStoredReport(db, row.key);
        // The report was in the list but its key is no longer found, so it was removed in the
        // meantime; this is raised as a conflict rather than exporting the copy in memory.
        if (!stored)
            throw core::ConflictError(core::kChangedMeanwhile);
        // The filters are looked up by the code just read from the database, so report and filters
        // both come from what is stored.
        exportReportWithDialogs(this, *stored, readReportFilters(db, stored->RID));
    });
}

void TFrmRepDesign::sbtImportClick()
{
    core::guarded([&] {
        // Reloads only when the import returns true, because reloading drops every unsaved edit in
        // the window.
        if (importReportWithDialogs(this))
            reloadReports();
    });
}

} // namespace reports
