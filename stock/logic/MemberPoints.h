// Points added to or taken off a customer by hand, with their history (B_ClientRecordUse).
#pragma once
#include "core/logic/Db.h"

#include <QDateTime>
#include <QString>

namespace stock {

inline constexpr int kTagPointsHandling = 6111;

// The typed points: a whole number other than 0 (1189 for 0, 1092 for anything else).
int typedPoints(const QString& text);
// The history row's number: "R", then hour, minutes, day, hour, minutes, seconds.
QString pointsChangeNumber(const QDateTime& now);

// Adds the points (negative takes them off, without a lower bound) to what the customer
// holds now, so points a checkout added meanwhile stay, and writes the history row, in one
// transaction. No reason is refused with 1190; a customer that is gone with the reload message.
void changeMemberPoints(core::Db& db, qint64 customer, const QString& pointsText, const QString& reason,
                        const QString& operatorName, const QDateTime& now);

// The customer's changes by hand, newest first.
core::Rows pointsHistory(core::Db& db, qint64 customer);

} // namespace stock
