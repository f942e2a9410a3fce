/*
 * Tests how vouchers in B_Ticket are numbered, made in batches, edited as a list, filtered, sorted
 * and issued. The tests that take an engine build a fresh TestCatalog, seed it with plain inserts,
 * call the voucher functions and then read the table back with SQL, so a refusal is judged by what
 * was left in the table as well as by its message. Filters and sorting work on a list in memory
 * without a catalog. The program has a second role: started with the batch-station arguments it
 * makes one batch and reports the outcome as its exit code, which is how two processes race each
 * other.
 */
#include "core/logic/Errors.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"
#include "tableservice/logic/Vouchers.h"

#include <QCoreApplication>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

// Amounts are written as decimal text, so a value such as 88.8 is parsed directly and does not
// pass through a double.
Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
// A fixed day keeps the expected dates independent of the clock.
const QDate kToday(2026, 3, 5);

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// Inserts straight into the table, past the voucher functions, so a test can set up used or void
// vouchers and can also provoke the catalog's own refusal. The voucher runs from kToday for 30
// days, is not issued, and has the title 代金券, which later checks rely on. Returns the new Aut_ID.
qint64 addTicket(Db& db, const QString& tid, const char* money = "50", bool used = false, bool over = false)
{
    return db.insert(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver, isFH) "
                                    "VALUES (:t, '代金券', :m, :b, :e, :u, :o, 0) RETURNING Aut_ID"),
                     {{":t", tid}, {":m", QVariant::fromValue(m(money))}, {":b", kToday.startOfDay()},
                      {":e", kToday.addDays(30).startOfDay()}, {":u", used ? 1 : 0}, {":o", over ? 1 : 0}});
}

// The message number of a refusal, or its text when it has none.
template <typename F>
QString refusalOf(F&& f)
{
    // Only a UserError is turned into text; an exception of an unrelated type passes through and
    // fails the test. An empty result stands for a call that was not refused.
    try {
        f();
    } catch (const core::UserError& e) {
        return e.messageNumber().isEmpty() ? e.text() : e.messageNumber();
    }
    return {};
}

// From and to stay texts because their width counts: "010" leads to three-digit numbers where "10"
// leads to two. The value is text as well, so that batchRefusals can put in something that is not
// a number.
TicketBatch batchOf(const char* prefix, const char* from, const char* to, const char* value = "100")
{
    TicketBatch b;
    b.prefix = QString::fromLatin1(prefix);
    b.from = QString::fromLatin1(from);
    b.to = QString::fromLatin1(to);
    b.value = QString::fromLatin1(value);
    b.title = QStringLiteral("开业酬宾");
    b.remark = QStringLiteral("三月");
    b.begin = kToday;
    b.end = kToday.addDays(30);
    return b;
}

// A station that makes one batch at the start of the race.
constexpr char kBatchMode[] = "--batch-station";

