/*
 * Shows the stock view in one grid, filtered at two levels. The query panel builds an SQL
 * condition that LoadStoreSum runs against the database, while the store or goods-category tree
 * sets a row predicate over the rows already read. PrepareList comes first: it loads without a
 * condition, builds the panel and fills the tree. The column layout is kept in a dictionary under
 * the window's object name, written on refresh and on close and applied after a load.
 */
#include "stock/screens/UBaseStoreSum.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/MasterData.h"
#include "stock/logic/StockQueries.h"
#include "ui_UBaseStoreSum.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>

namespace stock {

TFrmBaseStoreSum::TFrmBaseStoreSum(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseStoreSum>())
{
    ui->setupUi(this);
    // The object name is the key for the grid layout and the query panel, so changing it detaches
    // the window from what is saved under it.
    setObjectName(QStringLiteral("FrmBaseStoreSum"));
    connect(ui->btnQuery, &QPushButton::clicked, this, &TFrmBaseStoreSum::btnQueryClick);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TFrmBaseStoreSum::btnRefreshClick);
    connect(ui->btnColSet, &QPushButton::clicked, this, &TFrmBaseStoreSum::btnColSetClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseStoreSum::btnPrintClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &TFrmBaseStoreSum::btnQueryClick);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this,
            &TFrmBaseStoreSum::btnRefreshClick);
    connect(ui->rbStore, &QRadioButton::clicked, this, [this] { core::guarded([&] { fillTree(); }); });
    connect(ui->rbType, &QRadioButton::clicked, this, [this] { core::guarded([&] { fillTree(); }); });
    connect(ui->tvTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { treeNodeClicked(item); });
    core::addExportMenu(ui->btnExport, [this](int kind) { exportGrid(kind); });
    ui->pnlQuery->installEventFilter(this);
    connect(this, &core::TFrmBase::closed, this, [this] {
        // Before PrepareList has finished the grid may not have its layout yet, and saving it
        // would overwrite the stored one.
        if (m_prepared)
            core::guarded([&] { core::SaveGridDict(ui->DBGrid1, objectName()); });
    });
}

TFrmBaseStoreSum::~TFrmBaseStoreSum() = default;

core::DataGrid* TFrmBaseStoreSum::grid() const
{
    return ui->DBGrid1;
}

void TFrmBaseStoreSum::PrepareList()
{
    core::guarded([&] {
        ui->DBGrid1->applyGridOptions(core::golPub().option);
        LoadStoreSum({});
        core::BuildQueryPanel(ui->pnlQuery, objectName(), 80);
        ui->grpList->setTitle(windowTitle());
        fillTree();
        m_prepared = true;
    });
}

void TFrmBaseStoreSum::LoadStoreSum(const core::SqlCondition& where)
{
    core::guarded([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor puts the cursor back on every way out, including an exception from the
        // query; Qt stacks override cursors, so each one needs its own restore.
        struct Restore
        {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        const core::Statement st = storeSumStatement(where);
        ui->DBGrid1->setQuery(core::golPub().db(), st.sql, st.params);
        // Stored after setQuery, so a query that throws leaves the previous condition for
        // btnRefreshClick to run again.
        m_where = where;
        core::ApplyGridDict(ui->DBGrid1, objectName());
    });
}

void TFrmBaseStoreSum::fillTree()
{
    if (ui->rbType->isChecked())
        core::FillTypeTree(ui->tvTree, QStringLiteral("B_GoodsType"), QStringLiteral("ID"), QStringLiteral("TName"), true,
                           stockGoodsTypeCondition());
    else
        core::FillTypeTree(ui->tvTree, QStringLiteral("B_Store"), QStringLiteral("S_ID"), QStringLiteral("S_Name"), false);
    ui->tvTree->expandAll();
    // The new tree has no node chosen, so the filter set from the old one is dropped and all
    // loaded rows show.
    ui->DBGrid1->model()->setRowPredicate({});
}

void TFrmBaseStoreSum::treeNodeClicked(QTreeWidgetItem* item)
{
    core::guarded([&] {
        const bool byType = ui->rbType->isChecked();
        // The tree's table and the grid column matched must change together: goods types go with
        // B_GoodsTypeAut_ID, stores with B_StoreAut_ID.
        const QString column = byType ? QStringLiteral("B_GoodsTypeAut_ID") : QStringLiteral("B_StoreAut_ID");
        const TreeSelection sel =
            treeSelection(core::golPub().db(), item ? item->text(0) : QString(),
                          byType ? QStringLiteral("B_GoodsType") : QStringLiteral("B_Store"), column,
                          byType ? QStringLiteral("ID") : QStringLiteral("S_Name"));
        if (sel.all) {
            ui->DBGrid1->model()->setRowPredicate({});
            return;
        }
        // sel and column are copied into the predicate, which outlives this call.
        ui->DBGrid1->model()->setRowPredicate(
            [sel, column](const core::GridModel& m, int row) { return sel.accepts(m.value(row, column)); });
    });
}

void TFrmBaseStoreSum::btnQueryClick()
{
    core::guarded([&] { LoadStoreSum(core::QueryPanelToWhere(ui->pnlQuery)); });
}

void TFrmBaseStoreSum::btnRefreshClick()
{
    core::guarded([&] {
        // Saved first because LoadStoreSum ends with ApplyGridDict, which would otherwise put back
        // the layout saved earlier and lose changes made in the grid since.
        core::SaveGridDict(ui->DBGrid1, objectName());
        LoadStoreSum(m_where);
    });
}

void TFrmBaseStoreSum::btnColSetClick()
{
    core::guarded([&] {
        // The dictionary is applied again only when the setup returns true; the rows are not read
        // again.
        if (core::GridColumnSetup(objectName()))
            core::ApplyGridDict(ui->DBGrid1, objectName());
    });
}

void TFrmBaseStoreSum::btnPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        if (ui->DBGrid1->model()->totalRows() == 0)
            return;
        core::printGrid(ui->DBGrid1, windowTitle());
    });
}

void TFrmBaseStoreSum::exportGrid(int kind)
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true);
        core::ExportGrid(ui->DBGrid1, kind);
    });
}

bool TFrmBaseStoreSum::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->pnlQuery && e->type() == QEvent::MouseButtonDblClick) {
        core::guarded([&] { core::QueryFieldDialog(objectName()); });
        // The double-click counts as handled, so the panel itself does not get it.
        return true;
    }
    return core::TFrmBase::eventFilter(watched, e);
}

} // namespace stock
