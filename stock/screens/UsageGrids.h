// What the material-usage report screens share: their grids' columns with captions, formats and footers, the print and export of a grid, and the keys that close them.
#pragma once
#include "stock/logic/UsageReports.h"

#include <QList>
#include <QString>

class QAbstractButton;
class QDialog;

namespace core {
class DataGrid;
}

namespace stock {

// The usage lines in a grid: the summary's or (with `detail`) the detail's columns, with
// the dish category as a hidden key or the kitchen department shown.
void showUsageLines(core::DataGrid* grid, const QList<UsageLine>& lines, UsageGrouping grouping, bool detail);
void showRequisitionUse(core::DataGrid* grid, const QList<RequisitionUse>& rows);
// `limitCaption` and `amountCaption`: "最小库存量" and "不足量", or "最大库存量" and "溢出量".
void showStockLimits(core::DataGrid* grid, const QList<StockLimitRow>& rows, const char* limitCaption,
                     const char* amountCaption);

// The grid report of a usage grid under the screen's caption, which heads each page with an
// empty line below it, for a mask with the print right; nothing before a report is loaded
// or when it has no rows.
void printUsageGrid(core::DataGrid* grid, bool loaded, const QString& caption, int mask);
// The grid exported in the kind's format, for a mask with the export right.
void exportUsageGrid(core::DataGrid* grid, int kind, int mask);
// "关闭(Esc)": the button and Esc close the report, Esc only while it has the focus (a
// child window of the main window).
void connectCloseKeys(QDialog* form, QAbstractButton* close);

} // namespace stock
