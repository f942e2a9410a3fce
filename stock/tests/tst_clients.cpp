/*
 * Tests how customers, their group members, card texts, batches of new cards and the card settings
 * are saved, mostly against a real catalog on each database engine. A test usually fills a fresh
 * catalog with plain SQL, calls the functions under test, and reads the tables back with SQL, so
 * that the check does not rest on the code it checks. Two tests need real concurrency: for them
 * this program also runs as a child process, in which main hands over to station, and the parent
 * counts which children won, were refused or failed.
 */
#include "core/logic/Errors.h"
#include "core/logic/MemberCardCheck.h"
#include "core/logic/MifareCard.h"
#include "core/logic/Money.h"
#include "core/logic/Secrets.h"
#include "schema/Catalog.h"
#include "stock/logic/Clients.h"
#include "tableservice/logic/Settle.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using State = PendingRow::State;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

qint64 scalarKey(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toLongLong();
}

// Inserts past saveClients, so the member has no PIN and none of the save's checks run. An empty
// card text is stored as null because CCIP is unique: any number of nulls may stand side by side,
// but two blank texts would collide. Returns the new Aut_ID.
qint64 addClient(Db& db, const QString& code, int iType = kMemberClient, const QString& card = {})
{
    return db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, YMoney, GZTotal, XFTotal, RecordTotal) "
                                    "VALUES (:c, :n, :t, :card, 0, 0, 0, 0) RETURNING Aut_ID"),
                     {{":c", code}, {":n", QStringLiteral("客户") + code}, {":t", iType},
                      {":card", card.isEmpty() ? QVariant() : QVariant(card)}});
}

// Writes the journal row and moves the balance by the same amount, keeping the rule that a
// member's balance equals the sum of the member's journal.
void addJournal(Db& db, const QString& code, const char* amount)
{
    db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CZTT, CMoney) VALUES (:c, '充值', :a)"),
            {{":c", code}, {":a", QVariant::fromValue(m(amount))}});
    db.exec(QStringLiteral("UPDATE B_Client SET YMoney = YMoney + :a WHERE C_ID = :c"),
            {{":c", code}, {":a", QVariant::fromValue(m(amount))}});
}

// The reference points into the caller's list and is good only until that list grows or is
// replaced. The code has to match in letter case too. With no match there is nothing to refer to,
// so the test program is aborted.
PendingRow& rowWithCode(QList<PendingRow>& rows, const QString& code)
{
    for (PendingRow& r : rows)
        if (r.values.value("C_ID").toString() == code)
            return r;
    qFatal("no row %s", qPrintable(code));
}

// Changes a value the way an operator's typing would. Only an unchanged row turns into an updated
// one; a row in another state, such as one marked deleted, keeps it.
void edit(PendingRow& row, const QString& column, const QVariant& v)
{
    row.values.insert(column, v);
    if (row.state == State::Unchanged)
        row.state = State::Updated;
}

// A form that generateBatchMembers accepts if the three texts are good. Level and scheme only have
// to differ from 0 for that, since 0 is what batchRefusals uses for a choice not made.
BatchForm form(const char* prefix, const char* start, const char* count)
{
    BatchForm f;
    f.VAut_ID = 1;
    f.disFAAut_ID = 1;
    f.prefix = QString::fromLatin1(prefix);
    f.start = QString::fromLatin1(start);
    f.count = QString::fromLatin1(count);
    f.dqDate = QDateTime(QDate(2027, 12, 31), QTime(0, 0));
    return f;
}

QStringList numbersOf(const QList<BatchMember>& members)
{
    QStringList out;
    for (const BatchMember& b : members)
        out << b.C_ID;
    return out;
}

// Fixture hashes keep a batch quick: what is checked about the PIN comes from saveClients.
void cheapPins(QList<BatchMember>& members)
{
    for (BatchMember& b : members)
        b.CardPWD = QStringLiteral("pin-") + b.C_ID;
}

// main compares the first argument with these two to tell a child station from an ordinary test
// run.
const char* const kLinkMode = "--link-station";
const char* const kBatchMode = "--batch-station";

