/*
 * Runs one report in a modal window. prepareReport takes the definition, reads its filters,
 * presets the range and creates the reader; the find, filter and refresh buttons then lead to
 * ExecuteReport, which clears the old result and starts the reader. When the reader signals done,
 * showResult fills both grids, and BuildResultColumns lays out the result grid and feeds the chart
 * from the grid dictionary. m_open tells whether m_result belongs to a finished run, m_prepared
 * whether the window has its report. prepareReport must come before a run, because m_reader is
 * null until then.
 */
#include "reports/screens/UFrmRep.h"
#include "reports/screens/ReportWidgets.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "reports/screens/ReportChart.h"
#include "reports/screens/ReportFilterPanel.h"
#include "reports/screens/ReportReader.h"
#include "reports/screens/UBaseRepCenter.h"

#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Prefers the date supplied by the main window's today hook; the system clock is only the fallback
// when no hook is set.
QDate workstationToday()
{
    const auto& today = core::services().mainWindow.today;
    return today ? today() : QDate::currentDate();
}

} // namespace

TFrmRep::TFrmRep(QWidget* parent) : core::TFrmBase(parent)
{
    // Every report window shares one caption section.
    setObjectName(QStringLiteral("FrmRep"));
    setToolTip(QStringLiteral("FrmRep"));

    gbRange = new QGroupBox(QStringLiteral("*按时间段查询"), this);
    gbRange->setObjectName(QStringLiteral("gbRange"));
    BeginDate = dateBox("BeginDate", gbRange);
    EndDate = dateBox("EndDate", gbRange);
    Time1 = new QLineEdit(QStringLiteral("00:00:00"), gbRange);
    Time1->setObjectName(QStringLiteral("Time1"));
    Time2 = new QLineEdit(QStringLiteral("23:59:59"), gbRange);
    Time2->setObjectName(QStringLiteral("Time2"));
    sbtPeriod = new QToolButton(gbRange);
    sbtPeriod->setObjectName(QStringLiteral("sbtPeriod"));
    sbtPeriod->setText(QStringLiteral("时段"));
    // The runner leaves the previous week to the designer.
    pmPeriod = addPeriodMenu(sbtPeriod, [this](DatePreset p) { choosePreset(p); }, false);
    sbtFind = button(QStringLiteral("查找"), "sbtFind", gbRange);
    auto* rangeLayout = new QHBoxLayout(gbRange);
    rangeLayout->addWidget(new QLabel(QStringLiteral("起始"), gbRange));
    rangeLayout->addWidget(BeginDate);
    rangeLayout->addWidget(Time1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("结束"), gbRange));
    rangeLayout->addWidget(EndDate);
    rangeLayout->addWidget(Time2);
    rangeLayout->addWidget(sbtPeriod);
    rangeLayout->addWidget(sbtFind);
    rangeLayout->addStretch(1);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* dataPage = new QWidget(pcMain);
    splResult = new QSplitter(Qt::Horizontal, dataPage);
    splResult->setObjectName(QStringLiteral("splResult"));
    dbgResult = new core::DataGrid(splResult);
    dbgResult->setObjectName(QStringLiteral("dbgResult"));
    dbgResult->setSortable(true);
    dbgResult->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgResult->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    pmGrid = new QMenu(this);
    QAction* editColumns = pmGrid->addAction(QStringLiteral("编辑显示列"));
    connect(editColumns, &QAction::triggered, this, &TFrmRep::sbtColumnsClick);
    // For a scroll area Qt reports this position in viewport coordinates, so it is mapped through
    // the viewport; mapping through the view would shift the menu by the header and frame.
    connect(dbgResult->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmGrid->popup(dbgResult->view()->viewport()->mapToGlobal(at)); });
    pnlFilter = new QWidget(splResult);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilterFields = new QWidget(pnlFilter);
    pnlFilterFields->setObjectName(QStringLiteral("pnlFilterFields"));
    m_panel = std::make_unique<ReportFilterPanel>(pnlFilterFields);
    sbtFilter = button(QStringLiteral("按内容查询"), "sbtFilter", pnlFilter);
    mmConditions = new QPlainTextEdit(pnlFilter);
    mmConditions->setObjectName(QStringLiteral("mmConditions"));
    mmConditions->setReadOnly(true);
    auto* filterLayout = new QVBoxLayout(pnlFilter);
    filterLayout->addWidget(new QLabel(QStringLiteral("内容查找列表"), pnlFilter));
    filterLayout->addWidget(pnlFilterFields, 1);
    filterLayout->addWidget(sbtFilter);
    filterLayout->addWidget(mmConditions);
    // The order fixes the splitter indexes: the grid is 0 and takes the extra width, the filter
    // panel is 1, and handle(1), which BuildFilterPanel and sbtToggleClick hide, is the one
    // between them.
    splResult->addWidget(dbgResult);
    splResult->addWidget(pnlFilter);
    splResult->setStretchFactor(0, 1);
    sbtToggle = button(QStringLiteral("隐藏/显示查询栏"), "sbtToggle", dataPage);
    auto* dataLayout = new QVBoxLayout(dataPage);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(splResult, 1);
    dataLayout->addWidget(sbtToggle, 0, Qt::AlignRight);
    chart = new ReportChart(pcMain);
    dbgClassic = new core::DataGrid(pcMain);
    dbgClassic->setObjectName(QStringLiteral("dbgClassic"));
    dbgClassic->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The data page has to stay the first tab, since prepareReport writes the report's name onto
    // tab 0.
    pcMain->addTab(dataPage, QStringLiteral("数据内容"));
    pcMain->addTab(chart, QStringLiteral("图形内容"));
    pcMain->addTab(dbgClassic, QStringLiteral("传统"));

    auto* bar = new QWidget(this);
    sbtHelp = button(QStringLiteral("帮助(&F1)"), "sbtHelp", bar);
    sbtClose = button(QStringLiteral("关闭"), "sbtClose", bar);
    sbtPrint = button(QStringLiteral("打印"), "sbtPrint", bar);
    sbtRefresh = button(QStringLiteral("刷新"), "sbtRefresh", bar);
    sbtColumns = button(QStringLiteral("列设置"), "sbtColumns", bar);
    sbtExport = new QToolButton(bar);
    sbtExport->setObjectName(QStringLiteral("sbtExport"));
    sbtExport->setText(QStringLiteral("导出"));
    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(sbtHelp);
    barLayout->addStretch(1);
    barLayout->addWidget(sbtPrint);
    barLayout->addWidget(sbtRefresh);
    barLayout->addWidget(sbtColumns);
    barLayout->addWidget(sbtExport);
    barLayout->addWidget(sbtClose);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(gbRange);
    outer->addWidget(pcMain, 1);
    outer->addWidget(bar);

    connect(sbtFind, &QPushButton::clicked, this, &TFrmRep::sbtFindClick);
    connect(sbtFilter, &QPushButton::clicked, this, &TFrmRep::sbtFilterClick);
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmRep::sbtRefreshClick);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmRep::sbtPrintClick);
    connect(sbtColumns, &QPushButton::clicked, this, &TFrmRep::sbtColumnsClick);
    connect(sbtToggle, &QPushButton::clicked, this, &TFrmRep::sbtToggleClick);
    connect(sbtHelp, &QPushButton::clicked, this, &TFrmRep::F1Execute);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda captures only this, so it reads m_result as it stands when the row is activated
    // and follows the latest run.
    connect(dbgResult, &core::DataGrid::rowActivated, this, [this](int row) {
        core::guarded([&] { openReportBill(m_result, row, this); });
    });
}

