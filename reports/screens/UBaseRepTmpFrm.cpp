/*
 * Builds the fixed sales report forms: a shared base lays out the query bar, date bar, result tabs
 * and tools, and the subclasses add their own inputs and choose what to run. The first FormShow
 * sets the default dates, creates the reader and calls the virtual RunReport. RunReport passes a
 * run to startRun, the reader signals done with the rows it read, the run's build function turns
 * them into a FixedResult, and showResult fills grid and chart. The grid key selects the saved
 * column layout and the chart fields. Startup order matters, as startRun does nothing until
 * FormShow has made the reader.
 */
#include "reports/screens/UBaseRepTmpFrm.h"
#include "reports/screens/ReportWidgets.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "reports/screens/ReportChart.h"
#include "reports/screens/ReportReader.h"
#include "tableservice/screens/RowsGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

// Builds the shared widgets but leaves sbtQuery and sbtRefresh out of their layouts. A subclass
// adds them after its own inputs, so that the button ends the row, and hides the bar it does not
// use. No report runs here, since RunReport would not yet reach the subclass from a base
// constructor.
TFrmBaseRepTmpFrm::TFrmBaseRepTmpFrm(QWidget* parent) : core::TFrmBase(parent)
{
    // Borderless, filling the page's panel.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("FrmBaseRepTmpFrm"));
    gbCaption = new QGroupBox(this);
    gbCaption->setObjectName(QStringLiteral("gbCaption"));

    pnlQueryBar = new QWidget(gbCaption);
    pnlQueryBar->setObjectName(QStringLiteral("pnlQueryBar"));
    queryBarLayout = new QHBoxLayout(pnlQueryBar);
    queryBarLayout->setContentsMargins(0, 0, 0, 0);
    sbtQuery = button(QStringLiteral("查询"), "sbtQuery", pnlQueryBar);

    pnlDate = new QWidget(gbCaption);
    pnlDate->setObjectName(QStringLiteral("pnlDate"));
    Date1 = dateBox("Date1", pnlDate);
    Date2 = dateBox("Date2", pnlDate);
    // The default times span a whole day, from 00:00:00 to 23:59:59, so the date boxes alone
    // decide the period until a time is typed.
    Time1 = new QLineEdit(QStringLiteral("00:00:00"), pnlDate);
    Time1->setObjectName(QStringLiteral("Time1"));
    Time2 = new QLineEdit(QStringLiteral("23:59:59"), pnlDate);
    Time2->setObjectName(QStringLiteral("Time2"));
    sbtRefresh = button(QStringLiteral("刷新(F&5)"), "sbtRefresh", pnlDate);
    dateLayout = new QHBoxLayout(pnlDate);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(new QLabel(QStringLiteral("期间"), pnlDate));
    dateLayout->addWidget(Date1);
    dateLayout->addWidget(Time1);
    dateLayout->addWidget(new QLabel(QStringLiteral("到"), pnlDate));
    dateLayout->addWidget(Date2);
    dateLayout->addWidget(Time2);

    pcReport = new QTabWidget(gbCaption);
    pcReport->setObjectName(QStringLiteral("pcReport"));
    dbgReport = new core::DataGrid(pcReport);
    dbgReport->setObjectName(QStringLiteral("dbgReport"));
    dbgReport->setSortable(true);
    chart = new ReportChart(pcReport);
    pcReport->addTab(dbgReport, QStringLiteral("数据"));
    pcReport->addTab(chart, QStringLiteral("图表"));

    pnlTool = new QWidget(gbCaption);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    sbtPrint = button(QStringLiteral("打印表格"), "sbtPrint", pnlTool);
    sbtColumns = button(QStringLiteral("列设置"), "sbtColumns", pnlTool);
    sbtExport = new QToolButton(pnlTool);
    sbtExport->setObjectName(QStringLiteral("sbtExport"));
    sbtExport->setText(QStringLiteral("导出"));
    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });
    toolLayout = new QHBoxLayout(pnlTool);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->addWidget(sbtPrint);
    toolLayout->addWidget(sbtColumns);
    toolLayout->addWidget(sbtExport);
    toolLayout->addStretch(1);

    auto* inner = new QVBoxLayout(gbCaption);
    inner->addWidget(pnlTool);
    inner->addWidget(pnlQueryBar);
    inner->addWidget(pnlDate);
    inner->addWidget(pcReport, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(gbCaption);

    // The slot is virtual, so this one connection also reaches a subclass override, such as the
    // one that filters rows instead of running the report.
    connect(sbtQuery, &QPushButton::clicked, this, &TFrmBaseRepTmpFrm::sbtQueryClick);
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmBaseRepTmpFrm::refreshClick);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmBaseRepTmpFrm::sbtPrintClick);
    connect(sbtColumns, &QPushButton::clicked, this, &TFrmBaseRepTmpFrm::sbtColumnsClick);
}

