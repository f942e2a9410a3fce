// Voiding a saved counter bill: the bills that may be voided, and the void itself.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QString>

namespace counter {

// A saved counter bill as the void screen lists it.
struct VoidableBill
{
    qint64 key = 0;     // XFMaster.Aut_ID
    QString billNo;     // "KC..."
};

// How many bills the void screen lists at most.
inline constexpr int kVoidListSize = 5;

// The newest counter bills ("KC" numbers) not voided yet, newest first; with a text only
// those whose number contains it, taken literally.
QList<VoidableBill> voidableCounterBills(core::Db& db, const QString& contains = {});

// What a bill voided twice (here, or by another station meanwhile) is refused with.
inline const QString kAlreadyVoided = QStringLiteral("此单已经作废或已被其他站点修改，请刷新后再试");

// Voids the counter bill: marked void and settled at nothing, the approval's text kept as
// its settle remark, its delivery record removed; lines, payments, stored value and points
// stay as they are, so the sale can still be traced. A bill already voided is refused with
// kAlreadyVoided (ConflictError) and nothing is written. Returns the bill's number.
QString voidCounterBill(core::Db& db, qint64 billKey, const QString& approval);

} // namespace counter
