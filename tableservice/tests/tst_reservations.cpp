/*
 * Runs the reservation logic against real catalogs, one freshly built per test row, and judges it
 * by the refusal number it gives and by what SQL then finds in the tables. A typical test seeds
 * B_CRoom, takes a draft from newReservation, fills it, saves it, and passes the saved key or a
 * re-read row to the refund, cancel, delete or bill-opening calls. The catalog lives in the
 * fixture's single member, so begin() has to come before db() is used. The same executable doubles
 * as a child process: main() turns into one refunding station when its first argument asks for it,
 * and the race test starts two of those.
 */
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/logic/ReceptionBoard.h"
#include "tableservice/logic/ReservationForm.h"
#include "tableservice/logic/TableRoutines.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tableservice;
using core::Db;
using core::Money;
using core::Row;
using testsupport::TestCatalog;

namespace {

// The low twelve bits are set. A case withholds one right by clearing its bit, as in kAll &
// ~core::kRightSave, so the rest of the mask cannot be the cause of a refusal.
constexpr int kAll = 4095;

// Other tests depend on the values fixed here: the name is "台" plus the id, which saveRefusals
// expects back as "台A01", and MNum is 6, which the board test reads from its first cell.
void addTable(Db& db, const QString& rid, int state = core::RoomFree, const QString& bno = QString(), qint64 type = 0)
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) VALUES (:r, :n, :t, :s, :b, 6)"),
            {{":r", rid}, {":n", QStringLiteral("台") + rid}, {":t", type}, {":s", state}, {":b", QString(bno)}});
}

// Reads any single number, not just a COUNT. A NULL converts to 0 as well, so a comparison with 0
// does not tell NULL from a stored 0.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

int tableState(Db& db, const QString& rid)
{
    return count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}});
}

// The key 7 set here is what saveRefusals expects in GathUID of a new reservation, so the two
// change together.
ReservationContext context(int mask = kAll)
{
    ReservationContext c;
    c.mask = mask;
    c.operatorName = QStringLiteral("张三");
    c.operatorKey = 7;
    return c;
}

// The number of the message a refusal carries ("" for a worded one, "none" for no refusal).
QString refusal(const std::function<void()>& step)
{
    // Only UserError counts as a refusal; another exception type passes through and fails the
    // test. A worded refusal yields an empty string, which is why callers that expect one compare
    // with != "none" and not with a number.
    try {
        step();
    } catch (const core::UserError& e) {
        return e.messageNumber();
    }
    return QStringLiteral("none");
}

// The three price fields get the same value, and Total is worked out here and not by the code
// under test: 2 portions at 28 give 56, the figure later read back from C_OrderMenu.
OrderLine dishLine(const QString& code, const QString& name, int amount, int price)
{
    OrderLine l;
    l.B_ChuPinAut_ID = 1;
    l.C_ID = code;
    l.C_Name = name;
    l.Unit = QStringLiteral("份");
    l.SPrice = l.YPrice = l.DYPrice = Money::fromInt(price);
    l.Amount = Money::fromInt(amount);
    l.Total = Money::fromInt(price * amount);
    l.Operator = QStringLiteral("张三");
    return l;
}

// A reservation due at `due` on the given tables, saved as the form saves it.
ReservationDraft reserve(Db& db, const QString& guest, const QDateTime& due, const QStringList& tables,
                         const Money& deposit = {}, const QDateTime& now = QDateTime::currentDateTime())
{
    // The same `now` goes to both the new draft and the save, so the time check in the save sees
    // the moment the form was opened. Callers use the returned draft, not the local one, for its
    // Aut_ID and CNo.
    ReservationDraft d = newReservation(db, context(), now);
    d.order.CName = guest;
    d.order.DDate = due;
    d.order.DPay = deposit;
    addReservationTables(db, d, tables);
    return saveReservation(db, d, context(), now);
}

// Shared by twoStationsRefundOneDeposit, which puts it first in the child's arguments, and main(),
// which tests argv[1] for it.
const char* const kRefundStation = "--refund-station";

