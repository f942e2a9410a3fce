/*
 * Tests the card, fingerprint, password and PIN logic against simulated readers and throwaway test
 * catalogs, with no window shown. Data-driven slots pair a table of rows with a test body that
 * builds its own reader or catalog, runs the logic and compares the outcome. Refusals travel as
 * UserError exceptions, which the bodies catch and compare as text. Tests that touch the database
 * run per engine and fill the catalog through the small insert helpers at the top. The installed
 * services and the scripted prompter are the state shared between tests, so they are rebuilt
 * around each run.
 */
#include "core/logic/Services.h"
#include "core/screens/QtServices.h"
#include "core/logic/CardServerLink.h"
#include "core/logic/Errors.h"
#include "core/logic/LegacyCipher.h"
#include "core/logic/ManagerApproval.h"
#include "core/logic/MemberCardCheck.h"
#include "core/logic/MifareCard.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Prompter.h"
#include "core/logic/Secrets.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/CardReader.h"
#include "platform/logic/Fingerprint.h"

#include <QTest>
#include <functional>
#include <memory>

using namespace core;

namespace {

// Turns an empty string into a null QVariant, so the helpers below store SQL NULL instead of an
// empty text for a missing password, card, finger or PIN.
QVariant opt(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Inserts one employee and returns the generated Aut_ID. isCard is not passed in but follows from
// readCard: "C-1" stores 1, an empty card stores NULL in ReadCard and 0 in isCard. storedPwd goes
// in exactly as given, so the caller chooses the stored form, hashed or enciphered.
qint64 addEmployee(Db& db, const QString& code, const QString& name, bool manager,
                   const QString& storedPwd, const QString& readCard, const QString& hand1 = {})
{
    return db.insert("INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, PWD, ReadCard, Hand1, isCard) "
                     "VALUES (:id, :name, '男', :mgr, :pwd, :card, :h1, :isCard) RETURNING Aut_ID",
                     {{":id", code}, {":name", name}, {":mgr", manager ? 1 : 0}, {":pwd", opt(storedPwd)},
                      {":card", opt(readCard)}, {":h1", opt(hand1)}, {":isCard", readCard.isEmpty() ? 0 : 1}});
}

// Managers and a waiter: E001 with a hashed password, a card and a finger; E002 a waiter
// with a card and a finger; E003 and E004 share one card; E004 keeps an older password form.
void addStaff(Db& db)
{
    // Any employees already in the catalog must go first, because tests count rows: lists()
    // expects exactly three managers, which are E001, E003 and E004.
    db.exec("DELETE FROM B_Employee");
    addEmployee(db, "E001", "王经理", true, testsupport::fixtureHash("m1"), "C-1", "fp-m");
    addEmployee(db, "E002", "小李", false, testsupport::fixtureHash("w2"), "C-2", "fp-w");
    // The shared card C-dup makes the owner ambiguous: approval() expects it to approve nobody,
    // while the card check in lists() expects both holders to be listed.
    addEmployee(db, "E003", "李经理", true, testsupport::fixtureHash("m3"), "C-dup");
    addEmployee(db, "E004", "赵经理", true, EncryptText("m4", true), "C-dup");
}

// Maps the visible code E_ID to the row key Aut_ID. checkEmployeePassword and clearRegistration
// take the row key, and it is generated by the database, so tests must look it up and not assume a
// number.
qint64 employeeKey(Db& db, const QString& code)
{
    return db.scalar("SELECT Aut_ID FROM B_Employee WHERE E_ID = :c", {{":c", code}}).toLongLong();
}

// Inserts a member whose card text goes into CCIP. storedPin is written as given: a hash, an older
// plain PIN such as "4321", or NULL when empty.
qint64 addMember(Db& db, const QString& code, const QString& card, const QString& storedPin)
{
    return db.insert("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD) VALUES (:id, '会员', :card, :pin) "
                     "RETURNING Aut_ID",
                     {{":id", code}, {":card", card}, {":pin", opt(storedPin)}});
}

} // namespace

// Qt Test calls the private slots in the order declared and takes the rows for a slot from the
// slot of the same name ending in _data. init() and cleanup() run around each row, not once per
// slot. Tests that need no columns beyond the engine name use engineRows() directly as their data
// slot.
class TstCards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readCard_data();
    void readCard();
    void writeCard_data();
    void writeCard();
    void changeCardKey_data() { testsupport::engineRows(); }
    void changeCardKey();
    void storedKeys();
    void pollShowsAReaderErrorOnce();
    void approval_data();
    void approval();
    void olderPasswordIsUpgraded_data() { testsupport::engineRows(); }
    void olderPasswordIsUpgraded();
    void lists_data() { testsupport::engineRows(); }
    void lists();
    void memberCard_data();
    void memberCard();
    void chainLookup_data() { testsupport::engineRows(); }
    void chainLookup();
    void decideSwipe_data();
    void decideSwipe();

private:
    // Kept here as well as in the installed services, so that a test can look at the messages it
    // collected. init() replaces it, so messages do not carry over from one row to the next.
    std::shared_ptr<ScriptedPrompter> m_prompter;
};

