/*
 * Checks how reservations take and release tables as time passes, and how the alerts are read,
 * shown in one window and emptied. Each test builds its own TestCatalog for the engine of its data
 * row, writes reservations and tables with plain SQL, and reads the rows back after the call. No
 * test waits for the clock: the day is fixed, and a later moment is just another call of
 * CheckReservations with a later time. The caller owns the running flag and passes it into each
 * check. Requests for the alerts window are queued, so posted events have to be sent before their
 * effect shows.
 */
#include "core/logic/Db.h"
#include "core/logic/Reservations.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/UBaseAlater.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace core;
using testsupport::TestCatalog;

namespace {

const QDate kDay(2024, 5, 1);

// The text needs two digits each for hour and minute. QDateTime turns an invalid time on a valid
// date into midnight, so a mistyped hour would shift a case instead of failing. With an offset,
// at("18:00", -1) is 18:00 on 30 April 2024.
QDateTime at(const char* hhmm, int dayOffset = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime::fromString(QLatin1String(hhmm), QStringLiteral("HH:mm")));
}

void addTable(Db& db, const QString& rid, int iType = 1, const QString& bno = QString(""))
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, :t, :b)"),
            {{":r", rid}, {":t", iType}, {":b", bno}});
}

// Left at its defaults this is a reservation the check places once its time comes: due at 18:00,
// status 0, guests not arrived, one table R1. A test changes just the fields its case is about.
struct Reservation
{
    QDateTime due = at("18:00");
    int status = 0;
    bool arrived = false;
    QVariant ioType;   // null: an ordinary reservation
    QStringList tables = {QStringLiteral("R1")};
};

// Writes the C_Order row first, because the C_OrderRoom rows need the key that RETURNING hands
// back. An empty name in tables still produces a C_OrderRoom row, which is how the case without an
// assigned table is set up.
qint64 addReservation(Db& db, const Reservation& r)
{
    const qint64 key = db.insert(QStringLiteral("INSERT INTO C_Order (CName, DDate, Status, isFinish, IOType) "
                                                "VALUES (:n, :d, :s, :f, :io) RETURNING Aut_ID"),
                                 {{":n", QStringLiteral("李女士")}, {":d", r.due}, {":s", r.status},
                                  {":f", r.arrived ? 1 : 0}, {":io", r.ioType}});
    for (const QString& t : r.tables)
        db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID) VALUES (:k, :r)"),
                {{":k", key}, {":r", t}});
    return key;
}

// The values met in these tests are 0 for a reservation not yet placed, 1 for a placed one and 3
// for one that expired or was voided.
int status(Db& db, qint64 key)
{
    return db.scalar(QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = :k"), {{":k", key}}).toInt();
}

// "iType/BNo" of a table.
QString tableState(Db& db, const QString& rid)
{
    // A free table reads as 1/ and one reserved for key 17 as 3/17, so one comparison covers both
    // the state and the holder.
    const Row r = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}}).value();
    return QString::number(r.integer(QStringLiteral("iType"))) + QLatin1Char('/') + r.text(QStringLiteral("BNo"));
}

int conflicts(Db& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tmp_MDRoom")).toInt();
}

// The first value is the lead in hours before the due time, the second the grace in minutes after
// it. Both are parsed from decimal text, so 1.5 hours is possible.
ReservationOptions options(const char* hours, const char* minutes)
{
    return {Money::parse(QLatin1String(hours)), Money::parse(QLatin1String(minutes))};
}

void addConflict(Db& db, const QString& rid, const QString& key)
{
    db.exec(QStringLiteral("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, NowStatus, Remark, BNo) "
                           "VALUES (:t, :r, :d, :s, :m, :k)"),
            {{":t", at("16:05")}, {":r", rid}, {":d", at("18:00")}, {":s", QStringLiteral("使用中")},
             {":m", QStringLiteral("预订安排房台矛盾")}, {":k", key}});
}

} // namespace

class TstReservations : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void timeline_data();
    void timeline();
    void neverPlaced_data();
    void neverPlaced();
    void expiryFreesOnlyItsOwnTable_data();
    void expiryFreesOnlyItsOwnTable();
    void tableInUseIsRetried_data() { testsupport::engineRows(); }
    void tableInUseIsRetried();
    void reentryFlag_data() { testsupport::engineRows(); }
    void reentryFlag();
    void alertLists_data() { testsupport::engineRows(); }
    void alertLists();
    void oneAlertsWindow_data() { testsupport::engineRows(); }
    void oneAlertsWindow();
};

// BoardNotifier is one instance for the whole process, so news queued in one test could otherwise
// surface in the next.
void TstReservations::init()
{
    BoardNotifier::instance().flush();
}

