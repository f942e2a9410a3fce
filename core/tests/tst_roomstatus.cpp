/*
 * Checks the table state machine: what SetRoomStatus does to a table, the parties sharing it, its
 * reservation and its banquet side tables. Callers pass the state and bill they last saw as a
 * SeenTable; when the table has changed since, ConflictError is raised and the surrounding
 * Transaction loses the whole save. Tests seed rows with SQL, make the call and compare the rows
 * read back. News for boards and alert windows is queued in BoardNotifier and arrives once posted
 * events are sent. The program also runs as its own child: eight processes of it open one table at
 * the same moment.
 */
#include "core/logic/Db.h"
#include "core/logic/RoomStatus.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <latch>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace core;
using testsupport::TestCatalog;

namespace {

// The order matters: table() lists the set flags in this order, so expected strings must follow
// it, as in isMorning,isLock. isGroup is left out because a banquet membership is compared on its
// own.
const QStringList kFlags = {QStringLiteral("isCheck"), QStringLiteral("isFCheck"), QStringLiteral("isMorning"),
                            QStringLiteral("isMessage"), QStringLiteral("isMoveGo"), QStringLiteral("isLock"),
                            QStringLiteral("isClear")};


// rid also serves as TZContent. A non-empty groupOf makes the table a member of the banquet led by
// that table and sets isGroup and GR_ID together; a main table passes isGroup in flags and has no
// GR_ID.
void addTable(Db& db, const QString& rid, int iType, const QString& bno, const QString& flags = {},
              const QString& groupOf = {})
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo, isGroup, GR_ID) "
                           "VALUES (:r, :r, :t, :b, :g, :gr)"),
            {{":r", rid}, {":t", iType}, {":b", bno}, {":g", groupOf.isEmpty() ? 0 : 1}, {":gr", groupOf}});
    // SkipEmptyParts lets a caller append ",isGroup" to an empty flag list without producing an
    // empty column name.
    for (const QString& f : flags.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The name becomes part of the SQL text, since a column cannot be bound as a parameter, so
        // it is held to the known columns.
        Q_ASSERT(kFlags.contains(f) || f == QLatin1String("isGroup"));
        db.exec(QStringLiteral("UPDATE B_CRoom SET %1 = 1 WHERE R_ID = :r").arg(f), {{":r", rid}});
    }
}

struct Table
{
    int iType = 0;
    QString bno;
    QString flags;   // the set status flags, in the order of kFlags
    bool isGroup = false;
    QString grId;
};

Table table(Db& db, const QString& rid)
{
    const Row r = db.one(QStringLiteral("SELECT * FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}}).value();
    Table t;
    t.iType = int(r.integer(QStringLiteral("iType")));
    t.bno = r.text(QStringLiteral("BNo"));
    QStringList on;
    for (const QString& f : kFlags)
        if (r.flag(f))
            on << f;
    t.flags = on.join(QLatin1Char(','));
    t.isGroup = r.flag(QStringLiteral("isGroup"));
    t.grId = r.text(QStringLiteral("GR_ID"));
    return t;
}

// host is the bill of the party that owns the shared table, and a party whose own bno equals it is
// the host. The letter just makes NR_ID and X_ID distinct, as in T5-B and KB.
void addParty(Db& db, const QString& rid, const QString& letter, const QString& bno, const QString& host, int iType)
{
    db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) "
                           "VALUES (:r, :nr, :b, :m, :x, :t, 0)"),
            {{":r", rid}, {":nr", rid + QLatin1Char('-') + letter}, {":b", bno}, {":m", host},
             {":x", QStringLiteral("K") + letter}, {":t", iType}});
}

// "BNo:iType" of every party of a table, in the order they sat down.
QString parties(Db& db, const QString& rid)
{
    QStringList out;
    // Aut_ID grows with each insert, so sorting by it gives the seating order. Two parties read as
    // A:4 B:2, and a table without party rows gives an empty string.
    for (const Row& r : db.query(QStringLiteral("SELECT BNo, iType FROM XFDTRoom WHERE R_ID = :r ORDER BY Aut_ID"),
                                 {{":r", rid}}))
        out << r.text(QStringLiteral("BNo")) + QLatin1Char(':') + QString::number(r.integer(QStringLiteral("iType")));
    return out.join(QLatin1Char(' '));
}

// The reservation is due on 1 May 2024 at 18:00, a time that reservationPlacement finds again in
// the conflict it causes.
qint64 addOrder(Db& db, int status)
{
    return db.insert(QStringLiteral("INSERT INTO C_Order (CName, DDate, Status, isFinish) "
                                    "VALUES (:n, :d, :s, 0) RETURNING Aut_ID"),
                     {{":n", QStringLiteral("王先生")}, {":d", QDateTime(QDate(2024, 5, 1), QTime(18, 0))},
                      {":s", status}});
}

int orderStatus(Db& db, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = :k"), {{":k", id}}).toInt();
}

