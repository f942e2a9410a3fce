#include "core/logic/Errors.h"
#include "core/logic/PasswordHash.h"

#include <QRegularExpression>

#include <QtTest>

class TstPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void hashVerifiesOnlyItsPassword_data();
    void hashVerifiesOnlyItsPassword();
    void storedFormsThatAreNoHash_data();
    void storedFormsThatAreNoHash();
    void excessiveCostRefused_data();
    void excessiveCostRefused();
};

void TstPasswordHash::hashVerifiesOnlyItsPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("other");
    QTest::newRow("plain") << QStringLiteral("admin") << QStringLiteral("Admin");
    QTest::newRow("chinese") << QStringLiteral("口令一二三") << QStringLiteral("口令一二");
    QTest::newRow("empty") << QString() << QStringLiteral(" ");
}

void TstPasswordHash::hashVerifiesOnlyItsPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, other);
    const QString h = core::hashPassword(password);
    QVERIFY(core::isPasswordHash(h));
    QVERIFY(!h.contains(password.isEmpty() ? QStringLiteral("\x01") : password));
    QVERIFY(core::verifyPassword(h, password));
    QVERIFY(!core::verifyPassword(h, other));
    // Salted: the same password never gives the same stored text twice.
    QVERIFY(core::hashPassword(password) != h);
}

void TstPasswordHash::storedFormsThatAreNoHash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain text from older data") << QStringLiteral("admin");
    QTest::newRow("empty") << QString();
    QTest::newRow("another scheme") << QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2g");
    QTest::newRow("prefix only") << QStringLiteral("$argon2id$");
}

void TstPasswordHash::storedFormsThatAreNoHash()
{
    // A stored text that is not our hash never verifies, even when typed exactly, so a
    // plain stored password cannot pass a hash check by accident.
    QFETCH(QString, stored);
    QCOMPARE(core::isPasswordHash(stored), stored.startsWith(QLatin1String("$argon2id$")));
    QVERIFY(!core::verifyPassword(stored, stored));
}

namespace {

// A real hash of ours with its cost parameters replaced: what a damaged or planted row holds.
QString withParameters(const QString& hash, const QString& params)
{
    static const QRegularExpression ours(QStringLiteral("m=\\d+,t=\\d+,p=\\d+"));
    QString h = hash;
    h.replace(ours, params);
    return h;
}

} // namespace

void TstPasswordHash::excessiveCostRefused_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("refused");
    // Unchanged parameters verify as before; a slightly dearer hash (as a later edition may
    // write) is still checked, and only its salt and digest decide.
    QTest::newRow("as written") << QString() << false;
    QTest::newRow("twice the passes") << QStringLiteral("m=65536,t=4,p=1") << false;
    QTest::newRow("memory far above") << QStringLiteral("m=4194304,t=2,p=1") << true;
    QTest::newRow("passes far above") << QStringLiteral("m=65536,t=100000,p=1") << true;
    QTest::newRow("lanes far above") << QStringLiteral("m=65536,t=2,p=255") << true;
    QTest::newRow("number beyond 64 bits") << QStringLiteral("m=99999999999999999999999,t=2,p=1") << true;
}

void TstPasswordHash::excessiveCostRefused()
{
    // Such a value would keep the login computing for minutes (or exhaust the memory); it is
    // refused before any hashing, with a message that says the stored value is bad.
    QFETCH(QString, params);
    QFETCH(bool, refused);
    const QString good = core::hashPassword(QStringLiteral("pw"));
    const QString stored = params.isEmpty() ? good : withParameters(good, params);
    QVERIFY(core::isPasswordHash(stored));
    if (!refused) {
        // Changed parameters give another digest: the value is checked, and does not match.
        QCOMPARE(core::verifyPassword(stored, QStringLiteral("pw")), params.isEmpty());
        return;
    }
    try {
        core::verifyPassword(stored, QStringLiteral("pw"));
        QFAIL("an excessive stored hash was computed");
    } catch (const core::Error& e) {
        QVERIFY2(e.text().contains(QStringLiteral("密码摘要")), qPrintable(e.text()));
        // Not a business refusal, which the handler would show without logging.
        QVERIFY(!dynamic_cast<const core::UserError*>(&e));
    }
}

QTEST_GUILESS_MAIN(TstPasswordHash)
#include "tst_passwordhash.moc"
