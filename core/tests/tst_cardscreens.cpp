#include "core/logic/Prompter.h"
#include "core/logic/Secrets.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UBaseCarCheck.h"
#include "core/screens/UBaseMemo.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "core/screens/UBaseVIPSK.h"
#include "core/screens/UVIPPWD.h"
#include "platform/logic/IniFile.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace core;
using testsupport::press;
using testsupport::pressAll;
using testsupport::whenModal;

namespace {

void addEmployee(Db& db, const QString& code, const QString& name, bool manager, const QString& pwd,
                 const QString& card)
{
    db.exec("INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, PWD, ReadCard, isCard) "
            "VALUES (:id, :name, '男', :m, :pwd, :card, 1)",
            {{":id", code}, {":name", name}, {":m", manager ? 1 : 0}, {":pwd", testsupport::fixtureHash(pwd)},
             {":card", card}});
}

// Types a password on the confirmation keyboard that the next modal dialog is, then "确定".
void typeOnKeyboard(const QString& password, bool* seen = nullptr)
{
    whenModal([password, seen](QDialog* d) {
        if (seen)
            *seen = d->windowTitle().contains(QStringLiteral("确认操作"));
        QStringList keys;
        for (const QChar c : password)
            keys.append(QStringLiteral("key_%1").arg(c));
        keys.append(QStringLiteral("btnOK"));
        pressAll(d, keys);
    });
}

QStringList captions(QTableWidget* grid)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out.append(grid->horizontalHeaderItem(c)->text());
    return out;
}

} // namespace

class TstCardScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pinDialog();
    void swipeWithPin();
    void swipeIssuing();
    void privilegeByPassword();
    void privilegeByCard();
    void touchApproval();
    void touchApprovalByCard();
    void cardCheck();

private:
    void makePub(bool remark, bool mima, bool readCard, ProgramKind kind = ProgramKind::Corvane);

    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // What the dialogs are given: the shared routines of the program they run in.
    std::unique_ptr<TZuzOvoPublic> m_pub;
    std::shared_ptr<platform::SimulatedCardReader> m_reader;
    std::shared_ptr<platform::CardReader> m_oldReader;
    std::shared_ptr<platform::FingerprintReader> m_oldFinger;
};

void TstCardScreens::init()
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>("sqlite");
    m_reader = std::make_shared<platform::SimulatedCardReader>();
    m_oldReader = platform::installCardReader(m_reader);
    m_oldFinger = platform::installFingerprintReader(std::make_shared<platform::NoFingerprintReader>());
    Db& db = m_env->db();
    db.exec("DELETE FROM B_Employee");
    addEmployee(db, "E001", "王经理", true, "m1", "C-1");
    addEmployee(db, "E002", "小李", false, "w2", "C-2");
}

void TstCardScreens::cleanup()
{
    m_pub.reset();
    platform::installCardReader(m_oldReader);
    platform::installFingerprintReader(m_oldFinger);
    m_env.reset();
}

void TstCardScreens::makePub(bool remark, bool mima, bool readCard, ProgramKind kind)
{
    m_pub = std::make_unique<TZuzOvoPublic>(kind);
    m_pub->setDb(&m_env->db());
    m_pub->option.TCMangerMIRemark = remark;
    m_pub->option.MangerMIMA = mima;
    m_pub->option.TCReadCard = readCard;
    m_pub->option.empCardPWD = "staff";
}

