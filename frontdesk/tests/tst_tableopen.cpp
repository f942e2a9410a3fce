// Opening a table at the touch front desk: the opening road with the front desk's values, banquets, the quick opening, the board's command keys and the takeout history.
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "frontdesk/logic/BoardCommands.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TableOpening.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/UBaseOpenRoom.h"
#include "frontdesk/screens/UBaseOpenRoomKX.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "frontdesk/screens/UBaseSelOpenRoom.h"
#include "frontdesk/screens/UFrmWMHistory.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace frontdesk;
using core::Db;
using core::Row;
using testsupport::TestCatalog;

namespace {

// The one name is bound to both TypeID and TName. The returned Aut_ID is what addTable stores in
// TAut_ID to put a table under this type.
qint64 addType(Db& db, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES (:n, :n) RETURNING Aut_ID"),
                     {{":n", name}});
}

// Writes the table row alone: a bill number given here creates no bill, so callers add a matching
// one when the code under test will read it. The shown name is derived, so code A1 becomes 台A1.
void addTable(Db& db, const QString& rid, int state, const QString& bno = QString(), qint64 type = 0)
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo) VALUES (:r, :n, :t, :s, :b)"),
            {{":r", rid}, {":n", QStringLiteral("台") + rid}, {":t", type}, {":s", state}, {":b", QString(bno)}});
}

// Inserts an unfinished bill and leaves the table row as it is. The returned key is what addLine
// needs, as lines hang on Aut_ID and not on BNo.
qint64 addBill(Db& db, const QString& bno, const QString& rid, const QString& card, int guests = 2)
{
    return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, MNum, isFinish) VALUES (:b, :r, :x, :m, 0) "
                                    "RETURNING Aut_ID"),
                     {{":b", bno}, {":r", rid}, {":x", card}, {":m", guests}});
}

// A single line is enough to make a bill count as ordered. The line number is fixed at 1, so this
// is meant to be called once per bill.
void addLine(Db& db, qint64 bill)
{
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount) VALUES (:k, 1, 'C1', '米饭', 1)"),
            {{":k", bill}});
}

// A copy of four columns taken at one moment; it does not follow later changes, so tests call
// table again after each save.
struct Table
{
    int iType = 0;
    QString bno;
    bool isGroup = false;
    QString grId;
};

// Expects the table to exist, because the row is taken without a check for an empty result.
Table table(Db& db, const QString& rid)
{
    const Row r = db.one(QStringLiteral("SELECT iType, BNo, isGroup, GR_ID FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}})
                      .value();
    return {int(r.integer(QStringLiteral("iType"))), r.text(QStringLiteral("BNo")), r.flag(QStringLiteral("isGroup")),
            r.text(QStringLiteral("GR_ID"))};
}

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

Row billRow(Db& db, const QString& bno)
{
    return db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b"), {{":b", bno}}).value();
}

// Gives the banquet as one string in the order its rows were written, with a star on the main
// table. "12* 13 14" thus checks members, order and main table in a single comparison.
QString banquetRows(Db& db, const QString& bno)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("SELECT R_ID, isMaster FROM XFRoom WHERE BNo = :b ORDER BY Aut_ID"),
                                 {{":b", bno}}))
        out << r.text(QStringLiteral("R_ID")) + (r.flag(QStringLiteral("isMaster")) ? QStringLiteral("*") : QString());
    return out.join(QLatin1Char(' '));
}

// The operator's name set here is what a saved bill carries in OpenUser; plainOpening compares it.
tableservice::OpenBillOptions options()
{
    core::SysOption o;
    o.TCWay = QStringLiteral("按比例");
    core::Operator op;
    op.U_ID = QStringLiteral("1");
    op.UName = QStringLiteral("收银员甲");
    return posOpenBillOptions(o, op);
}

// A free table's opening as the form saves it: the number drawn when it showed.
tableservice::OpenBillDraft drawnDraft(Db& db, const QString& rid)
{
    // The empty bill number and the mode 1 stand for a free table with nothing on it yet. Loading
    // does not draw a number, so that is done in a separate step below.
    tableservice::OpenBillDraft d = tableservice::loadOpenBill(db, rid, QString(), false, 1, options());
    d.bill.BNo = drawOpeningNumber(db, options());
    return d;
}

// As the first argument it turns this test program into a single station; main looks for it before
// starting any tests.
const char* const kQuickMode = "--quick-open";

// Child mode: one station's double click on the free table Q1 as its board showed it.
int quickOpenStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // The connection is made before the wait, so the time it takes to connect does not decide
        // who comes first.
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        try {
            // Both stations pass the state their board showed, a free table without a bill, so the
            // loser's expectation is out of date by the time it writes.
            QuickOpenTable(*db, QStringLiteral("Q1"), {core::RoomFree, QString(), false}, options());
        } catch (const core::UserError&) {
            // Being refused is a proper result of the race. Any other exception reaches the outer
            // handler and counts as a failure, so a broken connection is not mistaken for a lost
            // race.
            return testsupport::StationRefused;
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

// What a FakeScreen noted on being shown: the function tag it was opened under and the visit it
// received.
struct Visit
{
    int tag;
    tableservice::TableVisit visit;
};

// Stands in for a screen of another part: it records what it was handed and closes.
class FakeScreen : public core::TFrmBase, public tableservice::TableVisitScreen
{
public:
    explicit FakeScreen(QList<Visit>* log) : m_log(log) {}
    // Has to be called before the screen is shown, because FormShow copies m_visit into the log.
    void setVisit(const tableservice::TableVisit& v) override { m_visit = v; }

protected:
    void FormShow() override
    {
        m_log->append({functionTag(), m_visit});
        // The closing waits for the next turn of the event loop. If accept ran inside the show
        // itself, the modal loop would not have started yet and there would be nothing for it to
        // end.
        QTimer::singleShot(0, this, [this] { accept(); });
    }

private:
    QList<Visit>* m_log;
    tableservice::TableVisit m_visit;
};

// Stops the whole program when the name is missing. QVERIFY cannot be used in a function that
// returns a value, and a null pointer would crash later without saying which widget was meant.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// The click is delivered synchronously, so when the button opens a modal dialog this call returns
// only after that dialog has closed. Handlers for the dialog must be armed with whenModal
// beforehand.
void click(QWidget* form, const char* name)
{
    QTest::mouseClick(W<QPushButton>(form, name), Qt::LeftButton);
}

} // namespace

