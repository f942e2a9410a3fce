// The list and grid services of the screens: the dictionary on a grid, exports, category trees, query panels, pick lists, deletes, pictures, the find and query-field dialogs, and the registration of the generic editors.
#pragma once
#include "core/logic/CategoryTree.h"
#include "core/logic/Db.h"
#include "core/logic/GridSettings.h"
#include "core/logic/QueryPanel.h"

#include <QString>
#include <QVariant>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace core {

class DataGrid;

// Installs the settings and registers the calendar page (1901), the about box (2901), the
// grid column settings and the category editor with the dispatcher. The programs call it
// once at start.
void registerGridScreens(const GridServiceSettings& settings = {});
const GridServiceSettings& gridServiceSettings();

Db& gridDictionaryDb();     // where this program keeps dit_Grid
Db& gridBusinessDb();
Db& gridLocalDictionaryDb();

// The stored layout of `name` on a grid (seeded when the name has no rows yet).
void ApplyGridDict(DataGrid* grid, const QString& name);
// Stores the grid's column positions and widths.
void SaveGridDict(DataGrid* grid, const QString& name);
// From the business catalog to the local file (toLocal) or back.
void CopyGridDict(bool toLocal, const QString& name);

// Asks for a file (proposing "file1") and writes every row of the grid in the kind's
// format; an unknown kind or a cancelled dialog does nothing. Answers the file written.
QString ExportGrid(DataGrid* grid, int kind);
// Shows the print preview of the grid's shown columns, rows shown and footer under
// `title` and its header lines (see gridPrintReport), through the program's preview service.
void printGrid(DataGrid* grid, const QString& title, const QStringList& headerLines = {});
// The export menu of a list screen on `button`: "导出EXCEL" (kind 5), "导出WORD" (4), "导出网页"
// (3) and "导出文本" (1), named miExcel, miWord, miHtml, miText; choosing one calls `chosen`
// with its kind. The menu belongs to the button's window.
QMenu* addExportMenu(QToolButton* button, const std::function<void(int kind)>& chosen);

// Fills a tree with the categories of a table; the table name is kept in the tree's hint.
void FillTypeTree(QTreeWidget* tree, const QString& table, const QString& codeColumn,
                  const QString& nameColumn, bool byLevels, const QString& condition = {},
                  const Params& params = {});
QString TreeNodeToAutID(const QString& nodeText, const QString& table, const QString& keyColumn);
CategoryCondition TreeNodeToWhere(const QString& nodeText, const QString& table);

// Replaces the panel's fields (its buttons stay) with a label and a field per shown
// RepQuery row of `id`.
void BuildQueryPanel(QWidget* panel, const QString& id, int ignoredWidth = 0);
// The condition of the panel's filled fields, values bound.
SqlCondition QueryPanelToWhere(QWidget* panel);

// The distinct values of a column as a combo box's items and/or a grid column's pick list.
void FillPickList(const QString& table, const QString& column, QComboBox* box,
                  DataGrid* grid = nullptr, const QString& gridField = {});

// Asks "是否要删除所选择的数据，请确认！" and deletes the table's rows with that ID.
bool DeleteRecord(const QString& table, const QVariant& id);
bool ValueExists(const QString& table, const QString& column, const QVariant& value);

void LoadPicture(const QString& folder, QLabel* box, const QString& name);
// Chooses a bitmap, shows it and copies it to "<folder>/<name>.bmp" (replacing one there).
void PickPicture(const QString& folder, QLabel* box, const QString& name);

// The find dialog of a list: the chosen row's key column, or a null value.
QVariant FindDialog(const QString& listId);
// The query-field settings of a screen's panel; administrators only.
void QueryFieldDialog(const QString& screenName);

// The column settings of a grid name (the dispatcher's GridColumnSetup runs it for
// administrators).
bool runGridColumnSettings(const QString& gridName);

bool currentOperatorIsAdmin();

} // namespace core
