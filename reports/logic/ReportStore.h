// Report store files (".CRF"): one report's S_Rep row, its filter rows, its grid dictionary rows and, for a procedure report, the routine's name, carried between catalogs in an SQLite file made from the empty template "VAVER.RP".
#pragma once
#include "core/logic/Columns.h"
#include "core/logic/Db.h"
#include "core/logic/GridDict.h"
#include "reports/logic/ReportRunner.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace reports {

// One S_Rep row with every column a report carries.
struct StoredReport
{
    qint64 Aut_ID = 0;
    QString iClass, iTag, RID, RName, FrmName;
    bool isProce = false;
    QString SQL0, SQL1, SQL2, sWhere, sOrder, sDate;
    bool isSel = false;
    QString ProceSqL;
    bool isShow = false;
    bool iVer0 = false, iVer1 = false, iVer2 = false, iVer3 = false, iVer4 = false, iVer5 = false, iVer6 = false,
         iVer7 = false, iVer8 = false, iVer9 = false, iVer10 = false;
};
const core::Columns<StoredReport>& storedReportColumns();
std::optional<StoredReport> readStoredReport(core::Db& db, qint64 autId);
// A report from values by column name (as a screen holds a row it edits); columns missing
// from the map stay empty.
StoredReport storedReportOf(const QVariantMap& values);

// What a store file holds.
struct ReportPackage
{
    StoredReport report;
    QList<ReportFilterDef> filters;
    QList<core::GridDictRow> grid;   // TableName = the report's FrmName, by isOrder
};

inline const QString kReportTemplate = QStringLiteral("VAVER.RP");
inline const QString kReportFileFilter = QStringLiteral("报表文件 (*.CRF)");
inline const QString kCannotExport = QStringLiteral("无法打开报表存储文件，不可以导出!");
inline const QString kCannotImport = QStringLiteral("无法打开报表存储文件，不可以导入!");

// The name a chosen file is written under: ".CRF" appended unless the name holds it.
QString reportFileName(const QString& chosen);

// Refuses (kCannotExport, naming the file) when the template is not there.
void requireReportTemplate(const QString& templateFile);

// Writes the package into a copy of the template made beside `file`, and puts the copy in
// place of `file` in one rename once it is complete, so a failed export leaves an older
// file as it was. UserError (kCannotExport, with the reason) when the template is missing
// or cannot be copied or written, or the report lacks what an import needs (tag, code,
// name, window name, statement).
void WriteReportPackage(const QString& templateFile, const QString& file, const ReportPackage& pkg);

// The report as the designer holds it (saved or not) with its filter rows, and the local
// dictionary's rows of its FrmName, written to `chosen` (see reportFileName). Answers the
// file written.
QString ExportReport(core::Db& local, const QString& templateFile, const QString& chosen, const StoredReport& report,
                     const QList<ReportFilterDef>& filters);

// Reads a store file and checks it first, without ever opening the file itself for
// writing: an SQLite file that passes its integrity check, with the four tables and their
// columns, one S_Rep row holding tag, code, name, window name and statement, and for a
// procedure report one R_ProSQL row naming that routine. UserError kCannotImport
// otherwise; a routine this system does not have is refused by name.
ReportPackage readReportPackage(const QString& file);

// Imports a store file in one transaction: the report as a new S_Rep row, its filter rows,
// its dictionary rows merged by field into the catalog's dit_Grid and the local dictionary,
// and the rights (RefillReportRights). A report whose name, tag, code or window name another
// report has is refused naming it (" 已经存在！") before anything is written; nothing
// the file holds runs. Answers the imported report with its new key.
StoredReport ImportReport(core::Db& business, core::Db& local, const QString& file);

// The rights rows every group and operator lacks for functions and reports, and browsing
// of every report for the administrators' operators.
void RefillReportRights(core::Db& db);

} // namespace reports
