/*
 * Tests the ways an operator gets in: by password, wedge card, card with a user id, or
 * fingerprint. The lower tests call the login functions against a catalog, covering old password
 * forms, their replacement by a hash, and the rights that decide the outcome. The screen tests
 * then drive the real form with key strokes, clicks and simulated readers, and look at the form,
 * the current operator and the database rows. Before each test, init builds a program folder and
 * installs a scripted prompter and absent readers, which cleanup takes away again.
 */
#include "core/logic/LegacyCipher.h"
#include "core/logic/MachineCode.h"
#include "core/logic/PasswordCheck.h"
#include "core/logic/Login.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/ULogin.h"

#include "testsupport/FixtureHash.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/Gbk.h"
#include "platform/logic/IniFile.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace core;

namespace {

// The tests fill this by position, for example {"E01", "甲", "x", 2, 1, "C-100"}, so the order of
// the fields matters. A new field belongs at the end, or the existing rows shift into the wrong
// columns.
struct OperatorRow
{
    QString userId;
    QString name;
    QString password;   // stored as it stands
    int rType = 2;
    int posRight = 0;
    QString readCard;
    QString hand1, hand2, hand3;
};

qint64 addOperator(Db& db, const OperatorRow& o)
{
    // An empty text is stored as NULL, so an operator without a card or a finger template has no
    // value there and not an empty one.
    auto opt = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    return db.insert(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight, ReadCard, "
                                    "Hand1, Hand2, Hand3) VALUES (:id, :name, :rtype, :pwd, :pos, :card, "
                                    ":h1, :h2, :h3) RETURNING U_ID"),
                     {{":id", o.userId}, {":name", o.name}, {":rtype", o.rType}, {":pwd", o.password},
                      {":pos", o.posRight}, {":card", opt(o.readCard)}, {":h1", opt(o.hand1)},
                      {":h2", opt(o.hand2)}, {":h3", opt(o.hand3)}});
}

// Reads the column afresh, so a test sees whether a login rewrote the stored text.
QString storedPassword(Db& db, const QString& userId)
{
    return db.scalar("SELECT P_WD FROM B_User WHERE UserID = :id", {{":id", userId}}).toString();
}

// The stored form of a password for a table row: "hash", "enciphered" or "plain".
QString storedForm(const QString& form, const QString& password)
{
    if (form == "hash")
        return testsupport::fixtureHash(password);
    if (form == "enciphered")
        return EncryptText(password, true);
    return password;
}

} // namespace

class TstLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void legacyForm_data();
    void legacyForm();
    void plainDigitsStayPlain();
    void storedPasswordCheck_data();
    void storedPasswordCheck();
    void passwordLogin_data();
    void passwordLogin();
    void upgradeRacesAnotherStation_data() { testsupport::engineRows(); }
    void upgradeRacesAnotherStation();
    void upgradeRefusesUnknownNames_data();
    void upgradeRefusesUnknownNames();
    void cardLogin_data();
    void cardLogin();
    void fingerprintLogin_data();
    void fingerprintLogin();
    void cardBlocks();
    void cardPollShowsErrorsOnce();
    void machineCode_data();
    void machineCode();

    void screenPassword();
    void screenInitSwitchAndKeypad();
    void screenReaders_data();
    void screenReaders();

private:
    std::unique_ptr<testsupport::ProgramFolderFixture> m_dir;
    // Shared with services(), so a test can read the messages that the code under test showed.
    std::shared_ptr<ScriptedPrompter> m_prompter;
    // The readers that were installed before the test, kept so that cleanup can put them back.
    std::shared_ptr<platform::CardReader> m_oldReader;
    std::shared_ptr<platform::FingerprintReader> m_oldFinger;
};

// Qt Test calls this before each test function and, for tests with data, before each row, so no
// row sees the files, messages or readers of the one before.
void TstLogin::init()
{
    // Comes first, because the two language files are written into this folder.
    m_dir = std::make_unique<testsupport::ProgramFolderFixture>();
    platform::IniFile ini(m_dir->filePath("language.ini"));
    // The login log text. Its %s takes the operator's name, so screenPassword expects 操作员【张三】进入 in
    // S_Log.
    ini.writeString("china", "89001", "操作员【%s】进入");
    ini.writeString("china", "1113", "只有管理员可以修改界面文字");
    // Twelve action captions under the keys 100 to 111.
    for (int i = 0; i <= 11; ++i)
        ini.writeString("china", QString::number(100 + i), QStringLiteral("动作%1").arg(i));
    const QString captions = qEnvironmentVariable("KALO_BUILD_BIN") + "/language.cs";
    // The captions come from the build folder named by KALO_BUILD_BIN. If the file cannot be
    // copied, the check fails here and names the path, before a screen test fails on a missing
    // caption.
    QVERIFY2(QFile::copy(captions, m_dir->filePath("language.cs")), qPrintable(captions));
    m_prompter = std::make_shared<ScriptedPrompter>();
    resetServices();
    // Set after the reset, so that the scripted prompter is the one in use during the test.
    services().prompter = m_prompter;
    // Installing returns the reader it replaces. With the absent readers in place, a test that
    // needs a device installs a simulated one itself.
    m_oldReader = platform::installCardReader(std::make_shared<platform::NoCardReader>());
    m_oldFinger = platform::installFingerprintReader(std::make_shared<platform::NoFingerprintReader>());
}

