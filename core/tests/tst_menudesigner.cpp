/*
 * Checks the logic behind the menu designer: which operations apply to a function, moving and
 * deleting functions, exporting scripts, filtering the log and saving edits. Apart from the check
 * of the operation boxes, each test runs once per database engine on a catalog of its own. The
 * script test uses two catalogs: one exports its settings to files, and the other runs those files
 * as a start of the program would. The tests call the logic functions directly, with no window.
 */
#include "core/logic/Errors.h"
#include "core/logic/MenuDesigner.h"
#include "core/logic/StartUp.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"

#include <QFile>
#include <QtTest>

using namespace core;
using testsupport::TestCatalog;

// Qt Test pairs each slot with the one of the same name ending in _data, which here supplies the
// engine names.
class TstMenuDesigner : public QObject
{
    Q_OBJECT
private slots:
    void operationBoxes();
    void functionRows_data() { testsupport::engineRows(); }
    void functionRows();
    void scriptsRunAtTheNextStart_data() { testsupport::engineRows(); }
    void scriptsRunAtTheNextStart();
    void logFilter_data() { testsupport::engineRows(); }
    void logFilter();
    void designerLists_data() { testsupport::engineRows(); }
    void designerLists();
};

void TstMenuDesigner::operationBoxes()
{
    // Every box checked: nothing left out.
    QList<int> all;
    for (const OperationBit& b : operationBits())
        all << b.bit;
    // The stored number holds the operations left out, not those offered, so a full list gives 0.
    QCOMPARE(miRightFromApplying(all), 0);
    all.removeAll(128);
    all.removeAll(256);
    // Removing 128 and 256 from the checked boxes stores their sum, 128 + 256 = 384.
    QCOMPARE(miRightFromApplying(all), 384);
    // With 0 nothing is left out, so 1024 applies; 384 contains 128, so that one does not.
    QVERIFY(operationApplies(0, 1024));
    QVERIFY(!operationApplies(384, 128));
}

