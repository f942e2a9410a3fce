// The datasets a reservation prints from: the reservation, its tables, its dishes and its invited guests.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/PrintData.h"

namespace tableservice {

// QueryUnit (the C_Order row), QueryRoom, QueryMenu and QueryMan of the stored reservation;
// a reservation not yet saved (key 0) prints empty datasets.
core::PrintData reservationPrintData(core::Db& db, qint64 orderKey);

} // namespace tableservice
