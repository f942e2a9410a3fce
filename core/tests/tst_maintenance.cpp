/*
 * Runs the catalog upkeep routines (clearing, backup, restore, repair, table list, training
 * copies) on throwaway catalogs and checks what they keep, change and refuse. One template catalog
 * and one local file are built once per run. Most tests then call makeSite, which copies them into
 * a fresh program folder and connects a TDM there; the clearing test takes a TestCatalog per
 * engine instead. The tests share that folder and connection through path() and db(), which are
 * usable only between init and cleanup, and db() only after makeSite.
 */
#include "core/logic/DataMaintenance.h"
#include "core/logic/DataModule.h"
#include "core/logic/Procedures.h"
#include "platform/logic/IniFile.h"
#include "schema/Catalog.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace core;
using testsupport::TestCatalog;

namespace {

// Table and condition are pasted into the SQL as text, so callers pass fixed names. For example,
// "XFDetail" with "XFMasterAut_ID = 500" gives SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID
// = 500; an empty condition leaves WHERE out.
qint64 count(Db& db, const QString& table, const QString& where = {})
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : " WHERE " + where))
        .toLongLong();
}

// Reads only memos of type 't', the type these tests insert, in key order, so the result can be
// compared with a list written in insertion order.
QStringList memos(Db& db)
{
    QStringList out;
    for (const Row& r : db.query("SELECT Memo FROM B_Memo WHERE mType = 't' ORDER BY Aut_ID"))
        out << r.text("Memo");
    return out;
}

// Row counts of every table: what "nothing else changed" is checked against.
QMap<QString, qint64> tableCounts(Db& db)
{
    QMap<QString, qint64> out;
    // A listed table that this database lacks is left out of the map instead of counted as 0, so
    // comparing two maps also notices a table that came or went.
    for (const QString& t : schema::tableNames())
        if (db.hasTable(t))
            out.insert(t, count(db, t));
    return out;
}

// Writes one bill head and one dish line tied to it. The key is set by the caller so that a test
// can later look for exactly that key and its line.
void addBill(Db& db, int key, const QString& bno)
{
    db.exec("INSERT INTO XFMaster (Aut_ID, BNo, R_ID) VALUES (:k, :b, 'A01')", {{":k", key}, {":b", bno}});
    db.exec("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name) VALUES (:k, '001', '鱼')", {{":k", key}});
}

} // namespace

// QtTest runs the private slots as tests, apart from the reserved names initTestCase, init and
// cleanup and the _data slots, which supply the rows for the test of the same name.
class TstMaintenance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_shipped;   // a template catalog and a local file, made once
    // Declared before m_dm, so that on destruction the connection goes first and the folder
    // holding its files afterwards.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::unique_ptr<TDM> m_dm;

    QString path(const QString& rel) const { return m_folder->filePath(rel); }
    Db& db() { return *m_dm->DBCon; }
    // A single-machine site: the shipped files and a live catalog made from the template.
    void makeSite();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clearingKeepsItsRows_data();
    void clearingKeepsItsRows();
    void backupChangeRestore();
    void restoreRefusesWhatIsNoCatalog_data();
    void restoreRefusesWhatIsNoCatalog();
    void refusedWhileAnotherProgramHoldsTheCatalog();
    void backupFileNames_data();
    void backupFileNames();
    void repairKeepsEveryRow();
    void repairFailureKeepsTheOldCatalog();
    void repairGivesVoucherNumbersTheirUniqueIndex();
    void networkModeRefuses();
    void listDatabaseTablesRebuildsTheList();
    void trainingAccounts();
};

// SQLite creates a missing file but not a missing folder, hence the mkpath calls. The inner scope
// closes the template before a test copies it: QFile::copy takes the one file, so changes still
// sitting in a write-ahead log beside it would be lost.
void TstMaintenance::initTestCase()
{
    schema::CatalogSettings settings;
    settings.adminPassword = QStringLiteral("unused");
    QDir().mkpath(m_shipped.filePath("Template"));
    QDir().mkpath(m_shipped.filePath("tmp"));
    {
        auto t = Db::openSqlite(m_shipped.filePath("Template/Template"));
        schema::createCatalog(*t, schema::CatalogKind::Live, settings);
        // A template value no repair carries over: it shows the catalog came from here.
        t->exec("UPDATE S_Option SET Skin = 7");
    }
    schema::createTempFile(*Db::openSqlite(m_shipped.filePath("tmp/Temp.db")));
}

