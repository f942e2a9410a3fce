/*
 * Checks opening, sharing and editing a table's bill, from the draft a form loads to the rows its
 * save leaves behind. A typical test seeds tables, bills or reservations with SQL, calls
 * loadOpenBill, changes the draft as a user would, calls saveOpenBill and reads the tables back.
 * Some tests let another connection change the data between load and save, or start this program
 * again as competing stations through main and openStation; a refused save must leave no trace.
 * B_CRoom.BNo holds a bill number or, while the table is reserved, the reservation's key as text.
 */
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/OpenBill.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tableservice;
using core::Db;
using core::Row;
using testsupport::TestCatalog;

namespace {

qint64 addType(Db& db, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES (:n, :n) RETURNING Aut_ID"),
                     {{":n", name}});
}

// For a reserved table bno takes the reservation's Aut_ID as text, for one in use the bill's
// number. A consumption of 0 means the table has no consumption type of its own, so its bill takes
// the one from the options. Nothing here keeps codes unique, which unknownTable uses to add D1
// twice.
void addTable(Db& db, const QString& rid, int state, const QString& bno = QString(), qint64 type = 0,
              qint64 consumption = 0)
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, fAut_ID, iType, BNo) "
                           "VALUES (:r, :n, :t, :f, :s, :b)"),
            {{":r", rid}, {":n", QStringLiteral("台") + rid}, {":t", type}, {":f", consumption}, {":s", state},
             {":b", QString(bno)}});
}

// Writes the bill alone: the table is neither checked nor marked, so a test that needs both sides
// to match passes the same number to addTable. rid may even name a table that was never added, as
// in tableCardRule.
qint64 addBill(Db& db, const QString& bno, const QString& rid, const QString& card, bool finished = false)
{
    return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, isFinish) VALUES (:b, :r, :x, :f) "
                                    "RETURNING Aut_ID"),
                     {{":b", bno}, {":r", rid}, {":x", card}, {":f", finished ? 1 : 0}});
}

// The columns of B_CRoom that an opening may change. grId is the code of the main table when this
// one is a side table of a banquet.
struct Table
{
    int iType = 0;
    QString bno;
    bool isGroup = false;
    QString grId;
};

// The row is unwrapped with value(), so ask only for a table the test has added.
Table table(Db& db, const QString& rid)
{
    const Row r = db.one(QStringLiteral("SELECT iType, BNo, isGroup, GR_ID FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}})
                      .value();
    return {int(r.integer(QStringLiteral("iType"))), r.text(QStringLiteral("BNo")), r.flag(QStringLiteral("isGroup")),
            r.text(QStringLiteral("GR_ID"))};
}

// Returns the first value of whatever query it is given, so it also serves to read a single column
// such as MNum.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// The 3 and 5 are defaults the tests look for on the bill: the discount scheme when the client has
// none, and the consumption type when the table has none. ReCardNo is left alone; tests of the
// card rule switch it on themselves.
OpenBillOptions options()
{
    OpenBillOptions o;
    o.TCWay = QStringLiteral("按比例");
    o.disFAAut_ID = 3;
    o.XFAut_ID = 5;
    o.operatorName = QStringLiteral("张三");
    return o;
}

// "NR_ID:BNo:iType" of a table's parties in the order they sat down.
QString parties(Db& db, const QString& rid)
{
    // Parties that have left are listed as well, since isFinish is not looked at.
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("SELECT NR_ID, BNo, iType FROM XFDTRoom WHERE R_ID = :r ORDER BY Aut_ID"),
                                 {{":r", rid}}))
        out << QStringLiteral("%1:%2:%3").arg(r.text(QStringLiteral("NR_ID")), r.text(QStringLiteral("BNo")),
                                              QString::number(r.integer(QStringLiteral("iType"))));
    return out.join(QLatin1Char(' '));
}

// Lists the banquet's tables in the order they were written, the main one marked with a star:
// "101* 102" is main table 101 with side table 102.
QString banquetRows(Db& db, const QString& bno)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("SELECT R_ID, TName, isMaster FROM XFRoom WHERE BNo = :b ORDER BY Aut_ID"),
                                 {{":b", bno}}))
        out << r.text(QStringLiteral("R_ID")) + (r.flag(QStringLiteral("isMaster")) ? QStringLiteral("*") : QString());
    return out.join(QLatin1Char(' '));
}

// A reservation of guests 王先生 for the tables given, with a deposit to be used on the bill.
qint64 addReservation(Db& db, const QStringList& tables, bool payOnBill)
{
    // The guest and employee ids 11 and 12 and the deposit of 100 are what the tests later expect
    // on the bill. isPayGath decides whether that deposit is carried over.
    const qint64 key = db.insert(QStringLiteral("INSERT INTO C_Order (CName, CAut_ID, B_EmployeeAut_ID, DDate, Status, "
                                                "isFinish, isPayGath, DPay) VALUES ('王先生', 11, 12, :d, 1, 0, :p, "
                                                "'100') RETURNING Aut_ID"),
                                 {{":d", QDateTime(QDate(2024, 5, 1), QTime(18, 0))}, {":p", payOnBill ? 1 : 0}});
    // Only the reservation's own list is filled. The caller still has to add the tables
    // themselves, in state RoomReserved and with the returned key as their BNo.
    for (const QString& t : tables)
        db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, TName, R_Name) VALUES (:k, :r, '包房', :r)"),
                {{":k", key}, {":r", t}});
    return key;
}