// Child modes: one station linking card text argv[5] to client argv[6], or saving the batch
// of prefix argv[5], start argv[6], count argv[7].
int station(int argc, char** argv)
{
    // The arguments common to both modes are the engine in argv[2], the catalog's location in
    // argv[3] and the common starting moment in argv[4].
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        QList<BatchMember> batch;
        // The catalog is opened and the batch generated before the wait, so that only the writes
        // themselves race. Preparing afterwards would spread the stations out and they might never
        // meet.
        if (qstrcmp(argv[1], kBatchMode) == 0) {
            batch = generateBatchMembers(form(argv[5], argv[6], argv[7]));
            cheapPins(batch);
        }
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        // Only a UserError from the write itself counts as a refusal, which is the proper answer
        // for the station that comes second. Any other std::exception reaches the outer handler
        // and counts as a failure, and the race tests allow none of those.
        try {
            if (qstrcmp(argv[1], kLinkMode) == 0)
                linkCardText(*db, QByteArray(argv[6]).toLongLong(), QString::fromLocal8Bit(argv[5]));
            else
                saveBatchMembers(*db, batch, QStringLiteral("站点"));
        } catch (const core::UserError&) {
            return testsupport::StationRefused;
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Qt Test runs each slot once per row of the slot of the same name ending in _data. A test that
// uses a database fetches its engine, is skipped when that engine is not the one to run, and makes
// its own TestCatalog, so no test depends on what another left behind or on their order.
class TstClients : public QObject
{
    Q_OBJECT
private slots:
    void saves_data();
    void saves();
    void saveKeepsWhatACheckoutWrote_data() { testsupport::engineRows(); }
    void saveKeepsWhatACheckoutWrote();
    void radiosAndFinds_data();
    void radiosAndFinds();
    void eachGroupHasItsMembers_data() { testsupport::engineRows(); }
    void eachGroupHasItsMembers();
    void linkingCardTexts_data() { testsupport::engineRows(); }
    void linkingCardTexts();
    void twoStationsLinkOneText_data() { testsupport::engineRows(); }
    void twoStationsLinkOneText();
    void batchNumbers_data();
    void batchNumbers();
    void batchRefusals_data();
    void batchRefusals();
    void batchWithAUsedNumberWritesNothing_data() { testsupport::engineRows(); }
    void batchWithAUsedNumberWritesNothing();
    void faceValueIsTheJournalsSum_data() { testsupport::engineRows(); }
    void faceValueIsTheJournalsSum();
    void twoStationsSaveOverlappingBatches_data() { testsupport::engineRows(); }
    void twoStationsSaveOverlappingBatches();
    void cardKeySavedTwiceIsRememberedOnce_data() { testsupport::engineRows(); }
    void cardKeySavedTwiceIsRememberedOnce();
    void upgradeMakesCardTextsUnique_data() { testsupport::engineRows(); }
    void upgradeMakesCardTextsUnique();
};

// Each case starts from member "V0001" (with the journal rows, balance or amount on account
// the case gives) and a second member "V0002", then saves one change.
void TstClients::saves_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("setup");      // journal, balance, onaccount, bill or none
    QTest::addColumn<QString>("action");     // new, edit or delete
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");    // part of the refusal's text; empty: saved
    // Refusals with a message number are compared with the text of that message, so rewording it
    // breaks no case. The others look for a telling word, such as 余额 or 挂账, which shows that the
    // right check refused and not just any.
    const QString used = core::UserError::numbered(1182).text();
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("new without number") << "none" << "new" << "C_ID" << "" << core::UserError::numbered(1169).text();
        row("new without name") << "none" << "new" << "C_Name" << "" << core::UserError::numbered(1170).text();
        row("new in other case") << "none" << "new" << "C_ID" << "v0001" << used;
        // The two sides of the limit: 31 characters are refused with a text that names 30, and
        // exactly 30 are saved.
        row("new, 31 characters") << "none" << "new" << "C_ID" << QString(31, QLatin1Char('9')) << "30";
        row("new, 30 characters") << "none" << "new" << "C_ID" << QString(30, QLatin1Char('9')) << "";
        row("edited to another's number") << "none" << "edit" << "C_ID" << "v0002" << used;
        row("number changed, no journal") << "none" << "edit" << "C_ID" << "V0009" << "";
        // Journal rows name their member by number, not by key, so a changed number would cut them
        // off from the member. Changing the name, in the next case, does no such harm.
        row("number changed with journal") << "journal" << "edit" << "C_ID" << "V0009" << "储值记录";
        row("name changed with journal") << "journal" << "edit" << "C_Name" << "张三" << "";
        row("delete, journal rows") << "journal" << "delete" << "" << "" << "储值记录";
        row("delete, a balance") << "balance" << "delete" << "" << "" << "余额";
        row("delete, on account") << "onaccount" << "delete" << "" << "" << "挂账";
        row("delete, named on a bill") << "bill" << "delete" << "" << "" << "消费单";
        row("delete, nothing held") << "none" << "delete" << "" << "" << "";
    });
}

