/*
 * Drives the print-template functions against a catalog database, a template folder on disk and
 * the templates kept in the source tree. Most tests start through begin, which builds the catalog
 * and then the folder inside its program directory, and cleanup tears both down, so rows and files
 * left by one data row don't reach the next. Template rows and files are set up independently,
 * which lets a test make them disagree before it calls the code under test. The same executable
 * has a second role: started with the sync argument, main runs one station of the folder race
 * instead of the test suite.
 */
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/PrintTemplates.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"

#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <cstdio>
#include <memory>

using namespace core;

namespace {

constexpr int kTag = 8802;     // a tag no seed uses
// Used both to build the child's arguments and to recognise them in main, so the two sides can't
// drift apart.
const char* const kSyncMode = "--sync-folder";

// The default bytes are only filler: the sync and delete tests depend on a file's name and
// existence, not its content. A failed QVERIFY here is recorded but leaves touch alone, so the
// calling test runs on. QFile closes as it goes out of scope, so the bytes are written out on
// return.
void touch(const QString& path, const QByteArray& bytes = "<kaloReport/>")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Inserts straight into the table rather than through addTemplate, so a test can store names and
// flags of its own choosing, even a path that climbs out of the folder. The title is the file name
// with a prefix, which tells these rows from those the sync creates, whose title is the bare file
// name.
qint64 addRow(Db& db, int tag, const QString& file, bool isDefault = false, bool isSys = false)
{
    return db.insert("INSERT INTO B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) "
                     "VALUES (:t, :f, :title, :d, :s) RETURNING Aut_ID",
                     {{":t", tag}, {":f", file}, {":title", QStringLiteral("格式") + file}, {":d", isDefault ? 1 : 0},
                      {":s", isSys ? 1 : 0}});
}

// Keeps the order of the rows, so comparing the result checks sorting as well as content.
QStringList fileNames(const QList<TemplateRow>& rows)
{
    QStringList out;
    for (const TemplateRow& r : rows)
        out << r.FileName;
    return out;
}

} // namespace

class TstPrintTemplates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, including one that failed or was skipped, so it must
    // cope with fixtures that were never built; reset on an empty pointer does nothing.
    void cleanup();

    void syncRowsWithFolder_data() { testsupport::engineRows(); }
    void syncRowsWithFolder();
    void twoStationsSyncOneFolder_data() { testsupport::engineRows(); }
    void twoStationsSyncOneFolder();
    void addNamesFileAfterRow_data() { testsupport::engineRows(); }
    void addNamesFileAfterRow();
    void deleteRules_data() { testsupport::engineRows(); }
    void deleteRules();
    void defaultChoice_data() { testsupport::engineRows(); }
    void defaultChoice();
    void unsafeFileNames_data();
    void unsafeFileNames();
    void rightsGate_data();
    void rightsGate();
    void printFunctionTree_data() { testsupport::engineRows(); }
    void printFunctionTree();
    void variablesFromOptions();
    void receiptFromStoredBill_data() { testsupport::engineRows(); }
    void receiptFromStoredBill();
    void shippedTemplatesLayOut_data();
    void shippedTemplatesLayOut();

private:
    // The catalog has to come first, because the folder fixture and folder() both take their
    // location from its program directory. Returns false when the template folder can't be
    // created.
    bool begin(const QString& engine);
    Db& db() { return m_cat->db(); }
    // Needs m_cat, so it can be called only after begin has built the catalog.
    QString folder() const { return templateFolder(m_cat->programDir(), kTag); }

    std::unique_ptr<testsupport::TestCatalog> m_cat;
    // Declared after m_cat so that it is also destroyed first, the same order cleanup uses.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
};

bool TstPrintTemplates::begin(const QString& engine)
{
    m_cat = std::make_unique<testsupport::TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    platform::IniFile ini(m_cat->programDir() + "/language.ini");
    // The tests compare the full text of these two refusals, so the wording is written here
    // instead of being left to whatever the language file holds.
    ini.writeString("china", "1069", QStringLiteral("请输入格式名称！"));
    ini.writeString("china", "1070", QStringLiteral("当前正在使用的格式不可以删除！"));
    return QDir().mkpath(folder());
}

