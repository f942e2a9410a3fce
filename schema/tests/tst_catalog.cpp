/*
 * Checks that a newly made catalog has the tables, views, seeds and rules that the programs need,
 * mostly by running SQL against it. Most cases run once per database engine: a data function
 * supplies the engine, the case makes a TestCatalog of its own and then queries or changes it. The
 * width cases instead share one catalog per engine, held in m_shared until the end, and tell their
 * rows apart by a counter. The cases for local files and built templates open SQLite files in
 * temporary folders, and the schema text cases need no database.
 */
#include "schema/Catalog.h"
#include "schema/SchemaModel.h"
#include "schema/Seeds.h"

#include "core/logic/Errors.h"
#include "core/logic/FunctionTable.h"
#include "core/logic/Money.h"
#include "core/logic/PasswordHash.h"
#include "testsupport/TestCatalog.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

using core::Money;
using testsupport::TestCatalog;

namespace {

// Every table the programs use, written out by hand rather than taken from the schema
// source, so a table that the source forgot fails here too.
const char* const kExpectedTables[] = {
    "S_Option", "D_BID", "B_BC", "B_User", "B_UGroup", "B_Model", "B_UMRight", "B_GMRight",
    "B_UMRRight", "B_UGRRight", "B_MPrint", "S_Log", "S_PrintList", "S_CardPwdHistory", "L_FD",
    "dit_Grid", "dit_Base", "RepQuery", "RepQuery1", "RoomColor",
    "B_CRoom", "B_CRoomType", "XFMaster", "XFDetail", "XFDetailTmp", "XFPayList", "XFCardDebit", "XFRoom",
    "XFDTRoom", "XFTicket", "XFlwList", "XFTime", "C_Order", "C_OrderRoom", "C_OrderMenu",
    "C_OrderMan", "tmp_MDRoom", "Y_KFMessage", "C_GuaZhang", "B_Ticket", "S_PosClass",
    "B_XSName", "XFSongCan", "Y_KFClient", "Y_SKDJ",
    "B_XF", "B_XFTime", "disFA", "disFADetail", "B_PayWay", "B_ChuPin", "B_ChuPinType",
    "B_ChuPinBOM", "B_ChuPinJGWay", "B_JGWay", "B_JG", "B_TaoCan", "B_TaoCanBOM", "B_TaoCanType",
    "B_DepartMentChuPin", "B_ChuPinPrint", "B_MRTJ", "B_Memo", "B_BillRemrak", "B_LW",
    "B_DepartMent", "B_Employee", "B_Address", "B_AddressTel", "B_Client", "B_ClientList",
    "B_ClientXY", "B_VType", "B_CLY", "B_CZJ", "P_VIPMoney", "P_VIPMoneyCL", "P_VIPSet",
    "B_ClientRecordRule", "B_ClientRecordRuleDetail", "B_ClientRecordUse", "C_JSCF",
    "C_JSCFDetail",
    "BillMaster", "BillDetail", "B_Store", "B_Vendor", "B_GoodsUnit", "B_VendorType", "B_Area",
    "B_GoodsType", "S_StoreSum", "tmpBOMStore", "S_Bill",
    "RepCenter", "S_Rep", "S_RepFilter", "R_ProSQL", "Rep_Tmp",
};

// The views and the columns the programs read from them.
const std::pair<const char*, const char*> kExpectedViewColumns[] = {
    {"vwm_DisFA", "disFAAut_ID"}, {"vwm_DisFA", "Expr1"}, {"vwm_DisFA", "disCount"},
    {"vwm_DisFA", "B_ChuPinAut_ID"}, {"vwm_DisFA", "isTJ"}, {"vwm_DisFA", "isZJ"},
    {"vwm_StatusRoom", "IType"}, {"vwm_StatusRoom", "CNo"}, {"vwm_StatusRoom", "R_ID"},
    {"vwm_StatusRoom", "DDate"},
    {"vwm_Store_Sum", "B_StoreAut_ID"}, {"vwm_Store_Sum", "B_GoodsTypeAut_ID"},
    {"B_GoodsType", "ID"}, {"B_GoodsType", "TName"}, {"B_GoodsType", "isMertic"}, {"B_GoodsType", "isStore"},
};

// Columns that screens write beyond the reference lists, written out by hand like the
// tables above so that one the source forgot fails here.
const std::pair<const char*, const char*> kExpectedExtraColumns[] = {
    {"B_PayWay", "Remark"}, {"B_Address", "Remark"}, {"B_AddressTel", "Remark"},
    {"disFA", "Remark"}, {"disFADetail", "ID"}, {"disFADetail", "TName"},
    {"B_ChuPinType", "CBOrder"}, {"B_ChuPinType", "isMertic"}, {"B_Area", "ID"},
    {"B_ChuPin", "isSJ"}, {"C_JSCFDetail", "Remark"},
};

// Every function tag the dispatcher opens, and the tags used only for print templates.
const int kFunctionTags[] = {
    1001, 1003, 1004, 1005, 1006, 1007, 1901, 1902, 1903, 2001, 2003, 2004, 2005, 2006, 2007,
    2008, 2101, 2102, 2103, 2104, 2105, 2901, 2902, 2903, 3001, 3002, 3003, 3004, 3005, 3006,
    3101, 3102, 3103, 3104, 3105, 3106, 3107, 3108, 3109, 4001, 4002, 4101, 4102, 4103, 4104,
    4105, 5001, 5003, 5101, 5102, 5103, 6101, 6103, 6104, 6105, 6106, 6107, 6108, 6109, 6110,
    6111, 7101, 7102, 9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008,
    999, 998, 997, 777, 776,
};

// Every kind of document the programs number.
const char* const kNumberedKinds[] = {
    "XFMaster", "XFMasterWF", "KCMaster", "C_Order", "B_Ticket", "C_GuaZhang", "C_JSCF",
    "BillMaster0", "BillMaster1", "BillMaster2", "BillMaster3", "BillMaster4", "BillMaster5",
    "BillMaster6", "BillMaster7", "BillMaster8", "BillMaster10", "BillMaster11",
};

// Turns a list of names into a set in lower case, so a comparison ignores case, order and repeats:
// XFMaster and xfmaster become one entry.
QSet<QString> lowered(const QStringList& names)
{
    QSet<QString> out;
    for (const QString& n : names)
        out.insert(n.toLower());
    return out;
}

// Reads the first value of the result as a 64-bit integer. QVariant::toLongLong gives 0 for a null
// value, so SQL that yields null, such as a SUM over no rows, would read as 0 here.
qint64 count(core::Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toLongLong();
}

} // namespace