// The tests rise in layers: the pure key table, then the opening logic on a database, then the
// real screens driven by mouse and keypad. Apart from the key table, each test runs once per
// database engine and builds its own catalog, so no test depends on another's rows.
class TstTableOpen : public QObject
{
    Q_OBJECT
private slots:
    void commandTable_data();
    void commandTable();

    void plainOpening_data();
    void plainOpening();
    void sharedParty_data() { testsupport::engineRows(); }
    void sharedParty();
    void reservationWithDishes_data() { testsupport::engineRows(); }
    void reservationWithDishes();
    void openBillKeepsItsState_data() { testsupport::engineRows(); }
    void openBillKeepsItsState();
    void banquetSideTables_data() { testsupport::engineRows(); }
    void banquetSideTables();
    void failedBanquetLeavesNothing_data() { testsupport::engineRows(); }
    void failedBanquetLeavesNothing();
    void quickOpening_data() { testsupport::engineRows(); }
    void quickOpening();
    void twoProcessesQuickOpen_data() { testsupport::engineRows(); }
    void twoProcessesQuickOpen();
    void takeoutHistory_data() { testsupport::engineRows(); }
    void takeoutHistory();

    void doubleClickOpensIntoOrdering_data() { testsupport::engineRows(); }
    void doubleClickOpensIntoOrdering();
    void openingFormFromTheBoard_data();
    void openingFormFromTheBoard();
    void newPartyThroughTheKindDialog_data() { testsupport::engineRows(); }
    void newPartyThroughTheKindDialog();
    void banquetThroughThePicker_data() { testsupport::engineRows(); }
    void banquetThroughThePicker();
    void clearingFromTheBoard_data() { testsupport::engineRows(); }
    void clearingFromTheBoard();
    void historyToTheCheckout_data() { testsupport::engineRows(); }
    void historyToTheCheckout();
};

// ---------------------------------------------------------------- the command table

void TstTableOpen::commandTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("boardState");     // 0: no table chosen
    QTest::addColumn<int>("stripState");     // 0: the strip has no focus
    QTest::addColumn<bool>("doubleOpenRoom");
    QTest::addColumn<int>("action");
    using K = BoardKey;
    using A = BoardAction;
    // The columns are declared as int, so the two enums are cast here once and the rows below can
    // stay readable.
    auto row = [](const char* name, K k, int board, int strip, bool dbl, A a) {
        QTest::newRow(name) << int(k) << board << strip << dbl << int(a);
    };
    row("order on opened", K::Order, 2, 0, false, A::OrderScreen);
    row("order on served", K::Order, 5, 0, false, A::OrderScreen);
    row("order on paid", K::Order, 6, 0, false, A::Nothing);
    row("order on free opens the form", K::Order, 1, 0, false, A::OpeningForm);
    // Same key and same free table as the row above; the station's switch alone turns the form
    // into the quick opening.
    row("order on free, quick", K::Order, 1, 0, true, A::QuickOpen);
    // With the strip focused, the party's state 4 decides and not the board's 1, which would have
    // led to the opening form.
    row("order on a party", K::Order, 1, 4, false, A::OrderScreen);
    row("double click on reserved", K::BoardDoubleClick, 3, 0, true, A::Nothing);
    row("double click on free, quick", K::BoardDoubleClick, 1, 0, true, A::QuickOpen);
    // A paid party still opens the order screen from the strip, whereas a paid board table does
    // nothing on the order key.
    row("strip double click on paid party", K::StripDoubleClick, 4, 6, false, A::OrderScreen);
    row("strip double click on asked party", K::StripDoubleClick, 4, 8, false, A::Nothing);
    row("open free", K::Open, 1, 0, false, A::OpeningForm);
    row("open reserved", K::Open, 3, 0, false, A::OpeningForm);
    row("open ordered", K::Open, 4, 0, false, A::OpeningKind);
    row("open side table", K::Open, 7, 0, false, A::OpeningKind);
    row("open asked", K::Open, 8, 0, false, A::Nothing);
    // The open key is an exception to the strip's precedence: it looks at board state 1 and gives
    // the form, although the party's state 4 would have given the kind dialog.
    row("open tests the board table", K::Open, 1, 4, false, A::OpeningForm);
    row("follow-up served", K::FollowUp, 5, 0, false, A::FollowUpScreen);
    row("follow-up opened", K::FollowUp, 2, 0, false, A::Nothing);
    row("notify ordered party", K::NotifyKitchen, 1, 4, false, A::NotifyScreen);
    row("notify served", K::NotifyKitchen, 5, 0, false, A::Nothing);
    row("checkout opened", K::Checkout, 2, 0, false, A::Nothing);
    row("checkout asked", K::Checkout, 8, 0, false, A::CheckoutScreen);
    row("clear paid", K::Clear, 6, 0, false, A::ClearAtOnce);
    row("clear opened", K::Clear, 2, 0, false, A::ClearAsk);
    row("clear ordered", K::Clear, 4, 0, false, A::Nothing);
    // Read with the next row, this shows that the strip's state decides about clearing: party 2 is
    // cleared over board 4, but party 4 is not cleared over board 2.
    row("clear party opened", K::Clear, 4, 2, false, A::ClearParty);
    row("clear party ordered", K::Clear, 2, 4, false, A::Nothing);
    // This key and the takeout, history and logout keys work with no table chosen, so the check
    // for a chosen table must not come ahead of them.
    row("sold out without a table", K::SoldOut, 0, 0, false, A::SoldOutScreen);
    row("takeout without a table", K::Takeout, 0, 0, false, A::TakeoutScreen);
    row("history without a table", K::History, 0, 0, false, A::HistoryScreen);
    row("logout", K::Logout, 0, 0, false, A::CloseBoard);
    // The quick switch is on, yet no table is chosen: there is nothing to open, so the key does
    // nothing.
    row("order without a table", K::Order, 0, 0, true, A::Nothing);
    row("checkout without a table", K::Checkout, 0, 0, false, A::Nothing);
}