// Child mode: one station refunding the deposit of reservation YD1. It finds the reservation
// as its search would, waits for the common start, then saves the whole deposit back.
int refundStation(int argc, char** argv)
{
    // The arguments are engine, catalog location and start time in argv[2] to argv[4]. main() has
    // checked that argc is at least 5 before calling.
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        // The search and newRefund run before the wait, so each station holds a refund for the
        // full deposit before the start. What is left to race is SaveRefund alone.
        const core::Rows found = searchRefundable(*db, {QStringLiteral("YD1"), {}, {}, {},
                                                        QDateTime::currentDateTime().addDays(-1),
                                                        QDateTime::currentDateTime().addDays(1)});
        // A missing or doubled reservation is reported as a failed station, not as a refused one,
        // so a broken setup cannot pass for the loser of the race.
        if (found.size() != 1)
            return testsupport::StationFailed;
        const ReservationHeader refund = newRefund(*db, found.first(), context(), QDateTime::currentDateTime());
        testsupport::waitForRace(startAt);
        try {
            // A UserError here means that this station lost. Anything else thrown reaches the
            // outer handler and is reported as a failure, with its text on stderr.
            SaveRefund(*db, refund, context());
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

// Qt Test runs each private slot, once per row where a matching _data slot exists. m_cat is the
// only state the tests share, and it is replaced for each row that needs a catalog.
class TstReservations : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    // Dereferences m_cat, so it may be used only between begin() and cleanup().
    Db& db() { return m_cat->db(); }
    // Assigning the new catalog drops a previous one. The tables it comes with are deleted so that
    // a test sees just those it adds; the board test counts on this, since its percentages are
    // shares of exactly six tables.
    void begin(const QString& engine)
    {
        m_cat = std::make_unique<TestCatalog>(engine);
        db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    }

private slots:
    // Qt Test calls this after each row, also when a failed check has returned early from the
    // test. Resetting an empty pointer is harmless, which matters for mealPeriods, as it opens no
    // catalog.
    void cleanup() { m_cat.reset(); }
    void mealPeriods_data();
    void mealPeriods();
    void saveRefusals_data() { testsupport::engineRows(); }
    void saveRefusals();
    void reservationChangedRefundedAndCancelled_data() { testsupport::engineRows(); }
    void reservationChangedRefundedAndCancelled();
    void saveFailureWritesNothing_data() { testsupport::engineRows(); }
    void saveFailureWritesNothing();
    void deleteAllowedAndRefused_data();
    void deleteAllowedAndRefused();
    void refundRightsAndLimits_data() { testsupport::engineRows(); }
    void refundRightsAndLimits();
    void searchesTakeTheTextLiterally_data() { testsupport::engineRows(); }
    void searchesTakeTheTextLiterally();
    void boardOfASeededDay_data() { testsupport::engineRows(); }
    void boardOfASeededDay();
    void refundedDepositIsNotCredited_data() { testsupport::engineRows(); }
    void refundedDepositIsNotCredited();
    void twoStationsRefundOneDeposit_data() { testsupport::engineRows(); }
    void twoStationsRefundOneDeposit();
};

void TstReservations::mealPeriods_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QTime>("time");
    QTest::newRow("breakfast") << "早市餐饮" << QTime(8, 0);
    QTest::newRow("lunch") << "中餐" << QTime(12, 0);
    QTest::newRow("dinner") << "晚餐" << QTime(19, 0);
    QTest::newRow("night") << "夜市餐饮" << QTime(22, 0);
    // The expected time equals the arrival time fixed in mealPeriods(), 15:20, so the two must be
    // edited together.
    QTest::newRow("unknown keeps the time") << "下午茶" << QTime(15, 20);
}

void TstReservations::mealPeriods()
{
    QFETCH(QString, period);
    QFETCH(QTime, time);
    // 15:20 differs from the hour of each named period, so a function that left the time alone
    // would fail those four rows. The date has to survive in all of them.
    const QDateTime arrival(QDate(2026, 5, 4), QTime(15, 20));
    QCOMPARE(mealPeriodArrival(arrival, period), QDateTime(QDate(2026, 5, 4), time));
}

