/*
 * Drives four table service screens through their widgets and checks both what they show and what
 * they leave in the database. begin() opens an environment for the engine of the data row and
 * registers the screens; a test then seeds rows by SQL, creates a form by its function number,
 * presses buttons by object name and reads the tables back. The prompter in the environment
 * records texts and questions and takes its answers from a queue, so an answer is queued before
 * the press that asks for it. Modal dialogs are handled the same way: the code that operates one
 * is handed to whenModal before the press that opens it.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/UBaseCBChuPin.h"
#include "tableservice/screens/UBaseDLChuanCai.h"
#include "tableservice/screens/UBaseDLChuanCaiMX.h"
#include "tableservice/screens/UBaseXLSale.h"
#include "tableservice/screens/UBaseYYKS.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {
Money m(const char* text) { return Money::parse(QLatin1String(text)); }
} // namespace

// m_env belongs to a single data row: begin() fills it and cleanup() empties it, so no rows,
// rights or prompts carry over from one engine to the next.
class TstKitchenScreens : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;

    // Usable only between begin() and cleanup(); outside that span m_env is empty and there is
    // nothing to dereference.
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    qint64 addBill(const QString& bno, const QString& rid, bool finished);

private slots:
    void cleanup();
    void limitsScreen_data() { testsupport::engineRows(); }
    void limitsScreen();
    void dayStartScreen_data() { testsupport::engineRows(); }
    void dayStartScreen();
    void outputScreen_data() { testsupport::engineRows(); }
    void outputScreen();
    void runnerBoard_data() { testsupport::engineRows(); }
    void runnerBoard();
};

// Called after the engine check, so that a skipped row opens no environment, and before anything
// that uses db() or the prompter.
void TstKitchenScreens::begin(const QString& engine)
{
    // The tests compare the prompter's last text with these exact strings, so a changed wording
    // here has to be changed in the checks too.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1029", "保存成功"},
        {"1064", "你没有操作此功能的权限！"},
        {"1111", "是否开市？"},
        {"1112", "还有未结账的单据，不能开市"},
        {"1115", "开市完成"},
    });
    // Has to run before createFunctionScreen(), which turns a number such as 3106 into one of
    // these forms.
    tableservice::registerScreens();
}

void TstKitchenScreens::cleanup()
{
    // Qt Test calls this after each data row, also when the row was skipped before begin();
    // resetting an empty pointer does nothing.
    m_env.reset();
}

// Returns the generated key, which detail rows store in XFMasterAut_ID to belong to this bill. The
// value :r is bound once and used twice, so the table's name equals its id.
qint64 TstKitchenScreens::addBill(const QString& bno, const QString& rid, bool finished)
{
    return db().insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, isFinish) "
                                      "VALUES (:b, :r, :r, '8', :f) RETURNING Aut_ID"),
                       {{":b", bno}, {":r", rid}, {":f", finished ? 1 : 0}});
}

void TstKitchenScreens::limitsScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Three of the five dishes reach the grid: 1011 is stopped and 3100 has isXL 0. The gap
    // between limit and sold quantity differs per dish, so that one edited limit can use up
    // exactly one of them.
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, isXL, isStop, XlAmount, ysAmount, isGQ) VALUES "
                             "('1001', '鱼', 'Y', 1, 0, 10, 6, 0), ('1010', '虾', 'X', 1, 0, 10, 2, 0), "
                             "('2200', '蟹', 'P', 1, 0, 5, 0, 0), ('1011', '停', 'T', 1, 1, 5, 0, 0), "
                             "('3100', '饭', 'F', 0, 0, 0, 0, 0)"));
    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(3106)};
    auto* limits = qobject_cast<TFrmBaseXLSale*>(form.get());
    QVERIFY(limits);
    // 4095 sets the twelve lowest bits, which include the rights 8 and 2048 that these tests take
    // away again one at a time.
    limits->setRightsMask(4095);
    limits->show();
    QApplication::processEvents();
    core::GridModel* model = limits->grid()->model();
    QCOMPARE(model->rowCount(), 3);

    // Typing "10" keeps the codes that contain 10; an edit there survives clearing the box.
    QTest::keyClicks(limits->codeBox(), QStringLiteral("10"));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->value(1, QStringLiteral("C_ID")).toString(), QStringLiteral("1010"));
    // Row numbers are those of the filtered list, where row 0 is 1001. Its limit goes from 10 to 6
    // in the model, and the table still holds 10 until a save succeeds.
    QVERIFY(model->setData(model->index(0, model->fieldIndex(QStringLiteral("XlAmount"))), QStringLiteral("6")));
    // The sold quantity is shown but cannot be edited, so the model refuses the value and returns
    // false.
    QVERIFY(!model->setData(model->index(0, model->fieldIndex(QStringLiteral("ysAmount"))), QStringLiteral("0")));
    limits->codeBox()->clear();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->value(0, QStringLiteral("XlAmount")).toString(), QStringLiteral("6"));

    // Without right 8 nothing is written.
    limits->setRightsMask(4095 & ~8);
    testsupport::press(limits, QStringLiteral("btnSave"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    // Read from the table, not from the grid: the grid holds 6 by now, and the seeded 10 proves
    // that the refused save wrote nothing.
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT XlAmount FROM B_ChuPin WHERE C_ID = '1001'"))), m("10"));

    limits->setRightsMask(4095);
    // The save is reached by key this time instead of by button. The edit made before the refusal
    // is still pending, so it needs no retyping.
    QTest::keyClick(limits, Qt::Key_F4);
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("保存成功"));
    const auto fish = db().one(QStringLiteral("SELECT XlAmount, isGQ FROM B_ChuPin WHERE C_ID = '1001'"));
    QCOMPARE(fish->money(QStringLiteral("XlAmount")), m("6"));
    QVERIFY(fish->flag(QStringLiteral("isGQ")));   // the limit now equals what was sold
    // Only 1001 is used up, with 6 sold of 6. The others keep room: 1010 has 2 of 10 and 2200 has
    // 0 of 5.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE isGQ = 1")).toInt(), 1);
}

// Takes one form through four presses of the same button: no right, answer no, open bill, success.
// Success has to come last because it closes the form.
void TstKitchenScreens::dayStartScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Seeded as used up, 5 of 5 and marked sold out, so that both the counter and the mark have
    // something to lose when the day starts.
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, isXL, XlAmount, ysAmount, isGQ) VALUES ('T901', 1, 5, 5, 1)"));
    const qint64 open = addBill(QStringLiteral("B1"), QStringLiteral("A1"), false);
    // A line of 2 with nothing served, put out or printed, hanging on the open bill; the last
    // check looks for all three to have changed.
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, TuiAmount, FeiAmount, ChuPinAmount, "
                             "isChuPin, isPrint) VALUES (:b, '鱼', 2, 0, 0, 0, 0, 0)"),
              {{":b", open}});

    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(3108)};
    auto* day = qobject_cast<TFrmBaseYYKS*>(form.get());
    QVERIFY(day);
    day->show();

    // Without right 2048: refused before the question.
    day->setRightsMask(4095 & ~2048);
    testsupport::press(day, QStringLiteral("btnStart"));
    // No answer is queued yet, and the empty list shows that the right is checked before the
    // question is put.
    QVERIFY(m_env->prompter().questions.isEmpty());
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));

    // A "no" to the question changes nothing.
    day->setRightsMask(4095);
    m_env->prompter().queueConfirm(false);
    testsupport::press(day, QStringLiteral("btnStart"));
    // Questions add up over the test, so 1 means that this press asked once and the refused press
    // before it did not ask.
    QCOMPARE(m_env->prompter().questions.size(), 1);

    // An open bill refuses it and leaves the day as it was.
    m_env->prompter().queueConfirm(true);
    testsupport::press(day, QStringLiteral("btnStart"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("还有未结账的单据，不能开市"));
    // The refusal must come before any write: the counter still says 5 and no line has been put
    // out on the way.
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'T901'"))), m("5"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1")).toInt(), 0);
    QVERIFY(day->isVisible());

    // Settled, the day starts, the counters are cleared and the form closes.
    db().exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1"));
    // The earlier answers were meant for the earlier presses, so this one needs its own.
    m_env->prompter().queueConfirm(true);
    testsupport::press(day, QStringLiteral("btnStart"));
    QCOMPARE(m_env->prompter().texts().last(), QStringLiteral("开市完成"));
    QCOMPARE(day->progress()->value(), 100);
    QVERIFY(!day->isVisible());
    QCOMPARE(day->result(), int(QDialog::Accepted));
    const auto dish = db().one(QStringLiteral("SELECT ysAmount, isGQ FROM B_ChuPin WHERE C_ID = 'T901'"));
    QCOMPARE(dish->money(QStringLiteral("ysAmount")), Money());
    QVERIFY(!dish->flag(QStringLiteral("isGQ")));
    // The unserved line is closed along with the day: its served quantity goes from 0 to its full
    // Amount of 2, and both flags are set.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1 AND isPrint = 1 "
                                        "AND ChuPinAmount = 2")).toInt(),
             1);
}

void TstKitchenScreens::outputScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Set before the form is created. The option counts in seconds and the timer in milliseconds,
    // so 30 is expected as 30000.
    m_env->pub().option.CBRefreshTime = 30;
    // Only the first employee has isCS 1, so the picker is expected to offer one chef and not two.
    db().exec(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES ('01', '王师傅', 1), ('02', '张经理', 0)"));
    const qint64 bill = addBill(QStringLiteral("B1"), QStringLiteral("A1"), false);
    // The order of insertion matters: the test takes the first name as row 0 of the grid and the
    // second as row 1.
    for (const char* name : {"鱼", "虾"})
        db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, isChuPin, isTaoCan) "
                                 "VALUES (:b, :n, 1, 0, 0)"),
                  {{":b", bill}, {":n", QString::fromUtf8(name)}});
    // The set meal's own line has isTaoCan 1 and stays off the list, so three waiting lines give
    // two rows.
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, isChuPin, isTaoCan) "
                             "VALUES (:b, '套餐', 1, 0, 1)"),
              {{":b", bill}});

    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(7101)};
    auto* output = qobject_cast<TFrmBaseCBChuPin*>(form.get());
    QVERIFY(output);
    output->show();
    QApplication::processEvents();
    QCOMPARE(output->grid()->model()->rowCount(), 2);
    QVERIFY(output->timer()->isActive());
    QCOMPARE(output->timer()->interval(), 30000);

    // Leaving the picker without a chef leaves the line waiting.
    int chefs = -1;
    // Handed over before the press, because the press does not return while the picker is open. If
    // no picker came up, chefs would stay -1 and the comparison below would fail.
    testsupport::whenModal([&](QDialog* picker) {
        chefs = int(picker->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^btnChef"))).size());
        testsupport::press(picker, QStringLiteral("btnExit"));
    });
    testsupport::press(output, QStringLiteral("btnPutOut"));
    QCOMPARE(chefs, 1);
    // The reloading has to be running after a cancelled picker too, or the list would go stale
    // from then on.
    QVERIFY(output->timer()->isActive());
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1")).toInt(), 0);

    testsupport::press(output, QStringLiteral("btnNext"));
    QCOMPARE(output->grid()->currentRow(), 1);
    testsupport::whenModal([](QDialog* picker) { testsupport::press(picker, QStringLiteral("btnChef0")); });
    testsupport::press(output, QStringLiteral("btnPutOut"));
    // Checks two things at once: the line put out is the selected row 1 and not the first one, and
    // CPCS holds the chef's name, not the id.
    QCOMPARE(db().scalar(QStringLiteral("SELECT C_Name FROM XFDetail WHERE isChuPin = 1 AND CPCS = '王师傅'")).toString(),
             QStringLiteral("虾"));
    // A line put out is done: a second press asks for no chef.
    bool asked = false;
    // The callback does nothing but note that a dialog appeared, so the flag stays false when the
    // press opens none.
    testsupport::whenModal([&](QDialog*) { asked = true; });
    testsupport::press(output, QStringLiteral("btnPutOut"));
    QVERIFY(!asked);

    testsupport::press(output, QStringLiteral("btnPutOutList"));
    QCOMPARE(output->grid()->model()->rowCount(), 1);
    testsupport::press(output, QStringLiteral("btnWaiting"));
    QCOMPARE(output->grid()->model()->rowCount(), 1);
    QCOMPARE(output->grid()->model()->value(0, QStringLiteral("C_Name")).toString(), QStringLiteral("鱼"));

    // An interval of 0 stops the reloading.
    m_env->pub().option.CBRefreshTime = 0;
    std::unique_ptr<core::TFrmBase> still{core::createFunctionScreen(7101)};
    still->show();
    // The timer object exists with an interval of 0 as well; it is just not started.
    QVERIFY(!qobject_cast<TFrmBaseCBChuPin*>(still.get())->timer()->isActive());
}

void TstKitchenScreens::runnerBoard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // With the timer off, the board changes through the presses in this test alone, and no reload
    // can come between two checks.
    m_env->pub().option.DLRefreshTime = 0;
    // The table is in state 4 and holds bill B1, which is the starting point for turning served;
    // state 5 is expected once nothing is left.
    db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A1', 'A1', 4, 'B1')"));
    const qint64 bill = addBill(QStringLiteral("B1"), QStringLiteral("A1"), false);
    // 4 ordered, 1 voided, 1 served: 2 left. And a plain line of 1.
    const qint64 fish = db().insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount, "
                                                   "FeiAmount, TuiAmount, ChuPinAmount, isTaoCan) "
                                                   "VALUES (:b, 1, '1001', '鱼', 4, 1, 0, 1, 0) RETURNING Aut_ID"),
                                    {{":b", bill}});
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount, FeiAmount, TuiAmount, "
                             "ChuPinAmount, isTaoCan) VALUES (:b, 2, '1002', '饭', 1, 0, 0, 0, 0)"),
              {{":b", bill}});

    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(7102)};
    auto* board = qobject_cast<TFrmBaseDLChuanCai*>(form.get());
    QVERIFY(board);
    board->show();
    QApplication::processEvents();
    QVERIFY(!board->timer()->isActive());
    QCOMPARE(board->grid()->model()->rowCount(), 1);
    // Served over due, summed over the lines of the bill: the fish has 1 of 4 - 1 = 3 and the rice
    // 0 of 1, which gives 1/4.
    QCOMPARE(board->grid()->model()->value(0, QStringLiteral("SX")).toString(), QStringLiteral("1/4"));

    // Serve 1 of the fish's 2 through the keypad.
    QString proposed, left;
    // The whole dialog is played inside the press of btnServe further down. What is checked
    // afterwards is copied out into proposed and left while the dialog is still open.
    testsupport::whenModal([&](QDialog* d) {
        auto* dialog = qobject_cast<TFrmBaseDLChuanCaiMX*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->unservedGrid()->model()->rowCount(), 2);
        // Moves the selected line from the unserved list to the serving list, so the first list
        // shrinks from 2 rows to 1.
        testsupport::press(dialog, QStringLiteral("btnAdd"));
        QCOMPARE(dialog->unservedGrid()->model()->rowCount(), 1);
        proposed = dialog->servingList().first().SongAmount.toString();
        // A second callback inside the first: btnQty opens the keypad on top of the dialog, so its
        // handler has to be in place before that press.
        testsupport::whenModal([](QDialog* pad) {
            pad->findChild<QLineEdit*>(QStringLiteral("edtKw"))->setText(QStringLiteral("1"));
            testsupport::press(pad, QStringLiteral("btnOK"));
        });
        testsupport::press(dialog, QStringLiteral("btnQty"));
        left = dialog->servingList().first().NoCPAmount.toString();
        testsupport::press(dialog, QStringLiteral("btnConfirm"));
    });
    testsupport::press(board, QStringLiteral("btnServe"));
    QCOMPARE(proposed, QStringLiteral("2"));
    QCOMPARE(left, QStringLiteral("1"));
    // 1 was served before and 1 now. Adding the proposed 2 instead would have given 3.
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = :id"),
                                            {{":id", fish}})),
             m("2"));
    // One fish and the rice are still to come, so the table keeps its state.
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")).toInt(), 4);

    // Serve the rest line by line: the table turns served and the bill leaves the list.
    for (int i = 0; i < 2; ++i) {
        // Two rounds for two unserved lines, the last fish and the rice; each round opens a new
        // dialog and serves one line directly.
        testsupport::whenModal([](QDialog* d) { testsupport::press(d, QStringLiteral("btnDirect")); });
        testsupport::press(board, QStringLiteral("btnServe"));
    }
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A1'")).toInt(), 5);
    QCOMPARE(board->grid()->model()->rowCount(), 0);
    testsupport::press(board, QStringLiteral("btnFinished"));
    QCOMPARE(board->grid()->model()->rowCount(), 1);
    testsupport::press(board, QStringLiteral("btnAll"));
    QCOMPARE(board->grid()->model()->rowCount(), 1);
    // The voided portion is not counted on either side: 3 of 3 fish and 1 of 1 rice make 4/4.
    QCOMPARE(board->grid()->model()->value(0, QStringLiteral("SX")).toString(), QStringLiteral("4/4"));
}

// Creates the application object that widgets need and runs the slots. The moc file has to be
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TstKitchenScreens)
#include "tst_kitchen_screens.moc"
