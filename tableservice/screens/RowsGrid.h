// Shows rows read by the logic in a grid: the chosen fields in order, with their titles, display formats and footers set the first time.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridFormat.h"

#include <QList>
#include <QString>

namespace core {
class DataGrid;
}

namespace tableservice {

struct GridField
{
    const char* field;
    const char* title;                       // empty: the column is kept hidden
    core::ColumnFormat format = core::ColumnFormat::Text;
    core::FooterKind footer = core::FooterKind::None;
};

// Replaces the grid's rows; the columns are set up when the grid had none, so a stored
// layout applied afterwards stays on later reloads.
void showRows(core::DataGrid* grid, const core::Rows& rows, const QList<GridField>& fields);
// The same for values the caller holds, one list per row in the order of the fields.
void showValues(core::DataGrid* grid, const QList<QVariantList>& values, const QList<GridField>& fields);
QStringList fieldNames(const QList<GridField>& fields);
// Replaces the grid's rows, titling the columns of `fields` with `titles`; read-only unless
// `editable`.
void showTitledRows(core::DataGrid* grid, const QStringList& fields, const QStringList& titles,
                    const QList<QVariantList>& rows, bool editable = false);

} // namespace tableservice