void TstClients::saves()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 first = addClient(db, "V0001");
    addClient(db, "V0002");
    // An amount of 0 adds a journal row and leaves the balance at 0, so a refusal here is due to
    // the row and not to money left on the card.
    if (setup == "journal")
        addJournal(db, "V0001", "0");
    if (setup == "balance")
        db.exec("UPDATE B_Client SET YMoney = 5 WHERE Aut_ID = :k", {{":k", first}});
    if (setup == "onaccount")
        db.exec("UPDATE B_Client SET GZTotal = 5 WHERE Aut_ID = :k", {{":k", first}});
    if (setup == "bill")
        db.exec("INSERT INTO XFMaster (BNo, CAut_ID) VALUES ('B0001', :k)", {{":k", first}});

    QList<PendingRow> rows = loadClients(db, kMemberClient);
    if (action == "new") {
        PendingRow n = newClient(kMemberClient, 0);
        n.values.insert("C_ID", "V0003");
        n.values.insert("C_Name", QStringLiteral("新会员"));
        // Comes last so that the case's value replaces one of the two good ones: an empty C_ID
        // takes the place of V0003 while the name stays valid.
        n.values.insert(column, value);
        rows.append(n);
    } else if (action == "edit") {
        edit(rowWithCode(rows, "V0001"), column, value);
    } else {
        rowWithCode(rows, "V0001").state = State::Deleted;
    }
    // A second pending change rides along: a refusal keeps it out as well.
    edit(rowWithCode(rows, "V0002"), "Tel", "555");
    // Both copies are taken after all edits and before the save, so they show what a refusal must
    // leave alone: the pending rows in memory and the table.
    const QList<PendingRow> before = rows;
    // Two counts joined as text: two members and no phone number 555 give 20. Had a refused new
    // member and the edit riding along been written after all, it would read 31.
    const QString fingerprint = db.scalar("SELECT COUNT(*) FROM B_Client").toString()
        + db.scalar("SELECT COUNT(*) FROM B_Client WHERE Tel = '555'").toString();
    try {
        saveClients(db, rows);
        QVERIFY2(refusal.isEmpty(), "saved");
    } catch (const core::UserError& e) {
        QVERIFY2(!refusal.isEmpty() && e.text().contains(refusal), qPrintable(e.text()));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client").toString()
                     + db.scalar("SELECT COUNT(*) FROM B_Client WHERE Tel = '555'").toString(),
                 fingerprint);
        // The pending changes must outlive a refusal, so that the operator can correct the bad one
        // and save again.
        QCOMPARE(rows.size(), before.size());
        QCOMPARE(rows.last().state, before.last().state);
        return;
    }
    // The change riding along has to be saved together with the case's own.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE Tel = '555'").toInt(), 1);
    if (action == "new") {
        // A new member's PIN is its card number, kept as a hash.
        const core::Row r = *db.one("SELECT Aut_ID, CardPWD FROM B_Client WHERE C_ID = :c", {{":c", value}});
        // The only new member that is ever saved is the one with 30 nines in C_ID, so here `value`
        // is the card number. The stored text must differ from it, yet the check built from that
        // text must accept the number and turn down another PIN.
        QVERIFY(r.text("CardPWD") != value);
        QVERIFY(core::memberPinCheck(db, r.integer("Aut_ID"), r.text("CardPWD"))(value));
        QVERIFY(!core::memberPinCheck(db, r.integer("Aut_ID"), r.text("CardPWD"))("V0003x"));
    } else if (action == "delete") {
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE Aut_ID = :k", {{":k", first}}).toInt(), 0);
    } else {
        // A column name cannot be bound as a parameter, so it is put into the statement; it comes
        // from the table of cases above.
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM B_Client WHERE Aut_ID = :k").arg(column), {{":k", first}}).toString(), value);
    }
}