void TstPrintTemplates::cleanup()
{
    m_folder.reset();
    m_cat.reset();
}

// A macro and not a function, because QFETCH must declare engine in the test's own scope and a
// failed QVERIFY must return from the test itself, not from a helper.
#define BEGIN()                                                                                       \
    QFETCH(QString, engine);                                                                          \
    KALO_SKIP_UNLESS_ENGINE(engine);                                                          \
    QVERIFY(begin(engine))

void TstPrintTemplates::syncRowsWithFolder()
{
    BEGIN();
    touch(folder() + "/a.rmf");
    touch(folder() + "/copied by hand.rmf");
    QVERIFY(QDir(folder()).mkdir("old"));            // a sub-folder is no template
    touch(folder() + "/odd..name.rmf");              // no row could ever open it
    const qint64 kept = addRow(db(), kTag, "a.rmf", true);
    // The rows are shared: another station's default and system templates stay although
    // this station's folder lacks their files; a plain row whose file is gone goes.
    const qint64 shared = addRow(db(), kTag, "gone.rmf", true);
    const qint64 system = addRow(db(), kTag, "sys.rmf", false, true);
    addRow(db(), kTag, "stale.rmf");
    addRow(db(), kTag, "../../etc/passwd", true);    // never followed, dropped
    // Same file name as a shared row, but plain and under the next tag. A sync that forgot to
    // filter by tag would find no such file in the folder and delete it.
    const qint64 otherTag = addRow(db(), kTag + 1, "gone.rmf");

    syncTemplates(db(), kTag, folder());
    const QList<TemplateRow> rows = templateRows(db(), kTag);
    // Five rows of this tag go in. stale.rmf and the climbing path are dropped, copied by hand.rmf
    // gains a row, and odd..name.rmf and the sub-folder gain none: 5 - 2 + 1 = 4.
    QCOMPARE(fileNames(rows), (QStringList{"a.rmf", "gone.rmf", "sys.rmf", "copied by hand.rmf"}));
    QCOMPARE(rows.at(0).Aut_ID, kept);
    QVERIFY(rows.at(0).isDefault);
    QCOMPARE(rows.at(1).Aut_ID, shared);
    QCOMPARE(rows.at(2).Aut_ID, system);
    QCOMPARE(rows.at(3).FileTitle, QStringLiteral("copied by hand.rmf"));
    QVERIFY(!rows.at(3).isDefault);
    QVERIFY(!rows.at(3).isSys);
    // Other tags keep their rows.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM B_MPrint WHERE Aut_ID = :id", {{":id", otherTag}}).toInt(), 1);

    // A second pass changes nothing; an empty folder leaves only the shared defaults.
    syncTemplates(db(), kTag, folder());
    QCOMPARE(templateRows(db(), kTag).size(), 4);
    // One default and one plain template lose their files. The default row a.rmf must survive that
    // and the plain row must not, which leaves three.
    QVERIFY(QFile::remove(folder() + "/a.rmf"));
    QVERIFY(QFile::remove(folder() + "/copied by hand.rmf"));
    syncTemplates(db(), kTag, folder());
    QCOMPARE(fileNames(templateRows(db(), kTag)), (QStringList{"a.rmf", "gone.rmf", "sys.rmf"}));
}

// Child mode: one station syncing the tag's folder it is given.
static int syncStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // The arguments follow the order in which twoStationsSyncOneFolder lists them: engine,
        // catalog location, folder, start value. The connection is opened before the wait, so the
        // time it takes to connect doesn't pull the stations apart.
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const QString dir = QString::fromLocal8Bit(argv[4]);
        testsupport::waitForRace(QByteArray(argv[5]).toLongLong());
        syncTemplates(*db, kTag, dir);
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        // An exception can't cross the process boundary, so its text goes to stderr and the exit
        // code carries the failure to the parent's tally.
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

