/*
 * Drives the member money query screen with real key presses and mouse clicks, then checks its
 * widgets, its prompts and the database. The tests that need data run once per engine row, and
 * each builds an Env first, because the form works on the member, settings and screens set up
 * there. Answers to modal dialogs and file prompts are queued before the click that asks for them.
 * The last test needs no data and checks that the screen is created for its tag.
 */
#include "core/logic/Money.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/StoredValue.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "platform/logic/CardReader.h"
#include "stock/logic/Clients.h"
#include "stock/logic/Recharge.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseVIPEditPWD.h"
#include "stock/screens/UBaseVIPMoneyFind.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// Bits 1 to 11 set, bit 0 clear (4095 - 1). A test takes away one right with & ~, as the export
// test does.
constexpr int kFullMask = 4094;

class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine)
        : ScreenEnvironment(engine, {{"1064", "你没有操作此功能的权限！"}, {"1186", "密码修改成功！"},
                                     {"1187", "密码修改失败！"}, {"1188", "请输入卡号！"}})
    {
        // The former reader is kept for the destructor to put back, so the replacement does not
        // outlast this Env.
        m_old = platform::installCardReader(std::make_shared<platform::NoCardReader>());
        registerScreens();
        registerGridScreens();
        // The member has two numbers, V1 for typing and CARD1 for swiping. YMoney 20 is matched by
        // the journal row of 20 below, so balance and journal agree before a test moves money. The
        // PIN starts as the hash of V1.
        member = db().insert("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, UseState, isCZ, YMoney, CardPWD) "
                             "VALUES ('V1', '张三', 'CARD1', 3, '使用', 1, 20, :p) RETURNING Aut_ID",
                             {{":p", core::hashPassword(QStringLiteral("V1"))}});
        db().exec("INSERT INTO P_VIPMoney (VIP, CZTT, M_ID, CMoney) VALUES ('V1', '制卡面值', 'V1', 20)");
        db().exec("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney) VALUES ('满200送30', 200, 30)");
    }
    ~Env() { platform::installCardReader(m_old); }
    QString last() { return prompter().texts().value(prompter().texts().size() - 1); }

    qint64 member = 0;

private:
    std::shared_ptr<platform::CardReader> m_old;
};

void open(TFrmBaseVIPMoneyFind& form, int mask = kFullMask)
{
    form.setRightsMask(mask);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

void clickTab(QTabWidget* tabs, int page)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
}

void find(TFrmBaseVIPMoneyFind& form, const QString& card)
{
    form.edtFindCard->setFocus();
    // Emptied first, because one test looks up V1 and then V9 in the same box.
    form.edtFindCard->selectAll();
    QTest::keyClick(form.edtFindCard, Qt::Key_Delete);
    typeKeys(form.edtFindCard, card);
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
}

