/*
 * Checks how an operator's rights turn into a bit mask, how a mask is tested, how reports are
 * refused and what reaches the event log. Tests that need a database seed a fresh TestCatalog with
 * plain SQL and compare the returned value or the rows written to S_Log. Message texts come from a
 * language.ini that init writes into the fixture's program folder, so the expected strings are set
 * here and nowhere else. The services are shared by the whole process; init and cleanup reset them
 * around each data row, and a scripted prompter records what would have been shown to the user.
 */
#include "core/logic/EventLog.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/Rights.h"

#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"

#include <QTest>
#include <memory>

using namespace core;

namespace {

constexpr int kTag = 8801;          // a function tag no seed uses
constexpr int kOperator = 77;

// The eleven rights columns in mask order, browse first.
const char* const kColumns[] = {"bBrower", "bAdd",   "bSave",  "bDelete", "bPrint", "bEditPrint",
                                "bExcel",  "bShenHe", "bRed", "bStop",   "bExec"};

// BID links a function to its rights rows and Tag is what callers ask by, so two functions can
// share a tag, as the case with two rows does. isRight 0 takes the function out of rights control.
void addFunction(Db& db, int bid, int tag, bool underControl, const QString& name)
{
    db.exec("INSERT INTO B_Model (BID, Tag, BMName, isRight, iType) VALUES (:bid, :tag, :name, :r, 0)",
            {{":bid", bid}, {":tag", tag}, {":name", name}, {":r", underControl ? 1 : 0}});
}

// `bits`: one '0'/'1' per column of kColumns.
void addRights(Db& db, int uid, int bid, const QString& bits)
{
    QStringList cols{"U_ID", "BID"};
    QStringList marks{":uid", ":bid"};
    Params p{{":uid", uid}, {":bid", bid}};
    // Column, placeholder and value are added in the same pass, so the three lists stay in step.
    // bits needs eleven characters, because at(i) must not go past the end.
    for (int i = 0; i < 11; ++i) {
        cols << QString::fromLatin1(kColumns[i]);
        marks << QStringLiteral(":c%1").arg(i);
        p.append({marks.last(), bits.at(i) == QLatin1Char('1') ? 1 : 0});
    }
    db.exec(QStringLiteral("INSERT INTO B_UMRight (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), p);
}

int logRows(Db& db, const QString& where = QStringLiteral("1=1"), const Params& p = {})
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE ") + where, p).toInt();
}

} // namespace

class TstRights : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getRight_data();
    void getRight();
    void checkRight_data();
    void checkRight();
    void reportRight_data();
    void reportRight();
    void writeLog_data();
    void writeLog();
    void writeLogOff_data() { testsupport::engineRows(); }
    void writeLogOff();
    void powerOfTwo_data();
    void powerOfTwo();

private:
    std::unique_ptr<testsupport::ProgramFolderFixture> m_dir;
    // Held here as well as in services(), so a test can read afterwards what the user would have
    // been shown.
    std::shared_ptr<ScriptedPrompter> m_prompter;
};

void TstRights::init()
{
    m_dir = std::make_unique<testsupport::ProgramFolderFixture>();
    platform::IniFile ini(m_dir->filePath("language.ini"));
    ini.writeString("china", "89001", "操作员【%s】进入");
    ini.writeString("china", "89002", "读取操作权限");
    ini.writeString("china", "1064", "你没有操作此功能的权限！");
    // Writes the action names 100 to 111 as 动作0 to 动作11; action n of WriteLog is expected to find
    // number 101 + n.
    for (int i = 0; i <= 11; ++i)
        ini.writeString("china", QString::number(100 + i), QStringLiteral("动作%1").arg(i));
    m_prompter = std::make_shared<ScriptedPrompter>();
    resetServices();
    services().prompter = m_prompter;
}

// Undoes init in reverse order, so that no service set up for the test outlives the program folder
// it was used with.
void TstRights::cleanup()
{
    resetServices();
    m_dir.reset();
}