// The four times sit on both sides of the two limits around 18:00: the minute before the table may
// be reserved, the first minute it is, the last minute it is held and the minute it expires. Both
// limits are inclusive.
void TstReservations::timeline_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("orderHour");
    QTest::addColumn<QString>("overMinutes");
    QTest::addColumn<QDateTime>("tooEarly");
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<QDateTime>("stillHeld");
    QTest::addColumn<QDateTime>("expired");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("2 hours, 30 minutes") << QStringLiteral("2") << QStringLiteral("30") << at("15:59")
            << at("16:00") << at("18:29") << at("18:30");
        // 18:00 minus 1.5 hours is 16:30. With no grace the reservation expires at 18:00 itself,
        // the minute it is due.
        row("1.5 hours, no grace") << QStringLiteral("1.5") << QStringLiteral("0") << at("16:29")
            << at("16:30") << at("17:59") << at("18:00");
    });
}

// One reservation due at 18:00 on a free table, checked as the day goes by.
void TstReservations::timeline()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, orderHour);
    QFETCH(QString, overMinutes);
    QFETCH(QDateTime, tooEarly);
    QFETCH(QDateTime, due);
    QFETCH(QDateTime, stillHeld);
    QFETCH(QDateTime, expired);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("R1"));
    const qint64 key = addReservation(db, {});
    const QString reserved = QStringLiteral("3/") + QString::number(key);
    const ReservationOptions opts{Money::parse(orderHour), Money::parse(overMinutes)};
    bool running = false;

    CheckReservations(db, opts, running, tooEarly);
    QCOMPARE(tableState(db, QStringLiteral("R1")), QStringLiteral("1/"));
    QCOMPARE(status(db, key), 0);

    CheckReservations(db, opts, running, due);
    QCOMPARE(tableState(db, QStringLiteral("R1")), reserved);
    QCOMPARE(status(db, key), 1);

    // The reservation already has status 1 here, so this call shows that repeating the check
    // within the grace changes nothing.
    CheckReservations(db, opts, running, stillHeld);
    QCOMPARE(tableState(db, QStringLiteral("R1")), reserved);
    QCOMPARE(status(db, key), 1);

    CheckReservations(db, opts, running, expired);
    QCOMPARE(tableState(db, QStringLiteral("R1")), QStringLiteral("1/"));
    QCOMPARE(status(db, key), 3);
    QVERIFY(!running);
}

// The first two cases are placed; each later one differs from the first in one property that must
// keep it off the table. The ioType column is a QVariant because null and 0 are separate cases
// with the same result.
void TstReservations::neverPlaced_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<int>("startStatus");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<QVariant>("ioType");
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("placed");
    struct Case { const char* name; int dayOffset; int status; bool arrived; QVariant ioType; const char* room; bool placed; };
    const Case cases[] = {
        {"ordinary reservation is placed", 0, 0, false, QVariant(), "R1", true},
        {"reservation of kind 0 is placed", 0, 0, false, QVariant(0), "R1", true},
        {"yesterday's reservation", -1, 0, false, QVariant(), "R1", false},
        {"guests arrived", 0, 0, true, QVariant(), "R1", false},
        {"deposit refund row", 0, 0, false, QVariant(-1), "R1", false},
        {"voided", 0, 3, false, QVariant(), "R1", false},
        {"no table assigned", 0, 0, false, QVariant(), "", false},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.dayOffset << c.status << c.arrived << c.ioType
                << QString::fromLatin1(c.room) << c.placed;
    });
}

// The lead of 24 hours and the grace of 600 minutes span from 18:00 the day before to 04:00 the
// day after, so for a reservation due today neither limit explains a refusal at 17:00. Yesterday's
// reservation ran out of grace at 04:00 today, yet its status is expected to stay 0 and not to
// turn into 3.
void TstReservations::neverPlaced()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(int, dayOffset);
    QFETCH(int, startStatus);
    QFETCH(bool, arrived);
    QFETCH(QVariant, ioType);
    QFETCH(QString, room);
    QFETCH(bool, placed);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("R1"));
    Reservation r;
    r.due = at("18:00", dayOffset);
    r.status = startStatus;
    r.arrived = arrived;
    r.ioType = ioType;
    r.tables = {room};
    const qint64 key = addReservation(db, r);
    bool running = false;

    // An hour before, with a day's lead: everything from today on would be due.
    CheckReservations(db, options("24", "600"), running, at("17:00"));
    QCOMPARE(tableState(db, QStringLiteral("R1")), placed ? QStringLiteral("3/%1").arg(key) : QStringLiteral("1/"));
    QCOMPARE(status(db, key), placed ? 1 : startStatus);
}

