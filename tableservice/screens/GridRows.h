// Query rows into the data grid with given column titles: the reservation screens' lists.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/DataGrid.h"

#include <QStringList>
#include <utility>

namespace tableservice {

struct GridField
{
    const char* field;
    const char* title;
};

// Shows `rows` with one column per field. Date columns (their names end in "Date") are
// read as date-times, which SQLite keeps as text. The titles are set the first time only,
// so a layout the operator or the grid dictionary gave the grid stays on a reload.
inline void showRows(core::DataGrid* grid, const core::Rows& rows, const QList<GridField>& fields)
{
    QStringList names;
    for (const GridField& f : fields)
        names << QString::fromLatin1(f.field);
    QList<QVariantList> values;
    for (const core::Row& r : rows) {
        QVariantList v;
        for (const QString& n : std::as_const(names)) {
            if (!r.has(n))
                v << QVariant();
            else if (n.endsWith(QLatin1String("Date")))
                v << QVariant(r.dateTime(n));
            else
                v << r.value(n);
        }
        values << v;
    }
    const bool first = grid->model()->columnCount() == 0;
    grid->setRows(names, values);
    if (!first)
        return;
    QList<core::GridColumnState> cols = grid->columnStates();
    for (int i = 0; i < cols.size() && i < fields.size(); ++i) {
        const QString title = QString::fromUtf8(fields[i].title);
        if (title.isEmpty())
            cols[i].visible = false;
        else
            cols[i].title = title;
    }
    grid->setColumnStates(cols);
}

} // namespace tableservice
