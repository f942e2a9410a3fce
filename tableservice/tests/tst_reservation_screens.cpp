/*
 * Drives the reservation form, the refund form and the reception board as a user would, and checks
 * what they show against what they store. Each test fetches an engine name, skips when that engine
 * is not available, calls begin() for a new environment, and only then adds tables and
 * reservations and builds a screen. Input goes through named child widgets, modal handlers set up
 * beforehand and queued answers to questions; results are read from the screens, the recorded
 * messages and the database. The environment, its database and the hall key are shared through
 * members, and cleanup() drops the environment after each data row.
 */
#include "core/logic/PrintLayout.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UBaseInput.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseCOrder.h"
#include "tableservice/screens/UBaseCOrderMoney.h"
#include "tableservice/screens/UBaseRoom.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "tableservice/screens/UBaseSelChuPin.h"
#include "tableservice/screens/UBaseSelRoom.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;
using testsupport::press;
using testsupport::whenModal;

namespace {

// Reads one integer, not only a COUNT(*): the tests also pass it queries for iType, Status and
// isReturn. A value that does not convert to a number comes out as 0.
int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// The type must be a room type's Aut_ID, which is why the tests pass m_hall after begin(). The
// shown name is the id with a prefix, so A01 becomes 台A01.
void addTable(Db& db, const QString& rid, qint64 type, int state = core::RoomFree, const QString& bno = QString())
{
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) VALUES (:r, :n, :t, :s, :b, 8)"),
            {{":r", rid}, {":n", QStringLiteral("台") + rid}, {":t", type}, {":s", state}, {":b", QString(bno)}});
}

// Writes a reservation straight to the database with one table and returns its key. It leaves
// B_CRoom alone, so the table keeps its own state and number; a test that needs a reserved table
// must set that separately. The fixed phone number 139 is what closingAndDeletingOnTheForm expects
// to see again after dropping an edit.
qint64 addReservation(Db& db, const QString& cno, const QString& guest, const QDateTime& due, int status,
                      const QString& table, int deposit = 0, bool arrived = false)
{
    const qint64 key = db.insert(QStringLiteral("INSERT INTO C_Order (CNo, CName, Tel, DDate, ODate, Status, isFinish, DPay, "
                                                "CType, isPayGath, isReturn) VALUES (:c, :n, '139', :d, :o, :s, :f, :p, '订台', 0, 0) "
                                                "RETURNING Aut_ID"),
                                 {{":c", cno}, {":n", guest}, {":d", due}, {":o", QDateTime::currentDateTime()}, {":s", status},
                                  {":f", arrived ? 1 : 0}, {":p", QVariant::fromValue(Money::fromInt(deposit))}});
    // The key returned by the first insert ties the table row to its reservation. The table id
    // also serves as R_Name, and TName is not filled here.
    db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) VALUES (:k, :r, :r)"),
            {{":k", key}, {":r", table}});
    return key;
}

// Returns null for an unknown name or a widget of another type. Callers use the result without a
// check, so the warning is what tells which widget was missing.
template <typename T>
T* child(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

} // namespace

class TstReservationScreens : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Aut_ID of the hall room type inserted by begin(); it changes with each new database, so it
    // is read back instead of assumed.
    qint64 m_hall = 0;

    // Usable only between begin() and cleanup(), since it dereferences m_env.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    QString shown() const { return m_env->shown(); }

private slots:
    // Qt Test calls this slot by its name after each data row, also when a check has ended the
    // test early.
    void cleanup();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs the test once
    // per row. The rows come from engineRows() and carry the "engine" column that QFETCH reads.
    void enterAReservationFromTheBoard_data() { testsupport::engineRows(); }
    void enterAReservationFromTheBoard();
    void finishedAndVoidAreReadOnly_data() { testsupport::engineRows(); }
    void finishedAndVoidAreReadOnly();
    void closingAndDeletingOnTheForm_data() { testsupport::engineRows(); }
    void closingAndDeletingOnTheForm();
    void refundAndDeleteTheRefund_data() { testsupport::engineRows(); }
    void refundAndDeleteTheRefund();
    void boardLegendListAndCancel_data() { testsupport::engineRows(); }
    void boardLegendListAndCancel();
    void boardWithoutTables_data() { testsupport::engineRows(); }
    void boardWithoutTables();
};