// Qt Test runs the private slots as cases in the order declared. For a slot with a partner named
// with _data, it calls the partner first and then runs the slot once per row, so those names must
// match exactly. A new case needs its declaration here, or it will not run.
class TstCatalog : public QObject
{
    Q_OBJECT

private slots:
    // engineRows supplies the engine column that the case reads with QFETCH. The per-engine cases
    // repeat this pairing.
    void catalogHoldsEveryTableAndView_data() { testsupport::engineRows(); }
    void catalogHoldsEveryTableAndView();
    void seedsAreThereOnce_data() { testsupport::engineRows(); }
    void seedsAreThereOnce();
    void functionTableMatchesDispatcher_data() { testsupport::engineRows(); }
    void functionTableMatchesDispatcher();
    void sampleCatalogHasDemoRestaurant_data() { testsupport::engineRows(); }
    void sampleCatalogHasDemoRestaurant();
    void valuesReadBackEqual_data() { testsupport::engineRows(); }
    void valuesReadBackEqual();
    void viewsAnswerFromTheirTables_data() { testsupport::engineRows(); }
    void viewsAnswerFromTheirTables();
    void startupScriptLinesRun_data() { testsupport::engineRows(); }
    void startupScriptLinesRun();
    void existingCatalogIsRefused_data() { testsupport::engineRows(); }
    void existingCatalogIsRefused();
    void upgradeMakesWhatOlderCatalogsLack_data() { testsupport::engineRows(); }
    void upgradeMakesWhatOlderCatalogsLack();
    void localFiles();
    void programFolderFromTheBuild();
    void badSchemaTextNamesItsLine_data();
    void badSchemaTextNamesItsLine();
    void overlongTextIsRefused_data();
    void overlongTextIsRefused();
    // Qt Test calls this once after the last case. Clearing the map destroys the shared catalogs
    // at that point, so references from shared() must not be used afterwards.
    void cleanupTestCase() { m_shared.clear(); }

private:
    // One catalog per engine for the many rows of a table of cases; each row writes rows
    // of its own.
    TestCatalog& shared(const QString& engine)
    {
        // Taken by reference: operator[] adds an empty pointer for an engine seen for the first
        // time, and the assignment below must fill the map's entry, not a copy.
        auto& cat = m_shared[engine];
        if (!cat)
            cat = std::make_unique<TestCatalog>(engine);
        // The map keeps ownership. The reference stays valid for later rows of the same engine,
        // which is what makes the sharing work.
        return *cat;
    }
    // Filled on demand by shared(), so an engine whose rows are skipped gets no catalog.
    std::map<QString, std::unique_ptr<TestCatalog>> m_shared;
    // Counts the rows of overlongTextIsRefused across all engines; each run takes the next number
    // for its marker.
    int m_row = 0;
};

// Compares three things: the lists written by hand, the schema source and the database. The hand
// lists catch a table or column missing from the source, and the comparison of source and database
// catches a difference in how the catalog was made.
void TstCatalog::catalogHoldsEveryTableAndView()
{
    QFETCH(QString, engine);
    // Stands before the catalog is made, so nothing is opened for an engine that is skipped.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();

    // B_GoodsType is read as a table and made as a view over the catalogue's categories.
    const QSet<QString> source = lowered(schema::tableNames() + schema::viewNames());
    // Looks in the source first and the database second, so the failure message tells where the
    // table was lost.
    for (const char* t : kExpectedTables) {
        const QString name = QString::fromLatin1(t);
        QVERIFY2(source.contains(name.toLower()), qPrintable(name + " missing from the schema source"));
        QVERIFY2(db.hasTable(name), qPrintable(name + " missing from the catalog"));
    }
    // Every table of the source, with exactly the source's columns.
    for (const QString& t : schema::tableNames()) {
        QVERIFY2(db.hasTable(t), qPrintable(t));
        // Comparing sets works in both directions: a column missing from the database fails, and
        // so does one that the source does not list. The order of columns is not checked.
        QCOMPARE(lowered(db.columns(t)), lowered(schema::columnsOf(t)));
    }
    // Views are asked through hasTable and hasColumn just as tables are, so both have to answer
    // for views too.
    for (const auto& [view, column] : kExpectedViewColumns) {
        QVERIFY2(db.hasTable(QString::fromLatin1(view)), view);
        QVERIFY2(db.hasColumn(QString::fromLatin1(view), QString::fromLatin1(column)),
                 qPrintable(QStringLiteral("%1.%2").arg(QLatin1String(view), QLatin1String(column))));
    }
    for (const auto& [table, column] : kExpectedExtraColumns)
        QVERIFY2(db.hasColumn(QString::fromLatin1(table), QString::fromLatin1(column)),
                 qPrintable(QStringLiteral("%1.%2").arg(QLatin1String(table), QLatin1String(column))));
    for (const QString& v : schema::viewNames())
        QCOMPARE(lowered(db.columns(v)), lowered(schema::columnsOf(v)));
    // The local files' tables stay out of the business catalog.
    QVERIFY(!db.hasTable(QStringLiteral("DBOEM")));
    QVERIFY(!db.hasTable(QStringLiteral("UpGradeTable")));
}

// What a new catalog's function table says a tag is, and what the dispatcher opens for it,
// are the same: the menu shows a function by its B_Model row and the dispatcher opens it by
// its own entry.
void TstCatalog::functionTableMatchesDispatcher()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();

    // Holds the function rows by tag, so both directions of the comparison can look them up:
    // dispatcher entries against rows, and then menu rows against dispatcher entries.
    QHash<int, core::Row> byTag;
    // Rows without a tag are left out, as there is no dispatcher entry to compare them with.
    for (const core::Row& r : db.query(QStringLiteral("SELECT * FROM B_Model WHERE Tag IS NOT NULL ORDER BY BID"))) {
        const int tag = int(r.integer(QStringLiteral("Tag")));
        // Tested before the insert because QHash::insert replaces an existing entry silently, and
        // a repeated tag would go unnoticed.
        QVERIFY2(!byTag.contains(tag), qPrintable(QString::number(tag)));
        byTag.insert(tag, r);
    }
    QSet<int> dispatched;
    for (const core::FunctionEntry& e : core::functionEntries()) {
        // Collected here for the opposite check below, in which a row shown in the menu must have
        // its tag in this set.
        dispatched.insert(e.tag);
        // Has to come before the lookup with byTag[e.tag], since operator[] on a QHash adds an
        // empty row for a missing key instead of failing.
        QVERIFY2(byTag.contains(e.tag), qPrintable(QString::number(e.tag)));
        const core::Row& r = byTag[e.tag];
        QCOMPARE(r.text(QStringLiteral("BModel")), e.screen);
        QCOMPARE(r.text(QStringLiteral("BMName")), e.caption);
    }
    // Every function a menu offers opens something.
    for (auto it = byTag.cbegin(); it != byTag.cend(); ++it)
        if (it->flag(QStringLiteral("isMenuShow")))
            QVERIFY2(dispatched.contains(it.key()), qPrintable(QString::number(it.key())));
    // The programs the shell functions start are the ones their rows name.
    for (int tag : {core::kTagCalculator, core::kTagReportTool})
        QCOMPARE(core::shellTargetOf(tag, QString(), QString()).value, byTag[tag].text(QStringLiteral("BModel")));
}

