#include "core/logic/Login.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/UBaseMemo.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/PrintRender.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/PosCheckout.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/SettingsStore.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UGath.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace frontdesk;
using core::Db;
using core::Money;
using tableservice::TFrmGath;
using testsupport::whenModal;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

qint64 defaultOf(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// Table A01 taken by bill B1 (or a takeout bill without a table): three dishes of 33.50,
// written by "原操作员".
void seedBill(Db& db, const QString& table = QStringLiteral("A01"))
{
    db.exec(QStringLiteral("DELETE FROM B_CRoom"));
    const qint64 type = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    if (table == QStringLiteral("A01"))
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) VALUES ('A01', 'A01', :t, 4, 'B1', 2)"),
                {{":t", type}});
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay, disE_Name) "
                       "VALUES ('B1', :r, :r, :x, 2, 0, :way, :fa, 0, '原操作员') RETURNING Aut_ID"),
        {{":r", table}, {":x", QDateTime::currentDateTime().addSecs(-1800)}, {":way", defaultOf(db, "B_XF")},
         {":fa", defaultOf(db, "disFA")}});
    if (table == QStringLiteral("A01"))
        db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (:id, 'B1', 'A01', 1)"), {{":id", bill}});
    const QStringList dishes{QStringLiteral("宫保鸡丁"), QStringLiteral("麻婆豆腐"), QStringLiteral("回锅肉")};
    for (int i = 0; i < dishes.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, DYPrice, YPrice, SPrice, Price, "
                               "disCount, Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:id, :d, :c, :n, 33.5, 33.5, 33.5, 33.5, 1, 1, 0, 0, 0, 0, 0)"),
                {{":id", bill}, {":d", 1000 + i}, {":c", QStringLiteral("C%1").arg(i)}, {":n", dishes[i]}});
}

// What the checkout asked of the station's devices, in order.
class RecordedDevices : public tableservice::CheckoutDevices
{
public:
    explicit RecordedDevices(QStringList* calls) : m_calls(calls) {}
    void opened() override { *m_calls << QStringLiteral("opened"); }
    void show(const QString& label, const QString& amount) override { *m_calls << label + amount; }
    tableservice::CustomerDisplay amountDue() override
    {
        return [this](const QString& label, const QString& amount) { *m_calls << label + amount; };
    }
    void openDrawer() override { *m_calls << QStringLiteral("drawer"); }
    void closed() override { *m_calls << QStringLiteral("closed"); }

private:
    QStringList* m_calls;
};

// Types an amount on the touch keypad that a key opened and confirms it; an empty text
// confirms the empty field.
void typeOnKeypad(const QString& text)
{
    whenModal([text](QDialog* pad) {
        auto* field = pad->findChild<QLineEdit*>(QStringLiteral("edtKw"));
        QVERIFY(field);
        QVERIFY(field->text().isEmpty());   // the table-service keypad starts empty
        QTest::keyClicks(field, text);
        testsupport::press(pad, QStringLiteral("btnOK"));
    });
}

QPushButton* payButton(TFrmGath* form, const QString& way)
{
    for (QPushButton* b : form->payButtons())
        if (b->text() == way)
            return b;
    return nullptr;
}

void payThrough(TFrmGath* form, const QString& way, const QString& amount)
{
    QPushButton* b = payButton(form, way);
    QVERIFY2(b, qPrintable(way));
    typeOnKeypad(amount);
    QTest::mouseClick(b, Qt::LeftButton);
}

QString text(QWidget* form, const char* name)
{
    auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(name));
    return edit ? edit->text() : QStringLiteral("<none>");
}

} // namespace