// The PIN dialog through its widgets: a wrong PIN clears the box, Esc clears a typed PIN
// and closes an empty box, the right PIN closes with the flag.
void TstCardScreens::pinDialog()
{
    int checks = 0;
    TFrmVIPPWD dlg([&](const QString& typed) { ++checks; return typed == "1234"; });
    dlg.show();
    QCOMPARE(dlg.edtPWD->echoMode(), QLineEdit::Password);
    QTest::keyClicks(dlg.edtPWD, "99");
    QTest::keyClick(dlg.edtPWD, Qt::Key_Return);
    QCOMPARE(dlg.edtPWD->text(), QString());
    QVERIFY(dlg.isVisible());
    QTest::keyClick(dlg.edtPWD, Qt::Key_Return);   // an empty box checks nothing
    QCOMPARE(checks, 1);
    QTest::keyClicks(dlg.edtPWD, "12");
    QTest::keyClick(dlg.edtPWD, Qt::Key_Escape);
    QCOMPARE(dlg.edtPWD->text(), QString());
    QVERIFY(dlg.isVisible());
    QTest::keyClicks(dlg.edtPWD, "1234");
    QTest::keyClick(dlg.edtPWD, Qt::Key_Return);
    QVERIFY(dlg.confirmed());
    QVERIFY(!dlg.isVisible());

    TFrmVIPPWD esc([](const QString&) { return true; });
    esc.show();
    QTest::keyClick(esc.edtPWD, Qt::Key_Escape);
    QVERIFY(!esc.isVisible());
    QVERIFY(!esc.confirmed());
}

// A member card on the Mifare reader, keyed with the sealed member key: the poll reads it,
// the PIN is asked in the PIN dialog, and the dialog closes with the card.
void TstCardScreens::swipeWithPin()
{
    Db& db = m_env->db();
    db.exec("UPDATE P_VIPSet SET CardPWD = :k, isUMIMa = 1", {{":k", sealSecret("vipkey")}});
    db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD) VALUES ('V1', '会员', '88001', :p)",
            {{":p", testsupport::fixtureHash("1234")}});
    makePub(false, false, false);
    m_reader->putCard("88002", "vipkey");

    TFrmBaseVIPSK dlg(*m_pub, MemberCardPlace{}, SwipeRules{true, false, true});
    dlg.show();
    QVERIFY(dlg.waiter()->timer().isActive());
    dlg.waiter()->tick();                       // not a member's card: stays open
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.lblSK->text(), QStringLiteral("卡无效，请重新刷卡."));

    m_reader->putCard("88001", "vipkey");
    whenModal([](QDialog* pin) {
        auto* box = pin->findChild<QLineEdit*>("edtPWD");
        QVERIFY(box);
        QVERIFY(pin->toolTip().isEmpty() && box->toolTip().isEmpty());
        QTest::keyClicks(box, "1234");
        QTest::keyClick(box, Qt::Key_Return);
    });
    dlg.waiter()->tick();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), QStringLiteral("88001"));
    QVERIFY(!dlg.waiter()->timer().isActive());
}

// Issuing a new card: a member's card typed by a wedge reader shows 1183 and stays as
// typed; an unknown card closes the dialog with its text.
void TstCardScreens::swipeIssuing()
{
    Db& db = m_env->db();
    db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('V1', '会员', '88001')");
    makePub(false, false, false, ProgramKind::Mesaro);
    TFrmBaseVIPSK dlg(*m_pub, MemberCardPlace{}, SwipeRules{false, false, false});
    dlg.show();
    QTest::keyClicks(dlg.edtCard, "88001");
    QTest::keyClick(dlg.edtCard, Qt::Key_Return);
    QCOMPARE(m_env->prompter().texts(), QStringList{"1183"});
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.edtCard->text(), QStringLiteral("88001"));
    dlg.edtCard->clear();
    QTest::keyClicks(dlg.edtCard, "88002");
    QTest::keyClick(dlg.edtCard, Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), QStringLiteral("88002"));
}

