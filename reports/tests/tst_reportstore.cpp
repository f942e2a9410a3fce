/*
 * Sends a sample report through a store file and back: ExportReport writes the file, ImportReport
 * reads it into a new catalog, and the outcome is compared as text. The sample builders supply
 * both what is exported and what is expected back, so a change to them moves both sides together.
 * Folder gives a test its own template and local dictionary, while TestCatalog gives it a business
 * database on the engine its data row names. Tests of a refusal take catalogState before the
 * import and demand the same text after it.
 */
#include "core/logic/Errors.h"
#include "core/logic/GridDict.h"
#include "core/logic/Procedures.h"
#include "reports/logic/ReportStore.h"
#include "reports/screens/ReportStoreDialogs.h"
#include "schema/Catalog.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace reports;
using core::Db;
using testsupport::TestCatalog;

namespace {

// With procedure set, SQL0 holds the name of a routine instead of a SELECT. RName, iTag, RID and
// FrmName are the four keys that clashesAreRefusedByName takes from this report.
StoredReport sampleReport(bool procedure = false)
{
    StoredReport r;
    r.iClass = QStringLiteral("销售");
    r.iTag = QStringLiteral("905");
    r.RID = QStringLiteral("R905");
    r.RName = QStringLiteral("菜品销售");
    r.FrmName = QStringLiteral("FrmRep905");
    r.isProce = procedure;
    // The routine name has to match the one that initTestCase registers, or the import refuses the
    // procedure report.
    r.SQL0 = procedure ? QStringLiteral("rs_sales") : QStringLiteral("SELECT C_Name, SUM(Amount) AS Amount FROM XFDetail");
    r.SQL1 = QStringLiteral("备用一");
    r.sWhere = QStringLiteral("Amount > 0");
    r.sOrder = QStringLiteral("GROUP BY C_Name ORDER BY C_Name");
    r.sDate = QStringLiteral("X_Date");
    r.isSel = true;
    r.ProceSqL = QStringLiteral("p");
    r.isShow = true;
    r.iVer3 = true;
    r.iVer10 = true;
    return r;
}

// One Text filter and one Lookup filter; the second also fills the four F fields, so the round
// trip covers both kinds of row.
QList<ReportFilterDef> sampleFilters()
{
    ReportFilterDef name;
    name.RID = QStringLiteral("R905");
    name.iOrder = 1;
    name.FieldName = QStringLiteral("C_Name");
    name.FieldTitle = QStringLiteral("菜品");
    name.DataType = ReportFilterDef::Text;
    name.iWidth = 120;
    // Copying the first row keeps RID at R905; the Lookup row then sets whatever differs.
    ReportFilterDef kind = name;
    kind.iOrder = 2;
    kind.FieldName = QStringLiteral("C_Type");
    kind.FieldTitle = QStringLiteral("类别");
    kind.DataType = ReportFilterDef::Lookup;
    kind.iWidth = 150;
    kind.FTabName = QStringLiteral("B_ChuPinType");
    kind.FKeyField = QStringLiteral("ID");
    kind.FListField = QStringLiteral("TName");
    // The quotes inside this condition would end an SQL literal early if the text were pasted into
    // a statement, so the round trip also covers quoting.
    kind.FWhere = QStringLiteral("ID <> '99'");
    return {name, kind};
}

// The rows belong to a window through TableName, so a caller with another FrmName has to pass it
// here for the export to find the layout.
QList<core::GridDictRow> sampleGrid(const QString& name = QStringLiteral("FrmRep905"))
{
    core::GridDictRow dish;
    dish.TableName = name;
    dish.Fileld = QStringLiteral("C_Name");
    dish.Caption = QStringLiteral("菜品");
    dish.DataType = 1;
    dish.isShow = true;
    dish.iWidth = 90;
    // A copy of the first row, so TableName, isShow and the width of 90 carry over. isOrder 1
    // places it after the dish row, the order in which gridText expects the rows to be read back.
    core::GridDictRow amount = dish;
    amount.Fileld = QStringLiteral("Amount");
    amount.Caption = QStringLiteral("数量");
    amount.CusterCaption = QStringLiteral("销量");
    amount.DataType = 2;
    amount.isOrder = 1;
    amount.isSum = true;
    amount.isFoot = true;
    amount.isMoney = true;
    return {dish, amount};
}

// Every carried column of a report, the key left out, as one comparable text.
QString reportText(const StoredReport& r)
{
    QStringList out;
    // Names and values come in the order of storedReportColumns, so two texts can be compared
    // directly, and having the name beside each value shows which column differs when a comparison
    // fails.
    for (const auto& [name, value] : core::columnValues(r, storedReportColumns()))
        out << name + QLatin1Char('=') + value.toString();
    return out.join(QLatin1Char('|'));
}

// Rows are joined in the order given, so the same filters in another order count as a difference.
QString filterText(const QList<ReportFilterDef>& rows)
{
    QStringList out;
    for (const ReportFilterDef& f : rows)
        out << QStringList{f.RID, QString::number(f.iOrder), f.FieldName, f.FieldTitle, QString::number(f.DataType),
                           QString::number(f.iWidth), f.FTabName, f.FKeyField, f.FListField, f.FWhere}
                   .join(QLatin1Char(','));
    return out.join(QLatin1Char('|'));
}

// Like filterText, this is sensitive to row order; the flags are written as 0 or 1.
QString gridText(const QList<core::GridDictRow>& rows)
{
    QStringList out;
    for (const core::GridDictRow& g : rows)
        out << QStringList{g.TableName, g.Fileld, QString::number(g.DataType), g.Caption, g.CusterCaption,
                           QString::number(g.isShow), QString::number(g.isOrder), QString::number(g.iWidth),
                           QString::number(g.isMoney), QString::number(g.isSum), QString::number(g.isFoot)}
                   .join(QLatin1Char(','));
    return out.join(QLatin1Char('|'));
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which never equals a SHA-256 of 32 bytes.
    // A store file that vanished therefore shows up as a changed hash.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// What an import may change, in one text: a refused one must leave it as it was.
QString catalogState(Db& business, Db& local)
{
    // Rows are counted, not read: a row added or removed changes the text, a value changed in
    // place does not.
    QStringList out;
    for (const char* table : {"S_Rep", "S_RepFilter", "dit_Grid", "B_UMRRight", "B_UGRRight"})
        out << QString::fromLatin1(table) + QLatin1Char('=')
                   + business.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toString();
    // The local dictionary is a separate database with a table of the same name, so its count gets
    // a label of its own beside the dit_Grid of the business catalog.
    out << QStringLiteral("local=") + local.scalar(QStringLiteral("SELECT COUNT(*) FROM dit_Grid")).toString();
    return out.join(QLatin1Char(' '));
}

// A program folder of its own: the empty template, a local dictionary and room for files.
struct Folder
{
    Folder()
    {
        // The temporary connection ends with this statement, so the template is closed before an
        // export reads it. The local dictionary below stays open for the life of the Folder.
        schema::createReportPackageFile(*Db::openSqlite(templateFile()));
        local = Db::openSqlite(dir.filePath(QStringLiteral("sysDit.mdb")));
        schema::createDitFile(*local);
    }
    QString templateFile() const { return dir.filePath(kReportTemplate); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The files of the folder, without the side files of the open local dictionary.
    QStringList files() const
    {
        QStringList out;
        // Hidden files are listed too, so that a temporary file left behind by an export cannot go
        // unnoticed.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (!f.startsWith(QLatin1String("sysDit.mdb-")))
                out << f;
        // Sorting goes by character code, capitals first: VAVER.RP, report.CRF, sysDit.mdb.
        // Expected lists have to be written in that order.
        out.sort();
        return out;
    }
    // The sample report written as a store file. Its filter rows still carry the code the
    // report had before it was changed in the window.
    QString exported(const StoredReport& report = sampleReport())
    {
        // ExportReport takes no layout rows as an argument but reads them from the dictionary it
        // is handed, so they have to be stored there first, under the window name of this very
        // report.
        core::saveGridDictRows(*local, sampleGrid(report.FrmName), {});
        QList<ReportFilterDef> filters = sampleFilters();
        // The filters go out as R900 and the import test expects them back as R905, which proves
        // that the report's own code replaces the one in the rows.
        for (ReportFilterDef& f : filters)
            f.RID = QStringLiteral("R900");
        // The path has no extension; the returned one ends in report.CRF, and callers have to use
        // that.
        return ExportReport(*local, templateFile(), path(QStringLiteral("report")), report, filters);
    }

    // Declared before local and so destroyed after it: the dictionary is closed before its
    // directory is deleted.
    QTemporaryDir dir;
    std::unique_ptr<Db> local;
};

// Changes a store file as a damaged or foreign one would be.
void alter(const QString& file, const QStringList& statements)
{
    // The connection lives only in this function, so the file is closed again when the caller
    // hands it to an import or export.
    auto db = Db::openSqlite(file);
    for (const QString& sql : statements)
        db->execStored(sql);
    // Leaving write-ahead logging makes SQLite move the log's content into the main file and drop
    // the log, so the changed file is complete by itself.
    db->execStored(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

} // namespace

// Qt Test runs initTestCase once, then each test slot once for every row that its _data slot adds.
// Each test builds its own folder and catalog; what they share is the routine registered at the
// start.
class TstReportStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exportAndImportIntoFreshCatalog_data() { testsupport::engineRows(); }
    void exportAndImportIntoFreshCatalog();
    void fileNames_data();
    void fileNames();
    void procedureReports_data();
    void procedureReports();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void clashesAreRefusedByName_data();
    void clashesAreRefusedByName();
    void dictionaryRowsMergeByField_data() { testsupport::engineRows(); }
    void dictionaryRowsMergeByField();
    void faultMidImportLeavesNothing_data() { testsupport::engineRows(); }
    void faultMidImportLeavesNothing();
    void failedExportKeepsTheOldFile_data();
    void failedExportKeepsTheOldFile();
    void dialogs_data() { testsupport::engineRows(); }
    void dialogs();
};

void TstReportStore::initTestCase()
{
    // The routine answers with no rows, because the tests need its name to be known and not its
    // result.
    core::registerProcedure(QStringLiteral("rs_sales"), [](Db&, const QVariantList&) { return core::Rows{}; });
}

// A report leaves one catalog and arrives whole in another: its row with every carried
// column, its filter rows, its layout in both dictionaries, and rights for everyone with
// browsing for the administrators. The file read stays as it was, and the export leaves
// nothing beside the file.
void TstReportStore::exportAndImportIntoFreshCatalog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Folder from;
    const QString file = from.exported();
    QCOMPARE(file, from.path(QStringLiteral("report.CRF")));
    QCOMPARE(from.files(), (QStringList{QStringLiteral("VAVER.RP"), QStringLiteral("report.CRF"), QStringLiteral("sysDit.mdb")}));
    // Taken before the import and compared after it, this shows that reading a store file does not
    // write to it.
    const QByteArray before = fileHash(file);

    TestCatalog to(engine);
    Db& db = to.db();
    // Together with the operator a new catalog is seeded with, this makes the two users expected
    // below. RType 2 stands for the case that must get no browsing right.
    db.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('c1', '收银', 2, 'x')"));
    // A second folder with an empty dictionary: a layout found there can only have come out of the
    // file, not from the sender's dictionary.
    Folder there;
    const StoredReport imported = ImportReport(db, *there.local, file);
    QVERIFY(imported.Aut_ID > 0);
    QCOMPARE(fileHash(file), before);

    // Reads the row again from the catalog by its new key, so the comparison covers what was
    // stored and not just what ImportReport returned.
    const auto stored = readStoredReport(db, imported.Aut_ID);
    QVERIFY(stored);
    QCOMPARE(reportText(*stored), reportText(sampleReport()));
    QCOMPARE(filterText(readReportFilters(db, QStringLiteral("R905"))), filterText(sampleFilters()));
    QCOMPARE(gridText(core::readGridDict(db, QStringLiteral("FrmRep905"))), gridText(sampleGrid()));
    QCOMPARE(gridText(core::readGridDict(*there.local, QStringLiteral("FrmRep905"))), gridText(sampleGrid()));

    const core::Params key{{QStringLiteral(":k"), imported.Aut_ID}};
    // Rights rows point to the report through BID. Their number is compared with the number of
    // groups, and below of users, so the check holds however many of them the seeds bring.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_UGRRight WHERE BID = :k"), key).toInt(),
             db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_UGroup")).toInt());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_UMRRight WHERE BID = :k"), key).toInt(),
             db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_User")).toInt());
    // A right stored as NULL counts as 0 here, the same as one that is refused.
    const core::Rows browse = db.query(QStringLiteral("SELECT u.RType, COALESCE(r.bBrower, 0) AS b FROM B_UMRRight r "
                                                      "JOIN B_User u ON u.U_ID = r.U_ID WHERE r.BID = :k ORDER BY u.U_ID"),
                                       key);
    QCOMPARE(browse.size(), 2);
    // The user with RType 1 has to read 1 and c1 with RType 2 has to read 0.
    for (const core::Row& r : browse)
        QCOMPARE(r.integer(QStringLiteral("b")), r.integer(QStringLiteral("RType")) == 1 ? 1 : 0);
}

