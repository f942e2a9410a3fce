/*
 * Shows stock movements in one grid, narrowed in two ways. The typed text and the category tree
 * each build a fresh HistoryFilter and go through LoadHistory, which queries the database in the
 * background for the dates then in the pickers; the store tree only hides rows already loaded.
 * When a load ends, the grid's loaded signal titles the columns and applies the kept store again.
 * Opening the window fills the dates and trees but reads no movements.
 */
#include "stock/screens/UBaseStoreInOutHistory.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/MasterData.h"
#include "stock/screens/UBaseStoreTotalSum.h"
#include "tableservice/screens/ReportWindow.h"
#include "ui_UBaseStoreInOutHistory.h"

#include <QDate>
#include <QHeaderView>
#include <QMouseEvent>

namespace stock {

namespace {

// Listed in display order; titleStockColumns hides the query's other columns. The Label footer
// under C_Name captions the Sum footers beside it.
QList<StockColumn> historyColumns()
{
    const auto q = core::ColumnFormat::Quantity;
    const auto sum = core::FooterKind::Sum;
    return {{"S_Name", "仓库名称"},
            {"Caption", "进出库类别"},
            {"BDate", "日期", core::ColumnFormat::Date},
            {"C_ID", "编号"},
            {"C_Name", "货品名称", core::ColumnFormat::Text, core::FooterKind::Label, "总量："},
            {"Unit1", "小单位 单位"},
            {"Amount_1", "小单位 数量", q, sum},
            {"Unit2", "中单位 单位"},
            {"Amount_2", "中单位 数量", q, sum},
            {"Unit3", "大单位 单位"},
            {"Amount_3", "大单位 数量", q, sum},
            {"Amount", "总量", q, sum}};
}

} // namespace

TFrmBaseStoreInOutHistory::TFrmBaseStoreInOutHistory(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseStoreInOutHistory>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseStoreInOutHistory"));
    connect(this, &core::TFrmBase::closed, this, [this] { core::restoreNavPanelFor(this); });
    ui->DBGrid1->setSortable(true);
    connect(ui->btnFind, &QPushButton::clicked, this, &TFrmBaseStoreInOutHistory::btnFindClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseStoreInOutHistory::btnPrintClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->tvType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { typeNodeClicked(item); });
    connect(ui->tvStore, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { storeNodeClicked(item); });
    // The load runs in the background, so titling and the store choice wait for this signal;
    // straight after loadInBackground the new columns and rows may not be there yet.
    connect(ui->DBGrid1, &core::DataGrid::loaded, this, [this] {
        titleStockColumns(ui->DBGrid1, historyColumns());
        applyStore();
    });
    core::addExportMenu(ui->btnExport, [this](int kind) { exportGrid(kind); });
    // A double-click on the category panel's title shows every category (nothing is read again).
    ui->tvType->header()->viewport()->installEventFilter(this);
}

TFrmBaseStoreInOutHistory::~TFrmBaseStoreInOutHistory() = default;

core::DataGrid* TFrmBaseStoreInOutHistory::grid() const
{
    return ui->DBGrid1;
}

void TFrmBaseStoreInOutHistory::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    // Later shows skip FormShow, so a window hidden and shown again keeps its dates and trees.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    tableservice::showAsReportWindow(this);
}

void TFrmBaseStoreInOutHistory::FormShow()
{
    core::guarded([&] {
        const QDate today = QDate::currentDate();
        // Six days back plus today makes seven dates: on 14 June the pickers read 8 to 14 June.
        ui->dtpFrom->setDate(today.addDays(-6));
        ui->dtpTo->setDate(today);
        fillTypeTree(true);
        core::FillTypeTree(ui->tvStore, QStringLiteral("B_Store"), QStringLiteral("S_ID"), QStringLiteral("S_Name"), false);
        ui->DBGrid1->applyGridOptions(core::golPub().option);
        ui->lblCaption->setText(windowTitle());
    });
}

// Restricted lists the categories that meet stockCategoryCondition; otherwise the condition is
// empty and every category is listed.
void TFrmBaseStoreInOutHistory::fillTypeTree(bool restricted)
{
    core::FillTypeTree(ui->tvType, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true,
                       restricted ? stockCategoryCondition() : QString());
    ui->tvType->expandAll();
}

void TFrmBaseStoreInOutHistory::LoadHistory(const HistoryFilter& filter)
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        const core::Statement st = stockHistoryStatement(db, ui->dtpFrom->date(), ui->dtpTo->date(), filter);
        ui->DBGrid1->loadInBackground(db, st.sql, st.params);
    });
}

void TFrmBaseStoreInOutHistory::btnFindClick()
{
    // Only the text is set, so a search drops the category clicked before; the store choice still
    // applies when the rows arrive.
    HistoryFilter f;
    f.text = ui->edtFind->text();
    LoadHistory(f);
}

void TFrmBaseStoreInOutHistory::typeNodeClicked(QTreeWidgetItem* item)
{
    core::guarded([&] {
        const TreeSelection sel = treeSelection(core::golPub().db(), item ? item->text(0) : QString(),
                                                QStringLiteral("B_ChuPinType"), QStringLiteral("B_ChuPinTypeAut_ID"),
                                                QStringLiteral("ID"));
        HistoryFilter f;
        // A node that stands for everything switches the category test off. Text in the find box
        // is not carried over.
        f.byCategories = !sel.all;
        f.categories = sel.keys;
        LoadHistory(f);
    });
}

void TFrmBaseStoreInOutHistory::storeNodeClicked(QTreeWidgetItem* item)
{
    // A top-level node has no parent and leaves the name empty, which applyStore takes as every
    // store.
    m_store = item && item->parent() ? item->text(0) : QString();
    applyStore();
}

void TFrmBaseStoreInOutHistory::applyStore()
{
    if (m_store.isEmpty()) {
        ui->DBGrid1->model()->setRowPredicate({});
        return;
    }
    // The predicate stays in the model after this call, so it captures its own copy of the name.
    const QString name = m_store;
    ui->DBGrid1->model()->setRowPredicate(
        [name](const core::GridModel& m, int row) { return m.value(row, QStringLiteral("S_Name")).toString() == name; });
}

bool TFrmBaseStoreInOutHistory::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->tvType->header()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        core::guarded([&] { fillTypeTree(false); });
        // Returning true keeps the double-click from the header's own handling.
        return true;
    }
    return core::TFrmBase::eventFilter(watched, e);
}

void TFrmBaseStoreInOutHistory::btnPrintClick()
{
    core::guarded([&] {
        // The result is not used, so a refusal can stop the print only by throwing, which leaves
        // the lambda before printGrid.
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        if (ui->DBGrid1->model()->totalRows() == 0)
            return;
        core::printGrid(ui->DBGrid1, windowTitle());
    });
}

void TFrmBaseStoreInOutHistory::exportGrid(int kind)
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true);
        core::ExportGrid(ui->DBGrid1, kind);
    });
}

} // namespace stock
