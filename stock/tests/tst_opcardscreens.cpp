/*
 * Works the staff card, fingerprint, read-only card and drinks deposit screens with simulated
 * clicks and keys, and checks messages, database columns and the state of the simulated readers.
 * Env supplies the common ground: it installs the simulated readers for the whole process, creates
 * one operator and one employee, and puts the earlier readers back when it goes. The tests put a
 * card or finger on a reader, press a button on the form and read the outcome through env. Answers
 * to questions and scripts for modal dialogs are queued before the click that needs them.
 */
#include "core/logic/Login.h"
#include "core/logic/ManagerApproval.h"
#include "core/logic/MifareCard.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "core/screens/URight.h"
#include "platform/logic/CardReader.h"
#include "platform/logic/Fingerprint.h"
#include "stock/logic/DrinksDeposit.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseFSCF.h"
#include "stock/screens/UBaseOperatorCard.h"
#include "stock/screens/UBaseOperatorHand.h"
#include "stock/screens/UBaseOperatorReadCard.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

using namespace stock;
using core::Db;
using testsupport::press;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// In binary 111111111110: bits 1 to 11 are set and bit 0 is clear.
constexpr int kFullMask = 4094;

// An administrator, the staff card key "staff", simulated card and finger readers, and
// operator O1 甲 and employee E1 王经理 (a manager) without any registration yet.
class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine)
        : ScreenEnvironment(engine, {{"1029", "保存成功！"}, {"1030", "保存失败！"}, {"1068", "请先保存寄放单！"},
                                     {"1123", "卡初始化成功！"}, {"1124", "此人已有卡，要重新制卡吗？"},
                                     {"1125", "制卡成功！"}, {"1129", "此手指已登记，要重新登记吗？"},
                                     {"1064", "你没有操作此功能的权限！"}}),
          card(std::make_shared<platform::SimulatedCardReader>()),
          finger(std::make_shared<platform::SimulatedFingerprintReader>())
    {
        // Set before any form is created, because the card dialog fills its new-key box from this
        // option.
        pub().option.empCardPWD = QStringLiteral("staff");
        // Installing a reader returns the one that was active, and that is kept for the
        // destructor. The readers are process-wide, so without the restore a later test would
        // inherit these.
        m_oldCard = platform::installCardReader(card);
        m_oldFinger = platform::installFingerprintReader(finger);
        // Clears registrations before the two people are added, so that cards and prints found
        // later come from the test itself.
        db().exec("UPDATE B_User SET ReadCard = NULL, Hand1 = NULL, Hand2 = NULL, Hand3 = NULL");
        db().exec("DELETE FROM B_Employee");
        // The generated U_ID is kept because the dialogs look an operator up by it and not by
        // "O1".
        uid = db().insert("INSERT INTO B_User (UserID, UName, RType, PosRight) VALUES ('O1', '甲', 1, 1) RETURNING U_ID");
        db().insert("INSERT INTO B_Employee (E_ID, E_Name, isManger) VALUES ('E1', '王经理', 1) RETURNING Aut_ID");
        registerScreens();
    }
    // The tests declare their forms after Env, so the forms are destroyed first and the simulated
    // readers are still installed while they close.
    ~Env()
    {
        platform::installCardReader(m_oldCard);
        platform::installFingerprintReader(m_oldFinger);
    }
    // The key text a dialog expects: the code for an employee, the numeric U_ID for an operator.
    QString key(bool employee) const { return employee ? QStringLiteral("E1") : QString::number(uid); }
    // Reads one column of the test person as text; a NULL comes back as an empty string. The
    // column name is put into the SQL because a name cannot be bound as a parameter, so callers
    // pass fixed names.
    QString column(bool employee, const QString& col)
    {
        return employee ? db().scalar(QStringLiteral("SELECT %1 FROM B_Employee WHERE E_ID = 'E1'").arg(col)).toString()
                        : db().scalar(QStringLiteral("SELECT %1 FROM B_User WHERE UserID = 'O1'").arg(col)).toString();
    }
    // The latest message shown. With none so far the index is -1, for which value() returns an
    // empty string instead of failing.
    QString last() { return prompter().texts().value(prompter().texts().size() - 1); }

    // The same objects the platform layer has installed, held by their simulated type so that a
    // test can place cards and fingers and read counters.
    std::shared_ptr<platform::SimulatedCardReader> card;
    std::shared_ptr<platform::SimulatedFingerprintReader> finger;
    qint64 uid = 0;