// The extension is added unless the name already contains .CRF in capitals. So a.CRF.old stays as
// it is, while a.crf becomes a.crf.CRF.
void TstReportStore::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("proposed name") << "菜品销售" << "菜品销售.CRF";
    QTest::newRow("with extension") << "a.CRF" << "a.CRF";
    QTest::newRow("extension inside") << "a.CRF.old" << "a.CRF.old";
    QTest::newRow("other case") << "a.crf" << "a.crf.CRF";
}

void TstReportStore::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Folder folder;
    // No layout was saved in this dictionary and the filter list is empty, so this also shows that
    // a report with neither can be exported.
    const QString file = ExportReport(*folder.local, folder.templateFile(), folder.path(chosen), sampleReport(), {});
    QCOMPARE(file, folder.path(written));
    QVERIFY(QFile::exists(file));
}

// A procedure report carries the routine's name in one R_ProSQL row, a plain one none; the
// import takes only a routine this system has.
void TstReportStore::procedureReports_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QString>("routine");
    // An empty text means that the import has to succeed.
    QTest::addColumn<QString>("refusal");
    // The row helper fills the engine column itself, so engine has to be the first column and the
    // values given here start with the second. RS_Sales has to be accepted although rs_sales is
    // registered: the lookup ignores letter case.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("plain") << false << QString() << QString();
        row("procedure") << true << "rs_sales" << QString();
        row("routine in other case") << true << "RS_Sales" << QString();
        row("unknown routine") << true << "rs_elsewhere" << "本系统没有存储过程 rs_elsewhere，不可以导入!";
    });
}

