/*
 * Loads one quantity query into a grid and then picks among its rows in memory. A subclass runs
 * setupUi and passes its widgets to setWidgets; the first show calls FormShow, which starts the
 * background load, and the loaded signal titles the columns and applies the search text. The
 * search box, category tree and store tree share the model's single row predicate, so each choice
 * overwrites the one before. The stock window adds sorting, export and an unrestricted category
 * tree on top of that base.
 */
#include "stock/screens/UBaseStoreTotalSum.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/MasterData.h"
#include "tableservice/screens/ReportWindow.h"
#include "ui_UBaseStoreTotalSum.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;

// Builds the full state list in two passes: listed columns in the order given, then all others
// hidden. With C_ID, Total and JianPin in the grid and Total, C_ID listed, the result is Total,
// C_ID, then JianPin hidden. A listed field that the grid does not have adds no state.
void titleStockColumns(core::DataGrid* grid, const QList<StockColumn>& columns)
{
    QList<core::GridColumnState> states;
    QList<core::GridColumnState> hidden;
    const QList<core::GridColumnState> present = grid->columnStates();
    for (const StockColumn& c : columns)
        for (core::GridColumnState s : present)
            if (s.field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
                s.title = QString::fromUtf8(c.title);
                s.visible = true;
                s.format = c.format;
                s.baseFormat = c.format;
                s.footer = c.footer;
                s.readOnly = true;
                states << s;
            }
    for (core::GridColumnState s : present) {
        bool listed = false;
        for (const StockColumn& c : columns)
            listed = listed || s.field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0;
        if (!listed) {
            // Hidden, not removed: row predicates still read such columns by name, as JianPin in
            // the search and B_ChuPinTypeAut_ID in the category filter.
            s.visible = false;
            hidden << s;
        }
    }
    grid->setColumnStates(states + hidden);
    for (const StockColumn& c : columns)
        if (*c.footerLabel) {
            const int at = grid->logicalColumn(QLatin1String(c.field));
            // The label is set in the model's column and not through the column state, so the
            // column is copied, changed and written back once the states are in place.
            core::GridModel::Column col = grid->model()->column(at);
            col.footerLabel = QString::fromUtf8(c.footerLabel);
            grid->model()->setColumn(at, col);
        }
}

QList<StockColumn> quantityColumns(QuantityList list)
{
    const ColumnFormat q = ColumnFormat::Quantity;
    const FooterKind sum = FooterKind::Sum;
    QList<StockColumn> cols{{"S_Name", "仓库名称"}, {"C_ID", "编号"}, {"C_Name", "货品名称", ColumnFormat::Text, FooterKind::Label, "总量："},
                            {"CodeBar", "条码"}};
    if (list == QuantityList::Stock)
        return cols + QList<StockColumn>{{"Unit1", "小单位 单位"}, {"Amount_1", "小单位 数量", q, sum},
                                         {"Unit2", "中单位 单位"}, {"Amount_2", "中单位 数量", q, sum},
                                         {"Unit3", "大单位 单位"}, {"Amount_3", "大单位 数量", q, sum},
                                         {"Amount", "总量", q, sum}, {"Total", "金额", ColumnFormat::Money, sum}};
    // The count sheet leaves a column beside each book quantity for what is counted.
    return cols + QList<StockColumn>{{"Unit1", "小单位 单位"}, {"Amount_1", "小单位 库存量", q, sum}, {"A1", "小单位 实际量", q},
                                     {"Unit2", "中单位 单位"}, {"Amount_2", "中单位 库存量", q, sum}, {"A2", "中单位 实际量", q},
                                     {"Unit3", "大单位 单位"}, {"Amount_3", "大单位 库存量", q, sum}, {"A3", "大单位 实际量", q},
                                     {"Amount", "总库存 库存量", q, sum}, {"A", "总库存 实际量", q}};
}

TFrmStoreQuantities::TFrmStoreQuantities(QuantityList list, QWidget* parent) : core::TFrmBase(parent), m_list(list)
{
}

