/*
 * Runs the PIN check and the PIN save against a fresh catalog on each engine row, with one member
 * whose PIN is stored as a hash. One test passes the same entry first to checkPinEntry, then, for
 * two of the three outcomes, to changeMemberPin. The other changes the stored hash over a second
 * connection between the read and the save, and expects the save to refuse.
 */
#include "core/logic/Errors.h"
#include "core/logic/PasswordHash.h"
#include "stock/logic/MemberPin.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::UserError;
using testsupport::TestCatalog;

namespace {

// A new member's PIN is its card number.
qint64 addMember(Db& db)
{
    // isShenHe starts at 0, so the 1 read after an accepted change must come from the save.
    return db.insert("INSERT INTO B_Client (C_ID, C_Name, iType, CardPWD, isShenHe) VALUES ('V1', 'V1', 3, :p, 0) RETURNING Aut_ID",
                     {{":p", core::hashPassword(QStringLiteral("V1"))}});
}

QString storedPin(Db& db)
{
    return db.scalar("SELECT CardPWD FROM B_Client WHERE C_ID = 'V1'").toString();
}

} // namespace

class TstMemberPin : public QObject
{
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void changedMeanwhile_data() { testsupport::engineRows(); }
    void changedMeanwhile();
};

void TstMemberPin::entries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldPin");
    QTest::addColumn<QString>("newPin");
    QTest::addColumn<QString>("again");
    QTest::addColumn<int>("entry");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("old is the card number") << "V1" << "8888" << "8888" << int(PinEntry::Accepted);
        // "v1" differs from the stored PIN in case alone, so this row also pins down that PINs are
        // case-sensitive.
        row("wrong old") << "v1" << "8888" << "8888" << int(PinEntry::WrongOld);
        row("new ones differ") << "V1" << "8888" << "8889" << int(PinEntry::NewDiffers);
    });
}

// Only an accepted entry is saved: the new PIN then is a hash the check accepts, the card
// is marked checked; a wrong old PIN is refused by the save as well.
void TstMemberPin::entries()
{
    QFETCH(QString, engine);
    QFETCH(QString, oldPin);
    QFETCH(QString, newPin);
    QFETCH(QString, again);
    QFETCH(int, entry);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db);
    const QString stored = storedPin(db);
    QCOMPARE(int(checkPinEntry(db, key, stored, oldPin, newPin, again)), entry);
    if (entry == int(PinEntry::Accepted)) {
        changeMemberPin(db, key, stored, oldPin, newPin);
        QVERIFY(core::verifyPassword(storedPin(db), newPin));
        QCOMPARE(db.scalar("SELECT isShenHe FROM B_Client").toInt(), 1);
    } else if (entry == int(PinEntry::WrongOld)) {
        // The save gets no result from checkPinEntry; it has to find the wrong old PIN itself,
        // throw, and leave the hash as it was.
        QVERIFY_THROWS_EXCEPTION(UserError, changeMemberPin(db, key, stored, oldPin, newPin));
        QCOMPARE(storedPin(db), stored);
    }
}

void TstMemberPin::changedMeanwhile()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = addMember(db);
    const QString seen = storedPin(db);
    const QString theirs = core::hashPassword(QStringLiteral("1234"));
    cat.openAnother()->exec("UPDATE B_Client SET CardPWD = :p", {{":p", theirs}});
    try {
        // "V1" still fits the hash in seen but no longer the stored one. The text 刷新 (refresh) in
        // the message shows that the refusal tells the user to reload.
        changeMemberPin(db, key, seen, QStringLiteral("V1"), QStringLiteral("8888"));
        QFAIL("a PIN changed meanwhile was overwritten");
    } catch (const UserError& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("刷新")));
    }
    QCOMPARE(storedPin(db), theirs);
}

QTEST_GUILESS_MAIN(TstMemberPin)
#include "tst_memberpin.moc"