void TstReportStore::procedureReports()
{
    QFETCH(QString, engine);
    QFETCH(bool, procedure);
    QFETCH(QString, routine);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Folder folder;
    StoredReport report = sampleReport(procedure);
    // Replaces the sample's routine with the one under test; a plain report keeps its SELECT.
    if (procedure)
        report.SQL0 = routine;
    const QString file = folder.exported(report);
    {
        // The inner block closes the store file again before the import opens it. The stored name
        // must keep the spelling it was exported with, RS_Sales included.
        auto pkg = Db::openSqlite(file);
        const core::Rows named = pkg->query(QStringLiteral("SELECT ProSQL FROM R_ProSQL"));
        QCOMPARE(named.size(), procedure ? 1 : 0);
        if (procedure)
            QCOMPARE(named.first().text(QStringLiteral("ProSQL")), routine);
    }
    TestCatalog to(engine);
    Folder there;
    const QString untouched = catalogState(to.db(), *there.local);
    try {
        ImportReport(to.db(), *there.local, file);
        QVERIFY2(refusal.isEmpty(), "imported a report whose routine is not here");
    } catch (const core::UserError& e) {
        // Where no refusal was expected this compares with an empty text, so an unexpected refusal
        // fails here and shows its message.
        QCOMPARE(e.text(), refusal);
        QCOMPARE(catalogState(to.db(), *there.local), untouched);
    }
}

