// Delivery orders after they are placed: assigning them to delivery men, and settling the bills a delivery man brings the money for.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "counter/logic/CounterSale.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace counter {

inline constexpr char kChooseDeliveryMan[] = "请先选择送餐员工！";
inline constexpr char kDeliverySaveFailed[] = "保存送餐内容出错！";
inline constexpr char kDeliveryNoStoredValue[] = "送餐结算不能用储值卡收款，请选择其他收款方式。";
// The address filter takes the start of an address: seven Chinese characters.
inline constexpr int kAddressFilterBytes = 14;

// DeliveryRecord (CounterSale.h) is the record as the dispatch screen holds it.

// The deliveries not dispatched nor settled, oldest first.
QList<DeliveryRecord> loadDispatchList(core::Db& db);
// The deliveries not settled, oldest first; with a delivery man only his.
QList<DeliveryRecord> loadSettlementList(core::Db& db, const std::optional<QString>& deliveryMan = std::nullopt);

// The first `kAddressFilterBytes` bytes of the address in GBK, never half a character.
QString addressFilterOf(const QString& address);

// Marks the record dispatched to the delivery man or, marked already, takes it back. Returns
// what the filter field shows afterwards: the start of the address when marked, else empty.
// Without a delivery man nothing changes (UserError kChooseDeliveryMan).
QString toggleDispatch(DeliveryRecord& record, const QString& deliveryMan);

// The rows of `records` the dispatch list shows under the filter: every row for an empty
// filter, else those marked dispatched on the screen and those whose address holds the text.
QList<int> dispatchRowsShown(const QList<DeliveryRecord>& records, const QString& filter);

// Writes the records marked dispatched in one transaction. A record settled, dispatched or
// voided by another station since the list was read is left as it is; their numbers are
// returned. A database failure writes nothing.
QStringList saveDispatch(core::Db& db, const QList<DeliveryRecord>& records);

// A delivery bill as its confirmation shows it.
struct DeliveryBill
{
    qint64 Aut_ID = 0;
    QString BNo;
    QDateTime X_Date;
    core::Money Total;
};

// The open bill of a delivery record; one closed or gone meanwhile is refused (ConflictError).
DeliveryBill loadDeliveryBill(core::Db& db, qint64 billKey);

// One bill to settle: its record, and the amount the cashier confirmed.
struct DeliverySettlement
{
    qint64 recordKey = 0;
    qint64 billKey = 0;
    core::Money shownTotal;
};

// Settles the bills with the pay way `P_ID` in one transaction: each bill, locked, is closed
// at its total (GathTotal, GathRate 100, the server's time, the operator of `ctx.settle`, the
// shift the money is taken on, held until the commit, as a counter sale's), its record marked
// settled only if it was not yet, and one pay row written per pay way with the whole amount
// on the chosen one (there YTotal is the total in the way's currency, so that PTotal is the
// total collected). A bill closed, voided or changed meanwhile, a record settled meanwhile,
// or a pay way gone refuses the whole settlement with kChangedMeanwhile (ConflictError); the
// stored-value way is refused (kDeliveryNoStoredValue), as no card is swiped here, and a shift
// handed over since the screen opened with 1156.
void settleDeliveries(core::Db& db, const QList<DeliverySettlement>& bills, const QString& P_ID,
                      const CounterSaleContext& ctx);

} // namespace counter
