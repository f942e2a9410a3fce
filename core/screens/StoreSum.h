// The shared routines that post and reverse a stock document through the catalog's stock procedures and tell the operator the outcome.
#pragma once
#include <QString>

namespace core {

// Runs MP_AddStoreSum with the number, the logged-in operator's name and `mode` (1 post,
// 2 reverse) on the program's connection. Done: message 1053 (posted) or 1055 (reversed);
// refused: the procedure's reason in a plain box, then 1054 or 1056. Answers whether the
// stock was changed; the caller reloads the document either way. A `seen` stamp is handed
// on to the procedure, which then refuses a document stored otherwise meanwhile.
bool AddStoreSum(const QString& billNo, int mode, const QString& seen = {});
// The same through MP_LXAddStoreSum, for the kitchen requisitions and returns.
bool AddStoreSumLX(const QString& billNo, int mode, const QString& seen = {});

} // namespace core
