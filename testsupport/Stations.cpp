/*
 * Starts copies of the running program as stations and sorts their exit codes into a tally. The
 * start moment is in milliseconds since the epoch, so it means the same in every process on the
 * machine.
 */
#include "testsupport/Stations.h"

#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

namespace testsupport {

QString catalogLocation(const TestCatalog& cat)
{
    return cat.engine() == QLatin1String("sqlite") ? cat.sqliteFile() : cat.pgDatabase();
}

std::unique_ptr<core::Db> openCatalogAt(const QString& engine, const QString& location)
{
    if (engine == QLatin1String("sqlite"))
        return core::Db::openSqlite(location);
    return core::Db::openPostgres(postgresServer(location));
}

qint64 raceStart(int leadMs)
{
    return QDateTime::currentMSecsSinceEpoch() + leadMs;
}

void waitForRace(qint64 startAt)
{
    const qint64 wait = startAt - QDateTime::currentMSecsSinceEpoch();
    // A station that comes late starts at once: 200 ms past the moment, wait is -200, which the
    // unsigned cast below would turn into an enormous sleep.
    if (wait > 0)
        QThread::msleep(quint64(wait));
}

StationTally runStations(const QList<QStringList>& argumentLists, int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> stations;
    for (const QStringList& args : argumentLists) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), args);
        stations.push_back(std::move(p));
    }
    StationTally tally;
    // Entered only after all have been started, so they run side by side. Each wait has its own
    // timeout: two hung stations at 60000 ms take about two minutes.
    for (auto& p : stations) {
        const bool finished = p->waitForFinished(timeoutMs);
        if (!finished) {
            p->kill();
            p->waitForFinished(5000);
        }
        if (!finished || p->exitStatus() != QProcess::NormalExit)
            ++tally.failed;
        else if (p->exitCode() == StationWon)
            ++tally.won;
        else if (p->exitCode() == StationRefused)
            ++tally.refused;
        else
            ++tally.failed;
    }
    return tally;
}

} // namespace testsupport