// Must run after the skip check and before any table, reservation or screen is made, because it
// creates the database and sets the options they work with.
void TstReservationScreens::begin(const QString& engine)
{
    // The texts are keyed by message number, and the tests later look for these exact words in
    // shown(). A changed text here has to be changed in the matching check too.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1029", "保存成功！"},
        {"1030", "保存失败"},
        {"1031", "确定要删除当前记录吗？"},
        {"1043", "确定要删除此退订记录吗？"},
        {"1064", "你没有操作此功能的权限！"},
        {"1107", "请输入客人姓名！"},
        {"1114", "确定要取消此预订吗？"},
        {"1118", "预抵时间太早，请检查！"},
        {"1119", "请选择预订的台号！"},
        {"1120", "资料已经修改但还没有保存，确定要关闭吗？"},
        {"1132", "还没有设置房台资料！"},
        {"1148", "退订金额不可以为0！"},
    });
    tableservice::registerScreens();
    m_env->pub().option.isBillMan = true;
    m_env->pub().option.orderHour = Money::fromInt(2);
    m_env->pub().option.orderOverMinuter = Money::fromInt(30);
    // Removes whatever tables the environment starts with. Cell indexes, legend shares and the
    // chooser's row count then depend only on what a test adds, and boardWithoutTables gets its
    // empty room list.
    db().exec(QStringLiteral("DELETE FROM B_CRoom"));
    // The name 大厅 comes back in the first test, which expects it as TName in the saved C_OrderRoom
    // rows.
    m_hall = db().insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
}

// Also runs for a row that ended before begin(); resetting an empty unique_ptr does nothing.
void TstReservationScreens::cleanup()
{
    m_env.reset();
}