void TstCards::init()
{
    m_prompter = std::make_shared<ScriptedPrompter>();
    // Clears whatever services are installed before putting in new ones, so a row starts from the
    // same state even when the one before it stopped early on a failed check.
    resetServices();
    installQtServices(ProgramKind::Corvane, m_prompter);
}

void TstCards::cleanup()
{
    resetServices();
}

// What ReadCard gives and says, by key and reader state; the front desks say nothing.
void TstCards::readCard_data()
{
    QTest::addColumn<QString>("usedKey");
    QTest::addColumn<int>("failStatus");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("right key") << "staff" << 0 << false << "E01" << "";
    QTest::newRow("wrong key") << "other" << 0 << false << "" << "密码认证错误";
    QTest::newRow("wrong key, front desk") << "other" << 0 << true << "" << "";
    QTest::newRow("empty key") << "" << 0 << false << "" << "读卡密码错误，请检查";
    QTest::newRow("empty key, front desk") << "" << 0 << true << "" << "";
    QTest::newRow("read error") << "staff" << 13 << false << "" << "读卡错误";
    QTest::newRow("write error") << "staff" << 14 << false << "" << "写卡错误";
    QTest::newRow("select error is silent") << "staff" << 10 << false << "" << "";
    QTest::newRow("no card is silent") << "staff" << 8 << false << "" << "";
}

void TstCards::readCard()
{
    QFETCH(QString, usedKey);
    QFETCH(int, failStatus);
    QFETCH(bool, silent);
    QFETCH(QString, text);
    QFETCH(QString, error);
    platform::SimulatedCardReader reader;
    reader.putCard("E01", "staff");
    reader.failStatus = failStatus;
    // The notices are derived from the program kind, so this also checks cardNoticesOf: with the
    // wrong key "other", Corvane must throw the message and Mesaro must return an empty text
    // without throwing.
    const CardNotices notices = silent ? cardNoticesOf(ProgramKind::Mesaro) : cardNoticesOf(ProgramKind::Corvane);
    QString thrown;
    QString got;
    // Both variables start empty and at most one gets filled. A silent failure leaves both empty,
    // which is how the rows tell it from a reported one.
    try {
        got = ReadCard(reader, usedKey, notices);
    } catch (const UserError& e) {
        thrown = e.text();
    }
    QCOMPARE(got, text);
    QCOMPARE(thrown, error);
    // A beep confirms a successful read, so it is expected once when text came back and not at all
    // on a failure, whether silent or reported.
    QCOMPARE(reader.beeps, text.isEmpty() ? 0 : 1);
    // Logic code reports by throwing and leaves the display to its caller; a message in the
    // prompter would mean ReadCard had shown something itself.
    QVERIFY(m_prompter->messages.isEmpty());   // logic shows nothing
}

