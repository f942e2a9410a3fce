/*
 * Drives the screen created for kTagBillCheck from end to end, once per database engine, through
 * its real buttons, menus and dialogs. The helpers write tables and bills straight into the
 * database, read the grid back as a list of bill numbers and move its current row. The single test
 * is one long story: date and meal period, content filter, walk-out, re-open, declined void,
 * checkout. Each step starts from the rows, filter and selection the step before left, so the
 * order of the blocks matters. Answers to questions and dialogs are queued before the button that
 * raises them is pressed.
 */
#include "core/logic/Prompter.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/UBaseOpenBillCollect.h"
#include "tableservice/screens/UBaseSelPDMemo.h"
#include "tableservice/screens/UGath.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

using namespace tableservice;
using core::Db;

class TstBillCheckScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;

    // Both accessors reach into m_env, so they may be used only after mainPath has created the
    // environment and before cleanup drops it.
    Db& db() { return m_env->db(); }
    core::ScriptedPrompter& prompter() { return m_env->prompter(); }
    qint64 addBill(const char* bno, const char* rid, QTime at, int finished, int gd);
    QStringList shownBills(TFrmBaseOpenBillCollect* form);
    void selectBill(TFrmBaseOpenBillCollect* form, const char* bno);
    // Answers the reason dialog: first "确定" on an empty text, then `reason`.
    void answerReason(const QString& reason, QString* title);

private slots:
    // Runs after every data row, so each engine starts with an environment of its own and nothing
    // carries over.
    void cleanup() { m_env.reset(); }
    void mainPath_data() { testsupport::engineRows(); }
    void mainPath();
};

// Writes a table and its bill in matching states and returns the bill's Aut_ID. A finished bill
// leaves its table at iType 1 with no bill number; an open one leaves it at 4, naming the bill.
qint64 TstBillCheckScreen::addBill(const char* bno, const char* rid, QTime at, int finished, int gd)
{
    const QString table = QString::fromLatin1(rid);
    const QString bill = QString::fromLatin1(bno);
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, :s, :b)"),
              {{":r", table}, {":s", finished ? 1 : 4}, {":b", finished ? QString() : bill}});
    // The bill is dated today at the given time, because the screen is expected to list it as soon
    // as it opens.
    return db().insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, X_Date, isFinish, isGD, KType, Total) "
                                      "VALUES (:b, :r, :b, :d, :f, :g, 0, 0) RETURNING Aut_ID"),
                       {{":b", bill}, {":r", table}, {":d", QDateTime(QDate::currentDate(), at)}, {":f", finished}, {":g", gd}});
}

// Keeps the grid's row order, so comparing the result checks the sorting as well as the content.
QStringList TstBillCheckScreen::shownBills(TFrmBaseOpenBillCollect* form)
{
    core::GridModel* model = form->grid()->model();
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->value(r, QStringLiteral("BNo")).toString();
    return out;
}

void TstBillCheckScreen::selectBill(TFrmBaseOpenBillCollect* form, const char* bno)
{
    // The row is looked up by number at each call, since a reload or a filter can move a bill;
    // indexOf gives -1 for a bill not listed.
    const int row = shownBills(form).indexOf(QString::fromLatin1(bno));
    QVERIFY(row >= 0);
    core::GridModel* model = form->grid()->model();
    form->grid()->view()->setCurrentIndex(model->index(row, 0));
}

// Must be called before the press that opens the dialog, because that press does not return until
// the dialog is closed. The reason is captured by value, while the variable behind title must live
// until then.
void TstBillCheckScreen::answerReason(const QString& reason, QString* title)
{
    testsupport::whenModal([this, reason, title](QDialog* d) {
        QVERIFY(qobject_cast<TFrmBaseSelPDMemo*>(d));
        *title = d->windowTitle();
        // Counted first so that the check below proves exactly one message for the empty text,
        // whatever was shown earlier.
        const int before = prompter().messages.size();
        testsupport::press(d, QStringLiteral("btnOK"));
        QVERIFY(d->isVisible());   // an empty reason keeps the dialog open
        QCOMPARE(prompter().messages.size(), before + 1);
        d->findChild<QPlainTextEdit*>(QStringLiteral("mmoMemo"))->setPlainText(reason);
        testsupport::press(d, QStringLiteral("btnOK"));
    });
}