class TstPosCheckout : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    QStringList m_calls;

    Db& db() { return m_env->db(); }
    core::TZuzOvoPublic& pub() { return m_env->pub(); }
    void begin(const QString& engine, const QString& table = QStringLiteral("A01"));
    std::unique_ptr<TFrmGath> openCheckout(const QString& table = QStringLiteral("A01"));
    QString shown() const { return m_env->shown(); }
    bool settled() { return db().scalar(QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = 'B1'")).toInt() == 1; }
    int paidRows()
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE PTotal <> 0")).toInt();
    }

private slots:
    void initTestCase();
    void cleanup();
    void settleByTagOnTheStationDisplay_data() { testsupport::engineRows(); }
    void settleByTagOnTheStationDisplay();
    void settleRefused_data();
    void settleRefused();
    void billAskedWithoutPaymentBit_data();
    void billAskedWithoutPaymentBit();
    void walkOutMarker_data();
    void walkOutMarker();
    void paymentOff_data() { testsupport::engineRows(); }
    void paymentOff();
    void dishOrderedElsewhere_data() { testsupport::engineRows(); }
    void dishOrderedElsewhere();
    void writeOffNeedsApproval_data() { testsupport::engineRows(); }
    void writeOffNeedsApproval();
    void cardServerDown_data() { testsupport::engineRows(); }
    void cardServerDown();
    void onAccountCredit_data();
    void onAccountCredit();
    void vouchersAndGifts_data() { testsupport::engineRows(); }
    void vouchersAndGifts();
    void keysMidAmount_data() { testsupport::engineRows(); }
    void keysMidAmount();
    void emptyKeypadAnswer_data() { testsupport::engineRows(); }
    void emptyKeypadAnswer();
    void prints_data();
    void prints();
};

void TstPosCheckout::initTestCase()
{
    QVERIFY(m_tmp.isValid());
}

void TstPosCheckout::begin(const QString& engine, const QString& table)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(
        engine, testsupport::MessageTexts{{"1193", "无法连接会员卡服务器，本次结账已撤销"}}, core::ProgramKind::Mesaro);
    m_calls.clear();
    // No serial or printer device of the machine is reached from a test.
    for (int i = 1; i <= platform::kSerialPorts; ++i)
        platform::writeRegistryValue(platform::serialDeviceSetting(i), m_tmp.filePath(QStringLiteral("no-tty")));
    platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), m_tmp.filePath(QStringLiteral("no-lp")));
    tableservice::registerScreens();
    frontdesk::registerScreens();
    pub().option.disFAAut_ID = defaultOf(db(), "disFA");
    pub().option.XFAut_ID = defaultOf(db(), "B_XF");
    pub().option.isClearRoom = true;
    pub().option.PosMoney = true;
    pub().currentOperator.PosRight = core::kPosRightLogin | core::kPosRightPay;
    seedBill(db(), table);
}

void TstPosCheckout::cleanup()
{
    for (int i = 1; i <= platform::kSerialPorts; ++i)
        platform::writeRegistryValue(platform::serialDeviceSetting(i), QString());
    platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), QString());
    m_env.reset();
}

std::unique_ptr<TFrmGath> TstPosCheckout::openCheckout(const QString& table)
{
    auto form = std::make_unique<TFrmGath>();
    form->setVariant(posCheckoutVariant());
    form->setDevices(std::make_unique<RecordedDevices>(&m_calls));
    form->setRightsMask(4095);
    tableservice::TableVisit v;
    v.R_ID = table;
    v.BNo = QStringLiteral("B1");
    form->setVisit(v);
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    return form;
}