// Saves the layout here because the child grid still exists: Qt deletes child widgets in the base
// class destructor, after this body. A form without a key, or one that was not shown, has no
// layout to keep.
TFrmBaseRepTmpFrm::~TFrmBaseRepTmpFrm()
{
    if (!m_gridKey.isEmpty() && m_prepared)
        core::guarded([&] { core::SaveGridDict(dbgReport, m_gridKey); });
}

void TFrmBaseRepTmpFrm::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_prepared)
        return;
    // Set before the setup, so a later show neither creates a second reader nor connects done
    // twice. Subclasses also read this flag to tell whether the first show has happened.
    m_prepared = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        gbCaption->setTitle(windowTitle());
        dbgReport->applyGridOptions(pub.option);
        setDefaultDates();
        m_reader = new ReportReader(pub.db(), dbgReport);
        // The rows arrive after startRun has returned, so the build function is taken from m_build
        // at that point. showResult is virtual, which lets a subclass fill further grids from the
        // same result.
        connect(m_reader, &ReportReader::done, this, [this](const QList<core::GridRows>& read) {
            core::guarded([&] {
                if (m_build)
                    showResult(m_build(read));
            });
        });
    });
    // Outside the guarded block, after the dates and the reader are in place. If the setup stopped
    // before creating the reader, the call still happens but startRun returns at once.
    RunReport();
}

// Each box falls back to today on its own: with a valid BeginDate and an invalid EndDate, the
// period runs from BeginDate to today.
void TFrmBaseRepTmpFrm::setDefaultDates()
{
    const core::SysOption& o = core::golPub().option;
    const QDate today = QDate::currentDate();
    Date1->setDate(o.BeginDate.isValid() ? o.BeginDate.date() : today);
    Date2->setDate(o.EndDate.isValid() ? o.EndDate.date() : today);
}