void TstRights::getRight_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("setup");     // none | one | two | uncontrolled | unknown | broken
    QTest::addColumn<QString>("bits");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("expected");      // -1: the lookup's error reaches the caller
    QTest::addColumn<bool>("logged");       // the rights lookup's event row "89002"
    QTest::addColumn<bool>("failure");      // the failure was recorded

    const int corvane = int(ProgramKind::Corvane);
    const int mesaro = int(ProgramKind::Mesaro);
    struct Case
    {
        const char* name;
        const char* setup;
        const char* bits;
        bool admin;
        int program;
        int expected;
        bool logged;
        bool failure;
    };
    // Column i of kColumns counts 2 to the power i + 1, so browse, save and print give 2 + 8 + 32
    // = 42 and all eleven give 4094. Without browse the whole mask is 0. The blanket answer 4093
    // holds the bits from 1 to 2048 except browse (2); Mesaro gives 4094 instead. Mesaro also lets
    // a failed lookup through as an error, where Corvane returns 0, or 4093 for an administrator.
    const Case cases[] = {
        {"browse off, rest on", "one", "01111111111", false, corvane, 0, false, false},
        {"browse save print", "one", "10101000000", false, corvane, 2 + 8 + 32, true, false},
        {"all eleven", "one", "11111111111", false, corvane, 4094, true, false},
        {"no row", "none", "", false, corvane, 0, false, false},
        {"no row, administrator", "none", "", true, corvane, 4093, false, false},
        {"two rows", "two", "11111111111", false, corvane, 0, false, false},
        {"two rows, administrator", "two", "11111111111", true, corvane, 4093, false, false},
        {"not under control", "uncontrolled", "11111111111", false, corvane, 4093, false, false},
        {"tag not in the table", "unknown", "", false, corvane, 4093, false, false},
        {"lookup fails", "broken", "", false, corvane, 0, false, true},
        {"lookup fails, administrator", "broken", "", true, corvane, 4093, false, true},
        {"front desk, one row", "one", "10000000001", false, mesaro, 2 + 2048, true, false},
        {"front desk, no row", "none", "", false, mesaro, 0, false, false},
        {"front desk, not under control", "uncontrolled", "", false, mesaro, 4094, false, false},
        {"front desk, administrator", "two", "11111111111", true, mesaro, 4094, false, false},
        {"front desk, lookup fails", "broken", "", false, mesaro, -1, false, false},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases) {
            row(c.name) << c.setup << c.bits << c.admin << c.program << c.expected << c.logged
                << c.failure;
        }
    });
}