// The line totals are stored as 0, so the sums expected on a bill can come only from price times
// amount.
void addPreOrdered(Db& db, qint64 order, const QString& cid, const QString& price, const QString& amount)
{
    db.exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, C_ID, C_Name, SPrice, Amount, YTotal, Total) "
                           "VALUES (:k, :c, :c, :p, :a, '0', '0')"),
            {{":k", order}, {":c", cid}, {":p", price}, {":a", amount}});
}

const char* const kStationMode = "--open-station";
using testsupport::StationFailed;
using testsupport::StationRefused;
using testsupport::StationWon;

// Child mode: one station opening a table (A1 unless a code follows). It reads the table as
// its form would, waits for the common start so every station acts on the same picture,
// then saves. With a delay it reads the table only that long after the start, as a board
// that was behind would. With a card number it types that card, ReCardNo on.
int openStation(int argc, char** argv)
{
    // Arguments after the mode: engine, catalog location and start time, then optionally table,
    // delay in milliseconds and card. The first three are read without a check because main comes
    // here only when they are present.
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const QString table = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("A1");
    // -1 and 0 are different: -1 reads the table before the common start, while 0 reads it
    // straight after the start.
    const int lateMs = argc > 6 ? QByteArray(argv[6]).toInt() : -1;
    const QString card = argc > 7 ? QString::fromLocal8Bit(argv[7]) : QString();
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        OpenBillOptions o = options();
        o.ReCardNo = !card.isEmpty();
        OpenBillDraft draft;
        if (lateMs < 0)
            draft = loadOpenBill(*db, table, QString(), false, 0, o);
        testsupport::waitForRace(startAt);
        if (lateMs >= 0) {
            QThread::msleep(ulong(lateMs));
            draft = loadOpenBill(*db, table, QString(), false, 0, o);
        }
        // Set after both places that may load the draft, because loading replaces the whole draft
        // and would wipe the card.
        draft.bill.X_ID = card;
        // Only a UserError thrown by the save counts as a refusal. One thrown while connecting or
        // loading must not pass for a lost race, so those calls stand outside this inner block.
        try {
            saveOpenBill(*db, draft, o);
        } catch (const core::UserError&) {
            return StationRefused;   // the table taken, or the card
        }
        return StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return StationFailed;
    }
}

} // namespace

// Qt Test calls the slot with the _data suffix first and then runs the test once for each row it
// made. Where the declaration has no body, the data function adds columns of its own beside the
// engine.
class TstOpenBill : public QObject
{
    Q_OBJECT
private slots:
    void singleTable_data() { testsupport::engineRows(); }
    void singleTable();
    void unknownTable_data() { testsupport::engineRows(); }
    void unknownTable();
    void sharedTableLetters_data() { testsupport::engineRows(); }
    void sharedTableLetters();
    void sharedPartyAfterTheHostLeft_data();
    void sharedPartyAfterTheHostLeft();
    void reservationArrives_data() { testsupport::engineRows(); }
    void reservationArrives();
    void reservationAtOneTable_data();
    void reservationAtOneTable();
    void recalcFailureOpensNothing_data() { testsupport::engineRows(); }
    void recalcFailureOpensNothing();
    void clientOnTheBill_data();
    void clientOnTheBill();
    void chooserWindow_data() { testsupport::engineRows(); }
    void chooserWindow();
    void banquetFromChooser_data() { testsupport::engineRows(); }
    void banquetFromChooser();
    void severalParties_data() { testsupport::engineRows(); }
    void severalParties();
    void editKeepsTheTable_data() { testsupport::engineRows(); }
    void editKeepsTheTable();
    void tableCardRule_data();
    void tableCardRule();
    void takenMeanwhileWritesNothing_data();
    void takenMeanwhileWritesNothing();
    void twoConnectionsOneTable_data() { testsupport::engineRows(); }
    void twoConnectionsOneTable();
    void twoProcessesOneTable_data() { testsupport::engineRows(); }
    void twoProcessesOneTable();
    void eightStationsOneTable_data();
    void eightStationsOneTable();
    void eightStationsOneCard_data() { testsupport::engineRows(); }
    void eightStationsOneCard();
};

// Two tables are opened one after the other to show which bill fields come from the draft, which
// from the options and which from the table.
void TstOpenBill::singleTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 hall = addType(db, QStringLiteral("大厅"));
    addTable(db, QStringLiteral("A1"), core::RoomFree, QString(), hall);
    addTable(db, QStringLiteral("A2"), core::RoomFree, QString(), hall, 9);

    // The bill number is empty because the table is free. The flag after it is true for a new
    // party at a shared table, and the number after that is 3 when a reservation arrives.
    OpenBillDraft d = loadOpenBill(db, QStringLiteral("A1"), QString(), false, 0, options());
    QVERIFY(d.tableFound);
    // A key of 0 marks a bill not yet stored: saving inserts it. editKeepsTheTable shows the other
    // case, where the key is set and the same row is updated.
    QCOMPARE(d.bill.Aut_ID, 0);
    d.bill.MNum = 4;
    d.bill.C_Name = QStringLiteral("李女士");
    const OpenBillResult r = saveOpenBill(db, d, options());
    QVERIFY(!r.BNo.isEmpty());
    const Row bill = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :k"), {{":k", r.Aut_ID}}).value();
    QCOMPARE(bill.text(QStringLiteral("BNo")), r.BNo);
    QCOMPARE(bill.text(QStringLiteral("X_ID")), r.BNo);   // an empty card takes the bill's number
    QCOMPARE(bill.text(QStringLiteral("R_Name")), QStringLiteral("台A1"));
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 4);
    QCOMPARE(bill.text(QStringLiteral("OpenUser")), QStringLiteral("张三"));
    QCOMPARE(bill.text(QStringLiteral("TCWay")), QStringLiteral("按比例"));
    QCOMPARE(bill.integer(QStringLiteral("disFAAut_ID")), 3);
    QCOMPARE(bill.integer(QStringLiteral("B_XFAut_ID")), 5);   // the table has no type of its own
    QVERIFY(!bill.flag(QStringLiteral("isFinish")));
    QCOMPARE(table(db, QStringLiteral("A1")).iType, int(core::RoomOpened));
    QCOMPARE(table(db, QStringLiteral("A1")).bno, r.BNo);
    // XFRoom is for bills with several tables or seat rows; a plain opening writes nothing there.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFRoom")), 0);

    // A table with a consumption type of its own puts it on the bill; numbers differ.
    const OpenBillResult r2 = saveOpenBill(db, loadOpenBill(db, QStringLiteral("A2"), QString(), false, 0, options()),
                                           options());
    QVERIFY(r2.BNo != r.BNo);
    // The table's own type 9 wins over the 5 from the options.
    QCOMPARE(db.scalar(QStringLiteral("SELECT B_XFAut_ID FROM XFMaster WHERE BNo = :b"), {{":b", r2.BNo}}).toInt(), 9);
}