void TstReservations::saveRefusals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    // A fixed clock time makes the proposed arrival predictable: opened at 10:00, the form offers
    // 12:00 on the same day. The value is passed in as the current time, so the lead-time checks
    // below do not depend on when the test runs.
    const QDateTime now(QDate::currentDate().addDays(1), QTime(10, 0));
    ReservationDraft d = newReservation(db(), context(), now);
    QVERIFY(d.order.CNo.startsWith(QStringLiteral("YD")));
    QCOMPARE(d.order.DDate, QDateTime(now.date(), QTime(12, 0)));
    QCOMPARE(d.order.CType, kReserveTables);
    QCOMPARE(d.order.GathUID, qint64(7));

    // The draft is taken by value, so a refused attempt leaves `d` as it was. Each step below
    // mends one fault and expects the next check to answer.
    auto save = [&](ReservationDraft draft, int mask = kAll) {
        return refusal([&] { saveReservation(db(), draft, context(mask), now); });
    };
    // The draft still has no guest and no table here, yet the missing right is what gets reported:
    // the right is checked first.
    QCOMPARE(save(d, kAll & ~core::kRightSave), QStringLiteral("1064"));
    QCOMPARE(save(d), QStringLiteral("1107"));
    d.order.CName = QStringLiteral("王先生");
    // 20 minutes ahead is too soon and gives 1118. 40 minutes passes that check and gets as far as
    // 1119, for the missing table, so the limit lies between the two.
    d.order.DDate = now.addSecs(20 * 60);
    QCOMPARE(save(d), QStringLiteral("1118"));
    d.order.DDate = now.addSecs(40 * 60);
    QCOMPARE(save(d), QStringLiteral("1119"));
    // Three ids go in and one table comes out: the unknown id is skipped and the repeated one is
    // not added twice.
    addReservationTables(db(), d, {QStringLiteral("A01"), QStringLiteral("NOPE"), QStringLiteral("A01")});
    QCOMPARE(d.tables.size(), 1);
    QCOMPARE(d.tables[0].R_Name, QStringLiteral("台A01"));
    // The four refusals above must not have left a row behind; the accepted save that follows adds
    // exactly one.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order")), 0);
    QCOMPARE(save(d), QStringLiteral("none"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order")), 1);

    // Guests seated by another station while the form was open: the change is refused.
    ReservationDraft stale = loadReservation(db(), d.order.CNo).value();
    // Written straight to the table, behind the loaded draft's back. No WHERE is needed because
    // only one order exists.
    db().exec(QStringLiteral("UPDATE C_Order SET isFinish = 1"));
    stale.order.Tel = QStringLiteral("555");
    // A day ahead is well past the lead time, so the refusal cannot come from the check that gave
    // 1118.
    stale.order.DDate = now.addDays(1);
    QVERIFY(save(stale) != QStringLiteral("none"));
    // The phone number was changed in the stale draft only; finding it still empty shows that the
    // refused save wrote nothing of it.
    QCOMPARE(db().scalar(QStringLiteral("SELECT Tel FROM C_Order")).toString(), QString());
}

void TstReservations::reservationChangedRefundedAndCancelled()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    for (const char* t : {"A01", "A02", "A03"})
        addTable(db(), QString::fromLatin1(t));
    const QDateTime due = QDateTime::currentDateTime().addSecs(3 * 3600);

    // Entered with two tables, two dishes, an invitee and a deposit.
    ReservationDraft d = newReservation(db(), context(), QDateTime::currentDateTime());
    d.order.CName = QStringLiteral("李女士");
    d.order.Tel = QStringLiteral("13800000000");
    d.order.DDate = due;
    d.order.RNum = 2;
    d.order.DPay = Money::fromInt(500);
    addReservationTables(db(), d, {QStringLiteral("A01"), QStringLiteral("A02")});
    addReservationDishes(d, {dishLine(QStringLiteral("101"), QStringLiteral("宫保鸡丁"), 2, 28),
                             dishLine(QStringLiteral("102"), QStringLiteral("麻婆豆腐"), 1, 18)});
    d.guests.append({QStringLiteral("赵六"), QStringLiteral("主宾")});
    // The saved draft replaces the local one because Aut_ID, the key that the child tables and the
    // steps below refer to, is read from the result.
    d = saveReservation(db(), d, context(), QDateTime::currentDateTime());
    const qint64 key = d.order.Aut_ID;
    QVERIFY(key > 0);
    const core::Params k{{":k", key}};
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = :k"), k), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderMenu WHERE C_OrderAut_ID = :k"), k), 2);
    QCOMPARE(db().scalar(QStringLiteral("SELECT BName FROM C_OrderMan WHERE C_OrderAut_ID = :k"), k).toString(),
             QStringLiteral("赵六"));
    const Row menu = db().one(QStringLiteral("SELECT * FROM C_OrderMenu WHERE C_ID = '101'")).value();
    QCOMPARE(menu.money(QStringLiteral("Total")), Money::fromInt(56));
    QCOMPARE(menu.text(QStringLiteral("Unit")), QStringLiteral("份"));

    // The reservation check places it on its tables.
    for (const QString t : {QStringLiteral("A01"), QStringLiteral("A02")})
        core::SetRoomStatus(db(), t, core::KindState, core::RoomReserved, QString::number(key), core::SeenTable::nothing());
    // Reserving the tables also moved the order itself to Status 1. The link is the order key,
    // given as text for the table's BNo.
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = :k"), k), 1);

    // Changed: A01 taken off (and freed), A03 added, a dish taken off, the invitees rewritten.
    d = loadReservation(db(), d.order.CNo).value();
    // Working on a fresh load and not on the saved draft also proves that tables and dishes come
    // back in the order they were entered, which the removals by index below rely on.
    QCOMPARE(d.tables.size(), 2);
    QCOMPARE(d.dishes.size(), 2);
    QCOMPARE(d.dishes[1].text("C_Name"), QStringLiteral("麻婆豆腐"));
    // Index 0 is A01. The draft alone changes here; the table is freed in the catalog when the
    // draft is saved.
    removeReservationTable(d, 0);
    addReservationTables(db(), d, {QStringLiteral("A03")});
    removeReservationDish(d, 1);
    d.guests = {{QStringLiteral("钱七"), QString()}};
    d.order.MNum = 12;
    d = saveReservation(db(), d, context(), QDateTime::currentDateTime());
    // The save frees the table that was taken off, both its state and its BNo, while A02 stays
    // reserved. The order keeps Status 1 through the change.
    QCOMPARE(tableState(db(), QStringLiteral("A01")), int(core::RoomFree));
    QCOMPARE(tableState(db(), QStringLiteral("A02")), int(core::RoomReserved));
    QCOMPARE(db().scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = 'A01'")).toString(), QString());
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = :k"), k), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT MNum FROM C_Order WHERE Aut_ID = :k"), k), 12);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = :k AND R_ID = 'A01'"), k), 0);
    // A02 and the new A03 remain. Together with the absence of A01, this shows that the rows were
    // brought into line with the draft and not just appended.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = :k"), k), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderMenu WHERE C_OrderAut_ID = :k"), k), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT BName FROM C_OrderMan WHERE C_OrderAut_ID = :k"), k).toString(),
             QStringLiteral("钱七"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderMan WHERE C_OrderAut_ID = :k"), k), 1);

    // Refunded in part: the rest stays held, listed by the search and offered next time.
    const QDateTime from = QDateTime::currentDateTime().addDays(-1);
    const QDateTime to = QDateTime::currentDateTime().addDays(1);
    // Fields are given by position: the third is part of the guest's name, and the empty ones do
    // not filter. The same search is repeated after each refund to see whether the reservation is
    // still offered.
    RefundSearch s{{}, {}, QStringLiteral("李"), {}, from, to};
    const core::Rows found = searchRefundable(db(), s);
    QCOMPARE(found.size(), 1);
    ReservationHeader refund = newRefund(db(), found.first(), context(), QDateTime::currentDateTime());
    // A new refund proposes the amount still held, here the whole 500, and points back to its
    // reservation through CBNo, which carries the CNo and not the key.
    QCOMPARE(refund.DPay, Money::fromInt(500));
    QCOMPARE(refund.CBNo, d.order.CNo);
    QCOMPARE(refund.CType, kRefundType);
    refund.DPay = Money::fromInt(200);
    const qint64 refundKey = SaveRefund(db(), refund, context());
    // isReturn marks a deposit paid back in full. With 200 of 500 returned it stays 0, and the
    // search goes on listing the reservation.
    QCOMPARE(count(db(), QStringLiteral("SELECT isReturn FROM C_Order WHERE Aut_ID = :k"), k), 0);
    QCOMPARE(searchRefundable(db(), s).size(), 1);
    // Still held: the reservation keeps the only record of the money and is not deleted.
    QVERIFY(refusal([&] { deleteReservation(db(), key, context()); }) != QStringLiteral("none"));
    // The deposit and "计消费" stand once money went back.
    ReservationDraft ticked = loadReservation(db(), d.order.CNo).value();
    // This draft was loaded after the partial refund, so the refusal is about the money already
    // returned and not about an out-of-date form.
    ticked.order.isPayGath = true;
    QVERIFY(refusal([&] { saveReservation(db(), ticked, context(), QDateTime::currentDateTime()); }) != QStringLiteral("none"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COALESCE(isPayGath, 0) FROM C_Order WHERE Aut_ID = :k"), k), 0);
    // The rest refunded: the deposit is refunded whole, never beyond.
    ReservationHeader rest = newRefund(db(), searchRefundable(db(), s).first(), context(), QDateTime::currentDateTime());
    // 500 less the 200 already returned leaves 300. One more than that is refused, and exactly
    // that is accepted and turns isReturn to 1.
    QCOMPARE(rest.DPay, Money::fromInt(300));
    rest.DPay = Money::fromInt(301);
    QVERIFY(refusal([&] { SaveRefund(db(), rest, context()); }) != QStringLiteral("none"));
    rest.DPay = Money::fromInt(300);
    const qint64 restKey = SaveRefund(db(), rest, context());
    QCOMPARE(count(db(), QStringLiteral("SELECT isReturn FROM C_Order WHERE Aut_ID = :k"), k), 1);
    QVERIFY(searchRefundable(db(), s).isEmpty());
    const core::Rows refunds = listRefunds(db(), from, to);
    QCOMPARE(refunds.size(), 2);
    // The earlier refund, of 200, is expected last, after the later one of 300.
    QCOMPARE(refunds.last().money(QStringLiteral("DPay")), Money::fromInt(200));
    QCOMPARE(refunds.last().integer(QStringLiteral("Aut_ID")), refundKey);
    // Refunds are stored in C_Order beside the reservations and are told apart by IOType -1, so
    // queries over that table have to take it into account.
    QCOMPARE(count(db(), QStringLiteral("SELECT IOType FROM C_Order WHERE Aut_ID = :r"), {{":r", refundKey}}), -1);
    // Reuses the header of the first refund now that nothing is held. The limit is measured
    // against the catalog at the time of saving, not against what the form once offered.
    QVERIFY(refusal([&] { SaveRefund(db(), refund, context()); }) != QStringLiteral("none"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1")), 2);
    // A refund row is no reservation: the reservation check and the board never see it.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM vwm_StatusRoom WHERE CNo = :c"), {{":c", refund.CNo}}), 0);

    // Deleting a refund lists the reservation again.
    deleteRefund(db(), restKey, context());
    // Removing the 300 refund puts that amount back in hand, so isReturn drops to 0 even though
    // the 200 refund is still there.
    QCOMPARE(searchRefundable(db(), s).size(), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT isReturn FROM C_Order WHERE Aut_ID = :k"), k), 0);
    deleteRefund(db(), refundKey, context());
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1")), 0);

    // Cancelled: a placed reservation is not cancelled from the list; an unplaced one is.
    const auto listed = [&](const QString& cno) {
        return db().one(QStringLiteral("SELECT * FROM C_Order WHERE CNo = :c"), {{":c", cno}}).value();
    };
    // A placed reservation is answered with false and left at Status 1, not refused by an
    // exception. Callers have to look at the result as well as catch refusals.
    QVERIFY(!cancelUnplacedReservation(db(), listed(d.order.CNo), kAll));
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = :k"), k), 1);
    const ReservationDraft later = reserve(db(), QStringLiteral("孙"), due.addDays(1), {QStringLiteral("A01")});
    // Cancelling is governed by the save right. The attempt must leave the order as it was, since
    // the same reservation is cancelled with full rights just below.
    QCOMPARE(refusal([&] { cancelUnplacedReservation(db(), listed(later.order.CNo), kAll & ~core::kRightSave); }),
             QStringLiteral("1064"));
    // Read once and used twice: the first cancel succeeds and sets Status 3, after which this copy
    // no longer matches the catalog.
    const Row seen = listed(later.order.CNo);
    QVERIFY(cancelUnplacedReservation(db(), seen, kAll));
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE CNo = :c"), {{":c", later.order.CNo}}), 3);
    // A second station acting on the same list row finds it changed.
    QVERIFY(refusal([&] { cancelUnplacedReservation(db(), seen, kAll); }) != QStringLiteral("none"));
    // A void reservation is shown read-only and refuses a save.
    const ReservationDraft voided = loadReservation(db(), later.order.CNo).value();
    QVERIFY(voided.readOnly());
    QVERIFY(refusal([&] { saveReservation(db(), voided, context(), QDateTime::currentDateTime()); }) != QStringLiteral("none"));
}

void TstReservations::saveFailureWritesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    ReservationDraft d = newReservation(db(), context(), QDateTime::currentDateTime());
    d.order.CName = QStringLiteral("周");
    d.order.DDate = QDateTime::currentDateTime().addDays(1);
    // The draft gets a table, a dish and an invitee so that each of the four tables checked at the
    // end would hold a row if part of the save had stayed.
    addReservationTables(db(), d, {QStringLiteral("A01")});
    addReservationDishes(d, {dishLine(QStringLiteral("101"), QStringLiteral("宫保鸡丁"), 1, 28)});
    d.guests.append({QString(300, QLatin1Char('x')), QString()});    // longer than its column
    // refusal() catches UserError only, so the test also requires that the database's failure on
    // the long name reaches the caller as a UserError.
    QVERIFY(refusal([&] { saveReservation(db(), d, context(), QDateTime::currentDateTime()); }) != QStringLiteral("none"));
    for (const char* table : {"C_Order", "C_OrderRoom", "C_OrderMenu", "C_OrderMan"})
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))), 0);
}