int count(Db& db, const QString& sql, const Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// Delivers what the state machine queued for the boards, as the event loop would.
void deliverBoardNews()
{
    // The tests run without an event loop, so a queued signal stays pending until this call
    // delivers it.
    QCoreApplication::sendPostedEvents();
}

QStringList codes(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out << args.at(0).toString();
    return out;
}

const char* const kOpenTableMode = "--open-table";

// What a station process reports by its exit code.
using testsupport::StationFailed;
using testsupport::StationRefused;
using testsupport::StationWon;

// Child mode: one station opening table A1 of the catalog it is given. It reads the table
// as its board would, waits for the common start so that all stations act on the same
// stale picture, then opens a bill on it in one transaction.
int openTableStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The arguments arrive in the order eightProcessesRaceForOneTable builds them: mode, engine,
    // catalog, start time, bill number.
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const QString bno = QString::fromLocal8Bit(argv[5]);
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        // The read has to come before the wait. Done after it, a slow station could see the
        // winner's bill, and the guard against a stale picture would go untested.
        const Row r = db->one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = 'A1'")).value();
        const SeenTable seen{int(r.integer(QStringLiteral("iType"))), r.text(QStringLiteral("BNo"))};
        testsupport::waitForRace(startAt);
        try {
            Transaction tx(*db);
            // The bill is written before the table is claimed, so a refused station has something
            // to lose: leaving the inner block without a commit has to remove it.
            db->exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES (:b, 'A1', 0)"), {{":b", bno}});
            SetRoomStatus(*db, QStringLiteral("A1"), KindState, RoomOpened, bno, seen);
            tx.commit();
        } catch (const ConflictError&) {
            // A refusal is a regular outcome with its own exit code; other exceptions go to the
            // outer handler and count as a failed station.
            return StationRefused;
        }
        return StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station %s: %s\n", qPrintable(bno), e.what());
        return StationFailed;
    }
}

} // namespace

class TstRoomStatus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase() { m_shared.clear(); }
    void transitions_data();
    void transitions();
    void messageFlagFollowsOpenMessages_data() { testsupport::engineRows(); }
    void messageFlagFollowsOpenMessages();
    void reservationPlacement_data() { testsupport::engineRows(); }
    void reservationPlacement();
    void clearingCancelsTheReservation_data() { testsupport::engineRows(); }
    void clearingCancelsTheReservation();
    void sharedTableParties_data() { testsupport::engineRows(); }
    void sharedTableParties();
    void checkoutOfOneParty_data();
    void checkoutOfOneParty();
    void banquetSideTables_data();
    void banquetSideTables();
    void markTableServed_data() { testsupport::engineRows(); }
    void markTableServed();
    void readTableTakesTheFirstRow_data() { testsupport::engineRows(); }
    void readTableTakesTheFirstRow();
    void unknownTable_data() { testsupport::engineRows(); }
    void unknownTable();
    void changedMeanwhileLosesTheWholeSave_data() { testsupport::engineRows(); }
    void changedMeanwhileLosesTheWholeSave();
    void twoStationsRaceForOneTable_data() { testsupport::engineRows(); }
    void twoStationsRaceForOneTable();
    void eightProcessesRaceForOneTable_data() { testsupport::engineRows(); }
    void eightProcessesRaceForOneTable();
    void boardsHearAfterTheHandler_data() { testsupport::engineRows(); }
    void boardsHearAfterTheHandler();

private:
    // One catalog per engine for the many rows of the transitions table; each row works on
    // tables of its own.
    TestCatalog& shared(const QString& engine)
    {
        // operator[] creates an empty pointer the first time an engine is asked for, and that is
        // what triggers building its catalog.
        auto& cat = m_shared[engine];
        if (!cat)
            cat = std::make_unique<TestCatalog>(engine);
        return *cat;
    }
    std::map<QString, std::unique_ptr<TestCatalog>> m_shared;
    // Counts the rows of transitions, so that A1 and N1, A2 and N2 and so on never meet in the
    // shared catalog.
    int m_row = 0;
};

void TstRoomStatus::init()
{
    BoardNotifier::instance().flush();   // nothing left over from an earlier test
}