// Runs one station of the race. The arguments from argv[2] on are the engine, the catalog's
// location, the start moment, and the first and last number of the batch; main makes sure they are
// there.
int batchStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    try {
        // The catalog is opened before the wait, so the time spent connecting does not give one
        // station a lead.
        auto db = testsupport::openCatalogAt(engine, where);
        testsupport::waitForRace(startAt);
        // The inner try covers only the making of the batch, so a refusal there is told apart from
        // trouble with opening or with the database, which ends in the outer catch as a failure.
        try {
            createTicketBatch(*db, batchOf("R", argv[5], argv[6]));
            return testsupport::StationWon;
        } catch (const core::UserError&) {
            return testsupport::StationRefused;
        }
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Qt Test runs the slot named like a test with _data added first and then the test once for each
// row it made. The tests whose _data calls engineRows therefore run once per engine; sorting has
// no such slot and runs once.
class TstVouchers : public QObject
{
    Q_OBJECT
private slots:
    void batchNumbers_data();
    void batchNumbers();
    void batchRefusals_data();
    void batchRefusals();
    void batchWritesRows_data() { testsupport::engineRows(); }
    void batchWritesRows();
    void batchWithClashRefusedWhole_data() { testsupport::engineRows(); }
    void batchWithClashRefusedWhole();
    void overlappingBatchesOfTwoStations_data() { testsupport::engineRows(); }
    void overlappingBatchesOfTwoStations();
    void numbersUniqueInCatalog_data() { testsupport::engineRows(); }
    void numbersUniqueInCatalog();
    void singleAddNumbered_data() { testsupport::engineRows(); }
    void singleAddNumbered();
    void listSavesPendingChanges_data() { testsupport::engineRows(); }
    void listSavesPendingChanges();
    void listRefusesRepeatedOrEmptyNumber_data() { testsupport::engineRows(); }
    void listRefusesRepeatedOrEmptyNumber();
    void editKeepsUseByCheckout_data() { testsupport::engineRows(); }
    void editKeepsUseByCheckout();
    void filters_data();
    void filters();
    void sorting();
    void scopes_data() { testsupport::engineRows(); }
    void scopes();
    void issue_data() { testsupport::engineRows(); }
    void issue();
};

void TstVouchers::batchNumbers_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Only the ends are listed, and the size guards the middle: A with 8 to 120 gives A008 to
    // A120, which is 120 - 8 + 1 = 113 numbers. The digits of the number are padded to the length
    // of the to text, and the prefix does not count towards it.
    QTest::addColumn<QStringList>("expected");   // first and last, or nothing
    QTest::addColumn<int>("size");
    QTest::newRow("to of two digits pads to two") << "" << "1" << "10" << QStringList{"01", "10"} << 10;
    QTest::newRow("to typed with a zero pads to three") << "" << "1" << "010" << QStringList{"001", "010"} << 10;
    QTest::newRow("prefix and width of to") << "A" << "8" << "120" << QStringList{"A008", "A120"} << 113;
    QTest::newRow("one voucher") << "Q" << "7" << "7" << QStringList{"Q7", "Q7"} << 1;
    QTest::newRow("from above to makes none") << "A" << "20" << "10" << QStringList{} << 0;
}

void TstVouchers::batchNumbers()
{
    QFETCH(QString, prefix);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    QFETCH(int, size);
    const QStringList numbers = ticketBatchNumbers(prefix, from, to);
    // Comes before the ends are looked at: a failed QCOMPARE leaves the test, so first() and
    // last() are not called on an unexpectedly empty list.
    QCOMPARE(numbers.size(), size);
    if (!expected.isEmpty()) {
        QCOMPARE(numbers.first(), expected.first());
        QCOMPARE(numbers.last(), expected.last());
    }
}

void TstVouchers::batchRefusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("value");
    // Matched with contains, so a row can name a message number or just a telling piece of the
    // text. An empty value and a value of zero or less share 1092, while text that is no plain
    // number gives 1091.
    QTest::addColumn<QString>("refusal");   // message number, or a part of the text
    QTest::newRow("no value") << "1" << "5" << "" << "1092";
    QTest::newRow("value not a number") << "1" << "5" << "abc" << "1091";
    QTest::newRow("value zero") << "1" << "5" << "0" << "1092";
    QTest::newRow("value below zero") << "1" << "5" << "-10" << "1092";
    QTest::newRow("from not a number") << "1a" << "5" << "10" << "1091";
    QTest::newRow("to with a sign") << "1" << "+5" << "10" << "1091";
    QTest::newRow("from empty") << "" << "5" << "10" << "起始号";
    QTest::newRow("too many at once") << "1" << "999999" << "10" << "分批";
    QTest::newRow("beyond a counter") << "1" << "1234567890123456789" << "10" << "18";
}