// The board's "结账" opens tag 92016 with the table and its bill: the station's display (code
// 3 on COM2) greets and shows the amount due, what came in and the change, byte for byte; the
// cash settles the bill, frees the table, and the opening left the bill's operator alone.
void TstPosCheckout::settleByTagOnTheStationDisplay()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    testsupport::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty.device()));
    QFile ini(m_env->dir() + QStringLiteral("/PosSet.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[set]\r\nKMonitor=3\r\nKMonitorPort=1\r\nMoneyBox=0\r\n");
    ini.close();
    QVERIFY(core::isFunctionRegistered(kPosCheckoutScreen));

    QString caption, due, change, operatorAtOpening;
    QByteArray atOpening, afterPay, afterSettle;
    bool closedShown = false;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmGath*>(d);
        QVERIFY(form);
        caption = form->windowTitle();
        due = text(form, "edtDue");
        operatorAtOpening = db().scalar(QStringLiteral("SELECT disE_Name FROM XFMaster WHERE BNo = 'B1'")).toString();
        atOpening = pty.readAll();
        payThrough(form, QStringLiteral("现金"), QStringLiteral("120"));
        afterPay = pty.readAll();
        change = text(form, "edtChange");
        testsupport::press(form, QStringLiteral("cbtGath"));
        afterSettle = pty.readAll();
        closedShown = form->findChild<QLabel*>(QStringLiteral("lblFinished"))->isVisibleTo(form);
        form->close();
    });
    tableservice::TableVisit visit;
    visit.R_ID = QStringLiteral("A01");
    visit.BNo = QStringLiteral("B1");
    tableservice::runVisitScreen(kPosCheckoutScreen, 4095, visit, nullptr);
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(shown()));
    QCOMPARE(caption, QStringLiteral("结账---【A01】--"));
    QCOMPARE(due, m("100.5").toString());
    QCOMPARE(change, m("19.5").toString());
    QCOMPARE(operatorAtOpening, QStringLiteral("原操作员"));
    const QByteArray amount = hex("1b5141");
    QCOMPARE(atOpening.toHex(), (hex("1b40") + hex("1b7332") + amount + m("100.5").toString().toLatin1() + hex("0d")).toHex());
    QCOMPARE(afterPay.toHex(), (hex("1b7333") + amount + m("120").toString().toLatin1() + hex("0d")).toHex());
    QCOMPARE(afterSettle.toHex(), (hex("1b7334") + amount + m("19.5").toString().toLatin1() + hex("0d")).toHex());
    QVERIFY(closedShown);
    QVERIFY(settled());
    const auto table = db().one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = 'A01'"));
    QCOMPARE(table->integer(QStringLiteral("iType")), 1);
    QVERIFY(table->text(QStringLiteral("BNo")).isEmpty());
}

void TstPosCheckout::settleRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("posRight");
    QTest::addColumn<bool>("onShift");
    QTest::addColumn<bool>("withScheme");
    QTest::addColumn<bool>("withWay");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("message");   // empty: settled
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("100.50 on 100.50") << 3 << true << true << true << "100.50" << "";
        row("100.49 on 100.50") << 3 << true << true << true << "100.49" << "收款金额不对，请检查！";
        row("front desk bit only") << 1 << true << true << true << "100.50" << "你没有操作此功能的权限！";
        row("not on shift, no bit either") << 1 << false << true << true << "100.50"
                                           << "此机不是你当班或者还没有当班，不可以收银！";
        row("no scheme") << 3 << true << false << true << "100.50" << "没有默认折扣，不可以收银！";
        row("no way is kept empty") << 3 << true << true << false << "100.50" << "没有消费方式，不可以收银！";
    });
}

// The settle's refusals in the front desk's words, in their order; each writes nothing and
// leaves the drawer shut.
void TstPosCheckout::settleRefused()
{
    QFETCH(QString, engine);
    QFETCH(int, posRight);
    QFETCH(bool, onShift);
    QFETCH(bool, withScheme);
    QFETCH(bool, withWay);
    QFETCH(QString, received);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    pub().currentOperator.PosRight = posRight;
    if (!onShift) {
        pub().option.GathClass = true;
        pub().openShift = 0;
    }
    if (!withScheme)
        db().exec(QStringLiteral("UPDATE XFMaster SET disFAAut_ID = NULL"));
    if (!withWay)
        db().exec(QStringLiteral("UPDATE XFMaster SET B_XFAut_ID = NULL"));
    auto form = openCheckout();
    QCOMPARE(form->bill().header.B_XFAut_ID == 0, !withWay);
    payThrough(form.get(), QStringLiteral("现金"), received);
    m_calls.clear();
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(shown(), message);
    QCOMPARE(settled(), message.isEmpty());
    QCOMPARE(m_calls.contains(QStringLiteral("drawer")), message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(paidRows(), 0);
}

void TstPosCheckout::billAskedWithoutPaymentBit_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("table in use") << "A01" << "买单";
        row("takeout") << "[外卖]" << "结账";
    });
}

// With GathMD an operator holding only the front-desk bit still asks for the bill (state 8);
// a takeout bill has no table, so it is never asked for.
void TstPosCheckout::billAskedWithoutPaymentBit()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, caption);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine, table);
    pub().option.GathMD = true;
    pub().currentOperator.PosRight = core::kPosRightLogin;
    auto form = openCheckout(table);
    auto* settle = form->findChild<QPushButton*>(QStringLiteral("cbtGath"));
    QCOMPARE(settle->text(), caption);
    if (caption != QStringLiteral("买单"))
        return;
    m_env->prompter().queueConfirm(true);
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(shown(), QStringLiteral("是否要对此单进行买单处理，不可以逆转的，请确认？"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")).toInt(), 8);
    QVERIFY(!settle->isEnabled());
    QVERIFY(!settled());
}

void TstPosCheckout::walkOutMarker_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kType");
    QTest::addColumn<QString>("marker");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("walk-out") << 2 << "跑单";
        row("void shows nothing") << 1 << "";
    });
}

