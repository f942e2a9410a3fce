// Registering an operator's or an employee's staff card, read-only card and fingerprints.
#pragma once
#include "core/logic/Db.h"
#include "platform/logic/Fingerprint.h"

#include <QString>
#include <array>
#include <optional>

namespace stock {

// The person a registration dialog works on: an operator (B_User, by U_ID) or, in
// employee mode, an employee (B_Employee, by E_ID).
struct StaffPerson
{
    bool employee = false;
    qint64 key = 0;          // U_ID or Aut_ID: the row every write goes to
    QString code;            // UserID or E_ID: what logins and approvals find him by
    QString name;            // UName or E_Name
    bool isCard = false;
    std::array<bool, 3> isHand{};
};

// The row of `keyText` (U_ID as text, or E_ID); none when there is no such row.
std::optional<StaffPerson> loadStaffPerson(core::Db& db, bool employee, const QString& keyText);
// "操作员没找到，请重新操作" or "员工没找到，请重新操作".
QString staffNotFoundText(bool employee);

// A Mifare login card was written for the operator: isCard := 1.
void markCardWritten(core::Db& db, const StaffPerson& person);

// Stores the text of the person's card (read-only card, or an employee's staff card) as
// ReadCard; with `staffCard` also isCard := 1. A text that already belongs to another
// operator (operator mode) or employee (employee mode) is refused, since a login or an
// approval needs exactly one owner.
void storeReadCard(core::Db& db, const StaffPerson& person, const QString& cardText, bool staffCard = false);

// Stores finger `finger` (1 to 3) as enrolled: isHand n := 1, FID n := n, Hand n := the
// template. A finger the reader identifies as another person's (among operators, or among
// employees) is refused. The template never appears in a refusal.
void storeFinger(core::Db& db, platform::FingerprintReader& reader, const StaffPerson& person, int finger,
                 const QString& enrolledTemplate);

} // namespace stock
