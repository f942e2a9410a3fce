// Reads a report's statements one after another in the background, with the progress and "取消" over the report's grid; a new run replaces one running, a cancel keeps what was shown.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "core/logic/Statement.h"
#include "reports/logic/ReportRunner.h"

#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace core {
class BackgroundQuery;
class QueryProgress;
} // namespace core

namespace reports {

class ReportReader : public QObject
{
    Q_OBJECT
public:
    // The progress shows over `over`.
    ReportReader(core::Db& db, QWidget* over);
    ~ReportReader() override;

    void start(const QList<core::Statement>& statements);
    // A report's run: a statement in the background, a procedure at once (its failure
    // thrown to the caller); both end in done() with the one result.
    void startRun(core::Db& db, const ReportRun& run);
    // Where a background failure goes instead of the application's error handler.
    void setFailureHandler(std::function<void(const QString& text)> handler) { m_onFailure = std::move(handler); }
    void cancel();
    bool isRunning() const;
    core::BackgroundQuery* query() const { return m_query; }
    core::QueryProgress* progress() const { return m_progress; }

signals:
    // Every statement read, in order.
    void done(const QList<core::GridRows>& read);
    // Cancelled or failed (the failure went to the application's error handler).
    void stopped();

private:
    void next();

    core::BackgroundQuery* m_query;
    core::QueryProgress* m_progress;
    QList<core::Statement> m_statements;
    QList<core::GridRows> m_read;
    std::function<void(const QString&)> m_onFailure;
};

} // namespace reports