void TstPrintTemplates::twoStationsSyncOneFolder()
{
    BEGIN();
    constexpr int kFiles = 40;
    // Names are padded to two digits, t00.rmf to t39.rmf. None has a row yet, so every station
    // finds the same 40 files to add.
    for (int i = 0; i < kFiles; ++i)
        touch(folder() + QStringLiteral("/t%1.rmf").arg(i, 2, 10, QLatin1Char('0')));
    // The start value is computed once and shared by all three argument lists, so the stations
    // wait for the same moment. The 2500 has to cover starting the processes and opening their
    // connections, or a late one would miss the race.
    const QStringList args{QString::fromLatin1(kSyncMode), engine, testsupport::catalogLocation(*m_cat), folder(),
                           QString::number(testsupport::raceStart(2500))};
    const testsupport::StationTally tally = testsupport::runStations({args, args, args});
    QCOMPARE(tally.failed, 0);
    // The two counts work together. If each of the three stations added its own rows, this count
    // would be 120 while the distinct count stayed at 40; a lost file would lower both.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM B_MPrint WHERE Tag = :t", {{":t", kTag}}).toInt(), kFiles);
    QCOMPARE(db().scalar("SELECT COUNT(DISTINCT FileName) FROM B_MPrint WHERE Tag = :t", {{":t", kTag}}).toInt(), kFiles);
}

void TstPrintTemplates::addNamesFileAfterRow()
{
    BEGIN();
    const TemplateRow r = addTemplate(db(), 999, QStringLiteral("大字收款单"));
    // The file name is the tag followed by the row's own id, so id 12 gives 99912.rmf. The id
    // exists only after the insert, hence the name is filled in afterwards, and the row is read
    // back below to prove it was stored and not just returned.
    QCOMPARE(r.FileName, QStringLiteral("999%1.rmf").arg(r.Aut_ID));
    const Rows stored = db().query("SELECT FileName, FileTitle, Tag, isDefault, isSys FROM B_MPrint WHERE Aut_ID = :id",
                                   {{":id", r.Aut_ID}});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().text("FileName"), r.FileName);
    QCOMPARE(stored.first().text("FileTitle"), QStringLiteral("大字收款单"));
    QCOMPARE(stored.first().integer("Tag"), 999);
    QVERIFY(!stored.first().flag("isDefault"));

    // Counted over the whole table, so a refused name that still left a half-made row behind would
    // show up whatever its tag.
    const int before = db().scalar("SELECT COUNT(*) FROM B_MPrint").toInt();
    try {
        // Two blanks, not an empty string: a name of spaces alone must count as missing.
        addTemplate(db(), 999, QStringLiteral("  "));
        QFAIL("an empty name was taken");
    } catch (const UserError& e) {
        QCOMPARE(e.text(), QStringLiteral("请输入格式名称！"));
    }
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM B_MPrint").toInt(), before);
}

void TstPrintTemplates::deleteRules()
{
    BEGIN();
    touch(folder() + "/sys.rmf");
    touch(folder() + "/mine.rmf");
    touch(folder() + "/shown.rmf");
    const qint64 sys = addRow(db(), kTag, "sys.rmf", true, true);
    const qint64 mine = addRow(db(), kTag, "mine.rmf");
    const qint64 shown = addRow(db(), kTag, "shown.rmf");
    const qint64 stale = addRow(db(), kTag, "stale.rmf");

    // The last argument names the template on show. It is another file here, so the refusal comes
    // from the row's own flags; the file must still exist afterwards, which means the check runs
    // before anything is removed from disk.
    QVERIFY_THROWS_EXCEPTION(UserError, deleteTemplate(db(), folder(), sys, "shown.rmf"));
    QVERIFY(QFile::exists(folder() + "/sys.rmf"));
    try {
        deleteTemplate(db(), folder(), shown, "shown.rmf");
        QFAIL("the template on show was deleted");
    } catch (const UserError& e) {
        QCOMPARE(e.text(), QStringLiteral("当前正在使用的格式不可以删除！"));
    }
    QVERIFY(QFile::exists(folder() + "/shown.rmf"));

    deleteTemplate(db(), folder(), mine, "shown.rmf");
    QVERIFY(!QFile::exists(folder() + "/mine.rmf"));
    deleteTemplate(db(), folder(), stale, "shown.rmf");   // its file was already gone
    // The files were checked above; this shows that the rows of mine.rmf and stale.rmf went too,
    // and that neither refused call removed a row.
    QCOMPARE(fileNames(templateRows(db(), kTag)), (QStringList{"sys.rmf", "shown.rmf"}));
}