void TstVouchers::batchRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    // These rows have no engine column and run on SQLite alone. The catalog is new for each row,
    // so a count of 0 at the end shows that the refused batch wrote nothing.
    TestCatalog cat(QStringLiteral("sqlite"));
    TicketBatch b = batchOf("A", "1", "5");
    b.from = from;
    b.to = to;
    b.value = value;
    // If the batch were accepted, got would be empty and could not contain the expected refusal,
    // so the check fails in that case too.
    const QString got = refusalOf([&] { createTicketBatch(cat.db(), b); });
    QVERIFY2(got.contains(refusal), qPrintable(got));
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 0);
}

void TstVouchers::batchWritesRows()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    // Collects every progress call: one for each voucher, the last one saying 113 of 113.
    QList<std::pair<int, int>> steps;
    const int made = createTicketBatch(cat.db(), batchOf("A", "8", "120", "50.5"),
                                       [&](int done, int total) { steps.append({done, total}); });
    QCOMPARE(made, 113);
    QCOMPARE(steps.size(), 113);
    QCOMPARE(steps.last(), std::make_pair(113, 113));
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 113);
    // The from was typed as "8"; the row is found as A008 because the to, "120", has three digits.
    const auto first = cat.db().one(QStringLiteral("SELECT * FROM B_Ticket WHERE TID = 'A008'"));
    // The row is optional, so its presence is checked before it is dereferenced below.
    QVERIFY(first);
    QCOMPARE(first->money(QStringLiteral("Money")), m("50.5"));
    QCOMPARE(first->text(QStringLiteral("TName")), QStringLiteral("开业酬宾"));
    QCOMPARE(first->text(QStringLiteral("Remark")), QStringLiteral("三月"));
    QCOMPARE(first->dateTime(QStringLiteral("BeginDate")).date(), kToday);
    QCOMPARE(first->dateTime(QStringLiteral("EndDate")).date(), kToday.addDays(30));
    QVERIFY(!first->flag(QStringLiteral("isUse")) && !first->flag(QStringLiteral("isOver")) && !first->flag(QStringLiteral("isFH")));
    QVERIFY(cat.db().one(QStringLiteral("SELECT Aut_ID FROM B_Ticket WHERE TID = 'A120'")));
    // A made voucher is taken at the checkout on its first day.
    QVERIFY(findUsableVoucher(cat.db(), QStringLiteral("A120"), kToday));
    // From above to: nothing is written.
    QCOMPARE(createTicketBatch(cat.db(), batchOf("Z", "20", "10")), 0);
    // Still the 113 of the first batch, so the empty range left no row behind.
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 113);
}

// One number of the batch is already a voucher: nothing of the batch is written, and the
// message names the number.
void TstVouchers::batchWithClashRefusedWhole()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    // The batch below runs from A001 to A010, so of the three vouchers put in here only this one
    // is among its numbers.
    addTicket(cat.db(), QStringLiteral("A005"));
    addTicket(cat.db(), QStringLiteral("A05"));     // same prefix, another width: no clash
    addTicket(cat.db(), QStringLiteral("a006"));    // another case: another number
    int steps = 0;
    const QString got = refusalOf([&] { createTicketBatch(cat.db(), batchOf("A", "1", "010"), [&](int, int) { ++steps; }); });
    QVERIFY2(got.contains(QStringLiteral("A005")) && got.contains(QStringLiteral("没有生成")), qPrintable(got));
    QVERIFY2(!got.contains(QStringLiteral("A05、")) && !got.contains(QStringLiteral("a006")), qPrintable(got));
    // Progress was not reported even once, although A001 to A004 come before the clash and were
    // free.
    QCOMPARE(steps, 0);
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 3);
    // A prefix with a LIKE wildcard is a plain character.
    addTicket(cat.db(), QStringLiteral("X%1"));
    // Read as a LIKE pattern, X_1 would match the X%1 just added and the batch would be refused.
    // Taken literally, X_1 to X_3 are free.
    QCOMPARE(createTicketBatch(cat.db(), batchOf("X_", "1", "3")), 3);
    // Here the clash is real, since the batch itself contains X%1.
    QVERIFY(!refusalOf([&] { createTicketBatch(cat.db(), batchOf("X%", "1", "3")); }).isEmpty());
    // Three vouchers from the start, X%1, and the three of the X_ batch make 7; the refused X%
    // batch adds none.
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 7);
}

