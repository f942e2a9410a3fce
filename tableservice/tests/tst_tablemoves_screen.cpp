/*
 * Drives the dialogs for moving a whole bill or single lines to another table by clicking real
 * widgets, then checks the table, bill and line rows in the database. A test calls begin() to
 * build a fresh environment and table types, seeds rows with the add helpers, and registers a
 * handler with whenModal before runMoveScreen opens the dialog. The handler presses the buttons,
 * and the checks after it compare the returned table number, the prompted messages and the stored
 * rows. cleanup() drops the environment, so db() is usable only between begin() and that point.
 */
#include "core/logic/Prompter.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseChangeRoom.h"
#include "tableservice/screens/UBaseLinkRoom.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace tableservice;
using core::Db;
using testsupport::TestCatalog;
using testsupport::press;
using testsupport::whenModal;

namespace {

// Without bno the table carries no bill number, which tableAt() shows as nothing after the colon.
void addTable(Db& db, const QString& rid, qint64 type, int state, const QString& bno = QString())
{
    // The name is built from the number, so table 7 is called 台7; the check on the remark field
    // relies on that.
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo) VALUES (:r, :n, :t, :s, :b)"),
            {{":r", rid}, {":n", QStringLiteral("台") + rid}, {":t", type}, {":s", state}, {":b", QString(bno)}});
}

// Inserts an open bill (isFinish 0) and returns its Aut_ID, the key addLine() needs. The table row
// is not touched, so the caller must give addTable() the same bill number.
qint64 addBill(Db& db, const QString& bno, const QString& rid)
{
    return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, isFinish) "
                                    "VALUES (:b, :r, :r, :d, 0) RETURNING Aut_ID"),
                     {{":b", bno}, {":r", rid}, {":d", QDateTime(QDate(2024, 5, 1), QTime(18, 0))}});
}

// Total is stored as 0 whatever the amount, so these rows suit checks on where a line belongs, not
// on sums.
qint64 addLine(Db& db, qint64 bill, const QString& cid, const QString& amount)
{
    return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, SPrice, Amount, disCount, Total) "
                                    "VALUES (:k, :c, :n, 10, :a, 1, 0) RETURNING Aut_ID"),
                     {{":k", bill}, {":c", cid}, {":n", QStringLiteral("菜") + cid}, {":a", amount}});
}

// Packs state and bill number into one string so a single comparison covers both: an ordered table
// with bill B3 gives "4:B3", a free one "1:". The table row must exist, since the result is
// unwrapped unchecked.
QString tableAt(Db& db, const QString& rid)
{
    const auto r = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", rid}}).value();
    return QString::number(r.integer(QStringLiteral("iType"))) + QLatin1Char(':') + r.text(QStringLiteral("BNo"));
}

void clickRow(QTableWidget* grid, int row)
{
    // The item rectangle is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the visible area. The click goes to the viewport because that is the widget
    // receiving mouse events in an item view.
    grid->scrollToItem(grid->item(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
}

// The table cannot be reached under its name, so the statement writing it fails.
void renameTable(Db& db, const QString& from, const QString& to)
{
    QSqlQuery q(db.handle());
    // Table names cannot be bound as parameters, hence the text substitution; pass only fixed
    // identifiers.
    if (!q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to)))
        QFAIL(qPrintable(q.lastError().text()));
}

} // namespace

class TstTableMovesScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Keys of the two table types, set by begin() and passed to addTable() as the type.
    qint64 m_hall = 0;
    qint64 m_rooms = 0;

    Db& db() { return m_env->db(); }
    void begin(const QString& engine);

private slots:
    void cleanup();
    void wholeBillToAFreeTable_data() { testsupport::engineRows(); }
    void wholeBillToAFreeTable();
    void databaseFailureKeepsTheDialogOpen_data() { testsupport::engineRows(); }
    void databaseFailureKeepsTheDialogOpen();
    void linesThenTheRest_data() { testsupport::engineRows(); }
    void linesThenTheRest();
};