void TstOpenBill::unknownTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("D1"), core::RoomFree);
    addTable(db, QStringLiteral("D1"), core::RoomFree);   // two rows with one code are no table to open
    // X9 matches no row and D1 matches two. Both leave tableFound false, and the save must refuse
    // such a draft with a message of its own and not pick a row.
    for (const QString& code : {QStringLiteral("X9"), QStringLiteral("D1")}) {
        const OpenBillDraft d = loadOpenBill(db, code, QString(), false, 0, options());
        QVERIFY(!d.tableFound);
        try {
            saveOpenBill(db, d, options());
            QFAIL("saved a bill on no table");
        } catch (const core::UserError& e) {
            QCOMPARE(e.messageNumber(), QStringLiteral("1057"));
        }
    }
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
}

// Follows the letters given to parties at one shared table. The first extra party also brings a
// row for the host, who gets A; later parties take the first letter that no seated party holds.
void TstOpenBill::sharedTableLetters()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("5"), core::RoomOrdered, QStringLiteral("H1"));
    addBill(db, QStringLiteral("H1"), QStringLiteral("5"), QStringLiteral("K5"));

    auto openParty = [&] {
        OpenBillDraft d = loadOpenBill(db, QStringLiteral("5"), QStringLiteral("H1"), true, 0, options());
        // QCOMPARE returns without a value when it fails, which does not fit a lambda returning a
        // string. The inner lambda returns nothing and takes that return; after a failed check the
        // save below still runs.
        [&] {
            QCOMPARE(d.hostBNo, QStringLiteral("H1"));
            QCOMPARE(d.hostCard, QStringLiteral("K5"));
            QCOMPARE(d.bill.Aut_ID, 0);   // a new bill, not the host's
        }();
        return saveOpenBill(db, d, options()).BNo;
    };
    const QString b = openParty();
    // The host's row is written along with the first extra party and has state 4, the table's own,
    // while the new party starts at 2, just opened.
    QCOMPARE(parties(db, QStringLiteral("5")), QStringLiteral("5-A:H1:4 5-B:%1:2").arg(b));
    const QString c = openParty();
    QCOMPARE(parties(db, QStringLiteral("5")), QStringLiteral("5-A:H1:4 5-B:%1:2 5-C:%2:2").arg(b, c));
    // The table keeps the host's bill and state.
    QCOMPARE(table(db, QStringLiteral("5")).iType, int(core::RoomOrdered));
    QCOMPARE(table(db, QStringLiteral("5")).bno, QStringLiteral("H1"));

    // Party B leaves: the next party takes the free letter, never one C still holds.
    db.exec(QStringLiteral("UPDATE XFDTRoom SET isFinish = 1 WHERE NR_ID = '5-B'"));
    const QString d = openParty();
    // A and C are still seated, so B is the first free letter. Choosing by the number of seated
    // parties, two, would give C a second time; choosing by all rows, three, would give D.
    QCOMPARE(db.scalar(QStringLiteral("SELECT NR_ID FROM XFDTRoom WHERE BNo = :b"), {{":b", d}}).toString(),
             QStringLiteral("5-B"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE NR_ID = '5-C' AND COALESCE(isFinish, 0) = 0")),
             1);
}

void TstOpenBill::sharedPartyAfterTheHostLeft_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("meanwhile");
    // One row for each pairing of engine and event. Both events break the link between the table
    // and its host, but in different tables of the database.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const char* m : {"host settled", "table moved on"})
            row(m) << m;
    });
}

// A party sits down at a shared table only while the host it was shown is still there.
void TstOpenBill::sharedPartyAfterTheHostLeft()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("5"), core::RoomOrdered, QStringLiteral("H1"));
    addBill(db, QStringLiteral("H1"), QStringLiteral("5"), QStringLiteral("K5"));
    const OpenBillDraft d = loadOpenBill(db, QStringLiteral("5"), QStringLiteral("H1"), true, 0, options());
    auto other = cat.openAnother();
    // In the first case the table still names H1 but the bill is finished; in the second, H1 is
    // still open but the table names H2. The save therefore has to check the bill and the table,
    // as either check alone would miss one case.
    if (meanwhile == QLatin1String("host settled"))
        other->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'H1'"));
    else
        other->exec(QStringLiteral("UPDATE B_CRoom SET BNo = 'H2' WHERE R_ID = '5'"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveOpenBill(db, d, options()));
    // The one bill is the host's, which was there from the start.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDTRoom")), 0);
}

