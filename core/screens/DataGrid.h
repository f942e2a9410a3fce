// The one data grid of the suite: a table view over GridModel with a footer row, display formats, Tab stops, read-only columns, pick lists, per-row colours, title sort and a row filter.
#pragma once
#include "core/logic/GridDict.h"
#include "core/logic/GridExport.h"
#include "core/logic/GridModel.h"

#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace core {

struct SysOption;
class BackgroundQuery;
class DataGrid;
class QueryProgress;

// The view: Tab and Shift+Tab move between the columns that are Tab stops (on to the next
// row at the end of one), and Enter is the grid's own.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(DataGrid* grid);

signals:
    void enterPressed();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    DataGrid* m_grid;
};

// The footer row under the view, one cell per shown column, aligned with the header.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DataGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    DataGrid* m_grid;
};

// Editors by column: numbers take only numbers, dates a date, pick-list columns a list;
// cells take the colours of their row.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    DataGrid* m_grid;
};

// The colours of one row; an invalid colour leaves the grid's own (the alternate row
// colour, the palette's text).
struct RowColours
{
    QColor text;
    QColor background;
};

// Rows: every row number the grid takes or gives (currentRow, rowActivated, the row colour
// function) is the model's row as read, which stays the same row however the user sorts
// or filters (see GridModel).
//
// Once a screen turns them on (setSortable, setFilterable): a click on a column title sorts
// the rows by it, a second click the other way round, a third goes back to the order read,
// and the title shows the marker; Ctrl+F (or showFilter) opens a filter line over the grid
// that keeps the rows where each typed word appears in a shown column, and Esc clears and
// closes it. They are off by default because a screen that selects rows by their place
// (model()->index(row, ...)) or paints them by index.row() must move to setCurrentRow and
// setRowColours first. Footers, exports and printing take the rows as shown.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    GridModel* model() const { return m_model; }
    GridView* view() const { return m_view; }
    GridFooter* footer() const { return m_footer; }

    // Loads the rows of a statement (the column layout stays on a reload).
    void setQuery(Db& db, const QString& sql, const Params& params = {});
    void setRows(const QStringList& fields, const QList<QVariantList>& rows);
    // Rows read by readGridRows, e.g. by a BackgroundQuery.
    void setReadRows(GridRows rows);
    // Reads the statement on a second connection in the background (BackgroundQuery) and
    // shows its rows once they are all in; meanwhile the rows shown stay and the progress
    // with "取消" shows over the grid. A cancelled read leaves the rows as they were; a
    // failed one goes to the application error handler. A new load replaces one running.
    void loadInBackground(Db& db, const QString& sql, const Params& params = {});
    // The grid's background read (null before the first).
    BackgroundQuery* backgroundQuery() const { return m_query; }
    QueryProgress* queryProgress() const { return m_progress; }

    // Columns in their visual order, as the dictionary reads and writes them.
    QList<GridColumnState> columnStates() const;
    void setColumnStates(const QList<GridColumnState>& states);
    int logicalColumn(const QString& field) const { return m_model->fieldIndex(field); }
    bool isColumnVisible(const QString& field) const;
    int columnWidth(const QString& field) const;
    bool isTabStop(int logical) const;
    void setTabStop(const QString& field, bool on);

    // The footer shows while one shown column has a footer kind.
    bool hasFooter() const;
    QString footerText(const QString& field) const;

    // Values of a column's pick list (empty: none).
    void setPickList(const QString& field, const QStringList& values);
    QStringList pickList(int logical) const { return m_pickLists.value(logical); }

    // Row height, alternate row colour, title row and footer colours of the options
    // (Windows colour values, 0 leaves the default).
    void applyGridOptions(const SysOption& option);
    QColor footerColor() const { return m_footerColor; }

    // Colours by row, asked for each cell as it is painted, so they follow the values after
    // every reload and edit. A screen paints its rows from what they hold, e.g. set-meal
    // members on silver:
    //     grid->setRowColours([grid](int row) {
    //         core::RowColours c;
    //         if (!grid->model()->value(row, "B_TaoCanAut_ID").isNull())
    //             c.background = QColor(0xC0, 0xC0, 0xC0);
    //         return c;
    //     });
    // `row` is the model's row as the grid shows it. The grid keeps its own editors; a
    // screen never replaces the grid's delegate for colours. An empty function: no colours.
    using RowColourFunction = std::function<RowColours(int row)>;
    void setRowColours(RowColourFunction colours);
    RowColours rowColours(int row) const;

    int currentRow() const;
    QVariant currentValue(const QString& field) const;
    // Every row shown, in the order shown, and the footer of the shown columns, for an
    // export or a print.
    GridExportData exportData();

    // Puts the cursor on a row (a row as read), wherever it is shown; nothing when the
    // filter hides it.
    void setCurrentRow(int row);
    // Ends a cell edit in progress, keeping what was typed, so a save counts it.
    void commitEdit();

    bool isSortable() const { return m_sortable; }
    void setSortable(bool on) { m_sortable = on; }
    bool isFilterable() const { return m_filterable; }
    void setFilterable(bool on) { m_filterable = on; }
    // Sorts as a click on the column's title does; -1 goes back to the order read.
    void sortByColumn(int logical, Qt::SortOrder order);

    // The row filter over the shown columns; an empty text shows every row. A screen may
    // set it whether the filter line is on or not.
    void setFilterText(const QString& text);
    QString filterText() const;
    void showFilter();
    QLineEdit* filterEdit() const { return m_filterEdit; }

signals:
    // Enter or a double-click on a row.
    void rowActivated(int row);
    // The rows of a background read are shown.
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshFooter();
    // Loads rows of `fields`; a reload of the same fields keeps the columns' layout.
    void reload(const QStringList& fields, const std::function<void()>& load);
    void titleClicked(int logical);
    void applyFilter();
    void syncSortMarker();
    // Runs a change of the rows' arrangement and puts the cursor back on the row it was on.
    void keepCurrentRow(const std::function<void()>& change);

    GridModel* m_model;
    GridView* m_view;
    GridFooter* m_footer;
    QHash<int, bool> m_tabStops;
    QHash<int, int> m_widths;          // widths of hidden columns, kept for when they show
    QHash<int, QStringList> m_pickLists;
    QColor m_footerColor;
    RowColourFunction m_rowColours;
    bool m_sortable = false;
    bool m_filterable = false;
    QWidget* m_filterBar;
    QLineEdit* m_filterEdit;
    BackgroundQuery* m_query = nullptr;
    Db* m_queryDb = nullptr;
    QueryProgress* m_progress = nullptr;
};

// A Windows colour value (0x00BBGGRR; system colours have the top bit set) as a colour.
QColor windowsColor(int value, const QColor& systemFallback);

} // namespace core