// Runs after each row as well, also when a check in it failed, so a simulated reader does not stay
// installed for the next one.
void TstLogin::cleanup()
{
    platform::installCardReader(m_oldReader);
    platform::installFingerprintReader(m_oldFinger);
    resetServices();
    m_dir.reset();
}

// The enciphered form: 2n + 2 characters for n bytes, an exact inverse, and recognised by
// that length rule only.
void TstLogin::legacyForm_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << "";
    QTest::newRow("three") << "abc";
    QTest::newRow("digits") << "12345678";
    QTest::newRow("chinese") << "密码";
    QTest::newRow("mixed case") << "AbC de";
}

void TstLogin::legacyForm()
{
    QFETCH(QString, plain);
    const QString enc = EncryptText(plain, true);
    // The length counts GBK bytes and not characters: "abc" gives 2 * 3 + 2 = 8, the two Chinese
    // characters are four bytes and give 10, and the empty text gives 2.
    QCOMPARE(enc.size(), 2 * platform::toGbk(plain).size() + 2);
    QCOMPARE(EncryptText(enc, false), plain);
    QVERIFY(isLegacyEnciphered(enc));
    // A plain value is never taken for an enciphered one of another text, and a value
    // that is not of the form deciphers to itself.
    if (!plain.isEmpty()) {
        QVERIFY(!isLegacyEnciphered(plain));
        QCOMPARE(EncryptText(plain, false), plain);
    }
    // One changed character breaks the form.
    QString broken = enc;
    // The replacement must differ from the character it replaces: a final 0 becomes 1, and
    // anything else becomes 0.
    broken[int(broken.size()) - 1] = broken.endsWith('0') ? '1' : '0';
    QVERIFY(!isLegacyEnciphered(broken));
}

// Older plain passwords are mostly digits: none of them may pass for the enciphered form,
// or its owner is refused and some other text is let in instead.
void TstLogin::plainDigitsStayPlain()
{
    // Only even lengths can have the form 2n + 2, so odd ones need no loop. The three lengths make
    // 100 + 10,000 + 1,000,000 values, each tried once.
    for (int digits : {2, 4, 6}) {
        int limit = 1;
        for (int i = 0; i < digits; ++i)
            limit *= 10;
        for (int v = 0; v < limit; ++v) {
            // Padded with zeros to the full width, so 7 is tried as "0007" at four digits and
            // values with leading zeros are covered.
            const QString plain = QStringLiteral("%1").arg(v, digits, 10, QLatin1Char('0'));
            if (isLegacyEnciphered(plain))
                QFAIL(qPrintable("taken for the enciphered form: " + plain));
        }
    }
    // "4176" was one of them: its owner types it and is let in.
    QVERIFY(checkStoredPassword(QStringLiteral("4176"), QStringLiteral("4176")).matches);
    // Hexadecimal-looking texts too.
    for (const QString plain : {QStringLiteral("A7"), QStringLiteral("ABCDEF12"), QStringLiteral("0A0B0C0D")})
        QVERIFY2(!isLegacyEnciphered(plain), qPrintable(plain));
}

void TstLogin::storedPasswordCheck_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("upgrade");

    const QString enc3 = EncryptText("abc", true);
    // Three bytes give eight characters. The row names below rely on that length, so it is
    // confirmed first.
    QVERIFY(enc3.size() == 8);
    // An upgrade is asked for only when the password matches and is not yet a hash. A failed check
    // therefore reports false in both columns, whatever the stored form.
    QTest::newRow("hash right") << hashPassword("s3cret") << "s3cret" << true << false;
    QTest::newRow("hash wrong") << hashPassword("s3cret") << "S3cret" << false << false;
    QTest::newRow("8 chars deciphering to 3, compared deciphered") << enc3 << "abc" << true << true;
    // Typing the stored text itself is refused: an enciphered value is compared after deciphering
    // only, so someone who has read the column cannot enter it as the password.
    QTest::newRow("enciphered value typed as stored") << enc3 << enc3 << false << false;
    QTest::newRow("plain right") << "1234" << "1234" << true << true;
    QTest::newRow("plain case differs") << "abcd" << "ABCD" << false << false;
    QTest::newRow("plain 8 chars not of the form") << "ABCDEF12" << "ABCDEF12" << true << true;
    // The enciphered empty text has two characters, as does "ab" in the next row. The first is
    // recognised and deciphers to empty, the second is compared as it stands.
    QTest::newRow("short value deciphering to empty") << EncryptText("", true) << "" << true << true;
    QTest::newRow("short plain value") << "ab" << "ab" << true << true;
    // An empty column counts as a plain empty password: it matches only empty input, and is then
    // due for an upgrade like other plain values.
    QTest::newRow("empty stored, empty typed") << "" << "" << true << true;
    QTest::newRow("empty stored, typed something") << "" << "x" << false << false;
}