void TstReportStore::damagedFilesAreRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("damage");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // These names choose the damage in the test below, so each has to match a branch or a key
        // there letter for letter.
        for (const char* d : {"truncated", "not SQLite", "table missing", "column missing", "empty S_Rep", "two reports",
                              "no name", "tag not a number", "procedure without its row", "procedure row disagrees"})
            row(d) << QString::fromUtf8(d);
    });
}

// A file that is not a whole store file of one report is refused with the one message, and
// nothing of it reaches either catalog.
void TstReportStore::damagedFilesAreRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, damage);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Folder folder;
    // Both rows that begin with this word change R_ProSQL, which has a row only when a procedure
    // report was exported.
    const bool procedure = damage.startsWith(QLatin1String("procedure"));
    const QString file = folder.exported(sampleReport(procedure));
    if (damage == QLatin1String("truncated")) {
        QFile f(file);
        // Half of the file keeps the SQLite header but lacks later pages, so it still looks like a
        // database at first sight.
        QVERIFY(f.resize(f.size() / 2));
    } else if (damage == QLatin1String("not SQLite")) {
        QFile f(file);
        // The opposite case: readable text under the right file name that is no database at all.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("iClass,iTag,RID\r\n销售,905,R905\r\n");
    } else {
        // Each entry spoils one thing and leaves the rest whole. The second report gets keys of
        // its own so that only the number of reports is wrong, a name of one blank counts as no
        // name, and in the last entry SQL0 still says rs_sales while ProSQL says something else.
        const QHash<QString, QStringList> changes{
            {QStringLiteral("table missing"), {QStringLiteral("DROP TABLE dit_Grid")}},
            {QStringLiteral("column missing"), {QStringLiteral("ALTER TABLE S_RepFilter DROP COLUMN FWhere")}},
            {QStringLiteral("empty S_Rep"), {QStringLiteral("DELETE FROM S_Rep")}},
            {QStringLiteral("two reports"), {QStringLiteral("INSERT INTO S_Rep (iTag, RID, RName, FrmName, SQL0) "
                                                            "SELECT '906', 'R906', 'x', 'FrmRep906', SQL0 FROM S_Rep")}},
            {QStringLiteral("no name"), {QStringLiteral("UPDATE S_Rep SET RName = ' '")}},
            {QStringLiteral("tag not a number"), {QStringLiteral("UPDATE S_Rep SET iTag = 'x9'")}},
            {QStringLiteral("procedure without its row"), {QStringLiteral("DELETE FROM R_ProSQL")}},
            {QStringLiteral("procedure row disagrees"), {QStringLiteral("UPDATE R_ProSQL SET ProSQL = 'drop table B_User'")}},
        };
        // A damage name without an entry would give an empty list here and leave the file whole,
        // and the test would then stop at the QFAIL below.
        alter(file, changes.value(damage));
    }
    TestCatalog to(engine);
    Folder there;
    const QString untouched = catalogState(to.db(), *there.local);
    try {
        ImportReport(to.db(), *there.local, file);
        QFAIL("a damaged file was imported");
    } catch (const core::UserError& e) {
        // Every kind of damage has to end in this same message; an exception of another type is
        // not caught and fails the test.
        QCOMPARE(e.text(), kCannotImport);
    }
    QCOMPARE(catalogState(to.db(), *there.local), untouched);
}