void TstRights::getRight()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(QString, bits);
    QFETCH(bool, admin);
    QFETCH(int, program);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    QFETCH(bool, failure);
    KALO_SKIP_UNLESS_ENGINE(engine);

    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    if (setup == "one") {
        addFunction(db, 880100, kTag, true, "测试功能");
        addRights(db, kOperator, 880100, bits);
        addRights(db, kOperator + 1, 880100, "11111111111");   // another operator's row
    } else if (setup == "none") {
        addFunction(db, 880100, kTag, true, "测试功能");
        addRights(db, kOperator + 1, 880100, "11111111111");
    } else if (setup == "two") {
        // Two functions under one tag leave no single answer, so full rights on both still yield 0
        // for an ordinary operator.
        addFunction(db, 880100, kTag, true, "测试功能");
        addFunction(db, 880101, kTag, true, "测试功能二");
        addRights(db, kOperator, 880100, bits);
        addRights(db, kOperator, 880101, bits);
    } else if (setup == "uncontrolled") {
        addFunction(db, 880100, kTag, false, "测试功能");
        // Empty bits mean no rights row at all; addRights could not index them.
        if (!bits.isEmpty())
            addRights(db, kOperator, 880100, bits);
    } else if (setup == "broken") {
        addFunction(db, 880100, kTag, true, "测试功能");
        // B_Model stays intact, so the failure can come only from the rights table.
        db.execStored("DROP TABLE B_UMRight");
    }

    RightsContext ctx;
    ctx.U_ID = QString::number(kOperator);
    ctx.UName = "张三";
    ctx.isAdmin = admin;
    ctx.isLog = true;
    ctx.program = ProgramKind(program);
    QStringList failures;
    ctx.logFailure = [&](const QString& t) { failures << t; };

    if (expected < 0) {
        bool raised = false;
        // The rows with -1 expect the error itself, so they end here without the checks on mask
        // and log.
        try {
            GetRight(db, ctx, kTag);
        } catch (const DbError&) {
            raised = true;
        }
        QVERIFY(raised);
        return;
    }
    QCOMPARE(GetRight(db, ctx, kTag), expected);
    QCOMPARE(failures.size(), failure ? 1 : 0);
    QCOMPARE(logRows(db), logged ? 1 : 0);
    if (logged) {
        const Row r = db.one("SELECT Operator, FrmName, Log, Log1, Tag, sType FROM S_Log").value();
        QCOMPARE(r.text("Operator"), QStringLiteral("张三"));
        QCOMPARE(r.text("FrmName"), QStringLiteral("测试功能"));
        QCOMPARE(r.text("Log"), QStringLiteral("读取操作权限"));
        QCOMPARE(r.integer("Tag"), qint64(kTag));
        QCOMPARE(r.text("sType"), QStringLiteral("动作0"));
    }
    QVERIFY(m_prompter->texts().isEmpty());   // the lookup itself says nothing
}

// 42 is 2 + 8 + 32, so it covers both 8 and 40. Asking for 24 on a mask of 8 fails because 16 is
// missing: a request needs all its bits, not just one of them. 4093 lacks the 2, which is why
// browse is refused and save allowed on it.
void TstRights::checkRight_data()
{
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("expected");
    QTest::newRow("save in 42")                << 8 << 42 << true << true;
    QTest::newRow("several bits, all held")    << 8 + 32 << 42 << true << true;
    QTest::newRow("24 on 8: 16 missing")       << 24 << 8 << true << false;
    QTest::newRow("browse on uncontrolled")    << 2 << 4093 << true << false;
    QTest::newRow("save on uncontrolled")      << 8 << 4093 << true << true;
    QTest::newRow("missing, silent")           << 16 << 8 << false << false;
    QTest::newRow("mask 0")                    << 2 << 0 << true << false;
}

// A refusal has two forms: with show set CheckRight throws a UserError for the screen to present,
// without it the result is just false.
void TstRights::checkRight()
{
    QFETCH(int, bit);
    QFETCH(int, mask);
    QFETCH(bool, show);
    QFETCH(bool, expected);
    if (!expected && show) {
        // A refusal for the screen to show: numbered, worded from the message file.
        try {
            CheckRight(bit, mask, show);
            QFAIL("no refusal");
        } catch (const UserError& e) {
            QCOMPARE(e.messageNumber(), QStringLiteral("1064"));
            QCOMPARE(e.text(), QStringLiteral("你没有操作此功能的权限！"));
        }
    } else {
        QCOMPARE(CheckRight(bit, mask, show), expected);
    }
    QVERIFY(m_prompter->texts().isEmpty());   // logic shows nothing itself
}

// A missing rights row allows the report, unlike a function under control, where a missing row
// gives mask 0. When two reports share a number, one refusal is enough to refuse.
void TstRights::reportRight_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rows");      // per report row sharing the number: "1", "0" or "-" none
    QTest::addColumn<bool>("expected");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("no rights row") << "-" << true;
        row("browse on") << "1" << true;
        row("browse off") << "0" << false;
        row("two reports, one refused") << "10" << false;
    });
}