void TstLogin::storedPasswordCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QFETCH(bool, upgrade);
    const StoredPasswordCheck c = checkStoredPassword(stored, typed);
    QCOMPARE(c.matches, matches);
    QCOMPARE(c.needsUpgrade, upgrade);
}

void TstLogin::passwordLogin_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("form");        // how the password is stored
    QTest::addColumn<QString>("userId");      // typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rType");
    QTest::addColumn<int>("posRight");
    QTest::addColumn<bool>("frontDesk");
    QTest::addColumn<bool>("adminOnly");
    QTest::addColumn<int>("status");

    const int in = int(LoginStatus::LoggedIn), no = int(LoginStatus::NoMatch),
              noRight = int(LoginStatus::NoRight);
    struct Case { const char* name; const char* form; const char* id; const char* typed; int rType;
                  int pos; bool fd; bool admin; int status; };
    // The stored password is pw1 in each case, and form only sets how it is kept. The order of the
    // checks shows in the statuses: a wrong password or a missing administrator role gives
    // NoMatch, and NoRight appears only after both have passed. For the front desk, PosRight 1 and
    // 3 are enough and 0 and 2 are not, so it is the lowest bit that counts. Outside the front
    // desk PosRight plays no part.
    const Case cases[] = {
        {"hash right", "hash", "E01", "pw1", 2, 0, false, false, in},
        {"hash wrong password", "hash", "E01", "pw2", 2, 0, false, false, no},
        {"unknown id", "hash", "E99", "pw1", 2, 0, false, false, no},
        {"id differs in case", "hash", "e01", "pw1", 2, 0, false, false, no},
        {"plain upgraded", "plain", "E01", "pw1", 2, 0, false, false, in},
        {"plain wrong", "plain", "E01", "PW1", 2, 0, false, false, no},
        {"enciphered upgraded", "enciphered", "E01", "pw1", 2, 0, false, false, in},
        {"enciphered wrong", "enciphered", "E01", "pw", 2, 0, false, false, no},
        {"front desk with right", "hash", "E01", "pw1", 2, 3, true, false, in},
        {"front desk without right", "hash", "E01", "pw1", 2, 2, true, false, noRight},
        {"front desk wrong password", "hash", "E01", "x", 2, 1, true, false, no},
        {"admin only, not admin", "hash", "E01", "pw1", 2, 1, true, true, no},
        {"admin only, admin", "plain", "E01", "pw1", 1, 1, true, true, in},
        {"admin only, admin without right", "hash", "E01", "pw1", 1, 0, true, true, noRight},
        {"empty id", "hash", "", "pw1", 2, 0, false, false, no},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString(c.form) << QString(c.id) << QString(c.typed) << c.rType << c.pos << c.fd
                        << c.admin << c.status;
    });
}

void TstLogin::passwordLogin()
{
    QFETCH(QString, engine);
    QFETCH(QString, form);
    QFETCH(QString, userId);
    QFETCH(QString, typed);
    QFETCH(int, rType);
    QFETCH(int, posRight);
    QFETCH(bool, frontDesk);
    QFETCH(bool, adminOnly);
    QFETCH(int, status);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const QString stored = storedForm(form, "pw1");
    // The key is kept to compare it with the U_ID of the operator that the login returns.
    const qint64 key = addOperator(db, {"E01", "张三", stored, rType, posRight});

    const LoginOutcome o = loginByPassword(db, {frontDesk, adminOnly}, userId, typed);
    QCOMPARE(int(o.status), status);
    const QString now = storedPassword(db, "E01");
    // Also covers a plain or enciphered password with wrong input: it must not be turned into a
    // hash on a failed attempt.
    if (o.status == LoginStatus::NoMatch) {
        QVERIFY(!o.op.loggedIn());
        QCOMPARE(now, stored);                // a refused attempt changes nothing
        return;
    }
    // The operator is known even when the front-desk right is missing.
    QCOMPARE(o.op.U_ID, QString::number(key));
    QCOMPARE(o.op.UName, QStringLiteral("张三"));
    QCOMPARE(o.op.PosRight, posRight);
    QCOMPARE(o.op.isAdmin(), rType == 1);
    // Whatever form it was in, a matched password is a hash now, and the same one next time.
    QVERIFY(isPasswordHash(now));
    QVERIFY(verifyPassword(now, "pw1"));
    // A value that was a hash before the login is left as it was and not written again.
    if (form == "hash")
        QCOMPARE(now, stored);
    // The second login takes the hash path even for a row that began as plain or enciphered. It
    // must give the same status and leave the stored text alone.
    QCOMPARE(int(loginByPassword(db, {frontDesk, adminOnly}, userId, typed).status), status);
    QCOMPARE(storedPassword(db, "E01"), now);
}

