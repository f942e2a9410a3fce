// What the follow-up screens show of an open bill: its header with the consumption type, and its lines.
#pragma once
#include "core/logic/Db.h"

#include <optional>

namespace tableservice {

// The bill header (every XFMaster column) with XType of its consumption type; nullopt when
// no bill carries the number.
std::optional<core::Row> LoadFollowUpHeader(core::Db& db, const QString& BNo);
// Every column of the bill's lines in the order they were written.
core::Rows LoadFollowUpLines(core::Db& db, qint64 billKey);

} // namespace tableservice