void TstReportStore::clashesAreRefusedByName_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("name") << "RName" << "菜品销售 已经存在！";
        row("tag") << "iTag" << "tag 905 已经存在！";
        row("code") << "RID" << "编号 R905 已经存在！";
        row("window name") << "FrmName" << "窗体名称 FrmRep905 已经存在！";
    });
}

// A report already standing with one of the four keys the runner and the designer tell
// reports by refuses the import by that key, before anything is written.
void TstReportStore::clashesAreRefusedByName()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Folder folder;
    const QString file = folder.exported();
    TestCatalog to(engine);
    Db& db = to.db();
    // The standing report starts with four keys that differ from the sample's. Only the column
    // under test is then made to clash, so the message can come from no other key.
    core::Params other{{QStringLiteral("iTag"), QStringLiteral("1")}, {QStringLiteral("RID"), QStringLiteral("R1")},
                       {QStringLiteral("RName"), QStringLiteral("其他")}, {QStringLiteral("FrmName"), QStringLiteral("FrmRep1")}};
    const StoredReport sample = sampleReport();
    // For the tag row, iTag becomes " 905" with a leading blank, and the import still has to
    // answer that tag 905 exists.
    const QHash<QString, QString> taken{{QStringLiteral("RName"), sample.RName}, {QStringLiteral("iTag"), sample.iTag},
                                        {QStringLiteral("RID"), sample.RID}, {QStringLiteral("FrmName"), sample.FrmName}};
    // Spaces stored around a value do not hide it.
    for (auto& [name, value] : other)
        if (name == column)
            value = QLatin1Char(' ') + taken.value(name);
    db.insertRow(QStringLiteral("S_Rep"), other);
    Folder there;
    // Taken after the insert, so the standing report is part of the state that has to be kept.
    const QString untouched = catalogState(db, *there.local);
    try {
        ImportReport(db, *there.local, file);
        QFAIL("a clashing report was imported");
    } catch (const core::UserError& e) {
        QCOMPARE(e.text(), message);
    }
    QCOMPARE(catalogState(db, *there.local), untouched);
}