void TstTableOpen::commandTable()
{
    QFETCH(int, key);
    QFETCH(int, boardState);
    QFETCH(int, stripState);
    QFETCH(bool, doubleOpenRoom);
    QFETCH(int, action);
    BoardCommandContext c;
    // Zero is turned into the flags the function expects: no chosen cell, or no focus on the
    // strip.
    c.boardCell = boardState != 0;
    c.boardState = boardState;
    c.stripFocused = stripState != 0;
    c.stripState = stripState;
    c.doubleOpenRoom = doubleOpenRoom;
    // boardCommand gets everything through the context, so the table is tested without a database
    // or a window.
    QCOMPARE(int(boardCommand(BoardKey(key), c)), action);
}

// ---------------------------------------------------------------- the opening road

void TstTableOpen::plainOpening_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("card");
    // The row helper fills the engine column itself, so each line adds just the card.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("card typed") << QStringLiteral("K9");
        row("card left empty") << QString();
    });
}

void TstTableOpen::plainOpening()
{
    QFETCH(QString, engine);
    QFETCH(QString, card);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("A1"), core::RoomFree);
    // A form left with "退出" has used its number up.
    const QString abandoned = drawOpeningNumber(db, options());
    tableservice::OpenBillDraft d = drawnDraft(db, QStringLiteral("A1"));
    QVERIFY(!d.bill.BNo.isEmpty());
    QVERIFY(d.bill.BNo != abandoned);
    d.bill.X_ID = card;
    d.bill.MNum = 0;   // no guests is a count too
    // The draft already carries its number, and the save has to keep it: the number returned is
    // the one the form had shown.
    const tableservice::OpenBillResult r = tableservice::saveOpenBill(db, d, options());
    QCOMPARE(r.BNo, d.bill.BNo);
    const Row bill = billRow(db, r.BNo);
    QCOMPARE(bill.text(QStringLiteral("X_ID")), card);
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 0);
    QCOMPARE(bill.text(QStringLiteral("OpenUser")), QStringLiteral("收银员甲"));
    // The table's name is copied from B_CRoom into the bill, although the test never set it in the
    // draft.
    QCOMPARE(bill.text(QStringLiteral("R_Name")), QStringLiteral("台A1"));
    QCOMPARE(table(db, QStringLiteral("A1")).iType, int(core::RoomOpened));
    QCOMPARE(table(db, QStringLiteral("A1")).bno, r.BNo);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = :b"), {{":b", abandoned}}), 0);
}

void TstTableOpen::sharedParty()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The table is already in use by bill B5 and has no rows in XFDTRoom yet, so this is the first
    // time it is shared.
    addTable(db, QStringLiteral("5"), core::RoomOrdered, QStringLiteral("B5"));
    addBill(db, QStringLiteral("B5"), QStringLiteral("5"), QStringLiteral("K5"));
    tableservice::OpenBillDraft d =
        tableservice::loadOpenBill(db, QStringLiteral("5"), QStringLiteral("B5"), true, 0, options());
    d.bill.BNo = drawOpeningNumber(db, options());
    d.bill.MNum = 3;
    const QString party = tableservice::saveOpenBill(db, d, options()).BNo;
    // Sharing writes two rows, not one: the sitting party becomes 5-A with its bill, card and
    // state, and the new party becomes 5-B as opened.
    const core::Rows rows = db.query(QStringLiteral("SELECT NR_ID, BNo, X_ID, iType FROM XFDTRoom ORDER BY Aut_ID"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].text(QStringLiteral("NR_ID")), QStringLiteral("5-A"));
    QCOMPARE(rows[0].text(QStringLiteral("BNo")), QStringLiteral("B5"));
    QCOMPARE(rows[0].text(QStringLiteral("X_ID")), QStringLiteral("K5"));
    QCOMPARE(rows[0].integer(QStringLiteral("iType")), int(core::RoomOrdered));
    QCOMPARE(rows[1].text(QStringLiteral("NR_ID")), QStringLiteral("5-B"));
    QCOMPARE(rows[1].text(QStringLiteral("BNo")), party);
    QCOMPARE(rows[1].integer(QStringLiteral("iType")), int(core::RoomOpened));
    // The new party starts without a card; K5 from the first party must not be carried over.
    QCOMPARE(billRow(db, party).text(QStringLiteral("X_ID")), QString());
    // The board's own row still belongs to the first party, with its state and bill number
    // unchanged.
    QCOMPARE(table(db, QStringLiteral("5")).iType, int(core::RoomOrdered));
    QCOMPARE(table(db, QStringLiteral("5")).bno, QStringLiteral("B5"));
}

void TstTableOpen::reservationWithDishes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // A reservation with a paid deposit of 50. Together with the dish below it fixes the sums
    // checked at the end.
    const qint64 order = db.insert(QStringLiteral("INSERT INTO C_Order (CName, CAut_ID, B_EmployeeAut_ID, E_Name, DDate, "
                                                  "Status, isFinish, isPayGath, DPay) VALUES ('李女士', 11, 12, '小王', "
                                                  ":d, 1, 0, 1, '50') RETURNING Aut_ID"),
                                   {{":d", QDateTime(QDate(2024, 5, 1), QTime(18, 0))}});
    // For a reserved table BNo holds the key of the reservation and not a bill number; the load
    // below is given the same value.
    addTable(db, QStringLiteral("R1"), core::RoomReserved, QString::number(order));
    // Both totals are stored as 0, so the 80 expected later can only come from price times amount,
    // 40 x 2.
    db.exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, C_ID, C_Name, SPrice, Amount, YTotal, Total) "
                           "VALUES (:k, 'C1', '鱼', '40', '2', '0', '0')"),
            {{":k", order}});
    tableservice::OpenBillDraft d =
        tableservice::loadOpenBill(db, QStringLiteral("R1"), QString::number(order), false, 3, options());
    QCOMPARE(d.bill.C_Name, QStringLiteral("李女士"));
    QCOMPARE(d.reservations.size(), 1);   // the form lists the arriving reservation
    d.bill.BNo = drawOpeningNumber(db, options());
    d.bill.MNum = 4;
    const tableservice::OpenBillResult r = tableservice::saveOpenBill(db, d, options());
    QCOMPARE(r.linesCopied, 1);
    // The copied dish moves the table straight to ordered; an opening without lines would have
    // stopped at opened.
    QCOMPARE(table(db, QStringLiteral("R1")).iType, int(core::RoomOrdered));
    const Row bill = billRow(db, r.BNo);
    QCOMPARE(bill.text(QStringLiteral("C_Name")), QStringLiteral("李女士"));
    // XFTotal is the dishes' 80, and Total is what remains after the deposit: 80 - 50 = 30.
    QCOMPARE(bill.money(QStringLiteral("XFTotal")).toString(), QStringLiteral("80"));
    QCOMPARE(bill.money(QStringLiteral("Total")).toString(), QStringLiteral("30"));
    // The reservation is linked back to its bill, so its BNo leads from the order to what was
    // opened for it.
    QCOMPARE(db.scalar(QStringLiteral("SELECT BNo FROM C_Order WHERE Aut_ID = :k"), {{":k", order}}).toString(), r.BNo);
}

