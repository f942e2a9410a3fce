#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace core {

// The marker files of the program folder that the back office's start-up reads.
struct StartMarkers
{
    bool net = false;       // "net": network workstation
    bool sample = false;    // "sample": training catalog
    bool quillet = false;   // the counter program is installed beside us
    bool mesaro = false;    // the table-service front desk is installed beside us
    bool sardeno = false;   // the takeout front desk (not ours) is installed beside us
};
StartMarkers readStartMarkers();

// A start-up script as the menu designer exports it: one statement per line; ";" also ends
// a statement (outside quotes). Blank lines and "GO" lines are no statements.
QStringList splitScript(const QString& text);

// Runs "Template/<baseName><edition>" of the program folder, statement by statement, each in
// its stored form and without a transaction. A missing file is skipped (false); a failing
// statement throws DbError naming the script.
bool runStartupScript(Db& db, const QString& baseName, int edition);

// Writes the error text under the time "YYYY-MM-DD HH:MM:SS" into "errorlog.ini", in the
// program's section. A second error in the same second replaces the first.
void writeErrorLog(ProgramKind kind, const QString& text,
                   const QDateTime& now = QDateTime::currentDateTime());

// What the application error handler shows, in order (the error text first), and whether
// the program then ends.
struct ErrorResponse
{
    QStringList boxes;
    bool terminate = false;
};
ErrorResponse errorResponse(ProgramKind kind, const QString& text);

} // namespace core
