// Delivery orders taken by telephone: the caller-id box's events as the status bar shows them, the lookups of a caller's last delivery and address, and placing the order with its delivery record.
#pragma once
#include "core/logic/Db.h"
#include "counter/logic/CounterSale.h"

#include <QString>
#include <array>
#include <optional>

namespace counter {

inline constexpr char kDeliveryRemark[] = "送餐";      // Remark, and X_ID without a plate number

// ---------------------------------------------------------------- the caller-id box

// What status panel 3 shows for an event code; a key event (22) names its key from the
// first parameter, the key's character code.
QString callerIdEventText(int code, qint64 firstParam);
// The raw line that status panel 3 shows last: "UBOX_HANDLE->1++eventID->21+0+0+0+0".
QString callerIdRawLine(quint16 handle, int code, const std::array<qint64, 4>& params);

// ---------------------------------------------------------------- lookups

// The newest delivery record of a telephone number (largest Aut_ID); none for an empty
// number.
std::optional<DeliveryRecord> lastDelivery(core::Db& db, const QString& tel);
// Its CName, what status panel 4 shows for a number; empty when none.
QString lastDeliveryName(core::Db& db, const QString& tel);
// The newest address of the telephone book B_AddressTel for the number; empty when none.
QString addressBookAddress(core::Db& db, const QString& tel);
// The stock addresses (B_Address: Aut_ID, CAddress) in their order.
core::Rows stockAddresses(core::Db& db);

// The address entry's three fields.
struct DeliveryFields
{
    QString tel, address, name;
};
// Leaving the telephone field: with the address still empty, the number's last delivery
// gives the address and the form of address, else the telephone book the address. An
// address already filled in is never replaced.
DeliveryFields fillFromTelephone(core::Db& db, DeliveryFields fields);

// ---------------------------------------------------------------- placing the order

struct DeliveryOrderResult
{
    bool alreadySaved = false;      // placed before under this bill number: nothing written
    qint64 Aut_ID = 0;
};

// Places the delivery order `sale` (its `delivery` set, no pay rows) in one transaction: the
// header unfinished and unpaid (X_ID the plate or "送餐", Remark "送餐", Total and XFTotal the
// amount due, the open shift), the lines with their limited sales booked, and the delivery
// record, which starts open. The bill's number makes the order unique: one placed before
// under it is not placed again. Refusals (UserError) as for a sale: no lines, a quantity not
// above 0, a shift handed over, a limited dish sold out meanwhile, prices changed meanwhile.
// Any other failure is logged and dumped (with its delivery record, without pay rows) before
// it is thrown as kCounterSaveFailed. Steps reported to ctx.afterStep: 1 header, 2 lines,
// 3 delivery record.
DeliveryOrderResult PlaceDeliveryOrder(core::Db& db, const CounterSale& sale, const CounterSaleContext& ctx);

} // namespace counter
