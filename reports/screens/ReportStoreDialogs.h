// The report store file's dialogs for the screens that export and import reports: where to write a report, which file to read, and what came of it.
#pragma once
#include "reports/logic/ReportStore.h"

class QWidget;

namespace reports {

// Asks where to write the report ("Save file", its name proposed), writes it with its
// filter rows and its local layout, and tells the file's name. False when cancelled or
// refused (the refusal shown); a missing template is told before anything is asked.
bool exportReportWithDialogs(QWidget* parent, const StoredReport& report, const QList<ReportFilterDef>& filters);

// Asks for a store file ("Open file") and imports it into the catalog and the local
// dictionary. True when a report came in: the caller reads its report list again.
bool importReportWithDialogs(QWidget* parent);

} // namespace reports
