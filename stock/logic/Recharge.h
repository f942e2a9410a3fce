// Recharging a member's stored-value card, with the bonus of the recharge rules (P_VIPMoneyCL).
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QString>

namespace stock {

// The journal kind of a recharge row, and the remark of its bonus row.
inline constexpr char kRechargeKind[] = "充值";
inline constexpr char kRechargeBonusRemark[] = "充值赠送";

// The typed amount of a recharge: empty or zero 1177, anything that is not an exact amount
// above zero 1092 (an exponent, a negative amount).
core::Money rechargeAmount(const QString& text);

struct RechargeDone
{
    QString M_ID;               // the recharge row's journal number; the bonus row's is this and "-1"
    core::Money amount;
    core::Money bonus;          // zero when no rule was reached
    QString bonusName;
    core::Money balance;        // after the recharge and its bonus
};

// Credits the member of key `member` with the amount and, when the recharge reaches a rule,
// the bonus of the newest such rule, each with its journal row, in one transaction: on any
// failure nothing stays and 1178 is raised. A member not in use or without a stored-value
// card is refused; so is one that is gone (the reload message).
RechargeDone rechargeMember(core::Db& db, qint64 member, const QString& amountText, const QString& note,
                            const QString& operatorName, const QDateTime& now);

} // namespace stock
