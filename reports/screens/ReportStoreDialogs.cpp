/*
 * Takes a report out to a store file or brings one in, with a file dialog before the work and a
 * message after it. Both functions run inside core::guarded and set their flag only after the last
 * step, so a cancelled dialog and a failure alike return false.
 */
#include "reports/screens/ReportStoreDialogs.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "platform/logic/ProgramFolder.h"

#include <QApplication>
#include <QDir>

namespace reports {

namespace {

// Keeps the wait cursor for one scope. The destructor takes it off even when the export or import
// throws, so Qt's stack of override cursors stays balanced.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool exportReportWithDialogs(QWidget*, const StoredReport& report, const QList<ReportFilterDef>& filters)
{
    bool done = false;
    core::guarded([&] {
        const QString templateFile = platform::programPath(kReportTemplate);
        requireReportTemplate(templateFile);
        const QString chosen =
            core::askFile(core::Prompter::FileMode::Save, report.RName, kReportFileFilter, QStringLiteral("Save file"));
        if (chosen.isEmpty())
            return;
        // Declared outside the inner block so that the name outlives the wait cursor, which has to
        // be gone before the message is shown.
        QString file;
        {
            WaitCursor wait;
            file = ExportReport(core::gridLocalDictionaryDb(), templateFile, chosen, report, filters);
        }
        core::showInfo(QStringLiteral("导出报表成功！ ") + QDir::toNativeSeparators(file));
        done = true;
    });
    return done;
}

bool importReportWithDialogs(QWidget*)
{
    bool done = false;
    core::guarded([&] {
        const QString file =
            core::askFile(core::Prompter::FileMode::Open, QString(), kReportFileFilter, QStringLiteral("Open file"));
        if (file.isEmpty())
            return;
        {
            WaitCursor wait;
            ImportReport(core::golPub().db(), core::gridLocalDictionaryDb(), file);
        }
        core::showInfo(QStringLiteral("导入报表成功！ ") + QDir::toNativeSeparators(file));
        done = true;
    });
    return done;
}

} // namespace reports