// Makes a catalog with the default options, which is a live one, and checks the seeds by exact
// counts, so both a missing and a doubled seed fail. It also follows the keys between seeds, such
// as those from S_Option to its defaults.
void TstCatalog::seedsAreThereOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();

    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_Option")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_UGroup")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_UGroup WHERE R_ID = 1 AND isAd = 1")), 1);

    // The default operator: key 1, an administrator, may use the front desks, password
    // stored only as a hash of the configured value.
    const core::Rows users = db.query(QStringLiteral("SELECT U_ID, UserID, RType, PosRight, P_WD FROM B_User"));
    // Checked before users[0] is read: QCOMPARE leaves the function on a mismatch, so the lines
    // below can rely on one row.
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].integer(QStringLiteral("U_ID")), 1);
    QCOMPARE(users[0].text(QStringLiteral("UserID")), schema::defaultAdminId());
    QCOMPARE(users[0].integer(QStringLiteral("RType")), 1);
    QCOMPARE(users[0].integer(QStringLiteral("PosRight")), 3);
    const QString stored = users[0].text(QStringLiteral("P_WD"));
    // Three steps: the value has the form of a hash, it accepts the configured password, and it
    // refuses another one. Without the last step, a verifier that accepts everything would pass.
    QVERIFY(core::isPasswordHash(stored));
    // The expected password comes from the same settings the programs read, so the case does not
    // depend on one fixed password.
    QVERIFY(core::verifyPassword(stored, schema::CatalogSettings::fromEnvironment().adminPassword));
    QVERIFY(!core::verifyPassword(stored, QStringLiteral("wrong")));

    // One function row per tag; the administrators have every right on every row.
    const qint64 functions = count(db, QStringLiteral("SELECT COUNT(*) FROM B_Model"));
    // Tests for exactly one row: 0 means a forgotten function and 2 an ambiguous tag. The tag is
    // printed because the loop covers many of them.
    for (int tag : kFunctionTags)
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Model WHERE Tag = :t"), {{QStringLiteral(":t"), tag}}) == 1,
                 qPrintable(QString::number(tag)));
    // NULL has its own condition because NULL <> Aut_ID is not true in SQL, and such a row would
    // otherwise not be counted.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Model WHERE BID IS NULL OR BID <> Aut_ID")), 0);
    // There is one operator and one group, so each rights table needs as many rows as B_Model has
    // functions.
    for (const char* table : {"B_UMRight", "B_GMRight"}) {
        const QString t = QString::fromLatin1(table);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), functions);
        // Counts the rows with all eleven rights set. As this equals the total just checked, no
        // row lacks a right. A new right column has to be added to this condition to be covered.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bBrower = 1 AND bAdd = 1 AND bSave = 1 "
                                          "AND bDelete = 1 AND bPrint = 1 AND bEditPrint = 1 AND bExcel = 1 "
                                          "AND bShenHe = 1 AND bRed = 1 AND bStop = 1 AND bExec = 1")
                               .arg(t)),
                 functions);
    }
    // Every menu entry hangs under a heading that exists.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Model c WHERE c.iParentNode <> 0 AND NOT EXISTS "
                                      "(SELECT 1 FROM B_Model p WHERE p.iNode = c.iParentNode AND p.iTitle = 1)")),
             0);

    // Exactly one counter may be in use per kind. With none there would be no number to draw, and
    // with two it would be unclear which one counts.
    for (const char* kind : kNumberedKinds)
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM D_BID WHERE BillType = :k AND isUse = 1"),
                       {{QStringLiteral(":k"), QString::fromLatin1(kind)}})
                     == 1,
                 kind);
    // Looks for P1 to P8 one by one. With the total of 8 after the loop, this rules out further
    // and repeated names.
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM RoomColor WHERE PName = :p AND DColor <> 0"),
                       {{QStringLiteral(":p"), QStringLiteral("P%1").arg(i)}}),
                 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM RoomColor")), 8);

    // The defaults the table board needs before it opens, and the options pointing at them.
    const core::Row opt = db.one(QStringLiteral(
        "SELECT o.moLin, w.X_ID, w.XWay, s.disName, s.discount FROM S_Option o "
        "JOIN B_XF w ON w.Aut_ID = o.XFAut_ID JOIN disFA s ON s.Aut_ID = o.disFAAut_ID")).value();
    // The inner joins drop the options row if either key points at nothing, so getting a row
    // already shows that both defaults resolve.
    QVERIFY(opt.count() > 0);
    QCOMPARE(opt.text(QStringLiteral("X_ID")), QStringLiteral("00"));
    QCOMPARE(opt.text(QStringLiteral("disName")), QStringLiteral("不折扣"));
    // Compared as Money, so the way an engine writes the number, 1 or 1.0000, does not matter.
    QCOMPARE(opt.money(QStringLiteral("discount")), Money::fromInt(1));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_XF")), 1);
    // Just the scheme without a discount is allowed here; the member scheme belongs to the sample.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM disFA")), 1);

    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_PayWay WHERE PName = :n"),
                   {{QStringLiteral(":n"), QStringLiteral("储值卡")}}),
             1);
    // At least one reason per group is enough, so reasons can be added to seedMemos without
    // changing this case.
    for (const char* kind : {"赠送", "退菜", "作废", "折扣"})
        QVERIFY2(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Memo WHERE mType = :k"),
                       {{QStringLiteral(":k"), QString::fromUtf8(kind)}})
                     > 0,
                 kind);
    // The list comes from the program, so a template added to fixedTemplates() is covered here
    // without further work. Each tag needs one row that is both the default and a system one.
    for (const schema::FixedTemplate& t : schema::fixedTemplates())
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_MPrint WHERE Tag = :t AND isDefault = 1 AND isSys = 1"),
                       {{QStringLiteral(":t"), t.tag}}),
                 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM P_VIPSet")), 1);
    // Nothing of the training restaurant in a live catalog.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_ChuPin")), 0);
    // Together with the dish count this keeps seedSampleCatalogue and seedSampleTables out of live
    // catalogs.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom")), 0);
}

