// Recharging a member's stored-value card, with the bonus of the recharge rules (P_VIPMoneyCL).
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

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

// The members a recharge can be for: by the typed card number, by a swiped card's text, by key.
core::Rows rechargeMembersByNumber(core::Db& db, const QString& C_ID);
core::Rows rechargeMembersByCardText(core::Db& db, const QString& CCIP);
std::optional<core::Row> rechargeMemberRow(core::Db& db, qint64 member);

// The journal rows a recharge wrote: the recharge row, then its bonus row when there is one.
core::Rows rechargeJournalRows(core::Db& db, const QString& C_ID, const QString& M_ID);
// Journal rows to show the receipt's layout with in the designer: the newest two.
core::Rows sampleJournalRows(core::Db& db);

// A member's journal as the stored-value query lists it, newest first, with its sum.
struct StoredValueHistory
{
    core::Rows rows;            // M_ID, MDate, CZTT, CMoney, Operator, XFID, Remark
    core::Money total;
};
StoredValueHistory storedValueHistory(core::Db& db, const QString& C_ID);

// The bonus rules in the order they were entered; the newest reached one applies.
struct RechargeRule
{
    qint64 Aut_ID = 0;          // 0 until saved
    QString CLName;
    core::Money CMoney;         // the smallest recharge that earns the bonus
    core::Money SMoney;         // the bonus
    QString Remark;
};
QList<RechargeRule> loadRechargeRules(core::Db& db);
// Writes the rules in one transaction: new ones get their key, the others are updated; a
// rule deleted meanwhile refuses the save with the reload message.
void saveRechargeRules(core::Db& db, QList<RechargeRule>& rules);
void deleteRechargeRule(core::Db& db, qint64 key);

// Credits the member of key `member` with the amount and, when the recharge reaches a rule,
// the bonus of the newest such rule, each with its journal row, in one transaction: on any
// failure nothing stays and 1178 is raised. A member not in use or without a stored-value
// card is refused; so is one that is gone (the reload message).
RechargeDone rechargeMember(core::Db& db, qint64 member, const QString& amountText, const QString& note,
                            const QString& operatorName, const QDateTime& now);

} // namespace stock