private:
    std::shared_ptr<platform::CardReader> m_oldCard;
    std::shared_ptr<platform::FingerprintReader> m_oldFinger;
};

// The key and mode are set before show(), because the form looks its person up when it is shown. A
// failed QVERIFY in here ends this helper only; the calling test goes on with the failure
// recorded.
template <class Form>
void openFor(Form& form, const QString& key, bool employee)
{
    form.keyText = key;
    form.employeeMode = employee;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

// Gives two rows per engine, one for each kind of person, so a test body has to work with either
// table.
void addModes()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("employee");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("operator") << false;
        row("employee") << true;
    });
}

// On the button's indicator: a radio button takes clicks on its indicator and text only.
void clickRadio(QRadioButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QVERIFY(b->isChecked());
}

// Clicks the cell's centre as a user would, and checks that the grid's current row followed. The
// field only decides which cell of the row is hit.
void clickRow(core::DataGrid* grid, int row, const QString& field)
{
    const QModelIndex at = grid->model()->index(row, grid->logicalColumn(field));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(at).center());
    QCOMPARE(grid->currentRow(), row);
}

} // namespace

class TstOpCardScreens : public QObject
{
    Q_OBJECT

private slots:
    void opening_data() { addModes(); }
    void opening();
    void staffCard_data() { addModes(); }
    void staffCard();
    void wrongOldKeyWritesNothing_data() { testsupport::engineRows(); }
    void wrongOldKeyWritesNothing();
    void fingerprints_data() { addModes(); }
    void fingerprints();
    void noFingerReader_data() { testsupport::engineRows(); }
    void noFingerReader();
    void readOnlyCard_data() { addModes(); }
    void readOnlyCard();
    void rightsScreenButtons_data() { testsupport::engineRows(); }
    void rightsScreenButtons();
    void drinksDeposit_data() { testsupport::engineRows(); }
    void drinksDeposit();
};

// Each dialog names its person in the caption, or says he is missing and closes.
void TstOpCardScreens::opening()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    const QString name = employee ? QStringLiteral("【王经理】") : QStringLiteral("【甲】");
    {
        // The block ends the life of these three dialogs before the missing-person case starts.
        TFrmBaseOperatorCard card;
        openFor(card, env.key(employee), employee);
        QCOMPARE(card.windowTitle(), QStringLiteral("制作操作员登陆卡") + name);
        TFrmBaseOperatorHand hand;
        openFor(hand, env.key(employee), employee);
        QCOMPARE(hand.windowTitle(), QStringLiteral("操作员登记指纹") + name);
        // The serial number is read from the simulated reader and put into the label, but the
        // label itself stays hidden.
        QCOMPARE(hand.lblSensorSN->text(), QStringLiteral("SIM-FP-0001"));
        QVERIFY(!hand.lblSensorSN->isVisible());
        TFrmBaseOperatorReadCard read;
        openFor(read, env.key(employee), employee);
        QCOMPARE(read.windowTitle(), QStringLiteral("卡登记") + name);
        QVERIFY(read.edtCard->echoMode() == QLineEdit::Password);
    }
    const QString missing = employee ? QStringLiteral("员工没找到，请重新操作") : QStringLiteral("操作员没找到，请重新操作");
    TFrmBaseOperatorCard gone;
    gone.keyText = employee ? QStringLiteral("E404") : QStringLiteral("404");
    gone.employeeMode = employee;
    gone.show();
    // The form closes itself after show() has been called, so its disappearance is waited for.
    QTRY_VERIFY(!gone.isVisible());
    QCOMPARE(env.last(), missing);
    // With nobody found, the caption stays without a name in brackets.
    QCOMPARE(gone.windowTitle(), QStringLiteral("制作操作员登陆卡"));
}