// The marker over the summary tells only a walk-out.
void TstPosCheckout::walkOutMarker()
{
    QFETCH(QString, engine);
    QFETCH(int, kType);
    QFETCH(QString, marker);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("UPDATE XFMaster SET KType = :k"), {{":k", kType}});
    auto form = openCheckout();
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblKType"))->text(), marker);
}

// PosMoney off: only the content page, the prints and "退出" are left, and F5 reaches no
// hidden page.
void TstPosCheckout::paymentOff()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    pub().option.PosMoney = false;
    auto form = openCheckout();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    for (int i = 1; i < pages->count(); ++i)
        QVERIFY2(!pages->isTabVisible(i), qPrintable(pages->tabText(i)));
    QVERIFY(pages->isTabVisible(0));
    for (const char* name : {"cbtGath", "bsSkinSpeedButton4", "bsSkinSpeedButton10"})
        QVERIFY2(!form->findChild<QPushButton*>(QString::fromLatin1(name))->isVisible(), name);
    for (const char* name : {"bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton3", "sbtQuit"})
        QVERIFY2(form->findChild<QPushButton*>(QString::fromLatin1(name))->isVisible(), name);
    QCOMPARE(pages->currentIndex(), 0);
    QTest::keyClick(form.get(), Qt::Key_F5);
    QCOMPARE(pages->currentIndex(), 0);
}

// A dish ordered at another station after the checkout read the bill: the settle is refused,
// nothing is kept, the bill is read again with the new dish, and the display still gets the
// change the cashier saw.
void TstPosCheckout::dishOrderedElsewhere()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("100.5"));
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, DYPrice, YPrice, SPrice, Price, "
                             "disCount, Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                             "SELECT Aut_ID, 1009, 'C9', '啤酒', 8, 8, 8, 8, 1, 1, 0, 0, 0, 0, 0 FROM XFMaster WHERE BNo = 'B1'"));
    m_calls.clear();
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY2(shown().contains(QStringLiteral("其他站点")), qPrintable(shown()));
    QVERIFY(!settled());
    QCOMPARE(paidRows(), 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt(), 0);
    QCOMPARE(form->bill().header.Total, m("108.5"));
    QCOMPARE(m_calls.value(0), QStringLiteral("drawer"));
    QVERIFY(m_calls.contains(QStringLiteral("找赎:") + Money().toString()));
}

// "收差抹零" without a manager's approval leaves the change mode as it was, so an underpaid
// bill is refused; with the approval its reason goes into GathRemark and the caption.
void TstPosCheckout::writeOffNeedsApproval()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("100"));
    whenModal([](QDialog* d) {
        QVERIFY(qobject_cast<core::TFrmBaseMemo*>(d));
        testsupport::press(d, QStringLiteral("btnExit"));
    });
    testsupport::press(form.get(), QStringLiteral("sbtZS1"));
    QCOMPARE(text(form.get(), "edtWriteOff"), Money().toString());
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(shown(), QStringLiteral("收款金额不对，请检查！"));
    QVERIFY(!settled());

    QString reason;
    whenModal([&](QDialog* d) {
        auto* memo = qobject_cast<core::TFrmBaseMemo*>(d);
        QVERIFY(memo);
        testsupport::press(d, QStringLiteral("btnReason"));
        QVERIFY(!memo->choiceButtons().isEmpty());
        reason = memo->choiceButtons().first()->text();
        QTest::mouseClick(memo->choiceButtons().first(), Qt::LeftButton);
    });
    testsupport::press(form.get(), QStringLiteral("sbtZS1"));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(text(form.get(), "edtWriteOff"), m("0.5").toString());
    QCOMPARE(form->windowTitle(), QStringLiteral("结账---【A01】--") + reason);
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("100"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY(settled());
    QCOMPARE(db().scalar(QStringLiteral("SELECT GathRemark FROM XFMaster WHERE BNo = 'B1'")).toString(), reason);
}