// Takes a reservation for two tables through to an open bill: guest, deposit, banquet tables and
// pre-ordered dishes are all carried over by one save, which also closes the reservation.
void TstOpenBill::reservationArrives()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 order = addReservation(db, {QStringLiteral("101"), QStringLiteral("102")}, true);
    const QString key = QString::number(order);
    addTable(db, QStringLiteral("101"), core::RoomReserved, key);
    addTable(db, QStringLiteral("102"), core::RoomReserved, key);
    // One dish is limited to 1 portion but 2 were pre-ordered: its line stays, nothing is booked.
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('L1', '龙虾', 1, 1, 0)"));
    addPreOrdered(db, order, QStringLiteral("C1"), QStringLiteral("38"), QStringLiteral("1"));
    addPreOrdered(db, order, QStringLiteral("C2"), QStringLiteral("12.5"), QStringLiteral("2"));
    addPreOrdered(db, order, QStringLiteral("L1"), QStringLiteral("200"), QStringLiteral("2"));

    // Opened from table 101, so that one becomes the main table and 102 the side table.
    OpenBillDraft d = loadOpenBill(db, QStringLiteral("101"), key, false, 3, options());
    QCOMPARE(d.reservationKey, order);
    QCOMPARE(d.bill.C_Name, QStringLiteral("王先生"));
    QCOMPARE(d.bill.CAut_ID, 11);
    QCOMPARE(d.bill.tcB_EmployeeAut_ID, 12);
    QCOMPARE(d.rooms.size(), 2);
    const OpenBillResult r = saveOpenBill(db, d, options());
    // The limited dish counts among the copied lines although its stock limit was exceeded.
    QCOMPARE(r.linesCopied, 3);

    const Row bill = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b"), {{":b", r.BNo}}).value();
    QCOMPARE(bill.money(QStringLiteral("Pay")), core::Money::fromInt(100));
    QCOMPARE(bill.text(QStringLiteral("C_Name")), QStringLiteral("王先生"));
    const Row o = db.one(QStringLiteral("SELECT BNo, isFinish FROM C_Order WHERE Aut_ID = :k"), {{":k", order}}).value();
    QCOMPARE(o.text(QStringLiteral("BNo")), r.BNo);
    QVERIFY(o.flag(QStringLiteral("isFinish")));

    QCOMPARE(banquetRows(db, r.BNo), QStringLiteral("101* 102"));
    const Table main = table(db, QStringLiteral("101"));
    QCOMPARE(main.iType, int(core::RoomOrdered));   // opened, then ordered by the copied dishes
    QCOMPARE(main.bno, r.BNo);
    QVERIFY(main.isGroup);
    const Table side = table(db, QStringLiteral("102"));
    QCOMPARE(side.iType, int(core::RoomBanquetSide));
    QCOMPARE(side.bno, r.BNo);
    QVERIFY(side.isGroup);
    QCOMPARE(side.grId, QStringLiteral("101"));

    const core::Rows lines = db.query(QStringLiteral("SELECT C_ID, SPrice, YPrice, DYPrice, Amount, disCount, Total "
                                                     "FROM XFDetail WHERE XFMasterAut_ID = :k ORDER BY C_ID"),
                                      {{":k", r.Aut_ID}});
    QCOMPARE(lines.size(), 3);
    for (const Row& l : lines) {
        // The two further prices start out equal to the selling price, and a discount factor of 1
        // means nothing is taken off.
        QCOMPARE(l.money(QStringLiteral("YPrice")), l.money(QStringLiteral("SPrice")));
        QCOMPARE(l.money(QStringLiteral("DYPrice")), l.money(QStringLiteral("SPrice")));
        QCOMPARE(l.money(QStringLiteral("disCount")), core::Money::fromInt(1));
    }
    // Index 2 is L1 because the query sorts by C_ID: C1, C2, L1.
    QCOMPARE(lines[2].money(QStringLiteral("Amount")), core::Money::fromInt(2));   // the refused dish keeps it
    // Copying two portions against a limit of one must leave the booked amount as it was.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'")).toInt(), 0);
    // Recalculated with the opening: 38 + 25 + 400 of dishes, nothing off, the deposit taken.
    const Row totals = db.one(QStringLiteral("SELECT XFTotal, disTotal, Total FROM XFMaster WHERE BNo = :b"),
                              {{":b", r.BNo}})
                           .value();
    // The stored line totals were 0, so this is worked out afresh: 38 x 1 + 12.5 x 2 + 200 x 2 =
    // 463. Less the deposit of 100 it leaves the 363 checked last.
    QCOMPARE(totals.money(QStringLiteral("XFTotal")).toString(), QStringLiteral("463"));
    QCOMPARE(totals.money(QStringLiteral("disTotal")).toString(), QStringLiteral("0"));
    QCOMPARE(totals.money(QStringLiteral("Total")).toString(), QStringLiteral("363"));
}

void TstOpenBill::reservationAtOneTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("payOnBill");
    QTest::addColumn<int>("dishes");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("deposit on the bill, dishes") << true << 2;
        row("deposit kept, no dishes") << false << 0;
    });
}