// Two stations make overlapping batches at one moment: one batch is written whole, the
// other is refused whole, whichever engine.
void TstVouchers::overlappingBatchesOfTwoStations()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    // Both stations get the same moment as an argument and wait for it, so that they write at
    // about the same time.
    const QString startAt = QString::number(testsupport::raceStart());
    const QString where = testsupport::catalogLocation(cat);
    // The ranges are R001 to R400 and R201 to R600, 400 numbers each with 201 to 400 in common.
    // Either batch would succeed alone.
    const testsupport::StationTally tally = testsupport::runStations(
        {{QString::fromLatin1(kBatchMode), engine, where, startAt, QStringLiteral("1"), QStringLiteral("400")},
         {QString::fromLatin1(kBatchMode), engine, where, startAt, QStringLiteral("201"), QStringLiteral("600")}});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    // Exactly one batch's worth of rows: a partly written loser would push the count above 400.
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 400);
    // R001 belongs only to the first batch and R600 only to the second. Finding exactly one of
    // them fits either winner, and rules out a mix of both.
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID IN ('R001', 'R600')")), 1);
}

// The catalog itself refuses a second voucher with a number, whoever writes it.
void TstVouchers::numbersUniqueInCatalog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    addTicket(cat.db(), QStringLiteral("Q1"));
    // The plain insert goes past the voucher functions, so the refusal comes from the database as
    // a DbError and not as a UserError with a message for the operator.
    QVERIFY_THROWS_EXCEPTION(core::DbError, addTicket(cat.db(), QStringLiteral("Q1")));
    // A second connection to the same catalog shows that the rule lives in the database and not in
    // one connection's state.
    auto other = cat.openAnother();
    QVERIFY_THROWS_EXCEPTION(core::DbError, addTicket(*other, QStringLiteral("Q1")));
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = 'Q1'")), 1);
}

void TstVouchers::singleAddNumbered()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    core::BillNoContext ctx;
    ctx.today = kToday;
    addTicket(cat.db(), QStringLiteral("QJ000002"));   // typed by hand earlier
    // The new voucher exists only in memory: its Aut_ID is 0 and the table still holds just the
    // one typed by hand. Its number is used up all the same, as the next call shows by giving
    // QJ000003: 1 was handed out here and 2 is taken in the table.
    const TicketRow a = newTicket(cat.db(), kToday, ctx);
    QCOMPARE(a.TID, QStringLiteral("QJ000001"));
    QCOMPARE(a.BeginDate, kToday);
    QCOMPARE(a.EndDate, kToday.addDays(30));
    QCOMPARE(a.Aut_ID, 0);
    QCOMPARE(count(cat.db(), QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 1);   // nothing written yet
    // The number taken by hand is skipped.
    QCOMPARE(newTicket(cat.db(), kToday, ctx).TID, QStringLiteral("QJ000003"));
    // With the rule switched off the number is left to the operator.
    cat.db().exec(QStringLiteral("UPDATE D_BID SET isUse = 0 WHERE BillType = 'B_Ticket'"));
    QVERIFY(newTicket(cat.db(), kToday, ctx).TID.isEmpty());
}