void TstCards::writeCard_data()
{
    QTest::addColumn<QString>("cardKey");
    QTest::addColumn<QString>("usedKey");
    QTest::addColumn<QString>("cardText");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("onCard");
    // Checks overlong text: 60 characters are accepted and reported as written, but just the first
    // 47 are found on the card afterwards. The rest is cut without an error.
    const QString sixty(60, 'x');
    QTest::newRow("right key") << "staff" << "staff" << "U01" << true << true << "" << "U01";
    QTest::newRow("new card, factory key") << "" << "" << "U02" << true << true << "" << "U02";
    QTest::newRow("wrong key") << "staff" << "other" << "U01" << true << false << "密码认证错误" << "OLD";
    QTest::newRow("empty text") << "staff" << "staff" << "" << true << false << "写卡内容错误，请检查" << "OLD";
    // A missing reader gives false with no exception, unlike a wrong key or empty text, which
    // throw. The old content stays on the card in all three cases.
    QTest::newRow("no reader") << "staff" << "staff" << "U01" << false << false << "" << "OLD";
    QTest::newRow("sixty characters") << "staff" << "staff" << sixty << true << true << "" << sixty.left(47);
}

void TstCards::writeCard()
{
    QFETCH(QString, cardKey);
    QFETCH(QString, usedKey);
    QFETCH(QString, cardText);
    QFETCH(bool, attached);
    QFETCH(bool, written);
    QFETCH(QString, error);
    QFETCH(QString, onCard);
    platform::SimulatedCardReader reader;
    reader.putCard("OLD", cardKey);
    reader.attached = attached;
    bool ok = false;
    QString thrown;
    try {
        ok = WriteCard(reader, usedKey, cardText);
    } catch (const UserError& e) {
        thrown = e.text();
    }
    QCOMPARE(ok, written);
    QCOMPARE(thrown, error);
    // Decodes the card's block directly instead of calling ReadCard, so a fault in reading cannot
    // hide one in writing, and a row with a wrong key can still be checked for unchanged content.
    QCOMPARE(platform::cardTextOfBlock(reader.cardBlock()), onCard);
    QCOMPARE(reader.beeps, written ? 1 : 0);
}

// A key change re-keys the card and remembers each new key once per kind, sealed; a refused
// change writes nothing.
void TstCards::changeCardKey()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    platform::SimulatedCardReader reader;
    reader.putCard("E01", "");
    // Counts the history rows of all kinds together. The expected totals below build up step by
    // step, so inserting or moving a key change shifts the later numbers.
    auto rows = [&db] { return db.scalar("SELECT COUNT(*) FROM S_CardPwdHistory").toInt(); };

    // The card was put down with an empty key, so the old key passed is empty too. From here on,
    // each successful change must name the key left by the one before it.
    QVERIFY(ChangeCardKey(db, reader, "", "staff1", ""));
    QCOMPARE(ReadCard(reader, "staff1"), QStringLiteral("E01"));
    QCOMPARE(rows(), 1);
    const QString stored = db.scalar("SELECT epwd FROM S_CardPwdHistory").toString();
    // The stored value must be in sealed form and must not contain the key in readable text, while
    // cardKeyHistory still gives the key back opened.
    QVERIFY(isSealedSecret(stored));
    QVERIFY(!stored.contains("staff1"));
    QCOMPARE(cardKeyHistory(db, ""), QStringList{"staff1"});

    // The same key again (a second card): no second row. Another kind: a row of its own.
    reader.putCard("E02", "");
    QVERIFY(ChangeCardKey(db, reader, "", "staff1", ""));
    QCOMPARE(rows(), 1);
    // The operator-card screen names no kind at all: the same history as the empty kind.
    QVERIFY(ChangeCardKey(db, reader, "staff1", "staff1", QString()));
    // The count stays at 1 because a null kind is treated like the empty one. If it were stored or
    // compared as NULL, it would not match the earlier row and a second one would appear.
    QCOMPARE(rows(), 1);
    QCOMPARE(cardKeyHistory(db, QString()), QStringList{"staff1"});
    // The history is kept per kind: "vip9" under 会员卡 adds the second row, and asking for that kind
    // returns just that key, without "staff1".
    QVERIFY(ChangeCardKey(db, reader, "staff1", "vip9", "会员卡"));
    QCOMPARE(rows(), 2);
    QCOMPARE(cardKeyHistory(db, "会员卡"), QStringList{"vip9"});

    // A key of older data, kept enciphered, is recognised as the same key.
    db.exec("INSERT INTO S_CardPwdHistory (ctype, epwd) VALUES ('', :k)", {{":k", EncryptText("old77", true)}});
    QVERIFY(ChangeCardKey(db, reader, "vip9", "old77", ""));
    QCOMPARE(rows(), 3);

    // Refusals: the wrong old key, an empty new key; neither touches card nor history.
    QVERIFY_THROWS_EXCEPTION(UserError, ChangeCardKey(db, reader, "wrong", "fresh", ""));
    QVERIFY_THROWS_EXCEPTION(UserError, ChangeCardKey(db, reader, "old77", "", ""));
    reader.removeCard();
    // Written out as try and catch because the message matters here, not just the exception type.
    // QFAIL ends the test if the call returns normally.
    try {
        ChangeCardKey(db, reader, "old77", "fresh", "");
        QFAIL("no card must be refused");
    } catch (const UserError& e) {
        QCOMPARE(e.text(), QStringLiteral("请将卡放在感应区"));
    }
    QCOMPARE(rows(), 3);
    reader.putCard("E03", "old77");
    reader.failStatus = 99;                 // a status without a message: false, silently
    QVERIFY(!ChangeCardKey(db, reader, "old77", "fresh", ""));
    QCOMPARE(rows(), 3);
}

