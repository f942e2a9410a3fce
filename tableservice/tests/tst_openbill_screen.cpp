/*
 * Qt Test suite that opens restaurant tables through the real dialogs and then checks the rows
 * written to the database. Each test runs once per database engine row: it calls begin() for a new
 * environment, adds its own tables, queues handlers for the modal dialogs, and makes the one
 * blocking call that opens them. A handler must be queued before the call or button press that
 * shows its dialog, because that call returns only after the dialog has closed; this is why
 * handlers nest. cleanup() then drops the environment, so no test depends on rows from another.
 */
#include "core/logic/Prompter.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseOpenBill.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "tableservice/screens/UBaseSelRoom.h"
#include "tableservice/screens/USelBillRemark.h"
#include "tableservice/screens/UBaseXFPos.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tableservice;
using core::Db;
using testsupport::TestCatalog;
using testsupport::press;
using testsupport::whenModal;

namespace {

// The one id fills both R_ID and TZContent, and the fixed MNum of 6 is the "(6)" that the chooser
// texts in the tests end with. Changing either breaks those comparisons.
void addTable(Db& db, const QString& rid, qint64 type, int state, const QString& bno = QString())
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) "
                           "VALUES (:r, :r, :t, :s, :b, 6)"),
            {{":r", rid}, {":t", type}, {":s", state}, {":b", QString(bno)}});
}

int count(Db& db, const QString& sql)
{
    return db.scalar(sql).toInt();
}

// The board goes on from a saved opening to the table's bill; this closes it when it shows.
void closeTableBillWhenShown(bool* seen, int triesLeft = 250)
{
    // The first look comes after 20 ms and up to 250 more follow, so polling lasts about 5
    // seconds. The timers fire inside the event loop of whichever dialog is open. When the tries
    // run out, the flag simply stays false. The pointer is used until then, so the caller's bool
    // must live that long.
    QTimer::singleShot(20, [seen, triesLeft] {
        if (auto* bill = qobject_cast<TFrmBaseXFPos*>(QApplication::activeModalWidget())) {
            *seen = true;
            bill->reject();
            return;
        }
        if (triesLeft > 0)
            closeTableBillWhenShown(seen, triesLeft - 1);
    });
}

} // namespace

// A QVERIFY or QCOMPARE that fails inside a dialog handler returns from that lambda only, and the
// test body carries on. Flags such as formSeen and closed are therefore checked again after the
// blocking call, which also catches a handler that never ran.
class TstOpenBillScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Key of the single table type that begin() inserts; tables refer to it through TAut_ID. It
    // holds 0 until begin() has run.
    qint64 m_hall = 0;

    // Usable only between begin() and cleanup(), since m_env is null outside that span.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);

private slots:
    void cleanup();
    // Qt Test runs a slot named like the test plus _data first, then the test once for each row it
    // added. The rows supply the "engine" column that QFETCH reads.
    void fromTheBoardToASavedBanquet_data() { testsupport::engineRows(); }
    void fromTheBoardToASavedBanquet();
    void seatsAndRefusals_data() { testsupport::engineRows(); }
    void seatsAndRefusals();
    void reservationArrives_data() { testsupport::engineRows(); }
    void reservationArrives();
    void chooserCommands_data() { testsupport::engineRows(); }
    void chooserCommands();
    void databaseFailureKeepsNothing_data() { testsupport::engineRows(); }
    void databaseFailureKeepsNothing();
    void tableTakenWhileTheFormWasOpen_data() { testsupport::engineRows(); }
    void tableTakenWhileTheFormWasOpen();
};

void TstOpenBillScreen::begin(const QString& engine)
{
    // The tests compare recorded prompts with these texts word for word, so a text changed here
    // must be changed in the expectations too.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1057", "没有此房台"},
        {"1081", "请输入正确的席数"},
        {"1095", "台卡号已被使用"},
        {"1030", "保存失败"},
    });
    tableservice::registerScreens();
    m_env->pub().option.disFAAut_ID = 1;
    m_env->pub().option.XFAut_ID = 1;
    // The chooser tests expect exact lists and counts, so tables already in the catalog have to go
    // first.
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    m_hall = db().insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
}

void TstOpenBillScreen::cleanup()
{
    // Runs after each data row, also when a check failed. Widgets local to the test are already
    // destroyed by then. If the engine was skipped before begin(), m_env is null and the reset
    // does nothing.
    m_env.reset();
}

