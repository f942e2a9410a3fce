/*
 * Inserts the missing rights rows for groups and for operators, one per B_Model function with a
 * BID. Each routine is a single INSERT over a cross join whose NOT EXISTS drops pairs already
 * present, so existing rights stay as they are and a repeated run adds nothing.
 */
#include "core/logic/RightsRefill.h"

namespace core {

namespace {

// Both SELECT lists supply eleven values for these eleven columns; a column added here needs one
// more value in each.
const char* const kRightColumns = "bBrower, bAdd, bSave, bDelete, bPrint, bEditPrint, bExcel, "
                                  "bShenHe, bRed, bStop, bExec";

} // namespace

void RefillGroupRights(Db& db)
{
    // An administrators' group has every right on every function, as a new catalog seeds it.
    db.exec(QStringLiteral("INSERT INTO B_GMRight (R_ID, BID, %1) "
                           "SELECT g.R_ID, m.BID, g.a, g.a, g.a, g.a, g.a, g.a, g.a, g.a, g.a, g.a, g.a "
                           "FROM (SELECT R_ID, CASE WHEN isAd = 1 THEN 1 ELSE 0 END AS a FROM B_UGroup) g "
                           "CROSS JOIN B_Model m "
                           "WHERE m.BID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM B_GMRight r "
                           "WHERE r.R_ID = g.R_ID AND r.BID = m.BID)")
                .arg(QString::fromLatin1(kRightColumns)));
}

void RefillUserRights(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO B_UMRight (U_ID, BID, %1) "
                           "SELECT u.U_ID, m.BID, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 "
                           "FROM B_User u CROSS JOIN B_Model m "
                           "WHERE m.BID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM B_UMRight r "
                           "WHERE r.U_ID = u.U_ID AND r.BID = m.BID)")
                .arg(QString::fromLatin1(kRightColumns)));
}

} // namespace core