// A checkout settles by the member's card on another station while the file holds the
// member: the file's later save writes the phone number and leaves the balance, the totals
// and the points as the checkout left them.
void TstClients::saveKeepsWhatACheckoutWrote()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 member = addClient(db, "V0001");
    addJournal(db, "V0001", "100");
    // Loaded before the checkout, so from here on the file holds a balance of 100 while the
    // database goes down to 70.
    QList<PendingRow> rows = loadClients(db, kMemberClient);

    auto other = cat.openAnother();
    {
        // The checkout runs on a second connection and commits before the file is saved. It writes
        // balance, journal and totals together, so 100 - 30 = 70 is both the new balance and the
        // journal's sum.
        core::Transaction tx(*other);
        other->exec("UPDATE B_Client SET YMoney = YMoney - 30 WHERE Aut_ID = :k", {{":k", member}});
        other->exec("INSERT INTO P_VIPMoney (VIP, CZTT, CMoney) VALUES ('V0001', '消费', -30)");
        tableservice::UpdateMemberTotals(*other, member, QString(), m("30"), other->serverNow());
        tx.commit();
    }
    const core::Row settled = *db.one("SELECT YMoney, XFTotal, RecordTotal, ZhXFDate FROM B_Client WHERE Aut_ID = :k", {{":k", member}});
    QCOMPARE(settled.money("XFTotal"), m("30"));

    edit(rows.first(), "Tel", "13800000000");
    // The grid shows the balance read before; what the operator may not change is not written.
    edit(rows.first(), "YMoney", QVariant::fromValue(m("999")));
    saveClients(db, rows);
    const core::Row after = *db.one("SELECT Tel, YMoney, XFTotal, RecordTotal, ZhXFDate FROM B_Client WHERE Aut_ID = :k", {{":k", member}});
    QCOMPARE(after.text("Tel"), QStringLiteral("13800000000"));
    // Neither the 100 read at the start nor the 999 put into the row may be written back. The next
    // line holds the balance against the journal as well: 100 and -30 add up to 70.
    QCOMPARE(after.money("YMoney"), m("70"));
    QCOMPARE(after.money("YMoney"), Money::fromVariant(db.scalar("SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = 'V0001'")));
    QCOMPARE(after.money("XFTotal"), settled.money("XFTotal"));
    QCOMPARE(after.money("RecordTotal"), settled.money("RecordTotal"));
    QCOMPARE(after.dateTime("ZhXFDate"), settled.dateTime("ZhXFDate"));
    // The file now shows what the database holds.
    QCOMPARE(Money::fromVariant(rows.first().values.value("YMoney")), m("70"));

    // A column the operator changed that another station changed too is refused.
    other->exec("UPDATE B_Client SET Tel = '1' WHERE Aut_ID = :k", {{":k", member}});
    // After the last save the file still takes the phone number to be 13800000000, while the
    // database now has 1. Writing 2 would wipe out the other station's change unseen, hence the
    // ConflictError.
    edit(rows.first(), "Tel", "2");
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveClients(db, rows));
}

void TstClients::radiosAndFinds_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("findName");
    QTest::addColumn<QString>("findTel");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"A", "B", "C"};
    QTest::newRow("全部") << "全部" << "" << "" << all;
    QTest::newRow("使用 shows all, like 全部") << "使用" << "" << "" << all;
    QTest::newRow("停用") << "停用" << "" << "" << QStringList{"B"};
    QTest::newRow("挂失") << "挂失" << "" << "" << QStringList{"C"};
    QTest::newRow("empty finds show all") << "全部" << "" << "" << all;
    QTest::newRow("a quote is text") << "全部" << "O'B" << "" << QStringList{"A"};
    QTest::newRow("percent is text") << "全部" << "%" << "" << QStringList{};
    // The name alone fits B and C, and the number alone fits C, so only C is left. If one hit were
    // enough, B would be shown too.
    QTest::newRow("both must hold") << "全部" << "Wang" << "139" << QStringList{"C"};
}