// A new card is re-keyed to the staff key (1123) and made (1125): the operator's card
// carries his login id and logs him in, the manager's card text approves. A second card
// asks 1124 first, and "no" writes nothing.
void TstOpCardScreens::staffCard()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // The first argument is the text on the card, the second the key it is protected with.
    env.card->putCard(QStringLiteral("M-7"), QString());
    TFrmBaseOperatorCard form;
    openFor(form, env.key(employee), employee);
    // The box is filled in from the staff key option; the test types nothing into it.
    QCOMPARE(form.edtNewPwd->text(), QStringLiteral("staff"));
    QVERIFY(form.edtNewPwd->echoMode() == QLineEdit::Password && form.edtOldPwd->echoMode() == QLineEdit::Password);
    QVERIFY(form.edtNewPwd->toolTip().isEmpty());
    // Re-keying comes before making, because the card is read with the key "staff" from here on.
    QTest::mouseClick(form.sbtInit, Qt::LeftButton);
    QCOMPARE(env.last(), QStringLiteral("卡初始化成功！"));
    // The reader holds a sector key derived from the key text, so the comparison derives it the
    // same way.
    QCOMPARE(env.card->cardKey(), platform::sectorKey("staff"));

    QTest::mouseClick(form.sbtMake, Qt::LeftButton);
    QCOMPARE(env.last(), QStringLiteral("制卡成功！"));
    QCOMPARE(env.column(employee, "isCard"), QStringLiteral("1"));
    // The two modes move data in opposite directions. For an operator the card is written, and
    // "M-7" on it becomes "O1". For an employee the card is left as it is, and its "M-7" is copied
    // into his ReadCard column, where managerByCard finds it.
    if (!employee) {
        const QString text = core::ReadCard(*env.card, QStringLiteral("staff"));
        QCOMPARE(text, QStringLiteral("O1"));
        QCOMPARE(core::loginByCardUserID(env.db(), {true, false}, text).op.UserID, QStringLiteral("O1"));
    } else {
        QCOMPARE(core::ReadCard(*env.card, QStringLiteral("staff")), QStringLiteral("M-7"));   // unchanged
        QCOMPARE(core::managerByCard(env.db(), QStringLiteral("M-7")).value().E_ID, QStringLiteral("E1"));
    }

    // A second card: the question first; "no" stops before the reader is used.
    env.card->putCard(QStringLiteral("M-8"), QStringLiteral("staff"));
    // The steps above have already used the reader, so the counters are noted here and compared
    // after the click.
    const int writes = env.card->writes, reads = env.card->reads;
    // The question is asked inside the click, so the answer has to be waiting beforehand.
    env.prompter().queueConfirm(false);
    QTest::mouseClick(form.sbtMake, Qt::LeftButton);
    QCOMPARE(env.prompter().questions.last(), QStringLiteral("此人已有卡，要重新制卡吗？"));
    QCOMPARE(env.card->writes, writes);
    QCOMPARE(env.card->reads, reads);
    // Making an operator's card sets isCard and leaves ReadCard alone, so that column is still
    // empty for him.
    QCOMPARE(env.column(employee, "ReadCard"), employee ? QStringLiteral("M-7") : QString());
}

// A wrong old key: the reader's message, the card keeps its key, nothing is written.
void TstOpCardScreens::wrongOldKeyWritesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // The card is keyed "other", which matches neither the old key typed below nor the staff key.
    env.card->putCard(QStringLiteral("X"), QStringLiteral("other"));
    TFrmBaseOperatorCard form;
    openFor(form, env.key(false), false);
    typeKeys(form.edtOldPwd, QStringLiteral("wrong"));
    QTest::mouseClick(form.sbtInit, Qt::LeftButton);
    QVERIFY(env.last().contains(QStringLiteral("密码")));
    // The message may mention a password but must not give away the staff key.
    QVERIFY(!env.last().contains(QStringLiteral("staff")));
    QCOMPARE(env.card->cardKey(), platform::sectorKey("other"));
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM S_CardPwdHistory").toInt(), 0);
}

