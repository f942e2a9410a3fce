/*
 * Turns typed text into a signed number, adds it to the customer's total and records the same
 * number as a history row. Parsing and the reason check come before the transaction, so bad input
 * never opens one. The history is read back separately, by customer.
 */
#include "stock/logic/MemberPoints.h"

#include "core/logic/Errors.h"

namespace stock {

using core::UserError;

int typedPoints(const QString& text)
{
    bool ok = false;
    // " -50 " gives -50, while "1.5" or a number beyond the int range fails and raises 1092.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw UserError::numbered(1092);
    if (n == 0)
        throw UserError::numbered(1189);
    return n;
}

QString pointsChangeNumber(const QDateTime& now)
{
    return QLatin1Char('R') + now.toString(QStringLiteral("HHmmddHHmmss"));
}

void changeMemberPoints(core::Db& db, qint64 customer, const QString& pointsText, const QString& reason,
                        const QString& operatorName, const QDateTime& now)
{
    const int n = typedPoints(pointsText);
    if (reason.trimmed().isEmpty())
        throw UserError::numbered(1190);
    core::Transaction tx(db);
    // A null total counts as 0; a total of 120 with -50 becomes 70.
    if (db.exec(QStringLiteral("UPDATE B_Client SET RecordTotal = COALESCE(RecordTotal, 0) + :n WHERE Aut_ID = :k"),
                {{":n", n}, {":k", customer}})
        != 1)
        throw UserError(core::kChangedMeanwhile);
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordUse (XYNo, XYDate, CAut_ID, UseRecord, XYContent, Operator) "
                           "VALUES (:no, :d, :k, :n, :why, :op)"),
            {{":no", pointsChangeNumber(now)}, {":d", QDateTime(now.date(), QTime(0, 0))}, {":k", customer}, {":n", n},
             {":why", reason}, {":op", operatorName}});
    tx.commit();
}

core::Rows pointsHistory(core::Db& db, qint64 customer)
{
    // Sorted by key because XYDate holds only the day.
    return db.query(QStringLiteral("SELECT XYNo, XYDate, UseRecord, XYContent, Operator FROM B_ClientRecordUse "
                                   "WHERE CAut_ID = :k ORDER BY Aut_ID DESC"),
                    {{":k", customer}});
}

} // namespace stock