void TstOpenBillScreen::fromTheBoardToASavedBanquet()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"), m_hall, core::RoomFree);
    addTable(db(), QStringLiteral("A02"), m_hall, core::RoomFree);
    // An occupied table, there to prove that the chooser leaves it out: the expected list further
    // down holds A02 alone.
    addTable(db(), QStringLiteral("A03"), m_hall, core::RoomOrdered, QStringLiteral("B9"));
    db().exec(QStringLiteral("INSERT INTO B_XSName (X, PY) VALUES ('王', 'W')"));

    TFrmBaseRoomPos board;
    // 4095 is binary 1111 1111 1111, so the twelve lowest bits of the mask are all set.
    board.setRightsMask(4095);
    board.resize(1000, 700);
    board.show();
    QApplication::processEvents();
    // Cell 0 has to be A01; the form's edtR_ID is compared with that code below.
    board.selectCell(0);

    QStringList chooserList;
    bool formSeen = false;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseOpenBill*>(d);
        QVERIFY(form);
        formSeen = true;
        QCOMPARE(form->windowTitle(), QStringLiteral("开台信息"));
        QCOMPARE(form->findChild<QLineEdit*>("edtR_ID")->text(), QStringLiteral("A01"));
        form->findChild<QSpinBox*>("edtMNum")->setValue(8);
        form->findChild<QLineEdit*>("edtX_ID")->setText(QStringLiteral("K8"));

        whenModal([](QDialog* picker) {
            picker->findChild<QTableWidget*>("grdName")->setCurrentCell(0, 0);
            press(picker, "btnMan");
        });
        // The press returns once the picker has closed, so the name can be read on the next line:
        // the surname 王 from the grid plus 先生 gives 王先生.
        press(form, "btnSName");
        QCOMPARE(form->findChild<QLineEdit*>("edtC_Name")->text(), QStringLiteral("王先生"));

        // The chooser lists the free tables other than this one.
        whenModal([&](QDialog* chooser) {
            auto* list = chooser->findChild<QListWidget*>("lstRoom");
            // The texts are copied out here because the list belongs to the chooser; they are
            // compared after the whole run.
            for (int i = 0; i < list->count(); ++i)
                chooserList << list->item(i)->text();
            press(chooser, "btnAuto");
            press(chooser, "btnOK");
        });
        press(form, "btnAddRoom");
        QCOMPARE(form->findChild<core::DataGrid*>("grdRoom")->model()->rowCount(), 2);

        whenModal([](QDialog* picker) {
            auto* remark = qobject_cast<TFrmSelBillRemark*>(picker);
            QVERIFY(remark);
            remark->box()->setText(QStringLiteral("靠窗"));
            remark->btnOKClick();
        });
        press(form, "btnRemark");
        press(form, "btnOK");
    });
    bool billSeen = false;
    // Started before the blocking click, because the bill opens within that same call. While the
    // opening form is still the active modal window the cast yields null and polling goes on, so
    // everything done in the form counts against the 5 seconds.
    closeTableBillWhenShown(&billSeen);
    board.sbtOpenClick();
    QVERIFY(formSeen);
    QVERIFY(billSeen);
    QCOMPARE(chooserList, QStringList{QStringLiteral("A02 (大厅)  (6)")});
    QVERIFY2(m_env->prompter().messages.isEmpty(), qPrintable(m_env->prompter().texts().join(';')));

    const auto bill = db().one(QStringLiteral("SELECT * FROM XFMaster")).value();
    const QString bno = bill.text(QStringLiteral("BNo"));
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 8);
    QCOMPARE(bill.text(QStringLiteral("X_ID")), QStringLiteral("K8"));
    QCOMPARE(bill.text(QStringLiteral("C_Name")), QStringLiteral("王先生"));
    QCOMPARE(bill.text(QStringLiteral("OpenUser")), QStringLiteral("管理员"));
    QCOMPARE(bill.text(QStringLiteral("Remark")), QStringLiteral("靠窗"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom")), 2);
    // The table the bill was opened on gets state 2, while the table joined to it gets 7 and
    // carries the same BNo.
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")).toInt(), 2);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A02'")).toInt(), 7);
    QCOMPARE(db().scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = 'A02'")).toString(), bno);
}

