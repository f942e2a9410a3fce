/*
 * Moves a single report between catalogs as a small SQLite file holding its S_Rep row, filter
 * rows, grid dictionary rows and, for a procedure report, the procedure's name. Export fills a
 * temporary copy of an empty template and renames it onto the target as the last step; import
 * checks a private copy of the file before it opens any transaction on the catalogs. Filter rows
 * are found by RID and dictionary rows by FrmName, so both have to match the report row in the
 * file. isComplete guards both directions, and storedReportColumns is the one list behind reading,
 * writing and checking S_Rep.
 */
#include "reports/logic/ReportStore.h"

#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "core/logic/UserRights.h"
#include "reports/logic/ReportDesign.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <filesystem>

namespace reports {

namespace {

const QString kFilterTable = QStringLiteral("S_RepFilter");
const QString kProcedureTable = QStringLiteral("R_ProSQL");

// The same columns readReportFilters selects, so a file that passes requireColumns can be read by
// it. The two lists have to change together.
const QStringList& filterColumnNames()
{
    static const QStringList cols{QStringLiteral("Aut_ID"),     QStringLiteral("RID"),       QStringLiteral("iOrder"),
                                  QStringLiteral("FieldName"),  QStringLiteral("FieldTitle"), QStringLiteral("DataType"),
                                  QStringLiteral("iWidth"),     QStringLiteral("FTabName"),  QStringLiteral("FKeyField"),
                                  QStringLiteral("FListField"), QStringLiteral("FWhere")};
    return cols;
}

// Required of dit_Grid before readGridDict reads it. The spellings, "Fileld" and "isLable" among
// them, are those of the table and must stay.
const QStringList& gridColumnNames()
{
    static const QStringList cols{
        QStringLiteral("Aut_ID"),   QStringLiteral("TableName"),   QStringLiteral("Fileld"),     QStringLiteral("DataType"),
        QStringLiteral("Caption"),  QStringLiteral("ECaption"),    QStringLiteral("FCaption"),   QStringLiteral("CusterCaption"),
        QStringLiteral("isShow"),   QStringLiteral("isOrder"),     QStringLiteral("iWidth"),     QStringLiteral("isMoney"),
        QStringLiteral("isGridMoney"), QStringLiteral("isLable"),  QStringLiteral("isFoot"),     QStringLiteral("isSum"),
        QStringLiteral("isCount"),  QStringLiteral("isCursor"),    QStringLiteral("isSet"),      QStringLiteral("isReadOnly")};
    return cols;
}

// Aut_ID is left out on purpose: the database that receives the row gives it a key of its own.
core::Params filterValues(const ReportFilterDef& f)
{
    return {{QStringLiteral("RID"), f.RID},           {QStringLiteral("iOrder"), f.iOrder},
            {QStringLiteral("FieldName"), f.FieldName}, {QStringLiteral("FieldTitle"), f.FieldTitle},
            {QStringLiteral("DataType"), f.DataType}, {QStringLiteral("iWidth"), f.iWidth},
            {QStringLiteral("FTabName"), f.FTabName}, {QStringLiteral("FKeyField"), f.FKeyField},
            {QStringLiteral("FListField"), f.FListField}, {QStringLiteral("FWhere"), f.FWhere}};
}

// Each refusal made here begins with kCannotExport, and WriteReportPackage relies on that to
// recognise its own messages.
core::UserError exportRefused(const QString& why)
{
    return core::UserError(why.isEmpty() ? kCannotExport : kCannotExport + QLatin1Char('\n') + why);
}

// A side file that does not exist is no error: the result of remove is ignored.
void removeSideFiles(const QString& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// A file SQLite would take as a database, whole: the magic text, a page size it can have,
// and as many pages as the header says it holds (a copy cut short loses its last pages,
// which SQLite may not notice until it reads them).
bool looksWhole(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(100);
    // The literal's closing null character is part of the 16-byte magic text and is compared too.
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    const auto* b = reinterpret_cast<const uchar*>(head.constData());
    qint64 pageSize = qFromBigEndian<quint16>(b + 16);
    // 65536 does not fit the two-byte field, so the format writes it as 1.
    if (pageSize == 1)
        pageSize = 65536;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999
    // is not. A size of 0 already fails the lower limit.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const qint64 size = f.size();
    if (size % pageSize != 0)
        return false;
    const quint32 pages = qFromBigEndian<quint32>(b + 28);
    // The page count is valid only while the change counter equals "version valid for".
    if (pages > 0 && qFromBigEndian<quint32>(b + 24) == qFromBigEndian<quint32>(b + 92))
        return size >= pageSize * qint64(pages);
    return true;
}

// Extra columns in the file are accepted; one missing table or column refuses it.
void requireColumns(core::Db& db, const QString& table, const QStringList& columns)
{
    if (!db.hasTable(table))
        throw core::UserError(kCannotImport);
    for (const QString& c : columns)
        if (!db.hasColumn(table, c))
            throw core::UserError(kCannotImport);
}

// Derived from storedReportColumns, so a column added there is at once required of each package
// file, and a file without it is refused.
QStringList reportColumnNames()
{
    QStringList out;
    for (const auto& c : storedReportColumns())
        out << c.name;
    return out;
}

// What a report needs to run and to be told from others: a file without it is of no use.
bool isComplete(const StoredReport& r)
{
    // "12" and " 12 " pass; "12a" and an empty tag do not. Text made of spaces counts as empty in
    // the other fields.
    bool tagIsNumber = false;
    r.iTag.trimmed().toLongLong(&tagIsNumber);
    return tagIsNumber && !r.RID.trimmed().isEmpty() && !r.RName.trimmed().isEmpty() && !r.FrmName.trimmed().isEmpty()
        && !r.SQL0.trimmed().isEmpty();
}

// The file's dictionary rows onto the target's rows of the same field, or added.
void mergeGridRows(core::Db& target, const QString& name, const QList<core::GridDictRow>& rows)
{
    // A field already present lends its key to the incoming row, so the save overwrites it; the
    // others keep key 0 and are added. Rows of the target whose field is not in the file stay as
    // they are.
    const QList<core::GridDictRow> present = core::readGridDict(target, name);
    QList<core::GridDictRow> merged;
    for (core::GridDictRow r : rows) {
        // The file's own key must go, as the same number may belong to an unrelated row in the
        // target.
        r.Aut_ID = 0;
        r.TableName = name;
        for (const core::GridDictRow& p : present)
            if (p.Fileld.compare(r.Fileld, Qt::CaseInsensitive) == 0) {
                r.Aut_ID = p.Aut_ID;
                break;
            }
        merged.append(r);
    }
    core::saveGridDictRows(target, merged, {});
}

// Both sides are compared trimmed, so "A1 " in the catalog clashes with "A1". The first clash
// found is reported, in the order name, tag, code, form name. The result holds only while the lock
// from lockReportDefinitions is kept.
void refuseClashes(core::Db& db, const StoredReport& r)
{
    const std::tuple<QString, QString, QString> keys[] = {
        {QStringLiteral("RName"), QString(), r.RName.trimmed()},
        {QStringLiteral("iTag"), QStringLiteral("tag "), r.iTag.trimmed()},
        {QStringLiteral("RID"), QStringLiteral("编号 "), r.RID.trimmed()},
        {QStringLiteral("FrmName"), QStringLiteral("窗体名称 "), r.FrmName.trimmed()},
    };
    // A null answer means no row matched.
    for (const auto& [column, label, value] : keys)
        if (!db.scalar(QStringLiteral("SELECT 1 FROM S_Rep WHERE TRIM(%1) = :v").arg(column), {{QStringLiteral(":v"), value}})
                 .isNull())
            throw core::UserError(label + value + QStringLiteral(" 已经存在！"));
}

} // namespace

// Readers select these columns and writers fill them, and storedReportOf walks the same list, so a
// new member of StoredReport needs just its line here to travel through all of them. The static
// list is built on the first call.
const core::Columns<StoredReport>& storedReportColumns()
{
    using R = StoredReport;
    static const core::Columns<R> cols = {
        {QStringLiteral("Aut_ID"), &R::Aut_ID, core::ColumnUse::Key},
        {QStringLiteral("iClass"), &R::iClass},
        {QStringLiteral("iTag"), &R::iTag},
        {QStringLiteral("RID"), &R::RID},
        {QStringLiteral("RName"), &R::RName},
        {QStringLiteral("FrmName"), &R::FrmName},
        {QStringLiteral("isProce"), &R::isProce},
        {QStringLiteral("SQL0"), &R::SQL0},
        {QStringLiteral("SQL1"), &R::SQL1},
        {QStringLiteral("SQL2"), &R::SQL2},
        {QStringLiteral("sWhere"), &R::sWhere},
        {QStringLiteral("sOrder"), &R::sOrder},
        {QStringLiteral("sDate"), &R::sDate},
        {QStringLiteral("isSel"), &R::isSel},
        {QStringLiteral("ProceSqL"), &R::ProceSqL},
        {QStringLiteral("isShow"), &R::isShow},
        {QStringLiteral("iVer0"), &R::iVer0},
        {QStringLiteral("iVer1"), &R::iVer1},
        {QStringLiteral("iVer2"), &R::iVer2},
        {QStringLiteral("iVer3"), &R::iVer3},
        {QStringLiteral("iVer4"), &R::iVer4},
        {QStringLiteral("iVer5"), &R::iVer5},
        {QStringLiteral("iVer6"), &R::iVer6},
        {QStringLiteral("iVer7"), &R::iVer7},
        {QStringLiteral("iVer8"), &R::iVer8},
        {QStringLiteral("iVer9"), &R::iVer9},
        {QStringLiteral("iVer10"), &R::iVer10},
    };
    return cols;
}

std::optional<StoredReport> readStoredReport(core::Db& db, qint64 autId)
{
    const auto row = db.one(QStringLiteral("SELECT %1 FROM S_Rep WHERE Aut_ID = :k").arg(core::selectList(storedReportColumns())),
                            {{QStringLiteral(":k"), autId}});
    if (!row)
        return std::nullopt;
    return core::fromRow(*row, storedReportColumns());
}

// Converts a loose column-to-value map, whose keys may differ in case from the column names. A
// column missing from the map leaves an invalid variant, which turns into an empty text, false or
// 0.
StoredReport storedReportOf(const QVariantMap& values)
{
    StoredReport r;
    for (const auto& c : storedReportColumns()) {
        QVariant v;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                v = it.value();
        // Each column holds a pointer to a member of one of several types. The visit picks the
        // conversion by that type at compile time, so a 1 stored for isProce becomes true while
        // the same 1 for iTag becomes the text "1".
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(r.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    r.*member = v.toString();
                else if constexpr (std::is_same_v<T, bool>)
                    r.*member = v.toInt() != 0;
                else if constexpr (std::is_same_v<T, qint64>)
                    r.*member = v.toLongLong();
            },
            c.member);
    }
    return r;
}

// "Sales" becomes "Sales.CRF", and "Sales.CRF" is kept.
QString reportFileName(const QString& chosen)
{
    return chosen.contains(QLatin1String(".CRF")) ? chosen : chosen + QStringLiteral(".CRF");
}

void requireReportTemplate(const QString& templateFile)
{
    if (!QFileInfo(templateFile).isFile())
        throw exportRefused(QStringLiteral("缺少报表模板 %1").arg(QDir::toNativeSeparators(templateFile)));
}

// The steps are: check the template and the report, copy the template to a temporary file, fill it
// in one transaction, drop the side files, set the permissions, rename. A failure at any step
// before the rename leaves an existing target as it was, and the temporary file is removed when
// `work` is destroyed.
void WriteReportPackage(const QString& templateFile, const QString& file, const ReportPackage& pkg)
{
    const QFileInfo target(file);
    requireReportTemplate(templateFile);
    // A file the import would refuse is not written.
    if (!isComplete(pkg.report))
        throw exportRefused(QStringLiteral("报表的 tag（数字）、编号、报表名称、窗体名称和 SQL 内容都要有"));
    QFile source(templateFile);
    if (!source.open(QIODevice::ReadOnly))
        throw exportRefused(QStringLiteral("无法读取报表模板 %1").arg(QDir::toNativeSeparators(templateFile)));
    const QByteArray bytes = source.readAll();
    // Beside the target, so the finished copy replaces it by a rename on the same disk.
    QTemporaryFile work(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // A short write, as on a full disk, is caught by comparing the byte count; flush brings out
    // errors still held in the buffer.
    if (!work.open() || work.write(bytes) != bytes.size() || !work.flush())
        throw exportRefused(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(target.absolutePath())));
    // Closed so that SQLite can open the file by its name; the QTemporaryFile still owns it and
    // deletes it unless told otherwise below.
    work.close();
    const QString path = work.fileName();
    try {
        auto db = core::Db::openSqlite(path);
        // A store file travels alone, without the side files of WAL mode.
        db->execStored(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // readReportPackage accepts exactly one S_Rep row, so a template that already holds a
        // report would give a file that cannot be imported.
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM S_Rep")).toLongLong() != 0)
            throw exportRefused(QStringLiteral("报表模板 %1 不是空的").arg(QDir::toNativeSeparators(templateFile)));
        core::Transaction tx(*db);
        db->insertRow(QStringLiteral("S_Rep"), core::columnValues(pkg.report, storedReportColumns()));
        // Report procedures are routines of the program, so the file carries the name alone.
        if (pkg.report.isProce)
            db->insertRow(kProcedureTable, {{QStringLiteral("ProSQL"), pkg.report.SQL0.trimmed()}});
        // The filter rows go with the report under its code as the window holds it, which
        // the import reads them by.
        for (ReportFilterDef f : pkg.filters) {
            f.RID = pkg.report.RID;
            db->insertRow(kFilterTable, filterValues(f));
        }
        QList<core::GridDictRow> grid = pkg.grid;
        // Keys from the exporting dictionary have no meaning in the new file; 0 has the rows added
        // as new ones.
        for (core::GridDictRow& r : grid)
            r.Aut_ID = 0;
        core::saveGridDictRows(*db, grid, {});
        tx.commit();
    } catch (const core::Error& e) {
        removeSideFiles(path);
        // Refusals thrown inside the block arrive here as well and pass unchanged; wrapping them
        // again would show the opening text twice.
        if (e.text().startsWith(kCannotExport))
            throw;
        throw exportRefused(e.text());
    }
    removeSideFiles(path);
    // The file keeps the permissions an ordinary save gives it, not the temporary file's.
    QFile::setPermissions(path, target.exists() ? target.permissions()
                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                      | QFile::ReadOther);
    std::error_code ec;
    // QFile::rename would refuse an existing target, while this one replaces it. The error_code
    // form reports failure through ec, so it can be turned into a refusal the user can read.
    std::filesystem::rename(QFile::encodeName(path).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec)
        throw exportRefused(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(target.absoluteFilePath())));
    // Reached only after the rename: until here any exception has to leave automatic removal on,
    // so that no half-made file stays behind.
    work.setAutoRemove(false);
}

// The dictionary rows come from the local database under the report's FrmName, and the answer is
// the path really written, suffix included. An empty FrmName skips that read and is then refused
// by WriteReportPackage.
QString ExportReport(core::Db& local, const QString& templateFile, const QString& chosen, const StoredReport& report,
                     const QList<ReportFilterDef>& filters)
{
    ReportPackage pkg;
    pkg.report = report;
    pkg.filters = filters;
    if (!report.FrmName.trimmed().isEmpty())
        pkg.grid = core::readGridDict(local, report.FrmName);
    const QString file = reportFileName(chosen);
    WriteReportPackage(templateFile, file, pkg);
    return file;
}

// The checks go from cheap to deep: header and size, integrity, tables and columns, then the
// contents. What is wrong with the file itself gives the one message kCannotImport; a procedure
// this program does not have gets a message with its name. The private copy is deleted on return.
ReportPackage readReportPackage(const QString& file)
{
    if (!looksWhole(file))
        throw core::UserError(kCannotImport);
    // Read from a private copy: whatever SQLite does on opening a file (a journal mode, a
    // recovered journal) never touches the one the user chose.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("package"));
    if (!dir.isValid() || !QFile::copy(file, copy))
        throw core::UserError(kCannotImport);
    ReportPackage pkg;
    try {
        auto db = core::Db::openSqlite(copy);
        db->execStored(QStringLiteral("PRAGMA query_only = 1"));
        const core::Rows check = db->query(QStringLiteral("PRAGMA integrity_check"));
        // A sound database answers with a single row "ok"; otherwise the rows describe the damage.
        if (check.size() != 1 || check.first().value(0).toString().compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            throw core::UserError(kCannotImport);
        // Checked before the first SELECT, so the reads below can count on their tables and
        // columns. R_ProSQL has to exist even for a plain report, although its rows are read only
        // for a procedure report.
        requireColumns(*db, QStringLiteral("S_Rep"), reportColumnNames());
        requireColumns(*db, kFilterTable, filterColumnNames());
        requireColumns(*db, QStringLiteral("dit_Grid"), gridColumnNames());
        requireColumns(*db, kProcedureTable, {QStringLiteral("ProSQL")});
        const core::Rows reports =
            db->query(QStringLiteral("SELECT %1 FROM S_Rep").arg(core::selectList(storedReportColumns())));
        if (reports.size() != 1)
            throw core::UserError(kCannotImport);
        pkg.report = core::fromRow(reports.first(), storedReportColumns());
        const StoredReport& r = pkg.report;
        if (!isComplete(r))
            throw core::UserError(kCannotImport);
        // The filter rows are looked up by RID exactly as the file holds it, untrimmed, just as
        // the export wrote it into them.
        pkg.filters = readReportFilters(*db, r.RID);
        pkg.grid = core::readGridDict(*db, r.FrmName);
        if (r.isProce) {
            const core::Rows named = db->query(QStringLiteral("SELECT ProSQL FROM R_ProSQL"));
            // The one name in R_ProSQL must agree with SQL0, ignoring case and outer spaces, or
            // the file contradicts itself.
            if (named.size() != 1
                || named.first().text(QStringLiteral("ProSQL")).trimmed().compare(r.SQL0.trimmed(), Qt::CaseInsensitive) != 0)
                throw core::UserError(kCannotImport);
        }
    } catch (const core::UserError&) {
        // UserError has to be caught ahead of its base class, or its message would be replaced.
        // Other database errors, such as a table that cannot be read, become the general refusal.
        throw;
    } catch (const core::Error&) {
        throw core::UserError(kCannotImport);
    }
    if (pkg.report.isProce && !core::hasProcedure(pkg.report.SQL0.trimmed()))
        throw core::UserError(QStringLiteral("本系统没有存储过程 %1，不可以导入!").arg(pkg.report.SQL0.trimmed()));
    return pkg;
}

// Reading and checking the file comes first, so a bad one costs no lock. Both databases are then
// written under a transaction each; an exception up to the business commit undoes the two
// together. The answer is the report as stored, with its new key.
StoredReport ImportReport(core::Db& business, core::Db& local, const QString& file)
{
    const ReportPackage pkg = readReportPackage(file);
    StoredReport r = pkg.report;
    // The local dictionary is a file of its own: its rows are kept only when the catalog's
    // transaction commits, and vanish with it.
    core::Transaction localTx(local);
    core::Transaction tx(business);
    // Taken as the designer's save takes it, so a second station's import or save of the
    // same names waits and then finds them.
    lockReportDefinitions(business);
    refuseClashes(business, r);
    r.Aut_ID = business.insertRow(QStringLiteral("S_Rep"), core::columnValues(r, storedReportColumns()),
                                  QStringLiteral("Aut_ID"));
    for (ReportFilterDef f : pkg.filters) {
        // The rows take the code of the report just inserted, which ties them to it in
        // S_RepFilter.
        f.RID = r.RID;
        business.insertRow(kFilterTable, filterValues(f));
    }
    // Both dictionaries get the rows because BuildResultColumns looks in the local one first and
    // goes to the business one only when that is empty; local rows left from before would
    // otherwise hide the imported captions and widths.
    mergeGridRows(business, r.FrmName, pkg.grid);
    mergeGridRows(local, r.FrmName, pkg.grid);
    // Called after the insert, so the refill can see the new report, and before the commit, so
    // report and rights appear together.
    RefillReportRights(business);
    tx.commit();
    localTx.commit();
    return r;
}

// Refills the group rights, then the user rights, and last sets bBrower for the users whose RType
// is kSystemKey. The order matters: an update made earlier would miss rows the refills add for
// those users.
void RefillReportRights(core::Db& db)
{
    core::Transaction tx(db);
    core::RefillGroupRights(db);
    core::RefillUserRights(db);
    db.updateRow(QStringLiteral("B_UMRRight"), {{QStringLiteral("bBrower"), 1}}, {},
                 QStringLiteral("U_ID IN (SELECT U_ID FROM B_User WHERE RType = :admins)"),
                 {{QStringLiteral(":admins"), core::kSystemKey}});
    tx.commit();
}

} // namespace reports
