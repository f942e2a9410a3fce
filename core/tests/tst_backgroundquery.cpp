/*
 * Runs statements through BackgroundQuery on SQLite and PostgreSQL and checks what comes back,
 * what is refused and what a cancel leaves behind. A test calls start(), lets finish() turn the
 * event loop until the state is no longer Running, and only then looks at the state, the error
 * text and the result. The caller's own connection stays open beside it and serves to check that
 * the table, or the server, is in the state it should be. Statements that count to a billion give
 * the cancel tests something that cannot end by itself in time.
 */
#include "core/logic/BackgroundQuery.h"
#include "testsupport/TestCatalog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace core;

namespace {

constexpr int kLines = 3000;

// The rows are committed before this returns, because the background read has a connection of its
// own and sees nothing uncommitted. Names count from 0, so the first row in Aut_ID order is 菜0.
void addLines(Db& db, int count)
{
    Transaction tx(db);
    for (int i = 0; i < count; ++i)
        db.exec("INSERT INTO XFDetail (C_ID, C_Name, Total) VALUES (:id, :n, :t)",
                {{":id", QStringLiteral("C%1").arg(i)}, {":n", QStringLiteral("菜%1").arg(i)},
                 {":t", QVariant::fromValue(Money::parse("12.5"))}});
    tx.commit();
}

// Counting to a billion takes either engine minutes, before its first row or row by row.
const char* const kLong = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) ";

// True means the query has ended in some way, not that it succeeded, so callers compare the state
// as well. The state is asked first because QSignalSpy::wait() counts only a signal emitted during
// the wait; for a query that had already ended it would sit out the 20 seconds and report a
// failure.
bool finish(BackgroundQuery& q)
{
    QSignalSpy done(&q, &BackgroundQuery::finished);
    return q.state() != BackgroundQuery::Running || done.wait(20000);
}

} // namespace

class TstBackgroundQuery : public QObject
{
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
    void readsWhatIsCommitted_data() { testsupport::engineRows(); }
    void readsWhatIsCommitted();
    void cancelStopsTheStatement_data();
    void cancelStopsTheStatement();
    void serverConnectionIsKeptBetweenReads();
};

void TstBackgroundQuery::statements_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fields");
    QTest::addColumn<QString>("refusal");      // a word of the driver's reason
    struct Case
    {
        const char* name;
        const char* sql;
        BackgroundQuery::State state;
        // A failed statement has to leave both at 0, unlike an empty result, which still has its
        // fields.
        int rows, fields;
        const char* refusal;
    };
    // The refusal words are chosen to fit both engines. PostgreSQL folds the unquoted column name
    // to lower case while SQLite repeats it as written, hence the comparison without case. "read"
    // occurs both in PostgreSQL's "read-only transaction" and in SQLite's "readonly database".
    const Case cases[] = {
        {"every row", "SELECT Aut_ID, C_Name, Total FROM XFDetail ORDER BY Aut_ID", BackgroundQuery::Done, kLines, 3, ""},
        {"an empty result keeps its fields", "SELECT Aut_ID, C_Name FROM XFDetail WHERE 1 = 0", BackgroundQuery::Done,
         0, 2, ""},
        {"a refused statement", "SELECT NoSuchColumn FROM XFDetail", BackgroundQuery::Failed, 0, 0, "nosuchcolumn"},
        {"no write gets through", "UPDATE XFDetail SET C_Name = 'x'", BackgroundQuery::Failed, 0, 0, "read"},
        {"nor a write that answers rows", "DELETE FROM XFDetail RETURNING Aut_ID", BackgroundQuery::Failed, 0, 0, "read"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString::fromLatin1(c.sql) << int(c.state) << c.rows << c.fields
                << QString::fromLatin1(c.refusal);
    });
}

void TstBackgroundQuery::statements()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, sql);
    QFETCH(int, state);
    QFETCH(int, rows);
    QFETCH(int, fields);
    QFETCH(QString, refusal);
    testsupport::TestCatalog cat(engine);
    addLines(cat.db(), kLines);

    BackgroundQuery q(cat.db());
    q.start(sql);
    // The state must be Running as soon as start() returns. If it were set later, finish() would
    // take the query for one that has ended and the checks below would read too early.
    QVERIFY(q.isRunning());
    QVERIFY(finish(q));
    QCOMPARE(int(q.state()), state);
    const GridRows got = q.takeResult();
    QCOMPARE(got.rows, rows);
    QCOMPARE(got.fields.size(), fields);
    // Cells lie in one flat list, row after row: 3000 rows of 3 fields make 9000 cells, and a
    // refused statement makes none.
    QCOMPARE(got.cells.size(), qsizetype(rows) * fields);
    QVERIFY2(refusal.isEmpty() ? q.errorText().isEmpty() : q.errorText().contains(refusal, Qt::CaseInsensitive),
             qPrintable(q.errorText()));
    if (rows > 0) {
        // Index 1 is the second field of the first row, C_Name; the last cell is the Total of the
        // last row. Together they show that neither end of the result was lost or shifted.
        QCOMPARE(got.cells.at(1).toString(), QStringLiteral("菜0"));
        QCOMPARE(Money::fromVariant(got.cells.last()), Money::parse("12.5"));
    }
    // Asked over the caller's connection after the read has ended: the UPDATE must not have
    // renamed a line and the DELETE must not have removed one, whatever the error text said.
    QCOMPARE(cat.db().scalar("SELECT COUNT(*) FROM XFDetail WHERE C_Name = 'x'").toInt(), 0);
    QCOMPARE(cat.db().scalar("SELECT COUNT(*) FROM XFDetail").toInt(), kLines);
}