void TstClients::radiosAndFinds()
{
    QFETCH(QString, radio);
    QFETCH(QString, findName);
    QFETCH(QString, findTel);
    QFETCH(QStringList, shown);
    auto row = [](const char* code, const char* name, const char* tel, const char* state) {
        PendingRow p;
        p.values = {{"C_ID", code}, {"C_Name", QString::fromUtf8(name)}, {"Tel", tel}, {"UseState", QString::fromUtf8(state)}};
        // Equal `shown` and `values` make a row without pending changes, as if just loaded, so the
        // two matching functions can be tried without a database.
        p.shown = p.values;
        return p;
    };
    const QList<PendingRow> rows{row("A", "O'Brien", "138", "使用"), row("B", "Wang Li", "138", "停用"),
                                 row("C", "Wang Wu", "139", "挂失")};
    QStringList got;
    for (const PendingRow& p : rows)
        if (clientMatchesState(p, radio) && clientMatchesFind(p, {{"C_Name", findName}, {"Tel", findTel}}))
            got << p.values.value("C_ID").toString();
    QCOMPARE(got, shown);
}

void TstClients::eachGroupHasItsMembers()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 a = addClient(db, "T01", kGroupClient), b = addClient(db, "T02", kGroupClient);
    // Two groups are filled so that a mix-up would show: if the group key were ignored on saving
    // or loading, 丙 would turn up among the members of the first.
    for (auto [group, names] : {std::pair{a, QStringList{"甲", "乙"}}, std::pair{b, QStringList{"丙"}}}) {
        QList<PendingRow> members = loadGroupMembers(db, group);
        for (const QString& n : names) {
            PendingRow p = newGroupMember(group);
            p.values.insert("MName", n);
            members.append(p);
        }
        saveGroupMembers(db, members);
    }
    auto names = [&](qint64 group) {
        QStringList out;
        for (const PendingRow& p : loadGroupMembers(db, group))
            out << p.values.value("MName").toString();
        return out;
    };
    QCOMPARE(names(a), (QStringList{"甲", "乙"}));
    QCOMPARE(names(b), QStringList{"丙"});
    // Key 0 stands for a group not saved yet. It has no members to load, and none can be made for
    // it, since a member row needs its group's key.
    QVERIFY(loadGroupMembers(db, 0).isEmpty());
    try {
        newGroupMember(0);
        QFAIL("a member of an unsaved group");
    } catch (const core::UserError& e) {
        QCOMPARE(e.text(), core::UserError::numbered(1061).text());
    }
    // A deleted group takes its members along.
    QList<PendingRow> groups = loadClients(db, kGroupClient);
    // Only the group's own row is marked. Its members have to go in the same save, while those of
    // T02 stay.
    rowWithCode(groups, "T01").state = State::Deleted;
    saveClients(db, groups);
    QVERIFY(names(a).isEmpty());
    QCOMPARE(names(b), QStringList{"丙"});
}

void TstClients::linkingCardTexts()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 holder = addClient(db, "V0001", kMemberClient, "CARD-1");
    const qint64 other = addClient(db, "V0002");
    addClient(db, "V0003");   // two customers without a card text: both null
    // The last argument is the customer to leave out of the search. A text is taken when someone
    // else holds it, so asking on the holder's own behalf gives 0.
    QCOMPARE(cardTextHolder(db, "CARD-1", other), holder);
    QCOMPARE(cardTextHolder(db, "CARD-1", holder), 0);
    try {
        linkCardText(db, other, "CARD-1");
        QFAIL("linked a held text");
    } catch (const core::UserError& e) {
        QCOMPARE(e.text(), core::UserError::numbered(1173).text());
    }
    // V0002 and V0003 are still without a text: the refused link wrote nothing, and two nulls do
    // not break the uniqueness of CCIP.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE CCIP IS NULL").toInt(), 2);
    linkCardText(db, other, "CARD-2");
    // Linking also sets isShenHe, in addition to storing the text.
    const core::Row r = *db.one("SELECT CCIP, isShenHe FROM B_Client WHERE Aut_ID = :k", {{":k", other}});
    QCOMPARE(r.text("CCIP"), QStringLiteral("CARD-2"));
    QVERIFY(r.flag("isShenHe"));
    // Linking again (message 1174's yes) replaces the text.
    linkCardText(db, other, "CARD-3");
    // With 0 no customer is left out, so the answer 0 means that nobody holds the old text and it
    // is free to be linked again.
    QCOMPARE(cardTextHolder(db, "CARD-2", 0), 0);
    // The swipe finds the row ignoring case.
    const QList<PendingRow> rows = loadClients(db, kMemberClient);
    // Index 0 is V0001, which has held CARD-1 throughout; a text nobody holds gives -1.
    QCOMPARE(clientIndexByCardText(rows, "card-1"), 0);
    QCOMPARE(clientIndexByCardText(rows, "CARD-9"), -1);
}