// A data function runs before the test has a catalog, so the reservation's key is not known here
// and the word key is written in its place.
void TstReservations::expiryFreesOnlyItsOwnTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("tableType");
    QTest::addColumn<QString>("tableBno");   // "key" stands for the reservation's own key
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<QString>("wantTable");
    QTest::addColumn<int>("wantStatus");
    struct Case { const char* name; int type; const char* bno; bool arrived; const char* want; int status; };
    // Expiry gives the table back only while it is in state 3 with this reservation's key. In the
    // second and third case the reservation still ends with status 3, but the table stays with its
    // present holder. When the guests have arrived, the reservation keeps status 1 as well.
    const Case cases[] = {
        {"still reserved for it", 3, "key", false, "1/", 3},
        {"a walk-in party was seated", 2, "B9", false, "2/B9", 3},
        {"reserved for another reservation", 3, "999", false, "3/999", 3},
        {"its guests arrived", 4, "B1", true, "4/B1", 1},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.type << QString::fromLatin1(c.bno) << c.arrived
                << QString::fromLatin1(c.want) << c.status;
    });
}

void TstReservations::expiryFreesOnlyItsOwnTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(int, tableType);
    QFETCH(QString, tableBno);
    QFETCH(bool, arrived);
    QFETCH(QString, wantTable);
    QFETCH(int, wantStatus);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Reservation r;
    r.status = 1;
    r.arrived = arrived;
    const qint64 key = addReservation(db, r);
    const QString keyText = QString::number(key);
    // The reservation is inserted before the table because the table may have to carry its key.
    addTable(db, QStringLiteral("R1"), tableType, tableBno == QLatin1String("key") ? keyText : tableBno);
    bool running = false;

    CheckReservations(db, options("2", "30"), running, at("19:00"));
    QCOMPARE(tableState(db, QStringLiteral("R1")), QString(wantTable).replace(QLatin1String("key"), keyText));
    QCOMPARE(status(db, key), wantStatus);
}

// A reservation whose table is taken stays at status 0, and a later check tries it again. R2
// stands free the whole time and must remain so: the reservation is not moved to another table.
void TstReservations::tableInUseIsRetried()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("R1"), 4, QStringLiteral("B5"));
    addTable(db, QStringLiteral("R2"));
    const qint64 key = addReservation(db, {});
    bool running = false;
    const ReservationOptions opts = options("2", "30");

    CheckReservations(db, opts, running, at("16:30"));
    CheckReservations(db, opts, running, at("16:35"));
    QCOMPARE(tableState(db, QStringLiteral("R1")), QStringLiteral("4/B5"));
    QCOMPARE(status(db, key), 0);
    QCOMPARE(conflicts(db), 1);

    // Once the party has left, the next check places the reservation.
    SetRoomStatus(db, QStringLiteral("R1"), KindClear, RoomNoState, QStringLiteral("B5"),
                  SeenTable{RoomOrdered, QStringLiteral("B5")});
    CheckReservations(db, opts, running, at("16:40"));
    QCOMPARE(tableState(db, QStringLiteral("R1")), QStringLiteral("3/%1").arg(key));
    QCOMPARE(status(db, key), 1);
    QCOMPARE(tableState(db, QStringLiteral("R2")), QStringLiteral("1/"));
}

// Covers both ways the flag can go wrong: a nested check clearing a flag it did not set, and a
// failing check leaving its own flag set.
void TstReservations::reentryFlag()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The table is in use, so a check that really ran would write a conflict. The first half uses
    // that to prove nothing ran, the second to make the check fail.
    addTable(db, QStringLiteral("R1"), 2, QStringLiteral("B1"));
    const qint64 key = addReservation(db, {});

    // A check started while one runs does nothing and leaves the running one's flag.
    bool running = true;
    CheckReservations(db, options("2", "30"), running, at("17:00"));
    QVERIFY(running);
    QCOMPARE(status(db, key), 0);

    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tmp_MDRoom")).toInt(), 0);

    // A check that fails (here: writing the conflict) clears the flag before the error
    // reaches the caller.
    running = false;
    db.execStored(QStringLiteral("DROP TABLE tmp_MDRoom"));
    QVERIFY_THROWS_EXCEPTION(DbError, CheckReservations(db, options("2", "30"), running, at("17:00")));
    QVERIFY(!running);
}