// Enrolling: the status bar follows the presses, finger 1 is stored and identifies its
// owner; finger 2 asks nothing, finger 1 again asks 1129; cancel, a failed enrolment and
// another person's finger write nothing.
void TstOpCardScreens::fingerprints()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // Someone else's finger of the same side.
    if (employee)
        env.db().exec("INSERT INTO B_Employee (E_ID, E_Name, isManger, Hand1, isHand1) VALUES ('E2', '别人', 0, 'fp-x', 1)");
    else
        env.db().exec("INSERT INTO B_User (UserID, UName, RType, Hand1, isHand1) VALUES ('O2', '别人', 2, 'fp-x', 1)");
    TFrmBaseOperatorHand form;
    openFor(form, env.key(employee), employee);
    auto& fp = *env.finger;

    // No enrolment is running yet, so this touch must only move the status bar. The last message
    // is the one for the finger leaving the reader.
    fp.placeFinger(QStringLiteral("fp-1"));
    QCOMPARE(form.sbStatus->currentMessage(), QStringLiteral("手指离开指纹仪"));
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);
    QCOMPARE(env.last(), QStringLiteral("请把手指1按在指纹器里，操作过程见状态栏提示！"));
    // While an enrolment runs the same button cancels it, and its text says so. Later steps use
    // that text to tell whether the form is idle.
    QCOMPARE(form.sbtRegister->text(), QStringLiteral("取消"));
    QVERIFY(env.prompter().questions.isEmpty());
    // An enrolment takes three good presses. The first leaves two to go, the poor one (quality 3)
    // still leaves two, and the next two good ones finish it and store the finger.
    fp.placeFinger(QStringLiteral("fp-1"));
    QCOMPARE(form.sbStatus->currentMessage(), QStringLiteral("还需要按指纹器：【2】 次! 上次指纹质量： 合格"));
    fp.placeFinger(QStringLiteral("fp-1"), 3);
    QCOMPARE(form.sbStatus->currentMessage(), QStringLiteral("还需要按指纹器：【2】 次! 上次指纹质量： 不好，请放好手指位置"));
    fp.placeFinger(QStringLiteral("fp-1"));
    fp.placeFinger(QStringLiteral("fp-1"));
    QCOMPARE(env.last(), QStringLiteral("手指1登记成功！"));
    QCOMPARE(form.sbtRegister->text(), QStringLiteral("开始登记"));
    // The print, its flag and its number belong together, so all three columns of finger 1 are
    // checked.
    QCOMPARE(env.column(employee, "Hand1"), QStringLiteral("fp-1"));
    QCOMPARE(env.column(employee, "isHand1"), QStringLiteral("1"));
    QCOMPARE(env.column(employee, "FID1"), QStringLiteral("1"));
    if (employee)
        QCOMPARE(core::managerByFinger(env.db(), fp, "fp-1").manager.E_ID, QStringLiteral("E1"));
    else
        QCOMPARE(core::loginByFingerprint(env.db(), {true, false}, fp, "fp-1").op.UserID, QStringLiteral("O1"));

    // Finger 2: no question; cancelled half way, nothing is kept.
    clickRadio(form.rbFinger2);
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);
    // Nothing is stored for finger 2, so there is nothing to ask about overwriting.
    QVERIFY(env.prompter().questions.isEmpty());
    fp.placeFinger(QStringLiteral("fp-2"));
    // The second click on the button cancels after one of the three presses.
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);
    QCOMPARE(form.sbtRegister->text(), QStringLiteral("开始登记"));
    QVERIFY(!fp.isRegister());
    // A different finger in the middle fails the enrolment.
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);
    fp.placeFinger(QStringLiteral("fp-2"));
    // The print differs from the one before it, so the enrolment ends here with a failure, without
    // waiting for a third press.
    fp.placeFinger(QStringLiteral("fp-3"));
    QCOMPARE(env.last(), QStringLiteral("登记失败"));
    QCOMPARE(form.sbtRegister->text(), QStringLiteral("开始登记"));
    // Another's finger is refused.
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);
    // Three matching presses satisfy the reader. The refusal comes afterwards, when the finger is
    // to be stored and turns out to be someone else's.
    for (int i = 0; i < 3; ++i)
        fp.placeFinger(QStringLiteral("fp-x"));
    QVERIFY(env.last().contains(QStringLiteral("别人")));
    QVERIFY(!env.last().contains(QStringLiteral("fp-x")));
    // Covers all three attempts at finger 2 at once: cancelled, failed and refused.
    QCOMPARE(env.column(employee, "isHand2"), QStringLiteral("0"));
    QVERIFY(env.column(employee, "Hand2").isEmpty());

    // Finger 1 again asks 1129; "no" begins nothing.
    clickRadio(form.rbFinger1);
    env.prompter().queueConfirm(false);
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);
    // The whole list is compared, so this also proves that no earlier step asked a question.
    QCOMPARE(env.prompter().questions, QStringList{QStringLiteral("此手指已登记，要重新登记吗？")});
    QVERIFY(!fp.isRegister());
    QCOMPARE(form.sbtRegister->text(), QStringLiteral("开始登记"));

    // Closing gives the reader back with no enrolment running.
    QTest::mouseClick(form.sbtRegister, Qt::LeftButton);   // the default answer: yes
    QVERIFY(fp.isRegister());
    // Leaves in the middle of an enrolment, which the form must stop by itself.
    QTest::mouseClick(form.sbtExit, Qt::LeftButton);
    QVERIFY(!fp.isRegister());
    // The reader belongs to Env and outlives the form, so a callback left in place would call into
    // a closed dialog.
    QVERIFY(!fp.onEnroll);
}