// Chain mode with the card server out of reach: 1193, nothing stored, and the display is
// left as it was (the drawer stays shut: the settle never began).
void TstPosCheckout::cardServerDown()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    pub().option.isChain = true;
    pub().option.DServer = QStringLiteral("127.0.0.1:1");
    auto form = openCheckout();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("100.5"));
    m_calls.clear();
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(shown(), QStringLiteral("无法连接会员卡服务器，本次结账已撤销"));
    QVERIFY(!settled());
    QCOMPARE(paidRows(), 0);
    QCOMPARE(m_calls, QStringList());
}

void TstPosCheckout::onAccountCredit_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("dish");     // the one dish of the bill
    QTest::addColumn<bool>("accepted");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("150 over 1000 with 900 owed") << "150" << false;
        row("100 up to 1000 with 900 owed") << "100" << true;
    });
}

// On account against a credit of 1000 with 900 owed: the front desk's question, then its
// refusal or the ledger row that brings the balance to 1000.
void TstPosCheckout::onAccountCredit()
{
    QFETCH(QString, engine);
    QFETCH(QString, dish);
    QFETCH(bool, accepted);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("DELETE FROM XFDetail WHERE C_ID <> 'C0'"));
    db().exec(QStringLiteral("UPDATE XFDetail SET DYPrice = :p, YPrice = :p, SPrice = :p, Price = :p"), {{":p", dish}});
    const qint64 client = db().insert(
        QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, isGZ, GZMoney, YMoney, XFTotal, RecordTotal, GZTotal) "
                       "VALUES ('C01', '东方公司', '', 1, 1, 1000, 0, 0, 0, 900) RETURNING Aut_ID"));
    db().exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, GType, IMoney, OMoney, SMoney, GDate) "
                             "VALUES (:c, '期初', 900, 0, 900, :d)"),
              {{":c", client}, {":d", QDateTime::currentDateTime()}});
    db().exec(QStringLiteral("UPDATE XFMaster SET CAut_ID = :c, C_Name = '东方公司'"), {{":c", client}});
    auto form = openCheckout();
    QCOMPARE(form->bill().header.Total, m(dish.toLatin1().constData()));
    m_env->prompter().queueConfirm(true);
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    pages->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("tsGZ")));
    testsupport::press(form.get(), QStringLiteral("sbtGuaZhang"));
    const QString question = QStringLiteral("确认要对次单进行挂帐操作吗？");
    QCOMPARE(shown(), accepted ? question : QStringLiteral("客户欠款金额已经超过了信用金额，不可以挂帐！|") + question);
    QCOMPARE(settled(), accepted);
    QCOMPARE(db().scalar(QStringLiteral("SELECT GZTotal FROM B_Client WHERE Aut_ID = :c"), {{":c", client}}).toString().toDouble(),
             accepted ? 1000.0 : 900.0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang WHERE GType = '挂账'")).toInt(), accepted ? 1 : 0);
}