void TstReservationScreens::enterAReservationFromTheBoard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"), m_hall);
    addTable(db(), QStringLiteral("A02"), m_hall);
    // isGQ = 1 marks the dish as sold out, so ordering it below shows that a reservation accepts
    // it all the same.
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, Unit1, UPrice1, isStop, isGQ) VALUES "
                             "('101', '宫保鸡丁', 'GBJD', '份', 28, 0, 1)"));
    const QDate tomorrow = QDate::currentDate().addDays(1);

    TFrmBaseRoom board;
    // 4095 is 0xFFF, the twelve lowest right bits all set. Tests for a refused action clear a
    // single bit from this mask.
    board.setRightsMask(4095);
    board.resize(1000, 700);
    board.show();
    QApplication::processEvents();
    child<QDateEdit>(&board, "dtDate")->setDate(tomorrow);

    bool formSeen = false;
    // The handler is set up before the button is pressed, because that press does not return until
    // the modal form has closed. The checks inside run while the form is open, and the choosers
    // opened from it are handled the same way, one level deeper.
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseCOrder*>(d);
        // A failing QVERIFY here leaves only the lambda, not the test function. formSeen, checked
        // after the press, shows that the handler really ran and got the right kind of form.
        QVERIFY(form);
        formSeen = true;
        QCOMPARE(form->windowTitle(), QStringLiteral("预订登记"));
        QVERIFY(child<QLineEdit>(form, "edtCNo")->text().startsWith(QStringLiteral("YD")));
        QCOMPARE(child<QLineEdit>(form, "edtOperator")->text(), QStringLiteral("管理员"));
        QCOMPARE(child<QDateTimeEdit>(form, "dtDDate")->dateTime().time(), QTime(12, 0));
        // Saving at once: no guest name.
        press(form, QStringLiteral("btnSave"));
        QVERIFY(shown().contains(QStringLiteral("请输入客人姓名！")));
        child<QLineEdit>(form, "edtCName")->setText(QStringLiteral("王先生"));
        // The wanted number of tables, 2, drives two later results: how many entries the chooser
        // has checked and the dish quantity set by 订台数.
        child<QSpinBox>(form, "edtRNum")->setValue(2);
        child<QLineEdit>(form, "edtDPay")->setText(QStringLiteral("300"));
        auto* due = child<QDateTimeEdit>(form, "dtDDate");
        // An odd time is set first so that the change is visible: the third meal action turns
        // 15:20 into 19:00 and must keep tomorrow's date.
        due->setDateTime(QDateTime(tomorrow, QTime(15, 20)));
        form->findChild<QMenu*>(QStringLiteral("pmMeal"))->actions().at(2)->trigger();   // 晚餐
        QCOMPARE(due->dateTime(), QDateTime(tomorrow, QTime(19, 0)));
        // The guest name is filled in now, so this second attempt gets past the name check and
        // stops at the missing tables.
        press(form, QStringLiteral("btnSave"));
        QVERIFY(shown().contains(QStringLiteral("请选择预订的台号！")));

        // Tables: the chooser opens at the arrival time with the wanted number checked.
        whenModal([](QDialog* c) {
            auto* chooser = qobject_cast<TFrmBaseSelRoom*>(c);
            QVERIFY(chooser);
            QVERIFY(chooser->windowTitle().contains(QStringLiteral("时间为")));
            QCOMPARE(chooser->list()->count(), 2);
            // Two tables are wanted and two are listed, so the second entry must be checked as
            // well; checking only the first would not satisfy this.
            QCOMPARE(chooser->list()->item(1)->checkState(), Qt::Checked);
            chooser->btnOKClick();
        });
        press(form, QStringLiteral("btnRoom"));
        QCOMPARE(form->draft().tables.size(), 2);
        QCOMPARE(child<core::DataGrid>(form, "grdRoom")->model()->rowCount(), 2);

        // Dishes: the ordering screen in its reservation mode; a sold-out dish may be booked.
        whenModal([](QDialog* o) {
            auto* ordering = qobject_cast<TFrmBaseSelChuPin*>(o);
            QVERIFY(ordering);
            QCOMPARE(ordering->findChild<QPushButton*>(QStringLiteral("btnByGuests"))->text(), QStringLiteral("订台数"));
            ordering->addDishCode(QStringLiteral("101"));
            QCOMPARE(ordering->order()->lines().size(), 1);
            // Sets the line's quantity from the number of tables, so one line of dish 101 becomes
            // 2. The Amount checked after closing is this count and not a price, which would be 2
            // × 28 = 56.
            press(ordering, QStringLiteral("btnByGuests"));
            press(ordering, QStringLiteral("btnSave"));
            QVERIFY(ordering->saved());
        });
        // Returns once the ordering screen has closed, so the draft can be read right away. The
        // dish is still only in the draft; the database is written by the form's own save.
        press(form, QStringLiteral("btnDish"));
        QCOMPARE(form->draft().dishes.size(), 1);
        QCOMPARE(form->draft().dishes[0].money("Amount"), Money::fromInt(2));

        press(form, QStringLiteral("btnManAdd"));
        // The new guest's name typed into the list's first cell and taken with Enter.
        auto* guests = child<core::DataGrid>(form, "grdMan");
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // typing below depends on it.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // (Chinese text comes as key events carrying their text, as an input method gives it.)
        const auto typeText = [](QWidget* w, const QString& text) {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, text, Qt::NoModifier);
        };
        // The first character goes to the grid itself and opens the cell editor, which takes the
        // focus. The second therefore has to go to the new focus widget, and Return commits 赵 + 六
        // as one name.
        typeText(guests->view(), QStringLiteral("赵"));
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != guests->view());
        typeText(QApplication::focusWidget(), QStringLiteral("六"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();   // the grid takes an edit from the event loop
        QCOMPARE(form->draft().guests.value(0).BName, QStringLiteral("赵六"));
        QVERIFY(form->unsaved());
        // Drops the messages recorded so far, so that the success text can only come from this
        // save.
        m_env->prompter().clear();
        press(form, QStringLiteral("btnSave"));
        QVERIFY(shown().contains(QStringLiteral("保存成功！")));
        QVERIFY(!form->unsaved());
        QVERIFY(form->draft().order.Aut_ID > 0);
        // Cleared again so that the check on questions covers the close alone: a saved form must
        // close without asking.
        m_env->prompter().clear();
        press(form, QStringLiteral("btnClose"));
        QVERIFY(m_env->prompter().questions.isEmpty());
        QVERIFY(!form->isVisible());
    });
    press(&board, QStringLiteral("sbtNew"));
    QVERIFY(formSeen);

    // The table holds this one reservation, so no WHERE is needed. Everything from here on
    // compares stored data with what was typed into the form.
    const core::Row order = db().one(QStringLiteral("SELECT * FROM C_Order")).value();
    QCOMPARE(order.text(QStringLiteral("CName")), QStringLiteral("王先生"));
    QCOMPARE(order.money(QStringLiteral("DPay")), Money::fromInt(300));
    QCOMPARE(order.dateTime(QStringLiteral("DDate")), QDateTime(tomorrow, QTime(19, 0)));
    const core::Params k{{":k", order.integer(QStringLiteral("Aut_ID"))}};
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = :k AND TName = '大厅'"), k), 2);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderMenu WHERE C_OrderAut_ID = :k"), k), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT BName FROM C_OrderMan WHERE C_OrderAut_ID = :k"), k).toString(),
             QStringLiteral("赵六"));
    // Dishes booked with a reservation belong in C_OrderMenu; saving one must not write any
    // XFDetail row.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 0);

    // The board reloaded the window after the form: both tables booked, the reservation listed.
    QCOMPARE(board.reservations().size(), 1);
    board.selectCell(0);
    QCOMPARE(board.selectedCell()->iType, int(ReceptionBooked));
    QVERIFY(board.findChild<QLabel*>(QStringLiteral("lblOrderInfo"))->text().contains(QStringLiteral("预定人：王先生")));
}

