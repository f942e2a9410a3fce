/*
 * Checks staff card and finger registration, and the depositing and taking out of drinks, by
 * calling the logic functions directly and reading the rows back. The engine-driven tests each
 * build their own catalog, fill it through the helpers here and turn a core::UserError into a
 * comparable string with refusal(). The executable has two roles: it normally runs the tests, but
 * started with the take-out mode argument it acts as one station, tries a single take-out and
 * reports the result as its exit code. The race test launches two such stations against its own
 * catalog.
 */
#include "core/logic/Errors.h"
#include "core/logic/Login.h"
#include "core/logic/ManagerApproval.h"
#include "core/logic/Services.h"
#include "platform/logic/Fingerprint.h"
#include "stock/logic/DrinksDeposit.h"
#include "stock/logic/StaffRegistration.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>

using namespace stock;
using core::Db;

namespace {

// An empty card or print is bound as a null QVariant rather than as an empty string, and isHand1
// follows from whether a print was given. addOperator(db, "O2", "乙") therefore writes no card, no
// print and isHand1 = 0. FID1 is not set here, which fingerOwners takes into account.
qint64 addOperator(Db& db, const QString& userId, const QString& name, const QString& readCard = {},
                   const QString& hand1 = {})
{
    return db.insert(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, PosRight, ReadCard, Hand1, isHand1) "
                                    "VALUES (:id, :name, 2, 1, :card, :h1, :is1) RETURNING U_ID"),
                     {{":id", userId}, {":name", name}, {":card", readCard.isEmpty() ? QVariant() : QVariant(readCard)},
                      {":h1", hand1.isEmpty() ? QVariant() : QVariant(hand1)}, {":is1", hand1.isEmpty() ? 0 : 1}});
}

// Same null handling as addOperator. The returned Aut_ID is not the key that loadStaffPerson takes
// for an employee; that one is the E_ID code.
qint64 addEmployee(Db& db, const QString& code, const QString& name, bool manager, const QString& readCard = {},
                   const QString& hand1 = {})
{
    return db.insert(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, isManger, ReadCard, Hand1, isHand1) "
                                    "VALUES (:id, :name, :m, :card, :h1, :is1) RETURNING Aut_ID"),
                     {{":id", code}, {":name", name}, {":m", manager ? 1 : 0},
                      {":card", readCard.isEmpty() ? QVariant() : QVariant(readCard)},
                      {":h1", hand1.isEmpty() ? QVariant() : QVariant(hand1)}, {":is1", hand1.isEmpty() ? 0 : 1}});
}

// Operators O1 (card C-1, finger fp-o1) and O2; employees E1 (manager, card C-9, finger
// fp-e1) and E2 (manager). The same texts on the other side belong to nobody there.
void addStaff(Db& db)
{
    // Runs before the inserts, since it would otherwise wipe the new registrations too. Operators
    // already in the catalog stay but lose their cards and prints, so a later count of a card text
    // sees just the ones added below.
    db.exec(QStringLiteral("UPDATE B_User SET ReadCard = NULL, Hand1 = NULL, Hand2 = NULL, Hand3 = NULL"));
    db.exec(QStringLiteral("DELETE FROM B_Employee"));
    addOperator(db, "O1", "甲", "C-1", "fp-o1");
    addOperator(db, "O2", "乙");
    addEmployee(db, "E1", "王经理", true, "C-9", "fp-e1");
    addEmployee(db, "E2", "李经理", true);
}

// loadStaffPerson takes a different key for each side: an employee is found by his code as it
// stands, an operator by his numeric U_ID. "E2" comes back unchanged, while "O2" is looked up and
// returned as the U_ID in text form.
QString keyOf(Db& db, bool employee, const QString& code)
{
    return employee ? code
                    : db.scalar(QStringLiteral("SELECT U_ID FROM B_User WHERE UserID = :c"), {{":c", code}}).toString();
}

