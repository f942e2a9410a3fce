/*
 * Checks that a text line such as "exec Name 'a', 1" is split into a name and typed values, and
 * that these reach the C++ routine registered under that name. The parsing tests share one SQLite
 * database and the echo routine, both set up in initTestCase, and compare what comes back with the
 * expected values or the error text. The later tests register routines of their own: one follows
 * arguments into a table of a catalog database, the other covers result rows, name lookup and
 * replacement. Registration takes no database, so a routine stays callable from later tests and
 * with either database.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/Procedures.h"
#include "testsupport/TestCatalog.h"

#include <QTemporaryDir>
#include <QtTest>

using core::Money;

namespace {

// A routine that hands back what it was called with, one row per argument.
core::Rows echo(core::Db&, const QVariantList& args)
{
    // The row count equals the argument count, so a call without arguments yields an empty result.
    core::Rows rows;
    for (const QVariant& a : args)
        rows << core::makeRow({{QStringLiteral("arg"), a}});
    return rows;
}

} // namespace

class TstProcedures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void execLineReachesRoutine_data();
    void execLineReachesRoutine();
    void unreadableOrUnknownCallIsClearError_data();
    void unreadableOrUnknownCallIsClearError();
    void argumentsStayValues_data() { testsupport::engineRows(); }
    void argumentsStayValues();
    void refusalRowReachesCaller();

private:
    // Declared before m_db because members are destroyed in reverse order: the database object
    // goes before the directory that holds its file.
    QTemporaryDir m_dir;
    std::unique_ptr<core::Db> m_db;
};

void TstProcedures::initTestCase()
{
    // A failure here makes QtTest skip the test functions, so none of them runs with a null m_db.
    QVERIFY(m_dir.isValid());
    m_db = core::Db::openSqlite(m_dir.filePath(QStringLiteral("plain.db")));
    core::registerProcedure(QStringLiteral("MP_Echo"), echo);
}

void TstProcedures::execLineReachesRoutine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("text, wide text, number")
        << QStringLiteral("exec MP_Echo 'CG2603050001', N'王五', 1")
        << QVariantList{QStringLiteral("CG2603050001"), QStringLiteral("王五"), 1LL};
    QTest::newRow("name without case, doubled quote")
        << QStringLiteral("EXEC mp_echo 'it''s'") << QVariantList{QStringLiteral("it's")};
    // Gives three arguments: 2.5 must arrive as Money, -3 as an integer despite the space before
    // the comma, and NULL as an invalid variant.
    QTest::newRow("execute, owner, decimal, negative, null, semicolon")
        << QStringLiteral("  execute dbo.MP_Echo 2.5,-3 , NULL ;")
        << QVariantList{QVariant::fromValue(Money::parse(QStringLiteral("2.5"))), -3LL, QVariant()};
    QTest::newRow("no arguments") << QStringLiteral("exec MP_Echo") << QVariantList{};
    // The doubled quote after x stands for one quote and does not end the text, which runs on to
    // the quote before the comma; 0 is then the second argument.
    QTest::newRow("SQL inside a text stays text")
        << QStringLiteral("exec MP_Echo 'x''; DROP TABLE B_User; --', 0")
        << QVariantList{QStringLiteral("x'; DROP TABLE B_User; --"), 0LL};
    QTest::newRow("empty text") << QStringLiteral("exec [MP_Echo] ''") << QVariantList{QString()};
}

void TstProcedures::execLineReachesRoutine()
{
    QFETCH(QString, line);
    QFETCH(QVariantList, expected);
    QVERIFY(core::isExecStatement(line));
    const core::Rows rows = core::execStatement(*m_db, line);
    // Must come before the loop, since a mismatch returns here and keeps expected[i] in range.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QVariant got = rows[i].value(QStringLiteral("arg"));
        const QVariant& want = expected[i];
        // The only check a NULL argument gets: both comparisons below are passed over when the
        // expected value is null, so without this line a 5 in its place would pass.
        QCOMPARE(got.isNull(), want.isNull());
        if (want.metaType() == QMetaType::fromType<Money>())
            QCOMPARE(got.value<Money>(), want.value<Money>());
        else if (!want.isNull())
            QCOMPARE(got, want);
    }
}

void TstProcedures::unreadableOrUnknownCallIsClearError_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mentions");
    // The second column is a fragment the error text must contain, so a refusal whose text lacks
    // it fails the case.
    QTest::newRow("unknown name") << QStringLiteral("exec MP_NoSuchRoutine 0") << QStringLiteral("MP_NoSuchRoutine");
    QTest::newRow("not an exec line") << QStringLiteral("select 1") << QStringLiteral("exec");
    QTest::newRow("no name") << QStringLiteral("exec") << QStringLiteral("exec");
    QTest::newRow("open text") << QStringLiteral("exec MP_Echo 'abc") << QStringLiteral("引号");
    QTest::newRow("missing comma") << QStringLiteral("exec MP_Echo 1 2") << QStringLiteral("逗号");
    QTest::newRow("named argument") << QStringLiteral("exec MP_Echo @BNo = 'x'") << QStringLiteral("参数");
    // Arithmetic is not evaluated: after the first 1 only a comma may lead to more, so this fails
    // like "1 2" above.
    QTest::newRow("expression") << QStringLiteral("exec MP_Echo 1 + 1") << QStringLiteral("逗号");
    QTest::newRow("trailing comma") << QStringLiteral("exec MP_Echo 1,") << QStringLiteral("缺少参数");
    QTest::newRow("amount beyond the range")
        << QStringLiteral("exec MP_Echo 99999999999999999999.5") << QStringLiteral("超出范围");
    // Expands to "0." followed by 132 ones, a tiny amount, so the refusal must concern its form
    // and not its size.
    QTest::newRow("amount with 132 decimals")
        << QStringLiteral("exec MP_Echo 0.%1").arg(QString(132, QLatin1Char('1'))) << QStringLiteral("格式不正确");
}

void TstProcedures::unreadableOrUnknownCallIsClearError()
{
    QFETCH(QString, line);
    QFETCH(QString, mentions);
    try {
        core::execStatement(*m_db, line);
        // Reached only when the call returns without throwing.
        QFAIL("accepted");
    } catch (const core::DbError& e) {
        QVERIFY2(e.text().contains(mentions), qPrintable(e.text()));
    }
    // The direct call skips the parsing of a line, yet an unknown name must raise the same error
    // type.
    QVERIFY_THROWS_EXCEPTION(core::DbError, core::callProcedure(*m_db, QStringLiteral("MP_NoSuchRoutine")));
}

void TstProcedures::argumentsStayValues()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    // A routine that writes its arguments through bound parameters, as the real ones do.
    core::registerProcedure(QStringLiteral("MP_LogTest"), [](core::Db& db, const QVariantList& args) {
        // args.value(i) gives an invalid variant for an argument that was not passed, where
        // indexing would run out of range.
        db.exec(QStringLiteral("INSERT INTO S_Log (BNo, Operator, Tag) VALUES (:bno, :op, :tag)"),
                {{QStringLiteral(":bno"), args.value(0)}, {QStringLiteral(":op"), args.value(1)},
                 {QStringLiteral(":tag"), args.value(2)}});
        return core::Rows{};
    });
    // The text as it should be stored, with one quote where the exec line below has two. Pasted
    // into the INSERT, that quote would end the literal and let the DELETE run.
    const QString hostile = QStringLiteral("X'); DELETE FROM B_User; --");
    const core::Rows rows = core::execStatement(
        cat.db(), QStringLiteral("exec MP_LogTest 'X''); DELETE FROM B_User; --', N'王五', 2"));
    QVERIFY(rows.isEmpty());
    const core::Row logged = cat.db().one(QStringLiteral("SELECT BNo, Operator, Tag FROM S_Log")).value();
    QCOMPARE(logged.text(QStringLiteral("BNo")), hostile);
    QCOMPARE(logged.text(QStringLiteral("Operator")), QStringLiteral("王五"));
    QCOMPARE(logged.integer(QStringLiteral("Tag")), 2);
    // The test adds no user, so the one counted comes with the catalog; 0 would mean the DELETE
    // had run.
    QCOMPARE(cat.db().scalar(QStringLiteral("SELECT COUNT(*) FROM B_User")).toInt(), 1);
}

void TstProcedures::refusalRowReachesCaller()
{
    // Posting routines answer a refusal as one row whose first column is the reason.
    core::registerProcedure(QStringLiteral("MP_Refuse"), [](core::Db&, const QVariantList& args) {
        return core::Rows{core::makeRow({{QStringLiteral("Msg"), QStringLiteral("单据 %1 已审核").arg(args.value(0).toString())},
                                         {QStringLiteral("Code"), 7}})};
    });
    // The lower-case name must find the routine registered as MP_Refuse.
    const core::Rows rows = core::callProcedure(*m_db, QStringLiteral("mp_refuse"), {QStringLiteral("RK1")});
    QCOMPARE(rows.size(), 1);
    // Read by position, so the reason must stay the first column whatever its name.
    QCOMPARE(rows[0].value(0).toString(), QStringLiteral("单据 RK1 已审核"));
    QCOMPARE(rows[0].integer(QStringLiteral("code")), 7);
    QVERIFY(core::hasProcedure(QStringLiteral("MP_REFUSE")));

    // Registering a name again replaces the routine.
    core::registerProcedure(QStringLiteral("MP_Refuse"), [](core::Db&, const QVariantList&) { return core::Rows{}; });
    // The first routine would return one row even without arguments, so an empty result shows that
    // the second one answered.
    QVERIFY(core::callProcedure(*m_db, QStringLiteral("MP_Refuse")).isEmpty());
}

QTEST_GUILESS_MAIN(TstProcedures)
#include "tst_procedures.moc"