// Kinds 5 and 6, 9 and 10, 12 and 13, 14 and 15 switch one flag on and off; 1 and 2 each set one
// check flag and drop the other. A bill number that differs from the table's keeps checkout and
// clear from changing it, while a checkout with no number at all goes through.
void TstRoomStatus::transitions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("fromState");
    QTest::addColumn<QString>("fromBno");
    QTest::addColumn<QString>("fromFlags");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("bno");
    QTest::addColumn<int>("wantState");
    QTest::addColumn<QString>("wantBno");
    QTest::addColumn<QString>("wantFlags");

    struct Case
    {
        const char* name;
        int fromState;
        const char* fromBno;
        const char* fromFlags;
        int kind, state;
        const char* bno;
        int wantState;
        const char* wantBno;
        const char* wantFlags;
    };
    // Kind 0 moves the table to the state given next to it; rows of other kinds leave that column
    // 0. The states are 1 free, 2 opened, 3 reserved, 4 ordered, 5 served, 6 checked out and 8
    // bill asked; 7 is what side tables carry in the banquet test.
    const Case cases[] = {
        {"open a free table", 1, "", "isMoveGo", 0, 2, "B1", 2, "B1", ""},
        {"open a reserved table", 3, "17", "", 0, 2, "B1", 2, "B1", ""},
        {"open on a table in use only drops the move marker", 4, "B1", "isMoveGo,isLock", 0, 2, "B2", 4, "B1", "isLock"},
        {"order saved", 2, "B1", "", 0, 4, "B1", 4, "B1", ""},
        {"order saved without a bill number", 2, "B1", "", 0, 4, "", 4, "B1", ""},
        {"all served", 4, "B1", "", 0, 5, "B1", 5, "B1", ""},
        {"bill asked", 5, "B1", "", 0, 8, "B1", 8, "B1", ""},
        {"checked out", 8, "B1", "", 0, 6, "B1", 6, "B1", ""},
        {"checkout of another bill keeps the table", 8, "B1", "", 0, 6, "B9", 8, "B1", ""},
        {"checkout without a bill number", 4, "B1", "", 0, 6, "", 6, "B1", ""},
        {"freed drops bill and flags", 6, "B1", "isCheck,isMorning,isMessage,isMoveGo,isLock,isClear", 0, 1, "", 1, "", ""},
        {"state 7 changes nothing", 2, "B1", "isLock", 0, 7, "B1", 2, "B1", "isLock"},
        {"unknown state changes nothing", 2, "B1", "", 0, 9, "B1", 2, "B1", ""},
        {"checked flag", 4, "B1", "isFCheck", 1, 0, "", 4, "B1", "isCheck"},
        {"f-checked flag", 4, "B1", "isCheck", 2, 0, "", 4, "B1", "isFCheck"},
        {"morning on", 4, "B1", "", 5, 0, "", 4, "B1", "isMorning"},
        {"morning off", 4, "B1", "isMorning,isLock", 6, 0, "", 4, "B1", "isLock"},
        {"move marker on", 4, "B1", "", 9, 0, "", 4, "B1", "isMoveGo"},
        {"move marker off", 4, "B1", "isMoveGo", 10, 0, "", 4, "B1", ""},
        {"lock", 1, "", "", 12, 0, "", 1, "", "isLock"},
        {"unlock", 1, "", "isLock", 13, 0, "", 1, "", ""},
        {"clear marker on", 6, "B1", "", 14, 0, "", 6, "B1", "isClear"},
        {"clear marker off", 6, "B1", "isClear", 15, 0, "", 6, "B1", ""},
        {"kind 3 changes nothing", 4, "B1", "isLock", 3, 0, "", 4, "B1", "isLock"},
        {"kind 16 changes nothing", 4, "B1", "isLock", 16, 0, "", 4, "B1", "isLock"},
        {"clear the table's bill", 6, "B1", "isCheck,isLock", 11, 0, "B1", 1, "", ""},
        {"clear another bill keeps the table", 4, "B1", "isLock", 11, 0, "B9", 4, "B1", "isLock"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.fromState << QString::fromLatin1(c.fromBno)
                << QString::fromLatin1(c.fromFlags) << c.kind << c.state << QString::fromLatin1(c.bno)
                << c.wantState << QString::fromLatin1(c.wantBno) << QString::fromLatin1(c.wantFlags);
    });
}

void TstRoomStatus::transitions()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(int, fromState);
    QFETCH(QString, fromBno);
    QFETCH(QString, fromFlags);
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(QString, bno);
    QFETCH(int, wantState);
    QFETCH(QString, wantBno);
    QFETCH(QString, wantFlags);

    Db& db = shared(engine).db();
    ++m_row;
    const QString code = QStringLiteral("A%1").arg(m_row);
    const QString neighbour = QStringLiteral("N%1").arg(m_row);
    // The table starts as a member of the banquet M9, so each row also shows whether the change
    // keeps that membership.
    addTable(db, code, fromState, fromBno, fromFlags + QStringLiteral(",isGroup"), QStringLiteral("M9"));
    // The neighbour carries the common bill number B1, which would expose an update that filters
    // by bill and not by table.
    addTable(db, neighbour, 4, QStringLiteral("B1"), QStringLiteral("isLock"));

    // The SeenTable repeats the state just written, so no row of this test should be refused as
    // stale.
    SetRoomStatus(db, code, RoomStatusKind(kind), RoomState(state), bno, SeenTable{fromState, fromBno});

    const Table t = table(db, code);
    QCOMPARE(t.iType, wantState);
    QCOMPARE(t.bno, wantBno);
    QCOMPARE(t.flags, wantFlags);
    // Only clearing dissolves a banquet membership.
    QCOMPARE(t.isGroup, kind != KindClear || wantBno == fromBno);
    // Clearing B1 on a table with B1 ends with an empty bill, so membership and GR_ID must both be
    // gone. Clearing B9 there leaves the bill as it was, and with it the membership.
    QCOMPARE(t.grId, t.isGroup ? QStringLiteral("M9") : QString());
    // The neighbour that shares the bill number is never touched.
    const Table other = table(db, neighbour);
    QCOMPARE(other.iType, 4);
    QCOMPARE(other.bno, QStringLiteral("B1"));
    QCOMPARE(other.flags, QStringLiteral("isLock"));
}

// KindMessage neither sets nor clears the flag outright but works it out anew from the messages of
// the given bill, where isCD 0 means still open.
void TstRoomStatus::messageFlagFollowsOpenMessages()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), 4, QStringLiteral("B1"));
    // B1 has one finished message and the open one belongs to B2, so the flag must stay off.
    db.exec(QStringLiteral("INSERT INTO Y_KFMessage (BNo, isCD) VALUES ('B1', 1), ('B2', 0)"));

    SetRoomStatus(db, QStringLiteral("A1"), KindMessage, RoomNoState, QStringLiteral("B1"), SeenTable::nothing());
    QCOMPARE(table(db, QStringLiteral("A1")).flags, QString());
    db.exec(QStringLiteral("INSERT INTO Y_KFMessage (BNo, isCD) VALUES ('B1', 0)"));
    SetRoomStatus(db, QStringLiteral("A1"), KindMessage, RoomNoState, QStringLiteral("B1"), SeenTable::nothing());
    QCOMPARE(table(db, QStringLiteral("A1")).flags, QStringLiteral("isMessage"));
    // With no open message left, the same call has to take the flag away again.
    db.exec(QStringLiteral("UPDATE Y_KFMessage SET isCD = 1"));
    SetRoomStatus(db, QStringLiteral("A1"), KindMessage, RoomNoState, QStringLiteral("B1"), SeenTable::nothing());
    QCOMPARE(table(db, QStringLiteral("A1")).flags, QString());
}