// A reason, then the manager picked from his list confirms on the touch keyboard; with
// MangerMIMA off the password is asked all the same. A wrong password approves nothing.
void TstCardScreens::privilegeByPassword()
{
    makePub(true, false, false);
    TFrmBaseSelTSMemo dlg(*m_pub, MemoVoid, nullptr);
    dlg.show();
    QCOMPARE(captions(dlg.grdMemo), (QStringList{"类别", "特权备注"}));
    QCOMPARE(dlg.grdMemo->rowCount(), 2);
    QCOMPARE(dlg.grdManager->rowCount(), 1);
    QCOMPARE(dlg.focusWidget(), dlg.edtCard);
    dlg.grdMemo->setCurrentCell(1, 0);
    press(&dlg, "btnOK");
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("重复点单"));
    QCOMPARE(dlg.pcMain->currentWidget(), dlg.tsManager);

    typeOnKeyboard("m9");
    QTest::keyClick(&dlg, Qt::Key_F4);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.confirmed());

    bool keyboardShown = false;
    typeOnKeyboard("m1", &keyboardShown);
    press(&dlg, "btnOK");
    QVERIFY(keyboardShown);
    QVERIFY(dlg.confirmed());
    QCOMPARE(dlg.resultText(), QStringLiteral("王经理重复点单"));
}

// With TCReadCard the manager list and "确定(F4)" are hidden: a waiter's card approves
// nothing, the manager's Mifare card approves with the reason of the list's current row.
void TstCardScreens::privilegeByCard()
{
    makePub(true, false, true);
    TFrmBaseSelTSMemo dlg(*m_pub, MemoGift, nullptr);
    dlg.show();
    QVERIFY(!dlg.pcMain->isTabVisible(dlg.pcMain->indexOf(dlg.tsManager)));
    QVERIFY(!dlg.btnOK->isVisible());
    QVERIFY(dlg.waiter()->timer().isActive());
    QTest::keyClicks(dlg.edtCard, "C-2");
    QTest::keyClick(dlg.edtCard, Qt::Key_Return);
    QCOMPARE(dlg.edtCard->text(), QString());
    QVERIFY(!dlg.confirmed());

    m_reader->putCard("C-1", "staff");
    dlg.grdMemo->setCurrentCell(1, 0);
    dlg.waiter()->tick();
    QVERIFY(dlg.confirmed());
    QCOMPARE(dlg.resultText(), QStringLiteral("王经理经理招待"));
    QVERIFY(!dlg.waiter()->timer().isActive());
}

// The touch dialog: manager buttons first; a reason alone approves without
// TCMangerMIRemark; with it, the reason and then the manager with his password.
void TstCardScreens::touchApproval()
{
    platform::IniFile(m_env->folder().filePath("PosSet.ini")).writeString("set", "panel11", "255");
    makePub(false, false, false, ProgramKind::Mesaro);
    {
        TFrmBaseMemo dlg(*m_pub, MemoDiscount, nullptr);
        dlg.show();
        QCOMPARE(dlg.mode(), 0);
        QCOMPARE(dlg.choiceButtons().size(), 1);
        QPushButton* manager = dlg.choiceButtons().first();
        QCOMPARE(manager->text(), QStringLiteral("王经理"));
        QCOMPARE(manager->size(), QSize(TFrmBaseMemo::ButtonWidth, TFrmBaseMemo::ButtonHeight));
        QVERIFY(manager->styleSheet().contains("#ff0000"));
        press(&dlg, "btnReason");
        QCOMPARE(dlg.mode(), 1);
        QStringList reasons;
        for (QPushButton* b : dlg.choiceButtons())
            reasons.append(b->text());
        QCOMPARE(reasons, (QStringList{"老顾客优惠", "经理特批"}));
        QTest::mouseClick(dlg.choiceButtons().at(1), Qt::LeftButton);
        QVERIFY(dlg.confirmed());
        QCOMPARE(dlg.resultText(), QStringLiteral("经理特批"));
    }

    makePub(true, false, false, ProgramKind::Mesaro);
    TFrmBaseMemo dlg(*m_pub, MemoDiscount, nullptr);
    dlg.show();
    press(&dlg, "btnReason");
    QTest::mouseClick(dlg.choiceButtons().at(0), Qt::LeftButton);
    QVERIFY(!dlg.confirmed());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("老顾客优惠"));
    QCOMPARE(dlg.mode(), 0);
    // A wedge card approves nothing without TCReadCard.
    QTest::keyClicks(dlg.edtCard, "C-1");
    QTest::keyClick(dlg.edtCard, Qt::Key_Return);
    QVERIFY(!dlg.confirmed());
    typeOnKeyboard("m1");
    QTest::mouseClick(dlg.choiceButtons().at(0), Qt::LeftButton);
    QVERIFY(dlg.confirmed());
    QCOMPARE(dlg.resultText(), QStringLiteral("王经理老顾客优惠"));
}