void TstVouchers::listSavesPendingChanges()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTicket(db, QStringLiteral("T1"));
    addTicket(db, QStringLiteral("T2"));
    TicketList list;
    // The rows come back as T1, T2, and the indexes 0 and 1 used below rely on that order.
    list.load(readTickets(db, TicketScope::All));
    QCOMPARE(list.size(), 2);
    QVERIFY(!list.hasChanges());

    // at() is copied into a local row, so the edits reach the list only through update().
    TicketRow t1 = list.at(0);
    t1.TName = QStringLiteral("改名");
    t1.Money = m("88.8");
    t1.EndDate = kToday.addDays(60);
    t1.isOver = true;
    list.update(0, t1);
    // The removal stays pending: T2 disappears from what is shown but remains in the table until
    // save.
    list.remove(1);
    TicketRow added;
    added.TID = QStringLiteral("T3");
    added.TName = QStringLiteral("新券");
    added.Money = m("20");
    added.BeginDate = kToday;
    added.EndDate = kToday.addDays(30);
    list.append(added);
    QVERIFY(list.hasChanges());
    QCOMPARE(list.shown(nullptr).size(), 2);   // the deleted one is not shown

    // Cancel brings back what was read.
    TicketList copy = list;
    // Done on a copy, so that the list itself keeps its pending changes for the save below. In the
    // copy the edit of T1 is undone, T2 is back and T3 is dropped.
    copy.cancel();
    QVERIFY(!copy.hasChanges());
    QCOMPARE(copy.size(), 2);
    QCOMPARE(copy.at(0).TName, QStringLiteral("代金券"));

    list.save(db);
    // After the save the list counts what was written as its new starting point: T2 is gone for
    // good and T3 has moved to index 1.
    QVERIFY(!list.hasChanges());
    QCOMPARE(list.size(), 2);
    // The inserted voucher's id is filled in by the save; the second save below edits that same
    // row without reading the list again.
    QVERIFY(list.at(1).Aut_ID > 0);
    const auto r1 = db.one(QStringLiteral("SELECT * FROM B_Ticket WHERE TID = 'T1'"));
    QCOMPARE(r1->text(QStringLiteral("TName")), QStringLiteral("改名"));
    QCOMPARE(r1->money(QStringLiteral("Money")), m("88.8"));
    QCOMPARE(r1->dateTime(QStringLiteral("EndDate")).date(), kToday.addDays(60));
    QVERIFY(r1->flag(QStringLiteral("isOver")));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = 'T2'")), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT TName FROM B_Ticket WHERE TID = 'T3'")).toString(), QStringLiteral("新券"));

    // A second save of the saved rows changes nothing and finds no conflict.
    TicketRow again = list.at(1);
    again.Remark = QStringLiteral("备注");
    list.update(1, again);
    list.save(db);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Remark FROM B_Ticket WHERE TID = 'T3'")).toString(), QStringLiteral("备注"));
}

// A number another voucher carries, or none at all, refuses the whole save.
void TstVouchers::listRefusesRepeatedOrEmptyNumber()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTicket(db, QStringLiteral("T1"));
    addTicket(db, QStringLiteral("T2"));
    // Each attempt reads a fresh list, so a change refused in one attempt does not carry over into
    // the next.
    const auto tryList = [&](const std::function<void(TicketList&)>& change) {
        TicketList list;
        list.load(readTickets(db, TicketScope::All));
        change(list);
        return refusalOf([&] { list.save(db); });
    };
    // Builds a change of two parts: a valid new title for the first voucher and an added voucher
    // with the given number. The title is a marker; finding it in the table later would mean that
    // a refused save wrote its valid half.
    const auto renameFirst = [](const char* tid) {
        return [tid](TicketList& l) {
            TicketRow r = l.at(0);
            r.TName = QStringLiteral("写了吗");
            l.update(0, r);
            TicketRow n;
            n.TID = QString::fromLatin1(tid);
            l.append(n);
        };
    };
    QVERIFY(tryList(renameFirst("T2")).contains(QStringLiteral("“T2”已经存在")));
    // A number made of blanks counts as empty.
    QVERIFY(tryList(renameFirst("  ")).contains(QStringLiteral("不能为空")));
    // Two new rows with one number.
    QVERIFY(tryList([](TicketList& l) {
                TicketRow n;
                n.TID = QStringLiteral("T9");
                // The same row is added twice. Neither T9 is in the table yet, so the clash has to
                // be found among the list's own rows.
                l.append(n);
                l.append(n);
            }).contains(QStringLiteral("“T9”已经存在")));
    // Renaming onto another voucher's number.
    QVERIFY(tryList([](TicketList& l) {
                // An edit of an existing voucher is held to the same rule as a new one.
                TicketRow r = l.at(1);
                r.TID = QStringLiteral("T1");
                l.update(1, r);
            }).contains(QStringLiteral("“T1”已经存在")));
    // Nothing of any refused save was written.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket")), 2);
    // The row count alone would miss an edited title, so the marker is looked for as well.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TName = '写了吗'")), 0);
    // A deleted voucher's number is free again in the same save.
    QVERIFY(tryList([](TicketList& l) {
                // The deletion has to reach the table before the new T2 does, because the catalog
                // refuses two vouchers with one number.
                l.remove(1);
                TicketRow n;
                n.TID = QStringLiteral("T2");
                l.append(n);
            }).isEmpty());
}