void TstTableOpen::openBillKeepsItsState()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("7"), core::RoomOrdered, QStringLiteral("B7"));
    addBill(db, QStringLiteral("B7"), QStringLiteral("7"), QStringLiteral("K7"));
    // No new number is drawn here: the draft loaded from B7 keeps that number, which makes the
    // save an update.
    tableservice::OpenBillDraft d =
        tableservice::loadOpenBill(db, QStringLiteral("7"), QStringLiteral("B7"), false, 0, options());
    d.bill.MNum = 6;
    d.bill.X_ID = QStringLiteral("K8");
    tableservice::saveOpenBill(db, d, options());
    const Row bill = billRow(db, QStringLiteral("B7"));
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 6);
    QCOMPARE(bill.text(QStringLiteral("X_ID")), QStringLiteral("K8"));
    // The table had dishes, so saving a new guest count must not set it back to opened. The count
    // below shows that no second bill was made.
    QCOMPARE(table(db, QStringLiteral("7")).iType, int(core::RoomOrdered));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
}

void TstTableOpen::banquetSideTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    for (const char* code : {"12", "13", "14", "15"})
        addTable(db, QString::fromLatin1(code), core::RoomFree);
    tableservice::OpenBillDraft d = drawnDraft(db, QStringLiteral("12"));
    d.bill.X_ID = QStringLiteral("K12");
    d.bill.MNum = 20;
    // The main table is part of the list as well; it is the one the draft was loaded for, and it
    // gets the star.
    tableservice::chooseBanquetTables(db, d, {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14")});
    const QString bno = tableservice::saveOpenBill(db, d, options()).BNo;
    QCOMPARE(banquetRows(db, bno), QStringLiteral("12* 13 14"));
    QCOMPARE(table(db, QStringLiteral("12")).iType, int(core::RoomOpened));
    // All the banquet's tables share one bill, but only the main one is in the opened state. The
    // others are marked as side tables and point to it through GR_ID.
    QVERIFY(table(db, QStringLiteral("12")).isGroup);
    for (const char* side : {"13", "14"}) {
        const Table t = table(db, QString::fromLatin1(side));
        QCOMPARE(t.iType, int(core::RoomBanquetSide));
        QCOMPARE(t.grId, QStringLiteral("12"));
        QCOMPARE(t.bno, bno);
    }

    // "原开台": 14 leaves the banquet and 15 joins it, in one save.
    tableservice::OpenBillDraft edit = tableservice::loadOpenBill(db, QStringLiteral("12"), bno, false, 0, options());
    tableservice::chooseBanquetTables(db, edit, {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("15")});
    tableservice::saveOpenBill(db, edit, options());
    QCOMPARE(banquetRows(db, bno), QStringLiteral("12* 13 15"));
    // Freed means all four columns are reset. A leftover bill number or group would still tie the
    // table to the banquet.
    const Table freed = table(db, QStringLiteral("14"));
    QCOMPARE(freed.iType, int(core::RoomFree));
    QCOMPARE(freed.bno, QString());
    QVERIFY(!freed.isGroup);
    QCOMPARE(freed.grId, QString());
    QCOMPARE(table(db, QStringLiteral("13")).iType, int(core::RoomBanquetSide));
    QCOMPARE(table(db, QStringLiteral("15")).iType, int(core::RoomBanquetSide));

    // A side table that another bill holds by now is not this bill's to free.
    db.exec(QStringLiteral("UPDATE B_CRoom SET BNo = 'OTHER', GR_ID = '20' WHERE R_ID = '13'"));
    tableservice::OpenBillDraft again = tableservice::loadOpenBill(db, QStringLiteral("12"), bno, false, 0, options());
    tableservice::chooseBanquetTables(db, again, {QStringLiteral("12"), QStringLiteral("15")});
    tableservice::saveOpenBill(db, again, options());
    // The banquet's own list drops 13, while the two checks after it show that the table's row
    // keeps its new bill and state. A table is freed only while it still carries the bill being
    // saved.
    QCOMPARE(banquetRows(db, bno), QStringLiteral("12* 15"));
    QCOMPARE(table(db, QStringLiteral("13")).bno, QStringLiteral("OTHER"));
    QCOMPARE(table(db, QStringLiteral("13")).iType, int(core::RoomBanquetSide));
}

void TstTableOpen::failedBanquetLeavesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    for (const char* code : {"12", "13", "14"})
        addTable(db, QString::fromLatin1(code), core::RoomFree);
    tableservice::OpenBillDraft d = drawnDraft(db, QStringLiteral("12"));
    d.bill.X_ID = QStringLiteral("K12");
    // Table 14 stands last, behind two that are still free, so a save that wrote tables one by one
    // without undoing them would leave traces on 12 and 13.
    tableservice::chooseBanquetTables(db, d, {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14")});
    // Another station opens 14 while the picker was open.
    auto other = cat.openAnother();
    // The change goes through a second connection after the choice was made, so the draft still
    // believes that 14 is free.
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'X1' WHERE R_ID = '14'"));
    try {
        tableservice::saveOpenBill(db, d, options());
        QFAIL("the opening went through");
    } catch (const core::ConflictError& e) {
        // The message has to name the table in conflict, so the operator knows which one to
        // replace.
        QVERIFY2(e.text().contains(QStringLiteral("14")), qPrintable(e.text()));
    }
    // Bill, banquet rows and table states are all checked, since the save is one unit: a conflict
    // on one table undoes everything written before it.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFRoom")), 0);
    QCOMPARE(table(db, QStringLiteral("12")).iType, int(core::RoomFree));
    QCOMPARE(table(db, QStringLiteral("13")).iType, int(core::RoomFree));
    QVERIFY(!table(db, QStringLiteral("13")).isGroup);
}

void TstTableOpen::quickOpening()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("Q1"), core::RoomFree);
    addTable(db, QStringLiteral("Q2"), core::RoomFree);
    // The braces hold the state the board had shown: free, without a bill, and not part of a
    // group. The opening goes through only if the table still matches.
    const QString bno = QuickOpenTable(db, QStringLiteral("Q1"), {core::RoomFree, QString(), false}, options());
    const Row bill = billRow(db, bno);
    // A quick opening asks for no card and uses the bill number as one; the guest count stays 0.
    QCOMPARE(bill.text(QStringLiteral("X_ID")), bno);
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 0);
    QCOMPARE(bill.text(QStringLiteral("R_ID")), QStringLiteral("Q1"));
    QCOMPARE(table(db, QStringLiteral("Q1")).iType, int(core::RoomOpened));
    QCOMPARE(table(db, QStringLiteral("Q1")).bno, bno);

    // A board that was behind: Q2 was opened meanwhile; nothing is written, no number used.
    auto other = cat.openAnother();
    // Done by another connection, so the expectation passed in the next call is already out of
    // date.
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'X2' WHERE R_ID = 'Q2'"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError,
                             QuickOpenTable(db, QStringLiteral("Q2"), {core::RoomFree, QString(), false}, options()));
    // The one bill is Q1's from above. Q2 keeps X2, so the refused opening did not overwrite the
    // other station's number.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
    QCOMPARE(table(db, QStringLiteral("Q2")).bno, QStringLiteral("X2"));
}