// QtTest calls this before each data row as well as each plain test, so no row sees files left by
// another.
void TstMaintenance::init()
{
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>();
}

// The connection is dropped before the folder, because open database files can keep the folder
// from being removed. It runs after a failed test too.
void TstMaintenance::cleanup()
{
    m_dm.reset();
    m_folder.reset();
}

void TstMaintenance::makeSite()
{
    for (const char* rel : {"Template/Template", "tmp/Temp.db"}) {
        // QFile::copy neither creates folders nor overwrites, so the target folder has to exist
        // and the target file must not.
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        QVERIFY(QFile::copy(m_shipped.filePath(rel), path(rel)));
    }
    QVERIFY(QFile::copy(path("Template/Template"), path("Template/Sample")));
    QDir().mkpath(path("Data"));
    QVERIFY(QFile::copy(path("Template/Template"), path("Data/KaloDB101")));
    m_dm = std::make_unique<TDM>();
    QVERIFY(m_dm->ConnectDatabase());
    QCOMPARE(m_dm->catalogName, QStringLiteral("KaloDB101"));
    // Sets two options apart from the template. Skin is 7 there and 1 here, so it tells which
    // catalog is in use after a repair; CompanyName is a value the repair must carry over.
    db().exec("UPDATE S_Option SET Skin = 1, CompanyName = '老店'");
}

void TstMaintenance::clearingKeepsItsRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("masterKept");
    QTest::addColumn<bool>("numberingKept");
    // The row helper supplies the engine column itself, so only the remaining three values follow,
    // in the order of the addColumn calls.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("business") << "MP_ClearAccount1" << true << true;
        row("master too") << "MP_ClearAccount" << false << true;
        row("for a repair") << "MP_ClearAccount2" << false << false;
    });
}

// Fills business, master and numbering tables with one known row or value apiece, runs one
// routine, then checks table by table what is gone and what stayed. Users, rights, functions, the
// room and the options row must survive all three routines.
void TstMaintenance::clearingKeepsItsRows()
{
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(bool, masterKept);
    QFETCH(bool, numberingKept);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& d = cat.db();
    addBill(d, 10, "XF1");
    d.exec("INSERT INTO XFPayList (XFMasterAut_ID) VALUES (10)");
    d.exec("INSERT INTO S_Log (Operator, Log) VALUES ('a', 'b')");
    d.exec("INSERT INTO P_VIPMoney (VIP, CMoney) VALUES ('V1', 50)");
    d.exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('001', '鱼')");
    d.exec("INSERT INTO B_Client (C_ID, C_Name, YMoney) VALUES ('V1', '王', 50)");
    d.exec("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES ('A01', 2, 'XF1')");
    d.exec("UPDATE D_BID SET LastID = 7 WHERE BillType = 'XFMaster'");
    // Counted beforehand, since the new catalog brings its own rows here and the test should not
    // depend on how many.
    const qint64 users = count(d, "B_User"), rights = count(d, "B_UMRight"), functions = count(d, "B_Model");

    // Through the shipped registry, as stored SQL calls it.
    QVERIFY(hasProcedure(routine));
    execStatement(d, "exec " + routine + " 0");

    for (const char* t : {"XFMaster", "XFDetail", "XFPayList", "S_Log", "P_VIPMoney"})
        QCOMPARE(count(d, t), 0);
    QCOMPARE(count(d, "B_ChuPin"), masterKept ? 1 : 0);
    QCOMPARE(count(d, "B_Client"), masterKept ? 1 : 0);
    // With the P_VIPMoney entries gone, a customer who is kept may not keep the balance of 50 they
    // stood for.
    if (masterKept)
        QCOMPARE(d.scalar("SELECT YMoney FROM B_Client").toInt(), 0);
    QCOMPARE(d.scalar("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'").toInt(), numberingKept ? 7 : 0);
    QCOMPARE(count(d, "B_User"), users);
    QCOMPARE(count(d, "B_UMRight"), rights);
    QCOMPARE(count(d, "B_Model"), functions);
    QCOMPARE(count(d, "B_CRoom"), 1);
    QCOMPARE(count(d, "S_Option"), 1);

    // "清除" frees every table too, even one whose bill was open.
    d.exec("UPDATE B_CRoom SET iType = 2, BNo = 'XF9'");
    // The flag is false for the first routine and true for the other two, so freeing the table is
    // checked with both values.
    clearData(d, !masterKept);
    QCOMPARE(count(d, "B_CRoom", "iType = 1 AND BNo = ''"), 1);
}

