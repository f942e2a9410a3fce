/*
 * Fills a grid with read rows or an editor's pending rows, then titles its columns. The rows go in
 * first because the captions are applied to the columns they bring.
 */
#include "stock/screens/GridRows.h"

#include "core/screens/DataGrid.h"

namespace stock {

namespace {

void applyCaptions(core::DataGrid* grid, const QString& table)
{
    QList<core::GridColumnState> states = grid->columnStates();
    for (core::GridColumnState& s : states) {
        const QString caption = masterCaption(table, s.field);
        // A hidden column still gets its field name as title.
        s.title = caption.isEmpty() ? s.field : caption;
        s.visible = !caption.isEmpty();
    }
    grid->setColumnStates(states);
}

} // namespace

void showMasterRows(core::DataGrid* grid, const QString& table, const core::Rows& rows)
{
    QStringList fields;
    // The names come from the first row, so an empty result hands the grid no fields.
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i)
            fields.append(rows.first().fieldName(i));
    QList<QVariantList> values;
    for (const core::Row& r : rows) {
        QVariantList v;
        for (int i = 0; i < r.count(); ++i)
            v.append(r.value(i));
        values.append(v);
    }
    grid->setRows(fields, values);
    applyCaptions(grid, table);
}

QList<int> showPendingRows(core::DataGrid* grid, const QString& table, const QStringList& fields,
                           const QList<PendingRow>& rows)
{
    // Deleted rows make grid and list positions differ: with the second of three rows deleted the
    // answer is 0, 2, so grid row 1 is entry 2.
    QList<int> index;
    QList<QVariantList> values;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].state == PendingRow::State::Deleted)
            continue;
        QVariantList v;
        for (const QString& f : fields)
            v.append(pendingValue(rows[i], f));
        values.append(v);
        index.append(i);
    }
    grid->setRows(fields, values);
    applyCaptions(grid, table);
    return index;
}

} // namespace stock
