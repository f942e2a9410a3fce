#include "tableservice/logic/BillLock.h"

#include "core/logic/Errors.h"

namespace tableservice {

using core::Db;

// A write takes a row lock on PostgreSQL and the write lock on SQLite; both last until the
// caller's transaction ends. Writing a column onto itself changes nothing else. The locks
// open every save, so their statements stay prepared on the connection.
core::Row lockOpenBill(Db& db, qint64 billKey, const QString& refusal)
{
    if (db.execKept(QStringLiteral("UPDATE XFMaster SET isFinish = isFinish WHERE Aut_ID = :k AND COALESCE(isFinish, 0) = 0"),
                    {{":k", billKey}})
        == 0)
        throw core::ConflictError(refusal);
    const auto bill = db.one(QStringLiteral("SELECT Aut_ID, BNo, R_ID, MNum, X_ID, Log FROM XFMaster WHERE Aut_ID = :k"),
                             {{":k", billKey}});
    if (!bill)
        throw core::ConflictError(refusal);
    return *bill;
}

void lockOpenBills(Db& db, qint64 first, qint64 second, const QString& refusal)
{
    lockOpenBill(db, std::min(first, second), refusal);
    if (first != second)
        lockOpenBill(db, std::max(first, second), refusal);
}

void lockBillNumber(Db& db, const QString& BNo)
{
    if (!BNo.isEmpty())
        db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = isFinish WHERE BNo = :b"), {{":b", BNo}});
}

void lockTables(Db& db, QStringList codes)
{
    codes.removeAll(QString());
    codes.sort();
    codes.removeDuplicates();
    for (const QString& code : std::as_const(codes))
        db.execKept(QStringLiteral("UPDATE B_CRoom SET iType = iType WHERE R_ID = :r"), {{":r", code}});
}

void lockTableCards(Db& db)
{
    const QString lock = QStringLiteral("UPDATE D_BID SET LastID = LastID WHERE BillType = 'XFMaster'");
    if (db.exec(lock) > 0)
        return;
    // A catalog whose bills were never numbered has no counter row yet: it gets the empty
    // rule the first number would give it.
    db.exec(QStringLiteral("INSERT INTO D_BID (BillType, LastID, uDate) VALUES ('XFMaster', 0, :day) "
                           "ON CONFLICT (BillType) DO NOTHING"),
            {{":day", db.serverNow().date().startOfDay()}});
    db.exec(lock);
}

} // namespace tableservice