// Two stations link one card text to two customers at the same moment: one gets it, the
// other hears 1173.
void TstClients::twoStationsLinkOneText()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 a = addClient(db, "V0001"), b = addClient(db, "V0002");
    // One moment is fixed for both children, far enough ahead for two processes to start and open
    // the catalog before it comes.
    const QString startAt = QString::number(testsupport::raceStart(2500));
    QList<QStringList> stations;
    for (qint64 k : {a, b})
        stations << QStringList{kLinkMode, engine, testsupport::catalogLocation(cat), startAt, "CARD-X", QString::number(k)};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    // The loser must be refused in the orderly way. A raw database error from the unique column
    // would be counted as failed, not as refused.
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE CCIP = 'CARD-X'").toInt(), 1);
}

void TstClients::batchNumbers_data()
{
    // A number is the prefix followed by a counter that begins at `start` and is padded with zeros
    // to the length of that text. With `exclude` on, numbers containing a 4 or a 7 are passed over
    // and the count is still filled.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("801-803") << "8" << "01" << "3" << false << QStringList{"801", "802", "803"};
    QTest::newRow("801-803, nothing excluded") << "8" << "01" << "3" << true << QStringList{"801", "802", "803"};
    // The counter runs 03, 04, 05, 06. 804 is dropped and 806 takes its place, so three cards come
    // out all the same.
    QTest::newRow("804 skipped") << "8" << "03" << "3" << true << QStringList{"803", "805", "806"};
    // The length of `start` is a minimum only: after 98 and 99 the counter is 100, which gives
    // 8100, and nothing is cut off or wrapped round.
    QTest::newRow("past the width") << "8" << "98" << "3" << false << QStringList{"898", "899", "8100"};
    QTest::newRow("7 and 4 skipped") << "" << "6" << "3" << true << QStringList{"6", "8", "9"};
}

void TstClients::batchNumbers()
{
    QFETCH(QString, prefix);
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(bool, exclude);
    QFETCH(QStringList, numbers);
    // Supplies only level, scheme and date here; the texts follow from the case as QString.
    BatchForm f = form("", "", "");
    f.prefix = prefix;
    f.start = start;
    f.count = count;
    f.exclude = exclude;
    QCOMPARE(numbersOf(generateBatchMembers(f)), numbers);
}

void TstClients::batchRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no level") << "level" << "" << core::UserError::numbered(1163).text();
    QTest::newRow("no scheme") << "scheme" << "" << core::UserError::numbered(1164).text();
    QTest::newRow("count no integer") << "count" << "x" << core::UserError::numbered(1165).text();
    QTest::newRow("start no integer") << "start" << "0a" << core::UserError::numbered(1166).text();
    // This case and the next lie just outside the allowed range of 1 to 10000, and both refusals
    // name the upper limit.
    QTest::newRow("count 0") << "count" << "0" << "10000";
    QTest::newRow("count 10001") << "count" << "10001" << "10000";
    // With a 4 in the prefix every number would contain an excluded digit, so no amount of
    // counting could ever fill the batch.
    QTest::newRow("prefix holds an exclusion") << "prefix" << "84" << "84";
    QTest::newRow("negative face value") << "face" << "-1" << "面值";
    QTest::newRow("face value no amount") << "face" << "5元" << "面值";
}

void TstClients::batchRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    // Starts from a form that would be accepted and spoils one field per case, so that the refusal
    // can only come from that field. Both switches are on because the prefix case is about
    // excluded digits and the face cases are about stored value.
    BatchForm f = form("8", "01", "3");
    f.exclude = true;
    f.isCZ = true;
    if (field == "level")
        f.VAut_ID = 0;
    if (field == "scheme")
        f.disFAAut_ID = 0;
    if (field == "count")
        f.count = value;
    if (field == "start")
        f.start = value;
    if (field == "prefix")
        f.prefix = value;
    if (field == "face")
        f.faceValue = value;
    try {
        generateBatchMembers(f);
        QFAIL("generated");
    } catch (const core::UserError& e) {
        QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
    }
}