// With TCReadCard the dialog opens on the reasons without the mode buttons, and after a
// reason a manager's card closes it with his name and the reason.
void TstCardScreens::touchApprovalByCard()
{
    makePub(true, false, true, ProgramKind::Quillet);
    TFrmBaseMemo dlg(*m_pub, MemoReturn, nullptr);
    dlg.show();
    QVERIFY(!dlg.btnManager->isVisible());
    QVERIFY(!dlg.btnReason->isVisible());
    QCOMPARE(dlg.mode(), 1);
    QVERIFY(dlg.waiter()->timer().isActive());
    QTest::mouseClick(dlg.choiceButtons().at(2), Qt::LeftButton);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("出品质量问题"));
    QCOMPARE(dlg.mode(), 1);
    m_reader->putCard("C-2", "staff");
    dlg.waiter()->tick();
    QVERIFY(!dlg.confirmed());
    // A wrong key: the front desks read silently.
    m_reader->putCard("C-1", "other");
    dlg.waiter()->tick();
    QVERIFY(m_env->prompter().messages.isEmpty());
    QTest::keyClicks(dlg.edtCard, "C-1");
    QTest::keyClick(dlg.edtCard, Qt::Key_Return);
    QVERIFY(dlg.confirmed());
    QCOMPARE(dlg.resultText(), QStringLiteral("王经理出品质量问题"));
}

// The card check lists no secret column, narrows the lists to a card's owner, and clears
// a registration only once a manager approved it.
void TstCardScreens::cardCheck()
{
    makePub(false, false, false);
    TFrmBaseCarCheck dlg(*m_pub);
    dlg.show();
    for (QTableWidget* grid : {dlg.grdUser, dlg.grdEmployee})
        for (const QString& c : captions(grid))
            QVERIFY2(!c.contains("密码") && !c.contains("卡号"), qPrintable(c));
    QCOMPARE(dlg.grdEmployee->rowCount(), 2);
    QTest::keyClicks(dlg.edtCard, "C-2");
    QTest::keyClick(dlg.edtCard, Qt::Key_Return);
    QCOMPARE(dlg.grdEmployee->rowCount(), 1);
    QCOMPARE(dlg.grdEmployee->item(0, 1)->text(), QStringLiteral("小李"));
    QCOMPARE(dlg.grdUser->rowCount(), 0);

    // Refused: the approval closed without a manager.
    whenModal([](QDialog* d) { QCOMPARE(d->windowTitle(), QStringLiteral("特权备注")); });
    dlg.pmEmployeeClear->trigger();
    Db& db = m_env->db();
    QCOMPARE(db.scalar("SELECT ReadCard FROM B_Employee WHERE E_ID = 'E002'").toString(), QStringLiteral("C-2"));

    // Approved by the manager's card: the waiter's card is cleared.
    whenModal([](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>("edtCard");
        QTest::keyClicks(box, "C-1");
        QTest::keyClick(box, Qt::Key_Return);
    });
    dlg.pmEmployeeClear->trigger();
    QVERIFY(db.scalar("SELECT ReadCard FROM B_Employee WHERE E_ID = 'E002'").isNull());
    QCOMPARE(db.scalar("SELECT ReadCard FROM B_Employee WHERE E_ID = 'E001'").toString(), QStringLiteral("C-1"));
    QCOMPARE(dlg.grdEmployee->rowCount(), 2);
}

QTEST_MAIN(TstCardScreens)
#include "tst_cardscreens.moc"
