/*
 * Operates the member recharge screen as a cashier would, by typing, clicking tabs and buttons and
 * answering dialogs, and checks the form, the messages and the database after each step. Env
 * supplies member V1 with a balance of 20, one journal row and one bonus rule, so the expected
 * totals follow from those figures. Settings that a test needs are saved before the form is built.
 * Swipes and confirmations are prepared before the click that asks for them.
 */
#include "core/screens/FunctionRegistry.h"
#include "platform/logic/CardReader.h"
#include "stock/logic/Clients.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseVIPMoneyCZ.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// 4096 - 2: bits 1 to 11 are set and bit 0 is clear.
constexpr int kFullMask = 4094;

// The member's code V1 and card number CARD1 differ, so tests can find the member by typing the
// one or swiping the other. The single opening journal row is why journalRows starts at 1.
class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine)
        : ScreenEnvironment(engine, {{"1029", "保存成功！"}, {"1030", "保存失败！"}, {"1031", "确定要删除当前记录吗？"},
                                     {"1092", "请输入正确的数值！"}, {"1177", "请输入充值金额！"}, {"1178", "充值失败！"},
                                     {"1179", "充值成功！"}, {"1188", "请输入卡号！"}})
    {
        // Replaces the installed reader so that no real device can feed cards into a test. The
        // previous one is kept and put back by the destructor, because the installed reader
        // outlives this object.
        m_old = platform::installCardReader(std::make_shared<platform::NoCardReader>());
        registerScreens();
        db().exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, UseState, isCZ, YMoney) "
                  "VALUES ('V1', '张三', 'CARD1', 3, '使用', 1, 20)");
        db().exec("INSERT INTO P_VIPMoney (VIP, CZTT, M_ID, CMoney) VALUES ('V1', '制卡面值', 'V1', 20)");
        db().exec("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney) VALUES ('满200送30', 200, 30)");
    }
    ~Env() { platform::installCardReader(m_old); }
    // With no messages yet the index is -1, for which value() returns an empty string, so a
    // comparison fails normally instead of crashing.
    QString last() { return prompter().texts().value(prompter().texts().size() - 1); }
    Money balance() { return Money::fromVariant(db().scalar("SELECT YMoney FROM B_Client WHERE C_ID = 'V1'")); }
    int journalRows() { return db().scalar("SELECT COUNT(*) FROM P_VIPMoney").toInt(); }

private:
    std::shared_ptr<platform::CardReader> m_old;
};

// The rights are set before the form is shown, and the wait lets the window appear before the
// first simulated click or key.
void open(TFrmBaseVIPMoneyCZ& form)
{
    form.setRightsMask(kFullMask);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Clicks the middle of the tab itself, so the form changes page the way it does for a user.
void clickTab(QTabWidget* tabs, int page)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
}

// Selects and deletes the old text first; otherwise typing 250 into a box that shows 0 could give
// 0250.
void typeOver(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeKeys(box, text);
}

// Typing on the current cell opens its editor; Tab ends it and opens the next cell's.
void typeCell(QTableWidget* g, const QString& text)
{
    // Focus tells the two cases apart. On the grid itself, the first character opens the editor
    // and the rest must go to that new widget: "满300送50" is sent as "满" and then "300送50". After a
    // Tab the next editor already has the focus and takes the whole text.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == g) {
        typeKeys(g, text.left(1));
        editor = QApplication::focusWidget();
        QVERIFY(editor && editor != g);
        typeKeys(editor, text.mid(1));
    } else {
        typeKeys(editor, text);
    }
    QTest::keyClick(editor, Qt::Key_Tab);
}