// The voucher limit stops before the keyboard opens; a gift of 200 on 199.5 is refused in the
// front desk's words, and its quantity must be above 0.
void TstPosCheckout::vouchersAndGifts()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    pub().option.TicketNum = 0;
    pub().option.GathLW = true;
    db().exec(QStringLiteral("UPDATE XFDetail SET DYPrice = 66.5, YPrice = 66.5, SPrice = 66.5, Price = 66.5"));
    db().exec(QStringLiteral("DELETE FROM B_LW"));
    db().exec(QStringLiteral("INSERT INTO B_LW (L_ID, L_Name, Total, isStop) VALUES ('L1', '玩具', 200, 0), ('L2', '纸巾', 10, 0)"));
    auto form = openCheckout();
    QCOMPARE(form->bill().header.Total, m("199.5"));
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton12"));
    QCOMPARE(shown(), QStringLiteral("现金券的使用数量限制，不可以再使用！"));

    QCOMPARE(form->giftButtons().size(), 2);
    QTest::mouseClick(form->giftButtons().at(0), Qt::LeftButton);
    QCOMPARE(m_env->prompter().texts().value(1), QStringLiteral("消费金额不足，不可以发放此礼品！"));
    QVERIFY(form->gifts().isEmpty());
    QTest::mouseClick(form->giftButtons().at(1), Qt::LeftButton);
    QCOMPARE(form->gifts().size(), 1);
    typeOnKeypad(QStringLiteral("0"));
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton6"));
    QCOMPARE(m_env->prompter().texts().size(), 3);
    QCOMPARE(form->gifts().first().Amount, m("1"));
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton7"));
    QCOMPARE(m_env->prompter().texts().value(3), QStringLiteral("发放礼品保存成功！"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFlwList WHERE BNo = 'B1'")).toInt(), 1);
}

// F4 to F9 in the middle of typing keep what was typed and change the page; the pay panel's
// arrows and the grid's arrow keys move the pay row that Enter then pays.
void TstPosCheckout::keysMidAmount()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    auto* remark = form->findChild<QLineEdit*>(QStringLiteral("edtRemark"));
    remark->setFocus();
    QTest::keyClicks(remark, QStringLiteral("by the window"));
    QTest::keyClick(remark, Qt::Key_F9);
    QCOMPARE(pages->currentIndex(), 5);
    QTest::keyClick(form.get(), Qt::Key_F4);
    QCOMPARE(pages->currentIndex(), 0);
    QTest::keyClick(form.get(), Qt::Key_F5);
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(remark->text(), QStringLiteral("by the window"));

    auto* grid = form->findChild<core::DataGrid*>(QStringLiteral("grdPay"));
    QVERIFY(grid && form->payButtons().size() >= 2);
    testsupport::press(form.get(), QStringLiteral("btnPayDown"));
    testsupport::press(form.get(), QStringLiteral("btnPayDown"));
    testsupport::press(form.get(), QStringLiteral("btnPayUp"));
    QCOMPARE(grid->currentRow(), 1);
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Up);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 1);
    const QString way = form->payButtons().at(1)->text();
    typeOnKeypad(QStringLiteral("30"));
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(form->received(), m("30"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), way);
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("￥30.00"));
    QVERIFY2(way != QString::fromUtf8(tableservice::kStoredValuePayWay), qPrintable(way));
}

// An empty keypad answer leaves the pay row as it was and still tells the guest what came in.
void TstPosCheckout::emptyKeypadAnswer()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("60"));
    m_calls.clear();
    payThrough(form.get(), QStringLiteral("现金"), QString());
    QCOMPARE(form->received(), m("60"));
    QCOMPARE(m_calls, QStringList{QStringLiteral("实收:") + m("60").toString()});
}

void TstPosCheckout::prints_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("practice");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("station") << false;
        row("practice mode") << true;
    });
}

// A training station refuses all three prints in a plain box; any other prints the receipt
// (to PDF here, with the bill's totals) for an operator without print rights of his own.
void TstPosCheckout::prints()
{
    QFETCH(QString, engine);
    QFETCH(bool, practice);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    pub().isPractice = practice;
    pub().currentOperator.RType = 2;   // no administrator
    const QString folder = m_env->dir() + QStringLiteral("/rep/999");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/999.rmf"));
    QVERIFY(QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/rep/999/999.rmf"),
                        folder + QStringLiteral("/999.rmf")));
    auto form = openCheckout();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("120"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY(settled());
    if (practice) {
        for (const char* name : {"bsSkinSpeedButton1", "bsSkinSpeedButton2", "bsSkinSpeedButton3"})
            testsupport::press(form.get(), QString::fromLatin1(name));
        QCOMPARE(m_env->prompter().texts(), QStringList(3, QStringLiteral("练习模式不可以打印票据!")));
        QVERIFY(m_env->printed.isEmpty());
        return;
    }
    whenModal([](QDialog* d) { testsupport::press(d, QStringLiteral("btnPrint")); });
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(m_env->printed.size(), 1);
    const QString pdf = testsupport::pdfText(m_env->printed.first());
    QCOMPARE(testsupport::lineOf(pdf, QStringLiteral("应收金额")), QStringLiteral("应收金额100.50"));
    QCOMPARE(testsupport::lineOf(pdf, QStringLiteral("实收金额")), QStringLiteral("实收金额120.00"));
    QCOMPARE(testsupport::lineOf(pdf, QStringLiteral("找零")), QStringLiteral("找零19.50"));
}

QTEST_MAIN(TstPosCheckout)
#include "tst_poscheckout.moc"