// Follows two reservations through free, reserved and occupied tables. With RoomReserved the bill
// argument is the reservation's key, and SeenTable::nothing() makes the call without claiming what
// the table looked like before.
void TstRoomStatus::reservationPlacement()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    QSignalSpy alerts(&BoardNotifier::instance(), &BoardNotifier::alertsRequested);
    const qint64 first = addOrder(db, 0);
    const qint64 second = addOrder(db, 0);
    const QString firstKey = QString::number(first);
    const QString secondKey = QString::number(second);
    addTable(db, QStringLiteral("R1"), 1, QString());
    addTable(db, QStringLiteral("R2"), 2, QStringLiteral("B7"));

    // A free table is reserved and the reservation placed.
    SetRoomStatus(db, QStringLiteral("R1"), KindState, RoomReserved, firstKey, SeenTable::nothing());
    // Table and reservation change together: the table turns to 3 with the key in BNo, and the
    // order goes from 0 to 1.
    QCOMPARE(table(db, QStringLiteral("R1")).iType, 3);
    QCOMPARE(table(db, QStringLiteral("R1")).bno, firstKey);
    QCOMPARE(orderStatus(db, first), 1);
    deliverBoardNews();
    QCOMPARE(alerts.count(), 1);

    // A table reserved already is left as it is, also for another reservation.
    SetRoomStatus(db, QStringLiteral("R1"), KindState, RoomReserved, secondKey, SeenTable::nothing());
    QCOMPARE(table(db, QStringLiteral("R1")).bno, firstKey);
    QCOMPARE(orderStatus(db, second), 0);

    // A table in use records one conflict per reservation, however often it is tried,
    // and the reservation stays unplaced.
    SetRoomStatus(db, QStringLiteral("R2"), KindState, RoomReserved, secondKey, SeenTable::nothing());
    SetRoomStatus(db, QStringLiteral("R2"), KindState, RoomReserved, secondKey, SeenTable::nothing());
    QCOMPARE(table(db, QStringLiteral("R2")).iType, 2);
    QCOMPARE(table(db, QStringLiteral("R2")).bno, QStringLiteral("B7"));
    QCOMPARE(orderStatus(db, second), 0);
    // The conflict keeps the reservation's key in BNo, not the bill B7 of the party at the table,
    // and its orderDate is the time the reservation is due.
    const Rows conflicts = db.query(QStringLiteral("SELECT * FROM tmp_MDRoom"));
    QCOMPARE(conflicts.size(), 1);
    QCOMPARE(conflicts[0].text(QStringLiteral("R_ID")), QStringLiteral("R2"));
    QCOMPARE(conflicts[0].text(QStringLiteral("BNo")), secondKey);
    QCOMPARE(conflicts[0].text(QStringLiteral("NowStatus")), QStringLiteral("使用中"));
    QCOMPARE(conflicts[0].text(QStringLiteral("Remark")), QStringLiteral("预订安排房台矛盾"));
    QCOMPARE(conflicts[0].dateTime(QStringLiteral("orderDate")), QDateTime(QDate(2024, 5, 1), QTime(18, 0)));
    // Empties the spy without touching the queue: what the calls above asked for is still pending
    // and is delivered next.
    alerts.clear();
    deliverBoardNews();
    QCOMPARE(alerts.count(), 1);   // the repeats ask for one window, in the conflicts mode
    QCOMPARE(alerts.at(0).at(0).toInt(), 1);

    // The front desk shows no conflict window.
    alerts.clear();
    SetRoomStatus(db, QStringLiteral("R2"), KindState, RoomReserved, secondKey, SeenTable::nothing(), RoomStatusOptions::frontDesk());
    deliverBoardNews();
    QCOMPARE(alerts.count(), 0);

    // A reservation voided by another station is not brought back, nor does it take a table.
    const qint64 voided = addOrder(db, 3);
    // R3 is free, so only the status of the reservation can keep it from being placed.
    addTable(db, QStringLiteral("R3"), 1, QString());
    SetRoomStatus(db, QStringLiteral("R3"), KindState, RoomReserved, QString::number(voided), SeenTable::nothing());
    QCOMPARE(orderStatus(db, voided), 3);
    QCOMPARE(table(db, QStringLiteral("R3")).iType, 1);
}

// A reserved table has the reservation's key as its bill number, so clearing by that key reaches
// both: the table goes back to 1 and the order from 1 to 3.
void TstRoomStatus::clearingCancelsTheReservation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 order = addOrder(db, 1);
    addTable(db, QStringLiteral("R1"), 3, QString::number(order));

    SetRoomStatus(db, QStringLiteral("R1"), KindClear, RoomNoState, QString::number(order),
                  SeenTable{RoomReserved, QString::number(order)});
    QCOMPARE(table(db, QStringLiteral("R1")).iType, 1);
    QCOMPARE(table(db, QStringLiteral("R1")).bno, QString());
    QCOMPARE(orderStatus(db, order), 3);
}