void TstPrintTemplates::defaultChoice()
{
    BEGIN();
    // With no row for the tag the result is empty, so callers must test it before dereferencing.
    QVERIFY(!defaultTemplateFile(db(), kTag));
    const qint64 a = addRow(db(), kTag, "a.rmf");
    addRow(db(), kTag, "b.rmf", true);
    // Two defaults at once are possible in the table. The choice must still be definite: b.rmf,
    // the earlier of the two.
    addRow(db(), kTag, "c.rmf", true);
    QCOMPARE(*defaultTemplateFile(db(), kTag), QStringLiteral("b.rmf"));
    setTemplateDefault(db(), a, true);
    QCOMPARE(*defaultTemplateFile(db(), kTag), QStringLiteral("a.rmf"));
    // The seeded receipt is the default of its tag.
    QCOMPARE(*defaultTemplateFile(db(), 999), QStringLiteral("999.rmf"));
}

void TstPrintTemplates::unsafeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "99912.rmf" << true;
    QTest::newRow("chinese") << "收款单.rmf" << true;
    QTest::newRow("climbs") << "../999.rmf" << false;
    // Two dots are refused even without a separator. This is the rule that keeps odd..name.rmf
    // from getting a row in the sync test.
    QTest::newRow("dots inside") << "a..b.rmf" << false;
    QTest::newRow("slash") << "sub/999.rmf" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash") << "..\\..\\boot.ini" << false;
    QTest::newRow("empty") << "" << false;
}

void TstPrintTemplates::unsafeFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeTemplateFileName(name), safe);
    // The throwing check and the yes-or-no check must agree on each name; an exception for a good
    // name fails the test.
    if (safe)
        checkTemplateFileName(name);
    else
        QVERIFY_THROWS_EXCEPTION(UserError, checkTemplateFileName(name));
}

void TstPrintTemplates::rightsGate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("callerMask");
    QTest::addColumn<bool>("ownEditRight");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("allowed");
    // The row helper fills in the engine column, so the values streamed here start at callerMask.
    // Bit 64 is the one that editing needs and bit 32 the one that printing needs.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("both masks carry the right") << (2 | 64) << true << false << false << true;
        row("caller mask lacks it") << (2 | 32) << true << false << false << false;
        // 4094 is bits 2 to 2048 all set, so the caller mask allows editing and only the
        // operator's stored right is left to refuse it.
        row("operator lacks it for the tag") << 4094 << false << false << false << false;
        // With a fixed mask the administrator flag decides: the cashier is refused despite holding
        // the stored right, and the administrator in the next row is allowed without it.
        row("fixed mask, cashier") << 4094 << true << false << true << false;
        row("fixed mask, administrator") << 4094 << false << true << true << true;
    });
}

