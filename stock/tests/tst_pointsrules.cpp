/*
 * Checks the points rules by saving them and then asking the checkout code what it makes of them.
 * A test loads a snapshot with loadPointsRules, edits a copy and passes both to savePointsRules,
 * which compares the snapshot with the stored state and so can refuse an outdated edit. The effect
 * is read back through settlePoints, UpdateMemberTotals or a second load. Refusals arrive as
 * UserError and are turned into strings for comparison.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "stock/logic/PointsRules.h"
#include "tableservice/logic/Settle.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using core::UserError;
using testsupport::TestCatalog;

namespace {

// A fixed time for the checkout, so that the result does not depend on the day the test runs.
const QDateTime kNow(QDate(2026, 3, 16), QTime(20, 0));

// Discount schemes under the keys the levels name.
void addSchemes(Db& db, const QList<int>& keys)
{
    for (int k : keys) {
        // The keys are given explicitly, so a row that already has the key is removed first;
        // otherwise the insert could collide with it.
        db.exec(QStringLiteral("DELETE FROM disFA WHERE Aut_ID = :k"), {{":k", k}});
        db.exec(QStringLiteral("INSERT INTO disFA (Aut_ID, disName, discount) VALUES (:k, :n, :d)"),
                {{":k", k}, {":n", QStringLiteral("方案%1").arg(k)}, {":d", QVariant::fromValue(Money::parse("0.9"))}});
    }
}

// A key that is not in the list gives a default scheme instead of an error.
PointsScheme schemeOf(Db& db, qint64 key)
{
    for (const PointsScheme& s : pointsSchemes(db))
        if (s.Aut_ID == key)
            return s;
    return {};
}

// Builds a level as the screen would hold it, with the points as text so that empty or negative
// entries can be tried. Scheme 0 stands for none chosen and skips choosePointsScheme.
PointsLevel level(Db& db, const QString& points, qint64 scheme)
{
    PointsLevel l;
    l.Record = points;
    if (scheme)
        choosePointsScheme(l, schemeOf(db, scheme));
    return l;
}

// Gives the message number if the error has one, otherwise its text, and an empty string if
// nothing was thrown. Exceptions of other types pass through and fail the test.
QString refusal(const std::function<void()>& f)
{
    try {
        f();
    } catch (const UserError& e) {
        return e.messageNumber().isEmpty() ? QString::fromUtf8(e.what()) : e.messageNumber();
    }
    return {};
}

} // namespace

class TstPointsRules : public QObject
{
    Q_OBJECT
private slots:
    void earningRuleIsTheOneCheckoutsRead_data();
    void earningRuleIsTheOneCheckoutsRead();
    void levelsMoveCustomersUp_data();
    void levelsMoveCustomersUp();
    void refusals_data();
    void refusals();
    void changedMeanwhileRefused_data() { testsupport::engineRows(); }
    void changedMeanwhileRefused();
};

void TstPointsRules::earningRuleIsTheOneCheckoutsRead_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("rowsBefore");
    // The row names feed only the columns after the first; the engine column is filled by row()
    // itself, so it has to stay the first one declared.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("no rule yet") << 0;
        row("two rules, the first used") << 2;
    });
}

// 100 yuan = 5 points, saved through the rules: a bill of 250 earns 12.5.
void TstPointsRules::earningRuleIsTheOneCheckoutsRead()
{
    QFETCH(QString, engine);
    QFETCH(int, rowsBefore);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Removes whatever rule the catalogue brings, so that rowsBefore is the exact number of rules.
    db.exec(QStringLiteral("DELETE FROM B_ClientRecordRule"));
    // Both rules have Total 10 but differ in Record, 1 and then 2, so the result shows which of
    // them was read.
    for (int i = 0; i < rowsBefore; ++i)
        db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (10, :r)"), {{":r", i + 1}});

    const PointsRules seen = loadPointsRules(db);
    // Loading from an empty table is expected to leave one rule row behind; two existing rows stay
    // two.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ClientRecordRule")).toInt(), std::max(rowsBefore, 1));
    QCOMPARE(seen.Record, rowsBefore ? QStringLiteral("1") : QStringLiteral("0"));
    // With the first rule 250 / 10 * 1 = 25 points; the second would have given 50. Without a rule
    // nothing is earned.
    QCOMPARE(tableservice::settlePoints(db, Money::fromInt(250)), rowsBefore ? Money::fromInt(25) : Money());

    PointsRules edited = seen;
    edited.Total = QStringLiteral("100");
    edited.Record = QStringLiteral("5");
    savePointsRules(db, seen, edited);
    // 250 / 100 * 5 = 12.5: the part beyond the full hundreds counts too, as two full hundreds
    // alone would give 10.
    QCOMPARE(tableservice::settlePoints(db, Money::fromInt(250)), Money::parse("12.5"));
    QCOMPARE(loadPointsRules(db), edited);
}

void TstPointsRules::levelsMoveCustomersUp_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("spent");
    QTest::addColumn<int>("scheme");
    // The customer starts on scheme 4. 150 points reach only the 100 level, whose scheme 3 is
    // lower, so nothing changes; 300 shows that the limit itself already counts as reached.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("320 points: up to 5") << 320 << 5;
        row("150 points: stays on 4") << 150 << 4;
        row("exactly 300: up to 5") << 300 << 5;
    });
}

// Levels (100 points, scheme 3) and (300 points, scheme 5) saved through the rules; a
// customer on scheme 4 earns points at a checkout.
void TstPointsRules::levelsMoveCustomersUp()
{
    QFETCH(QString, engine);
    QFETCH(int, spent);
    QFETCH(int, scheme);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addSchemes(db, {3, 4, 5});
    const PointsRules seen = loadPointsRules(db);
    PointsRules edited = seen;
    // One point for one yuan, so the spent column can be compared directly with the limits 100 and
    // 300.
    edited.Total = QStringLiteral("1");
    edited.Record = QStringLiteral("1");
    edited.levels = {level(db, QStringLiteral("100"), 3), level(db, QStringLiteral("300"), 5)};
    edited.levels[1].Remark = QStringLiteral("金卡");
    savePointsRules(db, seen, edited);
    // level() sets no key of its own; the save is expected to write the new rows' keys back into
    // the object it was given.
    QVERIFY(edited.levels[0].Aut_ID != 0 && edited.levels[1].Aut_ID != 0);
    // The level row stores the scheme's name and rate beside its key, so all of them are checked
    // against what addSchemes wrote.
    const core::Row saved = *db.one(QStringLiteral("SELECT disName, discount, Remark FROM B_ClientRecordRuleDetail "
                                                   "WHERE disFAAut_ID = 5"));
    QCOMPARE(saved.text("disName"), QStringLiteral("方案5"));
    QCOMPARE(saved.money("discount"), Money::parse("0.9"));
    QCOMPARE(saved.text("Remark"), QStringLiteral("金卡"));

    const qint64 customer = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, disFAAut_ID, RecordTotal) "
                                                     "VALUES ('V1', 'V1', 3, 4, 0) RETURNING Aut_ID"));
    {
        core::Transaction tx(db);
        tableservice::UpdateMemberTotals(db, customer, {}, Money::fromInt(spent), kNow);
        tx.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT disFAAut_ID FROM B_Client")).toInt(), scheme);
}

void TstPointsRules::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("firstPoints");
    QTest::addColumn<int>("firstScheme");
    QTest::addColumn<QString>("refusal");
    // Only the first level or the amount is ever at fault; the second level, added in the test, is
    // complete.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("earlier level without points") << "100" << "" << 3 << "1102";
        row("earlier level without scheme") << "100" << "50" << 0 << "1103";
        row("amount not a number") << "abc" << "50" << 3 << "1092";
        row("negative points") << "100" << "-5" << 3 << "1092";
    });
}

// Every level row is checked, not only the one the cursor is on (the last here); a refusal
// writes nothing.
void TstPointsRules::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, total);
    QFETCH(QString, firstPoints);
    QFETCH(int, firstScheme);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addSchemes(db, {3, 5});
    const PointsRules seen = loadPointsRules(db);
    PointsRules edited = seen;
    edited.Total = total;
    edited.Record = QStringLiteral("5");
    edited.levels = {level(db, firstPoints, firstScheme), level(db, QStringLiteral("300"), 5)};
    // The column variable refusal hides the helper of the same name, hence the leading ::.
    QCOMPARE(::refusal([&] { savePointsRules(db, seen, edited); }), refusal);
    // Comparing the whole rule set also catches a new Total or Record written before the level was
    // refused.
    QCOMPARE(loadPointsRules(db), seen);
}

// Two stations loaded the rules; the first saves a level, the second's save is refused
// and writes nothing until it reloads.
void TstPointsRules::changedMeanwhileRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addSchemes(db, {3, 5});
    auto other = cat.openAnother();
    // Both snapshots have to be taken before either station saves; a later one would already
    // contain the first change and there would be no conflict.
    const PointsRules seenHere = loadPointsRules(db);
    const PointsRules seenThere = loadPointsRules(*other);
    PointsRules here = seenHere;
    here.levels = {level(db, QStringLiteral("100"), 3)};
    savePointsRules(db, seenHere, here);

    PointsRules there = seenThere;
    there.Total = QStringLiteral("50");
    there.levels = {level(*other, QStringLiteral("200"), 5)};
    // This error carries no message number, so the helper returns its text.
    QCOMPARE(refusal([&] { savePointsRules(*other, seenThere, there); }), QStringLiteral("数据已被其他站点修改，请刷新后再试"));
    // Read through the first connection: neither the Total of 50 nor the 200 point level of the
    // refused save may appear.
    QCOMPARE(loadPointsRules(db), here);

    // Deleting a level after a reload.
    const PointsRules again = loadPointsRules(*other);
    // With a fresh snapshot the same station may save again, and a level missing from the edited
    // list is deleted from the table.
    PointsRules emptied = again;
    emptied.levels.clear();
    savePointsRules(*other, again, emptied);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ClientRecordRuleDetail")).toInt(), 0);
}

// Nothing here opens a window, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TstPointsRules)
#include "tst_pointsrules.moc"