// Importing again after the report was deleted finds its layout still there: the file's
// rows replace those of the same field (in any letter case) and add the others, never a
// second row per field.
void TstReportStore::dictionaryRowsMergeByField()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Folder folder;
    const QString file = folder.exported();
    TestCatalog to(engine);
    Db& db = to.db();
    Folder there;
    // The same field as the file's C_Name but in small letters and with an old caption: this row
    // has to be replaced, not joined by a second one.
    core::GridDictRow kept = sampleGrid().first();
    kept.Fileld = QStringLiteral("c_name");
    kept.Caption = QStringLiteral("旧名");
    // A field the file does not have, which therefore has to survive; isOrder 5 puts it behind the
    // file's rows.
    core::GridDictRow other = kept;
    other.Fileld = QStringLiteral("Remark");
    other.isOrder = 5;
    core::saveGridDictRows(db, {kept, other}, {});
    core::saveGridDictRows(*there.local, {kept, other}, {});

    ImportReport(db, *there.local, file);
    // Without this the second import would be refused because the report's keys are taken. The
    // statement removes the report row only, so the layout from the first import is still there.
    db.exec(QStringLiteral("DELETE FROM S_Rep"));
    ImportReport(db, *there.local, file);
    for (Db* d : {&db, there.local.get()}) {
        const QList<core::GridDictRow> rows = core::readGridDict(*d, QStringLiteral("FrmRep905"));
        // Three rows: C_Name replaced, Amount added by the first import, Remark kept. A merge that
        // minded letter case would leave four.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).Caption, QStringLiteral("菜品"));
        QCOMPARE(rows.at(1).Fileld, QStringLiteral("Amount"));
        QCOMPARE(rows.at(2).Fileld, QStringLiteral("Remark"));
    }
}

// The rights come last; when they fail, the report, its filters and both dictionaries are
// as they were.
void TstReportStore::faultMidImportLeavesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Folder folder;
    const QString file = folder.exported();
    TestCatalog to(engine);
    Db& db = to.db();
    // SQLite holds the body in the trigger itself, while PostgreSQL needs a function first that
    // the trigger then calls, so the order of the two statements matters there.
    if (db.isSqlite()) {
        db.execStored(QStringLiteral("CREATE TRIGGER rs_refuse BEFORE INSERT ON B_UMRRight BEGIN "
                                     "SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        db.execStored(QStringLiteral("CREATE FUNCTION rs_refuse() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        db.execStored(QStringLiteral("CREATE TRIGGER rs_refuse BEFORE INSERT ON B_UMRRight "
                                     "FOR EACH ROW EXECUTE FUNCTION rs_refuse()"));
    }
    Folder there;
    const QString untouched = catalogState(db, *there.local);
    // The database's own error has to reach the caller, unlike the refusals above, which come as
    // UserError.
    QVERIFY_THROWS_EXCEPTION(core::DbError, ImportReport(db, *there.local, file));
    QCOMPARE(catalogState(db, *there.local), untouched);
    // The local dictionary is a database of its own, so rolling back the business catalog does not
    // undo it; its rows have to be gone as well.
    QVERIFY(core::readGridDict(*there.local, QStringLiteral("FrmRep905")).isEmpty());
}

void TstReportStore::failedExportKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("text too long") << "text too long";
    QTest::newRow("template missing") << "template missing";
    QTest::newRow("template not empty") << "template not empty";
    QTest::newRow("report without window name") << "no window name";
}