void TstPrintTemplates::rightsGate()
{
    QFETCH(QString, engine);
    QFETCH(int, callerMask);
    QFETCH(bool, ownEditRight);
    QFETCH(bool, admin);
    QFETCH(bool, fixed);
    QFETCH(bool, allowed);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QVERIFY(begin(engine));
    // The right is stored by BID while the gate is asked by tag, so this row is what ties kTag to
    // 88020. The user id 7 below must match the one in the context.
    db().exec("INSERT INTO B_Model (BID, Tag, BMName, isRight, iType, isPrint) VALUES (88020, :t, :n, 1, 0, 1)",
              {{":t", kTag}, {":n", QStringLiteral("测试打印")}});
    db().exec("INSERT INTO B_UMRight (U_ID, BID, bBrower, bPrint, bEditPrint) VALUES (7, 88020, 1, 1, :e)",
              {{":e", ownEditRight ? 1 : 0}});
    RightsContext ctx;
    ctx.U_ID = "7";
    ctx.UName = QStringLiteral("李四");
    ctx.isAdmin = admin;
    QCOMPARE(mayEditTemplates(db(), ctx, kTag, callerMask, fixed ? MaskKind::Fixed : MaskKind::Operator), allowed);
    // Printing depends on the caller mask alone: 66 (2 + 64) gives false, while 34 (2 + 32) and
    // 4094 give true.
    QCOMPARE(mayPrintTemplates(callerMask), (callerMask & 32) != 0);
}

void TstPrintTemplates::printFunctionTree()
{
    BEGIN();
    // The seeded functions are removed so that the tree holds only the rows below and its size can
    // be checked exactly.
    db().exec("DELETE FROM B_Model");
    auto add = [&](int bid, int node, int parent, const char* name, int tag, int print, int type = 0) {
        db().exec("INSERT INTO B_Model (BID, iNode, iParentNode, BMName, Tag, isPrint, iType) "
                  "VALUES (:b, :n, :p, :name, :t, :pr, :ty)",
                  {{":b", bid}, {":n", node}, {":p", parent}, {":name", QString::fromUtf8(name)}, {":t", tag},
                   {":pr", print}, {":ty", type}});
    };
    add(1, 20, 0, "前台", 0, 1);
    // Ids and nodes run in opposite order on purpose: id 2 has node 22 and id 3 has node 21.
    // Sorting by id instead of node would put 3102 first and fail.
    add(2, 22, 20, "点菜收银", 3102, 1);
    add(3, 21, 20, "接待预订", 3101, 1);
    add(4, 23, 20, "不打印", 3103, 0);
    add(5, 30, 99, "挂账管理", 6103, 1);        // its heading does not print: stands at the top
    add(6, 40, 0, "别的程序", 999, 1, 1);
    // Of six rows, the one with isPrint 0 and the one with iType 1 are left out. Two of the other
    // four hang under node 20, and the one whose parent 99 doesn't exist moves to the top, giving
    // two roots.
    const QList<PrintFunction> tree = printFunctions(db(), 0);
    QCOMPARE(tree.size(), 2);
    QCOMPARE(tree.at(0).caption, QStringLiteral("前台"));
    QCOMPARE(tree.at(0).children.size(), 2);
    QCOMPARE(tree.at(0).children.at(0).tag, 3101);   // ordered by node
    QCOMPARE(tree.at(0).children.at(1).tag, 3102);
    QCOMPARE(tree.at(1).tag, 6103);
}

void TstPrintTemplates::variablesFromOptions()
{
    SysOption o;
    o.CompanyName = QStringLiteral("好味小馆");
    o.CompanyBank = QStringLiteral("工商银行");
    o.CompanyRemark = QStringLiteral("备注");
    const auto now = reportVariables(o, VariableSet::PrintAtOnce);
    const auto screen = reportVariables(o, VariableSet::TemplateScreen);
    QCOMPARE(now.value("CompanyName").toString(), QStringLiteral("好味小馆"));
    // The bank is reachable only under its golPub. prefix, while the name and the remark are
    // looked up without one. Templates refer to these exact keys, so renaming one breaks them.
    QCOMPARE(now.value("golPub.CompanyBank").toString(), QStringLiteral("工商银行"));
    QVERIFY(!now.contains("CompanyBank"));
    QCOMPARE(now.value("CompanyRemark").toString(), QStringLiteral("备注"));
    QCOMPARE(now.value("wellcome").toString(), QStringLiteral("使用Quelo，明智选择"));
    QCOMPARE(screen.value("wellcome").toString(), QStringLiteral("欢迎使用Quelo管理者，管理软件专家，因为专注，所以专业！"));
    // Pins the size of the print-at-once set; adding or removing a variable there means changing
    // this number.
    QCOMPARE(now.size(), 12);
}