// openStoredKey accepts three stored forms: sealed, enciphered and plain. Text that carries the
// sealed prefix but cannot be opened must throw, not pass as a plain key. The empty case is
// compared with a null QString, which Qt counts as equal to an empty one, so either result passes.
void TstCards::storedKeys()
{
    QCOMPARE(openStoredKey(sealSecret("k1")), QStringLiteral("k1"));
    QCOMPARE(openStoredKey(EncryptText("k2", true)), QStringLiteral("k2"));
    QCOMPARE(openStoredKey("plain"), QStringLiteral("plain"));
    QCOMPARE(openStoredKey(""), QString());
    QVERIFY_THROWS_EXCEPTION(Error, openStoredKey("sealed1:AAAA"));
}

// A poll every second shows a reader error once, not every second; the front desks' poll
// shows nothing.
void TstCards::pollShowsAReaderErrorOnce()
{
    platform::SimulatedCardReader reader;
    reader.putCard("E01", "right");
    // The poll object remembers what it has already reported, so the same instance must be used
    // for consecutive ticks; a new one for each tick would repeat the message.
    CardPoll poll(reader, CardNotices::Shown);
    // Each tick as the waiting dialogs run it: a refusal goes to the screen's display.
    QStringList refused;
    // Turns a refusal into an entry in the list and an empty result, so ticking goes on after an
    // error as it would in a dialog.
    auto tick = [&](CardPoll& p, const char* key) {
        try {
            return p.tick(QString::fromLatin1(key));
        } catch (const UserError& e) {
            refused << e.text();
            return QString();
        }
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tick(poll, "wrong"), QString());
    reader.failStatus = platform::kCardReadError;
    tick(poll, "right");
    tick(poll, "right");
    // Five failing ticks give two entries: three with the wrong key give one, two with the read
    // error give another. A different error is still reported although one was shown before.
    QCOMPARE(refused, (QStringList{"密码认证错误", "读卡错误"}));
    reader.failStatus = 0;
    QCOMPARE(tick(poll, "right"), QStringLiteral("E01"));

    refused.clear();
    CardPoll silent(reader, cardNoticesOf(ProgramKind::Quillet));
    tick(silent, "wrong");
    // With notices shown, an empty key would also be refused with a message; the silent poll must
    // swallow both this and the wrong key.
    tick(silent, "");
    QVERIFY(refused.isEmpty());
}

