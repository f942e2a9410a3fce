// Writing a grid's rows to text, CSV, HTML, RTF and Excel files.
#pragma once
#include "core/logic/GridFormat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace core {

// The kinds of the export commands: 1 text, 2 CSV, 3 web page, 4 rich text, 5 Excel.
enum class ExportKind { Text = 1, Csv = 2, Html = 3, Rtf = 4, Excel = 5 };

// What a grid exports: its shown columns in their order, every row, and the footer row
// when the grid has one.
struct GridExportData
{
    struct Column
    {
        QString title;
        ColumnFormat format = ColumnFormat::Text;
    };
    QList<Column> columns;
    QList<QVariantList> rows;     // raw values, one per column
    QStringList footer;           // empty: no footer row
};

// The file's extension for a kind ("txt", "csv", "htm", "rtf", "xlsx"); empty for an
// unknown kind. Excel files are written as .xlsx workbooks, which every spreadsheet
// program opens.
QString exportExtension(int kind);
// The chosen name with "." and the extension appended unless it already ends in it
// (without case); an Excel name ending in ".xls" becomes ".xlsx".
QString exportFileName(const QString& chosen, int kind);

// Writes the file; an existing file is replaced only once the new one is complete. Throws
// UserError when the kind is unknown or the file cannot be written. Text and CSV are UTF-8
// with a byte-order mark, so spreadsheet programs read the Chinese texts.
void writeGridExport(const QString& path, int kind, const GridExportData& data);

} // namespace core