void TstBillCheckScreen::mainPath()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    // The texts are keyed by message number, and the assertions below compare against these same
    // strings.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1064", "你没有操作此功能的权限！"},
        {"1109", "确定要将此单作跑单处理吗？"},
        {"1110", "请输入说明！"},
        {"1116", "确定要对此单作结单补救吗？"},
        {"1117", "请输入补救说明！"},
        {"1191", "确定要将此单作废吗？"},
    });
    // Has to come before createFunctionScreen, which finds the screen by its tag.
    tableservice::registerScreens();
    // B1 is open, B2 is paid and B3 is paid with isGD set. Their times matter too: 10:00 lies
    // outside the 11:00 to 14:00 period below, 12:30 and 13:00 inside it.
    const qint64 open = addBill("B1", "A1", QTime(10, 0), 0, 0);
    const qint64 paid = addBill("B2", "A2", QTime(12, 30), 1, 0);
    addBill("B3", "A3", QTime(13, 0), 1, 1);
    // The date part of a period plays no role: the year 2000 is stored, yet the screen is expected
    // to show these times with today's dates.
    db().exec(QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, OrderDate) VALUES ('测试午市', :b, :e, :b)"),
              {{":b", QDateTime(QDate(2000, 1, 1), QTime(11, 0))}, {":e", QDateTime(QDate(2000, 1, 1), QTime(14, 0))}});
    db().exec(QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, OrderDate) VALUES ('测试夜宵', :b, :e, :b)"),
              {{":b", QDateTime(QDate(2000, 1, 1), QTime(22, 0))}, {":e", QDateTime(QDate(2000, 1, 1), QTime(2, 0))}});

    std::unique_ptr<core::TFrmBase> base{core::createFunctionScreen(kTagBillCheck)};
    auto* form = qobject_cast<TFrmBaseOpenBillCollect*>(base.get());
    QVERIFY(form);
    // 4095 sets the twelve lowest bits, so no right in that range is lacking until a step takes
    // one away.
    form->setRightsMask(4095);
    form->show();
    QApplication::processEvents();
    QCOMPARE(shownBills(form), (QStringList{"B1", "B2", "B3"}));
    // The first layout shows the columns staff look at, titled, and hides the rest.
    QVERIFY(form->grid()->isColumnVisible(QStringLiteral("BNo")));
    QVERIFY(!form->grid()->isColumnVisible(QStringLiteral("Log")));
    QCOMPARE(form->grid()->columnStates().first().title, QStringLiteral("流水号"));

    // The meal period sets both times; the reload lists only its bills.
    QAction* lunch = nullptr;
    for (QAction* a : form->shiftMenu()->actions())
        if (a->text() == QStringLiteral("测试午市"))
            lunch = a;
    QVERIFY(lunch);
    lunch->trigger();
    QCOMPARE(form->findChild<QTimeEdit*>(QStringLiteral("Time1"))->time(), QTime(11, 0));
    QCOMPARE(form->findChild<QTimeEdit*>(QStringLiteral("Time2"))->time(), QTime(14, 0));
    testsupport::press(form, QStringLiteral("btnRefresh"));
    QCOMPARE(shownBills(form), (QStringList{"B2", "B3"}));

    // A period past midnight ends on the next day.
    for (QAction* a : form->shiftMenu()->actions())
        if (a->text() == QStringLiteral("测试夜宵"))
            a->trigger();
    QCOMPARE(form->findChild<QDateEdit*>(QStringLiteral("Date2"))->date(), QDate::currentDate().addDays(1));
    QCOMPARE(form->findChild<QTimeEdit*>(QStringLiteral("Time2"))->time(), QTime(2, 0));

    // Going back to lunch after the night period must also bring Date2 back from tomorrow to
    // today.
    lunch = nullptr;
    for (QAction* a : form->shiftMenu()->actions())
        if (a->text() == QStringLiteral("测试午市"))
            lunch = a;
    QVERIFY(lunch);
    lunch->trigger();
    QCOMPARE(form->findChild<QDateEdit*>(QStringLiteral("Date2"))->date(), QDate::currentDate());
    // Widens the range to 00:00 to 14:00, which takes in B1 at 10:00 again for the steps below.
    form->findChild<QTimeEdit*>(QStringLiteral("Time1"))->setTime(QTime(0, 0));
    testsupport::press(form, QStringLiteral("btnRefresh"));

    // The content filter works on the loaded list; on-account bills only with "挂账".
    form->findChild<QLineEdit*>(QStringLiteral("edtBNo"))->setText(QStringLiteral("b"));
    testsupport::press(form, QStringLiteral("btnQuery"));
    // The lower-case "b" matches all three numbers, so B3 is missing only because of its isGD
    // flag.
    QCOMPARE(shownBills(form), (QStringList{"B1", "B2"}));
    form->findChild<QCheckBox*>(QStringLiteral("chkGD"))->setChecked(true);
    testsupport::press(form, QStringLiteral("btnQuery"));
    // The box switches the list over rather than adding to it: B1 and B2 go as B3 comes.
    QCOMPARE(shownBills(form), (QStringList{"B3"}));
    // The later steps select B1 and B2, so the list has to show them again.
    form->findChild<QCheckBox*>(QStringLiteral("chkGD"))->setChecked(false);
    testsupport::press(form, QStringLiteral("btnQuery"));

    // A paid bill is not walked out: nothing is asked.
    selectBill(form, "B2");
    // Emptied first, so the check after the press speaks of this press alone.
    prompter().clear();
    testsupport::press(form, QStringLiteral("btnWalkOut"));
    QVERIFY(prompter().questions.isEmpty());

    // Without right 8 the walk-out is refused.
    selectBill(form, "B1");
    // 4095 & ~8 is 4087: every other bit stays set, so a refusal can come only from right 8.
    form->setRightsMask(4095 & ~8);
    testsupport::press(form, QStringLiteral("btnWalkOut"));
    QCOMPARE(prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    form->setRightsMask(4095);

    // The walk-out: asked, the reason typed, the bill closed and its table checked out.
    QString title;
    // The question comes before the reason dialog, so both answers have to be waiting when the
    // button is pressed.
    prompter().queueConfirm(true);
    answerReason(QStringLiteral("客人未付款离开"), &title);
    testsupport::press(form, QStringLiteral("btnWalkOut"));
    QCOMPARE(prompter().questions.last(), QStringLiteral("确定要将此单作跑单处理吗？"));
    QCOMPARE(title, QStringLiteral("跑单说明"));
    QVERIFY(prompter().texts().contains(QStringLiteral("请输入说明！")));
    const auto walked = db().one(QStringLiteral("SELECT isFinish, KType, GathRemark FROM XFMaster WHERE Aut_ID = :id"),
                                 {{":id", open}});
    QCOMPARE(walked->integer(QStringLiteral("KType")), 2);
    QCOMPARE(walked->text(QStringLiteral("GathRemark")), QStringLiteral("客人未付款离开"));
    // Table A1 was stored with iType 4, so this shows that the walk-out changed the table along
    // with the bill.
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")).toInt(), int(core::RoomCheckedOut));
    QCOMPARE(shownBills(form), (QStringList{"B1", "B2"}));   // reloaded under the same filter

    // The re-open of the paid bill: its own title and message, its free table ordered again.
    selectBill(form, "B2");
    prompter().queueConfirm(true);
    answerReason(QStringLiteral("收错钱"), &title);
    testsupport::press(form, QStringLiteral("btnReopen"));
    QCOMPARE(prompter().questions.last(), QStringLiteral("确定要对此单作结单补救吗？"));
    QCOMPARE(title, QStringLiteral("补救说明"));
    QVERIFY(prompter().texts().contains(QStringLiteral("请输入补救说明！")));
    QCOMPARE(db().scalar(QStringLiteral("SELECT isFinish FROM XFMaster WHERE Aut_ID = :id"), {{":id", paid}}).toInt(), 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A2'")).toInt(), int(core::RoomOrdered));

    // A void declined at the question changes nothing.
    prompter().queueConfirm(false);
    // No reason dialog is prepared, because a declined question must end the command. The row is
    // still that of B2, which the detail step below relies on.
    testsupport::press(form, QStringLiteral("btnVoid"));
    QCOMPARE(prompter().questions.last(), QStringLiteral("确定要将此单作废吗？"));
    // addBill never fills isZF, so COALESCE turns a missing value into 0.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(isZF, 0) FROM XFMaster WHERE Aut_ID = :id"), {{":id", paid}}).toInt(), 0);

    // "单据明细" opens the checkout on the bill.
    QString checkedOut;
    // The number is read while the checkout is open. Were another kind of dialog to open,
    // checkedOut would stay empty and the comparison would fail.
    testsupport::whenModal([&checkedOut](QDialog* d) {
        if (auto* gath = qobject_cast<TFrmGath*>(d))
            checkedOut = gath->bill().header.BNo;
    });
    testsupport::press(form, QStringLiteral("btnDetail"));
    QCOMPARE(checkedOut, QStringLiteral("B2"));

    // Without the table board's payment right the checkout does not open.
    m_env->pub().currentOperator.U_ID = QStringLiteral("999");
    m_env->pub().currentOperator.RType = 0;
    bool opened = false;
    testsupport::whenModal([&opened](QDialog*) { opened = true; });
    testsupport::press(form, QStringLiteral("btnDetail"));
    QCOMPARE(prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    QVERIFY(!opened);

    form->close();
}

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TstBillCheckScreen)
#include "tst_billcheck_screen.moc"
