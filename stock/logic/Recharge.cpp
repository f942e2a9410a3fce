#include "stock/logic/Recharge.h"

#include "core/logic/Errors.h"
#include "core/logic/StoredValue.h"

namespace stock {

using core::Db;
using core::Money;
using core::UserError;

namespace {

const QString kChangedMeanwhile = QStringLiteral("数据已被其他站点修改，请刷新后再试");

} // namespace

Money rechargeAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        throw UserError::numbered(1177);
    Money amount;
    if (!Money::tryParse(t, &amount) || amount.isNegative())
        throw UserError::numbered(1092);
    if (amount.isZero())
        throw UserError::numbered(1177);
    return amount;
}

RechargeDone rechargeMember(Db& db, qint64 member, const QString& amountText, const QString& note,
                            const QString& operatorName, const QDateTime& now)
{
    RechargeDone done;
    done.amount = rechargeAmount(amountText);
    done.M_ID = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    try {
        core::Transaction tx(db);
        const auto row = db.one(QStringLiteral("SELECT C_ID, CCIP, UseState, isCZ FROM B_Client WHERE Aut_ID = :k"),
                                {{":k", member}});
        if (!row)
            throw UserError(kChangedMeanwhile);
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
            throw UserError(kChangedMeanwhile);

        const auto rule = db.one(QStringLiteral("SELECT CLName, SMoney FROM P_VIPMoneyCL WHERE CMoney <= :amt "
                                                "ORDER BY Aut_ID DESC LIMIT 1"),
                                 {{":amt", QVariant::fromValue(done.amount)}});
        if (rule && rule->money(QStringLiteral("SMoney")) > Money()) {
            done.bonus = rule->money(QStringLiteral("SMoney"));
            done.bonusName = rule->text(QStringLiteral("CLName"));
            e.M_ID = done.M_ID + QStringLiteral("-1");
            e.CZTT = done.bonusName;
            e.XFID = done.M_ID;
            e.Remark = QString::fromUtf8(kRechargeBonusRemark);
            balance = core::postStoredValue(db, member, done.bonus, e);
            if (!balance)
                throw UserError(kChangedMeanwhile);
        }
        done.balance = *balance;
        tx.commit();
    } catch (const UserError&) {
        throw;
    } catch (const core::Error& e) {
        throw UserError(QString::fromUtf8(UserError::numbered(1178).what()) + QLatin1Char('\n') + QString::fromUtf8(e.what()),
                        QStringLiteral("1178"));
    }
    return done;
}

} // namespace stock
