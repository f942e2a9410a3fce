/*
 * Lists the latest counter bills that can still be voided and voids one of them in a single
 * transaction. The list is only an offer: another station may void a bill after it was read, so
 * the void tests the bill's state again itself.
 */
#include "counter/logic/CounterVoid.h"

#include "core/logic/Errors.h"
#include "core/logic/QueryPanel.h"

namespace counter {

using core::Db;

QList<VoidableBill> voidableCounterBills(Db& db, const QString& contains)
{
    QString sql = QStringLiteral("SELECT Aut_ID, BNo FROM XFMaster WHERE BNo LIKE 'KC%' AND KType = 0");
    core::Params params;
    if (!contains.isEmpty()) {
        sql += QStringLiteral(" AND BNo LIKE :p ESCAPE '!'");
        params.append({QStringLiteral(":p"), QString(QLatin1Char('%') + core::escapeLike(contains) + QLatin1Char('%'))});
    }
    // The limit applies after the filter: if 12 bills match, the five with the highest Aut_ID are
    // returned.
    sql += QStringLiteral(" ORDER BY Aut_ID DESC LIMIT %1").arg(kVoidListSize);
    QList<VoidableBill> out;
    for (const core::Row& r : db.query(sql, params))
        out.append({r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("BNo"))});
    return out;
}

QString voidCounterBill(Db& db, qint64 billKey, const QString& approval)
{
    core::Transaction tx(db);
    // The conditional update is the lock: of two stations voiding one bill, the second finds
    // it voided once the first has committed and writes nothing.
    const int changed = db.exec(QStringLiteral("UPDATE XFMaster SET KType = 1, isFinish = 1, isZF = 1, GathTotal = 0, "
                                               "Return = 0, GathRemark = :r "
                                               "WHERE Aut_ID = :k AND KType = 0 AND BNo LIKE 'KC%'"),
                                {{":r", approval}, {":k", billKey}});
    // An unknown key or a bill without a KC number also changes no row and gets the same refusal.
    if (changed != 1)
        throw core::ConflictError(kAlreadyVoided);
    const QString billNo =
        db.scalar(QStringLiteral("SELECT BNo FROM XFMaster WHERE Aut_ID = :k"), {{":k", billKey}}).toString();
    // The bill's row is taken before its delivery record, the order settleDeliveries also keeps;
    // reversing it could deadlock the two. A bill without a record simply deletes nothing.
    db.exec(QStringLiteral("DELETE FROM XFSongCan WHERE XFMasterAut_ID = :k"), {{":k", billKey}});
    tx.commit();
    return billNo;
}

} // namespace counter
