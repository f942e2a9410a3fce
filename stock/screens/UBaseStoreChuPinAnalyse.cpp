/*
 * Fills three report grids: requisitions against use over a range of dates, goods below their
 * minimum stock and goods above their maximum. The first show prepares empty grids, today's dates
 * and the department tree; rows are read on refresh or on the first tree click. load() keeps the
 * requisitions in m_use, and showFiltered() narrows the first grid by m_node and the typed code.
 * Print and export take the grid of the page in front.
 */
#include "stock/screens/UBaseStoreChuPinAnalyse.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "stock/screens/UsageGrids.h"
#include "tableservice/screens/ReportWindow.h"
#include "ui_UBaseStoreChuPinAnalyse.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace stock {

TFrmBaseStoreChuPinAnalyse::TFrmBaseStoreChuPinAnalyse(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseStoreChuPinAnalyse>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseStoreChuPinAnalyse"));
    // These public pointers have no initial value. They are filled once setupUi() has created the
    // widgets and before the connections below use them.
    dtpBegin = ui->dtpBegin;
    dtpEnd = ui->dtpEnd;
    sbtRefresh = ui->sbtRefresh;
    edtGoodsCode = ui->edtGoodsCode;
    sbtPrint = ui->sbtPrint;
    sbtExport = ui->sbtExport;
    sbtClose = ui->sbtClose;
    rbDepartment = ui->rbDepartment;
    tvType = ui->tvType;
    pcMain = ui->pcMain;
    gridUse = ui->gridUse;
    gridShort = ui->gridShort;
    gridExcess = ui->gridExcess;

    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmBaseStoreChuPinAnalyse::sbtRefreshClick);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmBaseStoreChuPinAnalyse::sbtPrintClick);
    connectCloseKeys(this, sbtClose);
    connect(tvType, &QTreeWidget::itemClicked, this, [this] { tvTypeClick(); });
    connect(rbDepartment, &QRadioButton::clicked, this, [this] { core::guarded([&] { fillTree(); }); });
    connect(edtGoodsCode, &QLineEdit::textChanged, this, [this] { core::guarded([&] { showFiltered(); }); });
}

TFrmBaseStoreChuPinAnalyse::~TFrmBaseStoreChuPinAnalyse() = default;

void TFrmBaseStoreChuPinAnalyse::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    tableservice::showAsReportWindow(this);
}

void TFrmBaseStoreChuPinAnalyse::FormShow()
{
    core::TFrmBase::FormShow();
    // Later shows keep the dates, the rows and the filter as the user left them.
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        for (core::DataGrid* g : {gridUse, gridShort, gridExcess})
            g->applyGridOptions(pub.option);
        // The day comes from the database server, so a wrong clock on this machine does not shift
        // the report.
        const QDate today = pub.db().serverNow().date();
        dtpBegin->setDate(today);
        dtpEnd->setDate(today);
        // Shown with empty lists so that the grids are set up before anything is read.
        showRequisitionUse(gridUse, {});
        showStockLimits(gridShort, {}, "最小库存量", "不足量");
        showStockLimits(gridExcess, {}, "最大库存量", "溢出量");
        pcMain->setCurrentIndex(0);
        fillTree();
    });
}

void TFrmBaseStoreChuPinAnalyse::fillTree()
{
    core::FillTypeTree(tvType, QStringLiteral("B_DepartMentChuPin"), QStringLiteral("DepC_ID"), QStringLiteral("DepCName"),
                       true);
}

void TFrmBaseStoreChuPinAnalyse::load()
{
    core::Db& db = core::golPub().db();
    m_use = readRequisitionUse(db, dtpBegin->date(), dtpEnd->date());
    // The grid must show m_use in its own order, because the filter finds a requisition by its row
    // number.
    showRequisitionUse(gridUse, m_use);
    // The two stock limit grids take no dates, so changing the range affects the first page alone.
    showStockLimits(gridShort, readStockShortfalls(db), "最小库存量", "不足量");
    showStockLimits(gridExcess, readStockExcess(db), "最大库存量", "溢出量");
    m_loaded = true;
    // Sets the filter again for the new rows, using the node and code already chosen.
    showFiltered();
}

void TFrmBaseStoreChuPinAnalyse::sbtRefreshClick()
{
    core::guarded([&] { load(); });
}

void TFrmBaseStoreChuPinAnalyse::tvTypeClick()
{
    core::guarded([&] {
        const QTreeWidgetItem* item = tvType->currentItem();
        // Kept as text, so the choice survives a refill of the tree and still applies while a code
        // is typed.
        m_node = item ? item->text(0) : QString();
        // The first click reads the rows, and load() then filters by the node just stored; later
        // clicks filter without reading.
        if (!m_loaded)
            load();
        else
            showFiltered();
    });
}

void TFrmBaseStoreChuPinAnalyse::showFiltered()
{
    const QString node = m_node;
    const QString code = edtGoodsCode->text();
    // The filter is dropped only when neither condition narrows anything. The root node with a
    // typed code still filters, and so does a department with no code.
    if ((node.isEmpty() || node == core::allCategoriesText()) && code.isEmpty()) {
        gridUse->model()->setRowPredicate({});
        return;
    }
    gridUse->model()->setRowPredicate([this, node, code](const core::GridModel&, int row) {
        // Node and code are copies, but m_use is read live. load() replaces it while the old
        // predicate is still installed: if 10 rows become 4, rows 4 to 9 are rejected instead of
        // read past the end.
        return row < m_use.size() && requisitionShown(m_use[row], node, code);
    });
}

core::DataGrid* TFrmBaseStoreChuPinAnalyse::shownGrid() const
{
    QWidget* page = pcMain->currentWidget();
    // Matches a grid by its direct parent, so each grid must sit immediately on its tab page.
    // Wrapped in another container it would not match, and gridUse would be returned.
    for (core::DataGrid* g : {gridUse, gridShort, gridExcess})
        if (g->parentWidget() == page)
            return g;
    return gridUse;
}

void TFrmBaseStoreChuPinAnalyse::sbtPrintClick()
{
    core::guarded([&] {
        printUsageGrid(shownGrid(), m_loaded, windowTitle(), rightsMask());
    });
}

void TFrmBaseStoreChuPinAnalyse::exportClick(int kind)
{
    core::guarded([&] {
        exportUsageGrid(shownGrid(), kind, rightsMask());
    });
}

} // namespace stock