// Makes a catalog with the demo data and checks that its rows are linked. The counts go through
// joins where a key matters, so a row with a wrong key is missing from the result and the number
// falls short.
void TstCatalog::sampleCatalogHasDemoRestaurant()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine, TestCatalog::Options{true, true});
    core::Db& db = cat.db();

    // The live seeds are not doubled by the sample.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_Option")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_User")), 1);
    // Counts the kinds of table in use, not the rows of the type table: the four hall tables and
    // two private rooms give 2.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT TAut_ID) FROM B_CRoom")), 2);
    // Compares with the total instead of a fixed number, so tables can be added to the sample. The
    // line above already makes sure that there are some.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE iType = 1")),
             count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom")));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_ChuPinType")), 3);
    // The five hot dishes, three cold ones and four drinks give 12, provided each category key
    // finds its category.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_ChuPin c JOIN B_ChuPinType t "
                                      "ON t.Aut_ID = c.B_ChuPinTypeAut_ID")),
             12);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_TaoCan")), 1);
    // Both keys of a part must resolve, the meal's and the dish's. A part whose code was missing
    // from the dish map would hold 0 and drop out.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_TaoCanBOM b JOIN B_TaoCan t ON t.Aut_ID = b.B_TalCanAut_ID "
                                      "JOIN B_ChuPin c ON c.Aut_ID = b.B_ChuPinAut_ID")),
             3);

    // The waiter's row does not set isManger, so the query finds the manager alone.
    const core::Rows managers = db.query(QStringLiteral("SELECT PWD FROM B_Employee WHERE isManger = 1"));
    QCOMPARE(managers.size(), 1);
    QVERIFY(core::verifyPassword(managers[0].text(QStringLiteral("PWD")),
                                 schema::CatalogSettings::fromEnvironment().managerPassword));

    // A member card whose balance is what its journal adds up to.
    const core::Row member = db.one(QStringLiteral(
        "SELECT c.YMoney, (SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = c.C_ID) AS journal "
        "FROM B_Client c WHERE c.iType = 3 AND c.isCZ = 1")).value();
    QVERIFY(member.count() > 0);
    // Without this, a card and a journal that both read 0 would pass the comparison below.
    QVERIFY(member.money(QStringLiteral("YMoney")) > Money());
    // The seed writes 500 to the card and one journal entry of 500, so both sides read 500.
    QCOMPARE(member.money(QStringLiteral("journal")), member.money(QStringLiteral("YMoney")));
}

// Writes one value of each kind, reads it back and compares, to show that the engines store and
// return the same thing. It also fixes what an unwritten column reads as, which differs between
// kinds.
void TstCatalog::valuesReadBackEqual()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();

    // A time two seconds before midnight shows a lost second, and a shift between time zones would
    // move the date as well.
    const QDateTime opened(QDate(2026, 3, 5), QTime(23, 59, 58));
    // Uses all four decimal places behind a large whole part, so rounding at either end shows.
    const Money big = Money::parse(QStringLiteral("123456789.1234"));
    // The smallest step at four decimals, and negative: if it were rounded to two places, it would
    // become 0.
    const Money tiny = Money::parse(QStringLiteral("-0.0001"));
    const QString name = QStringLiteral("张三丰（包房）");
    QString history;
    // Each piece has eight characters plus the digits of i: ten of 9, ninety of 10 and three
    // hundred of 11 characters make 4290. Log is a memo column, so all of it must come back.
    for (int i = 0; i < 400; ++i)
        history += QStringLiteral(" 改卡号原号:A%1").arg(i);   // far beyond any short column
    // RETURNING hands back the key with the insert itself, so the row can be read by key without
    // searching for it.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, C_Name, X_Date, Total, Pay, isFinish, MNum, Log) "
                       "VALUES (:bno, :name, :at, :total, :pay, :fin, :guests, :log) RETURNING Aut_ID"),
        {{QStringLiteral(":bno"), QStringLiteral("XF2603050001")},
         {QStringLiteral(":name"), name},
         {QStringLiteral(":at"), opened},
         {QStringLiteral(":total"), QVariant::fromValue(big)},
         {QStringLiteral(":pay"), QVariant::fromValue(tiny)},
         {QStringLiteral(":fin"), true},
         {QStringLiteral(":guests"), 12},
         {QStringLiteral(":log"), history}});

    const core::Row r = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"),
                               {{QStringLiteral(":id"), bill}}).value();
    // From here on each field is read through the accessor for its kind, so the accessors'
    // conversions are tested together with the storage.
    QCOMPARE(r.text(QStringLiteral("BNo")), QStringLiteral("XF2603050001"));
    QCOMPARE(r.text(QStringLiteral("C_Name")), name);
    QCOMPARE(r.dateTime(QStringLiteral("X_Date")), opened);
    QCOMPARE(r.money(QStringLiteral("Total")), big);
    QCOMPARE(r.money(QStringLiteral("Pay")), tiny);
    QVERIFY(r.flag(QStringLiteral("isFinish")));
    QCOMPARE(r.integer(QStringLiteral("MNum")), 12);
    QCOMPARE(r.text(QStringLiteral("Log")), history);
    // Columns nobody wrote: flags and amounts read as 0, other values as empty.
    QVERIFY(!r.flag(QStringLiteral("isGD")));
    // An amount nobody wrote must be stored as 0, not null, because in SQL adding null to a number
    // gives null and one empty amount would wipe out a whole sum.
    QVERIFY(!r.isNull(QStringLiteral("YTotal")));
    QCOMPARE(r.money(QStringLiteral("YTotal")), Money());
    // Dates and text stay null when unwritten, so a query can tell a bill that has no payment date
    // yet.
    QVERIFY(r.isNull(QStringLiteral("GathDate")));
    QVERIFY(r.isNull(QStringLiteral("R_ID")));

    // Pictures keep every byte.
    QByteArray picture;
    // 1024 bytes hold each of the 256 byte values four times, including zero, which would end or
    // damage the data if it were handled as text.
    for (int i = 0; i < 1024; ++i)
        picture.append(char(i % 256));
    const qint64 table = db.insert(QStringLiteral("INSERT INTO B_CRoom (R_ID, img) VALUES (:r, :img) RETURNING Aut_ID"),
                                   {{QStringLiteral(":r"), QStringLiteral("A01")}, {QStringLiteral(":img"), picture}});
    const core::Row room = db.one(QStringLiteral("SELECT img, iType FROM B_CRoom WHERE Aut_ID = :id"),
                                  {{QStringLiteral(":id"), table}}).value();
    // Compared as raw bytes, so length and content must both match.
    QCOMPARE(room.value(QStringLiteral("img")).toByteArray(), picture);
    QCOMPARE(room.integer(QStringLiteral("iType")), 1);   // a new table is free

    // The event log's time is filled in by the database when the writer leaves it out.
    const QDateTime before = db.serverNow();
    // Leaves LDate out on purpose so the column's default has to fill it. The time to compare with
    // was taken from the database just before, so a difference between its clock and the test
    // machine's does not matter.
    db.exec(QStringLiteral("INSERT INTO S_Log (Operator, Log) VALUES (:op, :log)"),
            {{QStringLiteral(":op"), QStringLiteral("系统管理员")}, {QStringLiteral(":log"), QStringLiteral("登录")}});
    const QDateTime logged = db.one(QStringLiteral("SELECT LDate FROM S_Log")).value().dateTime(QStringLiteral("LDate"));
    QVERIFY(logged.isValid());
    // Allows five seconds either way, for a slow insert and for rounding to whole seconds.
    QVERIFY(qAbs(before.secsTo(logged)) <= 5);
}