// Two stations upgrading the same legacy password: the second finds the hash the first
// wrote and checks against it; a password changed meanwhile refuses the old one.
void TstLogin::upgradeRacesAnotherStation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addOperator(db, {"E01", "张三", "old"});
    // A snapshot of the row with the plain password. Both connections check against it, which puts
    // the second station in the position of having read the row before the first one changed it.
    const Row seen = db.one("SELECT * FROM B_User WHERE UserID = 'E01'").value();

    auto other = cat.openAnother();
    QVERIFY(checkOperatorPassword(*other, seen, "old"));
    const QString first = storedPassword(db, "E01");
    QVERIFY(isPasswordHash(first));
    // The snapshot still says "old", but the column holds the first station's hash. The check must
    // succeed against that hash and must not replace it with another.
    QVERIFY(checkOperatorPassword(db, seen, "old"));
    QCOMPARE(storedPassword(db, "E01"), first);

    addOperator(db, {"E02", "李四", "old"});
    const Row seen2 = db.one("SELECT * FROM B_User WHERE UserID = 'E02'").value();
    // The password changes after the snapshot was read. Going by the snapshot alone would accept
    // "old", and an upgrade written on top would undo the change.
    other->exec("UPDATE B_User SET P_WD = :p WHERE UserID = 'E02'", {{":p", testsupport::fixtureHash("new")}});
    QVERIFY(!checkOperatorPassword(db, seen2, "old"));
    QVERIFY(verifyPassword(storedPassword(db, "E02"), "new"));
}

// The names the upgrade writes into its SQL are checked against the catalog first: a name
// that is not a column there is refused before any statement runs.
void TstLogin::upgradeRefusesUnknownNames_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyColumn");
    QTest::addColumn<QString>("column");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // Each row spoils one of the three names and keeps the other two valid, so the refusal can
        // only come from the spoiled one. The first would append a second statement, and the
        // second would widen the WHERE condition.
        row("table") << "B_User; DELETE FROM B_User" << "U_ID" << "P_WD";
        row("key column") << "B_User" << "U_ID = U_ID OR 1" << "P_WD";
        row("password column") << "B_User" << "U_ID" << "NoSuchColumn";
    });
}

void TstLogin::upgradeRefusesUnknownNames()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, keyColumn);
    QFETCH(QString, column);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    addOperator(db, {"E01", "张三", "old"});
    const Row seen = db.one("SELECT * FROM B_User WHERE UserID = 'E01'").value();
    // Stored and typed passwords are equal and plain, so the call gets as far as wanting to
    // upgrade. With a wrong password it could return early and prove nothing about the names.
    QVERIFY_THROWS_EXCEPTION(DbError, checkAndUpgradePassword(db, table, keyColumn, seen.value("U_ID"),
                                                              column, QStringLiteral("old"),
                                                              QStringLiteral("old")));
    QCOMPARE(storedPassword(db, "E01"), QStringLiteral("old"));
    // The added operator and one that the catalog already holds. A DELETE that slipped through
    // would leave none.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_User").toInt(), 2);
}

void TstLogin::cardLogin_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("way");        // wedge (ReadCard) | mifare (UserID on the card)
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("frontDesk");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("who");

    const int in = int(LoginStatus::LoggedIn), no = int(LoginStatus::NoMatch),
              noRight = int(LoginStatus::NoRight);
    struct Case { const char* name; const char* way; const char* text; bool fd; int status; const char* who; };
    // A card number that two operators share logs in neither, rather than the first one found.
    // When only the front-desk right is missing, the operator is still reported, so who is filled
    // for NoRight and empty for NoMatch. The last case holds a valid ReadCard, but that way looks
    // for a UserID and finds none.
    const Case cases[] = {
        {"wedge known", "wedge", "C-100", false, in, "E01"},
        {"wedge unknown", "wedge", "C-999", false, no, ""},
        {"wedge shared by two", "wedge", "C-200", false, no, ""},
        {"wedge empty", "wedge", "", false, no, ""},
        {"wedge front desk with right", "wedge", "C-100", true, in, "E01"},
        {"wedge front desk without right", "wedge", "C-300", true, noRight, "E04"},
        {"mifare known", "mifare", "E04", false, in, "E04"},
        {"mifare unknown", "mifare", "E77", false, no, ""},
        {"mifare front desk without right", "mifare", "E04", true, noRight, "E04"},
        {"mifare front desk with right", "mifare", "E01", true, in, "E01"},
        {"mifare card text is not a ReadCard", "mifare", "C-100", false, no, ""},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString(c.way) << QString(c.text) << c.fd << c.status << QString(c.who);
    });
}