void TstTableOpen::twoProcessesQuickOpen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addTable(db, QStringLiteral("Q1"), core::RoomFree);
    // The order has to match what quickOpenStation reads from argv[2] to argv[4]. The start is
    // worked out once and given to both stations, so they wait for the same moment.
    const QStringList args{QString::fromLatin1(kQuickMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart(2500))};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    // Checked before the winner and the loser: a station that could not run at all would otherwise
    // only show up as a wrong count.
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    const core::Rows bills = db.query(QStringLiteral("SELECT BNo FROM XFMaster"));
    QCOMPARE(bills.size(), 1);
    // One surviving bill is not enough; the table must also point to that one and not to the
    // number of the refused station.
    QCOMPARE(table(db, QStringLiteral("Q1")).bno, bills[0].text(QStringLiteral("BNo")));
}

void TstTableOpen::takeoutHistory()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The takeout code serves as both R_ID and R_Name, and the finished flag marks a paid bill.
    auto takeout = [&](const QString& bno, const QString& user, int finished) {
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, OpenUser, isFinish) "
                               "VALUES (:b, :r, :r, :u, :f)"),
                {{":b", bno}, {":r", kTakeoutTable}, {":u", user}, {":f", finished}});
    };
    // Six bills for one operator against a list of five: W1 has to fall out as the oldest. W5
    // alone is paid.
    for (int i = 1; i <= 6; ++i)
        takeout(QStringLiteral("W%1").arg(i), QStringLiteral("收银员甲"), i == 5 ? 1 : 0);
    takeout(QStringLiteral("W7"), QStringLiteral("收银员乙"), 0);
    // The same operator's bill on an ordinary table. It is the newest of all, so it would head the
    // list if the table were not part of the condition.
    addBill(db, QStringLiteral("T1"), QStringLiteral("A1"), QString());
    db.exec(QStringLiteral("UPDATE XFMaster SET OpenUser = '收银员甲' WHERE BNo = 'T1'"));
    QStringList shown;
    for (const Row& r : loadTakeoutHistory(db, QStringLiteral("收银员甲")))
        shown << r.text(QStringLiteral("BNo"));
    // The newest five of this operator, the paid W5 among them; others' and table bills never.
    QCOMPARE(shown.join(QLatin1Char(' ')), QStringLiteral("W6 W5 W4 W3 W2"));
    // An operator without takeout bills gets an empty list and not an error.
    QVERIFY(loadTakeoutHistory(db, QStringLiteral("收银员丙")).isEmpty());
}

// ---------------------------------------------------------------- the screens

namespace {

// The board over tables A01 (free), A02 (opened, no lines), A03 (ordered), A04 (paid).
struct BoardFloor
{
    // The screens are registered first with their real classes; a test that wants a FakeScreen
    // registers it afterwards under the same tag.
    explicit BoardFloor(const QString& engine) : env(engine, {}, core::ProgramKind::Mesaro)
    {
        env.pub().currentOperator.UName = QStringLiteral("收银员甲");
        env.pub().option.refreshTime = 0;
        frontdesk::registerScreens();
        Db& db = env.db();
        // The catalog's own tables are removed so that the cell numbers are known: 0 is A01, 1 is
        // A02, 2 is A03 and 3 is A04.
        db.exec(QStringLiteral("DELETE FROM B_CRoom"));
        const qint64 hall = addType(db, QStringLiteral("大厅"));
        addTable(db, QStringLiteral("A01"), core::RoomFree, QString(), hall);
        addTable(db, QStringLiteral("A02"), core::RoomOpened, QStringLiteral("B2"), hall);
        addTable(db, QStringLiteral("A03"), core::RoomOrdered, QStringLiteral("B3"), hall);
        addTable(db, QStringLiteral("A04"), core::RoomCheckedOut, QStringLiteral("B4"), hall);
        addBill(db, QStringLiteral("B2"), QStringLiteral("A02"), QStringLiteral("K2"));
        // B3 gets a line and B2 does not, which is the difference between an ordered and an opened
        // table that the clearing test relies on.
        addLine(db, addBill(db, QStringLiteral("B3"), QStringLiteral("A03"), QStringLiteral("K3")));
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B4', 'A04', 1)"));
        board = std::make_unique<TFrmBaseRoomPos>();
        // Mouse clicks go to real cell positions, so the board needs a fixed size and has to be
        // shown and laid out before a test can press a cell.
        board->resize(1024, 768);
        board->show();
        QApplication::processEvents();
    }
    // Chooses the table by a click in the middle of its cell. The index follows the board's order,
    // so a table added later and shown after a refresh is number 4.
    void press(int index)
    {
        QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(index).center());
    }
    // Writes into section "set" of PosSet.ini, as a station's setup would. Tests call it before
    // the action that should see the value.
    void setStation(const char* key, const char* value)
    {
        WriteIniValue(QStringLiteral("PosSet"), QStringLiteral("set"), QString::fromLatin1(key),
                      QString::fromLatin1(value));
    }