// Uses the sample catalog because the views need dishes, rates and tables to join. Each part
// changes or adds table rows and then reads the view, to show that it answers from the current
// rows.
void TstCatalog::viewsAnswerFromTheirTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine, TestCatalog::Options{true, true});
    core::Db& db = cat.db();

    // Every dish of the sample has exactly one rate in the member scheme: its category's.
    const qint64 scheme = db.scalar(QStringLiteral("SELECT Aut_ID FROM disFA WHERE discount < 1")).toLongLong();
    // The number of view rows equals the number of dishes, 12. With the next check, that no dish
    // occurs twice within a scheme, it follows that each has exactly one.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM vwm_DisFA WHERE disFAAut_ID = :s"), {{QStringLiteral(":s"), scheme}}),
             count(db, QStringLiteral("SELECT COUNT(*) FROM B_ChuPin")));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT Expr1 FROM vwm_DisFA GROUP BY disFAAut_ID, Expr1 "
                                      "HAVING COUNT(*) > 1) d")),
             0);
    // Changes the drinks' rate from 0.9 to 0.75. The scheme's own discount stays at 0.9, so
    // reading 0.75 for the beer proves that the view takes the category's rate.
    db.exec(QStringLiteral("UPDATE disFADetail SET Discount = :d WHERE ID = '03'"),
            {{QStringLiteral(":d"), QVariant::fromValue(Money::parse(QStringLiteral("0.75")))}});
    const core::Row beer = db.one(QStringLiteral("SELECT v.disCount FROM vwm_DisFA v JOIN B_ChuPin c ON c.Aut_ID = v.Expr1 "
                                                 "WHERE v.disFAAut_ID = :s AND c.C_ID = '0301'"),
                                  {{QStringLiteral(":s"), scheme}}).value();
    QCOMPARE(beer.money(QStringLiteral("disCount")), Money::parse(QStringLiteral("0.75")));

    // Reservations: one row per reserved table, with its state; a refund row is none.
    const QDateTime due(QDate(2026, 3, 5), QTime(18, 0));
    // The members up to table are what gets inserted and state is the IType expected back. The
    // array must stay sorted by cno, because the results are compared by position.
    struct Booking { const char* cno; int status; bool arrived; int ioType; const char* table; int state; };
    // Traced through the view: YD1 has status 0 and falls to ELSE, 3; YD2 has status 1, giving 4;
    // YD3 has status 3, giving 6. YD4 also has status 1 but has arrived, and isFinish is tested
    // first, giving 7. YD5 has IOType -1 and is filtered out, so its 0 is not compared.
    const Booking bookings[] = {
        {"YD1", 0, false, 1, "A01", 3}, {"YD2", 1, false, 1, "A02", 4}, {"YD3", 3, false, 1, "A03", 6},
        {"YD4", 1, true, 1, "V01", 7},  {"YD5", 0, false, -1, "V02", 0},
    };
    for (const Booking& b : bookings) {
        // The order's key links it to its table row. Without a row in C_OrderRoom the inner join
        // would leave the booking out of the view.
        const qint64 key = db.insert(
            QStringLiteral("INSERT INTO C_Order (CNo, DDate, Status, isFinish, IOType) VALUES (:c, :d, :s, :f, :io) "
                           "RETURNING Aut_ID"),
            {{QStringLiteral(":c"), QString::fromLatin1(b.cno)}, {QStringLiteral(":d"), due},
             {QStringLiteral(":s"), b.status}, {QStringLiteral(":f"), b.arrived}, {QStringLiteral(":io"), b.ioType}});
        db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID) VALUES (:o, :r)"),
                {{QStringLiteral(":o"), key}, {QStringLiteral(":r"), QString::fromLatin1(b.table)}});
    }
    const core::Rows states = db.query(QStringLiteral("SELECT CNo, R_ID, IType, DDate FROM vwm_StatusRoom ORDER BY CNo"));
    // Five bookings go in and four come out. This also protects the loop below, which reads the
    // rows by index.
    QCOMPARE(states.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // ORDER BY CNo returns YD1 to YD4, the order of the array, so index i means the same
        // booking on both sides.
        QCOMPARE(states[i].text(QStringLiteral("CNo")), QString::fromLatin1(bookings[i].cno));
        QCOMPARE(states[i].text(QStringLiteral("R_ID")), QString::fromLatin1(bookings[i].table));
        QCOMPARE(states[i].integer(QStringLiteral("IType")), bookings[i].state);
        QCOMPARE(states[i].dateTime(QStringLiteral("DDate")), due);
    }

    // Stock on hand by store, with the goods' category.
    const qint64 store = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Store")).toLongLong();
    // The goods in stock are rows of the dish table, so the beer serves as the stock item, and its
    // category is the one the view should report.
    const core::Row beerRow = db.one(QStringLiteral("SELECT Aut_ID, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE C_ID = '0301'")).value();
    db.exec(QStringLiteral("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1) VALUES (:s, :g, :a)"),
            {{QStringLiteral(":s"), store}, {QStringLiteral(":g"), beerRow.integer(QStringLiteral("Aut_ID"))},
             {QStringLiteral(":a"), QVariant::fromValue(Money::parse(QStringLiteral("24.5")))}});
    const core::Row stock = db.one(QStringLiteral("SELECT B_StoreAut_ID, B_GoodsTypeAut_ID, Amount1 FROM vwm_Store_Sum")).value();
    QCOMPARE(stock.integer(QStringLiteral("B_StoreAut_ID")), store);
    // The category was not written to S_StoreSum, so the view must have fetched it through the
    // goods key.
    QCOMPARE(stock.integer(QStringLiteral("B_GoodsTypeAut_ID")), beerRow.integer(QStringLiteral("B_ChuPinTypeAut_ID")));
    QCOMPARE(stock.money(QStringLiteral("Amount1")), Money::parse(QStringLiteral("24.5")));

    // A category is a stock category once goods kept in stock lie in it.
    const QString storeFlag = QStringLiteral("SELECT isStore FROM B_GoodsType WHERE ID = :id");
    // Read before the change to show that the flag starts at 0, as the sample dishes are not kept
    // in stock.
    QCOMPARE(db.scalar(storeFlag, {{QStringLiteral(":id"), QStringLiteral("03")}}).toInt(), 0);
    // One dish is enough to turn its category into a stock category: 03 goes from 0 to 1, while
    // 01, which has no such dish, must stay at 0.
    db.exec(QStringLiteral("UPDATE B_ChuPin SET isStore = 1 WHERE C_ID = '0301'"));
    QCOMPARE(db.scalar(storeFlag, {{QStringLiteral(":id"), QStringLiteral("03")}}).toInt(), 1);
    QCOMPARE(db.scalar(storeFlag, {{QStringLiteral(":id"), QStringLiteral("01")}}).toInt(), 0);
    // The view must give one row per category. A plain join to the dishes would give 12 rows here
    // instead of 3.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_GoodsType")), 3);
}

