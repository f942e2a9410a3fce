// The stock queries' statements: stock by store, stock quantities per store and goods (and the count sheet), and the history of movements in and out of the stores.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/QueryPanel.h"
#include "core/logic/Statement.h"

#include <QDate>
#include <QSet>
#include <QString>

namespace stock {

// 仓库库存: every row of the stock view under a query panel's condition (none when empty).
core::Statement storeSumStatement(const core::SqlCondition& where = {});

// The categories the stock screens' trees show: those holding stock goods or raw materials.
// SQL of ours for FillTypeTree over B_ChuPinType (no values to bind).
QString stockCategoryCondition();
// The same restriction over the view B_GoodsType.
QString stockGoodsTypeCondition();

// The quantity rows of each store and goods with a catalogue row. `Amount` is the whole
// quantity in the small unit, `Total` its value at the goods' price; a count sheet has in
// its place the empty columns A1, A2, A3 and A for the counted quantities. An empty rate
// counts 0, products are rounded to four places on either engine.
enum class QuantityList { Stock, CountSheet };
core::Statement stockQuantityStatement(QuantityList list);

// The quantity rows' search: code, name, barcode or initials contain the text, as plain
// text without letter case; an empty text lets every row through.
bool stockSearchMatch(const QString& text, const QString& code, const QString& name, const QString& barcode,
                      const QString& initials);

// What the history is restricted to beside its period: a typed text found in the code, name
// or barcode, or a set of categories (a tree node with those under it).
struct HistoryFilter
{
    QString text;
    bool byCategories = false;
    QSet<qint64> categories;
};

// Every movement of stock from `first` to `last` (both days counted): one row per line of
// each posted, not reversed document and per store its kind changes, with the sign the
// posting gave it, and one per consumption row of sales (kind 9, taken off its store).
// Identical rows are all kept, so per store and goods the rows of all time sum to the stock
// on hand.
core::Statement stockHistoryStatement(const core::Db& db, const QDate& first, const QDate& last,
                                      const HistoryFilter& filter = {});

} // namespace stock