// The card swipe dialog that opens next gets `text` typed and Enter.
void swipeNext(const QString& text)
{
    // Call this before the click that opens the dialog, since that click does not return while a
    // modal dialog is open. The text is captured by value because the lambda runs after this
    // function has ended.
    whenModal([text](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("edtCard"));
        QVERIFY(box);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

void enter(QLineEdit* box, const QString& text)
{
    typeKeys(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TstVIPQueryScreen : public QObject
{
    Q_OBJECT
private slots:
    void journalNewestFirstWithItsSum_data() { testsupport::engineRows(); }
    void journalNewestFirstWithItsSum();
    void exportOnTheJournalPageByRight_data() { testsupport::engineRows(); }
    void exportOnTheJournalPageByRight();
    void pinChangedThroughTheQuery_data() { testsupport::engineRows(); }
    void pinChangedThroughTheQuery();
    void registeredForItsTag();
};

// 20 on the card, 250 recharged with a bonus of 30, 50 spent at a checkout: the journal
// lists the payment first and its footer sums to the balance shown.
void TstVIPQueryScreen::journalNewestFirstWithItsSum()
{
    QFETCH(QString, engine);
    // Stands ahead of Env, so a skipped engine row sets up no database.
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    // 250 reaches the seeded rule of 200 and earns its 30, so the card holds 20 + 250 + 30 = 300
    // before the payment.
    rechargeMember(db, env.member, QStringLiteral("250"), {}, QStringLiteral("管理员"),
                   QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
    core::StoredValueEntry pay;
    pay.VIP = pay.CCIP = QStringLiteral("V1");
    pay.M_ID = QStringLiteral("20260314190000-1");
    pay.CZTT = QStringLiteral("消费");
    pay.XFID = QStringLiteral("B0001");
    pay.MDate = QDateTime(QDate(2026, 3, 14), QTime(19, 0));
    pay.Operator = QStringLiteral("收银员");
    // A payment is posted as a negative amount: 300 - 50 leaves the 250 expected below.
    QVERIFY(core::postStoredValue(db, env.member, Money::fromInt(-50), pay));

    TFrmBaseVIPMoneyFind form;
    open(form);
    QVERIFY(form.pnlFind->isVisible());
    QVERIFY(!form.btnEditPWD->isVisible());
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
    QCOMPARE(env.last(), QStringLiteral("请输入卡号！"));

    find(form, "V1");
    QCOMPARE(form.lblCardNo->text(), QStringLiteral("V1"));
    QCOMPARE(form.findChild<QLineEdit*>("edtC_Name")->text(), QStringLiteral("张三"));
    QCOMPARE(Money::parse(form.edtCardBalance->text()), Money::fromInt(250));
    QVERIFY(form.btnEditPWD->isVisible());

    clickTab(form.pgcMain, 2);
    core::GridModel* journal = form.grdHistory->model();
    QCOMPARE(journal->rowCount(), 4);
    QStringList ids;
    for (int r = 0; r < journal->rowCount(); ++r)
        ids << journal->value(r, "M_ID").toString();
    // The one recharge at 12:30:05 accounts for two ids, the bare timestamp and the same with -1.
    // The opening row, inserted without a date, must come last.
    QCOMPARE(ids, (QStringList{"20260314190000-1", "20260314123005-1", "20260314123005", "V1"}));
    QCOMPARE(journal->value(0, "XFID").toString(), QStringLiteral("B0001"));
    // The expected text goes through formatCell too, so this checks the sum and not how money is
    // written.
    QCOMPARE(form.grdHistory->footerText("CMoney"), core::formatCell(QVariant::fromValue(Money::fromInt(250)),
                                                                     core::ColumnFormat::Money));

    // The rules to read, not to change.
    QCOMPARE(form.grdRules->model()->rowCount(), 1);
    QCOMPARE(form.grdRules->model()->value(0, "CLName").toString(), QStringLiteral("满200送30"));
    QVERIFY(!form.grdRules->model()->isEditable());

    clickTab(form.pgcMain, 0);
    // A card that is not found must also clear what V1 left on the screen.
    find(form, "V9");
    QVERIFY(form.lblCardNo->text().isEmpty());
    QCOMPARE(form.grdHistory->model()->rowCount(), 0);
}

void TstVIPQueryScreen::exportOnTheJournalPageByRight()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    {
        TFrmBaseVIPMoneyFind form;
        open(form, kFullMask & ~core::kRightExport);
        find(form, "V1");
        clickTab(form.pgcMain, 2);
        // Lacking the right does not hide the button; the click is refused with a prompt before a
        // file name is asked for.
        QVERIFY(form.btnExport->isVisible());
        click(form.btnExport);
        QCOMPARE(env.last(), QStringLiteral("你没有操作此功能的权限！"));
        QVERIFY(env.filesAsked().isEmpty());
    }
    TFrmBaseVIPMoneyFind form;
    open(form);
    QVERIFY(!form.btnExport->isVisible());
    find(form, "V1");
    clickTab(form.pgcMain, 2);
    // Queued without a suffix, while the file looked for is journal.xlsx, so the export has to add
    // it.
    env.prompter().queueFile(env.dir() + "/journal");
    click(form.btnExport);
    QVERIFY(QFile::exists(env.dir() + "/journal.xlsx"));
    clickTab(form.pgcMain, 1);
    QVERIFY(!form.btnExport->isVisible());
}

// Lookups by card only: the member read by a swiped card; the PIN dialog opens with the card number as the old
// PIN of a new member, and the new PIN is stored.
void TstVIPQueryScreen::pinChangedThroughTheQuery()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    // Loaded, changed in one field and saved, so the other settings keep their values. This comes
    // before the form is built, which must then open without its search panel.
    VIPSettings s = loadVIPSettings(env.db());
    s.isFindCard = true;
    saveVIPSettings(env.db(), s);
    TFrmBaseVIPMoneyFind form;
    open(form);
    QVERIFY(!form.pnlFind->isVisible());
    swipeNext("CARD1");
    click(form.btnReadCard);
    QCOMPARE(form.members().size(), 1);
    QVERIFY(form.btnEditPWD->isVisible());

    whenModal([](QDialog* d) {
        auto* f = qobject_cast<TFrmBaseVIPEditPWD*>(d);
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        enter(f->edtOld, "V1");
        enter(f->edtNew, "8888");
        enter(f->edtAgain, "8888");
    });
    click(form.btnEditPWD);
    QCOMPARE(env.last(), QStringLiteral("密码修改成功！"));
    const core::Row r = *env.db().one("SELECT CardPWD, isShenHe FROM B_Client");
    // The column holds a hash, so the new PIN is verified against it and not compared as text.
    QVERIFY(core::verifyPassword(r.text("CardPWD"), QStringLiteral("8888")));
    QVERIFY(r.flag("isShenHe"));
    QVERIFY(form.btnEditPWD->isVisible());
}

void TstVIPQueryScreen::registeredForItsTag()
{
    // With no Env here, the test registers the screens itself. Env does so for every engine row as
    // well, so registering must bear repetition.
    registerScreens();
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(kTagVIPQuery));
    QVERIFY(qobject_cast<TFrmBaseVIPMoneyFind*>(screen.get()));
}

QTEST_MAIN(TstVIPQueryScreen)
#include "tst_vipqueryscreen.moc"