    // Declared before the board on purpose: members are destroyed in reverse order, so the board
    // goes while its environment and database still exist.
    testsupport::ScreenEnvironment env;
    std::unique_ptr<TFrmBaseRoomPos> board;
};

} // namespace

void TstTableOpen::doubleClickOpensIntoOrdering()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    BoardFloor f(engine);
    // The fakes keep a pointer to this list, so it must live longer than any screen opened in the
    // test.
    QList<Visit> log;
    for (int tag : {kPosOrderScreen, kPosOpenScreen})
        core::registerFunction(tag, [&log] { return new FakeScreen(&log); });
    // A plain click comes first to choose the cell, as a real double click would, and the double
    // click then acts on the chosen table.
    auto doubleClick = [&](int index) {
        f.press(index);
        QTest::mouseDClick(f.board->board()->viewport(), Qt::LeftButton, {}, f.board->board()->cellRect(index).center());
    };

    // A station without PosSet.ini has the switch off: the form, not the table, opens.
    doubleClick(0);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].tag, kPosOpenScreen);
    QCOMPARE(log[0].visit.mode, int(core::RoomFree));
    // The fake form saves nothing, so a table that is still free proves that the double click
    // itself did not open it.
    QCOMPARE(table(f.env.db(), QStringLiteral("A01")).iType, int(core::RoomFree));

    f.setStation("doubleOpenRoom", "true");
    doubleClick(0);
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[1].tag, kPosOrderScreen);
    QCOMPARE(log[1].visit.R_ID, QStringLiteral("A01"));
    const Table t = table(f.env.db(), QStringLiteral("A01"));
    QCOMPARE(t.iType, int(core::RoomOpened));
    // The order screen receives the number that was just written to the table, so it works on the
    // new bill and not on the empty one the board had shown.
    QCOMPARE(log[1].visit.BNo, t.bno);
    QCOMPARE(billRow(f.env.db(), t.bno).text(QStringLiteral("X_ID")), t.bno);
    QCOMPARE(f.board->board()->cell(0)->iType, int(core::RoomOpened));   // redrawn

    // A board that was behind: another station opened A05 meanwhile. Nothing is written.
    addTable(f.env.db(), QStringLiteral("A05"), core::RoomFree);
    // The board reads A05 as free here; the other station takes it afterwards, and no refresh
    // follows before the double click.
    f.board->RefreshBoard();
    auto other = f.env.catalog().openAnother();
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'X5' WHERE R_ID = 'A05'"));
    doubleClick(4);
    QCOMPARE(f.env.prompter().texts().last(), kQuickOpenFailed);
    // The log has not grown: after the refusal the order screen must not open on a table that
    // belongs to someone else.
    QCOMPARE(log.size(), 2);
    QCOMPARE(count(f.env.db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE R_ID = 'A05'")), 0);
}

// RoomNo decides whether the card field starts with the bill number or empty; both cases run on
// each engine.
void TstTableOpen::openingFormFromTheBoard_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("roomNo");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("RoomNo on") << true;
        row("RoomNo off") << false;
    });
}

void TstTableOpen::openingFormFromTheBoard()
{
    QFETCH(QString, engine);
    QFETCH(bool, roomNo);
    KALO_SKIP_UNLESS_ENGINE(engine);
    BoardFloor f(engine);
    f.setStation("RoomNo", roomNo ? "true" : "false");
    f.press(0);
    QString shownNumber;
    QString shownCard;
    // Armed before the click on the board, because that click does not return until the form has
    // closed. A QVERIFY that fails inside leaves the lambda alone, so the checks after the click
    // are still needed.
    testsupport::whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseOpenRoom*>(d);
        QVERIFY(form);
        shownNumber = form->draft().bill.BNo;
        shownCard = W<QLineEdit>(form, "edtX_ID")->text();
        // An empty guest field is refused with a message and the form stays open, so the number
        // already drawn is still the one that is saved in the end.
        click(form, "sbtOpen");   // no guests typed yet
        QCOMPARE(f.env.shown(), QStringLiteral("请输入人数！"));
        QVERIFY(form->isVisible());
        // The keypad types into the guests, which have the focus; "切换" moves to the card.
        QTest::mouseClick(form->keypad()->key(QStringLiteral("key_1")), Qt::LeftButton);
        // The keys 1 and 2 give "12", back leaves "1", and 3 makes "13".
        QTest::mouseClick(form->keypad()->key(QStringLiteral("key_2")), Qt::LeftButton);
        click(form, "sbtBack");
        QTest::mouseClick(form->keypad()->key(QStringLiteral("key_3")), Qt::LeftButton);
        QCOMPARE(W<QLineEdit>(form, "edtMNum")->text(), QStringLiteral("13"));
        click(form, "sbtSwitch");
        QTest::mouseClick(form->keypad()->key(QStringLiteral("key_7")), Qt::LeftButton);
        click(form, "sbtOpen");
    });
    click(f.board.get(), "sbtOpen");
    QVERIFY(!shownNumber.isEmpty());
    // With RoomNo on, the card field had been filled with the number of the new bill.
    QCOMPARE(shownCard, roomNo ? shownNumber : QString());
    const Row bill = billRow(f.env.db(), shownNumber);
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 13);
    // The 7 is appended to what the field held and does not replace it: the card is the bill
    // number followed by 7, or just "7" when the field was empty.
    QCOMPARE(bill.text(QStringLiteral("X_ID")), shownCard + QStringLiteral("7"));
    QCOMPARE(table(f.env.db(), QStringLiteral("A01")).bno, shownNumber);
    // Read from the board itself and not from the database, which shows that the board was redrawn
    // after the form closed.
    QCOMPARE(f.board->board()->cell(0)->iType, int(core::RoomOpened));
}

