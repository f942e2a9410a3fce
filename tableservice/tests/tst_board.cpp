/*
 * Checks the table board from its pure rules through its queries and clearing routines up to the
 * live screen, nearly all of it once per database engine. A database test calls begin for a new
 * environment, usually seedFloor for six tables in known states, and showBoard when it needs the
 * screen. The screens the board opens are replaced by FakeVisit, which notes what it was handed in
 * the global g_opened and closes itself, so a test can read which screen opened, in what order and
 * for which bill. Other stations are played by a second database connection. cleanup clears the
 * globals and drops the environment after each row.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/DataGrid.h"
#include "core/screens/UBaseInput.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "testsupport/PaintRecorder.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tableservice;
using core::Db;
using testsupport::TestCatalog;

namespace {

// Returns the generated Aut_ID, which addTable stores as TAut_ID and BoardFilter::byType takes;
// the code is only a text of its own.
qint64 addType(Db& db, const QString& code, const QString& name)
{
    return db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES (:c, :n) RETURNING Aut_ID"),
                     {{":c", code}, {":n", name}});
}

// Writes one table row as given, without checking that state and bill number fit together, so a
// test can build any combination. An empty name falls back to the table's code.
void addTable(Db& db, const QString& rid, qint64 type, int state, const QString& bno = QString(),
              const QString& name = QString())
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) "
                           "VALUES (:r, :n, :t, :s, :b, 4)"),
            {{":r", rid}, {":n", name.isEmpty() ? rid : name}, {":t", type}, {":s", state}, {":b", QString(bno)}});
}

// Writes the bill and its XFRoom row, tied by the returned key, because clearing a table has to
// remove both. The default date in 2024 keeps such bills out of lists that show today.
qint64 addBill(Db& db, const QString& bno, const QString& rid, bool finished = false,
               const QDateTime& when = QDateTime(QDate(2024, 5, 1), QTime(12, 0)), const QString& guest = QString())
{
    const qint64 key = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, X_Date, isFinish, C_Name) "
                                                "VALUES (:b, :r, :b, :d, :f, :g) RETURNING Aut_ID"),
                                 {{":b", bno}, {":r", rid}, {":d", when}, {":f", finished ? 1 : 0}, {":g", guest}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (:k, :b, :r, 1)"),
            {{":k", key}, {":b", bno}, {":r", rid}});
    return key;
}

// One dish is enough: whether a bill has lines at all decides if its table can be cleared.
void addLine(Db& db, qint64 billKey)
{
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount) VALUES (:k, 'C1', '宫保鸡丁', 1)"),
            {{":k", billKey}});
}

// Returns the first value of any query as an integer, so it also reads single fields such as iType
// or Status. An empty result or a null gives 0.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// The same fields (names as the engine folds them aside) with the same values.
void compareRows(const std::optional<core::Row>& got, const std::optional<core::Row>& want)
{
    // Presence is compared first, so that the dereferences below happen only when both rows exist.
    // Two missing rows count as equal.
    QCOMPARE(got.has_value(), want.has_value());
    if (!want)
        return;
    QCOMPARE(got->count(), want->count());
    // Fields are matched by position, so both queries must select them in the same order.
    for (int i = 0; i < want->count(); ++i) {
        QCOMPARE(got->fieldName(i).toLower(), want->fieldName(i).toLower());
        QCOMPARE(got->value(i), want->value(i));
    }
}

// Lists R_ID in the order of the cells. For shared parties that is the code of the host table, so
// two parties at A02 give "A02" twice.
QStringList codes(const QList<TRoomStatus>& cells)
{
    QStringList out;
    for (const TRoomStatus& c : cells)
        out << c.R_ID;
    return out;
}

// A screen standing in for those the board opens: it records what it was handed, may act
// like the real one, and closes itself.
struct Opened
{
    int tag;
    int mask;
    // A copy, so it can still be checked after the screen that received it is gone.
    TableVisit visit;
};
// Global because the registered factories take no arguments and the fakes are gone by the time a
// test looks. begin and cleanup both empty it.
QList<Opened> g_opened;
std::function<QString(const TableVisit&)> g_action;   // what the opening does; answers its bill

// Stands in for every screen tag registered in begin; functionTag tells which one it is playing.
// The visit has to be set before the screen is shown, since FormShow records it.
class FakeVisit : public core::TFrmBase, public TableVisitScreen
{
public:
    void setVisit(const TableVisit& v) override { m_visit = v; }
    QString resultBillNo() const override { return m_result; }

protected:
    void FormShow() override
    {
        // Recorded before the action runs, so an opening that ends without a bill is still
        // counted.
        g_opened.append({functionTag(), rightsMask(), m_visit});
        // Only the opening screen can yield a bill. With no action set, or for another tag, the
        // result stays empty, which the board takes as nothing opened.
        if (functionTag() == kTagOpenTable && g_action)
            m_result = g_action(m_visit);
        // The timer puts the closing off until the event loop runs again, so that showing the
        // screen is finished before accept ends it.
        QTimer::singleShot(0, this, [this] { accept(); });
    }

private:
    TableVisit m_visit;
    QString m_result;
};

QList<int> openedTags()
{
    QList<int> t;
    for (const Opened& o : g_opened)
        t << o.tag;
    return t;
}

} // namespace

class TstBoard : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Keys of the two table types, set by seedFloor and 0 until then.
    qint64 m_hall = 0;
    qint64 m_room = 0;

    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    // A floor of hall tables A01 .. A04 and private rooms V01, V02 in different states.
    void seedFloor();
    std::unique_ptr<TFrmBaseRoomPos> showBoard(int mask);

private slots:
    void cleanup();

    void shares_data();
    void shares();
    void popups_data();
    void popups();
    void commandRights();

    void boardContents_data() { testsupport::engineRows(); }
    void boardContents();
    void boardViewMatchesThePaneReaders_data();
    void boardViewMatchesThePaneReaders();
    void boardViewKeepsCodeOrderAndFlags_data() { testsupport::engineRows(); }
    void boardViewKeepsCodeOrderAndFlags();
    void colours_data() { testsupport::engineRows(); }
    void colours();
    void clearing_data();
    void clearing();
    void clearsSharedParty_data() { testsupport::engineRows(); }
    void clearsSharedParty();
    void cancelsReservation_data() { testsupport::engineRows(); }
    void cancelsReservation();
    void hostileSearches_data();
    void hostileSearches();
    void routines_data() { testsupport::engineRows(); }
    void routines();
    void billList_data() { testsupport::engineRows(); }
    void billList();
    void floorOf300_data() { testsupport::engineRows(); }
    void floorOf300();
    void cellGeometry();

    void screenClickAndPopup_data() { testsupport::engineRows(); }
    void screenClickAndPopup();
    void screenFollowsAnotherStationWithinOneTick_data();
    void screenFollowsAnotherStationWithinOneTick();
    void screenOpensFreeTable_data();
    void screenOpensFreeTable();
    void screenCommandRights_data();
    void screenCommandRights();
    void screenClearsTable_data() { testsupport::engineRows(); }
    void screenClearsTable();
    void screenBillListAndFilters_data() { testsupport::engineRows(); }
    void screenBillListAndFilters();
    void screenPrints_data() { testsupport::engineRows(); }
    void screenPrints();
};

// Every database test calls this right after its engine check. The order inside counts: the
// environment first, then the real screens, then the fakes.
void TstBoard::begin(const QString& engine)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1064", "你没有操作此功能的权限！"},
        {"1100", "是否清台？"},
        {"1101", "此台有搭台未结，不能清台"},
        {"1095", "台卡号已被使用"},
        {"1132", "没有房台资料"},
    });
    tableservice::registerScreens();
    // Registered after registerScreens so that the fakes take the place of the real screens under
    // these tags.
    for (int tag : {kTagOpenTable, kTagOrderDishes, kTagNotifyKitchen, kTagTableBill, kTagFollowUp, kTagCheckout,
                    kTagReservation})
        core::registerFunction(tag, [] { return new FakeVisit; });
    m_env->pub().option.disFAAut_ID = 1;
    m_env->pub().option.XFAut_ID = 1;
    g_opened.clear();
    g_action = nullptr;
}

// Runs after a failed or skipped row as well. g_action may hold references to locals of the
// finished test, so it is dropped here.
void TstBoard::cleanup()
{
    g_opened.clear();
    g_action = nullptr;
    m_env.reset();
}

// Gives the cells the indexes the tests rely on: 0 to 3 are A01 to A04, 4 is V01 and 5 is V02.
// Their states are 1, 2, 4, 1, 6 and 3.
void TstBoard::seedFloor()
{
    // Removes the tables the database came with, so that counts and shares refer to these six
    // alone.
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    m_hall = addType(db(), QStringLiteral("01"), QStringLiteral("大厅"));
    m_room = addType(db(), QStringLiteral("02"), QStringLiteral("包房"));
    addTable(db(), QStringLiteral("A01"), m_hall, 1);
    addTable(db(), QStringLiteral("A02"), m_hall, 2, QStringLiteral("B002"));
    addTable(db(), QStringLiteral("A03"), m_hall, 4, QStringLiteral("B003"));
    addTable(db(), QStringLiteral("A04"), m_hall, 1);
    addTable(db(), QStringLiteral("V01"), m_room, 6, QStringLiteral("B101"));
    // For this reserved table BNo holds the key of a C_Order row, here 7, and no bill number.
    addTable(db(), QStringLiteral("V02"), m_room, 3, QStringLiteral("7"));
    addBill(db(), QStringLiteral("B002"), QStringLiteral("A02"));
    // Only B003 gets a line. B002 stays empty so that A02 can be cleared, and B101 below is
    // finished.
    addLine(db(), addBill(db(), QStringLiteral("B003"), QStringLiteral("A03")));
    addBill(db(), QStringLiteral("B101"), QStringLiteral("V01"), true);
}

// The mask is set before the board is shown. Events are processed afterwards so that the layout is
// settled when a test asks for cell rectangles to click on.
std::unique_ptr<TFrmBaseRoomPos> TstBoard::showBoard(int mask)
{
    auto board = std::make_unique<TFrmBaseRoomPos>();
    board->setRightsMask(mask);
    board->resize(1000, 700);
    board->show();
    QApplication::processEvents();
    return board;
}

// ---------------------------------------------------------------- pure rules

void TstBoard::shares_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("caption");
    QTest::newRow("5 of 20") << 5 << 20 << "25%";
    QTest::newRow("none") << 0 << 20 << "%";
    QTest::newRow("rounds to 0") << 1 << 300 << "%";
    QTest::newRow("rounds up to 1") << 2 << 300 << "1%";
    QTest::newRow("all") << 20 << 20 << "100%";
    QTest::newRow("empty floor") << 0 << 0 << "%";
}

void TstBoard::shares()
{
    QFETCH(int, count);
    QFETCH(int, total);
    QFETCH(QString, caption);
    QCOMPARE(shareCaption(count, total), caption);
}

// Each digit is one menu item in the order listed. State 2 as "0110010" offers the second, third
// and sixth items: order, bill and clear. State 9 stands for a value outside the known range.
void TstBoard::popups_data()
{
    // 开台 点菜 开单 知会厨房 结账 清台 取消预订, as the board shows them per state.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("shared");   // 点菜 开单 知会 结账 分隔 清台
    QTest::newRow("1") << 1 << "1000000" << "111100";
    QTest::newRow("2") << 2 << "0110010" << "111111";
    QTest::newRow("3") << 3 << "1000001" << "111100";
    QTest::newRow("4") << 4 << "0111100" << "111100";
    QTest::newRow("5") << 5 << "0110100" << "111100";
    QTest::newRow("6") << 6 << "0000110" << "000001";
    QTest::newRow("7") << 7 << "0010000" << "111100";
    QTest::newRow("8") << 8 << "0000100" << "111100";
    QTest::newRow("other") << 9 << "0000000" << "111100";
}

// Turns the flags into a string of ones and zeros so that one comparison covers the whole menu.
// The braces must list the members in the column order used by popups_data.
void TstBoard::popups()
{
    QFETCH(int, state);
    QFETCH(QString, table);
    QFETCH(QString, shared);
    const PopupItems t = tablePopup(state);
    QString got;
    for (bool b : {t.open, t.order, t.bill, t.notify, t.checkout, t.clear, t.cancelReservation})
        got += b ? '1' : '0';
    QCOMPARE(got, table);
    const PopupItems s = sharedPopup(state);
    got.clear();
    for (bool b : {s.order, s.bill, s.notify, s.checkout, s.separator, s.clear})
        got += b ? '1' : '0';
    QCOMPARE(got, shared);
}

// The values are bits of the rights mask. A 0 means that the board's mask asks for nothing, which
// is how screenCommandRights treats pmOrder.
void TstBoard::commandRights()
{
    QCOMPARE(commandRight(BoardCommand::Open), 4);
    QCOMPARE(commandRight(BoardCommand::NotifyKitchen), 4);
    QCOMPARE(commandRight(BoardCommand::FollowUp), 4);
    QCOMPARE(commandRight(BoardCommand::Checkout), 8);
    QCOMPARE(commandRight(BoardCommand::Preview), 32);
    QCOMPARE(commandRight(BoardCommand::Print), 32);
    QCOMPARE(commandRight(BoardCommand::Order), 0);
    QCOMPARE(commandRight(BoardCommand::Clear), 0);
    QCOMPARE(commandRight(BoardCommand::CancelReservation), 0);
}

// ---------------------------------------------------------------- board data

void TstBoard::boardContents()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();

    const QList<TRoomStatus> all = loadRoomCells(db());
    QCOMPARE(codes(all), QStringList({"A01", "A02", "A03", "A04", "V01", "V02"}));
    QCOMPARE(all[2].iType, 4);
    QCOMPARE(all[2].BNo, QStringLiteral("B003"));
    QCOMPARE(all[4].TName, QStringLiteral("包房"));
    QCOMPARE(all[5].BNo, QStringLiteral("7"));

    QCOMPARE(codes(loadRoomCells(db(), BoardFilter::byType(m_room))), QStringList({"V01", "V02"}));
    QCOMPARE(codes(loadRoomCells(db(), BoardFilter::byState(1))), QStringList({"A01", "A04"}));
    // A state that no table has gives an empty list and no error.
    QVERIFY(loadRoomCells(db(), BoardFilter::byState(8)).isEmpty());
    // The tab text is padded to ten characters, so the lookup has to find the type's name in spite
    // of the padding.
    QCOMPARE(RoomTypeByName(db(), roomTypeTabText(QStringLiteral("包房"))), std::optional<qint64>(m_room));
    QCOMPARE(roomTypeTabText(QStringLiteral("包房")).size(), 10);

    // The legend counts the whole floor: 2 of 6 free are 33%, no table asks for its bill.
    const auto shares = LegendShares(db());
    QCOMPARE(shares, LegendShares(all));
    QCOMPARE(shares[0], QStringLiteral("33%"));
    QCOMPARE(shares[1], QStringLiteral("17%"));
    QCOMPARE(shares[7], QStringLiteral("%"));

    // Shared parties: only the open ones, in the order they sat down.
    db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) VALUES "
                             "('A03', 'A03-A', 'B003', 'B003', 'B003', 4, 0), "
                             "('A03', 'A03-B', 'B004', 'B003', 'K9', 2, 0), "
                             "('A03', 'A03-C', 'B005', 'B003', 'K8', 6, 1)"));
    // The third row is marked finished and must be left out. In the cells, GR_ID carries the
    // party's NR_ID and TName its X_ID.
    const QList<TRoomStatus> parties = loadSharedCells(db(), QStringLiteral("A03"));
    QCOMPARE(parties.size(), 2);
    QCOMPARE(parties[1].GR_ID, QStringLiteral("A03-B"));
    QCOMPARE(parties[1].TName, QStringLiteral("K9"));
    QCOMPARE(parties[1].BNo, QStringLiteral("B004"));
    QCOMPARE(parties[1].iType, 2);
    // The three outcomes: A03 with an ordered bill offers no clearing, A02 with an empty bill asks
    // first, and V01, already checked out, is cleared at once.
    QCOMPARE(clearStep(db(), all[2]), ClearStep::Nothing);
    QCOMPARE(clearStep(db(), all[1]), ClearStep::AskFirst);
    QCOMPARE(clearStep(db(), all[4]), ClearStep::ClearAtOnce);
}

// Pairs a chosen table with a filter that may hide it. A01 has state 1, so under filter 4 it is
// not on the board and the view must hold no chosen table.
void TstBoard::boardViewMatchesThePaneReaders_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");   // 0 the whole floor, else the state shown
    const struct { const char* name; const char* chosen; int filter; } cases[] = {
        {"a table with a bill, lines and parties", "A03", 0},
        {"the same on a board filtered by state", "A03", 4},
        {"a free table", "A01", 0},
        {"a table not on the board", "A01", 4},
        {"no table chosen, filtered", "", 2},
    };
    for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const auto& c : cases)
            QTest::newRow(qPrintable(testsupport::engineRowName(e, QString::fromUtf8(c.name))))
                << e << QString::fromLatin1(c.chosen) << c.filter;
}

// The board view reads in one statement what the readers of one pane read apart: every
// field in the place each pane takes it from, on both engines.
void TstBoard::boardViewMatchesThePaneReaders()
{
    QFETCH(QString, engine);
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // Fills the joined and optional columns with distinct values; left empty, a field taken from
    // the wrong place would go unnoticed.
    const qint64 way = db().insert(QStringLiteral("INSERT INTO B_XF (X_ID, XWay, XType, PerMoney, ZDXF, FWL) "
                                                  "VALUES ('01', '按人', '茶位', 5, 300.5, 0.1) RETURNING Aut_ID"));
    db().exec(QStringLiteral("UPDATE B_CRoom SET fAut_ID = :w WHERE R_ID = 'A03'"), {{":w", way}});
    db().exec(QStringLiteral("UPDATE XFMaster SET OpenUser = '张三', MNum = 5, Total = 88.5 WHERE BNo = 'B003'"));
    const qint64 b3 = db().scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = 'B003'")).toLongLong();
    // A second line with a fractional amount and set meal fields, so that the order of lines and
    // their less common columns are compared too.
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, B_TaoCanAut_ID, isTaoCan, Amount) "
                             "VALUES (:k, 2, 'T1', '套餐', '套', 7, 1, 2.5)"),
              {{":k", b3}});
    // An open party with a bill and a line of its own, one without a bill yet, one that left.
    addLine(db(), addBill(db(), QStringLiteral("B004"), QStringLiteral("A03")));
    db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, R_Name, iType, isFinish) VALUES "
                             "('A03', 'A03-B', 'B004', 'B003', 'K9', 'A03', 4, 0), "
                             "('A03', 'A03-C', 'B005', 'B003', 'K8', 'A03', 2, 0), "
                             "('A03', 'A03-D', 'B006', 'B003', 'K7', 'A03', 6, 1)"));
    addBill(db(), QStringLiteral("B006"), QStringLiteral("A03"), true);

    const BoardFilter f = filter ? BoardFilter::byState(filter) : BoardFilter::all();
    const BoardView v = loadBoardView(db(), f, chosen);
    QCOMPARE(v.cells, loadRoomCells(db(), f));
    QCOMPARE(v.shares, LegendShares(db()));
    // The expectation is taken from the loaded cells, so it follows the filter by itself. An empty
    // code matches no cell.
    bool onBoard = false;
    for (const TRoomStatus& cell : v.cells)
        onBoard = onBoard || cell.R_ID == chosen;
    QCOMPARE(v.chosen.has_value(), onBoard);
    // Without a chosen table there is nothing more to compare, and v.chosen must not be
    // dereferenced.
    if (!onBoard)
        return;
    const ChosenTableView& c = *v.chosen;
    QCOMPARE(c.R_ID, chosen);
    compareRows(c.info, loadRoomInfo(db(), chosen));
    QCOMPARE(c.parties, loadSharedCells(db(), chosen));
    // The table's own bill and its open parties' are held, with their lines; no other.
    const QStringList held = chosen == QLatin1String("A03") ? QStringList{"B003", "B004", "B005"} : QStringList{};
    for (const QString& bno : {"B002", "B003", "B004", "B005", "B006", ""}) {
        QCOMPARE(c.holdsBill(bno), held.contains(bno));
        if (!c.holdsBill(bno))
            continue;
        const std::optional<core::Row> bill = loadCellBill(db(), bno);
        compareRows(c.bill(bno), bill);
        // This is the case of B005: both sides have no row, so there is no key to look up lines
        // with.
        if (!bill)
            continue;
        // Lines are found by the bill's Aut_ID and not by its number.
        const qint64 key = bill->integer(QStringLiteral("Aut_ID"));
        const core::Rows lines = loadBillLines(db(), key);
        // The sizes are compared first, so the loop below does not index past the end of the
        // view's list.
        QCOMPARE(c.lines(key).size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            compareRows(c.lines(key).at(i), lines.at(i));
    }
}

// The board view's cells as the board query gives them, with codes whose order UTF-16 and
// the engines' text order disagree on, a code twice, each flag on a table of its own, and a
// table whose type is gone (no type name).
void TstBoard::boardViewKeepsCodeOrderAndFlags()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    for (const QString& code : {QStringLiteral("A\U0001F600"), QStringLiteral("A\uE000"), QStringLiteral("A03"),
                                QStringLiteral("a1"), QStringLiteral("A~"), QStringLiteral("0")})
        addTable(db(), code, m_room, 2);
    // A type key that no row has, so the join finds no type name, yet the table must still appear.
    addTable(db(), QStringLiteral("A05"), m_room + 1000, 2);
    const QStringList flags{"isMessage", "isCheck", "isFCheck", "isMorning", "isMoveGo", "isLock", "isClear", "isGroup"};
    const QStringList tables{"A01", "A02", "A04", "V01", "V02", "a1", "A~", "0"};
    // Pairs flag i with table i. The doubled code A03 is left out of the list, because the update
    // goes by R_ID and would set the flag on both rows.
    for (int i = 0; i < flags.size(); ++i)
        db().exec(QStringLiteral("UPDATE B_CRoom SET %1 = 1 WHERE R_ID = :r").arg(flags[i]), {{":r", tables[i]}});
    for (const BoardFilter& f : {BoardFilter::all(), BoardFilter::byType(m_room), BoardFilter::byState(2)}) {
        const BoardView v = loadBoardView(db(), f, QStringLiteral("V01"));
        const QList<TRoomStatus> want = loadRoomCells(db(), f);
        // The codes are compared first so that a wrong order is told apart from a wrong field.
        QCOMPARE(codes(v.cells), codes(want));
        QCOMPARE(v.cells, want);
    }
    const QList<TRoomStatus> all = loadRoomCells(db());
    // Counts the flags in the reference list. Without this, a flag that both readers missed would
    // still compare as equal; eight flags set once each must add up to 8.
    int set = 0;
    for (const TRoomStatus& c : all)
        set += c.isMessage + c.isCheck + c.isFCheck + c.isMorning + c.isMoveGo + c.isLock + c.isClear + c.isGroup;
    QCOMPARE(set, flags.size());
}

// Panel numbers start at 1 and the array at 0, so storing the colour of panel 3 changes after[2].
// The first entry must stay as it was.
void TstBoard::colours()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const auto seeded = tableservice::LoadRoomColors(db());
    QVERIFY(seeded[2] != 0);
    storeRoomColor(db(), colorPanelName(3), 0x123456);
    const auto after = tableservice::LoadRoomColors(db());
    QCOMPARE(after[2], 0x123456);
    QCOMPARE(after[0], seeded[0]);
}

// ---------------------------------------------------------------- clearing

void TstBoard::clearing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("race");      // what a second station does after the board read
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<bool>("billKept");
    const struct { const char* name; const char* table; const char* race; bool cleared; bool kept; } cases[] = {
        {"opened without lines", "A02", "", true, false},
        {"opened, another station ordered meanwhile", "A02", "line", false, true},
        {"opened, another station moved the table on", "A02", "state", false, true},
        {"checked out", "V01", "", true, true},
        {"checked out, cleared meanwhile by another station", "V01", "free", false, true},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& c : cases)
            row(c.name) << c.table << c.race << c.cleared << c.kept;
    });
}

// clearTable gets a cell that was read before the other station acted. It must therefore check the
// current state in the database and refuse when that no longer fits the cell.
void TstBoard::clearing()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, race);
    QFETCH(bool, cleared);
    QFETCH(bool, billKept);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // This copy is kept as the board's old knowledge and is deliberately not read again after the
    // race.
    TRoomStatus cell;
    for (const TRoomStatus& c : loadRoomCells(db()))
        if (c.R_ID == table)
            cell = c;

    // A connection of its own to the same database plays the second station.
    auto other = m_env->catalog().openAnother();
    const qint64 bill = other->scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = :b"), {{":b", cell.BNo}})
                            .toLongLong();
    if (race == QLatin1String("line"))
        addLine(*other, bill);
    else if (race == QLatin1String("state"))
        other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 4 WHERE R_ID = :r"), {{":r", table}});
    else if (race == QLatin1String("free"))
        other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = '' WHERE R_ID = :r"), {{":r", table}});

    bool refused = false;
    // Only a UserError counts as a refusal; another kind of exception leaves the test and fails
    // it.
    try {
        clearTable(db(), cell);
    } catch (const core::UserError&) {
        refused = true;
    }
    QCOMPARE(!refused, cleared);
    const auto row = db().one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", table}});
    if (cleared) {
        QCOMPARE(row->integer(QStringLiteral("iType")), 1);
        QCOMPARE(row->text(QStringLiteral("BNo")), QString());
    } else if (race.isEmpty()) {
        QCOMPARE(row->integer(QStringLiteral("iType")), cell.iType);
    }
    // The bill and its XFRoom row must stay or go together, so both counts are checked against the
    // same expectation.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = :b"), {{":b", cell.BNo}}),
             billKept ? 1 : 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE BNo = :b"), {{":b", cell.BNo}}),
             billKept ? 1 : 0);
    // The dish ordered by the other station must have survived the refused clearing.
    if (race == QLatin1String("line"))
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 1);
}

// Walks through one table with three parties: one that may not leave, one that may, and then the
// host table itself.
void TstBoard::clearsSharedParty()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // A02 hosts its own bill and a second party B006 without lines, then a third with a line.
    addBill(db(), QStringLiteral("B006"), QStringLiteral("A02"));
    addLine(db(), addBill(db(), QStringLiteral("B007"), QStringLiteral("A02")));
    db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) VALUES "
                             "('A02', 'A02-A', 'B002', 'B002', 'B002', 2, 0), "
                             "('A02', 'A02-B', 'B006', 'B002', 'K6', 2, 0), "
                             "('A02', 'A02-C', 'B007', 'B002', 'K7', 4, 0)"));
    // A02 is the only seeded table in state 2, so the first cell is the host. The party indexes 0,
    // 1 and 2 below are A02-A, A02-B and A02-C.
    const TRoomStatus host = loadRoomCells(db(), BoardFilter::byState(2)).first();
    QList<TRoomStatus> parties = loadSharedCells(db(), QStringLiteral("A02"));
    QCOMPARE(parties.size(), 3);

    // The party with a line is refused and nothing changes.
    QVERIFY_THROWS_EXCEPTION(core::UserError, tableservice::clearSharedParty(db(), parties[2], host));
    QCOMPARE(loadSharedCells(db(), QStringLiteral("A02")).size(), 3);

    // The empty party leaves the table with its bill: no open bill is left behind.
    tableservice::clearSharedParty(db(), parties[1], host);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B006'")), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE BNo = 'B006'")), 0);
    // Both remaining cells carry the host's code, which leaves the parties with B002 and B007.
    QCOMPARE(codes(loadSharedCells(db(), QStringLiteral("A02"))), QStringList({"A02", "A02"}));
    QCOMPARE(loadRoomCells(db(), BoardFilter::byState(2)).first().BNo, QStringLiteral("B002"));

    // The host table cannot be cleared while parties sit at it.
    QCOMPARE(clearStep(db(), host), ClearStep::SharedPartiesOpen);
    QVERIFY_THROWS_EXCEPTION(core::UserError, clearTable(db(), host));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B002'")), 1);
}

// Cancelling has to touch two rows: the table returns to state 1, and the C_Order row found
// through the cell's BNo goes from status 1 to 3.
void TstBoard::cancelsReservation()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    db().exec(QStringLiteral("INSERT INTO C_Order (Aut_ID, Status, isFinish) VALUES (7, 1, 0)"));
    const TRoomStatus cell = loadRoomCells(db(), BoardFilter::byState(3)).first();
    tableservice::cancelReservation(db(), cell);
    QCOMPARE(count(db(), QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'V02'")), 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = 7")), 3);
}

// ---------------------------------------------------------------- pickers and routines

void TstBoard::hostileSearches_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    const struct { const char* name; const char* typed; QStringList found; } cases[] = {
        {"percent is a letter", "%", {"C03"}},
        {"underscore is a letter", "_", {"C04"}},
        {"the escape mark is a letter", "!", {"C05"}},
        {"quotes and statements are text", "'; DELETE FROM B_Client; --", {}},
        {"letter case aside", "abc", {"C01"}},
        {"plain contains", "王", {"C02", "C06"}},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& c : cases)
            row(c.name) << QString::fromUtf8(c.typed) << c.found;
    });
}

// Searches by name alone and compares the codes in order, so the sorting of the result is covered
// too.
void TstBoard::hostileSearches()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const struct { const char* id; const char* name; int type; } clients[] = {
        {"C01", "ABC公司", 1}, {"C02", "王先生", 1}, {"C03", "100%满意", 1}, {"C04", "a_b", 1},
        {"C05", "惊喜!", 1},   {"C06", "老王", 1},   {"C07", "王会员", 3},
    };
    for (const auto& c : clients)
        db().exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES (:i, :n, :t)"),
                  {{":i", QString::fromLatin1(c.id)}, {":n", QString::fromUtf8(c.name)}, {":t", c.type}});
    ClientSearch s;
    s.name = typed;
    QStringList got;
    for (const core::Row& r : searchClients(db(), ClientPage::Regular, s))
        got << r.text(QStringLiteral("C_ID"));
    QCOMPARE(got, found);
    // All seven clients are still there, so the typed DELETE was handled as text.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM B_Client")), 7);
    // The members' page keeps to members.
    ClientSearch member;
    member.name = QStringLiteral("王");
    QCOMPARE(searchClients(db(), ClientPage::Members, member).size(), 1);
}

// Covers the small shared routines one after another: the bill log, the table card check, shift
// times and the shift menu.
void TstBoard::routines()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // With this option off the log row is still expected, and its Log1 reads as empty.
    m_env->pub().option.isLog = false;
    WriteBillLog(db(), QStringLiteral("管理员"), QStringLiteral("A01"), QStringLiteral("B9"), QStringLiteral("转台"),
                 QStringLiteral("A01 到 A02"));
    const auto log = db().one(QStringLiteral("SELECT R_ID, sType, Operator, Log, Log1, LDate FROM S_Log WHERE BNo = 'B9'"));
    QVERIFY(log);
    QCOMPARE(log->text(QStringLiteral("sType")), QStringLiteral("转台"));
    QCOMPARE(log->text(QStringLiteral("Operator")), QStringLiteral("管理员"));
    QCOMPARE(log->text(QStringLiteral("Log1")), QString());
    QVERIFY(log->dateTime(QStringLiteral("LDate")).isValid());

    addBill(db(), QStringLiteral("B1"), QStringLiteral("A01"));
    QVERIFY(tableservice::TableCardExists(db(), QStringLiteral("B1")));
    QVERIFY(!tableservice::TableCardExists(db(), QStringLiteral("K1")));
    m_env->prompter().clear();
    // This overload takes no connection and also tells the operator. The prompter was cleared just
    // before, so its message must be the only one.
    QVERIFY(tableservice::TableCardExists(QStringLiteral("B1")));
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("台卡号已被使用")});

    // Only the times of a shift are used; the results below come back as plain time texts without
    // the date.
    const qint64 lunch = db().insert(QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, OrderDate) "
                                                    "VALUES ('中班', :b, :e, :o) RETURNING Aut_ID"),
                                     {{":b", QDateTime(QDate(1899, 12, 30), QTime(11, 0))},
                                      {":e", QDateTime(QDate(1899, 12, 30), QTime(14, 30))},
                                      {":o", QDateTime(QDate(1899, 12, 30), QTime(13, 0))}});
    // The letters are markers: an unknown key must return false and leave all three strings as
    // they were.
    QString b = QStringLiteral("x"), e = QStringLiteral("y"), o = QStringLiteral("z");
    QVERIFY(!GetShiftTimes(db(), lunch + 100, b, e, o));
    QCOMPARE(QStringList({b, e, o}), QStringList({"x", "y", "z"}));
    QVERIFY(GetShiftTimes(db(), lunch, b, e, o));
    QCOMPARE(QStringList({b, e, o}), QStringList({"11:00:00", "14:30:00", "13:00:00"}));

    // The menu gets one entry per stored shift and hands that shift's key to the callback. The
    // callback refers to picked, so both must live as long as the menu is triggered.
    QMenu menu;
    qint64 picked = 0;
    FillShiftMenu(&menu, [&](qint64 key) { picked = key; });
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("中班"));
    menu.actions().first()->trigger();
    QCOMPARE(picked, lunch);
}

// Puts bills on the edges of a day: 00:00 and 23:59:30 belong to it, and 00:00 of the next day
// does not.
void TstBoard::billList()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const QDate day(2024, 5, 1);
    addBill(db(), QStringLiteral("B1"), QStringLiteral("A01"), false, QDateTime(day, QTime(0, 0)));
    addBill(db(), QStringLiteral("B2"), QStringLiteral("A02"), true, QDateTime(day, QTime(12, 0)), QStringLiteral("Wang"));
    addBill(db(), QStringLiteral("B3"), QStringLiteral("A03"), false, QDateTime(day, QTime(23, 59, 30)));
    addBill(db(), QStringLiteral("B4"), QStringLiteral("A04"), false, QDateTime(day.addDays(1), QTime(0, 0)));

    const MealPeriod whole = *boardMealPeriod(QStringLiteral("整天"));
    const core::Rows rows = tableservice::LoadBillList(db(), day, whole.begin, whole.end);
    QStringList got;
    for (const core::Row& r : rows)
        got << r.text(QStringLiteral("BNo"));
    QCOMPARE(got, QStringList({"B1", "B2", "B3"}));
    const MealPeriod lunch = *boardMealPeriod(QStringLiteral("中餐"));
    // The lunch period keeps only B2 at 12:00; the other two bills of the day lie at its far ends.
    QCOMPARE(tableservice::LoadBillList(db(), day, lunch.begin, lunch.end).size(), 1);
    // Filtering and searching work on the rows already loaded, so they need no database. The
    // search ignores letter case and returns a row index, or -1 when no client matches.
    QCOMPARE(filterBillList(rows, BillListFilter::Finished).size(), 1);
    QCOMPARE(filterBillList(rows, BillListFilter::Open).size(), 2);
    QCOMPARE(findBillByClient(rows, QStringLiteral("wANG")), 1);
    QCOMPARE(findBillByClient(rows, QStringLiteral("Li")), -1);
    QCOMPARE(dayChoice(QStringLiteral("前天"), day), day.addDays(-2));
    QCOMPARE(dayChoice(QStringLiteral("昨天"), day), day.addDays(-1));
    QCOMPARE(dayChoice(QStringLiteral("今天"), day), day);
}

// A full floor of 300 tables goes through loading, legend, layout, scrolling and painting.
void TstBoard::floorOf300()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    const qint64 hall = addType(db(), QStringLiteral("01"), QStringLiteral("大厅"));
    {
        // One transaction holds all 300 inserts, and it is committed before the cells are read.
        core::Transaction tx(db());
        // Numbers are padded to three digits so that text order equals number order and T299 comes
        // last. The state runs from 1 to 8 in turn, and tables in state 1 get no bill.
        for (int i = 0; i < 300; ++i)
            addTable(db(), QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), hall, 1 + i % 8,
                     i % 8 == 0 ? QString() : QStringLiteral("B%1").arg(i));
        tx.commit();
    }
    const QList<TRoomStatus> cells = loadRoomCells(db());
    QCOMPARE(cells.size(), 300);
    QCOMPARE(cells.last().R_ID, QStringLiteral("T299"));
    // 38 tables in each of states 1 to 4, 37 in 5 to 8.
    const auto shares = LegendShares(cells);
    QCOMPARE(shares[0], QStringLiteral("13%"));
    QCOMPARE(shares[7], QStringLiteral("12%"));

    TRoomBoard board;
    // Leaves room for ten cells of 70 pixels after the frame and 20 pixels to spare, which the
    // check for at least ten columns depends on.
    board.resize(700 + board.frameWidth() * 2 + 20, 400);
    board.show();
    QApplication::processEvents();
    RoomCellStyle style;
    style.cellWidth = 70;
    style.cellHeight = 60;
    board.setCellStyle(style);
    // setCells reports whether anything differs from the cells it holds.
    QVERIFY(board.setCells(cells));
    QVERIFY(!board.setCells(cells));   // nothing changed, nothing to repaint
    QVERIFY(board.columnCount() >= 10);
    // Rows are rounded up: 10 columns give 30 full rows, 11 columns give 27 full rows and one more
    // for the remaining 3 tables.
    QCOMPARE(board.rowCount(), 300 / board.columnCount() + (300 % board.columnCount() ? 1 : 0));
    // Selecting must scroll the last cell into view. cellRect is in viewport coordinates, so its
    // bottom can be compared with the viewport's height.
    board.setSelectedIndex(299);
    QVERIFY(board.cellRect(299).bottom() <= board.viewport()->height());
    QCOMPARE(board.indexAt(board.cellRect(299).center()), 299);
    // repaint runs the paint code at once, where update would only schedule it.
    board.viewport()->repaint();
}

// Checks that the blank places behind the last table are no cells: indexes 13 and 14 have
// rectangles, but a point inside them maps to -1.
void TstBoard::cellGeometry()
{
    // 13 tables with room for 5 columns: 3 rows, the last with 2 cells and 3 blank places.
    TRoomBoard board;
    // Without frame and scroll bar the whole width belongs to the cells: 5 * 70 + 30 is 380
    // pixels, enough for five cells of 70 and too little for a sixth.
    board.setFrameShape(QFrame::NoFrame);
    board.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    board.resize(5 * 70 + 30, 400);
    board.show();
    QApplication::processEvents();
    QList<TRoomStatus> cells;
    for (int i = 0; i < 13; ++i)
        cells.append({QStringLiteral("%1").arg(i + 1), {}, {}, 1});
    board.setCells(cells);
    QCOMPARE(board.columnCount(), 5);
    QCOMPARE(board.rowCount(), 3);
    QCOMPARE(board.indexAt(board.cellRect(11).center()), 11);
    QCOMPARE(board.indexAt(board.cellRect(12).center()), 12);
    QCOMPARE(board.indexAt(board.cellRect(13).center()), -1);
    QCOMPARE(board.indexAt(board.cellRect(14).center()), -1);

    QSignalSpy pressed(&board, &TRoomBoard::cellPressed);
    // A cell is selected first so that the click on a blank place visibly takes the selection
    // away.
    board.setSelectedIndex(3);
    QTest::mouseClick(board.viewport(), Qt::LeftButton, {}, board.cellRect(14).center());
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.first().first().toInt(), -1);
    QCOMPARE(board.selectedIndex(), -1);
}

// ---------------------------------------------------------------- the screen

void TstBoard::screenClickAndPopup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) VALUES "
                             "('A03', 'A03-A', 'B003', 'B003', 'B003', 4, 0), ('A03', 'A03-B', 'B008', 'B003', 'K8', 2, 0)"));
    auto board = showBoard(4095);
    QCOMPARE(board->grdRoom->count(), 6);
    QCOMPARE(board->legendPanel(1)->share(), QStringLiteral("33%"));
    // One tab for all tables and one for each of the two seeded types.
    QCOMPARE(board->tabType->count(), 3);

    // A click on the ordered table shows its bill and lines, and its shared parties.
    QTest::mouseClick(board->grdRoom->viewport(), Qt::LeftButton, {}, board->grdRoom->cellRect(2).center());
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A03"));
    QVERIFY(board->lblRoomInfo->text().contains(QStringLiteral("大厅")));
    QVERIFY(board->lblBillInfo->text().contains(QStringLiteral("B003")));
    QCOMPARE(board->grdDetail->model()->rowCount(), 1);
    QVERIFY(board->gbShared->isVisible());
    QCOMPARE(board->grdShared->count(), 2);

    // Its popup carries the items of an ordered table.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, board->grdRoom->cellRect(2).center(),
                                board->grdRoom->viewport()->mapToGlobal(board->grdRoom->cellRect(2).center()));
    QApplication::sendEvent(board->grdRoom->viewport(), &menuEvent);
    QApplication::processEvents();
    // The menu is still open after sendEvent has returned, so the board must show it without
    // blocking.
    QVERIFY(board->pmRoom->isVisible());
    QVERIFY(board->pmNotify->isVisible() && board->pmGath->isVisible() && board->pmOrder->isVisible());
    QVERIFY(!board->pmOpen->isVisible() && !board->pmClear->isVisible() && !board->pmCancel->isVisible());
    board->pmRoom->close();

    // A free table: only 开台; its bill panel is empty and the shared box hides.
    QTest::mouseClick(board->grdRoom->viewport(), Qt::LeftButton, {}, board->grdRoom->cellRect(0).center());
    // No menu is opened here: the items already follow the selected cell, so their visibility can
    // be read right after the click.
    QVERIFY(board->pmOpen->isVisible() && !board->pmOrder->isVisible());
    QVERIFY(!board->gbShared->isVisible());
    QCOMPARE(board->grdDetail->model()->rowCount(), 0);

    // Filters: a legend panel, a type tab, and "全部" again.
    board->legendPanel(1)->clicked(1);
    QCOMPARE(codes(board->grdRoom->cells()), QStringList({"A01", "A04"}));
    // The tab replaces the legend's filter and does not narrow it: V01 and V02 are in states 6 and
    // 3, yet both show.
    board->tabType->setCurrentIndex(2);
    QCOMPARE(codes(board->grdRoom->cells()), QStringList({"V01", "V02"}));
    board->legendPanel(8)->clicked(8);
    QCOMPARE(board->grdRoom->count(), 0);
    QCOMPARE(board->legendPanel(1)->share(), QStringLiteral("33%"));   // the legend keeps its values
    board->tabType->setCurrentIndex(0);
    QCOMPARE(board->grdRoom->count(), 6);

    // Another station changes a table: the board follows the notifier.
    core::SetRoomStatus(db(), QStringLiteral("A04"), core::KindState, core::RoomOpened, QStringLiteral("B010"),
                        {1, QString(), false});
    core::BoardNotifier::instance().flush();
    QApplication::processEvents();
    QCOMPARE(board->grdRoom->cells().at(3).iType, 2);
}

// The filter matters because a change at another table is visible in the cells on the whole floor,
// but only in the legend when ordered tables alone are shown.
void TstBoard::screenFollowsAnotherStationWithinOneTick_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("filter");   // 0 the whole floor, else the state the legend shows
    for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        QTest::newRow(qPrintable(testsupport::engineRowName(e, QStringLiteral("whole floor")))) << e << 0;
        QTest::newRow(qPrintable(testsupport::engineRowName(e, QStringLiteral("ordered tables")))) << e << 4;
    }
}

// One timer tick shows what another station changed, in the cells, the legend and the
// chosen table's panes; and paints only what changed.
void TstBoard::screenFollowsAnotherStationWithinOneTick()
{
    QFETCH(QString, engine);
    QFETCH(int, filter);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) "
                             "VALUES ('A03', 'A03-B', 'B008', 'B003', 'K8', 2, 0)"));
    auto board = showBoard(4095);
    if (filter)
        QTest::mouseClick(board->legendPanel(filter), Qt::LeftButton);
    // Under the filter for state 4, A03 is the only cell and has index 0; on the whole floor it
    // has index 2.
    const int a03 = filter ? 0 : 2;
    QTest::mouseClick(board->grdRoom->viewport(), Qt::LeftButton, {}, board->grdRoom->cellRect(a03).center());
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A03"));
    QCOMPARE(board->grdDetail->model()->rowCount(), 1);
    QCOMPARE(board->grdShared->count(), 1);

    testsupport::PaintRecorder paints{board->grdRoom->viewport(), board->grdShared->viewport(),
                                      board->grdDetail->view()->viewport()};
    // Lets outstanding paints finish first, so that what is recorded afterwards comes from the
    // tick alone. A tick without changes must paint nothing.
    paints.settle();
    board->Timer1Timer();
    paints.flush();
    QVERIFY(paints.paintedNothing());

    // Another station opens a free table: on the whole floor its cell alone is painted
    // again; a board showing other tables paints none, and its legend follows. The screen
    // around them is not painted again for the legend's new shares.
    testsupport::PaintRecorder screen{board.get()};
    screen.settle();
    auto other = m_env->catalog().openAnother();
    // Either table is free beforehand, so the legend comes out the same: one of six free is 17%,
    // and two of six opened are 33%. A04 is on the unfiltered board, while A01 is hidden by the
    // filter.
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'B010' WHERE R_ID = :r"),
                {{":r", filter ? QStringLiteral("A01") : QStringLiteral("A04")}});
    board->Timer1Timer();
    paints.flush();
    QCOMPARE(board->legendPanel(1)->share(), QStringLiteral("17%"));
    QCOMPARE(board->legendPanel(2)->share(), QStringLiteral("33%"));
    // The panel's text is its share above its caption. Panel 2 is entry 1 of the array, which
    // starts at 0.
    QCOMPARE(board->legendPanel(2)->text(),
             QStringLiteral("33%\n") + QString::fromUtf8(tableservice::legendPanels()[1].caption));
    QVERIFY(screen.paintedNothing());
    if (filter) {
        QVERIFY(paints.paintedNothing());
    } else {
        QCOMPARE(board->grdRoom->cell(3)->iType, 2);
        // The painted region must equal the rectangle of A04's cell exactly, so repainting a
        // neighbour would fail the test as well.
        QCOMPARE(paints.painted(board->grdRoom->viewport()), QRegion(board->grdRoom->cellRect(3)));
        QVERIFY(paints.painted(board->grdShared->viewport()).isEmpty());
        QVERIFY(paints.painted(board->grdDetail->view()->viewport()).isEmpty());
    }

    // It orders at the chosen table and a second party sits down there.
    const qint64 b3 = other->scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = 'B003'")).toLongLong();
    // Adds one line and one party to the chosen table, which had one of each, so both panes must
    // show two.
    addLine(*other, b3);
    other->exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) "
                               "VALUES ('A03', 'A03-C', 'B009', 'B003', 'K9', 2, 0)"));
    board->Timer1Timer();
    QCOMPARE(board->selectedCell()->R_ID, QStringLiteral("A03"));
    QCOMPARE(board->grdDetail->model()->rowCount(), 2);
    QCOMPARE(board->grdShared->count(), 2);
    QVERIFY(board->gbShared->isVisible());

    // The chosen table's cell comes to name another bill: the same tick shows that bill.
    addLine(*other, addBill(*other, QStringLiteral("B011"), QStringLiteral("A03")));
    other->exec(QStringLiteral("UPDATE B_CRoom SET BNo = 'B011' WHERE R_ID = 'A03'"));
    board->Timer1Timer();
    QCOMPARE(board->selectedCell()->BNo, QStringLiteral("B011"));
    QCOMPARE(board->grdDetail->model()->rowCount(), 1);
}

void TstBoard::screenOpensFreeTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("opening");   // whether the opening saves
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("opened") << true;
        row("opening cancelled") << false;
    });
}

// g_action plays the opening screen. It runs while the double-click is being handled and uses
// local variables, so it has to be set before that.
void TstBoard::screenOpensFreeTable()
{
    QFETCH(QString, engine);
    QFETCH(bool, opening);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    g_action = [&](const TableVisit& v) -> QString {
        // An empty answer means a cancelled opening: no bill exists and the table must stay free.
        if (!opening)
            return {};
        // Does what a saved opening does, storing the bill and then marking the table with it, so
        // the board can go on to that bill and reload the cell.
        addBill(db(), QStringLiteral("B020"), v.R_ID);
        core::SetRoomStatus(db(), v.R_ID, core::KindState, core::RoomOpened, QStringLiteral("B020"),
                            {1, QString(), false});
        return QStringLiteral("B020");
    };
    auto board = showBoard(4095);
    const QPoint at = board->grdRoom->cellRect(0).center();
    QTest::mouseClick(board->grdRoom->viewport(), Qt::LeftButton, {}, at);
    // The single click before it selects the table, and the double-click then acts on the
    // selection.
    QTest::mouseDClick(board->grdRoom->viewport(), Qt::LeftButton, {}, at);
    if (opening) {
        // Straight on from the opening to the new bill.
        QCOMPARE(openedTags(), QList<int>({kTagOpenTable, kTagTableBill}));
        QCOMPARE(g_opened[1].visit.BNo, QStringLiteral("B020"));
        QVERIFY(!g_opened[1].visit.subBill);
        QCOMPARE(board->grdRoom->cells().at(0).iType, 2);
    } else {
        // Without a bill the board must stop after the opening screen and leave the cell in state
        // 1.
        QCOMPARE(openedTags(), QList<int>({kTagOpenTable}));
        QCOMPARE(board->grdRoom->cells().at(0).iType, 1);
    }
    QCOMPARE(g_opened[0].visit.mode, 0);
    QVERIFY(!g_opened[0].visit.shared);

    // A reserved table opens as the arrival of its reservation.
    g_opened.clear();
    g_action = nullptr;
    // Cell 5 is V02, the reserved table. It opens with mode 3 and hands over the reservation's key
    // "7" as BNo, where a free table used mode 0.
    board->selectCell(5);
    board->sbtOpenClick();
    QCOMPARE(openedTags(), QList<int>({kTagOpenTable}));
    QCOMPARE(g_opened[0].visit.mode, 3);
    QCOMPARE(g_opened[0].visit.BNo, QStringLiteral("7"));
}

// Each row names a command, the cell it acts on, the rights bit it needs and the screen expected
// first. The cell value -2 stands for the second shared party of A03, and a bit of 0 means that
// the mask plays no part.
void TstBoard::screenCommandRights_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("cell");       // index on the seeded floor; -1: the bill list
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("tag");        // what opens with the right
    const struct { const char* command; int cell; int bit; int tag; } cases[] = {
        {"sbtOpen", 2, 4, kTagTableBill},
        {"pmOpen", 0, 4, kTagOpenTable},
        {"sbtNotify", 2, 4, kTagNotifyKitchen},
        {"sbtFollow", 2, 4, kTagFollowUp},
        {"sbtGath", 2, 8, kTagCheckout},
        {"pmOrder", 2, 0, kTagOrderDishes},
        {"grdBill", -1, 8, kTagCheckout},
        {"sharedDblClick", -2, 4, kTagTableBill},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& c : cases)
            row(c.command) << QString::fromLatin1(c.command) << c.cell << c.bit << c.tag;
    });
}

// Runs each command twice, first without its bit and then with it, so a refusal is known to come
// from that bit and not from the table's state.
void TstBoard::screenCommandRights()
{
    QFETCH(QString, engine);
    QFETCH(QString, command);
    QFETCH(int, cell);
    QFETCH(int, bit);
    QFETCH(int, tag);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // Dated now, so it is on today's bill list. The seeded bills are from 2024, which makes this
    // one the first row there.
    addBill(db(), QStringLiteral("B030"), QStringLiteral("A03"), false, QDateTime::currentDateTime());
    db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) VALUES "
                             "('A03', 'A03-A', 'B003', 'B003', 'B003', 4, 0), ('A03', 'A03-B', 'B030', 'B003', 'K8', 4, 0)"));
    const int full = 4095;
    for (const bool granted : {false, true}) {
        g_opened.clear();
        m_env->prompter().clear();
        // Only the tested bit is removed: for 4 the mask is 4091, for 8 it is 4087. With a bit of
        // 0 both rounds use the full mask.
        auto board = showBoard(bit == 0 || granted ? full : full & ~bit);
        // Reaches the command the way the operator would: through the bill list, by a double-click
        // on a shared party, or on a selected table.
        auto run = [&] {
            if (cell == -1) {
                board->pcMain->setCurrentWidget(board->tsBill);
                board->grdBill->view()->setCurrentIndex(board->grdBill->model()->index(0, 0));
                board->grdBillActivated(0);
                return;
            }
            if (cell == -2) {
                board->selectCell(2);
                const QPoint at = board->grdShared->cellRect(1).center();
                QTest::mouseClick(board->grdShared->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(board->grdShared->viewport(), Qt::LeftButton, {}, at);
                return;
            }
            board->selectCell(cell);
            // Names starting with "pm" are menu actions and are triggered; the others are buttons
            // and are pressed.
            if (command.startsWith(QLatin1String("pm")))
                board->findChild<QAction*>(command)->trigger();
            else
                testsupport::press(board.get(), command);
        };
        run();
        // A refusal is one message and no screen at all. The loop then goes on to the round with
        // the right granted.
        if (!granted && bit != 0) {
            QVERIFY2(g_opened.isEmpty(), "a refused command opened a screen");
            QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("你没有操作此功能的权限！")});
            continue;
        }
        QVERIFY(m_env->prompter().texts().isEmpty());
        QVERIFY(!g_opened.isEmpty());
        // Only the first screen is compared, as a command may go on to another one.
        QCOMPARE(g_opened.first().tag, tag);
        if (cell == -2) {
            QCOMPARE(g_opened.first().visit.BNo, QStringLiteral("B030"));
            QVERIFY(g_opened.first().visit.subBill);
        } else if (cell == -1) {
            QCOMPARE(g_opened.first().visit.BNo, QStringLiteral("B030"));
        }
        // Ordering dishes works by the bill's key, so the visit must carry one besides the number.
        if (tag == kTagOrderDishes)
            QVERIFY(g_opened.first().visit.billKey > 0);
    }
    // Opening a table without the opening's own right: message 1064 and nothing opens.
    if (command == QLatin1String("pmOpen")) {
        g_opened.clear();
        m_env->prompter().clear();
        db().exec(QStringLiteral("INSERT INTO B_User (U_ID, UserID, UName, RType) VALUES (2, 'zs', '张三', 2)"));
        // The operator is switched before the board is created and the command is run.
        m_env->pub().currentOperator = {QStringLiteral("2"), QStringLiteral("zs"), QStringLiteral("张三"), 2, 0};
        // A function under rights control for which the operator has no row gives no rights.
        db().exec(QStringLiteral("INSERT INTO B_Model (BID, BMName, Tag, isRight, iType) VALUES (31021, '开台信息', :t, 1, 0)"),
                  {{":t", kTagOpenTable}});
        auto board = showBoard(full);
        board->selectCell(0);
        board->pmOpen->trigger();
        QVERIFY(g_opened.isEmpty());
        QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("你没有操作此功能的权限！")});
    }
}

// Clears tables and cancels a reservation through the popup's actions, reading the result back
// from the board's own cells each time.
void TstBoard::screenClearsTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    auto board = showBoard(4095);
    // Declined: nothing changes.
    m_env->prompter().queueConfirm(false);
    // Cell 1 is A02, whose bill has no lines, so the board asks before clearing.
    board->selectCell(1);
    board->pmClear->trigger();
    QCOMPARE(m_env->prompter().questions, QStringList{QStringLiteral("是否清台？")});
    QCOMPARE(board->grdRoom->cells().at(1).iType, 2);
    // Confirmed: the empty bill goes and the table is free.
    m_env->prompter().queueConfirm(true);
    // Triggered without selecting again: the cell stays selected after a declined question.
    board->pmClear->trigger();
    QCOMPARE(board->grdRoom->cells().at(1).iType, 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B002'")), 0);
    // A checked-out table is cleared at once, its paid bill kept.
    m_env->prompter().clear();
    board->selectCell(4);
    board->pmClear->trigger();
    // V01 is in state 6, which needs no question. The prompter was cleared above, so an empty list
    // proves that.
    QVERIFY(m_env->prompter().questions.isEmpty());
    QCOMPARE(board->grdRoom->cells().at(4).iType, 1);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B101'")), 1);
    // A reservation cancelled from its popup.
    board->selectCell(5);
    // Cell 5 is V02, reserved in state 3, which must return to state 1.
    board->pmCancel->trigger();
    QCOMPARE(board->grdRoom->cells().at(5).iType, 1);
}

// Two of the bills are from today, one open at 08:00 and one paid at 12:00, and a third is from
// yesterday. The seeded bills are older and show up in none of these lists.
void TstBoard::screenBillListAndFilters()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    const QDate today = QDate::currentDate();
    addBill(db(), QStringLiteral("B040"), QStringLiteral("A01"), false, QDateTime(today, QTime(8, 0)), QStringLiteral("Li"));
    addBill(db(), QStringLiteral("B041"), QStringLiteral("A02"), true, QDateTime(today, QTime(12, 0)),
            QStringLiteral("Wang"));
    addBill(db(), QStringLiteral("B042"), QStringLiteral("A04"), true, QDateTime(today.addDays(-1), QTime(12, 0)));
    auto board = showBoard(4095);
    board->pcMain->setCurrentWidget(board->tsBill);
    // Going to the page is enough to load today's bills; no refresh is pressed.
    QCOMPARE(board->grdBill->model()->rowCount(), 2);
    board->rbOpen->setChecked(true);
    // The radio button filters the list at once, without a reload, and leaves only the open B040.
    QCOMPARE(board->grdBill->model()->rowCount(), 1);
    board->rbAll->setChecked(true);
    // Choosing a meal period only sets the two times. The list follows when refresh is pressed,
    // and 08:00 then falls out.
    board->mealPeriodClick(QStringLiteral("中餐"));
    QCOMPARE(board->tmBegin->time(), QTime(11, 0));
    testsupport::press(board.get(), QStringLiteral("sbtRefresh"));
    QCOMPARE(board->grdBill->model()->rowCount(), 1);
    board->mealPeriodClick(QStringLiteral("整天"));
    QCOMPARE(board->tmEnd->time(), QTime(23, 59, 59));
    // The day buttons work the same way: they set the date, and refresh loads the bills of that
    // day.
    testsupport::press(board.get(), QStringLiteral("sbtYesterday"));
    QCOMPARE(board->dtDate->date(), today.addDays(-1));
    testsupport::press(board.get(), QStringLiteral("sbtRefresh"));
    QCOMPARE(board->grdBill->model()->rowCount(), 1);
    testsupport::press(board.get(), QStringLiteral("sbtToday"));
    testsupport::press(board.get(), QStringLiteral("sbtRefresh"));
    QCOMPARE(board->grdBill->model()->rowCount(), 2);

    // "定位客人" through the input box.
    testsupport::whenModal([](QDialog* d) {
        auto* box = qobject_cast<core::TFrmBaseInput*>(d);
        QVERIFY(box);
        box->box()->setText(QStringLiteral("wang"));
        box->btnOKClick();
    });
    testsupport::press(board.get(), QStringLiteral("sbtFindClient"));
    // "wang" finds "Wang" whatever the letter case. B041 is the second bill of the day, so its row
    // is 1.
    QCOMPARE(board->grdBill->currentRow(), 1);
}

// Checks the right for printing first and then what a permitted print hands over.
void TstBoard::screenPrints()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    seedFloor();
    // Replaces the entries stored for this tag, so that exactly one report is registered and it is
    // the default.
    db().exec(QStringLiteral("DELETE FROM B_MPrint WHERE Tag = 3102"));
    db().exec(QStringLiteral("INSERT INTO B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) "
                             "VALUES (3102, '3102.rmf', '房台状态', 1, 1)"));
    const QString folder = m_env->catalog().programDir() + QStringLiteral("/rep/3102");
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a file left in the folder would make the copy fail.
    QFile::remove(folder + QStringLiteral("/3102.rmf"));
    QVERIFY(QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/rep/3102/3102.rmf"),
                        folder + QStringLiteral("/3102.rmf")));
    int printed = 0;
    // Replaces the print service with a counter, so no printer is needed and each printed document
    // is counted.
    core::services().printDocument = [&](const core::DisplayDocument&, const QString&) { ++printed; };
    // 4095 & ~32 is 4063. Print and preview share that bit, so both are refused with one message
    // each and the counter stays at 0.
    auto refused = showBoard(4095 & ~32);
    refused->pmPrintItem->trigger();
    refused->pmPreviewItem->trigger();
    QCOMPARE(printed, 0);
    QCOMPARE(m_env->prompter().texts().size(), 2);
    // The first board is destroyed before the second is made, so the commands below meet a single
    // board.
    refused.reset();

    auto board = showBoard(4095);
    board->pmPrintItem->trigger();
    QCOMPARE(printed, 1);
    const core::PrintData data = board->printData();
    // The report's dataset holds one row for each of the six seeded tables.
    QCOMPARE(data.dataset(QStringLiteral("RMDSQuery"))->rowCount(), 6);
}

// Supplies main with a QApplication, which the widgets need. The include after it brings in the
// meta-object code of the test class, as that class is defined in a .cpp file.
QTEST_MAIN(TstBoard)
#include "tst_board.moc"