void TstReservationScreens::finishedAndVoidAreReadOnly()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"), m_hall);
    const QDateTime due = QDateTime::currentDateTime().addDays(1);
    // isFinish is set together with status 1, and that makes the badge 完成. In
    // boardLegendListAndCancel status 1 without isFinish counts as 已安排 instead, so the status
    // alone does not decide it.
    addReservation(db(), QStringLiteral("YD1"), QStringLiteral("甲"), due, 1, QStringLiteral("A01"), 0, true);
    addReservation(db(), QStringLiteral("YD2"), QStringLiteral("乙"), due, 3, QStringLiteral("A01"));
    // Each pass builds a new form, so nothing from the finished reservation can carry over to the
    // void one.
    for (const auto& [cno, badge] : {std::pair{"YD1", "完成"}, std::pair{"YD2", "作废"}}) {
        TFrmBaseCOrder form;
        form.setRightsMask(4095);
        TableVisit v;
        v.reservationNo = QString::fromLatin1(cno);
        // Loads the reservation without showing the form. The checks below use isEnabled(), which
        // works on a hidden window, whereas isVisible() would be false for every button.
        form.setVisit(v);
        QCOMPARE(child<QLabel>(&form, "lblBadge")->text(), QString::fromUtf8(badge));
        // The name doubles as the failure message, so a failing pass says which button stayed
        // enabled.
        for (const char* name : {"btnSave", "btnDelete", "btnCancel", "btnRoom", "btnDish", "btnManAdd"})
            QVERIFY2(!child<QPushButton>(&form, name)->isEnabled(), name);
        QVERIFY(!child<QLineEdit>(&form, "edtCName")->isEnabled());
        QVERIFY(!form.actDelRoom->isEnabled());
        QCOMPARE(child<QLineEdit>(&form, "edtCName")->text(), QString::fromUtf8(cno == QLatin1String("YD1") ? "甲" : "乙"));
    }
}

