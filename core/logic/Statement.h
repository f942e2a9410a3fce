// A statement with its bound values, made by a logic loader for a screen's grid to run.
#pragma once
#include "core/logic/Db.h"

#include <QString>

namespace core {

// Screens never write SQL: a list whose grid reads the rows itself (and keeps its column
// layout on a reload) takes the statement from the loader of its logic.
struct Statement
{
    QString sql;
    Params params;
};

} // namespace core