void TstMenuDesigner::functionRows()
{
    QFETCH(QString, engine);
    // Stands before the catalog is made, so nothing is set up for an engine that is skipped.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Takes a function below some other node, so that moving it to parent 0 is a real change.
    const auto row = db.one("SELECT BID, iNode FROM B_Model WHERE iParentNode <> 0 ORDER BY BID");
    QVERIFY(row);
    const int bid = int(row->integer("BID")), node = int(row->integer("iNode"));
    moveFunctionNode(db, node, 0);
    QCOMPARE(db.scalar("SELECT iParentNode FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), 0);
    setMiRight(db, bid, 384);
    QCOMPARE(db.scalar("SELECT MiRight FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), 384);
    // Makes sure there are rights rows to lose; otherwise the zero count for B_UMRight after the
    // deletion would prove nothing.
    QVERIFY(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE BID = :b", {{":b", bid}}).toInt() > 0);
    // Deleting a function must also take its rights rows with it, for users and for groups.
    deleteFunction(db, bid);
    for (const char* t : {"B_Model", "B_UMRight", "B_GMRight"})
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BID = :b").arg(t), {{":b", bid}}).toInt(), 0);
}

void TstMenuDesigner::scriptsRunAtTheNextStart()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog designed(engine);
    testsupport::ProgramFolderFixture folder(designed.programDir());
    Db& db = designed.db();
    db.exec("INSERT INTO S_Rep (RName, iTag, isShow) VALUES ('日报', '101', 0), ('月报', '102', 1)");
    // Two functions are read but only the first is exported, so the script must consist of a
    // single statement.
    const Rows first = db.query("SELECT BID FROM B_Model ORDER BY iNode LIMIT 2");
    QCOMPARE(first.size(), 2);
    const int bid = int(first[0].integer("BID"));
    // Sets all four flags to known values, which must appear in the same order in the exported
    // line.
    db.exec("UPDATE B_Model SET isMenuShow = 0, isRight = 1, isToolBar = 1, isNav = 0 WHERE BID = :b", {{":b", bid}});
    // Only the rows the grid shows go into the script.
    exportFunctionScript(db, {bid}, 3);
    exportReportScript(db, 3);
    // The file name is the kind of script followed by the number passed to the export.
    QFile ver(folder.filePath("Template/ver3"));
    QVERIFY(ver.open(QIODevice::ReadOnly));
    // The whole text is compared, including the two blanks before "where"; only the ends are
    // trimmed.
    QCOMPARE(QString::fromUtf8(ver.readAll()).trimmed(),
             QStringLiteral("Update B_Model set isMenuShow=0,isRight=1,isToolBar=1,isNav=0  where BID=%1").arg(bid));

    // Another installation's fresh start runs them.
    TestCatalog fresh(engine);
    // The isShow values are the reverse of those exported, so the checks below pass only if the
    // report script really changed both rows.
    fresh.db().exec("INSERT INTO S_Rep (RName, iTag, isShow) VALUES ('日报', '101', 1), ('月报', '102', 0)");
    // The report keys of the two catalogs agree, as both were made the same way.
    QVERIFY(runStartupScript(fresh.db(), "ver", 3));
    QVERIFY(runStartupScript(fresh.db(), "Rep", 3));
    QCOMPARE(fresh.db().scalar("SELECT isMenuShow FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), 0);
    QCOMPARE(fresh.db().scalar("SELECT isToolBar FROM B_Model WHERE BID = :b", {{":b", bid}}).toInt(), 1);
    QCOMPARE(fresh.db().scalar("SELECT isShow FROM S_Rep WHERE iTag = '101'").toInt(), 0);
    QCOMPARE(fresh.db().scalar("SELECT isShow FROM S_Rep WHERE iTag = '102'").toInt(), 1);
}

void TstMenuDesigner::logFilter()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Adds one log row through bound values; the Log text is the same for each because no filter
    // here looks at it.
    auto add = [&](const char* when, const char* op, const char* frm, const char* type) {
        db.exec("INSERT INTO S_Log (LDate, Operator, FrmName, sType, Log) VALUES (:d, :o, :f, :t, 'x')",
                {{":d", QDateTime::fromString(when, "yyyy-MM-dd HH:mm")}, {":o", op}, {":f", frm}, {":t", type}});
    };
    add("2026-03-01 09:00", "张三", "点菜", "登录");
    add("2026-03-02 10:00", "李四", "结帐", "删除");
    // An operator name that itself contains % and _, used below to tell a literal match from a
    // wildcard.
    add("2026-03-01 12:00", "50%_x", "点菜", "登录");
    QCOMPARE(filterLog(db, {}).size(), 3);
    // The end date counts from its first moment: 10:00 on it is out.
    QCOMPARE(filterLog(db, {QDate(2026, 3, 1), QDate(2026, 3, 2), {}, {}, {}}).size(), 2);
    // Part of the name is enough: "李" finds "李四".
    QCOMPARE(filterLog(db, {{}, {}, "李", {}, {}}).size(), 1);
    // Typed text is a value, wildcards included.
    QCOMPARE(filterLog(db, {{}, {}, "%", {}, {}}).size(), 1);
    // Criteria combine, and the empty ones do not restrict: the two logins at "点菜" match on form
    // and type.
    QCOMPARE(filterLog(db, {{}, {}, {}, "点菜", "登录"}).size(), 2);
    const Rows shown = filterLog(db, {{}, {}, {}, "点菜", {}});
    // Deletes by key the two rows the filter showed; the row of "李四" must remain.
    deleteLogRows(db, {shown[0].integer("Aut_ID"), shown[1].integer("Aut_ID")});
    QCOMPARE(filterLog(db, {}).size(), 1);
}

// The designer's lists narrow to the rights-controlled rows and to a node with its
// children; its saves keep nothing of a batch with a refused row.
void TstMenuDesigner::designerLists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const auto child = db.one("SELECT BID, iNode, iParentNode FROM B_Model WHERE iParentNode <> 0 ORDER BY BID");
    QVERIFY(child);
    const int bid = int(child->integer("BID")), parent = int(child->integer("iParentNode"));
    // Takes the child out of the rights-controlled rows, so the narrowed lists below must lack it.
    db.exec("UPDATE B_Model SET isRight = 0 WHERE BID = :b", {{":b", bid}});
    const int all = db.scalar("SELECT COUNT(*) FROM B_Model").toInt();

    auto bids = [](const Rows& rows) {
        QList<int> out;
        for (const Row& r : rows)
            out << int(r.integer("BID"));
        return out;
    };
    const Rows every = designerFunctionRows(db, false, std::nullopt);
    QCOMPARE(every.size(), all);
    // A row carries as many columns as the designer has fields; the size check above makes first()
    // valid.
    QCOMPARE(every.first().count(), designerFunctionFields().size());
    QVERIFY(!bids(designerFunctionRows(db, true, std::nullopt)).contains(bid));
    const Rows underParent = designerFunctionRows(db, false, parent);
    QVERIFY(bids(underParent).contains(bid));
    for (const Row& r : underParent)
        QVERIFY(r.integer("iNode") == parent || r.integer("iParentNode") == parent);
    // Both restrictions hold together: the child is under this parent but not rights-controlled.
    QVERIFY(!bids(designerFunctionRows(db, true, parent)).contains(bid));
    QCOMPARE(designerTreeRows(db, false).size(), all);
    QCOMPARE(designerTreeRows(db, true).size(), all - db.scalar("SELECT COUNT(*) FROM B_Model WHERE isRight = 0").toInt());

    const Rows two = db.query("SELECT BID, BMName FROM B_Model ORDER BY BID LIMIT 2");
    const int first = int(two[0].integer("BID"));
    QVariantMap renamed{{"BMName", QStringLiteral("改名")}};
    // A name of 101 characters is one the save must refuse.
    QVariantMap tooLong{{"BMName", QString(101, QLatin1Char('x'))}};
    // The valid rename is in the same batch as the refused one, so the old name found afterwards
    // shows that the batch is undone as a whole.
    QVERIFY_THROWS_EXCEPTION(UserError, saveFunctions(db, {{first, renamed}, {int(two[1].integer("BID")), tooLong}}));
    QCOMPARE(db.scalar("SELECT BMName FROM B_Model WHERE BID = :b", {{":b", first}}).toString(), two[0].text("BMName"));
}

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TstMenuDesigner)
#include "tst_menudesigner.moc"