TFrmRep::~TFrmRep()
{
    if (m_prepared)
        core::guarded([&] { SaveResultColumns(); });
}

void TFrmRep::ShowReport(const core::ReportDefinition& report)
{
    prepareReport(report);
    exec();
}

// Order matters here: m_report has to be set before the range and columns are worked out,
// m_filters before the panel is built, and m_reader before a button can start a run.
void TFrmRep::prepareReport(const core::ReportDefinition& report)
{
    m_report = report;
    setWindowTitle(report.RName);
    setFunctionTag(report.iTag.toInt());
    // The dates are preset even when the range box is about to be hidden: for a procedure without
    // a date column, range() still reads them, so such a run covers the current month.
    const auto [first, last] = presetRange(DatePreset::ThisMonth, workstationToday());
    BeginDate->setDate(first);
    EndDate->setDate(last);
    gbRange->setVisible(!report.sDate.trimmed().isEmpty());
    core::TZuzOvoPublic& pub = core::golPub();
    dbgResult->applyGridOptions(pub.option);
    dbgClassic->applyGridOptions(pub.option);
    m_filters = readReportFilters(pub.db(), report.RID);
    BuildFilterPanel();
    m_reader = new ReportReader(pub.db(), dbgResult);
    // value(0) gives empty rows when the reader delivers an empty list, so showResult needs no
    // check of its own.
    connect(m_reader, &ReportReader::done, this, [this](const QList<core::GridRows>& read) {
        core::guarded([&] { showResult(read.value(0)); });
    });
    // From here on changeEvent and resizeEvent force the window to stay maximised, and the
    // destructor tries to save the columns.
    m_prepared = true;
    BuildResultColumns();
    pcMain->setTabText(0, report.RName);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// A report without filters shows neither the panel nor its toggle button. The splitter handle is
// hidden as well, or a drag bar would be left beside the grid.
void TFrmRep::BuildFilterPanel()
{
    const bool any = !m_filters.isEmpty();
    pnlFilter->setVisible(any);
    sbtToggle->setVisible(any);
    if (QSplitterHandle* h = splResult->handle(1))
        h->setVisible(any);
    m_panel->build(core::golPub().db(), m_filters);
}

FilterWhere TFrmRep::BuildFilterWhere() const
{
    return m_panel->where();
}

QList<QWidget*> TFrmRep::filterControls() const
{
    return m_panel->controls();
}

// An empty result means the run has no period. A blank sDate with isProce false gives nullopt; a
// blank sDate with isProce true, or a filled sDate, gives the period made from the two dates and
// the two typed times.
std::optional<ReportPeriod> TFrmRep::range() const
{
    // A procedure gets the range's dates even when the report names no date column.
    if (m_report.sDate.trimmed().isEmpty() && !m_report.isProce)
        return std::nullopt;
    return reportPeriod(BeginDate->date(), Time1->text(), EndDate->date(), Time2->text());
}

// Runs with an empty filter, which also becomes m_lastFilter, so a later refresh repeats the
// unfiltered run.
void TFrmRep::sbtFindClick()
{
    core::guarded([&] { ExecuteReport({}); });
}

void TFrmRep::sbtFilterClick()
{
    core::guarded([&] {
        const FilterWhere f = BuildFilterWhere();
        mmConditions->setPlainText(f.memo);
        ExecuteReport(f);
    });
}

// Repeats the last run with its filter but with the range as it is on screen now. closeResult
// clears m_open, so the button does nothing before the first result or while a run is still under
// way.
void TFrmRep::sbtRefreshClick()
{
    core::guarded([&] {
        if (m_open)
            ExecuteReport(m_lastFilter);
    });
}

// Empties the result and everything that displays it. It must leave m_lastFilter alone: on a
// refresh, ExecuteReport's filter parameter is a reference to that very member.
void TFrmRep::closeResult()
{
    m_open = false;
    m_result = {};
    dbgResult->setFilterText(QString());
    dbgResult->setReadRows({});
    dbgClassic->setReadRows({});
    chart->setRows({});
}

// Builds the run first and closes the old result only once there is one, so when reportRun yields
// nothing the rows on screen stay. The new rows arrive later through the reader's done signal and
// showResult.
void TFrmRep::ExecuteReport(const FilterWhere& filter)
{
    const std::optional<ReportRun> run = reportRun(m_report, range(), filter);
    if (!run)
        return;
    closeResult();
    m_lastFilter = filter;
    m_reader->startRun(core::golPub().db(), *run);
}

// Ends a run. The rows are copied into m_result and dbgResult before the last use moves them into
// dbgClassic; moving them earlier would leave the later targets empty.
void TFrmRep::showResult(core::GridRows rows)
{
    m_result = rows;
    // Must be set before BuildResultColumns, which passes the field names on and lays out
    // dbgResult only while a result is open.
    m_open = true;
    dbgResult->setReadRows(rows);
    dbgClassic->setReadRows(std::move(rows));
    if (!m_report.FrmName.isEmpty())
        core::ApplyGridDict(dbgClassic, m_report.FrmName);
    BuildResultColumns();
    emit reportShown();
}

// Matches the dictionary rows of FrmName with the columns dbgResult really has. Without an open
// result only the chart is set up. For dictionary rows b, A and result columns a, B, c, the grid
// ends up with B, a and then c hidden.
void TFrmRep::BuildResultColumns()
{
    if (m_report.FrmName.isEmpty())
        return;
    const QList<core::GridDictRow> rows = reports::BuildResultColumns(
        core::gridLocalDictionaryDb(), core::gridBusinessDb(), m_report.FrmName, m_open ? m_result.fields : QStringList());
    chart->setFields(resultChartFields(rows));
    chart->setRows(m_result);
    if (!m_open)
        return;
    QList<core::GridColumnState> states;
    const QList<core::GridColumnState> present = dbgResult->columnStates();
    // Finds a result column without regard to case. A state with an empty field means the result
    // has no such column, and the loop below skips that dictionary row.
    auto presentOf = [&](const QString& field) {
        for (const core::GridColumnState& s : present)
            if (s.field.compare(field, Qt::CaseInsensitive) == 0)
                return s;
        return core::GridColumnState{};
    };
    QStringList listed;
    for (const core::GridDictRow& r : rows) {
        core::GridColumnState s = presentOf(r.Fileld);
        if (s.field.isEmpty())
            continue;
        // The caption is the first non-empty one of CusterCaption, Caption and the field name, so
        // a column never gets a blank title from the dictionary.
        s.title = r.CusterCaption.isEmpty() ? r.Caption : r.CusterCaption;
        if (s.title.isEmpty())
            s.title = r.Fileld;
        s.visible = true;
        s.width = r.iWidth;
        // Sum wins when a row has both isSum and isCount set.
        s.footer = r.isSum ? core::FooterKind::Sum : r.isCount ? core::FooterKind::Count : core::FooterKind::None;
        states.append(s);
        // Kept in lower case so that the search below ignores case just as presentOf does.
        listed.append(s.field.toLower());
    }
    // Columns the dictionary does not show stay hidden behind the listed ones.
    for (core::GridColumnState s : present)
        if (!listed.contains(s.field.toLower())) {
            s.visible = false;
            states.append(s);
        }
    dbgResult->setColumnStates(states);
}

// While no result is open, dbgResult holds no rows or layout of a finished run, so nothing is
// written. A window closed during a run therefore leaves the stored columns as they were.
void TFrmRep::SaveResultColumns()
{
    if (m_open && !m_report.FrmName.isEmpty())
        core::SaveGridDict(dbgResult, m_report.FrmName);
}

void TFrmRep::sbtPrintClick()
{
    core::guarded([&] { core::printGrid(dbgResult, windowTitle(), {windowTitle()}); });
}

// Exports dbgClassic, whose layout comes from ApplyGridDict, whereas printing uses dbgResult with
// the layout made by BuildResultColumns.
void TFrmRep::exportClick(int kind)
{
    core::guarded([&] { core::ExportGrid(dbgClassic, kind); });
}

// Lays out the result again without a new run, since the rows are still in m_result. A report
// without FrmName has no dictionary key to edit.
void TFrmRep::sbtColumnsClick()
{
    core::guarded([&] {
        if (m_report.FrmName.isEmpty())
            return;
        core::GridColumnSetup(m_report.FrmName);
        BuildResultColumns();
    });
}

// The handle follows the panel, so a hidden panel leaves no drag bar behind.
void TFrmRep::sbtToggleClick()
{
    const bool shown = !pnlFilter->isVisible();
    pnlFilter->setVisible(shown);
    if (QSplitterHandle* h = splResult->handle(1))
        h->setVisible(shown);
}

void TFrmRep::choosePreset(DatePreset preset)
{
    const auto [first, last] = presetRange(preset, workstationToday());
    BeginDate->setDate(first);
    EndDate->setDate(last);
}

// Puts the window back to maximised when it loses that state. The call raises another state
// change, but by then the maximised flag is set, so the condition fails and the recursion ends.
void TFrmRep::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && m_prepared && !(windowState() & Qt::WindowMaximized))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Catches a resize that leaves the window in its normal state. A minimised window is left alone,
// as restoring it here would undo the user's minimising.
void TFrmRep::resizeEvent(QResizeEvent* e)
{
    core::TFrmBase::resizeEvent(e);
    if (m_prepared && isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace reports