void TstOpCardScreens::noFingerReader()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // Switched off before the form is shown, as the form looks for a reader on opening.
    env.finger->ready = false;
    TFrmBaseOperatorHand form;
    openFor(form, env.key(false), false);
    QCOMPARE(env.last(), QStringLiteral("没有指纹设备，不可以操作"));
    QVERIFY(!form.sbtRegister->isEnabled());
}

// Enter on an empty box does nothing; a text swiped is stored and the dialog closes;
// another person's card text is refused and the dialog stays.
void TstOpCardScreens::readOnlyCard()
{
    QFETCH(QString, engine);
    QFETCH(bool, employee);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    if (employee)
        env.db().exec("INSERT INTO B_Employee (E_ID, E_Name, ReadCard) VALUES ('E2', '别人', 'R-x')");
    else
        env.db().exec("INSERT INTO B_User (UserID, UName, RType, ReadCard) VALUES ('O2', '别人', 2, 'R-x')");
    TFrmBaseOperatorReadCard form;
    openFor(form, env.key(employee), employee);
    QVERIFY(form.tmBlink->isActive());
    QCOMPARE(form.tmBlink->interval(), 500);
    // The label may already have blinked while the window came up, so the test notes its present
    // state and waits for the opposite one.
    const bool shown = form.lblCard->isVisible();
    QTRY_VERIFY(form.lblCard->isVisible() != shown);

    // A card swipe arrives as typed text followed by Enter, so Enter on an empty box stands for a
    // swipe that delivered nothing.
    QTest::keyClick(form.edtCard, Qt::Key_Return);
    QVERIFY(form.isVisible());
    QVERIFY(env.prompter().texts().isEmpty());
    QVERIFY(form.focusWidget() == form.edtCard);   // the next swipe lands in the box

    typeKeys(form.edtCard, QStringLiteral("R-x"));
    QTest::keyClick(form.edtCard, Qt::Key_Return);
    QVERIFY(form.isVisible());
    QVERIFY(env.last().contains(QStringLiteral("别人")));
    QVERIFY(!env.last().contains(QStringLiteral("R-x")));
    // If the refused text stayed in the box, the next swipe would be added to it and read as
    // "R-xR-7".
    QVERIFY(form.edtCard->text().isEmpty());

    typeKeys(form.edtCard, QStringLiteral("R-7"));
    QTest::keyClick(form.edtCard, Qt::Key_Return);
    QCOMPARE(env.last(), QStringLiteral("只读卡登记成功！"));
    QVERIFY(!form.isVisible());
    QCOMPARE(env.column(employee, "ReadCard"), QStringLiteral("R-7"));
    // The stored text is tried where it is meant to be used: for an employee in a manager's
    // approval, for an operator at the login.
    if (employee)
        QCOMPARE(core::managerByCard(env.db(), "R-7").value().E_ID, QStringLiteral("E1"));
    else
        QCOMPARE(core::loginByWedgeCard(env.db(), {true, false}, "R-7").op.UserID, QStringLiteral("O1"));
}