// A reservation for one table is no banquet: the draft's list of tables stays empty, no XFRoom row
// is written and the table gets no group flag.
void TstOpenBill::reservationAtOneTable()
{
    QFETCH(QString, engine);
    QFETCH(bool, payOnBill);
    QFETCH(int, dishes);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 order = addReservation(db, {QStringLiteral("101")}, payOnBill);
    const QString key = QString::number(order);
    addTable(db, QStringLiteral("101"), core::RoomReserved, key);
    for (int i = 0; i < dishes; ++i)
        addPreOrdered(db, order, QStringLiteral("C%1").arg(i), QStringLiteral("10"), QStringLiteral("1"));

    const OpenBillDraft d = loadOpenBill(db, QStringLiteral("101"), key, false, 3, options());
    QVERIFY(d.rooms.isEmpty());
    const OpenBillResult r = saveOpenBill(db, d, options());
    QCOMPARE(r.linesCopied, dishes);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFRoom")), 0);
    // Copied dishes move the table on to ordered. Without any it stays merely opened.
    QCOMPARE(table(db, QStringLiteral("101")).iType, dishes ? int(core::RoomOrdered) : int(core::RoomOpened));
    QCOMPARE(table(db, QStringLiteral("101")).bno, r.BNo);
    QVERIFY(!table(db, QStringLiteral("101")).isGroup);
    const Row bill = db.one(QStringLiteral("SELECT Pay, C_Name FROM XFMaster WHERE BNo = :b"), {{":b", r.BNo}}).value();
    // With payOnBill off the deposit is not taken over and the bill starts with nothing paid; the
    // guest's name is carried over in both cases.
    QCOMPARE(bill.money(QStringLiteral("Pay")).toString(), payOnBill ? QStringLiteral("100") : QStringLiteral("0"));
    QCOMPARE(bill.text(QStringLiteral("C_Name")), QStringLiteral("王先生"));

    // The same guests arrive once only.
    addTable(db, QStringLiteral("102"), core::RoomReserved, key);
    // Table 102 is itself still reserved and untouched, so the refusal below must come from the
    // reservation, which the first save has already closed.
    const OpenBillDraft again = loadOpenBill(db, QStringLiteral("102"), key, false, 3, options());
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveOpenBill(db, again, options()));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
}

void TstOpenBill::recalcFailureOpensNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 order = addReservation(db, {QStringLiteral("101")}, true);
    addTable(db, QStringLiteral("101"), core::RoomReserved, QString::number(order));
    addPreOrdered(db, order, QStringLiteral("C1"), QStringLiteral("10"), QStringLiteral("1"));
    // The draft is loaded before the table is renamed, so the failure can strike only inside the
    // save.
    const OpenBillDraft d = loadOpenBill(db, QStringLiteral("101"), QString::number(order), false, 3, options());
    // The recalculation reads the consumption types; without them only it fails.
    QSqlQuery rename(db.handle());
    QVERIFY2(rename.exec(QStringLiteral("ALTER TABLE B_XF RENAME TO B_XF_away")), qPrintable(rename.lastError().text()));
    // The totals are part of the opening: one that cannot work them out keeps nothing.
    QVERIFY_THROWS_EXCEPTION(core::DbError, saveOpenBill(db, d, options()));
    // Bill, copied lines and the table's state are checked together, since the save has to undo
    // everything it wrote before the recalculation failed.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(table(db, QStringLiteral("101")).iType, int(core::RoomReserved));
}

void TstOpenBill::clientOnTheBill_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("cardMode");
    QTest::addColumn<int>("scheme");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("member with a scheme") << true << 7;
        row("customer without a scheme") << false << 0;
    });
}

void TstOpenBill::clientOnTheBill()
{
    QFETCH(QString, engine);
    QFETCH(bool, cardMode);
    QFETCH(int, scheme);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomFree);
    // A scheme of 0 is stored as NULL, through a QVariant that has the type int but no value, to
    // stand for a client without a scheme.
    const qint64 client = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, B_EmployeeAut_ID, "
                                                   "disFAAut_ID) VALUES ('V0001', '周先生', 1, 21, :s) RETURNING Aut_ID"),
                                    {{":s", scheme ? QVariant(scheme) : QVariant(QMetaType::fromType<int>())}});
    OpenBillDraft d = loadOpenBill(db, QStringLiteral("A1"), QString(), false, 0, options());
    // Changes only the draft in memory; the client reaches the database with the save. cardMode
    // decides whether the client's code is also put on the bill as V_ID.
    applyClient(db, d.bill, client, cardMode);
    const OpenBillResult r = saveOpenBill(db, d, options());
    const Row bill = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b"), {{":b", r.BNo}}).value();
    QCOMPARE(bill.text(QStringLiteral("C_Name")), QStringLiteral("周先生"));
    QCOMPARE(bill.integer(QStringLiteral("CAut_ID")), client);
    QCOMPARE(bill.integer(QStringLiteral("tcB_EmployeeAut_ID")), 21);
    QCOMPARE(bill.integer(QStringLiteral("disFAAut_ID")), scheme ? scheme : 3);   // else the default scheme
    QCOMPARE(bill.text(QStringLiteral("V_ID")), cardMode ? QStringLiteral("V0001") : QString());
}