// The card swipe dialog that opens next gets `text` typed and Enter, or Esc when empty.
void swipeNext(const QString& text)
{
    // The handler is only armed here, so this must come before the click that opens the dialog.
    // The text is captured by value because the handler runs later.
    whenModal([text](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("edtCard"));
        QVERIFY(box);
        if (text.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

} // namespace

class TstRechargeScreen : public QObject
{
    Q_OBJECT
private slots:
    void findAndRecharge_data() { testsupport::engineRows(); }
    void findAndRecharge();
    void swipeRequiredForTheRecharge_data() { testsupport::engineRows(); }
    void swipeRequiredForTheRecharge();
    void settingsSaveOnTheirPagesOnly_data() { testsupport::engineRows(); }
    void settingsSaveOnTheirPagesOnly();
    void rulesAddedAndDeleted_data() { testsupport::engineRows(); }
    void rulesAddedAndDeleted();
    void receiptAfterTheRecharge_data() { testsupport::engineRows(); }
    void receiptAfterTheRecharge();
    void registeredForItsTag();
};

// Enter in the card box finds the member; a wrong amount is refused, a good one recharged
// with its bonus, the boxes reset and the balance shown anew.
void TstRechargeScreen::findAndRecharge()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    TFrmBaseVIPMoneyCZ form;
    open(form);
    QVERIFY(form.pnlFind->isVisible());

    // Enter in the empty box must ask for a card number and not search.
    form.edtFindCard->setFocus();
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
    QCOMPARE(env.last(), QStringLiteral("请输入卡号！"));
    // The member code is typed here, not the card number, so the box has to accept the code as
    // well.
    typeKeys(form.edtFindCard, "V1");
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
    QCOMPARE(form.members().size(), 1);
    QCOMPARE(form.findChild<QLineEdit*>("edtC_Name")->text(), QStringLiteral("张三"));
    QCOMPARE(Money::parse(form.edtBalance->text()), Money::fromInt(20));

    for (const char* wrong : {"1e5", "-50"}) {
        typeOver(form.edtAmount, wrong);
        click(form.btnRecharge);
        QCOMPARE(env.last(), QStringLiteral("请输入正确的数值！"));
    }
    // Still just the opening row: neither refused amount was written.
    QCOMPARE(env.journalRows(), 1);

    typeOver(form.edtAmount, "250");
    typeKeys(form.edtNote, QStringLiteral("生日充值"));
    click(form.btnRecharge);
    QCOMPARE(env.last(), QStringLiteral("充值成功！"));
    QCOMPARE(form.edtAmount->text(), QStringLiteral("0"));
    QVERIFY(form.edtNote->text().isEmpty());
    // 20 + 250 + 30 = 300, as 250 reaches the rule for 200. The journal grows from one row to
    // three, one for the amount and one for the bonus.
    QCOMPARE(Money::parse(form.edtBalance->text()), Money::fromInt(300));
    QCOMPARE(env.balance(), Money::fromInt(300));
    QCOMPARE(env.journalRows(), 3);
    // The note is looked up on the recharge row; the bonus row carries the rule's name in CZTT
    // instead.
    QCOMPARE(env.db().scalar("SELECT Remark FROM P_VIPMoney WHERE CZTT = '充值'").toString(), QStringLiteral("生日充值"));
}

// With the card required, a cancelled swipe recharges nothing; a swiped card is the member.
void TstRechargeScreen::swipeRequiredForTheRecharge()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // Loaded, changed and saved as a whole, so the other settings keep their values.
    VIPSettings s = loadVIPSettings(env.db());
    s.isCZCard = true;
    s.isFindCard = true;
    saveVIPSettings(env.db(), s);
    TFrmBaseVIPMoneyCZ form;
    open(form);
    // With these settings the member is named by the swipe, so the find panel is hidden.
    QVERIFY(!form.pnlFind->isVisible());

    typeOver(form.edtAmount, "50");
    swipeNext(QString());
    click(form.btnRecharge);
    QCOMPARE(env.journalRows(), 1);
    QCOMPARE(env.balance(), Money::fromInt(20));

    // The amount is not typed again: the cancelled swipe must have left 50 in its box. 20 + 50 =
    // 70, with no bonus because 50 is below 200.
    swipeNext(QStringLiteral("CARD1"));
    click(form.btnRecharge);
    QCOMPARE(env.last(), QStringLiteral("充值成功！"));
    QCOMPARE(env.balance(), Money::fromInt(70));
    QCOMPARE(Money::parse(form.edtBalance->text()), Money::fromInt(70));
}

// Changes one setting on each of two pages and saves once, so the single save must collect values
// from the page that is no longer in front as well.
void TstRechargeScreen::settingsSaveOnTheirPagesOnly()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    TFrmBaseVIPMoneyCZ form;
    open(form);
    QVERIFY(!form.btnSaveSettings->isVisible());
    clickTab(form.pgcBottom, 1);
    QVERIFY(form.btnSaveSettings->isVisible());
    // Aimed at the box near the left edge, since a check box can be wider than its active area and
    // a click in its middle may then do nothing.
    QTest::mouseClick(form.chkPrint, Qt::LeftButton, {}, QPoint(6, form.chkPrint->height() / 2));
    clickTab(form.pgcBottom, 2);
    form.cbCarType->setFocus();
    // One step down from the preset type is expected to reach "IC卡".
    QTest::keyClick(form.cbCarType, Qt::Key_Down);
    click(form.btnSaveSettings);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    const VIPSettings s = loadVIPSettings(env.db());
    QVERIFY(s.isPrint);
    QCOMPARE(s.CarType, QStringLiteral("IC卡"));
    clickTab(form.pgcBottom, 0);
    QVERIFY(!form.btnSaveSettings->isVisible());
}