// Each way of approval, right and wrong. Steps: "reason=<memo>", "pick=<E_ID>/<typed>",
// "card=<text>", "finger=<template>"; options: R = TCMangerMIRemark, M = MangerMIMA,
// C = TCReadCard.
void TstCards::approval_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("asked");    // passwords asked for

    // Adds the whole table once per engine, with engineRow supplying the engine column and the row
    // name. The inner lambda adds the other columns in the order declared above, so the two must
    // be changed together.
    testsupport::forEachEngine([](const testsupport::EngineRow& engineRow) {
        auto row = [&](const char* name, const char* options, const char* steps, bool approved, const char* result,
                       int asked) {
            engineRow(name) << QString(options) << QString::fromUtf8(steps) << approved << QString::fromUtf8(result)
                            << asked;
        };
        row("reason alone approves", "", "reason=经理招待", true, "经理招待", 0);
        row("reason waits for a manager", "R", "reason=经理招待", false, "经理招待", 0);
        // The result joins the manager's name and the reason: 王经理 and 经理招待 give 王经理经理招待. As long
        // as no manager has approved, the text is the reason alone.
        row("reason, then manager's password", "RM", "reason=经理招待;pick=E001/m1", true, "王经理经理招待", 1);
        row("manager's wrong password", "RM", "reason=经理招待;pick=E001/bad", false, "经理招待", 1);
        // M is not set here, yet the password is still asked for once: choosing a name from the
        // list does not approve by itself.
        row("a picked name alone still asks", "R", "reason=经理招待;pick=E001/bad", false, "经理招待", 1);
        row("picked name, right password", "", "pick=E001/m1", true, "王经理", 1);
        row("older password form", "M", "pick=E004/m4", true, "赵经理", 1);
        // With C set, a picked name is ignored and the password is not even asked for, hence 0,
        // although "m1" would be right.
        row("card only: no pick", "RC", "reason=经理招待;pick=E001/m1", false, "经理招待", 0);
        row("manager's card", "RC", "reason=经理招待;card=C-1", true, "王经理经理招待", 0);
        row("waiter's card", "RC", "reason=经理招待;card=C-2", false, "经理招待", 0);
        // When two managers hold the same card text, it is unclear who approves, so nobody does.
        // The next row shows that letter case counts: c-1 is not C-1.
        row("card held by two managers", "RC", "card=C-dup", false, "", 0);
        row("card text not exact", "RC", "card=c-1", false, "", 0);
        row("manager's finger", "RC", "reason=老顾客赠送;finger=fp-m", true, "王经理老顾客赠送", 0);
        row("waiter's finger", "RC", "finger=fp-w", false, "", 0);
        row("unknown finger", "RC", "finger=fp-x", false, "", 0);
    });
}

void TstCards::approval()
{
    QFETCH(QString, engine);
    QFETCH(QString, options);
    QFETCH(QString, steps);
    QFETCH(bool, approved);
    QFETCH(QString, result);
    QFETCH(int, asked);
    // The skip stands before the catalog is opened, so a row for an engine that is not available
    // ends without trying to create one.
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addStaff(db);
    db.exec("UPDATE B_Employee SET Hand1 = 'fp-m' WHERE E_ID = 'E001'");

    ApprovalOptions o;
    o.TCMangerMIRemark = options.contains('R');
    o.MangerMIMA = options.contains('M');
    o.TCReadCard = options.contains('C');
    // One approval object takes all steps of a row, so a reason chosen first is still there when a
    // later step brings the manager.
    ManagerApproval a(db, o, MemoGift);
    platform::SimulatedFingerprintReader finger;
    int passwords = 0;
    for (const QString& step : steps.split(';')) {
        const QString value = step.section('=', 1);
        if (step.startsWith("reason=")) {
            a.chooseReason(value);
        } else if (step.startsWith("pick=")) {
            const QString code = value.section('/', 0, 0);
            const QString typed = value.section('/', 1);
            Manager m;
            m.Aut_ID = employeeKey(db, code);
            m.E_Name = db.scalar("SELECT E_Name FROM B_Employee WHERE Aut_ID = :k", {{":k", m.Aut_ID}}).toString();
            // The callback stands in for the password dialog and counts how often it is opened. It
            // refers to m and typed, which live just in this branch, so it is valid only while
            // pickManager runs.
            a.pickManager(m, [&] {
                ++passwords;
                return checkEmployeePassword(db, QString::number(m.Aut_ID), typed);
            });
        } else if (step.startsWith("card=")) {
            a.swipeCard(value);
        } else if (step.startsWith("finger=")) {
            const FingerMatch match = a.placeFinger(finger, value);
            // The expected match comes from the template text itself: fp-m belongs to a manager,
            // fp-w to a waiter, and anything else to nobody.
            QCOMPARE(match, value == "fp-m" ? FingerMatch::Manager
                            : value == "fp-w" ? FingerMatch::NotAManager : FingerMatch::NoMatch);
        }
    }
    QCOMPARE(a.approved(), approved);
    QCOMPARE(a.resultText(), result);
    QCOMPARE(passwords, asked);
}