// An export that fails leaves the file of an earlier export whole, and nothing beside it.
void TstReportStore::failedExportKeepsTheOldFile()
{
    QFETCH(QString, fault);
    Folder folder;
    const QString file = folder.exported();
    const QByteArray before = fileHash(file);
    // The first export has already succeeded, so there is a whole file to lose. Two of the faults
    // then lie in the report and two in the template.
    StoredReport report = sampleReport();
    if (fault == QLatin1String("text too long"))
        report.sWhere = QString(300, QLatin1Char('x'));
    else if (fault == QLatin1String("no window name"))
        report.FrmName.clear();
    else if (fault == QLatin1String("template missing"))
        QVERIFY(QFile::remove(folder.templateFile()));
    else
        alter(folder.templateFile(), {QStringLiteral("INSERT INTO S_Rep (RName) VALUES ('left over')")});
    // Listed after the fault was set up, because that step may itself have removed the template.
    const QStringList present = folder.files();
    try {
        // The target is the path returned by the first export. It already contains .CRF, so no
        // extension is added and the second export aims at the very same file.
        ExportReport(*folder.local, folder.templateFile(), file, report, sampleFilters());
        QFAIL("the export went through");
    } catch (const core::UserError& e) {
        // Only the beginning is compared, as the text may go on with the cause.
        QVERIFY2(e.text().startsWith(kCannotExport), qPrintable(e.text()));
    }
    QCOMPARE(fileHash(file), before);
    QCOMPARE(folder.files(), present);
}

// The screens' dialogs: the report's name proposed, a cancel that does nothing, the file
// named on success, a second import refused by name, a missing template told before any
// file is asked for.
void TstReportStore::dialogs()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // The dialogs are given no template path, so the template has to lie in the environment's own
    // folder under its fixed name.
    schema::createReportPackageFile(*Db::openSqlite(env.dir() + QLatin1Char('/') + kReportTemplate));
    core::saveGridDictRows(env.localDictionary(), sampleGrid(), {});
    core::ScriptedPrompter& p = env.prompter();

    // The designer hands its row as values by column, in the letter case it reads them.
    QVariantMap held;
    // Keys are put in small letters to show that storedReportOf finds its columns whatever the
    // letter case.
    for (const auto& [column, value] : core::columnValues(sampleReport(), storedReportColumns()))
        held.insert(column.toLower(), value);
    QCOMPARE(reportText(storedReportOf(held)), reportText(sampleReport()));

    // No file has been queued, so the prompter answers as a user who cancels: the call returns
    // false and shows no message.
    QVERIFY(!exportReportWithDialogs(nullptr, sampleReport(), sampleFilters()));
    QCOMPARE(env.filesAsked(), QStringList{QStringLiteral("菜品销售|报表文件 (*.CRF)")});
    QVERIFY(p.texts().isEmpty());

    const QString file = env.dir() + QStringLiteral("/菜品销售.CRF");
    // Queued without an extension, while the success message has to name the file as written, with
    // .CRF.
    p.queueFile(env.dir() + QStringLiteral("/菜品销售"));
    QVERIFY(exportReportWithDialogs(nullptr, sampleReport(), sampleFilters()));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("导出报表成功！ ") + file});

    // Empties the recorded messages and file requests, so that the checks below see the import
    // alone.
    p.clear();
    QVERIFY(!importReportWithDialogs(nullptr));
    QCOMPARE(env.filesAsked(), QStringList{QStringLiteral("报表文件 (*.CRF)")});
    p.queueFile(file);
    QVERIFY(importReportWithDialogs(nullptr));
    // The same file again: its report now stands in the catalog, and the name is the key the
    // refusal tells.
    p.queueFile(file);
    QVERIFY(!importReportWithDialogs(nullptr));
    QCOMPARE(p.texts(), (QStringList{QStringLiteral("导入报表成功！ ") + file, QStringLiteral("菜品销售 已经存在！")}));
    // One report and two filter rows show that the refused second import added nothing.
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Rep")).toInt(), 1);
    QCOMPARE(readReportFilters(env.db(), QStringLiteral("R905")).size(), 2);

    p.clear();
    QVERIFY(QFile::remove(env.dir() + QLatin1Char('/') + kReportTemplate));
    QVERIFY(!exportReportWithDialogs(nullptr, sampleReport(), sampleFilters()));
    QVERIFY(p.filesAsked.isEmpty());
    QCOMPARE(p.texts().size(), 1);
    QVERIFY(p.texts().first().startsWith(kCannotExport));
}

// Supplies the main function. The class with Q_OBJECT is declared in this source file, so the
// generated moc code has to be included after it.
QTEST_MAIN(TstReportStore)
#include "tst_reportstore.moc"