void TstCatalog::startupScriptLinesRun()
{
    // The exported start-up scripts are plain statements run as they stand; their columns
    // must exist in a new catalog.
    QFETCH(QString, engine);
    // As in the other engine cases, the skip comes before the catalog is made.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();
    // The text is kept exactly as exported, with its mixed case and double spaces, since the
    // statement has to run in that form.
    db.execStored(QStringLiteral("Update B_Model set isMenuShow=0,isRight=1,isToolBar=1,isNav=0  where BID=2"));
    // Shows just that the statement runs, which needs the table and both columns; its effect is
    // not read back.
    db.execStored(QStringLiteral("Update S_Rep set isShow=1  where Aut_ID=1"));
    // Reads the changed row by the same BID. It must exist, which holds because a new catalog
    // gives each function row a BID equal to its Aut_ID.
    const core::Row r = db.one(QStringLiteral("SELECT isMenuShow, isRight, isToolBar, isNav FROM B_Model WHERE BID = 2")).value();
    QCOMPARE(r.integer(QStringLiteral("isMenuShow")), 0);
    QCOMPARE(r.integer(QStringLiteral("isRight")), 1);
    QCOMPARE(r.integer(QStringLiteral("isToolBar")), 1);
    QCOMPARE(r.integer(QStringLiteral("isNav")), 0);
}

// Tries to create a catalog where one already exists. The error alone is not enough, so the counts
// afterwards show that the attempt left the data alone.
void TstCatalog::existingCatalogIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();
    // One bill stands for the data a user would lose.
    db.exec(QStringLiteral("INSERT INTO XFMaster (BNo) VALUES ('XF1')"));
    QVERIFY_THROWS_EXCEPTION(core::Error, schema::createCatalog(db, schema::CatalogKind::Live));
    // The bill is still there, so its table was not made anew; the single options row below shows
    // that the seeds were not written twice.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_Option")), 1);
}

void TstCatalog::localFiles()
{
    // Declared before the databases, so it is destroyed after them and its files are closed by the
    // time the folder is removed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The inner block closes this database at its end, before the second file is made.
        auto temp = core::Db::openSqlite(dir.filePath(QStringLiteral("Temp.db")));
        schema::createTempFile(*temp);
        const core::Rows brand = temp->query(QStringLiteral("SELECT Title, Version FROM DBOEM"));
        QCOMPARE(brand.size(), 1);
        QVERIFY(!brand[0].text(QStringLiteral("Title")).isEmpty());
        // The repair list names tables of the catalog only, each once, in order.
        const core::Rows list = temp->query(QStringLiteral("SELECT OrderNum, Name, isDelete FROM UpGradeTable ORDER BY OrderNum"));
        // A lower limit, so that an empty or much shortened list cannot pass the loop below
        // without being checked.
        QVERIFY(list.size() > 50);
        const QSet<QString> tables = lowered(schema::tableNames());
        QSet<QString> seen;
        for (int i = 0; i < list.size(); ++i) {
            const QString n = list[i].text(QStringLiteral("Name"));
            // Sorted by OrderNum, the numbers must run 1, 2, 3 without a gap or repeat.
            QCOMPARE(list[i].integer(QStringLiteral("OrderNum")), i + 1);
            // Names are folded to lower case on both sides; the set seen below holds them in that
            // form too, so later lookups must use lower case.
            QVERIFY2(tables.contains(n.toLower()), qPrintable(n));
            QVERIFY2(!seen.contains(n.toLower()), qPrintable(n));
            seen.insert(n.toLower());
        }
        // Counters and options are carried over by the repair itself; copying their rows
        // as well would double them.
        QVERIFY(!seen.contains(QStringLiteral("d_bid")));
        QVERIFY(!seen.contains(QStringLiteral("s_option")));
        QVERIFY(seen.contains(QStringLiteral("xfmaster")));
        // Pins both values of the flag: B_User, where a new catalog already has a row, carries 1,
        // and XFMaster, which starts empty, carries 0.
        QCOMPARE(temp->scalar(QStringLiteral("SELECT isDelete FROM UpGradeTable WHERE Name = 'B_User'")).toInt(), 1);
        QCOMPARE(temp->scalar(QStringLiteral("SELECT isDelete FROM UpGradeTable WHERE Name = 'XFMaster'")).toInt(), 0);
        // The list names the table, but the table itself must not be made in this file.
        QVERIFY(!temp->hasTable(QStringLiteral("XFMaster")));
    }
    {
        // Opened as SQLite despite the extension; the name does not decide the format.
        auto dit = core::Db::openSqlite(dir.filePath(QStringLiteral("sysDit.mdb")));
        schema::createDitFile(*dit);
        // The grid table exists in the catalog and in this file, so both must have the same
        // columns.
        QCOMPARE(lowered(dit->columns(QStringLiteral("dit_Grid"))), lowered(schema::columnsOf(QStringLiteral("dit_Grid"))));
        QVERIFY(!dit->hasTable(QStringLiteral("S_Option")));
    }
}