void TstCards::olderPasswordIsUpgraded()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addStaff(db);
    const QString key = QString::number(employeeKey(db, "E004"));
    // The order matters. A wrong password must leave the older form untouched; the first right one
    // replaces it with a hash; the second right one proves that the new hash matches the same
    // password.
    QVERIFY(!checkEmployeePassword(db, key, "wrong"));
    QVERIFY(!isPasswordHash(db.scalar("SELECT PWD FROM B_Employee WHERE E_ID = 'E004'").toString()));
    QVERIFY(checkEmployeePassword(db, key, "m4"));
    QVERIFY(isPasswordHash(db.scalar("SELECT PWD FROM B_Employee WHERE E_ID = 'E004'").toString()));
    QVERIFY(checkEmployeePassword(db, key, "m4"));
    // An unknown key and one that is not a number both give false instead of a database error.
    QVERIFY(!checkEmployeePassword(db, "999999", "m4"));
    QVERIFY(!checkEmployeePassword(db, "x", "m4"));
}

// The lists of the dialogs: reasons by kind, managers only, and the card check's lists
// without any secret column; clearing a registration.
void TstCards::lists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addStaff(db);

    // Collected in the order returned, so the sort order of the reasons is checked along with the
    // filter by kind. A kind without reasons, 7 here, gives an empty list.
    QStringList discount;
    for (const Row& r : memoRows(db, MemoDiscount))
        discount.append(r.text("Memo"));
    QCOMPARE(discount, (QStringList{"老顾客优惠", "经理特批"}));
    QVERIFY(memoRows(db, 7).isEmpty());
    QCOMPARE(managerRows(db).size(), 3);

    const QStringList secrets{"p_wd", "pwd", "readcard", "hand1", "hand2", "hand3"};
    for (const Rows& rows : {cardCheckOperators(db), cardCheckEmployees(db)}) {
        // Must come before the loop, because first() needs a row. Names are lowered before
        // comparison, so a secret column is found however the engine spells its case.
        QVERIFY(!rows.isEmpty());
        for (int i = 0; i < rows.first().count(); ++i)
            QVERIFY2(!secrets.contains(rows.first().fieldName(i).toLower()), qPrintable(rows.first().fieldName(i)));
    }
    QCOMPARE(cardCheckEmployees(db, CardOwnerFilter::ByReadCard, "C-dup").size(), 2);
    // The filter value is matched as plain text, quotes included. No employee holds a card with
    // that text, so the list is empty.
    QCOMPARE(cardCheckEmployees(db, CardOwnerFilter::ByReadCard, "C-1' OR '1'='1").size(), 0);
    QCOMPARE(cardCheckEmployees(db, CardOwnerFilter::ByCode, "E002").first().text("E_Name"), QStringLiteral("小李"));

    platform::SimulatedFingerprintReader finger;
    // The flag selects whose fingers are searched: with true the template belongs to waiter E002,
    // with false nobody is found for it. clearRegistration below takes the same flag before the
    // row key.
    QCOMPARE(fingerOwner(db, finger, true, "fp-w"), QStringLiteral("E002"));
    QCOMPARE(fingerOwner(db, finger, false, "fp-w"), QString());

    clearRegistration(db, true, employeeKey(db, "E002"));
    // The employee row itself survives; just the registration is emptied. isCard must drop
    // together with ReadCard, or the employee would still count as having a card.
    const Row cleared = db.one("SELECT * FROM B_Employee WHERE E_ID = 'E002'").value();
    QVERIFY(cleared.isNull("ReadCard"));
    QVERIFY(cleared.isNull("Hand1"));
    QVERIFY(!cleared.flag("isCard"));
    QCOMPARE(cardCheckEmployees(db, CardOwnerFilter::ByReadCard, "C-1").size(), 1);   // others stay
}