void TstReservations::alertLists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin) VALUES "
                           "('101', '宫保鸡丁', 'GBJD'), ('102', '麻婆豆腐', 'MPDF'), ('101', '鱼香肉丝', 'YXRS')"));

    AlertLists lists = readAlerts(db);
    // Both dishes that share code 101 are listed, not one row for the code, and 102 is left out.
    QCOMPARE(lists.duplicateDishes.size(), 2);
    QCOMPARE(lists.duplicateDishes[0].text(QStringLiteral("C_Name")), QStringLiteral("宫保鸡丁"));
    QCOMPARE(lists.duplicateDishes[1].text(QStringLiteral("C_Name")), QStringLiteral("鱼香肉丝"));
    QVERIFY(HasAlerts(lists, AlertDuplicateDishes));
    QVERIFY(!HasAlerts(lists, AlertReservationConflicts));
    QVERIFY(!HasAlerts(lists, 2));

    addConflict(db, QStringLiteral("R1"), QStringLiteral("7"));
    lists = readAlerts(db);
    QVERIFY(HasAlerts(lists, AlertReservationConflicts));
    QCOMPARE(lists.conflicts[0].text(QStringLiteral("R_ID")), QStringLiteral("R1"));
    clearConflicts(db);
    QVERIFY(!HasAlerts(readAlerts(db), AlertReservationConflicts));
}

// Runs as one story in which each step starts from the window and list the step before left
// behind, so the steps cannot be reordered.
void TstReservations::oneAlertsWindow()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();

    ShowAlerts(db, AlertReservationConflicts);
    QVERIFY(!alertsWindow());   // nothing to show

    // The state machine's request opens the window once its caller is done.
    struct Route
    {
        // The connection was made with this test's db. Since route is declared after cat it is
        // destroyed first, so the link is cut before the catalog goes, also when a failed QVERIFY
        // returns early.
        QMetaObject::Connection c;
        ~Route() { QObject::disconnect(c); }
    } route{connectAlertRequests(db)};
    addTable(db, QStringLiteral("R1"), 2, QStringLiteral("B1"));
    const qint64 key = addReservation(db, {});
    SetRoomStatus(db, QStringLiteral("R1"), KindState, RoomReserved, QString::number(key), SeenTable::nothing());
    // SetRoomStatus has found R1 in use and queued a request; the window must not open inside that
    // call.
    QVERIFY(!alertsWindow());
    QCoreApplication::sendPostedEvents();
    // QPointer turns null when the window is deleted, which the closing step below relies on.
    QPointer<TFrmBaseAlater> w = alertsWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->findChild<QTabWidget*>()->currentIndex(), 1);
    QCOMPARE(w->conflictGrid()->rowCount(), 1);
    QCOMPARE(w->conflictGrid()->item(0, 1)->text(), QStringLiteral("R1"));
    QCOMPARE(w->conflictGrid()->item(0, 2)->text(), QStringLiteral("05-01 18:00"));

    // Every later tick refreshes that same window.
    addConflict(db, QStringLiteral("R2"), QStringLiteral("8"));
    ShowAlerts(db, AlertReservationConflicts);
    QCOMPARE(alertsWindow(), w.data());
    QCOMPARE(w->conflictGrid()->rowCount(), 2);
    // The comparison above cannot tell whether a second window was opened beside the first, so the
    // top-level widgets are counted too.
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        windows += qobject_cast<TFrmBaseAlater*>(top) ? 1 : 0;
    QCOMPARE(windows, 1);

    // Nothing of another mode to show leaves the open window and its list as they are.
    ShowAlerts(db, AlertDuplicateDishes);
    QCOMPARE(alertsWindow(), w.data());
    QCOMPARE(w->findChild<QTabWidget*>()->currentIndex(), 1);
    QCOMPARE(conflicts(db), 2);

    // Closing the window forgets the conflicts.
    w->close();
    // Closing schedules the deletion, and a plain sendPostedEvents() outside an event loop does
    // not handle DeferredDelete events, so they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    QVERIFY(!alertsWindow());
    QCOMPARE(conflicts(db), 0);

    // Without a window, a call with nothing to show empties the list as a window closed at
    // once would; the next check writes a conflict that still exists again.
    addConflict(db, QStringLiteral("R3"), QStringLiteral("9"));
    ShowAlerts(db, AlertDuplicateDishes);
    QVERIFY(!alertsWindow());
    QCOMPARE(conflicts(db), 0);

    // Dish codes used twice open it on their page.
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('101', 'a'), ('101', 'b')"));
    ShowAlerts(db, AlertDuplicateDishes);
    w = alertsWindow();
    QVERIFY(w);
    QCOMPARE(w->findChild<QTabWidget*>()->currentIndex(), 0);
    QCOMPARE(w->dishGrid()->rowCount(), 2);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alertsWindow());
}

QTEST_MAIN(TstReservations)
#include "tst_reservations.moc"