// The batch's third number is already a member (in another letter case): nothing of the
// batch is written, and the generated rows stay for another try.
void TstClients::batchWithAUsedNumberWritesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addClient(db, "a803");
    // Gives A801 to A805. The taken number is in the middle, so two good members come before it,
    // and a save that wrote row by row without undoing would leave them behind.
    BatchForm f = form("A8", "01", "5");
    f.isCZ = true;
    f.faceValue = "50";
    QList<BatchMember> batch = generateBatchMembers(f);
    cheapPins(batch);
    try {
        saveBatchMembers(db, batch, QStringLiteral("管理员"));
        QFAIL("saved");
    } catch (const core::UserError& e) {
        QCOMPARE(e.text(), QStringLiteral("卡号 A803 已经存在"));
    }
    // The one customer is a803 itself. The journal is checked as well, since each card with a face
    // value would have brought a row there.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client").toInt(), 1);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM P_VIPMoney").toInt(), 0);
    QCOMPARE(batch.size(), 5);
    QCOMPARE(batch.first().YMoney, m("50"));
}

// Stored-value cards of face value 50: each member's balance is its face value, its journal's
// sum, in one "制卡面值" row; the PIN made off the interface thread is the card number.
void TstClients::faceValueIsTheJournalsSum()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    BatchForm f = form("8", "01", "2");
    f.isCZ = true;
    f.faceValue = "50";
    f.isTime = true;
    f.Times = "12";
    QList<BatchMember> batch = generateBatchMembers(f);
    int calls = 0;
    // The callback receives the progress and answers whether to go on. Its answer here stays true,
    // so the hashing runs to its end and hashBatchPins returns true.
    QVERIFY(hashBatchPins(batch, [&](int done, int total) {
        ++calls;
        return done <= total;
    }));
    QVERIFY(calls > 0);
    // A member of its own face value is written as it stands.
    batch[1].YMoney = m("20.5");
    saveBatchMembers(db, batch, QStringLiteral("管理员"));
    for (auto [code, face] : {std::pair{"801", "50"}, std::pair{"802", "20.5"}}) {
        const core::Row r = *db.one("SELECT Aut_ID, YMoney, CardPWD, Times, isCZ FROM B_Client WHERE C_ID = :c", {{":c", code}});
        QCOMPARE(r.money("YMoney"), m(face));
        QCOMPARE(r.integer("Times"), 12);
        const core::Rows journal = db.query("SELECT CZTT, CMoney, Operator FROM P_VIPMoney WHERE VIP = :c", {{":c", code}});
        // Exactly one journal row per card: with none the balance would have no source, and with
        // two the sum would exceed it.
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.first().text("CZTT"), QStringLiteral("制卡面值"));
        QCOMPARE(journal.first().money("CMoney"), r.money("YMoney"));
        QVERIFY(core::memberPinCheck(db, r.integer("Aut_ID"), r.text("CardPWD"))(QString::fromLatin1(code)));
    }
}

// Two stations save batches that share numbers 803 to 805 at the same moment: one batch is
// written whole, the other not at all.
void TstClients::twoStationsSaveOverlappingBatches()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const QString startAt = QString::number(testsupport::raceStart(3000));
    QList<QStringList> stations;
    // This station makes 801 to 805 and the next one 803 to 807. Each batch has two numbers of its
    // own, so a loser that saved part of its batch would leave rows behind.
    stations << QStringList{kBatchMode, engine, testsupport::catalogLocation(cat), startAt, "8", "01", "5"};
    stations << QStringList{kBatchMode, engine, testsupport::catalogLocation(cat), startAt, "8", "03", "5"};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    // Five members are one whole batch. Had both been written apart from the repeats, there would
    // be seven, 801 to 807.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client").toInt(), 5);
    // The lowest number tells which batch won, and either may: 801 for the first station and 803
    // for the second.
    const QString lowest = db.scalar("SELECT MIN(C_ID) FROM B_Client").toString();
    QVERIFY2(lowest == "801" || lowest == "803", qPrintable(lowest));
}

