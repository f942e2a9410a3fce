#include "tableservice/logic/FollowUpBill.h"

namespace tableservice {

std::optional<core::Row> LoadFollowUpHeader(core::Db& db, const QString& BNo)
{
    return db.one(QStringLiteral("SELECT M.*, X.XType FROM XFMaster M LEFT JOIN B_XF X ON X.Aut_ID = M.B_XFAut_ID "
                                 "WHERE M.BNo = :bno ORDER BY M.Aut_ID DESC"),
                  {{":bno", BNo}});
}

core::Rows LoadFollowUpLines(core::Db& db, qint64 billKey)
{
    return db.query(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                    {{":id", billKey}});
}

} // namespace tableservice