// Looks at files that the build has produced, in the folder named by an environment variable.
// Outside the build there is nothing to look at, so the case is skipped instead of failing.
void TstCatalog::programFolderFromTheBuild()
{
    // The build lays the templates into its program folder; each is a whole catalog.
    const QString bin = qEnvironmentVariable("KALO_BUILD_BIN");
    if (bin.isEmpty())
        QSKIP("not run from the build (KALO_BUILD_BIN unset)");
    const QDir d(bin);
    // dishes is the expected number of dishes: 0 in the live template and 12 in the sample. -1
    // marks a file that is no business catalog, for which the counts are left out.
    const struct { const char* file; const char* table; qint64 dishes; } files[] = {
        {"Template/Template", "XFMaster", 0}, {"Template/Sample", "XFMaster", 12},
        {"tmp/Temp.db", "DBOEM", -1}, {"Report/sysDit.mdb", "dit_Grid", -1},
        {"VAVER.RP", "R_ProSQL", -1}};
    // Receives the copies. Their file names must differ, because QFile::copy does not overwrite an
    // existing file.
    QTemporaryDir work;
    for (const auto& f : files) {
        const QString path = d.filePath(QString::fromLatin1(f.file));
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        // SQLite keeps recent changes in a -wal file until they are merged. If one lay beside the
        // template, copying the main file alone would lose them.
        QVERIFY2(!QFileInfo::exists(path + QStringLiteral("-wal")), qPrintable(path));
        // Opened on a copy, as the programs do, so the build's file stays untouched.
        const QString copy = work.filePath(QFileInfo(path).fileName());
        QVERIFY(QFile::copy(path, copy));
        // Lives for one turn of the loop, so each copy is closed before the next is opened.
        auto db = core::Db::openSqlite(copy);
        QVERIFY2(db->hasTable(QString::fromLatin1(f.table)), f.file);
        // The options and dish tables are counted just in the two catalogs.
        if (f.dishes >= 0) {
            QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM S_Option")), 1);
            QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM B_ChuPin")), f.dishes);
        }
    }
}

// A catalog made before these indexes and templates existed: the upgrade refuses while rows
// repeat what must be unique, naming them, and makes everything once they are put right.
void TstCatalog::upgradeMakesWhatOlderCatalogsLack()
{
    // First takes away three unique indexes and one template, then adds rows that break two of the
    // indexes. The first upgrade must refuse, the second must succeed once the rows are corrected,
    // and the third must find nothing to do.
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::Db& db = cat.db();
    // The indexes have to go first, or the repeated rows below could not be inserted.
    for (const char* ix : {"ux_B_Ticket_TID", "ux_S_PosClass_PosID", "ux_B_MPrint_Tag_FileName"})
        db.execStored(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(ix)));
    db.exec("DELETE FROM B_MPrint WHERE Tag = 5103");
    // QJ1 occurs twice and must be reported, QJ2 once and must not. The two rows without a number
    // are no duplicates, as a unique index lets nulls repeat.
    db.exec("INSERT INTO B_Ticket (TID, Money) VALUES ('QJ1', 50), ('QJ1', 50), ('QJ2', 20), (NULL, 5), (NULL, 5)");
    // The first station has two open shifts and a finished one, and only the open ones clash,
    // since the index covers rows with isFinish = 0. The second station has a single open shift.
    db.exec("INSERT INTO S_PosClass (PosID, U_ID, isFinish) VALUES ('10.0.0.7', 1, 0), ('10.0.0.7', 2, 0), "
            "('10.0.0.7', 3, 1), ('10.0.0.8', 1, 0)");
    // A lambda, so that the count is taken afresh at each call: it is needed before and after the
    // successful upgrade.
    auto printRows = [&] { return count(db, "SELECT COUNT(*) FROM B_MPrint WHERE Tag = 5103 AND isDefault = 1"); };

    try {
        schema::upgradeCatalog(db);
        // Reached if no error was thrown. QFAIL records the failure and leaves the function.
        QFAIL("the upgrade went through");
    } catch (const core::UserError& e) {
        // The message must name the table, the column, the value and how many rows share it, so
        // that the user can find them.
        QVERIFY2(e.text().contains(QStringLiteral("B_Ticket 的 TID：QJ1（2 行）")), qPrintable(e.text()));
        // Two rows, not three: the finished shift of the same station is not counted.
        QVERIFY2(e.text().contains(QStringLiteral("10.0.0.7（2 行）")), qPrintable(e.text()));
        // Values that occur once must stay out of the message, or the user would look for a
        // problem where there is none.
        QVERIFY2(!e.text().contains("QJ2") && !e.text().contains("10.0.0.8"), qPrintable(e.text()));
    }
    QCOMPARE(printRows(), 0);   // nothing changed

    // MAX picks the later of the two QJ1 rows, so one keeps its number and the other becomes QJ3.
    db.exec("UPDATE B_Ticket SET TID = 'QJ3' WHERE Aut_ID = (SELECT MAX(Aut_ID) FROM B_Ticket WHERE TID = 'QJ1')");
    // Finishes the second user's shift, which leaves the first station with one open shift.
    db.exec("UPDATE S_PosClass SET isFinish = 1 WHERE U_ID = 2");
    const QStringList done = schema::upgradeCatalog(db);
    // One entry for each thing made: the three dropped indexes and the deleted template give 4.
    QVERIFY2(done.size() == 4, qPrintable(done.join('|')));
    QCOMPARE(printRows(), 1);
    // Tests the rebuilt index by breaking it. The error is now a DbError from the database, not
    // the upgrade's own message.
    QVERIFY_THROWS_EXCEPTION(core::DbError, db.exec("INSERT INTO B_Ticket (TID) VALUES ('QJ2')"));
    QVERIFY_THROWS_EXCEPTION(core::DbError, db.exec("INSERT INTO S_PosClass (PosID, isFinish) VALUES ('10.0.0.8', 0)"));
    db.exec("INSERT INTO S_PosClass (PosID, isFinish) VALUES ('10.0.0.8', 1)");   // handed-over shifts may repeat
    // The template that the upgrade put back already has this tag and file name, so the pair may
    // not be inserted again.
    QVERIFY_THROWS_EXCEPTION(core::DbError,
                             db.exec("INSERT INTO B_MPrint (Tag, FileName) VALUES (5103, '5103.rmf')"));
    // An upgraded catalog gives an empty list, so the upgrade can be run again without making
    // anything twice.
    QVERIFY(schema::upgradeCatalog(db).isEmpty());
}

