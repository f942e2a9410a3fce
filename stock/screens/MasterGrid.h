// An editor's set of master rows in the one grid: rows shown with their captions, edited in
// place, added and deleted while pending, given back to the batch writer or dropped.
#pragma once
#include "core/logic/GridFormat.h"
#include "stock/logic/MasterData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace core {
class DataGrid;
}

namespace stock {

struct SetColumn
{
    const char* field;
    const char* title;                      // empty: kept hidden
    core::ColumnFormat format = core::ColumnFormat::Text;
    bool readOnly = false;
    QStringList picks;
};

class MasterGrid
{
public:
    // `columns` are the set's columns (Aut_ID and the other unshown ones without a title).
    MasterGrid(core::DataGrid* grid, QList<SetColumn> columns);

    core::DataGrid* grid() const { return m_grid; }
    // Shows the rows; they are also what cancel() returns to.
    void load(const QList<PendingRow>& rows);
    // Drops every pending change.
    void cancel() { load(m_loaded); }
    // Appends a new row, puts the cursor on it and opens the editor of `focusField`.
    void append(const PendingRow& row, const QString& focusField);
    // Marks the current row deleted (pending); false when there is none.
    bool removeCurrent();
    // Takes the row of `key` out of the set without a pending delete: it is already gone from
    // the database (a row deleted at once). Other pending changes stay.
    void dropWritten(qint64 key);
    // Ends an edit in progress, so what is typed counts.
    void post();
    // The rows as the grid holds them now, with their states, and the deleted ones.
    QList<PendingRow> pending();
    bool isDirty();

    int currentRow() const;
    qint64 currentKey() const;
    QVariant value(int row, const QString& field) const;
    void setValue(int row, const QString& field, const QVariant& v);
    int rowCount() const;
    // Shows only the rows the predicate accepts (an empty one: every row).
    void setFilter(std::function<bool(int row)> accepts);

private:
    core::DataGrid* m_grid;
    QList<SetColumn> m_columns;
    QStringList m_fields;
    QList<PendingRow> m_loaded;
    QList<PendingRow> m_rows;       // by the model's row as read
    QList<PendingRow> m_deleted;
};

} // namespace stock