void TstPrintTemplates::receiptFromStoredBill()
{
    BEGIN();
    const QDateTime opened(QDate(2026, 3, 14), QTime(12, 0));
    const qint64 bill = db().insert(
        "INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, X_Date, XFTotal, disTotal, ServerMoney, Total, GathTotal, "
        "Return, GathName) VALUES ('202603140007', 'A8', 'A8', 4, :d, :xf, 0, 0, :t, 100, :r, :g) RETURNING Aut_ID",
        {{":d", opened}, {":xf", Money::parse("81.5").toVariant()}, {":t", Money::parse("81.5").toVariant()}, {":r", Money::parse("18.5").toVariant()},
         {":g", QStringLiteral("张三")}});
    const auto line = [&](const char* name, const char* amount, const char* price, const char* total) {
        db().exec("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, SPrice, Total) VALUES (:b, :n, :a, :p, :t)",
                  {{":b", bill}, {":n", QString::fromUtf8(name)}, {":a", Money::parse(amount).toVariant()},
                   {":p", Money::parse(price).toVariant()}, {":t", Money::parse(total).toVariant()}});
    };
    line("宫保鸡丁", "2", "28", "56");
    // 10.5 times 2.43 is 25.515, but the stored total is 25.5. The receipt is expected to show
    // 25.50, so it must print the stored figure and not multiply again.
    line("米饭", "10.5", "2.43", "25.5");
    db().exec("INSERT INTO XFPayList (XFMasterAut_ID, PName, YTotal, PTotal) VALUES (:b, :n, 100, 100)",
              {{":b", bill}, {":n", QStringLiteral("现金")}});

    SysOption o;
    o.CompanyName = QStringLiteral("好味小馆");
    PrintData d;
    d.variables = reportVariables(o, VariableSet::PrintAtOnce);
    const Params p{{":b", bill}};
    // The dataset names are the ones the template's fields refer to, so they must match it letter
    // for letter.
    d.addDataset("RMDSQueryMaster", std::make_shared<RowsDataSource>(db().query("SELECT * FROM XFMaster WHERE Aut_ID = :b", p)));
    d.addDataset("RMDSQueryDetail", std::make_shared<RowsDataSource>(
                                        db().query("SELECT * FROM XFDetail WHERE XFMasterAut_ID = :b ORDER BY Aut_ID", p)));
    d.addDataset("RMDSQueryPayList", std::make_shared<RowsDataSource>(
                                         db().query("SELECT * FROM XFPayList WHERE XFMasterAut_ID = :b", p)));
    PrintReport r;
    // The path is built from an environment variable, so the test needs KALO_SOURCE_DIR set to the
    // source tree.
    QVERIFY(loadTemplateFile(qEnvironmentVariable("KALO_SOURCE_DIR") + "/resources/files/rep/999/999.rmf", r));
    DisplayDocument doc;
    // Turns a layout error into a test failure that shows the error's own text.
    try {
        doc = layoutReport(r, d, TextMeasurer(), opened);
    } catch (const Error& e) {
        QFAIL(qPrintable(e.text()));
    }
    // contains compares whole strings, so "2" must be a text item of its own and isn't satisfied
    // by "2.43" or "28.00".
    const QStringList texts = doc.pages.first().texts();
    // Amounts read the same on both engines: quantities exact, money in two places.
    for (const char* t : {"单号:202603140007", "宫保鸡丁", "2", "28.00", "56.00", "米饭", "10.5", "2.43", "25.50", "81.50",
                          "现金", "100.00", "18.50", "开台:03-14 12:00", "收银员:张三", "大写:捌拾壹元伍角整", "使用Quelo，明智选择"})
        QVERIFY2(texts.contains(QString::fromUtf8(t)), qPrintable(QString::fromUtf8(t) + " not in " + texts.join('|')));
}