void TstReservationScreens::closingAndDeletingOnTheForm()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"), m_hall);
    addTable(db(), QStringLiteral("A02"), m_hall);
    const QDateTime due = QDateTime::currentDateTime().addDays(1);
    const qint64 held = addReservation(db(), QStringLiteral("YD1"), QStringLiteral("甲"), due, 0, QStringLiteral("A01"), 200);
    const qint64 plain = addReservation(db(), QStringLiteral("YD2"), QStringLiteral("乙"), due, 0, QStringLiteral("A02"));
    // addReservation() does not mark the table, so A02 is reserved here under the reservation's
    // key. Without this step A02 would be free from the start and the last check of this test
    // would prove nothing.
    core::SetRoomStatus(db(), QStringLiteral("A02"), core::KindState, core::RoomReserved, QString::number(plain),
                        core::SeenTable::nothing());

    TFrmBaseCOrder form;
    form.setRightsMask(4095);
    TableVisit v;
    v.reservationNo = QStringLiteral("YD1");
    form.setVisit(v);
    form.show();
    // An unsaved change: closing asks, "no" keeps the form open; "取消(F5)" drops the change.
    child<QLineEdit>(&form, "edtTel")->setText(QStringLiteral("1"));
    // The answer has to be queued before the press, because the question is asked and answered
    // while the click is being handled.
    m_env->prompter().queueConfirm(false);
    press(&form, QStringLiteral("btnClose"));
    QVERIFY(shown().contains(QStringLiteral("资料已经修改但还没有保存")));
    QVERIFY(form.isVisible());
    // Puts back the stored phone number, replacing the typed 1 with 139, and clears the unsaved
    // state without closing the form.
    press(&form, QStringLiteral("btnCancel"));
    QCOMPARE(child<QLineEdit>(&form, "edtTel")->text(), QStringLiteral("139"));
    QVERIFY(!form.unsaved());
    // The deposit is still held: the delete is refused with the reason, nothing is removed.
    m_env->prompter().clear();
    press(&form, QStringLiteral("btnDelete"));
    QVERIFY(shown().contains(QStringLiteral("未退")));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE Aut_ID = :k"), {{":k", held}}), 1);
    form.close();

    TFrmBaseCOrder other;
    other.setRightsMask(4095);
    // The same visit record is reused with only the number changed, so both forms are opened in
    // the same way.
    v.reservationNo = QStringLiteral("YD2");
    other.setVisit(v);
    other.show();
    // Taking the placed table off frees it once saved.
    auto* rooms = other.findChild<core::DataGrid*>(QStringLiteral("grdRoom"));
    // Lets the grid lay itself out first; visualRect() gives the click position only for a row
    // that has been placed.
    QApplication::processEvents();
    // Item views receive their mouse events on the viewport, so the click goes there and not to
    // the grid.
    QTest::mouseClick(rooms->view()->viewport(), Qt::LeftButton, {}, rooms->view()->visualRect(rooms->model()->index(0, 0)).center());
    QCOMPARE(rooms->currentRow(), 0);
    other.actDelRoom->trigger();
    QCOMPARE(other.draft().tables.size(), 0);
    // The removal exists only in the draft: the table count goes from 1 to 0, and cancel brings it
    // back to 1. The delete below thus starts from the reservation as stored, with A02 still on
    // it.
    press(&other, QStringLiteral("btnCancel"));
    QCOMPARE(other.draft().tables.size(), 1);
    // Without a deposit it goes, and its table is free again.
    m_env->prompter().queueConfirm(true);
    press(&other, QStringLiteral("btnDelete"));
    QVERIFY(shown().contains(QStringLiteral("确定要删除当前记录吗？")));
    QVERIFY(!other.isVisible());
    // The reservation and its table row must both go, and A02 must be free, so a leftover in any
    // of the three tables is noticed.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE Aut_ID = :k"), {{":k", plain}}), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = :k"), {{":k", plain}}), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A02'")), int(core::RoomFree));
}

