// A grid's rows as a print: a report made of the shown columns, the rows shown and the footer, laid out by the print engine.
#pragma once
#include "core/logic/GridExport.h"
#include "core/logic/PrintData.h"
#include "core/logic/PrintTemplate.h"

#include <QList>
#include <QStringList>
#include <QString>

namespace core {

// The dataset and variable names the grid's report reads.
inline QString gridPrintDataset() { return QStringLiteral("Grid"); }

// An A4 sheet, margins 3.8 mm left, top and right and 5.5 mm at the bottom, under the
// title: the column titles (again on every page), a row of framed cells per grid row, the
// footer row after the last one, and "第 n 页 共 m 页" at the foot of each page. The
// columns keep the proportions of `widths` (the grid's pixel widths), narrowed to the
// page when they are wider. Texts are the cells as the grid shows them. `headerLines`, when
// given, stand under the title, one line each (a report's period and filter).
PrintReport gridPrintReport(const GridExportData& grid, const QList<int>& widths, const QString& title,
                            const QStringList& headerLines = {});
// What that report reads: the cells' shown texts, the titles, the header lines and the footer.
PrintData gridPrintData(const GridExportData& grid, const QString& title, const QStringList& headerLines = {});

} // namespace core