// The list was read before a checkout used a voucher: an edit of its title keeps it used,
// and an edit of what the checkout changed is refused.
void TstVouchers::editKeepsUseByCheckout()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTicket(db, QStringLiteral("T1"));
    TicketList list;
    list.load(readTickets(db, TicketScope::All));
    // The second connection plays the checkout. It marks the voucher used after the list was read,
    // so the list still holds it as unused.
    auto checkout = cat.openAnother();
    QVERIFY(markVoucherUsed(*checkout, QStringLiteral("T1"), QDateTime(kToday, QTime(12, 0))));

    TicketRow r = list.at(0);
    r.TName = QStringLiteral("新标题");
    list.update(0, r);
    // Only the title was edited. If the save wrote the whole row back, the list's old isUse would
    // clear the mark set by the checkout; the check on isUse below guards against that.
    list.save(db);
    const auto row = db.one(QStringLiteral("SELECT TName, isUse FROM B_Ticket WHERE TID = 'T1'"));
    QCOMPARE(row->text(QStringLiteral("TName")), QStringLiteral("新标题"));
    QVERIFY(row->flag(QStringLiteral("isUse")));

    // A list read before another station voided the voucher: voiding it again (with a
    // remark) is refused, and nothing of the edit is written.
    TicketList stale;
    stale.load(readTickets(db, TicketScope::All));
    // Plays the other station: the table now says void while the stale list still remembers the
    // voucher as not void.
    db.exec(QStringLiteral("UPDATE B_Ticket SET isOver = 1"));
    TicketRow s = stale.at(0);
    // The edit touches the very field that changed in the table since the list was read, which
    // makes this a conflict, unlike the title edit above.
    s.isOver = true;
    s.Remark = QStringLiteral("不应写入");
    stale.update(0, s);
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, stale.save(db));
    // The remark was not in dispute, yet it must not be written either: a conflict refuses the
    // whole edit.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE Remark = '不应写入'")), 0);
}

