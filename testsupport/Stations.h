// Other workstations raced by separate processes: copies of the running test program started in a child mode.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace testsupport {

class TestCatalog;

// What a station's process answers with its exit code.
enum StationExit { StationWon = 0, StationRefused = 1, StationFailed = 2 };

// The file or database of a catalog, for a station to open it again.
QString catalogLocation(const TestCatalog& cat);
// A connection of its own to the catalog at that location (what a station opens).
std::unique_ptr<core::Db> openCatalogAt(const QString& engine, const QString& location);

// A moment a little ahead, at which every station begins its race, so that none has
// finished before the last one has started.
qint64 raceStart(int leadMs = 3000);
// Sleeps until that moment (in the station).
void waitForRace(qint64 startAt);

struct StationTally
{
    int won = 0;
    int refused = 0;
    int failed = 0;     // any other exit, a crash or a station that did not finish in time
};
// Starts one copy of this test program per argument list (the first argument names the
// child mode its main() answers), waits for them all and counts how they ended.
StationTally runStations(const QList<QStringList>& argumentLists, int timeoutMs = 60000);

} // namespace testsupport