void TstTableOpen::newPartyThroughTheKindDialog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    BoardFloor f(engine);
    f.press(2);   // A03, ordered
    bool allKeys = false;
    testsupport::whenModal([&](QDialog* d) {
        auto* kind = qobject_cast<TFrmBaseSelOpenRoom*>(d);
        QVERIFY(kind);
        allKeys = W<QPushButton>(kind, "sbtNewShared")->isVisible() && W<QPushButton>(kind, "sbtOpenExisting")->isVisible();
        // The second handler is armed inside the first, before the key is clicked, because that
        // click runs the opening form while the kind dialog is still being handled.
        testsupport::whenModal([&](QDialog* next) {
            auto* form = qobject_cast<TFrmBaseOpenRoom*>(next);
            QVERIFY(form);
            QVERIFY(form->windowTitle().endsWith(QStringLiteral("--【搭台开卡】")));
            // This is the button that leads to the banquet tables; it is hidden when a party is
            // added to a table in use.
            QVERIFY(!W<QPushButton>(form, "bsSkinSpeedButton1")->isVisible());
            QTest::mouseClick(form->keypad()->key(QStringLiteral("key_2")), Qt::LeftButton);
            click(form, "sbtOpen");
        });
        click(kind, "sbtNewShared");
    });
    click(f.board.get(), "sbtOpen");
    QVERIFY(allKeys);
    Db& db = f.env.db();
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = 'A03'")), 2);
    // Two rows exist for A03, and leaving out B3 picks the new party. It has letter B because the
    // sitting party took A.
    QCOMPARE(db.scalar(QStringLiteral("SELECT NR_ID FROM XFDTRoom WHERE BNo <> 'B3'")).toString(), QStringLiteral("A03-B"));
    QCOMPARE(table(db, QStringLiteral("A03")).bno, QStringLiteral("B3"));

    // With the strip focused "新搭台" is not offered; "原开台" edits the party's own bill.
    QVERIFY(f.board->sharedBoard()->count() > 0);
    // Cell 1 is the second party on the strip. The click moves the focus there, and that is what
    // changes the keys the kind dialog offers.
    QTest::mouseClick(f.board->sharedBoard()->viewport(), Qt::LeftButton, {},
                      f.board->sharedBoard()->cellRect(1).center());
    QList<Visit> log;
    // The real form was needed for the first half; from here on the tag leads to a fake, so the
    // visit handed over can be inspected.
    core::registerFunction(kPosOpenScreen, [&log] { return new FakeScreen(&log); });
    bool newHidden = false;
    testsupport::whenModal([&](QDialog* d) {
        newHidden = !W<QPushButton>(d, "sbtNewShared")->isVisible();
        click(d, "sbtOpenExisting");
    });
    click(f.board.get(), "sbtOpen");
    QVERIFY(newHidden);
    QCOMPARE(log.size(), 1);
    // The bill is the one of the strip's cell and not the board table's B3. The shared flag is off
    // because an existing bill is edited and no party is added.
    QCOMPARE(log[0].visit.BNo, f.board->sharedBoard()->cell(1)->BNo);
    QVERIFY(!log[0].visit.shared);
}

void TstTableOpen::banquetThroughThePicker()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    BoardFloor f(engine);
    Db& db = f.env.db();
    const qint64 rooms = addType(db, QStringLiteral("包房"));
    addTable(db, QStringLiteral("V1"), core::RoomFree, QString(), rooms);
    addTable(db, QStringLiteral("V2"), core::RoomFree, QString(), rooms);
    // A reserved table of the same type, there to show that the picker leaves it out.
    addTable(db, QStringLiteral("V3"), core::RoomReserved, QStringLiteral("9"), rooms);
    f.board->RefreshBoard();
    f.press(0);
    QStringList offered;
    testsupport::whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseOpenRoom*>(d);
        QVERIFY(form);
        // The focus starts on the guests, so the first switch leads to the card, which gets 8, and
        // the second leads back, where 9 becomes the guest count.
        click(form, "sbtSwitch");
        QTest::mouseClick(form->keypad()->key(QStringLiteral("key_8")), Qt::LeftButton);
        click(form, "sbtSwitch");
        QTest::mouseClick(form->keypad()->key(QStringLiteral("key_9")), Qt::LeftButton);
        testsupport::whenModal([&](QDialog* p) {
            auto* picker = qobject_cast<TFrmBaseOpenRoomKX*>(p);
            QVERIFY(picker);
            // The picker opens with the table of the form already chosen, as the main table.
            QCOMPARE(picker->chosenCodes(), QStringList{QStringLiteral("A01")});
            // The rooms' tab: only free tables of that type, never the reserved V3.
            QTabBar* tabs = picker->typeTabs();
            int roomsTab = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).trimmed() == QStringLiteral("包房"))
                    roomsTab = i;
            // Fails both when the tab was not found, which leaves -1, and when it is the first
            // one; the rooms must come after another tab.
            QVERIFY(roomsTab > 0);
            // Two characters and thirteen blanks. The padding is why the search above trims the
            // text.
            QCOMPARE(tabs->tabText(roomsTab).size(), 15);   // right-aligned in fifteen places
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(roomsTab).center());
            for (int i = 0; i < picker->freeTiles()->count(); ++i)
                offered << picker->freeTiles()->item(i)->data(Qt::UserRole).toString();
            click(picker, "sbtSelectAll");
            // All free tables of the tab have moved over, so the chosen grid now holds A01, V1 and
            // V2 in rows 0 to 2.
            QCOMPARE(picker->freeTiles()->count(), 0);
            // The main table cannot be taken off; V2 can.
            picker->chosenGrid()->setCurrentRow(0);
            click(picker, "sbtUnselect");
            // Row 2 is still V2, because the attempt on row 0 just before took nothing away.
            picker->chosenGrid()->setCurrentRow(2);
            click(picker, "sbtUnselect");
            QCOMPARE(picker->chosenCodes(), (QStringList{QStringLiteral("A01"), QStringLiteral("V1")}));
            // The main table is set apart by red text, so the operator can see which row cannot be
            // removed.
            QCOMPARE(picker->chosenGrid()->rowColours(0).text, QColor(0xFF, 0, 0));
            click(picker, "sbtOK");
        });
        // No further key is pressed on the form after this. Accepting the picker is enough to save
        // the opening, with the card and guests typed before.
        click(form, "bsSkinSpeedButton1");
    });
    click(f.board.get(), "sbtOpen");
    QCOMPARE(offered, (QStringList{QStringLiteral("V1"), QStringLiteral("V2")}));
    const QString bno = table(db, QStringLiteral("A01")).bno;
    // V1 is in the banquet, while V2, taken off again in the picker, is neither listed here nor
    // changed on the board.
    QCOMPARE(banquetRows(db, bno), QStringLiteral("A01* V1"));
    QCOMPARE(table(db, QStringLiteral("V1")).iType, int(core::RoomBanquetSide));
    QCOMPARE(table(db, QStringLiteral("V2")).iType, int(core::RoomFree));
    QCOMPARE(billRow(db, bno).text(QStringLiteral("X_ID")), QStringLiteral("8"));
    QCOMPARE(billRow(db, bno).integer(QStringLiteral("MNum")), 9);
}