void TstReservations::deleteAllowedAndRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<int>("deposit");
    QTest::addColumn<bool>("refunded");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("allowed");
    struct Case { const char* name; bool arrived; int deposit; bool refunded; int mask; bool allowed; };
    // Each refused case differs from an allowed one in a single value: the held deposit from the
    // refunded one, and the arrival and the missing right from "no deposit". A wrong answer
    // therefore points to one rule.
    const Case cases[] = {
        {"no deposit", false, 0, false, kAll, true},
        {"deposit refunded", false, 300, true, kAll, true},
        {"deposit still held", false, 300, false, kAll, false},
        {"guests arrived", true, 0, false, kAll, false},
        {"no delete right", false, 0, false, kAll & ~core::kRightDelete, false},
    };
    // The engine column is not streamed here; `row` starts a row for the current engine, and the
    // five values follow in the order the columns were added.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.arrived << c.deposit << c.refunded << c.mask << c.allowed;
    });
}

void TstReservations::deleteAllowedAndRefused()
{
    QFETCH(QString, engine);
    QFETCH(bool, arrived);
    QFETCH(int, deposit);
    QFETCH(bool, refunded);
    QFETCH(int, mask);
    QFETCH(bool, allowed);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    // This table is in use under another number, XF1. The reservation lists it too, so the delete
    // has to tell a table it holds from one it merely names.
    addTable(db(), QStringLiteral("A02"), core::RoomOrdered, QStringLiteral("XF1"));
    ReservationDraft d = newReservation(db(), context(), QDateTime::currentDateTime());
    d.order.CName = QStringLiteral("吴");
    d.order.DDate = QDateTime::currentDateTime().addSecs(3600);
    d.order.DPay = Money::fromInt(deposit);
    addReservationTables(db(), d, {QStringLiteral("A01"), QStringLiteral("A02")});
    addReservationDishes(d, {dishLine(QStringLiteral("101"), QStringLiteral("宫保鸡丁"), 1, 28)});
    d.guests.append({QStringLiteral("郑"), QString()});
    d = saveReservation(db(), d, context(), QDateTime::currentDateTime());
    const qint64 key = d.order.Aut_ID;
    // Placed on its free table; the table in use keeps its party.
    core::SetRoomStatus(db(), QStringLiteral("A01"), core::KindState, core::RoomReserved, QString::number(key),
                        core::SeenTable::nothing());
    if (refunded) {
        const Row r = db().one(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k"), {{":k", key}}).value();
        // newRefund proposes the full amount held, so saving it unchanged returns the whole 300.
        SaveRefund(db(), newRefund(db(), r, context(), QDateTime::currentDateTime()), context());
    }
    // Set directly and after the refund step, so it takes no part in the save or in placing the
    // table.
    if (arrived)
        db().exec(QStringLiteral("UPDATE C_Order SET isFinish = 1 WHERE Aut_ID = :k"), {{":k", key}});

    // The case's mask applies to the delete alone; the setup ran with full rights.
    const QString answer = refusal([&] { deleteReservation(db(), key, context(mask)); });
    const core::Params k{{":k", key}};
    // One order, two tables, one dish and one invitee make 5 rows. A single sum is enough because
    // the delete must leave either 0 or all 5.
    const int left = count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE Aut_ID = :k"), k)
                     + count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = :k"), k)
                     + count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderMenu WHERE C_OrderAut_ID = :k"), k)
                     + count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderMan WHERE C_OrderAut_ID = :k"), k);
    if (allowed) {
        QCOMPARE(answer, QStringLiteral("none"));
        QCOMPARE(left, 0);
        QCOMPARE(tableState(db(), QStringLiteral("A01")), int(core::RoomFree));
    } else {
        QVERIFY(answer != QStringLiteral("none"));
        // Only the missing right has a fixed number to compare with; for the other cases any
        // refusal will do.
        if (mask != kAll)
            QCOMPARE(answer, QStringLiteral("1064"));
        QCOMPARE(left, 5);
        QCOMPARE(tableState(db(), QStringLiteral("A01")), int(core::RoomReserved));
    }
    // Holds for both outcomes: A02 keeps its state and its number even when the reservation naming
    // it is deleted.
    QCOMPARE(tableState(db(), QStringLiteral("A02")), int(core::RoomOrdered));
    QCOMPARE(db().scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = 'A02'")).toString(), QStringLiteral("XF1"));
}

void TstReservations::refundRightsAndLimits()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    const ReservationDraft d = reserve(db(), QStringLiteral("冯"), QDateTime::currentDateTime().addDays(1),
                                       {QStringLiteral("A01")}, Money::fromInt(300));
    const Row r = db().one(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k"), {{":k", d.order.Aut_ID}}).value();
    ReservationHeader refund = newRefund(db(), r, context(), QDateTime::currentDateTime());
    const int noSave = kAll & ~core::kRightSave;
    // The proposed refund is valid as it stands, so the right is the one thing that can refuse it.
    // The amounts tried next run with full rights.
    QCOMPARE(refusal([&] { SaveRefund(db(), refund, context(noSave)); }), QStringLiteral("1064"));
    refund.DPay = Money();
    QCOMPARE(refusal([&] { SaveRefund(db(), refund, context()); }), QStringLiteral("1148"));
    refund.DPay = Money::fromInt(-5);
    QVERIFY(refusal([&] { SaveRefund(db(), refund, context()); }) != QStringLiteral("none"));
    // One hundredth above the 300 held, which would slip through if amounts were compared as whole
    // numbers.
    refund.DPay = Money::parse(QStringLiteral("300.01"));
    QVERIFY(refusal([&] { SaveRefund(db(), refund, context()); }) != QStringLiteral("none"));
    // Checked after four refusals: no refund row was added and the reservation was not marked as
    // returned.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1")), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COALESCE(isReturn, 0) FROM C_Order WHERE Aut_ID = :k"),
                   {{":k", d.order.Aut_ID}}),
             0);
    refund.DPay = Money::fromInt(300);
    const qint64 refundKey = SaveRefund(db(), refund, context());
    // Deleting a refund asks for the save right: the mask used here lacks just that bit.
    QCOMPARE(refusal([&] { deleteRefund(db(), refundKey, context(noSave)); }), QStringLiteral("1064"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1")), 1);

    // A deposit that counts toward the bill is never offered for a refund.
    db().exec(QStringLiteral("UPDATE C_Order SET isPayGath = 1, isReturn = 0 WHERE Aut_ID = :k"), {{":k", d.order.Aut_ID}});
    RefundSearch all{{}, {}, {}, {}, QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime().addDays(1)};
    QVERIFY(searchRefundable(db(), all).isEmpty());
    QVERIFY(refusal([&] { SaveRefund(db(), refund, context()); }) != QStringLiteral("none"));
}

void TstReservations::searchesTakeTheTextLiterally()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    const QDateTime due = QDateTime::currentDateTime().addDays(1);
    // The names hold the characters that SQL gives a meaning to: the wildcards % and _, and the
    // quote.
    reserve(db(), QStringLiteral("王%"), due, {QStringLiteral("A01")});
    reserve(db(), QStringLiteral("王五"), due, {QStringLiteral("A01")});
    reserve(db(), QStringLiteral("O'Brien_x"), due, {QStringLiteral("A01")});
    const QDateTime from = QDateTime::currentDateTime().addDays(-1);
    const QDateTime to = QDateTime::currentDateTime().addDays(1);
    // Joins the names found with a bar, so one comparison covers which reservations match and in
    // what order.
    auto names = [&](const QString& guest) {
        QStringList out;
        for (const Row& r : searchRefundable(db(), {{}, {}, guest, {}, from, to}))
            out << r.text(QStringLiteral("CName"));
        return out.join(QLatin1Char('|'));
    };
    // Taken as wildcards, % and _ would match all three guests; each has to find just the one
    // whose name contains it. The lower-case 'brien_ also shows that letter case is ignored.
    QCOMPARE(names(QStringLiteral("%")), QStringLiteral("王%"));
    QCOMPARE(names(QStringLiteral("王")), QStringLiteral("王%|王五"));
    QCOMPARE(names(QStringLiteral("'brien_")), QStringLiteral("O'Brien_x"));
    QCOMPARE(names(QStringLiteral("_")), QStringLiteral("O'Brien_x"));
    QCOMPARE(searchRefundable(db(), {QStringLiteral("YD"), {}, {}, {}, from, to}).size(), 3);
    QCOMPARE(searchRefundable(db(), {{}, {}, {}, {}, to, to.addDays(1)}).size(), 0);
}

void TstReservations::boardOfASeededDay()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The generated keys are kept because a table refers to its type by key, and byType() below
    // filters by it.
    const qint64 hall = db().insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    const qint64 room = db().insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('02', '包房') RETURNING Aut_ID"));
    for (const char* t : {"A01", "A02", "A03", "A04", "A05"})
        addTable(db(), QString::fromLatin1(t), core::RoomFree, QString(), hall);
    addTable(db(), QStringLiteral("V01"), core::RoomFree, QString(), room);
    const QDate day(2026, 6, 1);
    struct Seed { const char* cno; const char* guest; int status; bool arrived; int ioType; const char* table; int hour; };
    // The first six tables each show one situation. TD1 has an empty table name and so gets no
    // C_OrderRoom row.
    const Seed seeds[] = {
        {"YD1", "钱", 0, false, 0, "A01", 18},     // booked
        {"YD2", "孙", 1, false, 0, "A02", 18},     // placed
        {"YD3", "李", 3, false, 0, "A03", 18},     // voided
        {"YD4", "周", 0, false, 0, "A04", 17},     // two on one table: shown free
        {"YD5", "吴", 1, false, 0, "A04", 19},
        {"YD6", "郑", 1, true, 0, "A05", 17},      // arrived, with another booking on it
        {"YD7", "王", 0, false, 0, "A05", 18},
        {"YD8", "冯", 0, false, 0, "V01", 12},     // outside the window
        {"TD1", "钱", 0, false, -1, "", 18},       // a refund row
    };
    for (const Seed& s : seeds) {
        const qint64 key = db().insert(
            QStringLiteral("INSERT INTO C_Order (CNo, CName, DDate, Status, isFinish, IOType) VALUES (:c, :n, :d, :s, :f, :io) "
                           "RETURNING Aut_ID"),
            {{":c", QString::fromLatin1(s.cno)}, {":n", QString::fromUtf8(s.guest)}, {":d", QDateTime(day, QTime(s.hour, 0))},
             {":s", s.status}, {":f", s.arrived ? 1 : 0}, {":io", s.ioType}});
        if (*s.table)
            db().exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID) VALUES (:o, :r)"),
                      {{":o", key}, {":r", QString::fromLatin1(s.table)}});
        // Each seed gets 2 portions of the same dish, the refund row and the one outside the
        // window included, so the total further down tells whether those two were left out.
        db().exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, C_ID, C_Name, Unit, Amount) "
                                 "VALUES (:o, '101', '宫保鸡丁', '份', 2)"),
                  {{":o", key}});
    }
    // Both ends belong to the window: YD4 and YD6 at 17:00 and YD5 at 19:00 are expected in the
    // list, and YD8 at 12:00 is not.
    const ReceptionWindow window = receptionWindow(day, QTime(17, 0), QTime(19, 0));
    const QList<TRoomStatus> cells = loadReservationCells(db(), window);
    QStringList shown;
    for (const TRoomStatus& c : cells)
        shown << QStringLiteral("%1:%2:%3").arg(c.R_ID, QString::number(c.iType), c.BNo);
    // Each entry reads table:state:number. A05 has two bookings like A04, but the arrived party
    // wins and its number YD6 is shown, whereas A04 falls back to free with no number.
    QCOMPARE(shown.join(QLatin1Char(' ')), QStringLiteral("A01:3:YD1 A02:4:YD2 A03:6:YD3 A04:1: A05:7:YD6 V01:1:"));
    QCOMPARE(cells[0].TName, QStringLiteral("大厅"));
    QCOMPARE(cells[0].MNum, QStringLiteral("6"));
    // The tables were given names by addTable, yet the reservation board leaves this field empty.
    QVERIFY(cells[0].TZContent.isEmpty());
    QCOMPARE(loadReservationCells(db(), window, BoardFilter::byType(room)).size(), 1);

    // The legend: shares of the statuses over the whole floor, in the reception's panel order.
    const std::array<QString, kBoardStates> shares = LegendShares(cells);
    QStringList legend;
    // The shares are indexed by state less one, while the panels come in their own order, so each
    // panel must look up its share by state and not by position.
    for (const LegendPanel& p : receptionLegendPanels())
        legend << QStringLiteral("%1 %2").arg(QString::fromUtf8(p.caption), shares[p.state - 1]);
    // Out of six cells, two free ones make 33% and a single one makes 17%. Rounding brings the sum
    // to 101, and a state without cells shows a bare percent sign instead of 0%.
    QCOMPARE(legend.join(QLatin1Char(',')), QStringLiteral("空台 33%,已开台 %,预订 17%,已安排 17%,已取消 17%,完成 17%,已过期 %"));

    // The window's reservations, without the refund row, with their colours and filters.
    const core::Rows list = loadReservationList(db(), window);
    // Nine seeds less YD8, outside the window, and TD1, the refund.
    QCOMPARE(list.size(), 7);
    QStringList colours;
    for (const Row& r : list)
        colours << QStringLiteral("%1=%2").arg(r.text(QStringLiteral("CNo"))).arg(reservationTextColor(r), 6, 16, QLatin1Char('0'));
    // Ordered by due time: two at 17:00, four at 18:00, one at 19:00. Unplaced is red, placed blue
    // and void green; YD6 has Status 1 too, but its arrival turns it black.
    QCOMPARE(colours.join(QLatin1Char(' ')),
             QStringLiteral("YD4=ff0000 YD6=000000 YD1=ff0000 YD2=0000ff YD3=008000 YD7=ff0000 YD5=0000ff"));
    // The arrived YD6 counts as placed beside YD2 and YD5. With one void and three unplaced, the
    // filters share out the seven rows without overlap.
    QCOMPARE(filterReservationList(list, ReservationListFilter::Placed).size(), 3);
    QCOMPARE(filterReservationList(list, ReservationListFilter::Void).size(), 1);
    QCOMPARE(filterReservationList(list, ReservationListFilter::Unplaced).size(), 3);
    // The result is a zero-based position in the list as ordered above, where YD2 comes fourth,
    // and -1 when no guest matches.
    QCOMPARE(findReservationByGuest(list, QStringLiteral("孙")), 3);
    QCOMPARE(findReservationByGuest(list, QStringLiteral("nobody")), -1);
    QCOMPARE(reservationOfCell(list, QStringLiteral("YD2"))->text(QStringLiteral("CName")), QStringLiteral("孙"));
    // Free cells carry an empty number, so this lookup must yield nothing for them.
    QVERIFY(!reservationOfCell(list, QString()));

    // The pre-ordered dishes of the window, summed.
    const core::Rows menu = loadReservationMenu(db(), window);
    QCOMPARE(menu.size(), 1);
    // Seven reservations with 2 portions each give 14. The void one is included; the refund row
    // and YD8 would have made it 18.
    QCOMPARE(menu.first().money(QStringLiteral("IAmount")), Money::fromInt(14));

    QVERIFY(cellOpensReservation(ReceptionBooked) && cellOpensReservation(ReceptionCancelled));
    QVERIFY(!cellOpensReservation(ReceptionFree) && !cellOpensReservation(ReceptionFinished));
    QCOMPARE(dayChoice(QStringLiteral("后天"), day), day.addDays(2));
    QCOMPARE(dayChoice(QStringLiteral("明天"), day), day.addDays(1));
}

