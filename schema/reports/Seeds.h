// The seeds of the report centre: the categories of the five pages, the fixed sales reports, a few portable SQL reports and the grid dictionary rows their grids and charts read.
#pragma once
#include "core/logic/Db.h"

namespace schema {

void seedReportCentre(core::Db& db);

} // namespace schema