// The rights screen's three buttons open the three dialogs for the operator selected.
void TstOpCardScreens::rightsScreenButtons()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // The card already has the staff key, so the dialog can make it without re-keying it first.
    env.card->putCard(QStringLiteral("old"), QStringLiteral("staff"));
    core::TFrmRight form;
    form.setRightsMask(kFullMask);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A group is chosen first, and the user list is searched only afterwards. O1 was added with
    // RType 1 and is expected under the first group.
    QTest::mouseClick(form.lbGroup->viewport(), Qt::LeftButton, {},
                      form.lbGroup->visualItemRect(form.lbGroup->item(0)).center());
    int row = -1;
    // The row is found by the U_ID kept in the item's user data, so neither the sort order nor the
    // label text matters.
    for (int i = 0; i < form.lbUser->count(); ++i)
        if (form.lbUser->item(i)->data(Qt::UserRole).toLongLong() == env.uid)
            row = i;
    QVERIFY(row >= 0);
    QTest::mouseClick(form.lbUser->viewport(), Qt::LeftButton, {}, form.lbUser->visualItemRect(form.lbUser->item(row)).center());

    QString title;
    // All three scripts write to the same title variable, so each value is compared before the
    // next dialog opens.
    whenModal([&](QDialog* d) {
        title = d->windowTitle();
        press(d, "sbtMake");
    });
    press(&form, "sbtCard");
    QCOMPARE(title, QStringLiteral("制作操作员登陆卡【甲】"));
    // The operator's login id has replaced the text "old" on the card.
    QCOMPARE(core::ReadCard(*env.card, QStringLiteral("staff")), QStringLiteral("O1"));

    whenModal([&](QDialog* d) {
        title = d->windowTitle();
        // No finger is selected here, so the dialog's initial choice applies, and the print must
        // end up in Hand1. Three good presses complete it.
        press(d, "sbtRegister");
        for (int i = 0; i < 3; ++i)
            env.finger->placeFinger(QStringLiteral("fp-r"));
    });
    press(&form, "sbtHand");
    QCOMPARE(title, QStringLiteral("操作员登记指纹【甲】"));
    QCOMPARE(env.column(false, "Hand1"), QStringLiteral("fp-r"));

    whenModal([&](QDialog* d) {
        title = d->windowTitle();
        auto* box = d->findChild<QLineEdit*>("edtCard");
        typeKeys(box, QStringLiteral("W-1"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    press(&form, "sbtReadCard");
    QCOMPARE(title, QStringLiteral("卡登记【甲】"));
    QCOMPARE(env.column(false, "ReadCard"), QStringLiteral("W-1"));
}

// An account added and saved, an item refused before and added after, found by a name
// with a quote, taken out through its dialog, and taken out no second time.
void TstOpCardScreens::drinksDeposit()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    TFrmBaseFSCF form;
    form.setRightsMask(kFullMask);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.shownAccounts(), 0);

    QTest::mouseClick(form.sbtAddM, Qt::LeftButton);
    // The new account counts as shown although it is not in the database yet.
    QCOMPARE(form.shownAccounts(), 1);
    QVERIFY(form.edtJID->text().startsWith(QStringLiteral("JC")));
    QCOMPARE(form.edtOperator->text(), QStringLiteral("管理员"));
    typeKeys(form.edtJMan, QStringLiteral("O'Brien"));
    // The account has no key before it is saved, so an item could not refer to it. Message 1068
    // appears and no row is added.
    QTest::mouseClick(form.sbtAddD, Qt::LeftButton);
    QCOMPARE(env.last(), QStringLiteral("请先保存寄放单！"));
    QCOMPARE(form.shownItems(), 0);
    QTest::mouseClick(form.sbtSaveM, Qt::LeftButton);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    QCOMPARE(db.scalar("SELECT JMan FROM C_JSCF").toString(), QStringLiteral("O'Brien"));
    // After a successful save nothing may be left waiting, or a later save would write it again.
    QVERIFY(!form.accountsPending());

    // A second account, so that the find has something to leave out.
    QTest::mouseClick(form.sbtAddM, Qt::LeftButton);
    typeKeys(form.edtJMan, QStringLiteral("张三"));
    QTest::mouseClick(form.sbtSaveM, Qt::LeftButton);
    QCOMPARE(form.shownAccounts(), 2);
    // The find narrows the list from two accounts to one and makes that one current, so the item
    // added next belongs to O'Brien.
    typeKeys(form.edtFindName, QStringLiteral("O'B"));
    QTest::mouseClick(form.sbtFind, Qt::LeftButton);
    QCOMPARE(form.shownAccounts(), 1);
    QCOMPARE(form.currentAccount()->JMan, QStringLiteral("O'Brien"));

    QTest::mouseClick(form.sbtAddD, Qt::LeftButton);
    QCOMPARE(form.shownItems(), 1);
    // The form shows the defaults of a new item, the status 存放 and 15 days, before anything is
    // typed.
    QCOMPARE(form.edtStatus->text(), QStringLiteral("存放"));
    QCOMPARE(form.edtKDateNum->value(), 15);
    typeKeys(form.edtJSContent, QStringLiteral("茅台两瓶"));
    QTest::mouseClick(form.sbtSaveD, Qt::LeftButton);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    QCOMPARE(db.scalar("SELECT JSContent FROM C_JSCFDetail").toString(), QStringLiteral("茅台两瓶"));

    // Items follow the account on show.
    form.edtFindName->clear();
    // With both search boxes empty the find keeps every account, which brings the second one back.
    QTest::mouseClick(form.sbtFind, Qt::LeftButton);
    QCOMPARE(form.shownAccounts(), 2);
    clickRow(form.gridMaster, 1, QStringLiteral("JID"));
    QCOMPARE(form.currentAccount()->JMan, QStringLiteral("张三"));
    QCOMPARE(form.shownItems(), 0);
    clickRow(form.gridMaster, 0, QStringLiteral("JID"));
    QCOMPARE(form.shownItems(), 1);

    // The account still holds a deposited item: deleting it is refused at the save.
    QTest::mouseClick(form.sbtDelM, Qt::LeftButton);
    // Deleting only marks the account; the check for items still deposited is made when the marks
    // are saved.
    QTest::mouseClick(form.sbtSaveM, Qt::LeftButton);
    QVERIFY(env.last().contains(QStringLiteral("不能删除")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM C_JSCF").toInt(), 2);
    // The refused deletion is still pending after the failed save. Cancelling drops it and puts
    // the row back in the list.
    QTest::mouseClick(form.sbtCancelM, Qt::LeftButton);
    QCOMPARE(form.shownAccounts(), 2);
    QVERIFY(!form.accountsPending());
    // The account and then its item are selected again, because the take-out works on the current
    // item.
    clickRow(form.gridMaster, 0, QStringLiteral("JID"));
    QCOMPARE(form.currentAccount()->JMan, QStringLiteral("O'Brien"));
    clickRow(form.gridDetail, 0, QStringLiteral("JSContent"));

    whenModal([](QDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("酒水取存"));
        QCOMPARE(d->findChild<QLineEdit*>("edtJSContent")->text(), QStringLiteral("茅台两瓶"));
        auto* who = d->findChild<QLineEdit*>("edtQOperator");
        // Typed text is added to what a box already holds, so the clerk box is emptied before the
        // name goes in.
        who->clear();
        typeKeys(who, QStringLiteral("小王"));
        typeKeys(d->findChild<QLineEdit*>("edtRemark"), QStringLiteral("客人取走"));
        press(d, "sbtSave");
    });
    // The call returns once the dialog has closed, so the fields checked next already show the
    // item as taken out.
    QTest::mouseClick(form.sbtTakeOut, Qt::LeftButton);
    QCOMPARE(form.edtStatus->text(), QStringLiteral("已取"));
    QCOMPARE(form.edtQOperator->text(), QStringLiteral("小王"));
    QVERIFY(!form.edtQZDate->text().isEmpty());
    QVERIFY(!form.edtJSContent->isEnabled());
    // Kept as text to prove later that another click does not change the take-out time.
    const QString first = db.scalar("SELECT QZDate FROM C_JSCFDetail").toString();

    // Taken out already: the button opens nothing.
    bool opened = false;
    whenModal([&](QDialog*) { opened = true; }, 3);
    QTest::mouseClick(form.sbtTakeOut, Qt::LeftButton);
    // Keeps the event loop running for a moment, so that a dialog opening late would still be
    // noticed.
    QTest::qWait(100);
    QVERIFY(!opened);
    QCOMPARE(db.scalar("SELECT QZDate FROM C_JSCFDetail").toString(), first);

    // Ctrl+P prints the account on show with its items through the tag's default template.
    const QString folder = env.dir() + QStringLiteral("/rep/6104");
    // QFile::copy does not create folders, so the template's folder is made first.
    QDir().mkpath(folder);
    QVERIFY(QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/rep/6104/6104.rmf"),
                        folder + QStringLiteral("/6104.rmf")));
    form.activateWindow();
    // The key press goes to the focus widget, and without an active window there is none.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(env.printed.size(), 1);
    const QString text = testsupport::pdfText(env.printed.first());
    // The contents are compared only when text could be taken from the PDF; that exactly one print
    // was made is checked in either case.
    if (!text.isEmpty()) {
        QVERIFY(text.contains(QStringLiteral("O'Brien")));
        QVERIFY(text.contains(QStringLiteral("茅台两瓶")));
    }
}

QTEST_MAIN(TstOpCardScreens)
#include "tst_opcardscreens.moc"