void TstMaintenance::backupChangeRestore()
{
    makeSite();
    // Remembered so the test can show that a restore swaps the catalog under the same Db object;
    // pointers to it held elsewhere stay valid.
    Db* const con = m_dm->DBCon.get();
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('first', 't')");
    addBill(db(), 100, "XF100");
    const QMap<QString, qint64> before = tableCounts(db());
    backupDatabase(*m_dm, path("BackUp/a.cbt"));
    QVERIFY(QFileInfo(path("BackUp/a.cbt")).isFile());

    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('second', 't')");
    db().exec("DELETE FROM XFDetail");
    // Changes a value but no row count, so tableCounts could not notice it; CompanyName is
    // therefore compared separately after the restore.
    db().exec("UPDATE S_Option SET CompanyName = '新名'");

    restoreDatabase(*m_dm, path("BackUp/a.cbt"));
    // The same connection, now on the restored catalog.
    QCOMPARE(m_dm->DBCon.get(), con);
    QCOMPARE(memos(db()), QStringList{"first"});
    QCOMPARE(db().scalar("SELECT CompanyName FROM S_Option").toString(), QStringLiteral("老店"));
    QCOMPARE(tableCounts(db()), before);
    // SQLite stores write-ahead mode in the database file, so a replaced file could bring another
    // mode with it.
    QCOMPARE(db().scalar("PRAGMA journal_mode").toString().toLower(), QStringLiteral("wal"));

    // A backup onto the same name holds only what is there now, not the old one as well.
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('third', 't')");
    backupDatabase(*m_dm, path("BackUp/a.cbt"));
    // Empties the memos first, so that "first" and "third" can only have come out of the backup.
    // "second" is absent because the earlier restore had already dropped it.
    db().exec("DELETE FROM B_Memo WHERE mType = 't'");
    restoreDatabase(*m_dm, path("BackUp/a.cbt"));
    QCOMPARE(memos(db()), (QStringList{"first", "third"}));
    QCOMPARE(QDir(path("BackUp")).entryList(QDir::Files), QStringList{"a.cbt"});
    // Neither KaloDB101 nor its -wal and -shm companions contain a dot, so the filter catches just
    // leftovers named like KaloDB101.something.
    QCOMPARE(QDir(path("Data")).entryList(QStringList{"KaloDB101*"}, QDir::Files).filter(".").size(), 0);
}

void TstMaintenance::restoreRefusesWhatIsNoCatalog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("another database") << "foreign";
    QTest::newRow("damaged backup") << "damaged";
    QTest::newRow("no such file") << "missing";
}

// Whatever is wrong with the file, the restore must throw a UserError and leave the live catalog
// connected, unchanged and writable. The "missing" kind matches no branch, so no file is written
// for it.
void TstMaintenance::restoreRefusesWhatIsNoCatalog()
{
    QFETCH(QString, kind);
    makeSite();
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('kept', 't')");
    const QString file = path("BackUp/x.cbt");
    QDir().mkpath(path("BackUp"));
    if (kind == "text") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a catalog at all\n");
    } else if (kind == "foreign") {
        // A sound SQLite file without the catalog's tables: being able to open it must not be
        // enough for a restore.
        auto other = Db::openSqlite(file);
        other->exec("CREATE TABLE Foo (a INTEGER)");
    } else if (kind == "damaged") {
        backupDatabase(*m_dm, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Overwrites the middle of a real backup and leaves the SQLite header at its start intact,
        // so looking at the header alone would not reveal the damage.
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\x5a'));
    }
    QVERIFY_THROWS_EXCEPTION(UserError, restoreDatabase(*m_dm, file));
    QCOMPARE(memos(db()), QStringList{"kept"});
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('still works', 't')");
    QCOMPARE(QDir(path("Data")).entryList(QDir::Files | QDir::NoDotAndDotDot).filter("restore").size(), 0);
}

