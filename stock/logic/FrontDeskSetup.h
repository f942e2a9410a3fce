// The front-desk setup of the back office: consumption types with their time periods, table
// types and tables, pay ways and delivery addresses, bill remarks and reason memos, and the
// dishes' daily values (market prices, commissions), each read as an editor's set and
// written through the one batch writer.
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/MasterData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

namespace stock {

// The function tags of the setup screens.
inline constexpr int kTagPayWaySetup = 2101;
inline constexpr int kTagTableSetup = 2102;
inline constexpr int kTagRemarkSetup = 2103;
inline constexpr int kTagSoldOutDishes = 3103;
inline constexpr int kTagMarketPrices = 3104;
inline constexpr int kTagCommissions = 3107;

// The rows of `table` that `where` selects (every row when empty), in `order`, as an
// editor's set holding exactly `columns` (Aut_ID included).
QList<PendingRow> readMasterSet(core::Db& db, const QString& table, const QStringList& columns,
                                const QString& where = {}, const core::Params& params = {},
                                const QString& order = QStringLiteral("Aut_ID"));

// ---------------------------------------------------------------- consumption types and periods

QStringList consumptionTypeColumns();
QList<PendingRow> readConsumptionTypes(core::Db& db);
// A new consumption type: every amount 0, the kind empty.
PendingRow newConsumptionType();
// The kinds offered; any other text is kept as typed.
QStringList consumptionKinds();
void saveConsumptionTypes(core::Db& db, QList<PendingRow>& rows);

QStringList periodColumns();
QList<PendingRow> readPeriods(core::Db& db, qint64 wayKey);
// A new period of the consumption type `wayKey` ("当天"); a type not saved yet has no key
// and is refused with message 1147.
PendingRow newPeriod(qint64 wayKey);
// Only the time of day counts; periods are stored on one fixed day.
QDateTime periodDateTime(const QTime& time);
// Writes the periods of `wayKey` with the type's row locked; a type deleted meanwhile
// refuses the save with the reload message.
void savePeriods(core::Db& db, qint64 wayKey, QList<PendingRow>& rows);

// ---------------------------------------------------------------- table types and tables

QList<PendingRow> readTableTypes(core::Db& db);
void saveTableTypes(core::Db& db, QList<PendingRow>& rows);

QStringList tableColumns();
QList<PendingRow> readTables(core::Db& db);
// A new table: 8 seats, the consumption type and table type given. Its state is left to the
// column's default (free) and never written here. No table type: message 1121.
PendingRow newTable(qint64 tableTypeKey, qint64 wayKey);
// A table number must be given and unused: bills and table states join by it.
void saveTables(core::Db& db, QList<PendingRow>& rows);

// ---------------------------------------------------------------- pay ways and addresses

QList<PendingRow> readPayWays(core::Db& db);
PendingRow newPayWay();
QList<PendingRow> readAddresses(core::Db& db);
QList<PendingRow> readAddressPhones(core::Db& db);
// The three tables in one transaction, pay ways first: a refusal or failure of any writes
// none of them and leaves every set as it was. An empty rate is stored as 1.
void savePayWaySetup(core::Db& db, QList<PendingRow>& payWays, QList<PendingRow>& addresses,
                     QList<PendingRow>& phones);

// ---------------------------------------------------------------- remarks and memos

QList<PendingRow> readBillRemarks(core::Db& db);
void saveBillRemarks(core::Db& db, QList<PendingRow>& rows);
// The memo kinds of the tree under "全部".
QStringList memoKinds();
QList<PendingRow> readMemos(core::Db& db);
// A new memo of `kind`, or "赠送" when no kind is chosen.
PendingRow newMemo(const QString& kind);
void saveMemos(core::Db& db, QList<PendingRow>& rows);

// ---------------------------------------------------------------- daily values of dishes

// The categories of dishes by code: Aut_ID, ID, TName.
core::Rows dishCategories(core::Db& db);
// The dishes of a category not sold out: Aut_ID, C_ID, C_Name, isGQ, GQTime.
core::Rows dishesOnSale(core::Db& db, qint64 categoryKey);

// Dishes sold at market price and not stopped, with their units and prices.
QList<PendingRow> readMarketPrices(core::Db& db);
// Dishes that earn commission and are not stopped, with units, prices and TCTotal.
QList<PendingRow> readCommissions(core::Db& db);
// Writes the prices (UPrice1..3) or the commission (TCTotal) of the rows: nothing else of
// the dish, each a number of 0 or more; a dish changed meanwhile refuses the save.
void saveMarketPrices(core::Db& db, QList<PendingRow>& rows);
void saveCommissions(core::Db& db, QList<PendingRow>& rows);

} // namespace stock