void TstOpenBillScreen::seatsAndRefusals()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("8"), m_hall, core::RoomFree);
    // An unfinished bill holding card K1, which the form will clash with. It also makes the
    // XFMaster count start at 1: still 1 after the refusal, 2 after the save.
    db().exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, isFinish) VALUES ('B1', '9', 'K1', 0)"));
    m_env->pub().option.ReCardNo = true;

    QString answer;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseOpenBill*>(d);
        QVERIFY(form);
        // A count of 1 is refused, 3 is taken.
        whenModal([&](QDialog* num) {
            num->findChild<QLineEdit*>("edtNum")->setText(QStringLiteral("1"));
            press(num, "btnOK");
            // The refusal leaves the number dialog open, so the second count can be typed into the
            // same one.
            QVERIFY(num->isVisible());
            num->findChild<QLineEdit*>("edtNum")->setText(QStringLiteral("3"));
            press(num, "btnOK");
        });
        press(form, "btnMultiSeat");
        auto* rooms = form->findChild<core::DataGrid*>("grdRoom");
        QCOMPARE(rooms->model()->rowCount(), 3);
        // Lets the view lay out its new rows; the click position below is taken from the rectangle
        // of the third row.
        QApplication::processEvents();
        QTest::mouseClick(rooms->view()->viewport(), Qt::LeftButton, {},
                          rooms->view()->visualRect(rooms->model()->index(2, 0)).center());
        QCOMPARE(rooms->currentRow(), 2);
        // Removes the third of three seats. The two left are the ones looked for in XFRoom at the
        // end, '8' and '8-2'.
        form->actDeleteRoom->trigger();
        QCOMPARE(rooms->model()->rowCount(), 2);
        // Another open bill's table card: refused, the form stays for a new card.
        form->findChild<QLineEdit*>("edtX_ID")->setText(QStringLiteral("K1"));
        press(form, "btnOK");
        QVERIFY(form->isVisible());
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 1);
        // With the card field empty there is nothing to clash with K1, and the same form saves.
        form->findChild<QLineEdit*>("edtX_ID")->clear();
        press(form, "btnOK");
    });
    answer = OpenTableInfo(QStringLiteral("8"), QString(), false, 0);
    QCOMPARE(m_env->prompter().texts(), (QStringList{QStringLiteral("请输入正确的席数"), QStringLiteral("台卡号已被使用")}));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE R_ID IN ('8', '8-2')")), 2);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '8'")).toInt(), 2);
    QVERIFY(answer.isEmpty());   // a table of several seats goes back to the board as it was given
}

void TstOpenBillScreen::tableTakenWhileTheFormWasOpen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"), m_hall, core::RoomFree);
    // A second connection plays the other station, so the change reaches the form's table from
    // outside its own connection.
    auto other = m_env->catalog().openAnother();
    bool closed = false;
    whenModal([&](QDialog* d) {
        other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'OTHER' WHERE R_ID = 'A01'"));
        press(d, "btnOK");
        // Unlike a refused card, a table that was taken closes the form. Visibility is read here,
        // while the dialog object is known to exist.
        closed = !d->isVisible();
    });
    const QString answer = OpenTableInfo(QStringLiteral("A01"), QString(), false, 0);
    QVERIFY(closed);
    QVERIFY(answer.isEmpty());
    QCOMPARE(m_env->prompter().messages.size(), 1);
    QVERIFY(m_env->prompter().messages[0].text.contains(QStringLiteral("其他站点")));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    // The other station's bill number must survive the refused save.
    QCOMPARE(db().scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = 'A01'")).toString(), QStringLiteral("OTHER"));
}