// The chooser judges tables in two ways: without a time by the state they have now, with a time by
// the reservations near it. The same four tables are asked about in both ways.
void TstOpenBill::chooserWindow()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 room = addType(db, QStringLiteral("包房"));
    const qint64 hall = addType(db, QStringLiteral("大厅"));
    addTable(db, QStringLiteral("V1"), core::RoomFree, QString(), room);
    addTable(db, QStringLiteral("V2"), core::RoomFree, QString(), room);
    addTable(db, QStringLiteral("V3"), core::RoomOrdered, QStringLiteral("B3"), room);
    // Reserved by its state only: no C_OrderRoom row names it, so a query with a time takes it for
    // free.
    addTable(db, QStringLiteral("H1"), core::RoomReserved, QStringLiteral("9"), hall);
    // A reservation on V2 at 18:00; the chooser asks about 19:00 with a window of two hours.
    const QDateTime six(QDate(2024, 5, 1), QTime(18, 0));
    const qint64 order = db.insert(QStringLiteral("INSERT INTO C_Order (CNo, CName, DDate, Status, isFinish) "
                                                  "VALUES ('Y1', '王', :d, 0, 0) RETURNING Aut_ID"),
                                   {{":d", six}});
    db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID) VALUES (:k, 'V2')"), {{":k", order}});

    auto codes = [&](const ChooserQuery& q) {
        QStringList out;
        for (const ChooserTable& t : loadChooserTables(db, q))
            out << t.R_ID;
        return out;
    };
    ChooserQuery q;
    q.excluded = QStringLiteral("V1");
    // A query with no state set asks for free tables. V1 is excluded, V3 is in use and H1 is
    // reserved, which leaves V2.
    QCOMPARE(codes(q), QStringList{QStringLiteral("V2")});
    q.excluded = QStringLiteral("H1");
    QCOMPARE(codes(q), (QStringList{QStringLiteral("V1"), QStringLiteral("V2")}));
    q.state = ChooserQuery::State::InUse;
    QCOMPARE(codes(q), (QStringList{QStringLiteral("V3")}));
    q.state = ChooserQuery::State::All;
    q.typeName = QStringLiteral("包房");
    // Typed in lower case to show that the code is matched without regard to case. H1 is ruled out
    // by its type as well.
    q.codePart = QStringLiteral("v");
    QCOMPARE(codes(q), (QStringList{QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("V3")}));

    ChooserQuery timed;
    timed.reservationTime = six.addSecs(3600);
    timed.orderHour = core::Money::fromInt(2);
    // The present state no longer matters: V3, in use now, and H1 are both offered. V2 is left out
    // because its reservation is one hour from the time asked about, inside the window of two.
    QCOMPARE(codes(timed), (QStringList{QStringLiteral("H1"), QStringLiteral("V1"), QStringLiteral("V3")}));
    timed.state = ChooserQuery::State::Reserved;
    QCOMPARE(codes(timed), (QStringList{QStringLiteral("V2")}));
    // Raw money counts ten-thousandths, so 5000 is 0.5. The reservation is 60 minutes away and the
    // window is now 30, so V2 is free again and all four tables are listed.
    timed.orderHour = core::Money::fromRaw(5000);   // half an hour: 18:00 lies outside
    timed.state = ChooserQuery::State::Free;
    QCOMPARE(codes(timed).size(), 4);
    const ChooserTable v1{QStringLiteral("V1"), QStringLiteral("包房"), 8, 0};
    QCOMPARE(v1.caption(), QStringLiteral("V1 (包房)  (8)"));
    // The code has to be recoverable from the caption; a change to the caption's format must be
    // made in chooserCode too.
    QCOMPARE(chooserCode(QStringLiteral("V1 (包房)  (8)")), QStringLiteral("V1"));
}

void TstOpenBill::banquetFromChooser()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("201"), core::RoomFree);
    addTable(db, QStringLiteral("202"), core::RoomFree);
    addTable(db, QStringLiteral("203"), core::RoomFree);
    addTable(db, QStringLiteral("204"), core::RoomOrdered, QStringLiteral("B9"));

    OpenBillDraft d = loadOpenBill(db, QStringLiteral("201"), QString(), false, 0, options());
    addBanquetTables(db, d, {QStringLiteral("202"), QStringLiteral("203")});
    // Two tables were added but there are three rows: the first call also puts the main table 201
    // at the head of the list.
    QCOMPARE(d.rooms.size(), 3);
    // Index 2 is 203, after 201 and 202. Removed before the save, it must stay free.
    d.rooms.removeAt(2);   // "删除房台号" before saving
    // A table shown in use in the list is not taken.
    addBanquetTables(db, d, {QStringLiteral("204")});
    const OpenBillResult r = saveOpenBill(db, d, options());
    // 204 is on the banquet's list although another bill uses it. The checks below show that its
    // own row keeps bill B9 and its state.
    QCOMPARE(banquetRows(db, r.BNo), QStringLiteral("201* 202 204"));
    QCOMPARE(table(db, QStringLiteral("201")).iType, int(core::RoomOpened));
    QVERIFY(table(db, QStringLiteral("201")).isGroup);
    QCOMPARE(table(db, QStringLiteral("202")).iType, int(core::RoomBanquetSide));
    QCOMPARE(table(db, QStringLiteral("202")).grId, QStringLiteral("201"));
    QCOMPARE(table(db, QStringLiteral("203")).iType, int(core::RoomFree));
    QCOMPARE(table(db, QStringLiteral("204")).bno, QStringLiteral("B9"));
    QCOMPARE(table(db, QStringLiteral("204")).iType, int(core::RoomOrdered));
}