// Runs the work and returns what the user would be told: the message number if the error carries
// one, such as "1068", otherwise its text. An empty result means no UserError was thrown; other
// exceptions pass through and fail the test.
QString refusal(const std::function<void()>& work)
{
    try {
        work();
    } catch (const core::UserError& e) {
        return e.messageNumber().isEmpty() ? e.text() : e.messageNumber();
    }
    return {};
}

core::Operator clerk()
{
    core::Operator op;
    op.U_ID = QStringLiteral("1");
    op.UserID = QStringLiteral("A01");
    op.UName = QStringLiteral("收银员一二三四五六七八九");   // 12 characters: 10 are kept
    return op;
}

// Builds and saves the account through the same two calls the logic offers its users, so the row
// gets a real number and defaults. The result is the key of the one added row.
qint64 addAccount(Db& db, const QString& man)
{
    DepositAccount a = newDepositAccount(db, clerk());
    a.JMan = man;
    PendingRows<DepositAccount> p;
    p.added << a;
    return saveDepositAccounts(db, p).value(0);
}

// The account must already be saved, because newDepositItem refuses the key 0.
qint64 addItem(Db& db, qint64 account, const QString& content)
{
    DepositItem it = newDepositItem(db, account, clerk());
    it.JSContent = content;
    PendingRows<DepositItem> p;
    p.added << it;
    return saveDepositItems(db, p).value(0);
}

// Shared by the parent, which puts it first in the station's arguments, and by main, which
// recognises it.
const char* const kTakeOutMode = "--take-out-station";

// Child mode: one station taking item argv[5] out, as clerk argv[6].
int takeOutStation(int argc, char** argv)
{
    // argv[2] and argv[3] give the engine and the catalog location, and argv[4] the start time
    // common to both stations.
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // The catalog is opened before the wait, so the time a connection takes does not separate
        // the two stations when the race starts.
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        // The inner try covers just the take-out. A refusal there means this station lost the
        // race, which is an expected outcome, while a standard exception that reaches the outer
        // catch is reported as a failed station.
        try {
            takeOutDepositItem(*db, QByteArray(argv[5]).toLongLong(), QString::fromLocal8Bit(argv[6]), {});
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

// Qt Test runs each _data slot before the slot it is named after and then repeats that test once
// per row. With engineRows or forEachEngine the rows are also spread over the engines, and
// KALO_SKIP_UNLESS_ENGINE skips those that cannot run here.
class TstOpCards : public QObject
{
    Q_OBJECT

private slots:
    void missingPerson_data();
    void missingPerson();
    void readCardOwners_data();
    void readCardOwners();
    void fingerOwners_data();
    void fingerOwners();
    void registeredStaffLogIn_data() { testsupport::engineRows(); }
    void registeredStaffLogIn();

    void newItemNeedsSavedAccount_data() { testsupport::engineRows(); }
    void newItemNeedsSavedAccount();
    void takeOutOnce_data() { testsupport::engineRows(); }
    void takeOutOnce();
    void twoStationsTakeOutOneItem_data() { testsupport::engineRows(); }
    void twoStationsTakeOutOneItem();
    void deletingAccounts_data() { testsupport::engineRows(); }
    void deletingAccounts();
    void changedMeanwhile_data() { testsupport::engineRows(); }
    void changedMeanwhile();
    void find_data();
    void find();
};

// A person that is not there, in either mode, and keys that are no keys.
void TstOpCards::missingPerson_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QString>("key");
    // The row helper has already filled the engine column, so the values streamed in start at the
    // second column, "employee".
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("operator, unknown key") << false << "99999";
        // O1 does exist, but as a UserID. Operators are looked up by U_ID, so this text must find
        // nobody and must not raise an error either.
        row("operator, not a number") << false << "O1";
        row("operator, empty") << false << "";
        row("employee, unknown code") << true << "E9";
        row("employee, empty") << true << "";
    });
}

void TstOpCards::missingPerson()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    QFETCH(QString, key);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    addStaff(cat.db());
    QVERIFY(!loadStaffPerson(cat.db(), employee, key));
    QCOMPARE(staffNotFoundText(employee), employee ? QStringLiteral("员工没找到，请重新操作")
                                                  : QStringLiteral("操作员没找到，请重新操作"));
}