void TstOpenBillScreen::reservationArrives()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 order = db().insert(QStringLiteral("INSERT INTO C_Order (CName, DDate, Status, isFinish, isPayGath, DPay) "
                                                    "VALUES ('王先生', :d, 1, 0, 1, '50') RETURNING Aut_ID"),
                                     {{":d", QDateTime(QDate(2024, 5, 1), QTime(18, 0))}});
    // A reserved table carries the order's key as text in BNo, and the same text is passed to
    // OpenTableInfo.
    const QString key = QString::number(order);
    for (const char* t : {"101", "102"}) {
        addTable(db(), QString::fromLatin1(t), m_hall, core::RoomReserved, key);
        db().exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, TName, R_Name) VALUES (:k, :r, '大厅', :r)"),
                  {{":k", order}, {":r", QString::fromLatin1(t)}});
    }
    db().exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, C_ID, C_Name, SPrice, Amount) "
                             "VALUES (:k, 'C1', '鱼', '30', '1')"),
              {{":k", order}});

    // What the board hands over for a reserved table (its own reservation check would void
    // a reservation of a past day before the click).
    bool formSeen = false;
    whenModal([&](QDialog* d) {
        formSeen = true;
        QCOMPARE(d->findChild<QLineEdit*>("edtC_Name")->text(), QStringLiteral("王先生"));
        QCOMPARE(d->findChild<core::DataGrid*>("grdRoom")->model()->rowCount(), 2);
        press(d, "btnOK");
    });
    OpenTableInfo(QStringLiteral("101"), key, false, 3);
    QVERIFY(formSeen);
    QVERIFY2(m_env->prompter().messages.isEmpty(), qPrintable(m_env->prompter().texts().join(';')));
    const auto bill = db().one(QStringLiteral("SELECT Aut_ID, BNo, Pay FROM XFMaster")).value();
    // The order's DPay of 50 reappears as the bill's Pay, and its single menu row becomes the
    // single XFDetail row.
    QCOMPARE(bill.money(QStringLiteral("Pay")).toString(), QStringLiteral("50"));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")).toInt(), 4);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '102'")).toInt(), 7);
}

void TstOpenBillScreen::chooserCommands()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    for (const char* t : {"A01", "A02", "A03", "B01"})
        addTable(db(), QString::fromLatin1(t), m_hall, core::RoomFree);
    addTable(db(), QStringLiteral("A04"), m_hall, core::RoomOrdered, QStringLiteral("B4"));

    TFrmBaseSelRoom chooser(db(), QStringLiteral("A01"));
    chooser.show();
    QCOMPARE(chooser.windowTitle(), QStringLiteral("选择房台"));
    auto* list = chooser.list();
    // Four tables are free; without A01 that leaves A02, A03 and B01. Typing a lower-case "a" then
    // drops B01, leaving 2.
    QCOMPARE(list->count(), 3);   // free tables but this one
    QTest::keyClicks(chooser.findChild<QLineEdit*>("edtCode"), QStringLiteral("a"));
    QCOMPARE(list->count(), 2);
    chooser.findChild<QSpinBox*>("edtNum")->setValue(5);
    press(&chooser, "btnAuto");
    // Five are asked for but two are listed; the check is on the last of them.
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);
    press(&chooser, "btnClear");
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    chooser.setStateChoice(QStringLiteral("使用"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("A04 (大厅)  (6)"));
    // Enter on the types closes unconfirmed, answering the list's current table.
    auto* types = chooser.findChild<QListWidget*>("grdType");
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Return);
    QVERIFY(!chooser.confirmed());
    QCOMPARE(chooser.result(), QStringLiteral("A04"));

    // Confirmed with nothing checked: no tables, an empty list.
    TFrmBaseSelRoom none(db(), QString(), QDateTime(QDate(2024, 5, 1), QTime(18, 0)), core::Money::fromInt(1));
    QCOMPARE(none.windowTitle(), QStringLiteral("选择房台 时间为 2024-05-01 18:00:00"));
    press(&none, "btnOK");
    QVERIFY(none.confirmed());
    QVERIFY(none.chosenCodes().isEmpty());
    QCOMPARE(none.list()->count(), 0);
}

void TstOpenBillScreen::databaseFailureKeepsNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("8"), m_hall, core::RoomFree);
    // The banquet rows cannot be written: the bill header before them must go too.
    QSqlQuery rename(db().handle());
    QVERIFY2(rename.exec(QStringLiteral("ALTER TABLE XFRoom RENAME TO XFRoom_away")), qPrintable(rename.lastError().text()));
    bool closed = false;
    whenModal([&](QDialog* d) {
        whenModal([](QDialog* num) { press(num, "btnOK"); });
        press(d, "btnMultiSeat");
        press(d, "btnOK");
        closed = !d->isVisible();
    });
    OpenTableInfo(QStringLiteral("8"), QString(), false, 0);
    QVERIFY(closed);
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("保存失败")});
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")), 0);
    // The state is still 1, the value a free table has, and no bill header remains, so the save
    // was undone as a whole.
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '8'")).toInt(), 1);
}

// Supplies main() with the QApplication that the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstOpenBillScreen)
#include "tst_openbill_screen.moc"