// A second connection stands in for another program. Restore and repair must both refuse while it
// is open, and the restore must work as soon as it closes.
void TstMaintenance::refusedWhileAnotherProgramHoldsTheCatalog()
{
    makeSite();
    backupDatabase(*m_dm, path("BackUp/a.cbt"));
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('now', 't')");
    {
        // The front desk of this machine has the catalog open.
        auto frontDesk = Db::openSqlite(path("Data/KaloDB101"));
        // SQLite touches a file only when it is first needed, so this read makes the second
        // connection really hold the catalog, besides checking that it sees the new memo.
        QCOMPARE(count(*frontDesk, "B_Memo", "mType = 't'"), 1);
        try {
            restoreDatabase(*m_dm, path("BackUp/a.cbt"));
            QFAIL("restore ran under another program");
        } catch (const UserError& e) {
            // The message has to name the cause, that another program is in the way, and not
            // merely report a failure.
            QVERIFY2(e.text().contains(QStringLiteral("另有程序")), qPrintable(e.text()));
        }
        QVERIFY_THROWS_EXCEPTION(UserError, RepairDatabase(*m_dm));
        // Both connections go on working as before.
        frontDesk->exec("INSERT INTO B_Memo (Memo, mType) VALUES ('desk', 't')");
        QCOMPARE(memos(db()), (QStringList{"now", "desk"}));
    }
    // The second connection closed with its scope. The backup was made before any memo was added,
    // so both "now" and "desk" disappear.
    restoreDatabase(*m_dm, path("BackUp/a.cbt"));
    QCOMPARE(count(db(), "B_Memo", "mType = 't'"), 0);
}

// The expected names show that .cbt is added where the typed path has no dot. A dot in the folder
// part counts too, so /p/Back.Up/daily stays as typed, and an empty name stays empty.
void TstMaintenance::backupFileNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain name") << "/p/BackUp/daily" << "/p/BackUp/daily.cbt";
    QTest::newRow("own extension") << "/p/BackUp/daily.bak" << "/p/BackUp/daily.bak";
    QTest::newRow("dot in the folder") << "/p/Back.Up/daily" << "/p/Back.Up/daily";
    QTest::newRow("empty") << "" << "";
}

void TstMaintenance::backupFileNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(backupFileName(typed), written);
}