// The second connection sees the committed rows, not the caller's open transaction, and
// is not held up by it.
void TstBackgroundQuery::readsWhatIsCommitted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    addLines(cat.db(), 10);
    // Left open until the test returns. The insert below makes an eleventh row that only this
    // connection can see, so the read must count 10; if the open transaction held it up, finish()
    // would time out instead.
    Transaction tx(cat.db());
    cat.db().exec("INSERT INTO XFDetail (C_ID, C_Name) VALUES ('N', 'open')");
    BackgroundQuery q(cat.db());
    q.start("SELECT COUNT(*) FROM XFDetail");
    QVERIFY(finish(q));
    QCOMPARE(q.state(), BackgroundQuery::Done);
    QCOMPARE(q.takeResult().cells.value(0).toInt(), 10);
}

void TstBackgroundQuery::cancelStopsTheStatement_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("destroy");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // COUNT(*) has no row to give until the whole recursion is done, so the cancel has to
        // reach into the running statement. The next case delivers rows all along and is stopped
        // between or during them.
        row("inside the database") << QString::fromLatin1(kLong) + "SELECT COUNT(*) FROM n" << false;
        row("while rows come in") << QString::fromLatin1(kLong) + "SELECT i FROM n" << false;
        row("the owner goes away") << QString::fromLatin1(kLong) + "SELECT COUNT(*) FROM n" << true;
    });
}

void TstBackgroundQuery::cancelStopsTheStatement()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, sql);
    QFETCH(bool, destroy);
    testsupport::TestCatalog cat(engine);

    auto q = std::make_unique<BackgroundQuery>(cat.db());
    // Connected before start(), so that the signal cannot be emitted before anyone listens.
    QSignalSpy started(q.get(), &BackgroundQuery::started);
    q->start(sql);
    QVERIFY(started.wait(20000));
    QTest::qWait(300);                      // the statement is at work in the database
    QVERIFY(q->isRunning());
    if (destroy) {
        q.reset();                          // cancels and waits
    } else {
        q->cancel();
        QVERIFY(finish(*q));
        QCOMPARE(q->state(), BackgroundQuery::Cancelled);
        QVERIFY(q->errorText().isEmpty());
        // A cancel is not an error and leaves no partial result, even when rows had already come
        // in.
        QCOMPARE(q->takeResult().rows, 0);
    }
    // The pattern is anchored at the start, so this check, which itself begins with SELECT, does
    // not count itself. The state is tested too because pg_stat_activity goes on showing the last
    // statement of an idle session. The server needs a moment to stop, hence the retries for up to
    // 10 seconds.
    if (engine == "postgres") {
        // Nothing of it is left running on the server.
        QTRY_COMPARE_WITH_TIMEOUT(cat.db().scalar("SELECT COUNT(*) FROM pg_stat_activity "
                                                  "WHERE query LIKE 'WITH RECURSIVE n(i)%' AND state = 'active'").toInt(),
                                  0, 10000);
    }

    // The same object reads again after a cancel.
    if (q) {
        q->start("SELECT 1");
        QVERIFY(finish(*q));
        QCOMPARE(q->state(), BackgroundQuery::Done);
        QCOMPARE(q->takeResult().rows, 1);
    }
}

// A read that ends well leaves its server connection to the next query object; one the
// server has dropped meanwhile is replaced, and a cancelled read's connection is not kept.
void TstBackgroundQuery::serverConnectionIsKeptBetweenReads()
{
    KALO_SKIP_UNLESS_ENGINE(QStringLiteral("postgres"));
    testsupport::TestCatalog cat(QStringLiteral("postgres"));
    // Tells which server process answered a read. Every call makes a new query object, so the same
    // pid twice means that the connection outlived the object that used it. A read that does not
    // end well gives -1, which no process has.
    const auto backend = [&] {
        BackgroundQuery q(cat.db());
        q.start("SELECT pg_backend_pid()");
        if (!finish(q) || q.state() != BackgroundQuery::Done)
            return qint64(-1);
        return q.takeResult().cells.value(0).toLongLong();
    };
    const qint64 first = backend();
    QVERIFY(first > 0);
    QCOMPARE(backend(), first);

    // pg_terminate_backend() only sends the signal, so the pid has to be gone from
    // pg_stat_activity before the next read; otherwise that read could still meet the old process.
    cat.db().scalar("SELECT pg_terminate_backend(:pid)", {{":pid", first}});
    QTRY_COMPARE_WITH_TIMEOUT(cat.db().scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :pid", {{":pid", first}}).toInt(),
                              0, 10000);
    // The kept connection is dead by now, yet this one read must succeed without a second try: a
    // failure would come back as -1.
    const qint64 second = backend();
    QVERIFY(second > 0 && second != first);
    QCOMPARE(backend(), second);

    {
        // The scope ends the query object before the next read. If its connection had been kept
        // after the cancel, the third pid would equal the second.
        BackgroundQuery q(cat.db());
        QSignalSpy started(&q, &BackgroundQuery::started);
        q.start(QString::fromLatin1(kLong) + "SELECT COUNT(*) FROM n");
        QVERIFY(started.wait(20000));
        q.cancel();
        QVERIFY(finish(q));
        QCOMPARE(q.state(), BackgroundQuery::Cancelled);
    }
    const qint64 third = backend();
    QVERIFY(third > 0 && third != second);
}

// The signals need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstBackgroundQuery)
#include "tst_backgroundquery.moc"
