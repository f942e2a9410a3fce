/*
 * Changes a member's points by hand on each engine row and checks the running total, the history
 * and the refusals. The first test starts from 10 points and expects either one history row or a
 * numbered refusal that leaves both total and history alone. The second lets another connection
 * raise the total before the change, to show that the change is applied to the stored value.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "stock/logic/MemberPoints.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using core::UserError;
using testsupport::TestCatalog;

namespace {

// Fixed, because the expected XYNo below ends in 154207, the time 15:42:07.
const QDateTime kNow(QDate(2026, 3, 16), QTime(15, 42, 7));

} // namespace

class TstMemberPoints : public QObject
{
    Q_OBJECT
private slots:
    void changes_data();
    void changes();
    void pointsACheckoutAddedMeanwhileStay_data() { testsupport::engineRows(); }
    void pointsACheckoutAddedMeanwhileStay();
};

void TstMemberPoints::changes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("total");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // 10 - 15 = -5: a total below zero is accepted.
        row("taken below zero") << "-15" << "兑换礼品" << "" << -5;
        row("added") << "7" << "活动赠送" << "" << 17;
        row("zero, with a reason") << "0" << "活动赠送" << "1189" << 10;
        row("no whole number") << "2.5" << "活动赠送" << "1092" << 10;
        // A reason of two blanks counts as none.
        row("no reason") << "5" << "  " << "1190" << 10;
    });
}

void TstMemberPoints::changes()
{
    QFETCH(QString, engine);
    QFETCH(QString, points);
    QFETCH(QString, reason);
    QFETCH(QString, refusal);
    QFETCH(int, total);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType, RecordTotal) VALUES ('V1', 'V1', 3, 10) RETURNING Aut_ID");
    try {
        changeMemberPoints(db, key, points, reason, QStringLiteral("管理员"), kNow);
        // Reached when nothing was thrown, so a row that expects a refusal fails here.
        QVERIFY(refusal.isEmpty());
    } catch (const UserError& e) {
        QCOMPARE(e.messageNumber(), refusal);
    }
    QCOMPARE(Money::fromVariant(db.scalar("SELECT RecordTotal FROM B_Client")), Money::fromInt(total));
    const core::Rows history = pointsHistory(db, key);
    QCOMPARE(history.size(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty()) {
        QCOMPARE(history.first().text("XYNo"), QStringLiteral("R154216154207"));
        // The history keeps the signed change, not the new total: -5 - 10 = -15 for the first row,
        // 17 - 10 = 7 for the second.
        QCOMPARE(history.first().integer("UseRecord"), qint64(total - 10));
        QCOMPARE(history.first().value("XYDate").toDateTime().time(), QTime(0, 0));
    }
}

// A checkout adds points on another station after the screen read the customer: the change
// by hand adds to what is there now.
void TstMemberPoints::pointsACheckoutAddedMeanwhileStay()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType, RecordTotal) VALUES ('V1', 'V1', 3, 10) RETURNING Aut_ID");
    auto other = cat.openAnother();
    // The total is now 22.5, and 22.5 - 15 = 7.5. A change worked out from the earlier 10 would
    // leave -5 and lose the checkout's points.
    other->exec("UPDATE B_Client SET RecordTotal = RecordTotal + 12.5 WHERE C_ID = 'V1'");
    changeMemberPoints(db, key, QStringLiteral("-15"), QStringLiteral("兑换礼品"), QStringLiteral("管理员"), kNow);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT RecordTotal FROM B_Client")), Money::parse("7.5"));
}

QTEST_GUILESS_MAIN(TstMemberPoints)
#include "tst_memberpoints.moc"