void TstReservationScreens::refundAndDeleteTheRefund()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addTable(db(), QStringLiteral("A01"), m_hall);
    const QDateTime due = QDateTime::currentDateTime().addDays(1);
    const qint64 key = addReservation(db(), QStringLiteral("YD1"), QStringLiteral("钱"), due, 0, QStringLiteral("A01"), 500);
    // A period from three days back to three days ahead holds both the order time, now, and the
    // arrival, tomorrow. The form must take its start date from this option.
    m_env->pub().option.BeginDate = QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0));
    m_env->pub().option.EndDate = QDateTime(QDate::currentDate().addDays(3), QTime(0, 0));

    TFrmBaseCOrderMoney form;
    form.setRightsMask(4095);
    form.show();
    QApplication::processEvents();
    QCOMPARE(child<QDateEdit>(&form, "dtFrom")->date(), QDate::currentDate().addDays(-3));
    // The form is already shown at this point; before show() this check would pass for any button.
    QVERIFY(!child<QPushButton>(&form, "btnDelete")->isVisible());
    child<QLineEdit>(&form, "edtSCName")->setText(QStringLiteral("钱"));
    press(&form, QStringLiteral("btnFind"));
    QCOMPARE(form.refundable().size(), 1);
    auto* orders = child<core::DataGrid>(&form, "grdOrder");
    // Select works on the grid's current row, so the single match is made current first.
    orders->view()->setCurrentIndex(orders->model()->index(0, 0));
    press(&form, QStringLiteral("btnSelect"));
    QVERIFY(form.refund().has_value());
    QCOMPARE(child<QLineEdit>(&form, "edtCBNo")->text(), QStringLiteral("YD1"));
    QCOMPARE(child<QLineEdit>(&form, "edtCType")->text(), QStringLiteral("退订"));
    auto* amount = child<QLineEdit>(&form, "edtDPay");
    QCOMPARE(amount->text(), QStringLiteral("500.00"));
    // Three amounts are tried against a held deposit of 500: 0 is refused as empty, 600 as more
    // than is held, and 200 is accepted. The count between them confirms that the two refusals
    // stored nothing.
    amount->setText(QStringLiteral("0"));
    press(&form, QStringLiteral("btnSave"));
    QVERIFY(shown().contains(QStringLiteral("退订金额不可以为0！")));
    amount->setText(QStringLiteral("600"));
    press(&form, QStringLiteral("btnSave"));
    QVERIFY(shown().contains(QStringLiteral("超过")));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1")), 0);
    amount->setText(QStringLiteral("200"));
    press(&form, QStringLiteral("btnSave"));
    QVERIFY(shown().contains(QStringLiteral("保存成功！")));
    // A refund is a row of its own in C_Order, marked by IOType = -1 and holding a positive
    // amount. With 200 returned, 300 of the 500 is still held.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1 AND DPay = 200")), 1);
    // Refunded in part: the rest stays held and the reservation is still offered.
    QCOMPARE(count(db(), QStringLiteral("SELECT isReturn FROM C_Order WHERE Aut_ID = :k"), {{":k", key}}), 0);
    QCOMPARE(form.refundable().size(), 1);
    QCOMPARE(form.refunds().size(), 1);
    QVERIFY(child<QPushButton>(&form, "btnDelete")->isVisible());

    // Without the save right nothing is deleted; with it, after 1043, the refund goes.
    auto* refunds = child<core::DataGrid>(&form, "grdRefund");
    refunds->view()->setCurrentIndex(refunds->model()->index(0, 0));
    // 4095 & ~8 is 4087: only the bit of value 8 is cleared. The mask is changed on the open form,
    // so the right has to be checked at the press and not just when the form is built.
    form.setRightsMask(4095 & ~8);
    press(&form, QStringLiteral("btnDelete"));
    QVERIFY(shown().contains(QStringLiteral("你没有操作此功能的权限！")));
    QCOMPARE(form.refunds().size(), 1);
    form.setRightsMask(4095);
    m_env->prompter().queueConfirm(true);
    press(&form, QStringLiteral("btnDelete"));
    QVERIFY(shown().contains(QStringLiteral("确定要删除此退订记录吗？")));
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM C_Order WHERE IOType = -1")), 0);
    QCOMPARE(count(db(), QStringLiteral("SELECT isReturn FROM C_Order WHERE Aut_ID = :k"), {{":k", key}}), 0);
    QCOMPARE(form.refundable().size(), 1);
}