// Three parties share T5 under the host bill A. The bill argument names the party that changes,
// while SeenTable describes the table itself and so holds A throughout, also in calls about B or
// C. Each step builds on the rows the step before left.
void TstRoomStatus::sharedTableParties()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    QSignalSpy boards(&BoardNotifier::instance(), &BoardNotifier::boardChanged);
    addTable(db, QStringLiteral("T5"), 4, QStringLiteral("A"));
    addParty(db, QStringLiteral("T5"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"), 4);
    addParty(db, QStringLiteral("T5"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A"), 2);
    addParty(db, QStringLiteral("T5"), QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("A"), 2);

    // A guest party's order moves its own row; the table follows its host bill only.
    SetRoomStatus(db, QStringLiteral("T5"), KindState, RoomOrdered, QStringLiteral("B"),
                  SeenTable{RoomOrdered, QStringLiteral("A")});
    QCOMPARE(parties(db, QStringLiteral("T5")), QStringLiteral("A:4 B:4 C:2"));
    SetRoomStatus(db, QStringLiteral("T5"), KindState, RoomServed, QStringLiteral("A"),
                  SeenTable{RoomOrdered, QStringLiteral("A")});
    QCOMPARE(parties(db, QStringLiteral("T5")), QStringLiteral("A:5 B:4 C:2"));
    QCOMPARE(table(db, QStringLiteral("T5")).iType, 5);

    // Clearing B leaves the table on A; the parties A and C stay.
    deliverBoardNews();
    boards.clear();
    SetRoomStatus(db, QStringLiteral("T5"), KindClear, RoomNoState, QStringLiteral("B"),
                  SeenTable{RoomServed, QStringLiteral("A")});
    QCOMPARE(table(db, QStringLiteral("T5")).bno, QStringLiteral("A"));
    QCOMPARE(table(db, QStringLiteral("T5")).iType, 5);
    QCOMPARE(parties(db, QStringLiteral("T5")), QStringLiteral("A:5 C:2"));

    // The host pays while C still eats: its row is checked out, the table waits for C.
    SetRoomStatus(db, QStringLiteral("T5"), KindState, RoomCheckedOut, QStringLiteral("A"),
                  SeenTable{RoomServed, QStringLiteral("A")});
    // A is at 6 in its own row while the table stays at 5, because C at 2 has not paid.
    QCOMPARE(parties(db, QStringLiteral("T5")), QStringLiteral("A:6 C:2"));
    QCOMPARE(table(db, QStringLiteral("T5")).iType, 5);
    deliverBoardNews();
    boards.clear();

    // Clearing C leaves A alone: the table takes its bill and state and is no longer shared.
    SetRoomStatus(db, QStringLiteral("T5"), KindClear, RoomNoState, QStringLiteral("C"),
                  SeenTable{RoomServed, QStringLiteral("A")});
    QCOMPARE(table(db, QStringLiteral("T5")).bno, QStringLiteral("A"));
    // The 6 comes from A's own row, which was checked out earlier while the table stayed at 5.
    // With one party left the sharing ends, so the party rows go as well and the table row alone
    // holds the bill.
    QCOMPARE(table(db, QStringLiteral("T5")).iType, 6);
    QCOMPARE(parties(db, QStringLiteral("T5")), QString());
    // The callers of a shared clear refresh the boards themselves.
    deliverBoardNews();
    QCOMPARE(boards.count(), 0);

    // Now a single table again, clearing A frees it.
    SetRoomStatus(db, QStringLiteral("T5"), KindClear, RoomNoState, QStringLiteral("A"),
                  SeenTable{RoomCheckedOut, QStringLiteral("A")});
    QCOMPARE(table(db, QStringLiteral("T5")).iType, 1);
    QCOMPARE(table(db, QStringLiteral("T5")).bno, QString());
}

// The two option sets differ in one case: when the host pays before the guest, the back office
// keeps the table at 4 until the guest has paid too, and the front desk shows 6 at once. A guest's
// payment changes the guest's row and not the table in both.
void TstRoomStatus::checkoutOfOneParty_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("frontDesk");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<int>("wantTable");
    QTest::addColumn<QString>("wantParties");
    struct Case { const char* name; bool frontDesk; const char* paid; int wantTable; const char* wantParties; };
    const Case cases[] = {
        {"guest party paid, host open", false, "B", 4, "A:4 B:6"},
        {"host paid while a guest is open", false, "A", 4, "A:6 B:4"},
        {"front desk: host paid while a guest is open", true, "A", 6, "A:6 B:4"},
        {"front desk: guest party paid", true, "B", 4, "A:4 B:6"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.frontDesk << QString::fromLatin1(c.paid) << c.wantTable
                << QString::fromLatin1(c.wantParties);
    });
}

void TstRoomStatus::checkoutOfOneParty()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(bool, frontDesk);
    QFETCH(QString, paid);
    QFETCH(int, wantTable);
    QFETCH(QString, wantParties);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("T5"), 4, QStringLiteral("A"));
    addParty(db, QStringLiteral("T5"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"), 4);
    addParty(db, QStringLiteral("T5"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A"), 4);

    SetRoomStatus(db, QStringLiteral("T5"), KindState, RoomCheckedOut, paid, SeenTable{RoomOrdered, QStringLiteral("A")},
                  frontDesk ? RoomStatusOptions::frontDesk() : RoomStatusOptions::backOffice());
    QCOMPARE(table(db, QStringLiteral("T5")).iType, wantTable);
    QCOMPARE(parties(db, QStringLiteral("T5")), wantParties);

    // Once the last party has paid, the back office shows the table checked out too.
    if (!frontDesk && paid == QLatin1String("B")) {
        // B is at 6 already, so the host's payment is the last one and the table may follow.
        SetRoomStatus(db, QStringLiteral("T5"), KindState, RoomCheckedOut, QStringLiteral("A"),
                      SeenTable{RoomOrdered, QStringLiteral("A")});
        QCOMPARE(table(db, QStringLiteral("T5")).iType, 6);
    }
}

// The bill cleared in the test is Y1. In the second row the main table already holds Y2, so
// clearing Y1 must not free it, though the side tables of Y1 are still released.
void TstRoomStatus::banquetSideTables_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mainBno");
    QTest::addColumn<bool>("mainFreed");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("main holds the bill") << QStringLiteral("Y1") << true;
        row("main moved on") << QStringLiteral("Y2") << false;
    });
}

void TstRoomStatus::banquetSideTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, mainBno);
    QFETCH(bool, mainFreed);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // A main table has isGroup set but no GR_ID; its side tables point to it through theirs.
    addTable(db, QStringLiteral("M1"), 6, mainBno, QStringLiteral("isGroup,isCheck"));
    // S1 and S2 meet both conditions for being released: GR_ID M1 and bill Y1. S3 below fails on
    // the bill and S4 on the main table.
    addTable(db, QStringLiteral("S1"), 7, QStringLiteral("Y1"), QStringLiteral("isLock"), QStringLiteral("M1"));
    addTable(db, QStringLiteral("S2"), 7, QStringLiteral("Y1"), QString(), QStringLiteral("M1"));
    // Freed after an earlier banquet, it kept the old main table's code and now serves
    // another party.
    addTable(db, QStringLiteral("S3"), 4, QStringLiteral("Z9"), QString(), QStringLiteral("M1"));
    // Another banquet's side table on the same bill number is not this table's.
    addTable(db, QStringLiteral("S4"), 7, QStringLiteral("Y1"), QString(), QStringLiteral("M2"));

    // The SeenTable holds the main table's real bill, so in the second row the call is not
    // refused: naming a bill the table no longer has is not the same as a stale picture.
    SetRoomStatus(db, QStringLiteral("M1"), KindClear, RoomNoState, QStringLiteral("Y1"),
                  SeenTable{RoomCheckedOut, mainBno});

    // Both side tables are freed in both rows, whether or not the main table still had the bill,
    // and the lock of S1 goes too.
    for (const char* side : {"S1", "S2"}) {
        const Table t = table(db, QLatin1String(side));
        QCOMPARE(t.iType, 1);
        QCOMPARE(t.bno, QString());
        QCOMPARE(t.flags, QString());
        QVERIFY(!t.isGroup);
        QCOMPARE(t.grId, QString());
    }
    const Table stale = table(db, QStringLiteral("S3"));
    QCOMPARE(stale.iType, 4);
    QCOMPARE(stale.bno, QStringLiteral("Z9"));
    QCOMPARE(table(db, QStringLiteral("S4")).iType, 7);
    const Table main = table(db, QStringLiteral("M1"));
    QCOMPARE(main.iType, mainFreed ? 1 : 6);
    QCOMPARE(main.bno, mainFreed ? QString() : mainBno);
    QCOMPARE(main.isGroup, !mainFreed);
}