void TstLogin::cardLogin()
{
    QFETCH(QString, engine);
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(bool, frontDesk);
    QFETCH(int, status);
    QFETCH(QString, who);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // E02 and E03 share C-200 on purpose. E04 has PosRight 2, which lacks the front-desk bit.
    addOperator(db, {"E01", "甲", "x", 2, 1, "C-100"});
    addOperator(db, {"E02", "乙", "x", 2, 1, "C-200"});
    addOperator(db, {"E03", "丙", "x", 2, 1, "C-200"});
    addOperator(db, {"E04", "丁", "x", 2, 2, "C-300"});

    // Both ways take the same options, here with the administrator condition off, and differ only
    // in the column that the text is looked up in.
    const LoginOutcome o = way == "wedge" ? loginByWedgeCard(db, {frontDesk, false}, text)
                                          : loginByCardUserID(db, {frontDesk, false}, text);
    QCOMPARE(int(o.status), status);
    QCOMPARE(o.op.UserID, who);
}

void TstLogin::fingerprintLogin_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("finger");
    QTest::addColumn<bool>("frontDesk");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("who");

    const int in = int(LoginStatus::LoggedIn), noRight = int(LoginStatus::NoRight),
              unknown = int(LoginStatus::FingerNotMatched);
    struct Case { const char* name; const char* finger; bool fd; int status; const char* who; };
    // An unknown finger has a status of its own, apart from the NoMatch of passwords and cards. As
    // with cards, an operator without the right is still named.
    const Case cases[] = {
        {"first operator's third hand", "fp-a3", false, in, "E01"},
        {"second operator's only hand", "fp-b2", false, in, "E02"},
        {"unknown finger", "fp-zz", false, unknown, ""},
        {"front desk without right", "fp-b2", true, noRight, "E02"},
        {"front desk with right", "fp-a1", true, in, "E01"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << QString(c.finger) << c.fd << c.status << QString(c.who);
    });
}

void TstLogin::fingerprintLogin()
{
    QFETCH(QString, engine);
    QFETCH(QString, finger);
    QFETCH(bool, frontDesk);
    QFETCH(int, status);
    QFETCH(QString, who);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // Remove seeded templates, if any, so the numbering is ours.
    db.exec("UPDATE B_User SET Hand1 = NULL, Hand2 = NULL, Hand3 = NULL");
    // E01 has a first and a third template with a gap between them, and E02 has a second one only,
    // so both kinds of empty place are covered.
    addOperator(db, {"E01", "甲", "x", 2, 1, "", "fp-a1", "", "fp-a3"});
    addOperator(db, {"E02", "乙", "x", 2, 0, "", "", "fp-b2", ""});

    // Numbered across all operators in key order; an empty hand takes no number.
    const FingerprintTemplates t =
        fingerprintTemplates(db.query("SELECT * FROM B_User ORDER BY U_ID"));
    QCOMPARE(t.cache.size(), 3);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    QCOMPARE(t.cache.at(0), (std::pair<int, QString>(1, "fp-a1")));
    QCOMPARE(t.cache.at(1), (std::pair<int, QString>(2, "fp-a3")));
    QCOMPARE(t.cache.at(2), (std::pair<int, QString>(3, "fp-b2")));
    // The owners run parallel to the cache: index 2 holds number 3, which leads back to E02. An
    // error in the numbering would log in the wrong operator.
    QCOMPARE(t.owners.at(2), (std::pair<QString, int>("E02", 3)));

    platform::SimulatedFingerprintReader reader;
    const LoginOutcome o = loginByFingerprint(db, {frontDesk, false}, reader, finger);
    QCOMPARE(int(o.status), status);
    QCOMPARE(o.op.UserID, who);
}

void TstLogin::cardBlocks()
{
    // Key texts count with their first five bytes only.
    QCOMPARE(platform::sectorKey("abcdef"), platform::sectorKey("abcdeX"));
    QVERIFY(platform::sectorKey("abcd") != platform::sectorKey("abce"));
    // An empty text gives six bytes of 0xFF. Other texts give six bytes as well, as the one-letter
    // key below shows.
    QCOMPARE(platform::sectorKey(""), QByteArray(6, char(0xFF)));
    QCOMPARE(platform::sectorKey("k").size(), 6);

    QByteArray block(48, char(0xFF));
    // The first byte is the length of the text that follows, here 3. The zero byte within those
    // three is dropped, which leaves "AB", and the 0xFF filling after them is not read.
    block[0] = 3;
    block[1] = 'A';
    block[2] = 0;
    block[3] = 'B';
    QCOMPARE(platform::cardTextOfBlock(block), QStringLiteral("AB"));
    const QString sixty(60, QLatin1Char('x'));
    // A block of 48 bytes has room for 47 after the length byte, so the longer text is cut and not
    // refused.
    QCOMPARE(platform::cardTextOfBlock(platform::cardBlockOf(sixty)), sixty.left(47));

    platform::SimulatedCardReader reader;
    reader.putCard("E01", "key12");
    // The card was written with "key12" and is read with "key12345", which works because the first
    // five bytes agree.
    QCOMPARE(platform::readCardText(reader, "key12345").text, QStringLiteral("E01"));
    QCOMPARE(reader.beeps, 1);
    QCOMPARE(platform::readCardText(reader, "other").status, platform::kCardAuthError);
    const int reads = reader.reads;
    QCOMPARE(platform::readCardText(reader, "").status, platform::kCardNoKey);
    QCOMPARE(reader.reads, reads);           // an empty key never reaches the reader
    // Only the one good read beeped. Neither the wrong key nor the missing one adds to the count.
    QCOMPARE(reader.beeps, 1);
}

