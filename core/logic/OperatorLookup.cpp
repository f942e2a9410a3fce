/*
 * Reads operators over the connection that m_db returns at the moment of the call; nothing limits
 * a lookup to one row, so callers get all matches, in U_ID order.
 */
#include "core/logic/OperatorLookup.h"

namespace core {

Rows TUserTable::byUserID(const QString& userId) const
{
    return m_db().query(QStringLiteral("SELECT * FROM B_User WHERE UserID = :id ORDER BY U_ID"),
                        {{QStringLiteral(":id"), userId}});
}

Rows TUserTable::byReadCard(const QString& cardText) const
{
    return m_db().query(QStringLiteral("SELECT * FROM B_User WHERE ReadCard = :card ORDER BY U_ID"),
                        {{QStringLiteral(":card"), cardText}});
}

Rows TUserTable::all() const
{
    return m_db().query(QStringLiteral("SELECT * FROM B_User ORDER BY U_ID"));
}

} // namespace core