void TstOpenBill::severalParties()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("8"), core::RoomFree);
    addTable(db, QStringLiteral("8-2"), core::RoomFree);   // a table whose code a seat row repeats stays free

    OpenBillDraft d = loadOpenBill(db, QStringLiteral("8"), QString(), false, 0, options());
    // Three seat rows include the table itself: 8, 8-2 and 8-3. The two extra rows are seats at
    // one table, not tables, which is why the count below is 2.
    setSeatRows(d, 3);
    const OpenBillResult r = saveOpenBill(db, d, options());
    QCOMPARE(banquetRows(db, r.BNo), QStringLiteral("8* 8-2 8-3"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE TName = '多席' AND R_Name = '一台多席'")), 2);
    QCOMPARE(table(db, QStringLiteral("8")).iType, int(core::RoomOpened));
    // A real table happens to share the code 8-2. Marking tables by the codes in XFRoom, without
    // telling seat rows apart, would wrongly take it.
    QCOMPARE(table(db, QStringLiteral("8-2")).iType, int(core::RoomFree));
}

void TstOpenBill::editKeepsTheTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomOrdered, QStringLiteral("B1"));
    const qint64 key = addBill(db, QStringLiteral("B1"), QStringLiteral("A1"), QStringLiteral("K1"));
    db.exec(QStringLiteral("INSERT INTO C_Order (BNo, CName, isFinish) VALUES ('B1', '赵', 1)"));

    // Given the number of the table's own bill and no shared flag, the form loads that bill for
    // editing, with the reservation linked to it by BNo, even though that one is finished.
    OpenBillDraft d = loadOpenBill(db, QStringLiteral("A1"), QStringLiteral("B1"), false, 0, options());
    QCOMPARE(d.bill.Aut_ID, key);
    QCOMPARE(d.reservations.size(), 1);
    d.bill.MNum = 6;
    d.bill.Remark = QStringLiteral("靠窗");
    OpenBillOptions o = options();
    o.ReCardNo = true;   // its own card is no other bill's
    const OpenBillResult r = saveOpenBill(db, d, o);
    QCOMPARE(r.BNo, QStringLiteral("B1"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT MNum FROM XFMaster")), 6);
    // An edit must not touch the table's state: writing RoomOpened here, as an opening does, would
    // lose that dishes were ordered.
    QCOMPARE(table(db, QStringLiteral("A1")).iType, int(core::RoomOrdered));

    // A bill closed meanwhile at another station is not changed.
    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1"));
    // The draft was loaded while the bill was open, so only a check made during the save can
    // notice that it has been closed since.
    d.bill.MNum = 9;
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveOpenBill(db, d, o));
    QCOMPARE(count(db, QStringLiteral("SELECT MNum FROM XFMaster")), 6);
}

void TstOpenBill::tableCardRule_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("otherFinished");
    QTest::addColumn<bool>("refused");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("card of an open bill") << false << true;
        row("card of a paid bill") << true << false;
    });
}

void TstOpenBill::tableCardRule()
{
    QFETCH(QString, engine);
    QFETCH(bool, otherFinished);
    QFETCH(bool, refused);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomFree);
    // The other bill belongs to a table code that is not in use here, so only the card can cause a
    // refusal.
    addBill(db, QStringLiteral("B0"), QStringLiteral("A9"), QStringLiteral("K7"), otherFinished);
    OpenBillDraft d = loadOpenBill(db, QStringLiteral("A1"), QString(), false, 0, options());
    d.bill.X_ID = QStringLiteral("K7");
    OpenBillOptions o = options();
    o.ReCardNo = true;
    try {
        saveOpenBill(db, d, o);
        // Reached only when the save went through, which is wrong for a row that expects a
        // refusal; the handler checks the opposite case.
        QVERIFY(!refused);
    } catch (const core::UserError& e) {
        QVERIFY(refused);
        QCOMPARE(e.messageNumber(), QStringLiteral("1095"));
    }
    // The bill added by the test is always counted, so 1 means nothing was written and 2 that the
    // new bill was. In the next check 1 is a free table and 2 an opened one.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), refused ? 1 : 2);
    QCOMPARE(table(db, QStringLiteral("A1")).iType, refused ? 1 : 2);
}

// "taken" names the table that other guests get. Mode 3 opens from the reservation, mode 0 from a
// free table, and banquet adds 302 as a side table. boardBehind moves the seating to before the
// draft is loaded.
void TstOpenBill::takenMeanwhileWritesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("banquet");
    QTest::addColumn<bool>("boardBehind");   // taken before the form read the table
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("single table") << "301" << 0 << false << false;
        row("banquet side table") << "302" << 0 << true << false;
        row("reserved main table") << "301" << 3 << true << false;
        row("reserved side table") << "302" << 3 << true << false;
        row("single table, board behind") << "301" << 0 << false << true;
        row("banquet main table, board behind") << "301" << 0 << true << true;
    });
}