// A poll every second must not repeat a reader error every second, nor start a read
// while the message of the previous one is still open.
void TstLogin::cardPollShowsErrorsOnce()
{
    platform::SimulatedCardReader reader;
    reader.putCard("E01", "right");
    // The second argument decides whether reader errors are reported. The silent poll at the end
    // of this test passes false.
    CardPoll poll(reader, true);
    // Each tick as the login screen runs it: a refusal goes to the screen's display.
    QStringList refused;
    // Catches the refusal as the caller would, and returns an empty text for it, the same as for a
    // tick that found no card.
    auto tick = [&](const char* key) {
        try {
            return poll.tick(QString::fromLatin1(key));
        } catch (const UserError& e) {
            refused << e.text();
            return QString();
        }
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tick("wrong"), QString());
    // Three ticks with the same wrong key give one message. The poll has to remember the last
    // error to manage that.
    QCOMPARE(refused, QStringList{"密码认证错误"});
    QVERIFY(!poll.busy());                      // a refused read lets the next tick in

    for (int i = 0; i < 3; ++i)
        tick("");
    // A different error counts as news even without a good read in between, and is again reported
    // once in three ticks.
    QCOMPARE(refused, (QStringList{"密码认证错误", "读卡密码错误，请检查"}));

    QCOMPARE(tick("right"), QStringLiteral("E01"));
    tick("wrong");
    // The good read made the poll forget the last error, so the wrong key, already reported at the
    // start, is reported a third time in all.
    QCOMPARE(refused.size(), 3);   // after a good read the error is news again

    reader.removeCard();
    tick("right");
    QCOMPARE(refused.size(), 3);   // no card is no error
    QVERIFY(m_prompter->messages.isEmpty());   // logic shows nothing itself

    reader.putCard("E01", "right");
    reader.failStatus = platform::kCardReadError;
    CardPoll silent(reader, false);
    // Called directly and not through the lambda, so an exception from the silent poll would fail
    // the test and not be collected.
    QCOMPARE(silent.tick("right"), QString());
}

void TstLogin::machineCode_data()
{
    QTest::addColumn<quint32>("signature");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("code");
    // The code is the last five hexadecimal digits of the signature followed by the fourth to
    // sixth digits of the flags. 000306A9 gives 306A9 and BFEBFBFF gives BFB, together 306A9BFB.
    // Both parts keep their zeros: 00000012 and 00000ABC give 00012 and 00A.
    QTest::newRow("example") << quint32(0x000306A9) << quint32(0xBFEBFBFF) << "306A9BFB";
    QTest::newRow("leading zeros kept") << quint32(0x00000012) << quint32(0x00000ABC) << "0001200A";
    QTest::newRow("lower digits only") << quint32(0xFFF1234F) << quint32(0x12345678) << "1234F456";
}

void TstLogin::machineCode()
{
    QFETCH(quint32, signature);
    QFETCH(quint32, flags);
    QFETCH(QString, code);
    QCOMPARE(machineCodeOf(signature, flags), code);

    // The workstation's own code: eight upper-case hex digits, the same every time.
    const QString own = GetMachineCode();
    QVERIFY2(QRegularExpression("^[0-9A-F]{8}$").match(own).hasMatch(), qPrintable(own));
    QCOMPARE(GetMachineCode(), own);
    CpuIdRegisters r;
    // Where the processor registers cannot be read, only the shape and the repeatability of the
    // code are checked.
    if (ReadCPUID(&r))
        QCOMPARE(own, machineCodeOf(r.eax, r.edx));
}

