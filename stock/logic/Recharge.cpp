/*
 * Finds the member, credits a recharge with its possible bonus, and reads the journal and the
 * bonus rules. A recharge parses the amount, checks the member inside a transaction, posts the
 * amount, then looks for a rule and posts the bonus as a second entry. Both entries share a
 * journal number made from the time, the bonus adding "-1", and the receipt lookup uses that
 * pattern to find the pair again. Rule maintenance is separate: load, save as a batch, delete by
 * key.
 */
#include "stock/logic/Recharge.h"

#include "core/logic/Errors.h"
#include "core/logic/StoredValue.h"

namespace stock {

using core::Db;
using core::Money;
using core::UserError;

namespace {

// Ends in a space because each caller appends its WHERE directly.
const QString kMemberColumns = QStringLiteral(
    "SELECT Aut_ID, C_ID, C_Name, CCIP, UseState, BirthDate, CarNo, Mobile, Tel, YMoney, XFTotal, RecordTotal, ZhXFDate, "
    "isCZ FROM B_Client ");

} // namespace

core::Rows rechargeMembersByNumber(Db& db, const QString& C_ID)
{
    return db.query(kMemberColumns + QStringLiteral("WHERE C_ID = :v ORDER BY Aut_ID"), {{":v", C_ID}});
}

core::Rows rechargeMembersByCardText(Db& db, const QString& CCIP)
{
    return db.query(kMemberColumns + QStringLiteral("WHERE CCIP = :v ORDER BY Aut_ID"), {{":v", CCIP}});
}

std::optional<core::Row> rechargeMemberRow(Db& db, qint64 member)
{
    return db.one(kMemberColumns + QStringLiteral("WHERE Aut_ID = :k"), {{":k", member}});
}

core::Rows rechargeJournalRows(Db& db, const QString& C_ID, const QString& M_ID)
{
    // The card number is part of the condition because M_ID is only a time to the second, which
    // recharges of two members can share.
    return db.query(QStringLiteral("SELECT * FROM P_VIPMoney WHERE VIP = :c AND (M_ID = :m OR M_ID = :b) ORDER BY Aut_ID"),
                    {{":c", C_ID}, {":m", M_ID}, {":b", M_ID + QStringLiteral("-1")}});
}

StoredValueHistory storedValueHistory(Db& db, const QString& C_ID)
{
    StoredValueHistory h;
    h.rows = db.query(QStringLiteral("SELECT M_ID, MDate, CZTT, CMoney, Operator, XFID, Remark FROM P_VIPMoney "
                                     "WHERE VIP = :c ORDER BY Aut_ID DESC"),
                      {{":c", C_ID}});
    // The query has no limit, so the sum covers the member's whole journal, bonus rows included.
    for (const core::Row& r : h.rows)
        h.total += r.money(QStringLiteral("CMoney"));
    return h;
}

core::Rows sampleJournalRows(Db& db)
{
    return db.query(QStringLiteral("SELECT * FROM P_VIPMoney ORDER BY Aut_ID DESC LIMIT 2"));
}

QList<RechargeRule> loadRechargeRules(Db& db)
{
    QList<RechargeRule> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, CLName, CMoney, SMoney, Remark FROM P_VIPMoneyCL ORDER BY Aut_ID")))
        out.append(RechargeRule{r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("CLName")),
                                r.money(QStringLiteral("CMoney")), r.money(QStringLiteral("SMoney")),
                                r.text(QStringLiteral("Remark"))});
    return out;
}

void saveRechargeRules(Db& db, QList<RechargeRule>& rules)
{
    // New keys are set in a copy and reach the caller only after the commit. Otherwise a failed
    // save would leave keys of rolled-back rows, and the next attempt would update rows that do
    // not exist.
    QList<RechargeRule> saved = rules;
    core::Transaction tx(db);
    for (RechargeRule& r : saved) {
        const core::Params p{{":n", r.CLName}, {":c", QVariant::fromValue(r.CMoney)}, {":s", QVariant::fromValue(r.SMoney)},
                             {":r", r.Remark}, {":k", r.Aut_ID}};
        if (r.Aut_ID == 0) {
            // Has its own parameters because this statement has no :k to bind.
            r.Aut_ID = db.insert(QStringLiteral("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney, Remark) "
                                                "VALUES (:n, :c, :s, :r) RETURNING Aut_ID"),
                                 {{":n", r.CLName}, {":c", QVariant::fromValue(r.CMoney)},
                                  {":s", QVariant::fromValue(r.SMoney)}, {":r", r.Remark}});
        } else if (db.exec(QStringLiteral("UPDATE P_VIPMoneyCL SET CLName = :n, CMoney = :c, SMoney = :s, Remark = :r "
                                          "WHERE Aut_ID = :k"), p) != 1) {
            throw UserError(core::kChangedMeanwhile);
        }
    }
    tx.commit();
    rules = saved;
}

