/*
 * Reports dish usage as a summary and a detail grid, grouped by dish category or by kitchen
 * department. load() starts a background query and returns; loadFinished() later takes the result,
 * builds m_summary from the detail lines, fills both grids and applies the tree's filter. The
 * grouping is fixed at construction and decides the tree's contents, the filter and which grid is
 * printed or exported. The first show must come before any load, because it creates the query
 * object.
 */
#include "stock/screens/UBaseStoreChuPinBOM.h"

#include "core/logic/BackgroundQuery.h"
#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/QueryProgress.h"
#include "stock/logic/MasterData.h"
#include "stock/screens/UsageGrids.h"
#include "tableservice/screens/ReportWindow.h"
#include "ui_UBaseStoreChuPinBOM.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace stock {

TFrmBaseStoreChuPinBOM::TFrmBaseStoreChuPinBOM(QWidget* parent) : TFrmBaseStoreChuPinBOM(UsageGrouping::Category, parent)
{
    ui = std::make_unique<Ui::TFrmBaseStoreChuPinBOM>();
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseStoreChuPinBOM"));
    // Must follow setupUi(), which creates the widgets handed over here.
    takeWidgets(*ui, ui->rbType);
}

// Stores the grouping and creates no widgets, so the constructor that delegates to it has to
// supply the layout before anything is shown.
TFrmBaseStoreChuPinBOM::TFrmBaseStoreChuPinBOM(UsageGrouping grouping, QWidget* parent)
    : core::TFrmBase(parent), m_grouping(grouping)
{
}

TFrmBaseStoreChuPinBOM::~TFrmBaseStoreChuPinBOM() = default;

// Uses the widget pointers at once, so they must be set before this is called.
void TFrmBaseStoreChuPinBOM::connectWidgets()
{
    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmBaseStoreChuPinBOM::sbtRefreshClick);
    connect(sbtFind, &QPushButton::clicked, this, &TFrmBaseStoreChuPinBOM::sbtFindClick);
    connect(edtCode, &QLineEdit::returnPressed, this, &TFrmBaseStoreChuPinBOM::sbtFindClick);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmBaseStoreChuPinBOM::sbtPrintClick);
    connectCloseKeys(this, sbtClose);
    connect(tvType, &QTreeWidget::itemClicked, this, [this] { tvTypeClick(); });
    connect(rbTree, &QRadioButton::clicked, this, [this] { core::guarded([&] { fillTree(); }); });
}

void TFrmBaseStoreChuPinBOM::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    tableservice::showAsReportWindow(this);
}

void TFrmBaseStoreChuPinBOM::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // Parented to the form, which therefore deletes it. Until this line has run m_query is
        // null, and load() tests for that.
        m_query = new core::BackgroundQuery(pub.db(), this);
        m_progress = new core::QueryProgress(m_query, pcMain);
        // The signal arrives outside any button handler, so the slot needs its own guard.
        connect(m_query, &core::BackgroundQuery::finished, this, [this] { core::guarded([&] { loadFinished(); }); });
        gridSum->applyGridOptions(pub.option);
        gridDetail->applyGridOptions(pub.option);
        const QDate today = pub.db().serverNow().date();
        dtpBegin->setDate(today);
        dtpEnd->setDate(today);
        // The last argument chooses between the summary columns (false) and the detail columns
        // (true).
        showUsageLines(gridSum, {}, m_grouping, false);
        showUsageLines(gridDetail, {}, m_grouping, true);
        pcMain->setCurrentIndex(0);
        fillTree();
    });
}

void TFrmBaseStoreChuPinBOM::fillTree()
{
    // The tree and the filter in showFiltered() must follow the same grouping, since node names
    // are looked up there as categories or departments.
    if (byCategory())
        core::FillTypeTree(tvType, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true);
    else
        core::FillTypeTree(tvType, QStringLiteral("B_DepartMentChuPin"), QStringLiteral("DepC_ID"),
                           QStringLiteral("DepCName"), true);
}

void TFrmBaseStoreChuPinBOM::load(const QString& dishCode)
{
    if (!m_query)
        return;
    // Dates and code are read now, so changing them while the query runs has no effect until the
    // next load.
    const core::Statement st = usageDetailStatement({dtpBegin->date(), dtpEnd->date(), dishCode});
    // Set before start(), because loadFinished() clears it; the other way round, a query that
    // ended at once would leave it set.
    m_loading = true;
    m_query->start(st.sql, st.params);
}

