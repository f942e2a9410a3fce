// Changing a member's stored-value PIN (B_Client.CardPWD): the dialog's checks and the save.
#pragma once
#include "core/logic/Db.h"

#include <QString>

namespace stock {

inline constexpr char kWrongOldPin[] = "旧密码错误，请重新输入！";
inline constexpr char kNewPinsDiffer[] = "新密码输入不一致，请重新输入！";

// The PIN as the member's row holds it (a hash, or an older stored form), for the dialog's
// check and the save's compare-and-set; never shown.
QString storedMemberPin(core::Db& db, qint64 member);

enum class PinEntry { Accepted, WrongOld, NewDiffers };

// What the dialog says of the three boxes: the old PIN checked against the member's stored
// one (through the member's PIN check, never by handing the stored value out), then the
// two new ones compared.
PinEntry checkPinEntry(core::Db& db, qint64 member, const QString& stored, const QString& oldPin, const QString& newPin,
                       const QString& again);

// Stores the new PIN as a hash (and marks the card checked), provided the stored PIN is
// still the one the dialog was opened with and the old PIN matches it; a PIN another
// station changed meanwhile is refused with the reload message, a wrong old one with its
// own. Nothing is written on a refusal.
void changeMemberPin(core::Db& db, qint64 member, const QString& stored, const QString& oldPin, const QString& newPin);

} // namespace stock