// A table turns from 4 to 5 once no line of its open bill has anything left, where the rest of a
// line is its amount minus what was served, voided and returned. Each call below fails or meets
// one part of that rule.
void TstRoomStatus::markTableServed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), 4, QStringLiteral("B1"));
    const qint64 bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B1', 'A1', 0) "
                                                 "RETURNING Aut_ID"));
    // Amounts are given as decimal text and bound as Money. The later step needs 0.3 - 0.2 - 0.1
    // to be exactly 0, which binary floating point does not give.
    const auto addLine = [&](const char* amount, const char* served, const char* voided, const char* returned) {
        return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, ChuPinAmount, "
                                        "FeiAmount, TuiAmount) VALUES (:m, 'x', :a, :c, :f, :t) RETURNING Aut_ID"),
                         {{":m", bill},
                          {":a", QVariant::fromValue(Money::parse(QLatin1String(amount)))},
                          {":c", QVariant::fromValue(Money::parse(QLatin1String(served)))},
                          {":f", QVariant::fromValue(Money::parse(QLatin1String(voided)))},
                          {":t", QVariant::fromValue(Money::parse(QLatin1String(returned)))}});
    };
    addLine("2", "1", "0.5", "0.5");            // nothing left: served, voided and returned
    const qint64 open = addLine("0.3", "0.1", "0.1", "0");   // 0.1 still to serve

    {
        // Nothing to mark spoils nothing of the caller's save.
        Transaction tx(db);
        // The open line has 0.3 - 0.1 - 0.1 - 0 = 0.1 left, so the call has nothing to mark, and
        // the commit after it must still succeed.
        MarkTableServed(db, QStringLiteral("A1"), QStringLiteral("B1"), bill);
        tx.commit();
    }
    QCOMPARE(table(db, QStringLiteral("A1")).iType, 4);

    // Serving 0.2 in all leaves 0.3 - 0.2 - 0.1 = 0, so from here on just isFinish decides.
    db.exec(QStringLiteral("UPDATE XFDetail SET ChuPinAmount = :c WHERE Aut_ID = :id"),
            {{":c", QVariant::fromValue(Money::parse(QStringLiteral("0.2")))}, {":id", open}});
    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = :id"), {{":id", bill}});
    MarkTableServed(db, QStringLiteral("A1"), QStringLiteral("B1"), bill);
    QCOMPARE(table(db, QStringLiteral("A1")).iType, 4);   // a closed bill is not marked

    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 0 WHERE Aut_ID = :id"), {{":id", bill}});
    MarkTableServed(db, QStringLiteral("A1"), QStringLiteral("B1"), bill);
    QCOMPARE(table(db, QStringLiteral("A1")).iType, 5);
}

