#include "tableservice/logic/Vouchers.h"

namespace tableservice {

std::optional<BillVoucher> FindUsableVoucher(core::Db& db, const QString& TID, const QDate& today)
{
    if (TID.trimmed().isEmpty())
        return std::nullopt;
    // The dates count by day only, so the last day of a voucher is valid all day.
    const core::Rows rows = db.query(
        QStringLiteral("SELECT TID, TName, Money, BeginDate, EndDate FROM B_Ticket WHERE TID = :t "
                       "AND COALESCE(isUse, 0) = 0 AND COALESCE(isOver, 0) = 0"),
        {{":t", TID}});
    if (rows.size() != 1)
        return std::nullopt;
    const core::Row& r = rows.first();
    const QDate begin = r.dateTime(QStringLiteral("BeginDate")).date();
    const QDate end = r.dateTime(QStringLiteral("EndDate")).date();
    if (!begin.isValid() || !end.isValid() || begin > today || end < today)
        return std::nullopt;
    return BillVoucher{r.text(QStringLiteral("TID")), r.text(QStringLiteral("TName")), r.money(QStringLiteral("Money"))};
}

bool MarkVoucherUsed(core::Db& db, const QString& TID, const QDateTime& when)
{
    return db.exec(QStringLiteral("UPDATE B_Ticket SET isUse = 1, UseDate = :when WHERE TID = :t "
                                  "AND COALESCE(isUse, 0) = 0 AND COALESCE(isOver, 0) = 0"),
                   {{":t", TID}, {":when", when}})
        == 1;
}

} // namespace tableservice