void TstVouchers::filters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("money");
    QTest::addColumn<bool>("over");
    QTest::addColumn<bool>("use");
    // The numbers to be shown, in list order. An invalid date, an empty text or an empty value in
    // the other columns does not narrow the list.
    QTest::addColumn<QStringList>("expected");
    const QDate d = kToday;
    // The vouchers: A1 50 valid d..d+30; A2 100 valid d+10..d+20; B1 50 used; B2 50 void.
    QTest::newRow("nothing filled: unused, not void") << QDate() << QDate() << "" << "" << "" << false << false << QStringList{"A1", "A2"};
    // The boxes select, they do not add: with the used box on, the unused A1 and A2 disappear.
    QTest::newRow("used box") << QDate() << QDate() << "" << "" << "" << false << true << QStringList{"B1"};
    QTest::newRow("void box") << QDate() << QDate() << "" << "" << "" << true << false << QStringList{"B2"};
    // With only the first date given, a voucher must have begun by then. A2 begins ten days later
    // and drops out.
    QTest::newRow("begins by the first date") << d << QDate() << "" << "" << "" << false << false << QStringList{"A1"};
    // With only the second date given, a voucher must still be valid on it: A1 lasts to d+30,
    // while A2 ends at d+20, before d+25.
    QTest::newRow("ends after the second date") << QDate() << d.addDays(25) << "" << "" << "" << false << false << QStringList{"A1"};
    // Both dates lie inside both vouchers: A2, the shorter one, runs from d+10 to d+20 and so
    // covers d+12 to d+18.
    QTest::newRow("window over both dates") << d.addDays(12) << d.addDays(18) << "" << "" << "" << false << false << QStringList{"A1", "A2"};
    // B2 contains a 2 as well, but it is void and the void box is off.
    QTest::newRow("number contains") << QDate() << QDate() << "2" << "" << "" << false << false << QStringList{"A2"};
    QTest::newRow("title contains") << QDate() << QDate() << "" << "酬宾" << "" << false << false << QStringList{"A2"};
    QTest::newRow("value equal") << QDate() << QDate() << "" << "" << "100" << false << false << QStringList{"A2"};
    QTest::newRow("value zero does not narrow") << QDate() << QDate() << "" << "" << "0" << false << false << QStringList{"A1", "A2"};
}

void TstVouchers::filters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, number);
    QFETCH(QString, title);
    QFETCH(QString, money);
    QFETCH(bool, over);
    QFETCH(bool, use);
    QFETCH(QStringList, expected);
    // Begin and end are given as days from kToday. The title is read as UTF-8 because it holds
    // Chinese text; the number is plain Latin.
    const auto row = [](const char* tid, const char* name, const char* money, int begin, int end, bool used, bool voided) {
        TicketRow t;
        t.TID = QString::fromLatin1(tid);
        t.TName = QString::fromUtf8(name);
        t.Money = m(money);
        t.BeginDate = kToday.addDays(begin);
        t.EndDate = kToday.addDays(end);
        t.isUse = used;
        t.isOver = voided;
        return t;
    };
    TicketList list;
    list.load({row("A1", "代金券", "50", 0, 30, false, false), row("A2", "开业酬宾", "100", 10, 20, false, false),
               row("B1", "代金券", "50", 0, 30, true, false), row("B2", "代金券", "50", 0, 30, false, true)});
    TicketFilter f;
    f.from = from;
    f.to = to;
    f.number = number;
    f.title = title;
    // An empty text becomes a default Money, which leaves the value out of the filter; the row
    // with "0" shows that a typed zero does the same.
    f.money = money.isEmpty() ? Money() : Money::parse(money);
    f.isOver = over;
    f.isUse = use;
    QStringList got;
    // shown() gives indexes into the list and not rows, so each has to go back through at().
    for (int i : list.shown(&f))
        got << list.at(i).TID;
    QCOMPARE(got, expected);
}

void TstVouchers::sorting()
{
    const auto row = [](const char* tid, const char* money, int begin) {
        TicketRow t;
        t.TID = QString::fromLatin1(tid);
        t.Money = m(money);
        t.BeginDate = kToday.addDays(begin);
        return t;
    };
    TicketList list;
    // Loaded in the order B, A, C, which none of the expected results has, so a sort that did
    // nothing would be noticed.
    list.load({row("B", "9", 2), row("A", "100", 3), row("C", "10.5", 1)});
    // Joins the numbers of the rows in shown order, so that a whole ordering compares as one short
    // text.
    const auto order = [&](const char* field, bool up) {
        QString s;
        for (int i : list.shown(nullptr, QString::fromLatin1(field), up))
            s += list.at(i).TID;
        return s;
    };
    QCOMPARE(order("TID", true), QStringLiteral("ABC"));
    QCOMPARE(order("TID", false), QStringLiteral("CBA"));
    // The amounts 9, 10.5 and 100 give B, C, A. Compared as texts they would give C, A, B, since
    // "10.5" comes before "100" and both before "9".
    QCOMPARE(order("Money", true), QStringLiteral("BCA"));   // as amounts, not as texts
    // The field name is in lower case here: the column is found whatever its case.
    QCOMPARE(order("money", false), QStringLiteral("ACB"));
    QCOMPARE(order("BeginDate", true), QStringLiteral("CBA"));
}