// A card text belongs to one operator among operators and one employee among employees:
// another's is refused and nothing is written; one's own, or one held on the other side,
// is kept.
void TstOpCards::readCardOwners_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("stored");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("operator takes another's card") << false << "O2" << "C-1" << false;
        row("operator keeps his own card") << false << "O1" << "C-1" << true;
        // C-9 belongs to E1, but in B_Employee. The ownership check for O2 stays within B_User, so
        // the text is stored and each table then holds it once.
        row("operator takes an employee's text") << false << "O2" << "C-9" << true;
        row("employee takes another's card") << true << "E2" << "C-9" << false;
        row("employee takes an operator's text") << true << "E2" << "C-1" << true;
        row("new card") << true << "E2" << "C-new" << true;
    });
}

void TstOpCards::readCardOwners()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    QFETCH(QString, who);
    QFETCH(QString, card);
    QFETCH(bool, stored);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addStaff(db);
    const auto person = loadStaffPerson(db, employee, keyOf(db, employee, who));
    QVERIFY(person);
    const QString refused = refusal([&] { storeReadCard(db, *person, card, employee); });
    QCOMPARE(refused.isEmpty(), stored);
    if (!stored)
        QVERIFY(!refused.contains(card));   // the text of a card is never shown
    const QString table = employee ? "B_Employee" : "B_User";
    const QString code = employee ? "E_ID" : "UserID";
    const QString now = db.scalar(QStringLiteral("SELECT ReadCard FROM %1 WHERE %2 = :c").arg(table, code), {{":c", who}}).toString();
    // A refused O2 or E2 had no card before, so the column reads as an empty string and differs
    // from the card. O1 held C-1 from the start.
    QCOMPARE(now == card, stored || who == "O1");
    // Counts holders within one table. After a refusal the earlier owner is the one holder; after
    // a store it is the new one; storing one's own card again must not add a second.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ReadCard = :c").arg(table), {{":c", card}}).toInt(),
             card == "C-new" || card == "C-1" || card == "C-9" ? 1 : 0);
}

// A finger enrolled as another person's (of the same side) is refused; re-enrolling one's
// own finger, or a new one, is written with its flag and number.
void TstOpCards::fingerOwners_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("finger");
    QTest::addColumn<QString>("print");
    QTest::addColumn<bool>("stored");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("operator, another's finger") << false << "O2" << 1 << "fp-o1" << false;
        row("operator, his own finger again") << false << "O1" << 1 << "fp-o1" << true;
        // The finger number picks the columns: finger 2 goes to Hand2, isHand2 and FID2. The print
        // is E1's, and as he is on the other side it is accepted.
        row("operator, an employee's finger") << false << "O2" << 2 << "fp-e1" << true;
        row("employee, another's finger") << true << "E2" << 3 << "fp-e1" << false;
        row("employee, a new finger") << true << "E2" << 3 << "fp-new" << true;
    });
}

void TstOpCards::fingerOwners()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    QFETCH(QString, who);
    QFETCH(int, finger);
    QFETCH(QString, print);
    QFETCH(bool, stored);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addStaff(db);
    platform::SimulatedFingerprintReader reader;
    const auto person = loadStaffPerson(db, employee, keyOf(db, employee, who));
    QVERIFY(person);
    const QString refused = refusal([&] { storeFinger(db, reader, *person, finger, print); });
    QCOMPARE(refused.isEmpty(), stored);
    // As with cards, the message may name the owner but must not repeat the print.
    QVERIFY(!refused.contains(print));
    const QString n = QString::number(finger);
    // The finger number becomes a column suffix and the aliases drop it again, so the checks below
    // read the same for every finger. Finger 3 selects isHand3 AS isHand, FID3 AS FID and Hand3 AS
    // Hand.
    const auto row = db.one(QStringLiteral("SELECT isHand%1 AS isHand, FID%1 AS FID, Hand%1 AS Hand FROM %2 WHERE %3 = :c")
                                .arg(n, employee ? "B_Employee" : "B_User", employee ? "E_ID" : "UserID"),
                            {{":c", who}});
    QVERIFY(row);
    const bool before = who == "O1";   // O1's finger 1 was there already
    QCOMPARE(row->flag("isHand"), stored || before);
    QCOMPARE(row->text("Hand") == print, stored || before);
    // addOperator leaves FID1 unset, so the number can be expected only where storeFinger has
    // written the row.
    if (stored)
        QCOMPARE(row->integer("FID"), qint64(finger));
}