void TFrmBaseRepTmpFrm::keyPressEvent(QKeyEvent* e)
{
    // Plain F5 refreshes; with a modifier, as in Ctrl+F5, the key goes on to the base form. This
    // also serves the form whose date panel, and with it the refresh button, is hidden.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        refreshClick();
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

void TFrmBaseRepTmpFrm::RunReport() {}

void TFrmBaseRepTmpFrm::refreshClick()
{
    RunReport();
}

void TFrmBaseRepTmpFrm::sbtQueryClick()
{
    RunReport();
}

void TFrmBaseRepTmpFrm::startRun(const FixedRun& run)
{
    // There is no reader before the first FormShow, so an early run is dropped without a message.
    // FormShow starts the first run itself.
    if (!m_reader)
        return;
    // Stored before the start, so the done handler finds the function that belongs to these
    // statements.
    m_build = run.build;
    m_reader->start(run.statements);
}

// Keep the order: m_result is set first because loadChartFields reads it, and reportShown comes
// last so that listeners find the grid and chart already filled.
void TFrmBaseRepTmpFrm::showResult(const FixedResult& result)
{
    m_result = result;
    // A separate copy goes to the grid, because m_result.main must stay whole for the chart and
    // for filtering the dish evaluation.
    core::GridRows rows = result.main;
    dbgReport->setReadRows(std::move(rows));
    if (!m_gridKey.isEmpty())
        core::ApplyGridDict(dbgReport, m_gridKey);
    loadChartFields();
    emit reportShown();
}

// Needs m_result and the grid key to be current. The chart takes its rows from the stored result
// and not from the grid, so filtering the grid leaves the chart unchanged.
void TFrmBaseRepTmpFrm::loadChartFields()
{
    chart->setFields(LoadChartFields(core::golPub().db(), m_gridKey));
    chart->setRows(m_result.main);
}

// Used by the summary, statistics and dish evaluation reports. The others pass their own day, or
// the dates and times separately.
ReportPeriod TFrmBaseRepTmpFrm::period() const
{
    return reportPeriod(Date1->date(), Time1->text(), Date2->date(), Time2->text());
}

// Gives no result to test, so the print and export handlers call it as the first step inside their
// guarded blocks, ahead of any output.
void TFrmBaseRepTmpFrm::checkRight(int bit) const
{
    core::CheckRight(bit, rightsMask(), true, core::golPub().programKind());
}

// Gives two lines, the period with the caption and then the filter text, which is taken from the
// form's tooltip. sbtPrintClick splits the text at the line break, so a break inside the caption
// would add another header line.
QString TFrmBaseRepTmpFrm::printHeader(const QString& caption) const
{
    return QStringLiteral("日期：") + Date1->text() + QStringLiteral(" 至 ") + Date2->text() + caption +
           QLatin1Char('\n') + QStringLiteral("过滤条件") + toolTip();
}

void TFrmBaseRepTmpFrm::sbtPrintClick()
{
    core::guarded([&] {
        checkRight(core::kRightPrint);
        core::printGrid(dbgReport, windowTitle(), printHeader(windowTitle()).split(QLatin1Char('\n')));
    });
}

void TFrmBaseRepTmpFrm::exportClick(int kind)
{
    core::guarded([&] {
        checkRight(core::kRightExport);
        core::ExportGrid(dbgReport, kind);
    });
}

void TFrmBaseRepTmpFrm::sbtColumnsClick()
{
    core::guarded([&] {
        // Without a key there is no stored layout to edit. With one, the grid is laid out again
        // only when the setup dialog returns true.
        if (m_gridKey.isEmpty())
            return;
        if (core::GridColumnSetup(m_gridKey))
            core::ApplyGridDict(dbgReport, m_gridKey);
    });
}

// ---------------------------------------------------------------- 206

TFrmBaseRepTmpFrmTimeSale::TFrmBaseRepTmpFrmTimeSale(QWidget* parent) : TFrmBaseRepTmpFrm(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmTimeSale"));
    edtHours = new QSpinBox(pnlQueryBar);
    edtHours->setObjectName(QStringLiteral("edtHours"));
    edtHours->setRange(1, 24);
    edtHours->setValue(1);
    edtDay = dateBox("edtDay", pnlQueryBar);
    queryBarLayout->addWidget(new QLabel(QStringLiteral("时间段"), pnlQueryBar));
    queryBarLayout->addWidget(edtHours);
    queryBarLayout->addWidget(new QLabel(QStringLiteral("小时"), pnlQueryBar));
    queryBarLayout->addWidget(new QLabel(QStringLiteral("日期"), pnlQueryBar));
    queryBarLayout->addWidget(edtDay);
    queryBarLayout->addWidget(sbtQuery);
    queryBarLayout->addStretch(1);
    pnlDate->hide();
}

// The day must be set before the base call, because the base FormShow runs the report at once and
// RunReport reads edtDay. Later shows keep the day the user picked.
void TFrmBaseRepTmpFrmTimeSale::FormShow()
{
    if (!m_prepared)
        edtDay->setDate(QDate::currentDate());
    TFrmBaseRepTmpFrm::FormShow();
}

void TFrmBaseRepTmpFrmTimeSale::RunReport()
{
    core::guarded([&] { startRun(timeSaleRun(edtDay->date(), edtHours->value())); });
}

// ---------------------------------------------------------------- 207

TFrmBaseRepTmpFrmDateSale::TFrmBaseRepTmpFrmDateSale(QWidget* parent) : TFrmBaseRepTmpFrm(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmDateSale"));
    pnlQueryBar->hide();
    // "每日时间从" Time1 .. Time2 within the day, then 当天/次日.
    dateLayout->insertWidget(dateLayout->indexOf(Time1), new QLabel(QStringLiteral("每日时间从"), pnlDate));
    cbDay = new QComboBox(pnlDate);
    cbDay->setObjectName(QStringLiteral("cbDay"));
    // The order matters: RunReport tests for index 1, so the second entry means that the daily
    // span ends on the next day. The box starts at index 0, the same day.
    cbDay->addItems({QStringLiteral("当天"), QStringLiteral("次日")});
    dateLayout->addWidget(cbDay);
    dateLayout->addWidget(sbtRefresh);
    dateLayout->addStretch(1);
}

void TFrmBaseRepTmpFrmDateSale::RunReport()
{
    core::guarded([&] {
        // Dates and times are passed separately and not through period(), since here the times
        // bound a span within each day and not the two ends of one long period.
        startRun(dateSaleRun(Date1->date(), Date2->date(), Time1->text(), Time2->text(), cbDay->currentIndex() == 1));
    });
}

// ---------------------------------------------------------------- 214

TFrmBaseRepTmpFrmMonthSale::TFrmBaseRepTmpFrmMonthSale(QWidget* parent) : TFrmBaseRepTmpFrm(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmMonthSale"));
    pnlQueryBar->hide();
    dateLayout->addWidget(sbtRefresh);
    dateLayout->addStretch(1);
}

// Replaces the base default with the whole current year: in 2024 the boxes get 1 January and 31
// December 2024. The base FormShow calls it ahead of the first run.
void TFrmBaseRepTmpFrmMonthSale::setDefaultDates()
{
    const int year = QDate::currentDate().year();
    Date1->setDate(QDate(year, 1, 1));
    Date2->setDate(QDate(year, 12, 31));
}

void TFrmBaseRepTmpFrmMonthSale::RunReport()
{
    core::guarded([&] { startRun(monthSaleRun(Date1->date(), Date2->date(), Time1->text(), Time2->text())); });
}

// ---------------------------------------------------------------- 302

TFrmBaseRepTmpFrmSaleCollect::TFrmBaseRepTmpFrmSaleCollect(QWidget* parent) : TFrmBaseRepTmpFrm(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmSaleCollect"));
    pnlQueryBar->hide();
    dateLayout->addWidget(sbtRefresh);
    dateLayout->addStretch(1);
    sbtPrintDepartment = button(QStringLiteral("打印部门汇总"), "sbtPrintDepartment", pnlTool);
    sbtPrintType = button(QStringLiteral("打印类别汇总"), "sbtPrintType", pnlTool);
    // The tool row already holds print, columns and export at 0 to 2 and the stretch at 3.
    // Inserting at 3 and then 4 puts both buttons after export and pushes the stretch to 5, so the
    // row stays left-aligned.
    toolLayout->insertWidget(3, sbtPrintDepartment);
    toolLayout->insertWidget(4, sbtPrintType);

    auto* gbDep = new QGroupBox(QStringLiteral("部门出品金额汇总"));
    gbDep->setObjectName(QStringLiteral("gbDepartment"));
    dbgDepartment = new core::DataGrid(gbDep);
    dbgDepartment->setObjectName(QStringLiteral("dbgDepartment"));
    (new QVBoxLayout(gbDep))->addWidget(dbgDepartment);
    auto* gbType = new QGroupBox(QStringLiteral("出品类别汇总"));
    gbType->setObjectName(QStringLiteral("gbType"));
    dbgType = new core::DataGrid(gbType);
    dbgType->setObjectName(QStringLiteral("dbgType"));
    (new QVBoxLayout(gbType))->addWidget(dbgType);

    // The key figures beside the two summaries, on the data tab.
    auto* data = new QWidget;
    auto* side = new QVBoxLayout;
    side->addWidget(gbDep);
    side->addWidget(gbType);
    auto* row = new QHBoxLayout(data);
    row->setContentsMargins(0, 0, 0, 0);
    // removeTab takes the page out without deleting the grid, which the new row then adopts. The
    // chart moves to index 0 meanwhile, and inserting the combined page at 0 puts it back at 1.
    pcReport->removeTab(0);
    row->addWidget(dbgReport, 1);
    row->addLayout(side, 1);
    pcReport->insertTab(0, data, QStringLiteral("数据"));
    // Removing the first tab made the chart current, and inserting a page before it does not
    // change that, so the data tab is selected again.
    pcReport->setCurrentIndex(0);

    connect(sbtPrintDepartment, &QPushButton::clicked, this, &TFrmBaseRepTmpFrmSaleCollect::sbtPrintDepartmentClick);
    connect(sbtPrintType, &QPushButton::clicked, this, &TFrmBaseRepTmpFrmSaleCollect::sbtPrintTypeClick);
}

void TFrmBaseRepTmpFrmSaleCollect::RunReport()
{
    core::guarded([&] {
        // The base sets m_prepared before its first RunReport, so the side grids get their options
        // from the first run on, and again with each later run.
        if (m_prepared) {
            dbgReport->view()->verticalHeader()->setDefaultSectionSize(35);
            dbgDepartment->applyGridOptions(core::golPub().option);
            dbgType->applyGridOptions(core::golPub().option);
        }
        startRun(saleCollectRun(period()));
    });
}

void TFrmBaseRepTmpFrmSaleCollect::showResult(const FixedResult& result)
{
    const auto titled = [](core::DataGrid* grid, const core::GridRows& rows, const char* nameField, const char* nameTitle) {
        QList<QVariantList> values;
        // Cells lie in one flat list, row after row, w to a row. With 4 fields, row 2 starts at
        // cell 8 and takes cells 8 to 11. The index is widened before multiplying so that a large
        // result cannot overflow an int.
        const int w = rows.fields.size();
        for (int r = 0; r < rows.rows; ++r)
            values.append(rows.cells.mid(qsizetype(r) * w, w));
        // The values carry no field names, so these columns must stay in the order of the cells in
        // each row.
        const QList<tableservice::GridField> fields = {
            {nameField, nameTitle, core::ColumnFormat::Text, core::FooterKind::Label},
            {"Amount", "出品数量", core::ColumnFormat::Quantity, core::FooterKind::Sum},
            {"YTotal", "点单金额", core::ColumnFormat::Money, core::FooterKind::Sum},
            {"Total", "", core::ColumnFormat::Money},
        };
        tableservice::showValues(grid, values, fields);
    };
    // The side grids are filled before the base call, because that call ends by emitting
    // reportShown, and by then all three grids should show the same run.
    titled(dbgDepartment, result.byDepartment, "depCName", "出品部门");
    titled(dbgType, result.byType, "TName", "出品类别");
    TFrmBaseRepTmpFrm::showResult(result);
}

// Leaves out the filter line, so splitting at line breaks gives a single header line. It serves
// the main grid's print as well as the two side prints.
QString TFrmBaseRepTmpFrmSaleCollect::printHeader(const QString& caption) const
{
    return QStringLiteral("日期：") + Date1->text() + QStringLiteral(" 至 ") + Date2->text() + caption;
}

void TFrmBaseRepTmpFrmSaleCollect::printSide(core::DataGrid* grid, const QString& caption)
{
    core::guarded([&] {
        checkRight(core::kRightPrint);
        // A grid with neither rows nor columns has had no result yet, so there is nothing to
        // print. One with columns but no rows still prints.
        if (grid->model()->rowCount() == 0 && grid->model()->columnCount() == 0)
            return;
        core::printGrid(grid, caption, printHeader(caption).split(QLatin1Char('\n')));
    });
    // Outside the guarded block, so the report is read again even when the print was skipped.
    RunReport();
}

void TFrmBaseRepTmpFrmSaleCollect::sbtPrintDepartmentClick()
{
    printSide(dbgDepartment, QStringLiteral("部门出品金额汇总"));
}

void TFrmBaseRepTmpFrmSaleCollect::sbtPrintTypeClick()
{
    printSide(dbgType, QStringLiteral("出品类别汇总"));
}

// ---------------------------------------------------------------- 303

TFrmBaseRepTmpFrmSaleTJRep::TFrmBaseRepTmpFrmSaleTJRep(QWidget* parent) : TFrmBaseRepTmpFrm(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmSaleTJRep"));
    pnlQueryBar->hide();
    rbDish = new QRadioButton(QStringLiteral("出品"), pnlDate);
    rbDish->setObjectName(QStringLiteral("rbDish"));
    rbType = new QRadioButton(QStringLiteral("出品类别"), pnlDate);
    rbType->setObjectName(QStringLiteral("rbType"));
    rbDepartment = new QRadioButton(QStringLiteral("出品部门"), pnlDate);
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    rbDish->setChecked(true);
    for (QRadioButton* r : {rbDish, rbType, rbDepartment}) {
        dateLayout->addWidget(r);
        // Uses clicked and not toggled: switching toggles two buttons and would run the report
        // twice. Setting the default choice in code starts no run, while clicking the button
        // already chosen runs it again.
        connect(r, &QRadioButton::clicked, this, [this] { RunReport(); });
    }
    dateLayout->addWidget(sbtRefresh);
    dateLayout->addStretch(1);
}

// Dish is the fallback when neither of the other two buttons is checked.
SaleGrouping TFrmBaseRepTmpFrmSaleTJRep::grouping() const
{
    return rbType->isChecked() ? SaleGrouping::DishType
           : rbDepartment->isChecked() ? SaleGrouping::Department
                                       : SaleGrouping::Dish;
}

// The order matters: the shown layout is saved under the old key, then the key changes, then the
// run starts. A grid without columns, as on the first run, is not saved.
void TFrmBaseRepTmpFrmSaleTJRep::RunReport()
{
    core::guarded([&] {
        // Each grouping keeps its own columns under its own dictionary key.
        if (m_prepared && !gridKey().isEmpty() && dbgReport->model()->columnCount() > 0)
            core::SaveGridDict(dbgReport, gridKey());
        // Must be set before the rows arrive, since showResult looks up the layout and chart
        // fields by this key.
        setGridKey(saleGroupingKey(grouping()));
        startRun(saleStatisticsRun(period(), grouping()));
    });
}

// ---------------------------------------------------------------- 304

TFrmBaseRepTmpFrmChupinPG::TFrmBaseRepTmpFrmChupinPG(QWidget* parent) : TFrmBaseRepTmpFrm(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmChupinPG"));
    edtCode = new QLineEdit(pnlQueryBar);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new QLineEdit(pnlQueryBar);
    edtName->setObjectName(QStringLiteral("edtName"));
    queryBarLayout->addWidget(new QLabel(QStringLiteral("出品编号"), pnlQueryBar));
    queryBarLayout->addWidget(edtCode);
    queryBarLayout->addWidget(new QLabel(QStringLiteral("出品名称"), pnlQueryBar));
    queryBarLayout->addWidget(edtName);
    queryBarLayout->addWidget(sbtQuery);
    queryBarLayout->addStretch(1);
    dateLayout->addWidget(sbtRefresh);
    dateLayout->addStretch(1);
}

// The code and name boxes are not used here, so a refresh shows the full period again until the
// query button is pressed.
void TFrmBaseRepTmpFrmChupinPG::RunReport()
{
    core::guarded([&] { startRun(dishEvaluationRun(period())); });
}

void TFrmBaseRepTmpFrmChupinPG::sbtQueryClick()
{
    core::guarded([&] {
        // Filters the stored result and not the rows on screen, so successive filters do not add
        // up: after narrowing to one code, a different code is still looked for among all rows of
        // the last run.
        core::GridRows rows = filterDishEvaluation(m_result.main, edtCode->text(), edtName->text());
        dbgReport->setReadRows(std::move(rows));
        // Selects the first match, if there is one; a filter that matches nothing leaves no row to
        // select.
        if (dbgReport->model()->rowCount() > 0)
            dbgReport->setCurrentRow(0);
    });
}

// The form belongs to the given parent through Qt ownership; with a null parent the caller must
// delete it. Creating it reads no report data, as the first run waits for FormShow.
TFrmBaseRepTmpFrm* createFixedReport(int code, QWidget* parent)
{
    switch (code) {
    case kTimeSale: return new TFrmBaseRepTmpFrmTimeSale(parent);
    case kDateSale: return new TFrmBaseRepTmpFrmDateSale(parent);
    case kMonthSale: return new TFrmBaseRepTmpFrmMonthSale(parent);
    case kSaleCollect: return new TFrmBaseRepTmpFrmSaleCollect(parent);
    case kSaleStatistics: return new TFrmBaseRepTmpFrmSaleTJRep(parent);
    case kDishEvaluation: return new TFrmBaseRepTmpFrmChupinPG(parent);
    default: return nullptr;
    }
}

} // namespace reports
