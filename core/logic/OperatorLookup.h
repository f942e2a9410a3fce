// Operators (B_User) as the logins look them up.
#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <functional>

namespace core {

// Always by a bound value; the connection is asked for at each lookup, so the table can be
// made before the catalog is connected.
class TUserTable
{
public:
    explicit TUserTable(std::function<Db&()> db) : m_db(std::move(db)) {}
    Rows byUserID(const QString& userId) const;
    Rows byReadCard(const QString& cardText) const;
    Rows all() const;

private:
    std::function<Db&()> m_db;
};

} // namespace core
