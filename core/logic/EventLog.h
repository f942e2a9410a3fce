// The event log S_Log: who did what, written when the options keep a log and always for bills.
#pragma once
#include "core/logic/Db.h"

#include <QString>

namespace core {

// Who writes the event log and whether it is kept at all (the option isLog).
struct LogContext
{
    QString UName;        // the logged-in operator's name
    bool isLog = false;
};

// The action codes of the event log: -1 to 10 name the texts "100" to "111" of
// "language.ini"; -1 is what the shell writes for log-ins, openings and rights lookups.
inline constexpr int kLogActionFirst = -1;
inline constexpr int kLogActionLast = 10;
// The action's name from "language.ini", empty for a code outside -1 to 10.
QString logActionName(int action);

// One S_Log row when the option isLog is on, nothing otherwise: `Log` is the text of
// message `number` with its placeholder filled by `arg`, `Log1` the extra text, `FrmName`
// the screen. The row's time is the column's default. Database errors reach the caller.
void WriteLog(Db& db, const LogContext& ctx, int tag, int action, const QString& extra,
              const QString& number, const QString& arg, const QString& screen);

} // namespace core