void TstRights::reportRight()
{
    QFETCH(QString, engine);
    QFETCH(QString, rows);
    QFETCH(bool, expected);
    KALO_SKIP_UNLESS_ENGINE(engine);

    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // A dash still creates the report and the other operator's refusal, and just leaves out this
    // operator's own row.
    for (QChar c : rows) {
        const qint64 rep = db.insert("INSERT INTO S_Rep (iTag, RName) VALUES (:tag, '测试报表') RETURNING Aut_ID",
                                     {{":tag", "501"}});
        // Another operator's refusal never counts.
        db.exec("INSERT INTO B_UMRRight (U_ID, BID, bBrower) VALUES (:uid, :bid, 0)",
                {{":uid", kOperator + 1}, {":bid", rep}});
        if (c != QLatin1Char('-'))
            db.exec("INSERT INTO B_UMRRight (U_ID, BID, bBrower) VALUES (:uid, :bid, :b)",
                    {{":uid", kOperator}, {":bid", rep}, {":b", c == QLatin1Char('1') ? 1 : 0}});
    }
    RightsContext ctx;
    ctx.U_ID = QString::number(kOperator);
    QCOMPARE(ReportRight(db, ctx, "501"), expected);
}

// The actions -1 to 10 reach the twelve texts that init wrote. 11 and -2 would need the numbers
// 112 and 99, which are not in the file, and their log rows get an empty sType.
void TstRights::writeLog_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("sType");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("-1 is 100") << -1 << QStringLiteral("动作0");
        row("0 is 101") << 0 << QStringLiteral("动作1");
        row("10 is 111") << 10 << QStringLiteral("动作11");
        row("11 has none") << 11 << QStringLiteral("");
        row("-2 has none") << -2 << QStringLiteral("");
    });
}

void TstRights::writeLog()
{
    QFETCH(QString, engine);
    QFETCH(int, action);
    QFETCH(QString, sType);
    KALO_SKIP_UNLESS_ENGINE(engine);

    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // The name goes in twice: once as the operator of the log row, once as the argument that
    // replaces %s in message 89001.
    WriteLog(db, {"李四", true}, 1001, action, "附加", "89001", "李四", "系统参数");

    QCOMPARE(logRows(db), 1);
    const Row r = db.one("SELECT Operator, FrmName, Log, Log1, Tag, sType, LDate FROM S_Log").value();
    QCOMPARE(r.text("Operator"), QStringLiteral("李四"));
    QCOMPARE(r.text("FrmName"), QStringLiteral("系统参数"));
    QCOMPARE(r.text("Log"), QStringLiteral("操作员【李四】进入"));
    QCOMPARE(r.text("Log1"), QStringLiteral("附加"));
    QCOMPARE(r.integer("Tag"), qint64(1001));
    // An action without a name has to be stored as an empty string and not as NULL.
    QCOMPARE(r.isNull("sType"), false);
    QCOMPARE(r.text("sType"), sType);
    QVERIFY(r.dateTime("LDate").isValid());   // the column's default
}

// Switching the log off must not change what is computed: the lookup still returns the full 4094
// and just writes nothing.
void TstRights::writeLogOff()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);

    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const int before = logRows(db);
    WriteLog(db, {"李四", false}, 1001, -1, {}, "89001", "李四", "登录系统");

    // Nor does a rights lookup log anything while the option is off.
    addFunction(db, 880100, kTag, true, "测试功能");
    addRights(db, kOperator, 880100, "11111111111");
    RightsContext ctx;
    ctx.U_ID = QString::number(kOperator);
    ctx.isLog = false;
    QCOMPARE(GetRight(db, ctx, kTag), 4094);
    QCOMPARE(logRows(db), before);
}

// Results are limited to what a positive int can hold: 30 gives 1073741824, while 2 to the power
// 31 is one above the largest int. The exponents 31 and -1 give 0, a mask without bits.
void TstRights::powerOfTwo_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("11") << 11 << 2048;
    QTest::newRow("30") << 30 << (1 << 30);
    QTest::newRow("31 does not fit") << 31 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TstRights::powerOfTwo()
{
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(PowerOfTwo(n), expected);
}

QTEST_MAIN(TstRights)
#include "tst_rights.moc"
