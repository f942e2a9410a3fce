// The operator who logged in.
#pragma once
#include <QString>

namespace core {

// The logged-in operator (a row of B_User).
struct Operator
{
    QString U_ID;          // row key as text
    QString UserID;        // login id
    QString UName;
    int RType = 0;         // group key; 1 = administrators
    int PosRight = 0;      // front-desk rights: 1 log in, 2 take payment
    bool isAdmin() const { return RType == 1; }
    bool loggedIn() const { return !U_ID.isEmpty(); }
};

} // namespace core
