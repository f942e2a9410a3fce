/*
 * Runs a list of statements one at a time on a background query and hands all results over
 * together, in statement order. Each finished query appends to m_read and next() starts the
 * following one; done comes after the last, while a failure or other ending drops the queue and
 * emits stopped.
 */
#include "reports/screens/ReportReader.h"

#include "core/logic/BackgroundQuery.h"
#include "core/logic/Guard.h"
#include "core/screens/QueryProgress.h"

namespace reports {

ReportReader::ReportReader(core::Db& db, QWidget* over)
    : QObject(over), m_query(new core::BackgroundQuery(db, this)), m_progress(new core::QueryProgress(m_query, over))
{
    connect(m_query, &core::BackgroundQuery::finished, this, [this] {
        switch (m_query->state()) {
        case core::BackgroundQuery::Done:
            m_read.append(m_query->takeResult());
            next();
            break;
        case core::BackgroundQuery::Failed:
            m_statements.clear();
            if (m_onFailure)
                m_onFailure(m_query->errorText());
            else
                core::reportError(m_query->errorText());
            emit stopped();
            break;
        default:
            m_statements.clear();
            emit stopped();
            break;
        }
    });
}

// The query (a child) cancels and waits for its worker as it goes.
ReportReader::~ReportReader() = default;

void ReportReader::start(const QList<core::Statement>& statements)
{
    m_statements = statements;
    m_read.clear();
    // With nothing to run, done is emitted before start() returns, so receivers must be connected
    // beforehand.
    if (m_statements.isEmpty()) {
        emit done(m_read);
        return;
    }
    const core::Statement st = m_statements.takeFirst();
    m_query->start(st.sql, st.params);
}

void ReportReader::startRun(core::Db& db, const ReportRun& run)
{
    if (!run.procedure) {
        start({run.statement});
        return;
    }
    // A procedure bypasses the background query and is run directly in this call, after any
    // reading still under way is cancelled.
    cancel();
    emit done({runReportProcedure(db, run)});
}

void ReportReader::next()
{
    if (m_statements.isEmpty()) {
        // The results are moved out first, so a receiver of done may call start() again without
        // clearing the list it is being given.
        const QList<core::GridRows> read = std::move(m_read);
        m_read.clear();
        emit done(read);
        return;
    }
    const core::Statement st = m_statements.takeFirst();
    m_query->start(st.sql, st.params);
}

void ReportReader::cancel()
{
    m_statements.clear();
    m_query->cancel();
}

bool ReportReader::isRunning() const
{
    return m_query->isRunning();
}

} // namespace reports