void TstTableMovesScreen::begin(const QString& engine)
{
    // The prompter checks compare against these texts, so a changed wording here must be changed
    // in the tests too.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1057", "找不到对应的台号"},
        {"1104", "目标台号不存在或者不是空台"},
        {"1105", "转台失败"},
    });
    tableservice::registerScreens();
    m_env->pub().option.ZDTDL = true;
    // The tests count list entries exactly, so no table may exist beyond those they add
    // themselves.
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    m_hall = db().insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    m_rooms = db().insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('02', '包房') RETURNING Aut_ID"));
}

void TstTableMovesScreen::cleanup()
{
    // Runs after each test row, also after a failed one, so no data reaches the next engine.
    m_env.reset();
}

void TstTableMovesScreen::wholeBillToAFreeTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("3"), m_hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db(), QStringLiteral("4"), m_hall, core::RoomOrdered, QStringLiteral("B4"));
    addTable(db(), QStringLiteral("7"), m_hall, core::RoomFree);
    addTable(db(), QStringLiteral("8"), m_rooms, core::RoomFree);
    addBill(db(), QStringLiteral("B3"), QStringLiteral("3"));

    // A failed check inside the handler leaves only the handler. This flag, set once the cast has
    // succeeded, lets the test itself notice that the expected dialog appeared.
    bool seen = false;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseChangeRoom*>(d);
        QVERIFY(form);
        seen = true;
        auto* list = form->findChild<QListWidget*>("lstRoom");
        auto* tabs = form->findChild<QTabBar*>("tabType");
        // One tab for all types plus one for each of the two types.
        QCOMPARE(tabs->count(), 3);
        // Only the free tables 7 and 8 are offered; 3 and 4 hold bills.
        QCOMPARE(list->count(), 2);
        tabs->setCurrentIndex(2);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("8"));
        // Back to the tab with all types, where item 0 is table 7 for the click below.
        tabs->setCurrentIndex(0);

        // A table in use is refused and nothing changes; the dialog stays for another choice.
        form->findChild<QLineEdit*>("edtRoom")->setText(QStringLiteral("4"));
        // Table 4 is not in the list but can still be typed, so OK has to check the state itself.
        press(form, "btnOK");
        QVERIFY(form->isVisible());
        QCOMPARE(tableAt(db(), QStringLiteral("3")), QStringLiteral("4:B3"));

        QListWidgetItem* seven = list->item(0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(seven).center());
        QCOMPARE(form->findChild<QLineEdit*>("edtRoom")->text(), QStringLiteral("7"));
        // Picking from the list also fills the remark with the table name, which ends up in the
        // bill's Remark.
        QCOMPARE(form->findChild<QLineEdit*>("edtRemark")->text(), QStringLiteral("台7"));
        press(form, "btnOK");
    });
    // Passed in as the source table and overwritten with the target on success; a cancelled move
    // leaves it alone.
    QString table = QStringLiteral("3");
    QVERIFY(runMoveScreen(kTagMoveBill, 4095, table, QStringLiteral("B3")));
    QVERIFY(seen);
    QCOMPARE(table, QStringLiteral("7"));
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("目标台号不存在或者不是空台")});
    QCOMPARE(tableAt(db(), QStringLiteral("7")), QStringLiteral("4:B3"));
    // The source table is free again and has lost its bill number.
    QCOMPARE(tableAt(db(), QStringLiteral("3")), QStringLiteral("1:"));
    const auto bill = db().one(QStringLiteral("SELECT R_ID, Remark, MRemark FROM XFMaster WHERE BNo = 'B3'")).value();
    QCOMPARE(bill.text(QStringLiteral("Remark")), QStringLiteral("台7"));
    QCOMPARE(bill.text(QStringLiteral("MRemark")), QStringLiteral("由 [3]转台转入"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE R_ID = '7'")).toInt(), 1);

    // Closing without a choice moves nothing.
    whenModal([](QDialog* d) { press(d, "btnClose"); });
    QVERIFY(!runMoveScreen(kTagMoveBill, 4095, table, QStringLiteral("B3")));
    QCOMPARE(table, QStringLiteral("7"));
}

// With S_Log renamed away, OK fails in both dialogs. They must stay open, report the error, and
// leave table number and rows as they were.
void TstTableMovesScreen::databaseFailureKeepsTheDialogOpen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("3"), m_hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db(), QStringLiteral("4"), m_hall, core::RoomOrdered, QStringLiteral("B4"));
    addTable(db(), QStringLiteral("7"), m_hall, core::RoomFree);
    const qint64 b3 = addBill(db(), QStringLiteral("B3"), QStringLiteral("3"));
    addBill(db(), QStringLiteral("B4"), QStringLiteral("4"));
    addLine(db(), b3, QStringLiteral("01"), QStringLiteral("1"));
    renameTable(db(), QStringLiteral("S_Log"), QStringLiteral("S_Log_away"));

    bool stayed = false;
    whenModal([&](QDialog* d) {
        d->findChild<QLineEdit*>("edtRoom")->setText(QStringLiteral("7"));
        press(d, "btnOK");
        // Read inside the handler, because the dialog has ended by the time runMoveScreen returns.
        stayed = d->isVisible();
        QCOMPARE(d->findChild<QLineEdit*>("edtRoom")->text(), QStringLiteral("7"));
    });
    QString table = QStringLiteral("3");
    QVERIFY(!runMoveScreen(kTagMoveBill, 4095, table, QStringLiteral("B3")));
    QVERIFY(stayed);

    whenModal([&](QDialog* d) {
        press(d, "btnMoveAll");
        // Row 0 is table 4, the only other table in use.
        clickRow(d->findChild<QTableWidget*>("grdTarget"), 0);
        press(d, "btnOK");
        stayed = d->isVisible();
    });
    QVERIFY(!runMoveScreen(kTagMoveLines, 4095, table, QStringLiteral("B3")));
    QVERIFY(stayed);
    QCOMPARE(table, QStringLiteral("3"));
    // One message per dialog, in the order they were run.
    QCOMPARE(m_env->prompter().texts(), (QStringList{QStringLiteral("转台失败"), QStringLiteral("并入保存出错！")}));
    renameTable(db(), QStringLiteral("S_Log_away"), QStringLiteral("S_Log"));
    // Nothing written before the failure may remain: table 3 keeps B3, table 7 stays free and the
    // line stays on its bill.
    QCOMPARE(tableAt(db(), QStringLiteral("3")), QStringLiteral("4:B3"));
    QCOMPARE(tableAt(db(), QStringLiteral("7")), QStringLiteral("1:"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", b3}}).toInt(), 1);
}

void TstTableMovesScreen::linesThenTheRest()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("3"), m_hall, core::RoomOrdered, QStringLiteral("B3"));
    addTable(db(), QStringLiteral("4"), m_hall, core::RoomOrdered, QStringLiteral("B4"));
    addTable(db(), QStringLiteral("5"), m_rooms, core::RoomServed, QStringLiteral("B5"));
    addTable(db(), QStringLiteral("7"), m_hall, core::RoomFree);
    const qint64 b3 = addBill(db(), QStringLiteral("B3"), QStringLiteral("3"));
    const qint64 b4 = addBill(db(), QStringLiteral("B4"), QStringLiteral("4"));
    addBill(db(), QStringLiteral("B5"), QStringLiteral("5"));
    const qint64 l1 = addLine(db(), b3, QStringLiteral("01"), QStringLiteral("1"));
    const qint64 l2 = addLine(db(), b3, QStringLiteral("02"), QStringLiteral("2"));
    const qint64 l3 = addLine(db(), b3, QStringLiteral("03"), QStringLiteral("1"));

    // First one line to table 4; the bill stays at table 3 with the rest.
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseLinkRoom*>(d);
        QVERIFY(form);
        auto* source = form->findChild<QTableWidget*>("grdSource");
        auto* moved = form->findChild<QTableWidget*>("grdMoved");
        auto* targets = form->findChild<QTableWidget*>("grdTarget");
        QCOMPARE(form->findChild<QLabel*>("lblSource")->text(), QStringLiteral("3"));
        QCOMPARE(source->rowCount(), 3);
        // Targets are the other tables in use, 4 and 5; the source table 3 and the free table 7
        // are left out.
        QCOMPARE(targets->rowCount(), 2);
        QCOMPARE(targets->item(0, 0)->text(), QStringLiteral("4"));
        QCOMPARE(targets->item(0, 1)->text(), QStringLiteral("使用"));
        QCOMPARE(targets->item(1, 0)->text(), QStringLiteral("5"));

        press(form, "btnOK");   // nothing chosen to move: nothing happens
        QVERIFY(form->isVisible());
        source->setCurrentCell(1, 0);
        press(form, "btnMoveOne");
        QCOMPARE(source->rowCount(), 2);
        QCOMPARE(moved->rowCount(), 1);
        QCOMPARE(moved->item(0, 1)->text(), QStringLiteral("菜02"));
        press(form, "btnOK");   // no target chosen
        QVERIFY(form->isVisible());
        clickRow(targets, 0);
        QCOMPARE(form->findChild<QLabel*>("lblTarget")->text(), QStringLiteral("4"));
        press(form, "btnOK");
    });
    QString table = QStringLiteral("3");
    QVERIFY(runMoveScreen(kTagMoveLines, 4095, table, QStringLiteral("B3")));
    QCOMPARE(table, QStringLiteral("4"));
    // Only the OK without a target prompts; the earlier one with nothing to move stays silent.
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("请选择目标房台号！")});
    // The line row keeps its own key and only its parent bill changes.
    QCOMPARE(db().scalar(QStringLiteral("SELECT XFMasterAut_ID FROM XFDetail WHERE Aut_ID = :k"), {{":k", l2}}).toLongLong(), b4);
    QCOMPARE(tableAt(db(), QStringLiteral("3")), QStringLiteral("4:B3"));

    // Then everything else to table 5 (chosen through its type): the bills merge.
    m_env->prompter().clear();
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseLinkRoom*>(d);
        QVERIFY(form);
        auto* source = form->findChild<QTableWidget*>("grdSource");
        auto* moved = form->findChild<QTableWidget*>("grdMoved");
        auto* targets = form->findChild<QTableWidget*>("grdTarget");
        QCOMPARE(source->rowCount(), 2);
        press(form, "btnMoveAll");
        QCOMPARE(moved->rowCount(), 2);
        moved->setCurrentCell(0, 0);
        press(form, "btnBackOne");
        QCOMPARE(source->rowCount(), 1);
        const QPoint at = source->visualItemRect(source->item(0, 0)).center();
        // Qt's item views accept a double click only on an item that was pressed before, so a
        // single click at the same point comes first.
        QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(source->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(source->rowCount(), 0);
        QCOMPARE(moved->rowCount(), 2);
        QCOMPARE(moved->item(0, 0)->text(), QStringLiteral("01"));   // in the order they were ordered
        auto* types = form->findChild<QComboBox*>("cbxType");
        types->setCurrentIndex(types->findText(QStringLiteral("包房")));
        QCOMPARE(targets->rowCount(), 1);
        clickRow(targets, 0);
        press(form, "btnOK");
    });
    // The first move left 4 in here, so the source is set again.
    table = QStringLiteral("3");
    QVERIFY(runMoveScreen(kTagMoveLines, 4095, table, QStringLiteral("B3")));
    QCOMPARE(table, QStringLiteral("5"));
    QVERIFY2(m_env->prompter().messages.isEmpty(), qPrintable(m_env->prompter().texts().join(';')));
    // With no lines left, the source bill is marked finished with KType 1, and its table is freed.
    const auto src = db().one(QStringLiteral("SELECT isFinish, KType FROM XFMaster WHERE BNo = 'B3'")).value();
    QCOMPARE(src.integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(src.integer(QStringLiteral("KType")), 1);
    QCOMPARE(tableAt(db(), QStringLiteral("3")), QStringLiteral("1:"));
    for (qint64 l : {l1, l3})
        QCOMPARE(db().scalar(QStringLiteral("SELECT m.BNo FROM XFDetail d INNER JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                            "WHERE d.Aut_ID = :k"),
                             {{":k", l}})
                     .toString(),
                 QStringLiteral("B5"));
    // Moving lines adds no print entries, unlike the whole-bill move, which adds one under the
    // same option.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), 0);
}

// Supplies main() with a QApplication for the widgets. The moc include after it is needed because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstTableMovesScreen)

#include "tst_tablemoves_screen.moc"
