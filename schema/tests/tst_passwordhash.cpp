#include "core/logic/PasswordHash.h"

#include <QtTest>

class TstPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void hashVerifiesOnlyItsPassword_data();
    void hashVerifiesOnlyItsPassword();
    void storedFormsThatAreNoHash_data();
    void storedFormsThatAreNoHash();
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

QTEST_GUILESS_MAIN(TstPasswordHash)
#include "tst_passwordhash.moc"
