// What the follow-up screens show of an open bill: its header with the consumption type
// (its lines come from loadAllBillLines).
#pragma once
#include "core/logic/Db.h"

#include <optional>

namespace tableservice {

// The bill header (every XFMaster column) with XType of its consumption type; nullopt when
// no bill carries the number.
std::optional<core::Row> loadFollowUpHeader(core::Db& db, const QString& BNo);

} // namespace tableservice