// The password way through the real form: a wrong password is refused with the message and
// empty fields; the right one logs the operator in and writes the log row.
void TstLogin::screenPassword()
{
    testsupport::TestCatalog cat("sqlite");
    Db& db = cat.db();
    // Stored in the enciphered form, so the successful login further down also shows that the
    // form's path upgrades it to a hash.
    addOperator(db, {"E01", "张三", EncryptText("pw1", true)});
    TZuzOvoPublic pub;
    pub.setDb(&db);
    // Switched on for the S_Log row that is read after the login.
    pub.option.isLog = true;

    TFrmLogin form(pub, nullptr);
    form.show();
    // Only the first four characters are fixed here. The whole title is compared later with what
    // the log row holds.
    QCOMPARE(form.windowTitle().left(4), QStringLiteral("登录系统"));
    QCOMPARE(form.lblHint->text(), QStringLiteral("初始操作员编号：admin"));
    QVERIFY(form.gbLogin->isVisible());

    QTest::keyClicks(form.edtUserID, "E01");
    // Return in the id field only moves on to the password, and Return in the password field
    // submits.
    QTest::keyClick(form.edtUserID, Qt::Key_Return);
    QCOMPARE(form.focusWidget(), form.edtPassword);
    QTest::keyClicks(form.edtPassword, "pw2");
    QTest::keyClick(form.edtPassword, Qt::Key_Return);
    QVERIFY(!form.loggedIn());
    QCOMPARE(m_prompter->texts(), QStringList{"用户编号或者密码输入错误，请重新输入"});
    // Both fields must be empty before the next attempt, because keyClicks adds to what is already
    // there.
    QVERIFY(form.edtUserID->text().isEmpty() && form.edtPassword->text().isEmpty());
    QVERIFY(form.isVisible());

    QTest::keyClicks(form.edtUserID, "E01");
    QTest::keyClicks(form.edtPassword, "pw1");
    // The second attempt goes through the button, so both ways of submitting are used.
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    QVERIFY(form.loggedIn());
    QVERIFY(!form.isVisible());
    QCOMPARE(pub.currentOperator.UName, QStringLiteral("张三"));
    QVERIFY(isPasswordHash(storedPassword(db, "E01")));
    // The highest Aut_ID is the newest row, so entries that were there before do not matter.
    const Row log = db.one("SELECT * FROM S_Log ORDER BY Aut_ID DESC").value();
    QCOMPARE(log.text("Log"), QStringLiteral("操作员【张三】进入"));
    QCOMPARE(log.text("Operator"), QStringLiteral("张三"));
    QCOMPARE(log.text("FrmName"), form.windowTitle());
    QCOMPARE(log.text("sType"), logActionName(-1));

    // Leaving without a login gives no operator.
    TZuzOvoPublic pub2;
    pub2.setDb(&db);
    TFrmLogin again(pub2, nullptr);
    again.show();
    // The second form has its own public state, so the operator logged in above cannot show up in
    // this check.
    QTest::mouseClick(again.btnExit, Qt::LeftButton);
    QVERIFY(!again.loggedIn());
    QVERIFY(!pub2.currentOperator.loggedIn());
}

void TstLogin::screenInitSwitchAndKeypad()
{
    testsupport::TestCatalog cat("sqlite");
    TZuzOvoPublic pub;
    pub.setDb(&cat.db());
    TFrmLogin form(pub, nullptr);
    form.show();

    QVERIFY(!pub.isInit);
    // A double click on the hint label is what sets isInit. It is off before, so the change comes
    // from the click.
    QTest::mouseDClick(form.lblHint, Qt::LeftButton);
    QVERIFY(pub.isInit);

    QTest::mouseClick(form.edtUserID, Qt::LeftButton);
    TFrmInKeyBoard* pad = TFrmInKeyBoard::current();
    QVERIFY(pad);
    // The keypad belongs to the form and writes into the field that was clicked, which it keeps as
    // its target.
    QCOMPARE(pad->parentWidget(), &form);
    QCOMPARE(pad->target(), form.edtUserID);
    QCOMPARE(pad->pages()->tabText(pad->pages()->currentIndex()), QStringLiteral("数字"));
    QTest::mouseClick(pad->key("1"), Qt::LeftButton);
    QTest::mouseClick(pad->key("a"), Qt::LeftButton);
    QTest::mouseClick(pad->key(" "), Qt::LeftButton);
    QCOMPARE(form.edtUserID->text(), QStringLiteral("1a "));
    // Four deletions for three characters: the last one meets an empty field and must change
    // nothing.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(pad->btnDelete, Qt::LeftButton);
    QCOMPARE(form.edtUserID->text(), QString());

    // One keypad at a time: the password field's replaces it.
    QTest::mouseClick(form.edtPassword, Qt::LeftButton);
    TFrmInKeyBoard* second = TFrmInKeyBoard::current();
    QVERIFY(second && second != pad);
    // The replaced keypad may still be a child of the form for a while, so the visible ones are
    // counted and not all that are found.
    int visiblePads = 0;
    for (TFrmInKeyBoard* k : form.findChildren<TFrmInKeyBoard*>())
        visiblePads += k->isVisible() ? 1 : 0;
    QCOMPARE(visiblePads, 1);
    QTest::mouseClick(second->key("7"), Qt::LeftButton);
    QTest::mouseClick(second->key("."), Qt::LeftButton);
    QCOMPARE(form.edtPassword->text(), QStringLiteral("7."));
    QTest::mouseClick(second->btnClear, Qt::LeftButton);
    QCOMPARE(form.edtPassword->text(), QString());
    QTest::mouseClick(second->btnClose, Qt::LeftButton);
    // Closing also clears the current keypad, so the next click on a field starts from none.
    QVERIFY(!TFrmInKeyBoard::current());
}

