/*
 * Works the counter's ordering screen through mouse clicks and key presses, then checks both what
 * the widgets show and what the database holds, once per engine. Each row starts in init, which
 * installs the services and registers the screens. The test body then calls begin for catalog,
 * operator and payment ways, and openScreen only after that. The fixtures lean on one another: the
 * operator object points at the catalog's database, and a global pointer refers to the operator
 * object. Cleanup therefore takes them down from the outside in.
 */
#include "core/logic/Login.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/QtServices.h"
#include "counter/logic/CounterSale.h"
#include "counter/screens/CounterCheckout.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosBill.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace counter;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

// Looks a child widget up by object name and type. A miss ends the whole test program through
// qFatal instead of failing one row, so callers use the result without a null check.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Builds amounts from decimal text, so expected values such as 38.5 never pass through a
// floating-point number.
Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

} // namespace

// The counter's checkout driven by its keys: a dish, "确定收款", an amount, Enter.
class TstCounterCheckout : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    // Built on the catalog's program directory, so it is created after m_cat and released before
    // it.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Owned here; core::setGolPub is handed only the raw pointer, which has to be cleared before
    // this object goes.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    // Shared with the installed services, so the tests can read back the messages the screen
    // showed.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;

    Db& db() { return m_cat->db(); }
    void begin(const QString& engine, int posRight, const char* limit);
    std::unique_ptr<TFrmBasePosBill> openScreen();

private slots:
    void init();
    void cleanup();
    void cashSaleByKeys_data() { testsupport::engineRows(); }
    void cashSaleByKeys();
    void refusedOnEntry_data();
    void refusedOnEntry();
};

// Qt Test runs this before every data row, so each engine starts with fresh services and an empty
// prompter.
void TstCounterCheckout::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    frontdesk::registerScreens();
    counter::registerScreens();
}

// Runs after every row, also when a check failed halfway. The global pointer is cleared before
// m_pub is destroyed, and m_cat goes last because m_pub holds the address of its database.
void TstCounterCheckout::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
}

// Prepares one operator with the given rights and one dish at 38.5. An empty limit stores isXL 0
// and a zero amount; "0.5" stores isXL 1 with XlAmount 0.5 and nothing yet in ysAmount.
void TstCounterCheckout::begin(const QString& engine, int posRight, const char* limit)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    // Drops any settings file in the folder, so a row does not depend on keys written there.
    QFile::remove(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")));
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Quillet);
    m_pub->setDb(&db());
    m_pub->programDir = m_cat->programDir();
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("收银员甲");
    m_pub->currentOperator.PosRight = posRight;
    m_pub->option.isBillMan = true;
    m_pub->option.GathClass = false;
    core::setGolPub(m_pub.get());
    // Replaces whatever payment ways the catalog brought. cashSaleByKeys counts on exactly these
    // two, both at rate 1.
    db().exec(QStringLiteral("DELETE FROM B_PayWay"));
    db().exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '储值卡', 1)"));
    // The generated key comes back through RETURNING, because the dish row below refers to its
    // type by Aut_ID.
    const qint64 type = db().insert(
        QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES ('01', '热菜', 0) RETURNING Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, UPrice1, isStop, isGQ, "
                             "isMertic, isXL, XlAmount, ysAmount) VALUES ('A01', '宫保鸡丁', 'GBJD', :t, '份', 38.5, 0, 0, 0, :xl, :lim, 0)"),
              {{":t", type}, {":xl", QString::fromLatin1(limit).isEmpty() ? 0 : 1},
               {":lim", QVariant::fromValue(QString::fromLatin1(limit).isEmpty() ? Money() : m(limit))}});
}

// Needs begin to have run. The clock is fixed before show, so code that runs on opening already
// sees 6 May 2024, 8:00. Handling the pending events lets the window finish showing before the
// first click.
std::unique_ptr<TFrmBasePosBill> TstCounterCheckout::openScreen()
{
    auto screen = std::make_unique<TFrmBasePosBill>();
    screen->now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0)); };
    screen->show();
    screen->activateWindow();
    QApplication::processEvents();
    return screen;
}