// Builds a catalog with gaps in its keys, repeated blank card numbers, a stale balance and a user
// without rights, repairs it, and checks that rows and keys came across while the derived values
// were brought up to date.
void TstMaintenance::repairKeepsEveryRow()
{
    makeSite();
    Db* const con = m_dm->DBCon.get();
    addBill(db(), 500, "XF500");
    addBill(db(), 501, "XF501");
    db().exec("INSERT INTO B_ChuPin (Aut_ID, C_ID, C_Name) VALUES (42, '042', '蒸鱼')");
    db().exec("INSERT INTO B_Client (C_ID, C_Name, YMoney) VALUES ('V1', '王', 0)");
    // An older catalog's customers without a card kept an empty text, which may not repeat now.
    db().execStored("DROP INDEX ux_B_Client_CCIP");
    db().exec("INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('V2', '李', ''), ('V3', '张', '')");
    // The entries add up to 100 - 30 = 70 while the customer's YMoney is 0, so a balance of 70
    // afterwards proves it was worked out anew, not copied.
    db().exec("INSERT INTO P_VIPMoney (VIP, CMoney) VALUES ('V1', 100), ('V1', -30)");
    db().exec("INSERT INTO B_User (UserID, UName, RType) VALUES ('clerk', '收银', 2)");
    db().exec("UPDATE D_BID SET LastID = 9 WHERE BillType = 'XFMaster'");
    // Names the catalog lacks, or that are no names at all, never reach a statement.
    m_dm->OEMCon->exec("INSERT INTO UpGradeTable (OrderNum, Name, isDelete) VALUES "
                       "(900, 'NoSuchTable', 0), (901, 'B_Memo; DROP TABLE XFMaster', 1)");
    const QMap<QString, qint64> before = tableCounts(db());
    // Read before the repair, so the comparison below covers the tables listed at its start. The
    // two bogus names drop out there because the counts have no entry for them.
    const QStringList listed = [this] {
        QStringList l;
        for (const Row& r : m_dm->OEMCon->query("SELECT Name FROM UpGradeTable"))
            l << r.text("Name");
        return l;
    }();

    QList<int> steps;
    RepairProgress progress;
    // Records positions only. The check on them allows a repeated step but no step backwards, and
    // needs at least one report.
    progress.overall = [&](int pos, int) { steps << pos; };
    RepairDatabase(*m_dm, progress);

    QCOMPARE(m_dm->DBCon.get(), con);
    QVERIFY(!steps.isEmpty());
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    // The catalog is the template's (its value of an option no repair carries) ...
    QCOMPARE(db().scalar("SELECT Skin FROM S_Option").toInt(), 7);
    // ... holding every row of every copied table, with the same keys.
    const QMap<QString, qint64> after = tableCounts(db());
    for (const QString& t : listed)
        if (before.contains(t)) {
            // The rights refill adds the rows an operator lacked.
            const bool refilled = t == "B_UMRight" || t == "B_GMRight";
            QVERIFY2(refilled ? after.value(t) >= before.value(t) : after.value(t) == before.value(t), qPrintable(t));
        }
    QCOMPARE(db().scalar("SELECT BNo FROM XFMaster WHERE Aut_ID = 501").toString(), QStringLiteral("XF501"));
    QCOMPARE(count(db(), "XFDetail", "XFMasterAut_ID = 500"), 1);
    QCOMPARE(db().scalar("SELECT C_Name FROM B_ChuPin WHERE Aut_ID = 42").toString(), QStringLiteral("蒸鱼"));
    // A new row after the copied keys does not collide with them.
    QVERIFY(db().insert("INSERT INTO XFMaster (BNo) VALUES ('XF9') RETURNING Aut_ID") > 501);
    // Numbering, options, rights and balances.
    QCOMPARE(db().scalar("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'").toInt(), 9);
    QCOMPARE(db().scalar("SELECT CompanyName FROM S_Option").toString(), QStringLiteral("老店"));
    QCOMPARE(db().scalar("SELECT YMoney FROM B_Client WHERE C_ID = 'V1'").toInt(), 70);
    // V2 and V3 had an empty text and V1 was given no card at all. All three must end as NULL,
    // which a unique index lets repeat.
    QCOMPARE(count(db(), "B_Client", "CCIP IS NULL"), 3);
    const qint64 functions = count(db(), "B_Model");
    // The clerk was inserted without any rights rows; the refill must leave one per function.
    QCOMPARE(count(db(), "B_UMRight", "U_ID = (SELECT U_ID FROM B_User WHERE UserID = 'clerk')"), functions);
    QCOMPARE(count(db(), "B_UMRight", "U_ID = 1 AND bBrower = 1 AND bExec = 1 AND bRed = 1"), functions);
    // Shows that the comparison of XFMaster above was 2 against 2 and not two empty tables.
    QCOMPARE(before.value("XFMaster"), 2);
    // Only the catalog itself is left in the data folder.
    QStringList files = QDir(path("Data")).entryList(QDir::Files);
    // SQLite keeps these two companions beside a catalog in write-ahead mode while it is open, so
    // they are no leftovers.
    files.removeIf([](const QString& f) { return f.endsWith("-wal") || f.endsWith("-shm"); });
    QCOMPARE(files, (QStringList{"KaloDB101", "KaloDBSample"}));
}