void TstReservations::twoStationsRefundOneDeposit()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    // Inserted directly because the child stations search for the fixed number YD1.
    db().exec(QStringLiteral("INSERT INTO C_Order (CNo, CName, DDate, ODate, Status, DPay, isPayGath, isReturn) "
                             "VALUES ('YD1', '陈', :d, :o, 0, 300, 0, 0)"),
              {{":d", QDateTime::currentDateTime().addDays(1)}, {":o", QDateTime::currentDateTime()}});
    // The order must match argv[1] to argv[4] in refundStation. The start time is computed once
    // and handed to both stations, so they wait for the same moment.
    const QStringList args{QString::fromLatin1(kRefundStation), engine, testsupport::catalogLocation(*m_cat),
                           QString::number(testsupport::raceStart(2500))};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    // Both counts are needed: a station that failed for some other reason is neither won nor
    // refused and would leave the tally short.
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1 AND CBNo = 'YD1'")), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT isReturn FROM C_Order WHERE CNo = 'YD1'")), 1);
}

// A deposit paid back is never credited to the bill: a form read before another station's
// refund cannot make it count, and the opening credits what the refunds left of it.
void TstReservations::refundedDepositIsNotCredited()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"));
    const ReservationDraft d = reserve(db(), QStringLiteral("卫"), QDateTime::currentDateTime().addDays(1),
                                       {QStringLiteral("A01")}, Money::fromInt(500));
    const qint64 key = d.order.Aut_ID;
    // Read before the refund below, so this form still believes that the whole 500 is held.
    ReservationDraft form = loadReservation(db(), d.order.CNo).value();

    // Another station refunds the whole deposit; this form then ticks "计消费".
    auto other = m_cat->openAnother();
    const Row r = other->one(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k"), {{":k", key}}).value();
    SaveRefund(*other, newRefund(*other, r, context(), QDateTime::currentDateTime()), context());
    form.order.isPayGath = true;
    // The exact exception type matters here, so refusal() is not used: the save must report a
    // conflict with another station's change.
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveReservation(db(), form, context(), QDateTime::currentDateTime()));
    QCOMPARE(count(db(), QStringLiteral("SELECT COALESCE(isPayGath, 0) FROM C_Order WHERE Aut_ID = :k"), {{":k", key}}), 0);
    QVERIFY(creditedDeposit(db(), key).isZero());

    // A catalog from before holds such a reservation anyway: refunded whole, nothing is
    // credited; refunded in part, the rest.
    db().exec(QStringLiteral("UPDATE C_Order SET isPayGath = 1 WHERE Aut_ID = :k"), {{":k", key}});
    // The flag alone does not decide: 500 paid less 500 refunded leaves nothing to credit.
    QVERIFY(creditedDeposit(db(), key).isZero());
    // Cutting the refund row to 200 and clearing isReturn imitates a partial refund, which leaves
    // 500 - 200 = 300 to credit.
    db().exec(QStringLiteral("UPDATE C_Order SET DPay = 200 WHERE IOType = -1"));
    db().exec(QStringLiteral("UPDATE C_Order SET isReturn = 0 WHERE Aut_ID = :k"), {{":k", key}});
    QCOMPARE(creditedDeposit(db(), key), Money::fromInt(300));

    // The guests arrive: the bill is credited with what is held, not with the whole deposit.
    core::SetRoomStatus(db(), QStringLiteral("A01"), core::KindState, core::RoomReserved, QString::number(key),
                        core::SeenTable::nothing());
    OpenBillOptions o;
    o.operatorName = QStringLiteral("张三");
    const OpenBillDraft open = loadOpenBill(db(), QStringLiteral("A01"), QString::number(key), false, 3, o);
    QCOMPARE(open.reservationKey, key);
    const OpenBillResult bill = saveOpenBill(db(), open, o);
    // Read from the stored bill, so the check covers the whole way from the refund rows to the Pay
    // column: 300, not the original 500.
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT Pay FROM XFMaster WHERE BNo = :b"), {{":b", bill.BNo}})),
             Money::fromInt(300));
}

int main(int argc, char** argv)
{
    // Decided before Qt Test sees the arguments, as it would not know this one. It also comes
    // before the application object below, because refundStation creates its own and a process may
    // have only one.
    if (argc >= 5 && qstrcmp(argv[1], kRefundStation) == 0)
        return refundStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstReservations t;
    // The exit code is the number of failed tests, so 0 means that the run passed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reservations.moc"
