/*
 * Turns the rows of the material-usage reports into grid values, and guards the printing,
 * exporting and closing of those grids. Each show function builds a list of columns and a list of
 * value rows and hands both to tableservice::showValues. The two are matched by position alone, so
 * a column added, removed or moved in one has to be changed in the other too. Nothing is kept
 * between calls apart from one constant column list.
 */
#include "stock/screens/UsageGrids.h"

#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "tableservice/screens/RowsGrid.h"

#include <QAbstractButton>
#include <QDialog>
#include <QShortcut>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;
using core::Money;
using tableservice::GridField;

namespace {

// An absent amount becomes a null QVariant and so stays distinct from a real zero, which gives its
// text.
QVariant cell(const std::optional<Money>& m)
{
    return m ? QVariant(m->toString()) : QVariant();
}

// The two leading columns depend on the arguments and the other twelve are fixed, so a summary has
// 13 columns and a detail 14. showUsageLines makes the same two choices in the same order when it
// fills the values.
QList<GridField> usageFields(UsageGrouping grouping, bool detail)
{
    QList<GridField> f;
    if (detail)
        f.append(GridField{"X_Date", "开单时间", ColumnFormat::DateTime});
    if (grouping == UsageGrouping::Category)
        f.append(GridField{"B_ChuPinTypeAut_ID", ""});
    else
        f.append(GridField{"DepCName", "出品部门"});
    f.append(QList<GridField>{
        {"CC_ID", "出品编号", ColumnFormat::Text, FooterKind::Label},
        {"CC_Name", "出品名称"},
        {"Unit", "出品单位"},
        {"CAmount", "出品数量", ColumnFormat::Quantity, FooterKind::Sum},
        {"SPrice", "出品单价", ColumnFormat::Money},
        {"Total", "出品合计", ColumnFormat::Money, FooterKind::Sum},
        {"G_ID", "物料编号"},
        {"G_Name", "物料名称"},
        {"G_Unit", "物料单位"},
        {"GAmount", "用料数量", ColumnFormat::Quantity, FooterKind::Sum},
        {"Price", "成本价", ColumnFormat::Quantity},
        {"CTotal", "用料合计", ColumnFormat::Money, FooterKind::Sum},
    });
    return f;
}

} // namespace

void showUsageLines(core::DataGrid* grid, const QList<UsageLine>& lines, UsageGrouping grouping, bool detail)
{
    QList<QVariantList> values;
    values.reserve(lines.size());
    for (const UsageLine& l : lines) {
        QVariantList v;
        // The detail's date takes a place in the row even when it is invalid, because leaving it
        // out would shift every later value one column to the left.
        if (detail)
            v << (l.X_Date.isValid() ? QVariant(l.X_Date) : QVariant());
        if (grouping == UsageGrouping::Category)
            v << l.category;
        else
            v << l.DepCName;
        // CAmount, SPrice, Total and Price can be absent and go through cell; GAmount and CTotal
        // always hold an amount.
        v << l.CC_ID << l.CC_Name << l.Unit << cell(l.CAmount) << cell(l.SPrice) << cell(l.Total) << l.G_ID << l.G_Name
          << l.G_Unit << l.GAmount.toString() << cell(l.Price) << l.CTotal.toString();
        values << v;
    }
    tableservice::showValues(grid, values, usageFields(grouping, detail));
}

void showRequisitionUse(core::DataGrid* grid, const QList<RequisitionUse>& rows)
{
    // Static, since no caption here depends on an argument.
    static const QList<GridField> fields = {
        {"DepCName", "出品部门", ColumnFormat::Text, FooterKind::Label},
        {"BDate", "领料日期", ColumnFormat::Date},
        {"BG_ID", "物料编号"},
        {"BG_Name", "物料名称"},
        {"Unit_1", "单位"},
        {"BAmount", "领料数量", ColumnFormat::Quantity, FooterKind::Sum},
        {"GAmount", "用料数量", ColumnFormat::Quantity, FooterKind::Sum},
        {"SAmount", "剩余数量", ColumnFormat::Quantity, FooterKind::Sum},
    };
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const RequisitionUse& r : rows)
        values << QVariantList{r.DepCName, r.BDate, r.BG_ID, r.BG_Name, r.Unit_1, r.BAmount.toString(),
                               r.GAmount.toString(), r.SAmount.toString()};
    tableservice::showValues(grid, values, fields);
}

void showStockLimits(core::DataGrid* grid, const QList<StockLimitRow>& rows, const char* limitCaption,
                     const char* amountCaption)
{
    // Built anew on each call, because two captions come from the caller. A static list would keep
    // the captions of the first call and show the shortage report's headings over the surplus
    // report.
    const QList<GridField> fields = {
        {"S_ID", "仓库编号", ColumnFormat::Text, FooterKind::Label},
        {"S_Name", "仓库名称"},
        {"C_ID", "物料编号"},
        {"C_Name", "物料名称"},
        {"Unit1", "单位"},
        {"StoreSum", "库存量", ColumnFormat::Quantity, FooterKind::Sum},
        {"Limit", limitCaption, ColumnFormat::Quantity, FooterKind::Sum},
        {"Amount", amountCaption, ColumnFormat::Quantity, FooterKind::Sum},
    };
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const StockLimitRow& r : rows)
        values << QVariantList{r.S_ID, r.S_Name, r.C_ID, r.C_Name, r.Unit1, r.StoreSum.toString(), r.Limit.toString(),
                               r.Amount.toString()};
    tableservice::showValues(grid, values, fields);
}

void printUsageGrid(core::DataGrid* grid, bool loaded, const QString& caption, int mask)
{
    // The right comes before the test for an empty grid, so a mask without it is turned down
    // whether or not there is something to print.
    core::CheckRight(core::kRightPrint, mask, true);
    if (!grid || !loaded || grid->model()->totalRows() == 0)
        return;
    core::printGrid(grid, caption, {caption, QString()});
}

void exportUsageGrid(core::DataGrid* grid, int kind, int mask)
{
    core::CheckRight(core::kRightExport, mask, true);
    core::ExportGrid(grid, kind);
}

void connectCloseKeys(QDialog* form, QAbstractButton* close)
{
    QObject::connect(close, &QAbstractButton::clicked, form, &QDialog::close);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), form);
    // The default context would let Esc act from anywhere in the window that holds the report.
    // This one limits it to the form and its children, so of several open reports only the focused
    // one closes.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(esc, &QShortcut::activated, form, &QDialog::close);
}

} // namespace stock