// A catalog made before voucher numbers and open shifts were unique gets the unique indexes
// from the repair; one that holds a value twice keeps working as it was, and hears every
// repeated value, until they are put right. The repaired catalog lists the voucher print.
void TstMaintenance::repairGivesVoucherNumbersTheirUniqueIndex()
{
    makeSite();
    // Gives 1 when the unique index exists and 0 when it does not.
    const QString unique = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ux_B_Ticket_TID'";
    db().exec("DROP INDEX ux_B_Ticket_TID");
    db().exec("DROP INDEX ux_S_PosClass_PosID");
    db().exec("CREATE INDEX ix_B_Ticket_TID ON B_Ticket (TID)");
    db().exec("DELETE FROM B_MPrint WHERE Tag = 5103");
    db().exec("INSERT INTO B_Ticket (TID, Money) VALUES ('QJ1', 50), ('QJ1', 50), ('QJ2', 20)");
    db().exec("INSERT INTO S_PosClass (PosID, isFinish) VALUES ('10.0.0.7', 0), ('10.0.0.7', 0)");
    try {
        RepairDatabase(*m_dm);
        QFAIL("the repair went through");
    } catch (const UserError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("B_Ticket 的 TID：QJ1（2 行）")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("10.0.0.7（2 行）")), qPrintable(e.text()));
    }
    QCOMPARE(count(db(), "B_Ticket"), 3);
    QCOMPARE(db().scalar(unique).toInt(), 0);

    // Renames the later of the two QJ1 rows, leaving QJ1, QJ3 and QJ2.
    db().exec("UPDATE B_Ticket SET TID = 'QJ3' WHERE Aut_ID = (SELECT MAX(Aut_ID) FROM B_Ticket WHERE TID = 'QJ1')");
    // Closes one of the two shifts. Both rows still share their PosID, so the rule may count only
    // open shifts, or the second repair would fail as well.
    db().exec("UPDATE S_PosClass SET isFinish = 1 WHERE Aut_ID = (SELECT MIN(Aut_ID) FROM S_PosClass)");
    RepairDatabase(*m_dm);
    QCOMPARE(count(db(), "B_Ticket"), 3);
    QCOMPARE(db().scalar(unique).toInt(), 1);
    // Tries the index in use, as finding its name in sqlite_master does not prove that it rejects
    // a repeat.
    QVERIFY_THROWS_EXCEPTION(DbError, db().exec("INSERT INTO B_Ticket (TID) VALUES ('QJ2')"));
    QCOMPARE(count(db(), "B_MPrint", "Tag = 5103 AND FileName = '5103.rmf' AND isDefault = 1"), 1);
}

// A copy that fails partway must name its table, leave no working file behind and keep the old
// catalog connected, with its extra column and its own options.
void TstMaintenance::repairFailureKeepsTheOldCatalog()
{
    makeSite();
    // The old catalog has a column the template lacks: that table's copy fails.
    db().exec("ALTER TABLE B_Memo ADD COLUMN Extra TEXT");
    db().exec("INSERT INTO B_Memo (Memo, mType, Extra) VALUES ('old', 't', 'x')");
    addBill(db(), 7, "XF7");
    try {
        RepairDatabase(*m_dm);
        QFAIL("the repair went through");
    } catch (const UserError& e) {
        QVERIFY2(e.text().startsWith("[B_Memo]"), qPrintable(e.text()));
    }
    QCOMPARE(db().scalar("SELECT Extra FROM B_Memo WHERE mType = 't'").toString(), QStringLiteral("x"));
    // Still the value set by makeSite; 7 would mean that the template's catalog had taken over.
    QCOMPARE(db().scalar("SELECT Skin FROM S_Option").toInt(), 1);
    QCOMPARE(QDir(path("Data")).entryList(QDir::Files).filter("Tmp").size(), 0);
    db().exec("INSERT INTO XFMaster (BNo) VALUES ('XF8')");
    // Another program may open it again at once.
    auto again = Db::openSqlite(path("Data/KaloDB101"));
    // Bill 7 from before the repair and XF8 written after it, both seen through a separate
    // connection.
    QCOMPARE(count(*again, "XFMaster"), 2);
}