void TFrmStoreQuantities::setWidgets(core::DataGrid* grid, QLineEdit* find, QTreeWidget* types, QTreeWidget* stores,
                                     QLabel* caption, QPushButton* print, QPushButton* close)
{
    m_grid = grid;
    m_find = find;
    m_typeTree = types;
    m_storeTree = stores;
    m_caption = caption;
    connect(find, &QLineEdit::textChanged, this, &TFrmStoreQuantities::applySearch);
    connect(types, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { typeNodeClicked(item); });
    connect(stores, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { storeNodeClicked(item); });
    connect(print, &QPushButton::clicked, this, &TFrmStoreQuantities::btnPrintClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Runs after each load, as the columns are known only when the rows are in. applySearch then
    // sets the predicate from the search box, so a tree choice does not outlast a reload.
    connect(grid, &core::DataGrid::loaded, this, [this] {
        titleStockColumns(m_grid, quantityColumns(m_list));
        applySearch();
    });
}

void TFrmStoreQuantities::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    // FormShow is called from here and not from the constructor, because by now the subclass has
    // passed its widgets; the flag keeps it to the first show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmStoreQuantities::FormShow()
{
    core::guarded([&] {
        fillTypeTree(true);
        m_grid->applyGridOptions(core::golPub().option);
        reload();
        core::FillTypeTree(m_storeTree, QStringLiteral("B_Store"), QStringLiteral("S_ID"), QStringLiteral("S_Name"), false);
        m_caption->setText(windowTitle());
    });
}

void TFrmStoreQuantities::reload()
{
    const core::Statement st = stockQuantityStatement(m_list);
    m_grid->loadInBackground(core::golPub().db(), st.sql, st.params);
}

void TFrmStoreQuantities::fillTypeTree(bool restricted)
{
    core::FillTypeTree(m_typeTree, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true,
                       restricted ? stockCategoryCondition() : QString());
    m_typeTree->expandAll();
}

void TFrmStoreQuantities::applySearch()
{
    const QString text = m_find->text();
    // An empty box shows every row, which also clears a category or store choice.
    if (text.isEmpty()) {
        m_grid->model()->setRowPredicate({});
        return;
    }
    // text is captured by value because the model calls this after applySearch has returned.
    m_grid->model()->setRowPredicate([text](const core::GridModel& m, int row) {
        auto v = [&](const char* f) { return m.value(row, QLatin1String(f)).toString(); };
        return stockSearchMatch(text, v("C_ID"), v("C_Name"), v("CodeBar"), v("JianPin"));
    });
}

void TFrmStoreQuantities::typeNodeClicked(QTreeWidgetItem* item)
{
    core::guarded([&] {
        const TreeSelection sel = treeSelection(core::golPub().db(), item ? item->text(0) : QString(),
                                                QStringLiteral("B_ChuPinType"), QStringLiteral("B_ChuPinTypeAut_ID"),
                                                QStringLiteral("ID"));
        // For a choice of everything the predicate is removed, not built over every key, so rows
        // whose category is not in the tree show too.
        if (sel.all) {
            m_grid->model()->setRowPredicate({});
            return;
        }
        m_grid->model()->setRowPredicate([sel](const core::GridModel& m, int row) {
            return sel.accepts(m.value(row, QStringLiteral("B_ChuPinTypeAut_ID")));
        });
    });
}

void TFrmStoreQuantities::storeNodeClicked(QTreeWidgetItem* item)
{
    const QString name = item ? item->text(0) : QString();
    // No item, an empty name, the all-categories text or a top-level node each mean no store
    // filter; otherwise S_Name must equal the node's text exactly.
    if (name.isEmpty() || name == core::allCategoriesText() || !item->parent()) {
        m_grid->model()->setRowPredicate({});
        return;
    }
    m_grid->model()->setRowPredicate(
        [name](const core::GridModel& m, int row) { return m.value(row, QStringLiteral("S_Name")).toString() == name; });
}

void TFrmStoreQuantities::btnPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        if (m_grid->model()->totalRows() == 0)
            return;
        core::printGrid(m_grid, windowTitle());
    });
}

TFrmBaseStoreTotalSum::TFrmBaseStoreTotalSum(QWidget* parent)
    : TFrmStoreQuantities(QuantityList::Stock, parent), ui(std::make_unique<Ui::TFrmBaseStoreTotalSum>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseStoreTotalSum"));
    setWidgets(ui->DBGrid1, ui->edtFind, ui->tvType, ui->tvStore, ui->lblCaption, ui->btnPrint, ui->btnClose);
    connect(this, &core::TFrmBase::closed, this, [this] { core::restoreNavPanelFor(this); });
    ui->DBGrid1->setSortable(true);
    core::addExportMenu(ui->btnExport, [this](int kind) { exportGrid(kind); });
    // A double-click on the category panel's title shows every category, stock or not.
    ui->tvType->header()->viewport()->installEventFilter(this);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
TFrmBaseStoreTotalSum::~TFrmBaseStoreTotalSum() = default;

QToolButton* TFrmBaseStoreTotalSum::exportButton() const
{
    return ui->btnExport;
}

void TFrmBaseStoreTotalSum::showEvent(QShowEvent* e)
{
    // The base runs first so that the first-show setup is done before the report window call,
    // which is made at each show.
    TFrmStoreQuantities::showEvent(e);
    tableservice::showAsReportWindow(this);
}

bool TFrmBaseStoreTotalSum::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->tvType->header()->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        core::guarded([&] {
            fillTypeTree(false);
            // The rebuilt tree has no node chosen, so the filter goes back to what the search box
            // holds.
            applySearch();
        });
        return true;
    }
    return TFrmStoreQuantities::eventFilter(watched, e);
}

void TFrmBaseStoreTotalSum::exportGrid(int kind)
{
    core::guarded([&] {
        // The right is tested against the window's mask before the grid is touched; an exception
        // here leaves the lambda with nothing exported.
        core::CheckRight(core::kRightExport, rightsMask(), true);
        core::ExportGrid(ui->DBGrid1, kind);
    });
}

} // namespace stock