// readTable looks a table up by its code and takes the oldest row when there are several;
// readTableOfBill goes by the bill and may therefore return the newer row. A table that does not
// exist is reported through found and not by an exception.
void TstRoomStatus::readTableTakesTheFirstRow()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 hall = db.insertRow(QStringLiteral("B_CRoomType"), {{"TName", QStringLiteral("大厅")}},
                                     QStringLiteral("Aut_ID"));
    // Codes are not unique: the older row is the table, whatever the newer one says.
    const qint64 first = db.insertRow(QStringLiteral("B_CRoom"),
                                      {{"R_ID", "A1"}, {"TZContent", QStringLiteral("一号")}, {"TAut_ID", hall},
                                       {"MNum", 6}, {"iType", int(RoomOrdered)}, {"BNo", "X1"}, {"isGroup", 1},
                                       {"GR_ID", "A0"}},
                                      QStringLiteral("Aut_ID"));
    db.insertRow(QStringLiteral("B_CRoom"), {{"R_ID", "A1"}, {"iType", int(RoomFree)}, {"BNo", "X2"}});
    // A kind that is gone leaves the name empty and the table readable.
    db.insertRow(QStringLiteral("B_CRoom"), {{"R_ID", "B1"}, {"TAut_ID", hall + 100}, {"iType", int(RoomFree)}});

    const TableRow t = readTable(db, QStringLiteral("A1"));
    QVERIFY(t.found);
    QCOMPARE(t.id, first);
    QCOMPARE(t.TName, QStringLiteral("大厅"));
    QCOMPARE(t.TZContent, QStringLiteral("一号"));
    QCOMPARE(t.MNum, 6);
    QCOMPARE(t.iType, int(RoomOrdered));
    QVERIFY(t.isGroup);
    QCOMPARE(t.GR_ID, QStringLiteral("A0"));
    QCOMPARE(t.seen().bno, QStringLiteral("X1"));

    // X2 belongs to the newer row of A1, so the code is the same but the state is free.
    QCOMPARE(readTableOfBill(db, QStringLiteral("X2")).R_ID, QStringLiteral("A1"));
    QCOMPARE(readTableOfBill(db, QStringLiteral("X2")).iType, int(RoomFree));
    // No kind has the key hall + 100; the missing name must not make the table itself disappear,
    // and the BNo left out of the insert reads as empty.
    const TableRow orphan = readTable(db, QStringLiteral("B1"));
    QVERIFY(orphan.found);
    QVERIFY(orphan.TName.isEmpty());
    QVERIFY(orphan.BNo.isEmpty());
    QVERIFY(!readTable(db, QStringLiteral("NOPE")).found);
    QVERIFY(!readTableOfBill(db, QStringLiteral("NOPE")).found);
}

// Two rules meet here. With SeenTable::nothing() a missing table is passed over in silence and the
// caller can still commit; with a concrete SeenTable it is a conflict, since the caller saw a
// table that is no longer there.
void TstRoomStatus::unknownTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), 1, QString());
    // The party at A1 has the same bill number as the calls on NOPE, so it would be lost if
    // clearing went by the bill alone.
    addParty(db, QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("B1"), QStringLiteral("B1"), 2);

    {
        Transaction tx(db);   // a caller's save goes through
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B1', 'NOPE', 0)"));
        SetRoomStatus(db, QStringLiteral("NOPE"), KindClear, RoomNoState, QStringLiteral("B1"), SeenTable::nothing());
        SetRoomStatus(db, QStringLiteral("NOPE"), KindState, RoomOpened, QStringLiteral("B1"), SeenTable::nothing());
        tx.commit();
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(parties(db, QStringLiteral("A1")), QStringLiteral("B1:2"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE iType <> 1")), 0);
    // A caller that saw the table learns that it is gone.
    QVERIFY_THROWS_EXCEPTION(ConflictError, SetRoomStatus(db, QStringLiteral("NOPE"), KindState, RoomOpened,
                                                          QStringLiteral("B1"), SeenTable{RoomFree, QString()}));
}

// The stale picture is tried twice with the same seen: once by a caller that lets the refusal end
// its transaction, once by one that swallows it. In both cases the count of bills must remain at
// the one the other station saved.
void TstRoomStatus::changedMeanwhileLosesTheWholeSave()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), 1, QString());
    const auto bills = [&] { return count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")); };

    // This station's board showed the table free ...
    const SeenTable seen{RoomFree, QString()};
    // ... and another station opens it first.
    {
        // A second connection plays the other station; it commits and closes before this station
        // acts, so the order of events is fixed.
        auto other = cat.openAnother();
        Transaction tx(*other);
        other->exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B2', 'A1', 0)"));
        SetRoomStatus(*other, QStringLiteral("A1"), KindState, RoomOpened, QStringLiteral("B2"),
                      seen);
        tx.commit();
    }

    // The refusal says why and takes the caller's bill with it.
    QString text;
    try {
        // tx lives inside the try block, so unwinding destroys it uncommitted before the handler
        // runs, and B1 is gone by then.
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B1', 'A1', 0)"));
        SetRoomStatus(db, QStringLiteral("A1"), KindState, RoomOpened, QStringLiteral("B1"),
                      seen);
        tx.commit();
    } catch (const ConflictError& e) {
        text = e.text();
    }
    QVERIFY2(text.contains(QStringLiteral("A1")) && text.contains(QStringLiteral("其他站点")), qPrintable(text));
    QCOMPARE(bills(), 1);
    QCOMPARE(table(db, QStringLiteral("A1")).bno, QStringLiteral("B2"));

    // A caller that swallows the refusal still cannot keep half of its save.
    bool commitRefused = false;
    {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B3', 'A1', 0)"));
        try {
            SetRoomStatus(db, QStringLiteral("A1"), KindState, RoomOpened, QStringLiteral("B3"),
                          seen);
        } catch (const ConflictError&) {
        }
        try {
            // After a swallowed refusal commit itself must raise DbError; otherwise bill B3 would
            // be saved without holding the table.
            tx.commit();
        } catch (const DbError&) {
            commitRefused = true;
        }
    }
    QVERIFY(commitRefused);
    QCOMPARE(bills(), 1);
}

