// The one table model behind every grid: rows of a query or of the caller, display formats, footers, sorting and filtering of the rows read, and batched exposure to the view.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridDict.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace core {

// Rows read for a grid: the fields with their types, and the values row after row.
struct GridRows
{
    QStringList fields;
    QList<int> metaTypes;        // QMetaType ids as the driver declares them
    QList<QVariant> cells;       // rows * fields.size() values
    int rows = 0;
};

// Reads a statement's rows for a grid, without a record per row. `onRow`, when given, is
// told the rows read so far after each row (a reader in the background reports progress
// and stops by throwing from it). `streamed` as for Db::forEachValues. An empty result
// still gives its fields.
GridRows readGridRows(Db& db, const QString& sql, const Params& params = {},
                      const std::function<void(int rows)>& onRow = {}, bool streamed = false);

// Rows are read in one pass (footers and exports need them all, and the rows stay one
// consistent snapshot) into one block of values; the view receives a first batch, so a
// list of a hundred thousand rows opens at once, and the rest the first time it scrolls to
// the end of that batch. Handing the view rows already read costs next to nothing; each
// step on the way costs it a layout and a paint, and moves the scroll bar under the user.
//
// Two kinds of row number: a row (value, setValue, rowValues, appendRow, removeRowAt,
// editFilter) is a row as it was read or added, and stays that row however the list is
// sorted or filtered, so a screen that keeps its own list beside the grid keeps finding
// its rows; a shown row is a place in the list as it is shown (the model's indexes, what
// the view has). shownRow() and shownPosition() translate. Footers and shownRows() count
// the rows shown.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        ColumnFormat format = ColumnFormat::Text;
        ColumnFormat baseFormat = ColumnFormat::Text;
        FooterKind footer = FooterKind::None;
        bool readOnly = false;
        int dataType = 1;       // 1 text, 2 number, 3 date
        QString footerLabel;    // a label footer's own text; empty: the grid's "合计"
    };

    explicit GridModel(QObject* parent = nullptr);

    // Runs the statement and shows its rows. The columns keep their settings when the
    // fields are the same as before (a reload); otherwise they take their kinds from the
    // result. An empty result still gives its columns.
    void setQuery(Db& db, const QString& sql, const Params& params = {});
    // Rows the caller holds, one value per field.
    void setRows(const QStringList& fields, const QList<QVariantList>& rows);
    // Rows read by readGridRows (here or on another thread), as setQuery shows them.
    void setReadRows(GridRows rows);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Hands every row to the view at once (exports, "go to the last row").
    void fetchAll();
    int batchSize() const { return m_batch; }
    void setBatchSize(int rows) { m_batch = qMax(1, rows); }

    // All rows read or added, shown or filtered out, whether the view has them yet or not.
    int totalRows() const { return m_rowCount; }
    // The rows the filter lets through, whether the view has them yet or not.
    int shownRows() const { return m_ordered ? int(m_order.size()) : m_rowCount; }
    // The row at a shown place, and the shown place of a row (-1 while filtered out).
    int shownRow(int shown) const { return m_ordered ? m_order.at(shown) : shown; }
    int shownPosition(int row) const;
    // A model index of a row; invalid while the row is filtered out or the view does not
    // have it yet.
    QModelIndex rowIndex(int row, int col) const;

    // Shows the rows in the order of a column's values (numbers by amount, dates by time,
    // texts by their Chinese reading order; empty cells first), rows of equal values in the
    // order they were read; a column of -1 goes back to that order. A reload with the same
    // fields keeps the order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Shows only the rows where each word of `text` appears, without case, in the shown
    // text of one of `columns` (every column when empty); an empty text shows every row.
    // A reload with the same fields keeps the filter.
    void setRowFilter(const QString& text, const QList<int>& columns = {});
    QString rowFilter() const { return m_filterText; }
    // Shows only the rows (as read) the predicate accepts, beside the words filter: a
    // screen's own selection of the loaded rows, such as a category of a tree. An empty
    // function shows every row. A reload with the same fields keeps it.
    using RowPredicate = std::function<bool(const GridModel& model, int row)>;
    void setRowPredicate(RowPredicate accepts);
    bool hasRowPredicate() const { return bool(m_rowPredicate); }
    int fieldIndex(const QString& field) const;       // -1 when absent; without case
    QStringList fields() const;
    const Column& column(int c) const { return m_columns.at(c); }
    void setColumn(int c, const Column& col);
    QVariant value(int row, int col) const { return m_cells.at(qsizetype(row) * m_columns.size() + col); }
    QVariant value(int row, const QString& field) const;
    void setValue(int row, const QString& field, const QVariant& value);
    QVariantList rowValues(int row) const;

    // Editing: off for a list; per-column read-only still applies when on.
    bool isEditable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    // Asked before an edit is stored; answering false refuses it. It may change other
    // cells of the row through setValue.
    std::function<bool(int row, int col, const QVariant& value)> editFilter;
    QSet<int> modifiedRows() const { return m_modified; }
    void clearModified() { m_modified.clear(); }

    // Rows added and removed by the caller (editors with a navigator).
    int appendRow(const QVariantList& values = {});
    void removeRowAt(int row);

    // Footer cells over the rows shown.
    Money sum(int col) const;
    QString footerText(int col) const;

signals:
    void footerChanged();

private:
    void detectColumns(const QStringList& fields, const QList<int>& metaTypes);
    void resetRows(QList<QVariant> cells, int rows, const QStringList& fields, const QList<int>& metaTypes);
    const QVariant& cell(int row, int col) const { return m_cells.at(qsizetype(row) * m_columns.size() + col); }
    void invalidateSums() const;
    void arrangeRows();
    QList<int> orderedRows() const;
    bool passesFilter(int row) const;
    void resetArrangement();

    QList<Column> m_columns;
    QList<QVariant> m_cells;     // row after row, one value per column
    int m_rowCount = 0;
    // While sorted or filtered: the row of each shown place, and the place of each row.
    bool m_ordered = false;
    QList<int> m_order;
    QList<int> m_position;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_filterText;
    QStringList m_filterWords;
    QList<int> m_filterColumns;
    RowPredicate m_rowPredicate;
    int m_exposed = 0;
    int m_batch = 1000;
    bool m_editable = false;
    QSet<int> m_modified;
    mutable QHash<int, Money> m_sums;
};

} // namespace core