void deleteRechargeRule(Db& db, qint64 key)
{
    // The row count is not looked at, so a key that is already gone passes silently.
    db.exec(QStringLiteral("DELETE FROM P_VIPMoneyCL WHERE Aut_ID = :k"), {{":k", key}});
}

Money rechargeAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        throw UserError::numbered(1177);
    Money amount;
    if (!Money::tryParse(t, &amount) || amount.isNegative())
        throw UserError::numbered(1092);
    // Catches zeros spelled differently, such as "0.00", so they raise 1177 like a plain "0"; "-5"
    // has already been refused with 1092.
    if (amount.isZero())
        throw UserError::numbered(1177);
    return amount;
}

RechargeDone rechargeMember(Db& db, qint64 member, const QString& amountText, const QString& note,
                            const QString& operatorName, const QDateTime& now)
{
    RechargeDone done;
    // Parsed before the try block, so a bad amount keeps its own number and no transaction is
    // opened.
    done.amount = rechargeAmount(amountText);
    done.M_ID = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    try {
        core::Transaction tx(db);
        const auto row = db.one(QStringLiteral("SELECT C_ID, CCIP, UseState, isCZ FROM B_Client WHERE Aut_ID = :k"),
                                {{":k", member}});
        if (!row)
            throw UserError(core::kChangedMeanwhile);
        if (row->text(QStringLiteral("UseState")) != QStringLiteral("使用"))
            throw UserError(QStringLiteral("会员卡 %1 不在使用状态，不能充值。").arg(row->text(QStringLiteral("C_ID"))));
        if (!row->flag(QStringLiteral("isCZ")))
            throw UserError(QStringLiteral("会员卡 %1 不是储值卡，不能充值。").arg(row->text(QStringLiteral("C_ID"))));

        core::StoredValueEntry e;
        e.VIP = row->text(QStringLiteral("C_ID"));
        e.CCIP = row->text(QStringLiteral("CCIP"));
        e.M_ID = done.M_ID;
        e.CZTT = QString::fromUtf8(kRechargeKind);
        e.MDate = now;
        e.Operator = operatorName;
        e.Remark = note;
        std::optional<Money> balance = core::postStoredValue(db, member, done.amount, e);
        if (!balance)
            throw UserError(core::kChangedMeanwhile);

        // The highest key among the reached rules wins, not the largest bonus. With rules 1 (from
        // 100, bonus 10), 2 (from 500, bonus 80) and 3 (from 300, bonus 40), a recharge of 600
        // earns 40.
        const auto rule = db.one(QStringLiteral("SELECT CLName, SMoney FROM P_VIPMoneyCL WHERE CMoney <= :amt "
                                                "ORDER BY Aut_ID DESC LIMIT 1"),
                                 {{":amt", QVariant::fromValue(done.amount)}});
        // When the newest reached rule has no bonus, older ones are not tried.
        if (rule && rule->money(QStringLiteral("SMoney")) > Money()) {
            done.bonus = rule->money(QStringLiteral("SMoney"));
            done.bonusName = rule->text(QStringLiteral("CLName"));
            // The entry of the recharge is reused, so card, time and operator stay the same; XFID
            // points back to the recharge row.
            e.M_ID = done.M_ID + QStringLiteral("-1");
            e.CZTT = done.bonusName;
            e.XFID = done.M_ID;
            e.Remark = QString::fromUtf8(kRechargeBonusRemark);
            balance = core::postStoredValue(db, member, done.bonus, e);
            if (!balance)
                throw UserError(core::kChangedMeanwhile);
        }
        // Holds the result of the last posting, so the bonus is included when there was one.
        done.balance = *balance;
        tx.commit();
    } catch (const UserError&) {
        // Refusals keep their own message; other core::Error failures become 1178 with the cause
        // on a second line.
        throw;
    } catch (const core::Error& e) {
        throw UserError(QString::fromUtf8(UserError::numbered(1178).what()) + QLatin1Char('\n') + QString::fromUtf8(e.what()),
                        QStringLiteral("1178"));
    }
    return done;
}

} // namespace stock