void TstTableOpen::clearingFromTheBoard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    BoardFloor f(engine);
    Db& db = f.env.db();
    // A paid table is freed without a question.
    f.press(3);
    // No answer is queued here, since a paid table must not ask; the empty text below confirms
    // that no message came up.
    click(f.board.get(), "sbtClear");
    QCOMPARE(f.env.shown(), QString());
    QCOMPARE(table(db, QStringLiteral("A04")).iType, int(core::RoomFree));

    // An opened table: "no" keeps it, "yes" removes its empty bill.
    f.press(1);
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is still running.
    f.env.prompter().queueConfirm(false);
    click(f.board.get(), "sbtClear");
    QCOMPARE(f.env.shown(), QStringLiteral("确认要作废，清台吗？"));
    QCOMPARE(table(db, QStringLiteral("A02")).iType, int(core::RoomOpened));
    f.env.prompter().queueConfirm(true);
    // The table is still the chosen one after the "no", so the second try needs no new press.
    click(f.board.get(), "sbtClear");
    QCOMPARE(table(db, QStringLiteral("A02")).iType, int(core::RoomFree));
    // Clearing an opened table removes its bill as well as freeing the table, which is allowed
    // because B2 has no lines.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B2'")), 0);

    // Lines ordered by another station since the board read it: the bill stays.
    const qint64 b5 = addBill(db, QStringLiteral("B5"), QStringLiteral("A05"), QString());
    addTable(db, QStringLiteral("A05"), core::RoomOpened, QStringLiteral("B5"));
    f.board->RefreshBoard();
    f.press(4);
    // Written after the board was refreshed and the cell pressed, so the board still takes A05 for
    // an opened table without dishes.
    addLine(db, b5);
    f.env.prompter().queueConfirm(true);
    click(f.board.get(), "sbtClear");
    // Although the question was answered with yes, the bill survives: the lines are checked in the
    // database at the time of clearing, not on the board.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B5'")), 1);
    QCOMPARE(table(db, QStringLiteral("A05")).iType, int(core::RoomOpened));

    // An ordered table is not cleared, and nothing is asked.
    f.press(2);
    // Earlier steps have left a text behind, so "nothing was asked" means that the text is the
    // same as before and not that it is empty.
    const QString before = f.env.shown();
    click(f.board.get(), "sbtClear");
    QCOMPARE(f.env.shown(), before);
    QCOMPARE(table(db, QStringLiteral("A03")).iType, int(core::RoomOrdered));
}

void TstTableOpen::historyToTheCheckout()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    BoardFloor f(engine);
    Db& db = f.env.db();
    // Inserted in the order W1, W2, W3, so the newest one is W3 and stands on top of the list.
    for (const char* bno : {"W1", "W2", "W3"})
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, OpenUser, isFinish) VALUES (:b, :r, '收银员甲', 0)"),
                {{":b", QString::fromLatin1(bno)}, {":r", kTakeoutTable}});
    QList<Visit> log;
    core::registerFunction(kPosCheckoutScreen, [&log] { return new FakeScreen(&log); });
    testsupport::whenModal([&](QDialog* d) {
        auto* history = qobject_cast<TFrmWMHistory*>(d);
        QVERIFY(history);
        QCOMPARE(history->grid()->model()->rowCount(), 3);
        QCOMPARE(history->grid()->currentRow(), 0);   // W3, the newest
        // From row 0 the two steps reach W2 and then W1, the third has no further row to go to,
        // and the Up key afterwards returns to W2. A list that wrapped round would end on another
        // bill.
        click(history, "sbtDown");
        click(history, "sbtDown");
        click(history, "sbtDown");   // already on the last
        QTest::keyClick(history->grid()->view(), Qt::Key_Up);
        // The checkout opens above the history list and closes by itself; the list is still there
        // afterwards and has to be closed with its own key.
        click(history, "sbtGath");
        click(history, "sbtClose");
    });
    click(f.board.get(), "sbtHistory");
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].tag, kPosCheckoutScreen);
    QCOMPARE(log[0].visit.R_ID, kTakeoutTable);
    // The bill handed over is the selected one, and the table is the takeout code, since a takeout
    // has no table of its own.
    QCOMPARE(log[0].visit.BNo, QStringLiteral("W2"));
}

// Written out instead of using QTEST_MAIN, because the same program also has to serve as a racing
// station.
int main(int argc, char** argv)
{
    // Five arguments are the program, the mode, the engine, the location and the start, so argv[4]
    // exists when it is read. The check comes before the QApplication because the station makes
    // its own application object, and a process may hold one at a time.
    if (argc >= 5 && qstrcmp(argv[1], kQuickMode) == 0)
        return quickOpenStation(argc, argv);
    QApplication app(argc, argv);
    TstTableOpen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tableopen.moc"
