// Cash vouchers on a bill: whether a voucher may be taken today, and marking the taken ones used.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include <QDate>
#include <QString>
#include <optional>

namespace tableservice {

// A voucher as it goes onto a bill (XFTicket).
struct BillVoucher
{
    QString T_ID;
    QString T_Name;
    core::Money Money;
};

// The one voucher with this number that is neither used nor over and whose dates hold
// `today`; nothing for an unknown, used, over, early or late voucher, or a number that
// more than one voucher carries.
std::optional<BillVoucher> FindUsableVoucher(core::Db& db, const QString& TID, const QDate& today);

// Marks a voucher used, only while it is still unused and not over. False when another
// bill took it in the meantime (nothing is changed then).
bool MarkVoucherUsed(core::Db& db, const QString& TID, const QDateTime& when);

} // namespace tableservice