// Whichever table was taken, and at whatever moment, the save must fail as a whole: no bill, no
// banquet rows, no lines, no bill number used up, the reservation still open and the other table
// as it was.
void TstOpenBill::takenMeanwhileWritesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, taken);
    QFETCH(int, mode);
    QFETCH(bool, banquet);
    QFETCH(bool, boardBehind);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Created for each row, but tables carry its key only in mode 3; in mode 0 it stays unrelated
    // to the opening.
    const qint64 order = addReservation(db, {QStringLiteral("301"), QStringLiteral("302")}, true);
    const QString key = QString::number(order);
    addPreOrdered(db, order, QStringLiteral("C1"), QStringLiteral("10"), QStringLiteral("1"));
    addTable(db, QStringLiteral("301"), mode == 3 ? core::RoomReserved : core::RoomFree, mode == 3 ? key : QString());
    addTable(db, QStringLiteral("302"), mode == 3 ? core::RoomReserved : core::RoomFree, mode == 3 ? key : QString());
    const QString numbersBefore = db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'")).toString();

    // Another station seats guests at the table after this form showed it, or after the
    // board showed it free but before the form read it.
    auto other = cat.openAnother();
    const auto seatOthers = [&] {
        other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'OTHER' WHERE R_ID = :r"), {{":r", taken}});
    };
    // The draft then already shows the table as occupied. The save must refuse that too, and not
    // merely check that nothing has changed since the draft was read.
    if (boardBehind)
        seatOthers();
    OpenBillDraft d = loadOpenBill(db, QStringLiteral("301"), mode == 3 ? key : QString(), false, mode, options());
    // In mode 3 the second table comes from the reservation; in mode 0 it has to be chosen by
    // hand.
    if (banquet && mode == 0)
        addBanquetTables(db, d, {QStringLiteral("302")});
    // Makes sure that the banquet rows really test a banquet: rooms has entries exactly when one
    // is meant.
    QCOMPARE(d.rooms.isEmpty(), !banquet);
    if (!boardBehind)
        seatOthers();

    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveOpenBill(db, d, options()));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFRoom")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE isFinish = 1 OR BNo IS NOT NULL")), 0);
    // Compares the counter with its value before the attempt: a number drawn by the failed save
    // has to be given back with the rest.
    QCOMPARE(db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'")).toString(), numbersBefore);
    QCOMPARE(table(db, taken).bno, QStringLiteral("OTHER"));
    // The table nobody took may have been written before the conflict was found. It must be back
    // at reserved (3) or free (1), without the group flag.
    const QString untouched = taken == QLatin1String("301") ? QStringLiteral("302") : QStringLiteral("301");
    QCOMPARE(table(db, untouched).iType, mode == 3 ? 3 : 1);
    QVERIFY(!table(db, untouched).isGroup);
}

// The race in slow motion: both drafts are read while the table is free, then saved one after the
// other. It needs no timing, so the first save is known to win.
void TstOpenBill::twoConnectionsOneTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomFree);
    auto other = cat.openAnother();
    const OpenBillDraft mine = loadOpenBill(db, QStringLiteral("A1"), QString(), false, 0, options());
    const OpenBillDraft theirs = loadOpenBill(*other, QStringLiteral("A1"), QString(), false, 0, options());
    const QString won = saveOpenBill(*other, theirs, options()).BNo;
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveOpenBill(db, mine, options()));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(table(db, QStringLiteral("A1")).bno, won);
}

void TstOpenBill::twoProcessesOneTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomFree);
    // The list stops at the start time, so openStation uses its defaults: table A1, read before
    // the start, no card.
    const QStringList args{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart(2500))};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    const core::Rows bills = db.query(QStringLiteral("SELECT BNo FROM XFMaster"));
    QCOMPARE(bills.size(), 1);
    // The table must name the surviving bill, so the refused station cannot have overwritten the
    // winner's number.
    QCOMPARE(table(db, QStringLiteral("A1")).bno, bills[0].text(QStringLiteral("BNo")));
    QCOMPARE(table(db, QStringLiteral("A1")).iType, int(core::RoomOpened));
}

void TstOpenBill::eightStationsOneTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("boardsBehind");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("one picture") << false;
        row("boards behind") << true;
    });
}

// Stations whose boards still show the table free while another opens it: the ones reading
// after the first opening see it taken, and open nothing either.
void TstOpenBill::eightStationsOneTable()
{
    QFETCH(QString, engine);
    QFETCH(bool, boardsBehind);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomFree);
    const int numberBefore = db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'")).toInt();
    const QString startAt = QString::number(testsupport::raceStart(3000));
    QList<QStringList> stations;
    // With boards behind, the stations read the table 0, 40, 80 and up to 280 ms after the start,
    // so some load it free and others already taken. Otherwise -1 makes all of them read it before
    // the start.
    for (int i = 0; i < 8; ++i)
        stations << QStringList{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat), startAt,
                                QStringLiteral("A1"), QString::number(boardsBehind ? i * 40 : -1)};
    const testsupport::StationTally tally = testsupport::runStations(stations);
    // Checked first because a station that broke down, for instance on a database lock, is not a
    // proper refusal and would blur the counts below.
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 7);
    const core::Rows bills = db.query(QStringLiteral("SELECT BNo FROM XFMaster"));
    QCOMPARE(bills.size(), 1);
    QCOMPARE(table(db, QStringLiteral("A1")).bno, bills[0].text(QStringLiteral("BNo")));
    // The refused stations drew no number either.
    QVERIFY(db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'")).toInt() <= numberBefore + 1);
}

// Eight openings of eight tables typing one card, ReCardNo on: on a server none of them can
// see another's bill before it commits, so only the card lock keeps the card to one bill.
void TstOpenBill::eightStationsOneCard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QString startAt = QString::number(testsupport::raceStart(3000));
    QList<QStringList> stations;
    // Each station gets a table of its own, so none can be refused over the table. The card as
    // last argument also switches ReCardNo on in openStation.
    for (int i = 1; i <= 8; ++i) {
        addTable(db, QStringLiteral("C%1").arg(i), core::RoomFree);
        stations << QStringList{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat), startAt,
                                QStringLiteral("C%1").arg(i), QStringLiteral("-1"), QStringLiteral("K8")};
    }
    const testsupport::StationTally tally = testsupport::runStations(stations);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE X_ID = 'K8'")), 1);
    // A refused station must leave its own table free: of the eight, just the winner's is in state
    // 2, opened.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE iType = 2")), 1);
}

int main(int argc, char** argv)
{
    // Five is the least a station needs: program name, mode, engine, location and start time.
    // Table, delay and card may follow.
    if (argc >= 5 && qstrcmp(argv[1], kStationMode) == 0)
        return openStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstOpenBill t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_openbill.moc"