// Each row is a small schema text with one mistake and the line on which it must be reported,
// counted from 1.
void TstCatalog::badSchemaTextNamesItsLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::newRow("unknown type") << "table T\n  Aut_ID:key A:float\n" << 2;
    // A and a count as the same column, so names in the schema text are compared without regard to
    // case. The same goes for the tables T and t below.
    QTest::newRow("column twice") << "table T\n  Aut_ID:key A\n  a:int\n" << 3;
    QTest::newRow("two keys") << "table T\n  Aut_ID:key\n  B:key\n" << 3;
    QTest::newRow("no key") << "\ntable T\n  A:int\n" << 2;
    QTest::newRow("index on a missing column") << "table T\n  Aut_ID:key A\nindex T(B)\n" << 3;
    QTest::newRow("index on a missing table") << "table T\n  Aut_ID:key\nunique U(A)\n" << 3;
    QTest::newRow("column outside a table") << "A:int\n" << 1;
    QTest::newRow("table twice") << "table T\n  Aut_ID:key\ntable t\n  Aut_ID:key\n" << 3;
    QTest::newRow("default of the wrong kind") << "table T\n  Aut_ID:key A:int='x'\n" << 2;
    // Reported at the line where the view begins, 3, and not at the end of the text, where the
    // missing end is noticed.
    QTest::newRow("view without end") << "table T\n  Aut_ID:key\nview V\nSELECT 1 AS A\n" << 3;
    QTest::newRow("like an unknown table") << "table T like X\n" << 1;
}

// Runs the parser alone, without a database, and checks the line number in the error.
void TstCatalog::badSchemaTextNamesItsLine()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    try {
        schema::parseSchema(text);
        QFAIL("accepted");
    } catch (const core::Error& e) {
        QVERIFY2(e.text().contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(e.text()));
    }
}

// Combines each engine with seven cases. The cases lie at the width, one above it and far above
// it, and cover three ways of writing a value.
void TstCatalog::overlongTextIsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("how");        // insert, update or insertRow
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("over");           // characters beyond the width
    struct Case { const char* name; const char* table; const char* column; const char* how; const char* ch; int over; };
    // The Chinese rows show that the width counts characters, not bytes: 宫 takes three bytes in
    // UTF-8, so a limit in bytes would refuse it well below the width.
    const Case cases[] = {
        {"at the width", "B_User", "UserID", "insert", "x", 0},
        {"one over", "B_User", "UserID", "insert", "x", 1},
        {"Chinese at the width", "B_CRoom", "R_ID", "insert", "宫", 0},
        {"Chinese one over", "B_CRoom", "R_ID", "insert", "宫", 1},
        {"ten thousand into fifty", "B_CRoom", "TZContent", "insert", "x", 10000},
        {"changed to too long", "B_Memo", "Memo", "update", "备", 1},
        {"inserted by column names", "B_Memo", "mType", "insertRow", "x", 5},
    };
    // The row helper has already filled the engine column, so the values follow from the second
    // column on, in the order of the addColumn calls.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromLatin1(c.table) << QString::fromLatin1(c.column)
                << QString::fromLatin1(c.how) << QString::fromUtf8(c.ch) << c.over;
    });
}

// Writes a text of the column's width plus the given excess and checks the refusal and what the
// table holds afterwards. The catalog is shared between rows, so what this case wrote is found
// through its marker.
void TstCatalog::overlongTextIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, how);
    QFETCH(QString, character);
    QFETCH(int, over);
    core::Db& db = shared(engine).db();
    // The width is read from the schema model, so the case follows along when a column is widened.
    const schema::Column* def = schema::model().table(table)->column(column);
    // Guards the lines below, which use def without a further check and need a column with a
    // width.
    QVERIFY(def && def->type == schema::ColumnType::Text);
    // Repeats one character. For TZContent, which is 255 wide, an excess of 10000 gives 10255
    // characters.
    const QString text = QString(def->width + over, character[0]);
    // A marker of its own per row finds the row this case wrote, if any.
    const QString marker = QStringLiteral("m%1").arg(++m_row);
    // Picks a text column of the table to hold the marker. B_CRoom is the table that falls through
    // to Tel; a new table in the cases needs a suitable column here.
    const QString markerColumn = table == QLatin1String("B_Memo") ? QStringLiteral("Memo")
        : table == QLatin1String("B_User")                        ? QStringLiteral("UName")
                                                                  : QStringLiteral("Tel");
    // If the column under test is the marker column itself, as with Memo, the marker moves to
    // mType, so the two values do not share a column.
    const QString other = column == markerColumn ? QStringLiteral("mType") : markerColumn;
    // Table and column names cannot be bound as parameters. They have to be put into the SQL text,
    // so they go through the checking functions first.
    const QString t = db.checkedTable(table);
    const QString c = db.checkedColumn(table, column);
    const QString o = db.checkedColumn(table, other);

    QString refusal;
    try {
        if (how == QLatin1String("insert")) {
            // The column is named in the SQL and the value is bound, so the width has to be found
            // from the statement's text.
            db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:v, :m)").arg(t, c, o),
                    {{":v", text}, {":m", marker}});
        } else if (how == QLatin1String("update")) {
            // An update needs a row to change, so a short one is inserted first. It remains after
            // the update is refused.
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:m)").arg(t, o), {{":m", marker}});
            db.exec(QStringLiteral("UPDATE %1 SET %2 = :v WHERE %3 = :m").arg(t, c, o), {{":v", text}, {":m", marker}});
        } else {
            // Passes the names as data and leaves the SQL to insertRow, which must apply the same
            // limit.
            db.insertRow(table, {{column, text}, {other, marker}});
        }
    } catch (const core::UserError& e) {
        // Just UserError is caught. If the database itself raised another kind of error, it would
        // leave the case and fail it, as the user would not get the readable message.
        refusal = e.text();
    }
    const core::Rows kept = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :m").arg(c, t, o), {{":m", marker}});
    // At exactly the width the value must be accepted and come back whole, neither refused nor
    // cut.
    if (over == 0) {
        QCOMPARE(refusal, QString());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].text(column), text);
        return;
    }
    // Compares the whole message, which names the column and its width, so a change to its wording
    // has to be made here as well.
    QCOMPARE(refusal, QStringLiteral("%1 内容太长，最多 %2 个字符").arg(column).arg(def->width));
    // The refused update leaves its earlier row and a refused insert may leave none, so the number
    // of rows is not checked, only that nothing too long was stored.
    for (const core::Row& r : kept)
        QVERIFY(r.text(column).size() <= def->width);
}

// Provides main() with a QCoreApplication, which needs no display. The moc file included after it
// is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCatalog)
#include "tst_catalog.moc"