// The card check of a swiped text, locally: found, unknown, and the PIN when asked.
void TstCards::memberCard_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("isUMIMa");
    QTest::addColumn<bool>("askPin");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("pinAsked");
    testsupport::forEachEngine([](const testsupport::EngineRow& engineRow) {
        auto row = [&](const char* name, const char* card, bool umima, bool ask, const char* typed, CardCheck check,
                       bool asked) {
            engineRow(name) << QString(card) << umima << ask << QString(typed) << int(check) << asked;
        };
        // The PIN is asked for only when the card is found and both isUMIMa and askPin are true.
        // Each of the first two rows turns one of them off, and an unknown card ends the check
        // before any question.
        row("found, no PIN", "88001", false, true, "", CardCheck::Found, false);
        row("found, PIN off for this caller", "88001", true, false, "", CardCheck::Found, false);
        row("right PIN", "88001", true, true, "1234", CardCheck::Found, true);
        row("wrong PIN", "88001", true, true, "9999", CardCheck::PinRefused, true);
        row("older plain PIN", "88002", true, true, "4321", CardCheck::Found, true);
        row("unknown card", "88009", true, true, "1234", CardCheck::NotFound, false);
        // 8800 is the beginning of 88001 and 88002, so this row would fail if the lookup matched
        // by prefix.
        row("not exact", "8800", false, true, "", CardCheck::NotFound, false);
    });
}

void TstCards::memberCard()
{
    QFETCH(QString, engine);
    QFETCH(QString, card);
    QFETCH(bool, isUMIMa);
    QFETCH(bool, askPin);
    QFETCH(QString, typed);
    QFETCH(int, check);
    QFETCH(bool, pinAsked);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addMember(db, "V1", "88001", testsupport::fixtureHash("1234"));
    addMember(db, "V2", "88002", "4321");
    bool asked = false;
    // The asker receives a function that tests a typed PIN and hands back its answer, so the
    // stored PIN never reaches the caller. An empty MemberCardPlace means the lookup stays in the
    // given catalog.
    const CardCheck c = checkMemberCard(db, MemberCardPlace{}, card, isUMIMa, askPin, [&](const PinCheck& pin) {
        asked = true;
        return pin(typed);
    });
    QCOMPARE(int(c), check);
    QCOMPARE(asked, pinAsked);
    if (card == "88002" && c == CardCheck::Found)   // the older form is re-stored as a hash
        QVERIFY(isPasswordHash(db.scalar("SELECT CardPWD FROM B_Client WHERE C_ID = 'V2'").toString()));
}

// Chain mode looks the card up on the card server (a second catalog), asks the PIN there
// whatever the caller said, and fails the check when the server cannot be reached. Quillet's
// LocalOnly keeps the lookup local.
void TstCards::chainLookup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    // Each catalog holds a card that the other lacks, 99001 on the server and 77001 at the branch,
    // so the result alone tells which one was searched.
    testsupport::TestCatalog branch(engine);
    testsupport::TestCatalog server(engine);
    addMember(server.db(), "S1", "99001", testsupport::fixtureHash("2468"));
    addMember(branch.db(), "L1", "77001", QString());

    CardServerSettings settings;
    CardServerOpener opener;
    if (engine == "postgres") {
        const ServerAddress a = testsupport::postgresServer(server.pgDatabase());
        settings.DServer = a.host;
        settings.DPort = QString::number(a.port);
        settings.DUser = a.user;
        settings.DPwd = a.password;
        settings.catalog = a.database;
        opener = [](const ServerAddress& where) { return Db::openPostgres(where); };
    } else {
        settings.DServer = "cardserver";
        settings.DPort = "5999";
        const QString file = server.sqliteFile();
        // With SQLite there is no server to reach, so the opener plays one: the host name
        // "cardserver" opens the second catalog's file and any other host fails as a lost
        // connection would.
        opener = [file](const ServerAddress& where) -> std::unique_ptr<Db> {
            if (where.host != "cardserver")
                throw DbError("无法连接数据库服务器 " + where.host);
            return Db::openSqlite(file);
        };
    }
    bool reachable = true;
    // Reads the flag by reference, so later steps can make the server vanish and return without
    // building a new link. The false address makes both openers fail; for PostgreSQL, a host
    // starting with a slash names a local socket directory.
    const CardServerResolver resolver = [&](const CardServerSettings& s) {
        return reachable ? defaultCardServerAddress(s) : QStringLiteral("/nonexistent-card-server");
    };
    std::unique_ptr<Db> socket;
    QString address;
    MemberCardPlace place;
    place.chain = true;
    // Returns a plain pointer to the connection that socket owns, or null when connecting fails.
    // socket and address stay alive between calls, so a later check can reuse them.
    place.connect = [&]() -> Db* {
        return ConnectCardServer(socket, settings, address, opener, resolver) ? socket.get() : nullptr;
    };

    int asked = 0;
    const PinAsker pin = [&](const PinCheck& check) {
        ++asked;
        return check("2468");
    };
    QCOMPARE(checkMemberCard(branch.db(), place, "99001", true, false, pin), CardCheck::Found);
    QCOMPARE(asked, 1);   // on the card server isUMIMa alone decides
    QCOMPARE(checkMemberCard(branch.db(), place, "77001", true, false, pin), CardCheck::NotFound);
    // The same card that was not found in chain mode is found with an empty place. Its PIN is not
    // asked for, as askPin is false and counts in a local lookup.
    QCOMPARE(checkMemberCard(branch.db(), MemberCardPlace{}, "77001", true, false, pin), CardCheck::Found);

    // The link gone and the server unreachable: the check fails and is tried again later.
    socket.reset();
    reachable = false;
    address.clear();
    QCOMPARE(checkMemberCard(branch.db(), place, "99001", false, true, pin), CardCheck::NoServer);
    QVERIFY(!socket);
    // Back again: the address looked up after the next failure serves the swipe after it.
    reachable = true;
    // The first swipe after recovery still fails because it uses the bad address kept from before.
    // That failure triggers a new lookup, and the next swipe connects with the fresh address.
    QCOMPARE(checkMemberCard(branch.db(), place, "99001", false, true, pin), CardCheck::NoServer);
    QCOMPARE(checkMemberCard(branch.db(), place, "99001", false, true, pin), CardCheck::Found);

    SysOption o;
    o.isChain = true;
    QVERIFY(memberCardsOnServer(ProgramKind::Quillet, o, false));
    // The last argument keeps Quillet local even in chain mode, while Mesaro ignores it and still
    // uses the server. With isChain off, Mesaro stays local.
    QVERIFY(!memberCardsOnServer(ProgramKind::Quillet, o, true));
    QVERIFY(memberCardsOnServer(ProgramKind::Mesaro, o, true));
    o.isChain = false;
    QVERIFY(!memberCardsOnServer(ProgramKind::Mesaro, o, false));
}