void TFrmBaseStoreChuPinBOM::loadFinished()
{
    // Cleared for every outcome. If a failure or a cancel left it set before the first rows came,
    // a tree click could no longer start a load.
    m_loading = false;
    switch (m_query->state()) {
    case core::BackgroundQuery::Done:
        break;
    case core::BackgroundQuery::Failed:
        // A failed query leaves the earlier rows, their filter and m_loaded untouched.
        core::reportError(m_query->errorText());
        return;
    default:
        return;   // cancelled: the rows shown stay
    }
    QList<UsageLine> rows = usageLines(m_query->takeResult());
    m_summary = summariseUsage(rows, m_grouping);
    // Done after the summary is built, so the grouping works on the codes as read and only the
    // detail rows get blanks.
    if (byCategory())
        blankNamelessDishCodes(rows);
    m_detail = rows;
    m_loaded = true;
    showUsageLines(gridSum, m_summary, m_grouping, false);
    showUsageLines(gridDetail, m_detail, m_grouping, true);
    // Uses the node current at this moment, so a click made during the query is honoured here.
    showFiltered();
}

void TFrmBaseStoreChuPinBOM::sbtRefreshClick()
{
    core::guarded([&] { load(QString()); });
}

void TFrmBaseStoreChuPinBOM::sbtFindClick()
{
    // A find is a new query with the typed code, not a filter over the rows already shown; the
    // node still narrows its result.
    core::guarded([&] { load(edtCode->text().trimmed()); });
}

void TFrmBaseStoreChuPinBOM::tvTypeClick()
{
    // Before the first result, a click starts a load if none is running and otherwise does
    // nothing. Once rows exist it filters them at once, even during a reload, and loadFinished()
    // filters again when the new rows arrive.
    core::guarded([&] {
        // The filter follows the node once the rows are in.
        if (!m_loaded && !m_loading)
            load(QString());
        else if (m_loaded)
            showFiltered();
    });
}

// The tree's node selects among the rows loaded: a category with its sub-categories, or a
// kitchen department by its name.
void TFrmBaseStoreChuPinBOM::showFiltered()
{
    const QTreeWidgetItem* item = tvType->currentItem();
    const QString node = item ? item->text(0) : QString();
    // No current node, or the root, shows everything in both grids.
    if (node.isEmpty() || node == core::allCategoriesText()) {
        gridSum->model()->setRowPredicate({});
        gridDetail->model()->setRowPredicate({});
        return;
    }
    std::function<bool(const UsageLine&)> keeps;
    if (byCategory()) {
        // Worked out once per call and captured by copy, so the category tree is not looked up
        // again for each row.
        const TreeSelection sel = treeSelection(core::golPub().db(), node, QStringLiteral("B_ChuPinType"),
                                                QStringLiteral("B_ChuPinTypeAut_ID"), QStringLiteral("ID"));
        keeps = [sel](const UsageLine& l) { return sel.accepts(l.category); };
    } else {
        keeps = [node](const UsageLine& l) { return inDepartmentNode(l.DepCName, node); };
    }
    // Row numbers index the stored lists, so grid and list must keep the same order.
    // loadFinished() replaces the lists while the old predicates are still installed, and the size
    // test covers a shorter list: after 30 lines become 12, row 12 and above are rejected.
    gridSum->model()->setRowPredicate([this, keeps](const core::GridModel&, int row) {
        return row < m_summary.size() && keeps(m_summary[row]);
    });
    gridDetail->model()->setRowPredicate([this, keeps](const core::GridModel&, int row) {
        return row < m_detail.size() && keeps(m_detail[row]);
    });
}

core::DataGrid* TFrmBaseStoreChuPinBOM::printedGrid() const
{
    // Grouped by department, the summary is printed whichever page is in front; by category, the
    // page in front decides.
    if (!byCategory())
        return gridSum;
    return pcMain->currentWidget() == gridSum->parentWidget() ? gridSum : gridDetail;
}

core::DataGrid* TFrmBaseStoreChuPinBOM::exportedGrid() const
{
    // Unlike printing, export ignores the page in front: category reports give the detail rows and
    // department reports the summary.
    return byCategory() ? gridDetail : gridSum;
}

void TFrmBaseStoreChuPinBOM::sbtPrintClick()
{
    core::guarded([&] {
        printUsageGrid(printedGrid(), m_loaded, windowTitle(), rightsMask());
    });
}

void TFrmBaseStoreChuPinBOM::exportClick(int kind)
{
    core::guarded([&] {
        exportUsageGrid(exportedGrid(), kind, rightsMask());
    });
}

} // namespace stock