// 新增 a rule typed into the grid, 保存 writes it and the next recharge earns it; 删除 asks
// and deletes at once.
void TstRechargeScreen::rulesAddedAndDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    TFrmBaseVIPMoneyCZ form;
    open(form);
    clickTab(form.pgcTop, 1);
    // The rule seeded by Env is the one row present.
    QCOMPARE(form.grdRules->rowCount(), 1);
    click(form.btnRuleAdd);
    QTableWidget* g = form.grdRules;
    // Focus on the grid makes typeCell open an editor for the first cell. Adding must have made
    // the new row's first cell current, as typeCell does not choose a cell.
    g->setFocus();
    for (const char* cell : {"满300送50", "300", "50"})
        typeCell(g, QString::fromUtf8(cell));
    click(form.btnRuleSave);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    // Found by its threshold, which the seeded rule of 200 does not share.
    QCOMPARE(Money::fromVariant(env.db().scalar("SELECT SMoney FROM P_VIPMoneyCL WHERE CMoney = 300")), Money::fromInt(50));

    env.prompter().queueConfirm(true);
    // Deletion works on the current row, so the first one is clicked. A table receives mouse
    // clicks on its viewport, not on the widget itself.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, 0)).center());
    click(form.btnRuleDelete);
    // Two rules less one, read from the table with no save in between.
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM P_VIPMoneyCL").toInt(), 1);
    QCOMPARE(g->rowCount(), 1);
}

// With "打印充值单" on, the shipped receipt prints the recharge and its bonus after the
// commit; without the template the operator is told and the recharge stays.
void TstRechargeScreen::receiptAfterTheRecharge()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    VIPSettings s = loadVIPSettings(env.db());
    s.isPrint = true;
    saveVIPSettings(env.db(), s);
    // Set to a name that appears nowhere else, so that finding it in the printed text proves the
    // operator was filled in.
    env.pub().currentOperator.UName = QStringLiteral("收银员甲");
    // The template is taken from the source tree named by the environment variable. Copying does
    // not overwrite, so it also fails if the file is already there.
    QVERIFY(QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + "/resources/files/CZPrint.rmf", env.dir() + "/CZPrint.rmf"));
    TFrmBaseVIPMoneyCZ form;
    open(form);
    typeKeys(form.edtFindCard, "V1");
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
    typeOver(form.edtAmount, "250");
    click(form.btnRecharge);
    // Amount and bonus share one receipt, hence one print and not two.
    QCOMPARE(env.printed.size(), 1);
    const QString text = testsupport::pdfText(env.printed.first());
    // Empty text is taken to mean that the extraction tool is missing; the skip also leaves out
    // the missing-template part below.
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    for (const QString& want : {QStringLiteral("满200送30"), QStringLiteral("250"), QStringLiteral("300"), QStringLiteral("收银员甲")})
        QVERIFY2(text.contains(want), qPrintable(want + " in\n" + text));

    QFile::remove(env.dir() + "/CZPrint.rmf");
    typeOver(form.edtAmount, "10");
    click(form.btnRecharge);
    // All messages are searched because the one about the template need not be the last.
    QVERIFY2(env.prompter().texts().join('\n').contains("CZPrint.rmf"), qPrintable(env.prompter().texts().join('\n')));
    // 300 + 10 = 310: the failed print must not undo the recharge, and 10 earns no bonus.
    QCOMPARE(env.balance(), Money::fromInt(310));
    // The form must report the missing template, not create a file in its place.
    QVERIFY(!QFile::exists(env.dir() + "/CZPrint.rmf"));
}

// Registers the screens itself, so it needs no Env and no earlier test. The cast gives null both
// for an unknown tag and for a screen of another class, so one check covers both, and the pointer
// frees the screen.
void TstRechargeScreen::registeredForItsTag()
{
    registerScreens();
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(kTagVIPRecharge));
    QVERIFY(qobject_cast<TFrmBaseVIPMoneyCZ*>(screen.get()));
}

QTEST_MAIN(TstRechargeScreen)
#include "tst_rechargescreen.moc"