void TstPrintTemplates::shippedTemplatesLayOut_data()
{
    QTest::addColumn<QString>("path");
    const QString base = qEnvironmentVariable("KALO_SOURCE_DIR") + "/resources/files";
    QDirIterator it(base, {"*.rmf"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList all;
    while (it.hasNext())
        all << it.next();
    // Directory iteration has no fixed order; sorting keeps the data rows in the same sequence on
    // every machine.
    all.sort();
    for (const QString& p : all)
        QTest::newRow(qPrintable(QDir(base).relativeFilePath(p))) << p;
}

// Every shipped template is ours, names only fields and variables that exist in the data
// it is given, and lays out to at least one page.
void TstPrintTemplates::shippedTemplatesLayOut()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const TemplateLoad l = parseTemplate(bytes);
    QVERIFY2(!l.notOurs, qPrintable(l.problem));
    QVERIFY(!l.report.isEmpty());

    QHash<QString, QStringList> fields;
    // Finds dataset and field pairs in the raw template text: RMDSQueryMaster.BNo yields the
    // dataset RMDSQueryMaster with the field BNo. The datasets below are then made up from what
    // the template itself asks for.
    const QRegularExpression ref(QStringLiteral("\\b(RM[A-Za-z]+)\\.(\\w+)"));
    for (auto m = ref.globalMatch(QString::fromUtf8(bytes)); m.hasNext();) {
        const auto hit = m.next();
        // A field may be referred to many times but must become one column.
        if (!fields[hit.captured(1)].contains(hit.captured(2)))
            fields[hit.captured(1)] << hit.captured(2);
    }
    PrintData d;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QVariantList row;
        // The value 12 works both as text and as a number, so it suits fields that are summed or
        // formatted; names containing Date get a real date and time instead. Values are added in
        // the order of the field list, which the data source needs to match them to columns.
        for (const QString& fld : it.value())
            row << (fld.contains("Date") ? QVariant(QDateTime(QDate(2026, 3, 14), QTime(12, 0))) : QVariant(QStringLiteral("12")));
        d.addDataset(it.key(), std::make_shared<ValuesDataSource>(it.value(), QList<QVariantList>{row, row}));
    }
    d.variables = reportVariables(SysOption{}, VariableSet::PrintAtOnce);
    // Names that templates may use but reportVariables doesn't supply here, given any value so
    // that they resolve. The loop below does the same for label1 to label11.
    for (const char* v : {"PrintContent", "FindTime", "gathman", "TotalAmount", "TotalIndex"})
        d.variables.insert(v, QStringLiteral("x"));
    for (int i = 1; i <= 11; ++i)
        d.variables.insert(QStringLiteral("label%1").arg(i), i);
    const DisplayDocument doc = layoutReport(l.report, d, TextMeasurer());
    QVERIFY(!doc.isEmpty());
    QVERIFY(!doc.pages.first().texts().isEmpty());
    const bool roll = l.report.pages.first().isRoll();
    if (roll) {
        // Roll paper has no page breaks, so however many rows are printed the result must stay one
        // page, in one of the two roll widths.
        QCOMPARE(doc.pages.size(), 1);
        QVERIFY(doc.pages.first().width == 58 || doc.pages.first().width == 80);
    }
    // Nothing is placed outside the paper.
    for (const DisplayPage& p : doc.pages)
        for (const DisplayItem& i : p.items)
            QVERIFY2(i.rect.right() <= p.width + 0.01 && i.rect.bottom() <= p.height + 0.01,
                     qPrintable(i.text));
}

int main(int argc, char** argv)
{
    // Must come before the QApplication below, because a station creates its own application
    // object and a process may hold only one. Six arguments are the program, the mode and the four
    // values syncStation reads up to argv[5].
    if (argc >= 6 && qstrcmp(argv[1], kSyncMode) == 0)
        return syncStation(argc, argv);
    QApplication app(argc, argv);
    TstPrintTemplates test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_printtemplates.moc"
