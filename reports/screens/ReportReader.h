// Reads a report's statements one after another in the background, with the progress and "取消" over the report's grid; a new run replaces one running, a cancel keeps what was shown.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridModel.h"
#include "core/logic/Statement.h"

#include <QList>
#include <QObject>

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
};

} // namespace reports
