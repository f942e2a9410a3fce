// The members' stored value: every change of a balance (B_Client.YMoney) together with its
// journal row (P_VIPMoney), so that the balance stays the sum of the member's rows.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace core {

// The journal keeps the operator's name in this width.
inline constexpr int kStoredValueOperatorWidth = 10;

// The journal row of one change, less the amount and the balance, which the posting fills.
struct StoredValueEntry
{
    QString VIP;                // the card number
    QString CCIP;               // the card text at the time of the row
    QString F_Name, F_ID;       // the branch that wrote the row; empty in the back office
    QString M_ID;
    QString CZTT;
    QString XFID;               // the reference; left null when empty
    QDateTime MDate;
    QString Operator;           // cut to the journal's width
    QString Remark;             // left null when empty
};

// The key of the one member whose card number is `C_ID`; 0 when there is none or more
// than one.
qint64 storedValueMemberByCard(Db& db, const QString& C_ID);

// Changes the balance of member `member` by `change` (above zero a credit, below zero a
// debit) as an increment of the row's current value, and writes the journal row with the
// change and the balance read back after it, in one transaction (the caller's, when it
// holds one). A debit larger than the balance changes nothing and answers nullopt; so does
// a member that is gone. Otherwise answers the new balance.
std::optional<Money> postStoredValue(Db& db, qint64 member, Money change, const StoredValueEntry& entry);

} // namespace core