void TstCounterCheckout::cashSaleByKeys()
{
    QFETCH(QString, engine);
    // Stands before begin, so a skipped engine never gets a catalog built.
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine, core::kPosRightLogin | core::kPosRightPay, "");
    auto screen = openScreen();
    auto* dishes = W<frontdesk::TDishPanel>(screen.get(), "ChuPin");
    QTest::mouseClick(dishes->keyButton(0), Qt::LeftButton);
    QVERIFY(screen->order() && screen->order()->lines().size() == 1);
    // Copied now because the header is gone once the sale is saved, while the queries below still
    // need the number.
    const QString BNo = screen->header()->BNo;

    QTest::mouseClick(W<QPushButton>(screen.get(), "btnGath"), Qt::LeftButton);
    auto* pages = W<QTabWidget>(screen.get(), "pcRight");
    QCOMPARE(pages->currentWidget(), W<QWidget>(screen.get(), "tsGath"));
    // The left side is locked while paying, so the bill cannot be changed there under the amount
    // being collected.
    QVERIFY(!W<QWidget>(screen.get(), "PLeft")->isEnabled());
    auto* amount = W<QLineEdit>(screen.get(), "Edit1");
    QCOMPARE(amount->text(), QStringLiteral("38.50"));
    QCOMPARE(W<QLabel>(screen.get(), "lblTotal")->text(), QStringLiteral("38.50"));
    QCOMPARE(screen->checkout()->sale().pays.size(), 2);

    // The due is all selected: "50" on the pad replaces it, Enter is "确定".
    auto* pad = W<core::TKeypad>(screen.get(), "padGath");
    QTest::mouseClick(pad->key(QStringLiteral("gathKey_5")), Qt::LeftButton);
    QTest::mouseClick(pad->key(QStringLiteral("gathKey_0")), Qt::LeftButton);
    QCOMPARE(amount->text(), QStringLiteral("50"));
    QTest::keyClick(amount, Qt::Key_Return);

    // Paid 50 against 38.5 due leaves 11.5 to return; all three figures are read from the stored
    // row, not from the screen.
    const auto h = db().one(QStringLiteral("SELECT Total, GathTotal, Return, X_ID, isFinish FROM XFMaster WHERE BNo = :b"),
                            {{":b", BNo}});
    // If no row was saved, the failure text lists what the prompter was told, which usually names
    // the reason.
    QVERIFY2(h, qPrintable(m_prompter->texts().join(QLatin1Char('\n'))));
    QCOMPARE(h->money(QStringLiteral("Total")), m("38.5"));
    QCOMPARE(h->money(QStringLiteral("GathTotal")), m("50"));
    QCOMPARE(h->money(QStringLiteral("Return")), m("11.5"));
    QCOMPARE(h->text(QStringLiteral("X_ID")), QStringLiteral("前台快餐"));
    // One amount was keyed in, yet two rows are expected, as many as the payment ways on offer.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList")).toInt(), 2);
    // Back on the ordering page with no bill, the last sale's amounts beside it.
    QCOMPARE(pages->currentWidget(), W<QWidget>(screen.get(), "tsGraphic"));
    QVERIFY(!screen->header());
    QVERIFY(W<QWidget>(screen.get(), "PLeft")->isEnabled());
    QCOMPARE(screen->lastBillNo(), BNo);
    QCOMPARE(W<QLabel>(screen.get(), "lblDueCaption")->text(), QStringLiteral("找赎"));
    QCOMPARE(W<QLabel>(screen.get(), "lblDue")->text(), QStringLiteral("11.50"));
    QCOMPARE(W<QLabel>(screen.get(), "vlLastPaid")->text(), QStringLiteral("50.00"));
}

// One row lacks kPosRightPay; the other has the right but a dish limited to 0.5 while one portion
// is ordered. Each must give its own message.
void TstCounterCheckout::refusedOnEntry_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("posRight");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("no payment right") << core::kPosRightLogin << "" << "你没有操作此功能的权限！";
        row("limited dish sold out") << (core::kPosRightLogin | core::kPosRightPay) << "0.5" << "出品【宫保鸡丁】限量销售，剩下0.5";
    });
}

void TstCounterCheckout::refusedOnEntry()
{
    QFETCH(QString, engine);
    QFETCH(int, posRight);
    QFETCH(QString, limit);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    // The temporary byte array lives until the call ends, so begin may read the pointer but must
    // not keep it.
    begin(engine, posRight, limit.toLatin1().constData());
    auto screen = openScreen();
    // Half a portion left of the limited dish: it goes on the bill, one portion does not fit.
    QTest::mouseClick(W<frontdesk::TDishPanel>(screen.get(), "ChuPin")->keyButton(0), Qt::LeftButton);
    QVERIFY(screen->order() && screen->order()->lines().size() == 1);
    // Forgets anything said while opening or ordering, so the comparison below covers the press of
    // btnGath alone.
    m_prompter->clear();
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnGath"), Qt::LeftButton);
    // Comparing the whole list also catches a second message, not just a missing one.
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(W<QTabWidget>(screen.get(), "pcRight")->currentWidget(), W<QWidget>(screen.get(), "tsGraphic"));
    QVERIFY(W<QWidget>(screen.get(), "PLeft")->isEnabled());
    QVERIFY(W<QWidget>(screen.get(), "btnGath")->isVisible());
    // A refusal must leave the bill as it was, with its single line still open for ordering.
    QCOMPARE(screen->order()->lines().size(), 1);
}

QTEST_MAIN(TstCounterCheckout)
#include "tst_countercheckout.moc"