void TstVouchers::scopes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTicket(db, QStringLiteral("F1"));
    addTicket(db, QStringLiteral("N1"));
    addTicket(db, QStringLiteral("V1"), "50", false, true);
    // addTicket writes each voucher as not issued, so F1 is marked issued directly.
    db.exec(QStringLiteral("UPDATE B_Ticket SET isFH = 1 WHERE TID = 'F1'"));
    const auto ids = [](const QList<TicketRow>& rows) {
        QStringList out;
        for (const TicketRow& r : rows)
            out << r.TID;
        return out;
    };
    QCOMPARE(ids(readTickets(db, TicketScope::All)), (QStringList{"F1", "N1", "V1"}));
    QCOMPARE(ids(readTickets(db, TicketScope::Issued)), QStringList{"F1"});
    // Not issued looks at isFH alone, so the void V1 is still in it; the list offered for issuing,
    // checked next, leaves V1 out.
    QCOMPARE(ids(readTickets(db, TicketScope::NotIssued)), (QStringList{"N1", "V1"}));
    QCOMPARE(ids(readTicketsForIssue(db)), QStringList{"N1"});
}

void TstVouchers::issue()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 a = addTicket(db, QStringLiteral("A1"));
    const qint64 b = addTicket(db, QStringLiteral("A2"));
    const qint64 c = addTicket(db, QStringLiteral("A3"));
    const QDateTime when(kToday, QTime(9, 30));
    // The moment is handed in and stored as FHDate, so the test can compare it exactly.
    issueTickets(db, {a, b}, when);
    const auto r = db.one(QStringLiteral("SELECT isFH, FHDate FROM B_Ticket WHERE Aut_ID = :id"), {{":id", a}});
    QVERIFY(r->flag(QStringLiteral("isFH")));
    QCOMPARE(r->dateTime(QStringLiteral("FHDate")), when);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE isFH = 1")), 2);
    // COALESCE lets an empty isFH count as not issued. The voucher left out of the call must stay
    // untouched.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE Aut_ID = :id AND COALESCE(isFH, 0) = 0"),
                   {{":id", c}}),
             1);

    // One of the list was voided meanwhile: none of the list is handed out.
    const qint64 d = addTicket(db, QStringLiteral("A4"));
    db.exec(QStringLiteral("UPDATE B_Ticket SET isOver = 1 WHERE Aut_ID = :id"), {{":id", d}});
    try {
        // The good voucher comes first in the list. Were vouchers issued one by one without
        // undoing, it would stay issued after the refusal of the second, and the count at the end
        // would be 3.
        issueTickets(db, {c, d}, when);
        QFAIL("issued a void voucher");
    } catch (const core::ConflictError& e) {
        // The message names the voucher that stood in the way, so the operator can tell which one
        // to take out.
        QVERIFY2(e.text().contains(QStringLiteral("A4")), qPrintable(e.text()));
    }
    // Issued again by another station: refused too.
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, issueTickets(db, {c, a}, when));
    // Still only the first two; neither refused call issued the voucher they had in common.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE isFH = 1")), 2);
}

int main(int argc, char** argv)
{
    // The station role needs arguments up to argv[6], hence at least 7. The test comes before the
    // application object is made because batchStation makes its own and a Qt program may have only
    // one, and before qExec, which would read the station's arguments as test options.
    if (argc >= 7 && qstrcmp(argv[1], kBatchMode) == 0)
        return batchStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstVouchers test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vouchers.moc"
