// Rows of master data in the one grid: read rows or an editor's pending rows, under the
// tables' Chinese captions (a column without one hidden).
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/MasterData.h"

#include <QList>
#include <QStringList>

namespace core {
class DataGrid;
}

namespace stock {

void showMasterRows(core::DataGrid* grid, const QString& table, const core::Rows& rows);
// Shows the rows of `rows` not deleted, in the columns `fields`; answers the index in `rows`
// of each grid row.
QList<int> showPendingRows(core::DataGrid* grid, const QString& table, const QStringList& fields,
                           const QList<PendingRow>& rows);

} // namespace stock
