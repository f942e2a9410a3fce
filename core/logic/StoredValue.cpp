#include "core/logic/StoredValue.h"

namespace core {

namespace {

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

} // namespace

qint64 storedValueMemberByCard(Db& db, const QString& C_ID)
{
    const Rows members = db.queryKept(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = :c"), {{":c", C_ID}});
    return members.size() == 1 ? members.first().integer(QStringLiteral("Aut_ID")) : 0;
}

std::optional<Money> postStoredValue(Db& db, qint64 member, Money change, const StoredValueEntry& entry)
{
    Transaction tx(db);
    const QVariant amount = QVariant::fromValue(change);
    // A debit's guard compares the row as the update finds it, so two debits at once can
    // never take the balance below zero between them. The update hands back the balance it
    // made: this transaction holds the row from then on.
    const QString sql = change.isNegative()
        ? QStringLiteral("UPDATE B_Client SET YMoney = COALESCE(YMoney, 0) + :chg "
                         "WHERE Aut_ID = :k AND COALESCE(YMoney, 0) + :chg >= 0 RETURNING YMoney")
        : QStringLiteral("UPDATE B_Client SET YMoney = COALESCE(YMoney, 0) + :chg WHERE Aut_ID = :k RETURNING YMoney");
    const Rows changed = db.queryKept(sql, {{":chg", amount}, {":k", member}});
    if (changed.size() != 1) {
        tx.commit();   // nothing was written; a caller's transaction stays usable
        return std::nullopt;
    }
    const Money balance = changed.first().money(QStringLiteral("YMoney"));
    db.execKept(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, YMoney, MDate, XFID, "
                               "Operator, Remark) VALUES (:vip, :ccip, :fname, :fid, :mid, :cztt, :cmoney, :ymoney, :mdate, "
                               ":xfid, :op, :remark)"),
                {{":vip", entry.VIP}, {":ccip", entry.CCIP}, {":fname", entry.F_Name}, {":fid", entry.F_ID},
                 {":mid", entry.M_ID}, {":cztt", entry.CZTT}, {":cmoney", amount},
                 {":ymoney", QVariant::fromValue(balance)}, {":mdate", entry.MDate}, {":xfid", textOrNull(entry.XFID)},
                 {":op", entry.Operator.left(kStoredValueOperatorWidth)}, {":remark", textOrNull(entry.Remark)}});
    tx.commit();
    return balance;
}

} // namespace core