// mustExist separates the two uses. When true, a known card closes the dialog and is returned.
// When false, a card is being issued, so a known one is reported as already issued and the dialog
// stays open, while an unknown one is the wanted result.
void TstCards::decideSwipe_data()
{
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("mustExist");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("issued");
    QTest::addColumn<QString>("label");
    QTest::newRow("member's card") << int(CardCheck::Found) << true << true << "C1" << false << "";
    QTest::newRow("unknown card") << int(CardCheck::NotFound) << true << false << "" << false << "卡无效，请重新刷卡.";
    QTest::newRow("PIN refused") << int(CardCheck::PinRefused) << true << false << "" << false << "请刷卡....";
    QTest::newRow("no server") << int(CardCheck::NoServer) << true << false << "" << false << "无法连接储值卡服务器";
    QTest::newRow("issuing: known card") << int(CardCheck::Found) << false << false << "" << true << "请刷卡....";
    QTest::newRow("issuing: new card") << int(CardCheck::NotFound) << false << true << "C1" << false << "";
    // A refused PIN while issuing closes with an empty result, in contrast to the normal swipe,
    // where the dialog stays open for another try.
    QTest::newRow("issuing: PIN refused") << int(CardCheck::PinRefused) << false << true << "" << false << "";
    QTest::newRow("issuing: no server") << int(CardCheck::NoServer) << false << false << "" << false << "无法连接储值卡服务器";
}

void TstCards::decideSwipe()
{
    QFETCH(int, check);
    QFETCH(bool, mustExist);
    QFETCH(bool, close);
    QFETCH(QString, result);
    QFETCH(bool, issued);
    QFETCH(QString, label);
    // The namespace is needed: inside this class, the plain name would find the test slot of the
    // same name, which takes no arguments.
    const SwipeDecision d = core::decideSwipe(CardCheck(check), mustExist, "C1");
    QCOMPARE(d.close, close);
    QCOMPARE(d.result, result);
    QCOMPARE(d.alreadyIssued, issued);
    QCOMPARE(d.label, label);
}

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstCards)
#include "tst_cards.moc"