void TstReservationScreens::boardLegendListAndCancel()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Four tables and three reservations: A04 stays free, and each table weighs 25% in the legend.
    for (const char* t : {"A01", "A02", "A03", "A04"})
        addTable(db(), QString::fromLatin1(t), m_hall);
    const QDate day = QDate::currentDate().addDays(2);
    const QDateTime due(day, QTime(18, 0));
    addReservation(db(), QStringLiteral("YD1"), QStringLiteral("Wang"), due, 0, QStringLiteral("A01"));
    addReservation(db(), QStringLiteral("YD2"), QStringLiteral("孙"), due, 1, QStringLiteral("A02"));
    addReservation(db(), QStringLiteral("YD3"), QStringLiteral("李"), due, 3, QStringLiteral("A03"));

    TFrmBaseRoom board;
    board.setRightsMask(4095);
    board.resize(1000, 700);
    board.show();
    QApplication::processEvents();
    // An open board can be found through openReceptionBoard(); the end of this test checks that
    // closing it ends that.
    QCOMPARE(openReceptionBoard(), &board);
    // One press moves the board to the day after tomorrow, the day of the reservations. Their
    // arrival at 18:00 lies inside the 17:00-19:00 window chosen next.
    press(&board, QStringLiteral("sbtAfter"));
    board.findChild<QMenu*>(QStringLiteral("pmMeal"))->actions().at(2)->trigger();   // 晚餐 17:00-19:00
    press(&board, QStringLiteral("sbtRefresh"));
    QCOMPARE(board.timeWindow().from, QDateTime(day, QTime(17, 0)));
    QCOMPARE(board.reservations().size(), 3);
    QStringList legend;
    // A share is the panel's tables divided by all tables, here 1 of 4 = 25%. A panel that no
    // table falls under shows a bare % and not 0%.
    for (int s : {1, 2, 3, 4, 6, 7, 5})
        legend << board.legendPanel(s)->share();
    QCOMPARE(legend.join(QLatin1Char(' ')), QStringLiteral("25% % 25% 25% 25% % %"));
    QCOMPARE(board.legendPanel(4)->text(), QStringLiteral("25%\n已安排"));

    // A double click on a placed table opens its reservation; a free table opens nothing.
    QString opened;
    whenModal([&](QDialog* d) {
        if (auto* form = qobject_cast<TFrmBaseCOrder*>(d))
            opened = form->draft().order.CNo;
    });
    // Cells count from 0 in the order A01 to A04, so 1 is A02 with YD2 and 3 is the free A04.
    board.cellActivated(1);
    QCOMPARE(opened, QStringLiteral("YD2"));
    board.cellActivated(3);
    // Gives a dialog the chance to open before the next line checks that there is none.
    QApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
    // Repeats the activation that has just worked, now without the execute right, so the missing
    // right is the only possible cause of the refusal.
    board.setRightsMask(4095 & ~core::kRightExec);
    m_env->prompter().clear();
    board.cellActivated(1);
    QVERIFY(shown().contains(QStringLiteral("你没有操作此功能的权限！")));
    board.setRightsMask(4095);

    // "定位客人" finds the guest whatever the letter case.
    auto* list = child<core::DataGrid>(&board, "grdOrder");
    // The current row is first moved to the last reservation; ending on row 0 then proves that the
    // search moved it.
    list->view()->setCurrentIndex(list->model()->index(2, 0));
    whenModal([](QDialog* d) {
        auto* box = qobject_cast<core::TFrmBaseInput*>(d);
        QVERIFY(box);
        box->box()->setText(QStringLiteral("wang"));
        box->btnOKClick();
    });
    press(&board, QStringLiteral("sbtFindClient"));
    QCOMPARE(list->currentRow(), 0);

    // "取消预定": a placed reservation is left alone; an unplaced one is voided after 1114.
    list->view()->setCurrentIndex(list->model()->index(1, 0));
    // Row 1 is YD2, already placed. Clearing first makes the empty question list show that cancel
    // stopped before asking.
    m_env->prompter().clear();
    press(&board, QStringLiteral("sbtCancel"));
    QVERIFY(m_env->prompter().questions.isEmpty());
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE CNo = 'YD2'")), 1);
    list->view()->setCurrentIndex(list->model()->index(0, 0));
    m_env->prompter().queueConfirm(true);
    press(&board, QStringLiteral("sbtCancel"));
    QVERIFY(shown().contains(QStringLiteral("确定要取消此预订吗？")));
    QCOMPARE(count(db(), QStringLiteral("SELECT Status FROM C_Order WHERE CNo = 'YD1'")), 3);
    // YD1 has joined YD3 as void, so 2 of the 4 tables give 50%.
    QCOMPARE(board.legendPanel(6)->share(), QStringLiteral("50%"));

    // Filters of the list.
    child<QRadioButton>(&board, "rbVoid")->setChecked(true);
    // Void are YD1 and YD3. No unplaced one is left, since YD1 was the only reservation with
    // status 0 and has just been voided.
    QCOMPARE(board.reservations().size(), 2);
    child<QRadioButton>(&board, "rbUnplaced")->setChecked(true);
    QCOMPARE(board.reservations().size(), 0);
    child<QRadioButton>(&board, "rbAll")->setChecked(true);

    // A table change elsewhere reaches the open board through the notifier.
    db().exec(QStringLiteral("UPDATE C_Order SET Status = 0 WHERE CNo = 'YD3'"));
    core::BoardNotifier::instance().tableChanged(QStringLiteral("A03"));
    core::BoardNotifier::instance().flush();
    // QTRY_COMPARE keeps the event loop running while it waits, which lets a reload that arrives
    // as an event take effect.
    QTRY_COMPARE(board.legendPanel(3)->share(), QStringLiteral("25%"));

    // "打印" prints the reservation list through the default template of the board.
    QVERIFY(m_env->folder().shipTemplate(kTagReceptionBoard));
    QList<core::DisplayDocument> printed;
    core::services().printDocument = [&](const core::DisplayDocument& d, const QString&) { printed << d; };
    board.pmPrintClick();
    QCOMPARE(printed.size(), 1);
    const QStringList texts = printed.first().pages.value(0).texts();
    // contains() on a string list matches whole entries, so the title, the number and the guest
    // must each be printed as a text of its own.
    for (const QString& expected : {QStringLiteral("接待预订"), QStringLiteral("YD2"), QStringLiteral("孙")})
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
    board.close();
    QVERIFY(!openReceptionBoard());
}

void TstReservationScreens::boardWithoutTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The dispatcher opens the board by its function tag.
    const std::unique_ptr<core::TFrmBase> opened(core::createFunctionScreen(kTagReceptionBoard));
    QVERIFY(qobject_cast<TFrmBaseRoom*>(opened.get()));
    TFrmBaseRoom board;
    board.setRightsMask(4095);
    // begin() has emptied the room list and this test adds no table, so showing the board must
    // bring up the hint and hide the table page.
    board.show();
    QApplication::processEvents();
    QVERIFY(shown().contains(QStringLiteral("还没有设置房台资料！")));
    auto* pages = child<QTabWidget>(&board, "pcMain");
    QVERIFY(!pages->isTabVisible(pages->indexOf(board.findChild<QWidget*>(QStringLiteral("tsRoom")))));
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(TstReservationScreens)
#include "tst_reservation_screens.moc"