// What a registration is for: the operator's wedge card and finger log him in, the
// manager's card and finger approve.
void TstOpCards::registeredStaffLogIn()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addStaff(db);
    platform::SimulatedFingerprintReader reader;
    const auto o2 = loadStaffPerson(db, false, keyOf(db, false, "O2"));
    storeReadCard(db, *o2, "W-2");
    storeFinger(db, reader, *o2, 2, "fp-o2");
    QCOMPARE(core::loginByWedgeCard(db, {true, false}, "W-2").op.UserID, QStringLiteral("O2"));
    QCOMPARE(core::loginByFingerprint(db, {true, false}, reader, "fp-o2").op.UserID, QStringLiteral("O2"));
    // This path takes the login id itself, the text a made operator card carries, and so does not
    // depend on the card text "W-2" stored above.
    QCOMPARE(core::loginByCardUserID(db, {true, false}, o2->code).op.UserID, QStringLiteral("O2"));

    const auto e2 = loadStaffPerson(db, true, "E2");
    // The last argument is true here and left at its default for O2; the isCard check at the end
    // of this test relies on it.
    storeReadCard(db, *e2, "M-2", true);
    storeFinger(db, reader, *e2, 1, "fp-e2");
    QCOMPARE(core::managerByCard(db, "M-2").value().E_ID, QStringLiteral("E2"));
    QCOMPARE(core::managerByFinger(db, reader, "fp-e2").manager.E_ID, QStringLiteral("E2"));
    // The person is loaded again because e2 is a const copy from before the writes and still shows
    // the old flags.
    QVERIFY(loadStaffPerson(db, true, "E2")->isCard);
    // The array counts from 0 and fingers from 1, so finger 1 is isHand[0].
    QVERIFY(loadStaffPerson(db, true, "E2")->isHand[0]);
}

// An account not yet saved takes no items (1068); a saved one does, with now, 15 days and
// "存放"; the numbers of accounts follow the rule of "C_JSCF"; names keep 10 characters.
void TstOpCards::newItemNeedsSavedAccount()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // 0 is the key of an account that has not been saved. The refusal comes when the item is
    // created, before there is anything to save.
    QCOMPARE(refusal([&] { newDepositItem(db, 0, clerk()); }), QStringLiteral("1068"));
    // Neither account is saved, yet their numbers must differ, so a number is settled when the
    // record is made and not at the save.
    const DepositAccount first = newDepositAccount(db, clerk());
    const DepositAccount second = newDepositAccount(db, clerk());
    QVERIFY(first.JID.startsWith(QStringLiteral("JC")));
    QVERIFY(first.JID != second.JID);
    // Three characters of 收银员 plus seven more make the ten that are kept; 八九 is cut off.
    QCOMPARE(first.opName, QStringLiteral("收银员一二三四五六七"));
    const qint64 acct = addAccount(db, "张三");
    const qint64 item = addItem(db, acct, "茅台 1 瓶");
    const DepositItem it = loadDepositItem(db, item).value();
    QCOMPARE(it.Status, kDeposited);
    QCOMPARE(it.KDateNum, 15);
    QCOMPARE(it.COperator, QStringLiteral("收银员一二三四五六七"));
    QVERIFY(it.CFDate.isValid());
    // The take-out time stays invalid until takeOutDepositItem sets it, which is how a deposited
    // item differs from one that has been taken.
    QVERIFY(!it.QZDate.isValid());
    QCOMPARE(loadDepositAccounts(db).value(0).opName, QStringLiteral("收银员一二三四五六七"));
}