// The readers at show: a Mifare reader hides the id and password box and polls; a
// fingerprint reader shows its picture; "noCard" leaves both alone; the wedge field always
// takes a card.
void TstLogin::screenReaders_data()
{
    QTest::addColumn<QString>("device");   // mifare | finger | wedge
    QTest::addColumn<bool>("noCard");
    QTest::newRow("mifare") << "mifare" << false;
    QTest::newRow("mifare, noCard") << "mifare" << true;
    QTest::newRow("finger") << "finger" << false;
    QTest::newRow("finger, noCard") << "finger" << true;
    QTest::newRow("wedge only") << "wedge" << false;
}

void TstLogin::screenReaders()
{
    QFETCH(QString, device);
    QFETCH(bool, noCard);
    testsupport::TestCatalog cat("sqlite");
    Db& db = cat.db();
    addOperator(db, {"E01", "张三", "x", 2, 0, "C-100", "fp-1"});
    // The file is empty, so its presence alone is the switch. It has to be there before the form
    // is shown, since the readers are looked for at that moment.
    if (noCard) {
        QFile marker(m_dir->filePath("noCard"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    auto mifare = std::make_shared<platform::SimulatedCardReader>();
    auto finger = std::make_shared<platform::SimulatedFingerprintReader>();
    // Both simulated readers are installed each time, but at most one reports itself present. In
    // the wedge case neither does.
    mifare->attached = device == "mifare";
    finger->ready = device == "finger";
    platform::installCardReader(mifare);
    platform::installFingerprintReader(finger);

    TZuzOvoPublic pub;
    pub.setDb(&db);
    // The sector key for staff cards. The cards further down are written with the same key, or the
    // poll could not read them.
    pub.option.empCardPWD = "staff";
    pub.option.readCarLogin = device == "wedge";
    TFrmLogin form(pub, nullptr);
    form.show();

    const bool readerUsed = !noCard && device != "wedge";
    // The box stays visible only in the two noCard rows. In the wedge case it is hidden as well,
    // although no reader is in use, because readCarLogin is on.
    QCOMPARE(form.gbLogin->isVisible(), !readerUsed && device != "wedge");
    QCOMPARE(form.cardTimer.isActive(), readerUsed && device == "mifare");
    QCOMPARE(form.imgFinger->isVisible(), readerUsed && device == "finger");
    if (noCard) {
        // With the marker file the devices are not even tried: the finger reader is not
        // initialised and the card reader is not read.
        QCOMPARE(finger->initialisations, 0);
        QCOMPARE(mifare->reads, 0);
        return;
    }

    if (device == "mifare") {
        mifare->putCard("E99", "staff");
        // The timer's handler is called directly, so the test does not wait for a real tick.
        form.cardTimerTimer();                 // an unknown card: silent, the poll goes on
        QVERIFY(!form.loggedIn());
        QVERIFY(m_prompter->messages.isEmpty());
        QVERIFY(form.cardTimer.isActive());
        // The new card takes the place of the unknown one, and the next poll logs its owner in.
        mifare->putCard("E01", "staff");
        form.cardTimerTimer();
    } else if (device == "finger") {
        finger->placeFinger("fp-unknown");
        // The message is there as soon as placeFinger returns, so the form is told about the
        // finger within that call and needs no timer.
        QCOMPARE(m_prompter->texts(), QStringList{"指纹不匹配，不可以登陆！"});
        QVERIFY(!form.loggedIn());
        QVERIFY(!form.imgFinger->image().isNull());
        // A refused finger leaves the reader in use, so the second one can still log the operator
        // in.
        finger->placeFinger("fp-1");
    } else {
        // A wedge reader types like a keyboard, so the card field must have the focus from the
        // start or the number would go elsewhere.
        QCOMPARE(form.focusWidget(), form.edtCard);
        QTest::keyClicks(form.edtCard, "C-999");
        QTest::keyClick(form.edtCard, Qt::Key_Return);
        QVERIFY(!form.loggedIn());
        // Emptied after the refusal. Otherwise the next card would be added to the old number and
        // match nobody.
        QCOMPARE(form.edtCard->text(), QString());
        QTest::keyClicks(form.edtCard, "C-100");
        QTest::keyClick(form.edtCard, Qt::Key_Return);
    }
    QVERIFY(form.loggedIn());
    QCOMPARE(pub.currentOperator.UserID, QStringLiteral("E01"));
    // No poll may go on after the login. For the finger and wedge rows the timer was never
    // started.
    QVERIFY(!form.cardTimer.isActive());
}

// The screen tests create widgets, which need the full application object that this macro sets up.
QTEST_MAIN(TstLogin)
#include "tst_login.moc"