// Two threads with a connection each act on the same stale picture of A1. Their results are
// collected in atomics and compared after the joins, in the test's own thread. Exactly one may
// win, and the loser must leave no bill.
void TstRoomStatus::twoStationsRaceForOneTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    addTable(cat.db(), QStringLiteral("A1"), 1, QString());

    std::latch bothSawIt(2);
    std::atomic<int> won{0}, refused{0}, failed{0};
    // Each thread writes only its own slot, and the slots are read after the joins, so they need
    // no lock.
    QString winner[2];
    const auto station = [&](int who) {
        try {
            auto db = cat.openAnother();   // opened in the thread that uses it
            const Row r = db->one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = 'A1'")).value();
            const SeenTable seen{int(r.integer(QStringLiteral("iType"))), r.text(QStringLiteral("BNo"))};
            // Holds each thread until both have read the table as free; without it the second
            // could read after the first one's commit and see the table taken.
            bothSawIt.arrive_and_wait();
            const QString bno = QStringLiteral("B%1").arg(who);
            try {
                Transaction tx(*db);
                db->exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES (:b, 'A1', 0)"),
                         {{":b", bno}});
                SetRoomStatus(*db, QStringLiteral("A1"), KindState, RoomOpened, bno,
                              seen);
                tx.commit();
                winner[who] = bno;
                ++won;
            } catch (const ConflictError&) {
                ++refused;
            }
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the program, so it is turned into
            // a count that the test compares with 0.
            qWarning("station %d: %s", who, e.what());
            ++failed;
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();

    QCOMPARE(failed.load(), 0);
    QCOMPARE(won.load(), 1);
    QCOMPARE(refused.load(), 1);
    Db& db = cat.db();
    const QString kept = winner[0].isEmpty() ? winner[1] : winner[0];
    QCOMPARE(table(db, QStringLiteral("A1")).iType, 2);
    QCOMPARE(table(db, QStringLiteral("A1")).bno, kept);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT BNo FROM XFMaster")).toString(), kept);
    deliverBoardNews();   // news queued from the stations' threads arrives here
}

// The same race as between the two threads, now between separate processes, each started with the
// arguments that main recognises as station mode.
void TstRoomStatus::eightProcessesRaceForOneTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), RoomFree, QString());

    constexpr int kStations = 8;
    // Far enough ahead for every process to start, connect and read the table first.
    const QString startAt = QString::number(testsupport::raceStart());
    QList<QStringList> stations;
    for (int i = 0; i < kStations; ++i)
        stations << QStringList{QString::fromLatin1(kOpenTableMode), engine, testsupport::catalogLocation(cat),
                                startAt, QStringLiteral("B%1").arg(i)};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.won, 1);
    // One win and seven refusals account for all eight stations, so none may have failed for
    // another reason.
    QCOMPARE(tally.refused, kStations - 1);
    // One open bill, and the table carries it.
    const Rows bills = db.query(QStringLiteral("SELECT BNo FROM XFMaster WHERE R_ID = 'A1'"));
    QCOMPARE(bills.size(), 1);
    QCOMPARE(table(db, QStringLiteral("A1")).iType, int(RoomOpened));
    QCOMPARE(table(db, QStringLiteral("A1")).bno, bills[0].text(QStringLiteral("BNo")));
}

// Boards hear about a change only after the handler that made it has returned to the event loop,
// so neither while the save is open nor straight after its commit.
void TstRoomStatus::boardsHearAfterTheHandler()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    QSignalSpy boards(&BoardNotifier::instance(), &BoardNotifier::boardChanged);
    addTable(db, QStringLiteral("A1"), 1, QString());
    addTable(db, QStringLiteral("A2"), 1, QString());

    {
        Transaction tx(db);
        SetRoomStatus(db, QStringLiteral("A1"), KindState, RoomOpened, QStringLiteral("B1"), SeenTable{RoomFree, QString()});
        // A1 changes twice in this save, and the second call has to pass as seen the state and
        // bill the first one produced.
        SetRoomStatus(db, QStringLiteral("A1"), KindState, RoomOrdered, QStringLiteral("B1"),
                      SeenTable{RoomOpened, QStringLiteral("B1")});
        SetRoomStatus(db, QStringLiteral("A2"), KindLockOn, RoomNoState, QString(), SeenTable::nothing());
        QCOMPARE(boards.count(), 0);   // nothing reaches a board while the save is open
        tx.commit();
    }
    QCOMPARE(boards.count(), 0);
    deliverBoardNews();
    // Three changes give two signals: both changes of A1 are merged into one, which comes before
    // that of A2.
    QCOMPARE(codes(boards), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));

    // The front desk refreshes its own board.
    boards.clear();
    SetRoomStatus(db, QStringLiteral("A2"), KindLockOff, RoomNoState, QString(), SeenTable::nothing(),
                  RoomStatusOptions::frontDesk());
    deliverBoardNews();
    QCOMPARE(boards.count(), 0);
}

// A hand-written main takes the place of QTEST_MAIN so that station mode is recognised before Qt
// Test parses the arguments. Six entries are needed for it: the program name, the mode and its
// four values. QCoreApplication is enough, as no widget is used here.
int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], kOpenTableMode) == 0)
        return openTableStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstRoomStatus test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_roomstatus.moc"