// Taken out once: the second time is refused and the first time and clerk stay.
void TstOpCards::takeOutOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 item = addItem(db, addAccount(db, "张三"), "红酒");
    takeOutDepositItem(db, item, "小王", "取走");
    const DepositItem first = loadDepositItem(db, item).value();
    QCOMPARE(first.Status, kTakenOut);
    QVERIFY(first.QZDate.isValid());
    // Waits past a full second, so that a second take-out that did overwrite the time would show
    // even where times are stored in whole seconds.
    QTest::qWait(1100);
    QVERIFY(!refusal([&] { takeOutDepositItem(db, item, "小李", "再取"); }).isEmpty());
    const DepositItem again = loadDepositItem(db, item).value();
    QCOMPARE(again.QZDate, first.QZDate);
    QCOMPARE(again.QOperator, QStringLiteral("小王"));
    QCOMPARE(again.Remark, QStringLiteral("取走"));
    // Nor does an edit of the item editor bring it back.
    PendingRows<DepositItem> p;
    DepositItem edited = again;
    edited.JSContent = "白酒";
    // A change is a pair: the row as it was read, then the row as edited. The first half matches
    // what is stored, so the save goes through, and the item must still be marked as taken out
    // afterwards.
    p.changed.append({again, edited});
    saveDepositItems(db, p);
    QCOMPARE(loadDepositItem(db, item)->Status, kTakenOut);
}

// Two workstations take one item out at the same moment: exactly one does.
void TstOpCards::twoStationsTakeOutOneItem()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 item = addItem(db, addAccount(db, "张三"), "红酒");
    // Both stations get the same start time, set far enough ahead for two processes to start and
    // open the catalog.
    const QString startAt = QString::number(testsupport::raceStart(2500));
    QList<QStringList> stations;
    // The order must match what takeOutStation reads: mode, engine, location, start time, item and
    // clerk become argv[1] to argv[6].
    for (const char* who : {"A", "B"})
        stations << QStringList{QString::fromLatin1(kTakeOutMode), engine, testsupport::catalogLocation(cat), startAt,
                                QString::number(item), QString::fromLatin1(who)};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    // Checked first, so that a station that broke down is not taken for one that was refused.
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(loadDepositItem(db, item)->Status, kTakenOut);
}

// An account still holding deposited items is kept, and nothing else of that save is
// written; once they are taken out it goes, its items with it.
void TstOpCards::deletingAccounts()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 acct = addAccount(db, "张三");
    const qint64 item = addItem(db, acct, "红酒");
    addItem(db, acct, "白酒");
    // Read after both items were added and used as the "before" row for both delete attempts
    // below.
    const DepositAccount seen = loadDepositAccounts(db).value(0);

    PendingRows<DepositAccount> p;
    p.deleted << seen;
    DepositAccount other = newDepositAccount(db, clerk());
    // The added account is harmless on its own. It is there to show that a refused delete takes
    // the rest of the save down with it.
    p.added << other;
    QVERIFY(refusal([&] { saveDepositAccounts(db, p); }).contains(seen.JID));
    // Had the addition been written there would be two accounts, and had the deletion been written
    // the old one would be gone.
    QCOMPARE(loadDepositAccounts(db).size(), 1);
    QCOMPARE(loadDepositItems(db, acct).size(), 2);

    takeOutDepositItem(db, item, "小王", {});
    takeOutDepositItem(db, loadDepositItems(db, acct).value(1).Aut_ID, "小王", {});
    // The deletion stays queued with the row first read; just the addition is dropped. With both
    // items taken out, the same request now succeeds.
    p.added.clear();
    saveDepositAccounts(db, p);
    QVERIFY(loadDepositAccounts(db).isEmpty());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM C_JSCFDetail").toInt(), 0);
}

