/*
 * Fills a data grid from database rows or ready values, following a list of field descriptions.
 * showRows only converts rows into value lists and passes them to showValues, which sets up the
 * columns on the first filling alone. showTitledRows is a separate path that sets titles and the
 * read-only state on each call.
 */
#include "tableservice/screens/RowsGrid.h"

#include "core/screens/DataGrid.h"

namespace tableservice {

QStringList fieldNames(const QList<GridField>& fields)
{
    QStringList names;
    for (const GridField& f : fields)
        names << QString::fromLatin1(f.field);
    return names;
}

void showRows(core::DataGrid* grid, const core::Rows& rows, const QList<GridField>& fields)
{
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const core::Row& r : rows) {
        QVariantList v;
        for (const GridField& f : fields) {
            const QString name = QString::fromLatin1(f.field);
            // Both engines give a date-time the same way only once it is read as one.
            const bool dated = f.format == core::ColumnFormat::DateTime || f.format == core::ColumnFormat::Date;
            // A null stays with the plain value instead of being read as a date-time.
            v.append(dated && !r.isNull(name) ? QVariant(r.dateTime(name)) : r.value(name));
        }
        values.append(v);
    }
    showValues(grid, values, fields);
}

void showValues(core::DataGrid* grid, const QList<QVariantList>& values, const QList<GridField>& fields)
{
    const QStringList names = fieldNames(fields);
    // Has to be read before setRows, which gives the grid its columns; afterwards a first filling
    // could not be told from a reload.
    const bool first = grid->model()->columnCount() == 0;
    grid->setRows(names, values);
    grid->model()->fetchAll();
    if (!first)
        return;
    for (const GridField& f : fields) {
        const int c = grid->logicalColumn(QString::fromLatin1(f.field));
        // The column is copied, changed and written back, so settings not named here keep their
        // values.
        core::GridModel::Column col = grid->model()->column(c);
        col.title = QString::fromUtf8(f.title);
        col.format = f.format;
        col.baseFormat = f.format;
        col.footer = f.footer;
        grid->model()->setColumn(c, col);
        grid->view()->setColumnHidden(c, col.title.isEmpty());
    }
}

void showTitledRows(core::DataGrid* grid, const QStringList& fields, const QStringList& titles,
                    const QList<QVariantList>& rows, bool editable)
{
    grid->model()->setEditable(editable);
    grid->setRows(fields, rows);
    // Read after setRows, so that the states describe the columns just filled.
    QList<core::GridColumnState> cols = grid->columnStates();
    for (core::GridColumnState& c : cols) {
        const qsizetype at = fields.indexOf(c.field);
        // A column not among `fields` keeps its title. `titles` needs an entry for each field,
        // since both lists are read at the same position.
        if (at >= 0)
            c.title = titles.at(at);
        c.readOnly = !editable;
    }
    grid->setColumnStates(cols);
}

} // namespace tableservice
