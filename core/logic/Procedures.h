// The catalog's stored procedures as C++ routines, reached by name from stored "exec" SQL.
#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace core {

// The stored procedures of the catalog are C++ routines, reached by name. A routine gets
// the connection and its arguments as values (never as SQL text) and answers with the rows
// the caller reads; "no row" is the usual "done".
using Procedure = std::function<Rows(Db& db, const QVariantList& args)>;

// Names are matched without case, as stored SQL writes them freely. Registering a name
// again replaces the routine.
void registerProcedure(const QString& name, Procedure fn);
bool hasProcedure(const QString& name);
QStringList procedureNames();

// Runs the routine of that name; throws DbError for a name no routine was registered for.
Rows callProcedure(Db& db, const QString& name, const QVariantList& args = {});

// Whether a statement of a stored script is a procedure call ("exec NAME ...").
bool isExecStatement(const QString& sql);

// Runs a call as stored SQL writes it: "exec MP_AddStoreSum 'CG2603050001', N'王五', 1".
// The name and the literal arguments are read from the text and handed to the routine as
// values; the text itself never reaches the database. Arguments: 'text' (with '' for a
// quote, N'...' too), whole numbers, decimals (as Money) and NULL, separated by commas.
// Throws DbError for a line it cannot read or a name without a routine.
Rows execStatement(Db& db, const QString& sql);

// A one-row answer built by a routine, e.g. the refusal text of a posting.
Row makeRow(const QList<std::pair<QString, QVariant>>& fields);

} // namespace core