// A change from rows another station changed or deleted meanwhile writes nothing; an item
// for an account deleted meanwhile is refused too.
void TstOpCards::changedMeanwhile()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // A second connection to the same catalog plays the other station.
    auto other = cat.openAnother();
    const qint64 acct = addAccount(db, "张三");
    const qint64 item = addItem(db, acct, "红酒");
    // Both snapshots are taken before the other station writes, so they are out of date by the
    // time they are saved from.
    const DepositAccount seenAccount = loadDepositAccounts(db).value(0);
    const DepositItem seenItem = loadDepositItem(db, item).value();

    // Tel is not the field edited below. The save must be refused all the same, so comparing only
    // the edited field would not be enough.
    other->exec("UPDATE C_JSCF SET Tel = '138' WHERE Aut_ID = :k", {{":k", acct}});
    takeOutDepositItem(*other, item, "小王", {});

    PendingRows<DepositAccount> pa;
    DepositAccount a = seenAccount;
    a.JMan = "李四";
    pa.changed.append({seenAccount, a});
    QCOMPARE(refusal([&] { saveDepositAccounts(db, pa); }), QStringLiteral("数据已被其他站点修改，请刷新后再试"));
    QCOMPARE(loadDepositAccounts(db).value(0).JMan, QStringLiteral("张三"));

    PendingRows<DepositItem> pi;
    DepositItem edited = seenItem;
    edited.JSContent = "白酒";
    pi.changed.append({seenItem, edited});
    QCOMPARE(refusal([&] { saveDepositItems(db, pi); }), QStringLiteral("数据已被其他站点修改，请刷新后再试"));
    QCOMPARE(loadDepositItem(db, item)->JSContent, QStringLiteral("红酒"));

    // The account goes at the other station; an item added here from the old view is refused.
    other->exec("DELETE FROM C_JSCFDetail");
    // Items go before accounts, since each item row refers to its account.
    other->exec("DELETE FROM C_JSCF");
    PendingRows<DepositItem> late;
    DepositItem fresh = seenItem;
    // A zero key makes the copy a new row, but it still carries the key of the account that has
    // just been deleted.
    fresh.Aut_ID = 0;
    late.added << fresh;
    QCOMPARE(refusal([&] { saveDepositItems(db, late); }), QStringLiteral("数据已被其他站点修改，请刷新后再试"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM C_JSCFDetail").toInt(), 0);
}

// The find is a plain-text predicate: quotes and wildcards are characters.
void TstOpCards::find_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("kept");
    QTest::newRow("neither") << "" << "" << true;
    QTest::newRow("part of the name") << "O'B" << "" << true;
    QTest::newRow("a quote alone") << "'" << "" << true;
    // In an SQL LIKE pattern "%" would match every name. Here it is searched for as a character,
    // and O'Brien has none.
    QTest::newRow("a wildcard is a character") << "%" << "" << false;
    QTest::newRow("SQL text") << "' OR '1'='1" << "" << false;
    QTest::newRow("number part") << "" << "0007" << true;
    QTest::newRow("both hold") << "Brien" << "JC" << true;
    // Both conditions must hold: "Brien" is part of the name, but "JX" is not part of JC0007. An
    // empty condition holds for any account.
    QTest::newRow("one fails") << "Brien" << "JX" << false;
}

// Needs no catalog, as the match works on an account in memory; hence the rows have no engine
// column.
void TstOpCards::find()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(bool, kept);
    DepositAccount a;
    a.JMan = QStringLiteral("O'Brien");
    a.JID = QStringLiteral("JC0007");
    QCOMPARE(depositAccountMatches(a, name, number), kept);
}

int main(int argc, char** argv)
{
    // Seven arguments are the program name, the mode and five values. The check comes before
    // QCoreApplication is created, because takeOutStation creates its own and a process may have
    // just one, and before Qt Test could reject the mode as an unknown option.
    if (argc >= 7 && qstrcmp(argv[1], kTakeOutMode) == 0)
        return takeOutStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstOpCards t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_opcards.moc"