void TstMaintenance::networkModeRefuses()
{
    makeSite();
    // An empty file named "net" in the program folder switches to network mode. It is created
    // after makeSite, so the site first connects as a single machine and the calls below must
    // notice the change when they run.
    QFile marker(path("net"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // Returns the text of the UserError, or an empty string if the call went through, which then
    // fails the comparison with the expected message.
    auto refusal = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const UserError& e) {
            return e.text();
        }
        return QString();
    };
    const QString backups = QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行数据备份，恢复操作！");
    const QString others = QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行操作！");
    QCOMPARE(refusal([&] { backupDatabase(*m_dm, path("BackUp/a.cbt")); }), backups);
    QCOMPARE(refusal([&] { restoreDatabase(*m_dm, path("BackUp/a.cbt")); }), backups);
    QCOMPARE(refusal([&] { RepairDatabase(*m_dm); }), others);
    QCOMPARE(refusal([&] { createLearnAccount(*m_dm); }), others);
    // The refusal has to come before anything is written.
    QVERIFY(!QFileInfo::exists(path("BackUp/a.cbt")));
}

void TstMaintenance::listDatabaseTablesRebuildsTheList()
{
    makeSite();
    ListDatabaseTables(*m_dm);
    const Rows rows = m_dm->OEMCon->query("SELECT OrderNum, Name FROM UpGradeTable ORDER BY OrderNum");
    // The driver may also list SQLite's own sqlite_ tables, which do not belong in the rebuilt
    // list, so the pattern drops names with that prefix before counting.
    QCOMPARE(rows.size(), db().handle().tables(QSql::Tables).filter(QRegularExpression("^(?!sqlite_)")).size());
    for (int i = 0; i < rows.size(); ++i) {
        // The numbering runs from 1 without gaps: the first row has 1, the last has the number of
        // rows.
        QCOMPARE(rows[i].integer("OrderNum"), i + 1);
        QVERIFY(db().hasTable(rows[i].text("Name")));
    }
}

// Follows training data both ways: first the live catalog is copied into the training catalog,
// then a prepared set described in Account.ini is restored over the connected one.
void TstMaintenance::trainingAccounts()
{
    makeSite();
    // The training copy: the training catalog becomes the live one.
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('live', 't')");
    createLearnAccount(*m_dm);
    {
        auto sample = Db::openSqlite(path("Data/KaloDBSample"));
        QCOMPARE(memos(*sample), QStringList{"live"});
    }

    // The prepared sets of "Account".
    QCOMPARE(learnAccountSets().size(), 0);
    platform::IniFile ini(path("Account.ini"));
    // Count gives the number of sets, and each set has a section named by its index from 0, so a
    // single set sits in section "0".
    ini.writeInt("Account", "Count", 1);
    ini.writeString("0", "Name", QStringLiteral("中餐"));
    ini.writeString("0", "file", "cn.cbt");
    ini.writeString("0", "image", "img2");
    const QList<LearnAccountSet> sets = learnAccountSets();
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].name, QStringLiteral("中餐"));
    // The set names just "cn.cbt"; the file is looked up in the Learn folder. The backup is taken
    // before "practice" is added, so restoring the set must remove that memo.
    backupDatabase(*m_dm, path("Learn/cn.cbt"));
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('practice', 't')");
    restoreLearnAccount(*m_dm, sets[0]);
    QCOMPARE(memos(db()), QStringList{"live"});
    // Restoring a set also writes its image name into the options; the backup itself was made
    // without it.
    QCOMPARE(db().scalar("SELECT imgFile FROM S_Option").toString(), QStringLiteral("img2"));
    QVERIFY_THROWS_EXCEPTION(UserError, restoreLearnAccount(*m_dm, {"x", "none.cbt", "img"}));

    // Both values are written and read back, so an answer that never changes would fail one of the
    // checks.
    setLearnAccountNotRun(true);
    QVERIFY(LearnAccountNotRun());
    setLearnAccountNotRun(false);
    QVERIFY(!LearnAccountNotRun());
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TstMaintenance)
#include "tst_maintenance.moc"