void TstClients::cardKeySavedTwiceIsRememberedOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    VIPSettings s = loadVIPSettings(db);
    s.CardPWD = "key-1";
    s.DPwd = "server-secret";
    s.DPort = "9000";
    s.isUMIMa = true;
    s.CarType = QStringLiteral("IC卡");
    saveVIPSettings(db, s);
    // The same settings are saved again on purpose. A history that took a row per save would now
    // hold two, and the settings table has to stay at one row as well.
    saveVIPSettings(db, s);
    const core::Rows history = db.query("SELECT ctype, epwd FROM S_CardPwdHistory");
    QCOMPARE(history.size(), 1);
    QVERIFY(history.first().text("ctype").isEmpty());
    // Read with plain SQL, the key must appear in its sealed form. cardKeyHistory, on the next
    // line, opens it again and returns the text that was typed.
    QVERIFY(core::isSealedSecret(history.first().text("epwd")));
    QCOMPARE(core::cardKeyHistory(db, kMemberCardKind), QStringList{"key-1"});
    const core::Row row = *db.one("SELECT CardPWD, DPwd FROM P_VIPSet");
    QVERIFY(core::isSealedSecret(row.text("CardPWD")) && core::isSealedSecret(row.text("DPwd")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM P_VIPSet").toInt(), 1);
    // Every reader of the settings opens them again.
    const VIPSettings again = loadVIPSettings(db);
    QCOMPARE(again.CardPWD, QStringLiteral("key-1"));
    QCOMPARE(again.DPwd, QStringLiteral("server-secret"));
    QCOMPARE(again.DPort, QStringLiteral("9000"));
    QVERIFY(again.isUMIMa);
    QCOMPARE(again.CarType, QStringLiteral("IC卡"));
    QCOMPARE(core::loadVIPCardSettings(db).CardPWD, QStringLiteral("key-1"));
    // A different key does add to the history, behind the earlier one, so cards written with key-1
    // can still be matched to their key.
    s.CardPWD = "key-2";
    saveVIPSettings(db, s);
    QCOMPARE(core::cardKeyHistory(db, kMemberCardKind), (QStringList{"key-1", "key-2"}));
}

// An older catalog kept "" for a customer without a card text and repeated card numbers:
// the upgrade names the repeats and changes nothing; once they are put right, the blanks
// become null and both columns unique.
void TstClients::upgradeMakesCardTextsUnique()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // A new catalog already has both unique indexes, so they are dropped and a plain one is put in
    // place of the first, as an older catalog would have it. Otherwise the repeated rows below
    // could not be inserted.
    for (const char* ix : {"ux_B_Client_C_ID", "ux_B_Client_CCIP"})
        db.execStored(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(ix)));
    db.execStored("CREATE INDEX ix_B_Client_C_ID ON B_Client (C_ID)");
    db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('V1', 'a', ''), ('V1', 'b', ''), ('V2', 'c', 'X')");
    try {
        schema::upgradeCatalog(db);
        QFAIL("upgraded");
    } catch (const core::UserError& e) {
        // V1 occurs twice and must be named. The two blank card texts are no repeats, since they
        // mean that there is no card, so CCIP must not be listed.
        QVERIFY2(e.text().contains("V1") && !e.text().contains("CCIP："), qPrintable(e.text()));
    }
    db.exec("UPDATE B_Client SET C_ID = 'V3' WHERE C_Name = 'b'");
    schema::upgradeCatalog(db);
    // The former blanks of rows a and b. Had they stayed blank texts, the unique index on CCIP
    // could not have been built.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE CCIP IS NULL").toInt(), 2);
    // Each of the two inserts breaks one rule only: V1 is taken but Y is free, then V9 is free but
    // X is taken. Together they prove that both indexes are there.
    QVERIFY_THROWS_EXCEPTION(core::DbError, db.exec("INSERT INTO B_Client (C_ID, CCIP) VALUES ('V1', 'Y')"));
    QVERIFY_THROWS_EXCEPTION(core::DbError, db.exec("INSERT INTO B_Client (C_ID, CCIP) VALUES ('V9', 'X')"));
    // An upgraded catalog has nothing left to do, so a further run reports no steps and may be
    // repeated at will.
    QVERIFY(schema::upgradeCatalog(db).isEmpty());
}

int main(int argc, char** argv)
{
    // The child modes branch off before Qt Test sees the command line, because it would take the
    // station's arguments for test names and options of its own. The exit code is the station's
    // result.
    if (argc >= 7 && (qstrcmp(argv[1], kLinkMode) == 0 || qstrcmp(argv[1], kBatchMode) == 0))
        return station(argc, argv);
    QCoreApplication app(argc, argv);
    TstClients t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_clients.moc"
