/*
 * Looks up a bill header by number; the left join keeps bills without a consumption type, and the
 * newest row sorts first.
 */
#include "tableservice/logic/FollowUpBill.h"

namespace tableservice {

std::optional<core::Row> loadFollowUpHeader(core::Db& db, const QString& BNo)
{
    return db.one(QStringLiteral("SELECT M.*, X.XType FROM XFMaster M LEFT JOIN B_XF X ON X.Aut_ID = M.B_XFAut_ID "
                                 "WHERE M.BNo = :bno ORDER BY M.Aut_ID DESC"),
                  {{":bno", BNo}});
}

} // namespace tableservice
