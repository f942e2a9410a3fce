/*
 * Tests the way of a telephone order at the counter: a caller-id box reports a number, the bill
 * looks up who ordered with it before, the address entry completes the delivery and the order is
 * saved unpaid. begin() sets up a database with one dish, the program folder and the operator, and
 * openScreen() shows the bill on a fixed clock with a simulated box; begin() must come first
 * because the screen works on the global state it installs. One test runs a modem over a pseudo
 * terminal instead. Messages are collected by a scripted prompter, where the tests read them.
 */
#include "core/logic/Login.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/QtServices.h"
#include "counter/screens/CallerIdBox.h"
#include "counter/screens/CounterCheckout.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosBill.h"
#include "counter/screens/UBaseSongCan.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/SettingsStore.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/SimulatedCallerId.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace counter;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

// Finds a child widget by object name. A wrong name or type ends the program through qFatal, so
// the result is never null.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

Money m(const char* s)
{
    return Money::parse(QString::fromLatin1(s));
}

// Adds a past delivery. The number of rows present makes the bill number, S0, S1 and so on; the
// tests count on the record added last being taken as the newer one.
void addRecord(Db& db, const char* tel, const char* name, const char* address)
{
    db.exec(QStringLiteral("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, CName, Tel, Address, isFinish, isGath) "
                           "VALUES (0, :b, :n, :t, :a, 0, 0)"),
            {{":b", QStringLiteral("S%1").arg(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFSongCan")).toInt())},
             {":n", QString::fromUtf8(name)}, {":t", QString::fromUtf8(tel)}, {":a", QString::fromUtf8(address)}});
}

} // namespace

// The caller-id box on the counter bill, the address entry and a delivery order placed by keys.
class TstCallerId : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Holds a pointer to the database inside m_cat, so it has to go before m_cat does.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;

    // Usable only between begin() and cleanup(), as m_cat is null otherwise.
    Db& db() { return m_cat->db(); }
    // The defaults give an operator who may log in and take payment, and a dish without a limit.
    void begin(const QString& engine, int posRight = core::kPosRightLogin | core::kPosRightPay, const char* limit = "");
    // The pointer put into box belongs to the screen and ends with it.
    std::unique_ptr<TFrmBasePosBill> openScreen(testsupport::SimulatedCallerIdBox** box = nullptr);

private slots:
    void init();
    void cleanup();
    void noPortNoBox_data();
    void noPortNoBox();
    void modemOnPseudoTerminal_data();
    void modemOnPseudoTerminal();
    void callsOnTheCounterBill_data() { testsupport::engineRows(); }
    void callsOnTheCounterBill();
    void addressEntry_data() { testsupport::engineRows(); }
    void addressEntry();
    void deliveryByKeys_data() { testsupport::engineRows(); }
    void deliveryByKeys();
    void deliveryRefused_data();
    void deliveryRefused();
    void reloadedDeliveryOrder_data() { testsupport::engineRows(); }
    void reloadedDeliveryOrder();
};

// Runs before each test. The reset comes first, so the scripted prompter and both sets of screens
// are registered on cleared services.
void TstCallerId::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    frontdesk::registerScreens();
    counter::registerScreens();
}

// The order matters: the global pointer is cleared before its object is deleted, and that object
// goes before the catalogue whose database it points to. A test skipped before begin() has null
// members here, on which reset() does nothing.
void TstCallerId::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
    // These settings are stored outside the objects above, so they are emptied by hand; otherwise
    // the port set by one test would be found by the next.
    for (const char* name : {platform::kCallerIdPortSetting, "COM2Device", platform::kDrawerDeviceSetting})
        platform::writeRegistryValue(QString::fromLatin1(name), QString());
}

void TstCallerId::begin(const QString& engine, int posRight, const char* limit)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    // Starts without the file, so a test that needs a setting from it has to write it after
    // begin().
    QFile::remove(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")));
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Quillet);
    m_pub->setDb(&db());
    m_pub->programDir = m_cat->programDir();
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("收银员甲");
    m_pub->currentOperator.PosRight = posRight;
    m_pub->option.isBillMan = true;
    // No shift is required by default; deliveryRefused switches this on.
    m_pub->option.GathClass = false;
    m_pub->isPractice = true;   // no receipt or slip goes to a printer
    core::setGolPub(m_pub.get());
    const qint64 type = db().insert(
        QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES ('01', '热菜', 0) RETURNING Aut_ID"));
    // An empty limit gives an ordinary dish with isXL 0. With "0.5" the dish is limited to half a
    // portion, none of it sold yet, so that a single portion is already too much.
    const bool limited = qstrlen(limit) > 0;
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, UPrice1, isStop, isGQ, "
                             "isMertic, isXL, XlAmount, ysAmount) VALUES ('A01', '宫保鸡丁', 'GBJD', :t, '份', 38.5, 0, 0, 0, :xl, :lim, 0)"),
              {{":t", type}, {":xl", int(limited)}, {":lim", QVariant::fromValue(limited ? m(limit) : Money())}});
}

// The caller's pointer is filled when the screen asks for its source, not when the lambda is set.
// The lambda keeps the address of that variable, which must therefore live as long as the screen
// may ask again.
std::unique_ptr<TFrmBasePosBill> TstCallerId::openScreen(testsupport::SimulatedCallerIdBox** box)
{
    auto screen = std::make_unique<TFrmBasePosBill>();
    // The clock and the source are set before show(), since the screen takes them up while it
    // opens.
    screen->now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0)); };
    screen->callerIdSource = [box]() -> std::unique_ptr<platform::CallerIdSource> {
        auto sim = std::make_unique<testsupport::SimulatedCallerIdBox>();
        if (box)
            *box = sim.get();
        return sim;
    };
    screen->show();
    screen->activateWindow();
    QApplication::processEvents();
    return screen;
}

// Four settings that must all lead to no source: nothing chosen, the word none, a port that is no
// serial one, and a serial port without a device.
void TstCallerId::noPortNoBox_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("not set") << "";
    QTest::newRow("none") << "none";
    QTest::newRow("the printer port") << "LPT1";
    QTest::newRow("a port the map has not") << "COM9";
}

void TstCallerId::noPortNoBox()
{
    QFETCH(QString, port);
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kCallerIdPortSetting), port));
    QVERIFY(!platform::callerIdSourceFromSettings());
    // The bill without a box opens and closes as ever.
    QLabel events, name;
    QLineEdit phone;
    // The lookup ends the program if it is called at all, which proves that no database is asked
    // without a call.
    CallerIdBox box(&events, &name, &phone, []() -> Db& { qFatal("no lookup without a call"); });
    // The source is null here; open() has to take that and stay closed, and close() has to work on
    // a box that never opened.
    box.open(platform::callerIdSourceFromSettings());
    QVERIFY(!box.isOpen());
    box.close();
    // A box that does not open is none.
    auto sim = std::make_unique<testsupport::SimulatedCallerIdBox>();
    // Stands for a device that is there but cannot be opened.
    sim->openable = false;
    box.open(std::move(sim));
    QVERIFY(!box.isOpen());
}

// Each row gives the raw bytes and the texts expected with the number event, in the order number,
// date, time.
void TstCallerId::modemOnPseudoTerminal_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("texts");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("CR LF, date and time first") << QByteArray("\r\nOK\r\nRING\r\n\r\nDATE = 1227\r\nTIME = 1030\r\nNMBR = 13800001111\r\nNAME = X\r\n")
                                          << QStringList{"13800001111", "1227", "1030"};
        // The line is cut inside the number: 1380000 comes first and 1111 with the closing CR
        // later, which must give 13800001111. Without date and time lines their texts are empty.
        row("CR alone, no spaces, in two pieces") << QByteArray("RING\rNMBR=1380000") << QStringList{"13800001111", "", ""};
    });
}

void TstCallerId::modemOnPseudoTerminal()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, texts);
    // Before begin(), so no catalogue is made for an engine that is skipped.
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addRecord(db(), "13800001111", "王先生", "东街 8 号");
    addRecord(db(), "13800001111", "李女士", "西街 9 号");
    testsupport::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    // The first setting ties COM2 to the terminal's device, the second chooses the port. It is
    // written as com2 on purpose: the case must not matter.
    QVERIFY(platform::writeRegistryValue(QStringLiteral("COM2Device"), pty.device()));
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kCallerIdPortSetting), QStringLiteral("com2")));
    QLabel events, name;
    QLineEdit phone;
    CallerIdBox box(&events, &name, &phone, [this]() -> Db& { return db(); });
    QList<int> codes;
    bool onInterfaceThread = true;
    connect(&box, &CallerIdBox::eventShown, this, [&](int code) {
        codes << code;
        // Once false it stays false, so a single event shown on a wrong thread is enough to fail
        // the test.
        onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
    });
    std::unique_ptr<platform::CallerIdSource> modem = platform::callerIdSourceFromSettings();
    QVERIFY(modem);
    QStringList gotTexts;
    // Connected while the test still holds the source. The move below hands over ownership of the
    // same object, so the connection goes on working inside the box.
    connect(modem.get(), &platform::CallerIdSource::boxEvent, this, [&](const platform::CallerIdBoxEvent& e) {
        if (e.code == platform::kCallerIdNumber)
            gotTexts = e.texts;
    });
    box.open(std::move(modem));
    QVERIFY(box.isOpen());
    // Opening has to send the command that makes a modem report caller numbers; without it the
    // lines would never come from a real one.
    QVERIFY(pty.readAll().contains("AT+VCID=1\r"));
    QVERIFY(pty.write(lines));
    // True for the row in two pieces only; this supplies the rest of the number and its line end.
    if (!lines.endsWith('\n'))
        QVERIFY(pty.write("1111\r"));
    // The bytes travel through the terminal and the event loop, so the results are waited for and
    // not read at once.
    QTRY_COMPARE(phone.text(), QStringLiteral("13800001111"));
    QTRY_COMPARE(gotTexts, texts);
    // RING gives 11 and the number 21. The lines OK, DATE, TIME and NAME show no event of their
    // own; date and time come along with the number.
    QTRY_COMPARE(codes, (QList<int>{11, 21}));
    QVERIFY(onInterfaceThread);
    // Two records share the number, and the newer one gives the name.
    QCOMPARE(name.text(), QStringLiteral("李女士"));
    QCOMPARE(events.text(), QStringLiteral("UBOX_HANDLE->2++eventID->21+0+0+0+0"));
    QCOMPARE(box.lastHandle(), quint16(2));
    box.close();
    QVERIFY(!box.isOpen());
}

void TstCallerId::callsOnTheCounterBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addRecord(db(), "111", "王先生", "东街 8 号");
    addRecord(db(), "111", "李女士", "西街 9 号");
    testsupport::SimulatedCallerIdBox* box = nullptr;
    auto screen = openScreen(&box);
    QVERIFY(box && box->isOpen());
    auto* phone = W<QLineEdit>(screen.get(), "bsSkinEdit1");
    auto* events = W<QLabel>(screen.get(), "lblCallerId");
    auto* name = W<QLabel>(screen.get(), "lblLastDelivery");
    QList<QThread*> threads;
    // Notes the thread of each event, to be compared with the interface thread after the two
    // calls.
    connect(screen->callerIdBox(), &CallerIdBox::eventShown, this, [&](int) { threads << QThread::currentThread(); });

    // A number that ordered twice: the newer name; one that never ordered: none.
    box->call(QStringLiteral("111"));
    QTRY_COMPARE(phone->text(), QStringLiteral("111"));
    QCOMPARE(name->text(), QStringLiteral("李女士"));
    // The second call comes with another handle, 9, which the closing of the bill must use later
    // on.
    box->call(QStringLiteral("222"), 9);
    QTRY_COMPARE(phone->text(), QStringLiteral("222"));
    QCOMPARE(name->text(), QString());
    // Two calls of two events each make four.
    QTRY_COMPARE(threads.size(), 4);
    QCOMPARE(threads, QList<QThread*>(4, qApp->thread()));
    // A key, then the number typed into the phone box by hand.
    platform::CallerIdBoxEvent key;
    key.handle = 9;
    key.code = platform::kCallerIdKey;
    // The parameter is shown as a decimal number: the character * has the code 42, hence 22+42 in
    // the text.
    key.params = {'*', 0, 0, 0};
    box->raise(key);
    QTRY_COMPARE(events->text(), QStringLiteral("UBOX_HANDLE->9++eventID->22+42+0+0+0"));
    phone->clear();
    QTest::keyClicks(phone, QStringLiteral("111"));
    // The lookup follows each change of the field: 1 and 11 match no record, and the third digit
    // finds the name.
    QCOMPARE(name->text(), QStringLiteral("李女士"));

    // Closing the bill stops the box by the last event's handle and closes it.
    screen->reject();
    // The list holds 9 alone: the box is stopped once, and not for the handle of the first call.
    QCOMPARE(box->stopped, QList<quint16>{9});
    QCOMPARE(box->closes, 1);
}

// Takes the address entry through its two sources, past deliveries for 111 and the address book
// for 222, and then through keys, paging, erasing and confirming.
void TstCallerId::addressEntry()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    addRecord(db(), "111", "李女士", "西街 9 号");
    db().exec(QStringLiteral("INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('222', '书中地址')"));
    // Forty addresses are more than the 36 keys of a page, so a second page with four is needed.
    for (int i = 1; i <= 40; ++i)
        db().exec(QStringLiteral("INSERT INTO B_Address (CAddress) VALUES (:a)"), {{":a", QStringLiteral("楼%1").arg(i)}});

    // A number that ordered before opens with its last delivery.
    {
        // Never shown: the constructor alone does the lookup for the number it is given.
        TFrmBaseSongCan known(db(), QStringLiteral("111"));
        QCOMPARE(known.fields().address, QStringLiteral("西街 9 号"));
        QCOMPARE(known.fields().name, QStringLiteral("李女士"));
    }
    TFrmBaseSongCan entry(db(), QString());
    // Takes the place of the surname choice, so that the button below opens no further dialog.
    entry.chooseSurname = [] { return QStringLiteral("赵女士"); };
    entry.show();
    // Only the active window can give a widget the keyboard focus, which the next checks wait for.
    QApplication::setActiveWindow(&entry);
    auto* tel = W<QLineEdit>(&entry, "edtTel");
    auto* address = W<QLineEdit>(&entry, "edtAddress");
    auto* pages = W<QTabWidget>(&entry, "pcPages");
    QTRY_VERIFY(tel->hasFocus());
    QCOMPARE(pages->currentWidget(), W<QWidget>(&entry, "tsKeys"));
    // Small-letter keys type capitals; Enter leaves the telephone field and looks it up.
    QTest::mouseClick(entry.keypad()->key(QStringLiteral("key_b")), Qt::LeftButton);
    QCOMPARE(tel->text(), QStringLiteral("B"));
    QTest::mouseClick(W<QPushButton>(&entry, "btnBack"), Qt::LeftButton);
    for (const char* k : {"key_2", "key_2", "key_2"})
        QTest::mouseClick(entry.keypad()->key(QString::fromLatin1(k)), Qt::LeftButton);
    QCOMPARE(tel->text(), QStringLiteral("222"));
    QTest::keyClick(tel, Qt::Key_Return);
    // Enter in the telephone field must not press the dialog's confirm button, so the entry is
    // still open.
    QVERIFY(entry.isVisible());
    QCOMPARE(address->text(), QStringLiteral("书中地址"));
    // The address book knows an address but no name, so the name stays empty.
    QCOMPARE(W<QLineEdit>(&entry, "edtName")->text(), QString());
    QCOMPARE(pages->currentWidget(), W<QWidget>(&entry, "tsAddress"));

    // Address keys append; 36 to a view, the next page the rest.
    address->clear();
    QTest::mouseClick(W<QPushButton>(&entry, "addr_2"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(&entry, "addr_5"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("楼2楼5"));
    QCOMPARE(W<QWidget>(&entry, "tsAddress")->findChildren<QPushButton*>().size(), 36);
    QTest::mouseClick(W<QPushButton>(&entry, "btnPageDown"), Qt::LeftButton);
    // Counts the button objects, hidden or not, so the keys of the first page must have been
    // removed and not just hidden.
    QCOMPARE(W<QWidget>(&entry, "tsAddress")->findChildren<QPushButton*>().size(), 4);
    // The numbers in the key names run on over the pages and do not start again at 1.
    QTest::mouseClick(W<QPushButton>(&entry, "addr_40"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("楼2楼5楼40"));
    // Erase takes one whole character.
    QTest::mouseClick(W<QPushButton>(&entry, "btnBack"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(&entry, "btnBack"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>(&entry, "btnBack"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("楼2楼5"));

    // A number typed with an address entered keeps the address, by Tab too.
    tel->setFocus();
    tel->selectAll();
    QTest::keyClicks(tel, QStringLiteral("111"));
    QTest::keyClick(tel, Qt::Key_Tab);
    // The number 111 has a past delivery with an address and a name; neither is taken over once an
    // address stands in the field.
    QCOMPARE(address->text(), QStringLiteral("楼2楼5"));
    QCOMPARE(W<QLineEdit>(&entry, "edtName")->text(), QString());

    QTest::mouseClick(W<QPushButton>(&entry, "btnSurname"), Qt::LeftButton);
    QCOMPARE(entry.fields().name, QStringLiteral("赵女士"));
    QTest::mouseClick(W<QPushButton>(&entry, "btnOK"), Qt::LeftButton);
    QVERIFY(entry.confirmed());
    QCOMPARE(entry.fields().tel, QStringLiteral("111"));
}

// Places a delivery order from the call to the saved record, touching the screens only as a
// cashier would, and checks that it is stored unpaid, that the drawer gets its pulse and that the
// next bill starts empty.
void TstCallerId::deliveryByKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('13800001111', '东街 8 号')"));
    // The drawer hangs on a FIFO standing for the receipt printer.
    platform::IniFile(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")))
        .writeString(QStringLiteral("KCset"), QStringLiteral("MoneyBox"), QStringLiteral("1"));
    QTemporaryDir tmp;
    const QByteArray lp = QFile::encodeName(tmp.filePath(QStringLiteral("lp0")));
    QCOMPARE(::mkfifo(lp.constData(), 0600), 0);
    // The reading end is opened first and without blocking: that succeeds with no writer there,
    // and a writer that opens the FIFO later finds its reader and does not hang.
    const int fd = ::open(lp.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), QString::fromLocal8Bit(lp)));

    testsupport::SimulatedCallerIdBox* box = nullptr;
    auto screen = openScreen(&box);
    // One digit short on purpose; the missing 1 is typed in the address entry and makes it
    // 13800001111.
    box->call(QStringLiteral("1380000111"));
    auto* phone = W<QLineEdit>(screen.get(), "bsSkinEdit1");
    QTRY_COMPARE(phone->text(), QStringLiteral("1380000111"));
    // Two presses of the same dish at 38.5 make the total of 77 checked below.
    QTest::mouseClick(W<frontdesk::TDishPanel>(screen.get(), "ChuPin")->keyButton(0), Qt::LeftButton);
    QTest::mouseClick(W<frontdesk::TDishPanel>(screen.get(), "ChuPin")->keyButton(0), Qt::LeftButton);
    QVERIFY(screen->header());
    // Copied now, because the header is gone once the order is placed.
    const QString BNo = screen->header()->BNo;

    // "送餐": the address entry opens with the caller's number; its last digit is typed,
    // Tab finds the address, a surname is picked, "确定下单".
    bool scripted = false;
    // The script runs while the click on btnSongCan is still waiting for the dialog, so it has to
    // be set up before that click.
    testsupport::whenModal([&](QDialog* d) {
        auto* entry = qobject_cast<TFrmBaseSongCan*>(d);
        // A failing check leaves only the lambda. That is why scripted is set at its very end and
        // tested outside.
        QVERIFY(entry);
        QApplication::setActiveWindow(entry);
        auto* tel = W<QLineEdit>(entry, "edtTel");
        QTRY_VERIFY(tel->hasFocus());
        QCOMPARE(tel->text(), QStringLiteral("1380000111"));
        QTest::mouseClick(entry->keypad()->key(QStringLiteral("key_1")), Qt::LeftButton);
        QTest::keyClick(tel, Qt::Key_Tab);
        QCOMPARE(W<QLineEdit>(entry, "edtAddress")->text(), QStringLiteral("东街 8 号"));
        entry->chooseSurname = [] { return QStringLiteral("王先生"); };
        QTest::mouseClick(W<QPushButton>(entry, "btnSurname"), Qt::LeftButton);
        QTest::mouseClick(W<QPushButton>(entry, "btnOK"), Qt::LeftButton);
        scripted = true;
    });
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnSongCan"), Qt::LeftButton);
    QVERIFY(scripted);
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('\n'))));

    const auto h = db().one(QStringLiteral("SELECT Aut_ID, Total, GathTotal, isFinish, Remark FROM XFMaster WHERE BNo = :b"),
                            {{":b", BNo}});
    QVERIFY(h);
    QCOMPARE(h->money(QStringLiteral("Total")), m("77"));
    // Nothing is paid yet: the bill is saved open, with no gathered amount and no row in
    // XFPayList.
    QCOMPARE(h->money(QStringLiteral("GathTotal")), Money());
    QCOMPARE(h->value(QStringLiteral("isFinish")).toInt(), 0);
    const auto r = db().one(QStringLiteral("SELECT CName, Tel, Address, XFMasterAut_ID FROM XFSongCan"));
    QVERIFY(r);
    QCOMPARE(r->text(QStringLiteral("CName")), QStringLiteral("王先生"));
    QCOMPARE(r->text(QStringLiteral("Tel")), QStringLiteral("13800001111"));
    QCOMPARE(r->text(QStringLiteral("Address")), QStringLiteral("东街 8 号"));
    // The delivery record must point to the bill it belongs to.
    QCOMPARE(r->value(QStringLiteral("XFMasterAut_ID")), h->value(QStringLiteral("Aut_ID")));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList")).toInt(), 0);
    // The drawer opened; a new bill with the phone box cleared.
    QByteArray pulse(16, 0);
    const ssize_t n = ::read(fd, pulse.data(), size_t(pulse.size()));
    ::close(fd);
    // A written pulse gives a positive count. If nobody opened the FIFO, read returns 0, and if it
    // is open but empty, -1, so both fail here.
    QVERIFY(n > 0);
    QVERIFY(!screen->header());
    QCOMPARE(phone->text(), QString());
    QCOMPARE(screen->lastBillNo(), BNo);
    QCOMPARE(W<QTabWidget>(screen.get(), "pcRight")->currentWidget(), W<QWidget>(screen.get(), "tsGraphic"));

    // On an empty bill "送餐" opens the dispatch and settlement screen.
    QString opened;
    testsupport::whenModal([&](QDialog* d) { opened = d->objectName(); });
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnSongCan"), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("FrmBaseSongCanJS"));
    QVERIFY(m_prompter->texts().isEmpty());
    // Opening that screen must not start a bill.
    QVERIFY(!screen->header());
}

// Three reasons to refuse a delivery, each with the one message it must give. A posRight of -1 is
// no right but a mark that the test turns into a missing shift.
void TstCallerId::deliveryRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("posRight");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("not on shift") << -1 << "" << "此机不是你当班或者还没有当班，不可以收银！";
        row("no payment right") << core::kPosRightLogin << "" << "你没有操作此功能的权限！";
        row("limited dish sold out") << (core::kPosRightLogin | core::kPosRightPay) << "0.5" << "出品【宫保鸡丁】限量销售，剩下0.5";
    });
}

void TstCallerId::deliveryRefused()
{
    QFETCH(QString, engine);
    QFETCH(int, posRight);
    QFETCH(QString, limit);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    // -1: every right, but shifts required and none open.
    begin(engine, posRight < 0 ? core::kPosRightLogin | core::kPosRightPay : posRight, limit.toLatin1().constData());
    // The operator then has every right needed, so only the shift can be the reason.
    m_pub->option.GathClass = posRight < 0;
    auto screen = openScreen();
    QTest::mouseClick(W<frontdesk::TDishPanel>(screen.get(), "ChuPin")->keyButton(0), Qt::LeftButton);
    // The dish is accepted on the bill in all three cases, the limited one too; the refusal comes
    // with the delivery button.
    QVERIFY(screen->order() && screen->order()->lines().size() == 1);
    // Whatever was said before is dropped, so the comparison below sees the messages of this click
    // alone.
    m_prompter->clear();
    bool entryOpened = false;
    // Writes to a local variable, so the watcher must be finished before this function returns.
    testsupport::whenModal([&](QDialog*) { entryOpened = true; }, 3);
    QTest::mouseClick(W<QPushButton>(screen.get(), "btnSongCan"), Qt::LeftButton);
    QTest::qWait(200);   // the watcher gives up within this test, never finding a later one's dialog
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QVERIFY(!entryOpened);
    // A refused order stays on the screen as it was, and nothing of it reaches the database.
    QCOMPARE(screen->order()->lines().size(), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt(), 0);
}

// A delivery order whose save failed comes back from its dump with its delivery record, and
// "送餐" places it once.
void TstCallerId::reloadedDeliveryOrder()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_pub->currentOperator.RType = 1;   // reloading a dump is an administrator's
    CounterSale dumped;
    dumped.header.BNo = QStringLiteral("KC-9");
    dumped.header.X_Date = QDateTime(QDate(2024, 5, 6), QTime(7, 55));
    dumped.header.R_ID = dumped.header.R_Name = QStringLiteral("No.0");
    tableservice::OrderLine l;
    // The only dish there is, made by begin().
    l.B_ChuPinAut_ID = db().scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin")).toLongLong();
    l.C_ID = QStringLiteral("A01");
    l.C_Name = QStringLiteral("宫保鸡丁");
    l.Unit = QStringLiteral("份");
    l.DYPrice = l.YPrice = l.SPrice = m("38.5");
    l.Amount = m("1");
    // One portion at 38.5.
    l.Total = m("38.5");
    l.No = 1;
    dumped.lines = {l};
    // Fields not named here keep their defaults; the named ones must stand in the order the struct
    // declares them.
    dumped.delivery = DeliveryRecord{.CName = QStringLiteral("钱女士"), .Tel = QStringLiteral("555"), .Address = QStringLiteral("南街 1 号")};
    dumpCounterSale(QDir(m_cat->programDir()).filePath(QStringLiteral("ErrorBill")), dumped);

    auto screen = openScreen();
    // Takes the first dump offered in place of a dialog; value(0) gives an empty name if there is
    // none.
    screen->checkout()->chooseDump = [](const QStringList& names) { return names.value(0); };
    // A double click on the clock reloads a dump; the messages are printed with the check below if
    // that was refused.
    QTest::mouseDClick(W<QLabel>(screen.get(), "lblClock"), Qt::LeftButton);
    QVERIFY2(screen->restoredDelivery(), qPrintable(m_prompter->texts().join(QLatin1Char('\n'))));
    // The caller's number comes from the dump too, as no call was made.
    QCOMPARE(W<QLineEdit>(screen.get(), "bsSkinEdit1")->text(), QStringLiteral("555"));
    QCOMPARE(screen->header()->BNo, QStringLiteral("KC-9"));

    // The first round places the order and reloads the same dump at its end. The second confirms
    // it again and has to find it saved already, so two rounds leave one bill and one message.
    for (int i = 0; i < 2; ++i) {
        testsupport::whenModal([&](QDialog* d) {
            auto* entry = qobject_cast<TFrmBaseSongCan*>(d);
            QVERIFY(entry);
            QCOMPARE(entry->fields().address, QStringLiteral("南街 1 号"));
            // The number 555 is in no table during the first round, so this name can come only
            // from the restored record.
            QCOMPARE(entry->fields().name, QStringLiteral("钱女士"));
            QTest::mouseClick(W<QPushButton>(entry, "btnOK"), Qt::LeftButton);
        });
        QTest::mouseClick(W<QPushButton>(screen.get(), "btnSongCan"), Qt::LeftButton);
        QVERIFY(!screen->header());
        // Cleared in both rounds, so the delivery of a finished order cannot slip into the next
        // bill.
        QVERIFY(!screen->restoredDelivery());
        if (i == 0)   // the dump reloaded a second time finds the order placed
            QTest::mouseDClick(W<QLabel>(screen.get(), "lblClock"), Qt::LeftButton);
    }
    QCOMPARE(m_prompter->texts().filter(QStringLiteral("这张单已经保存过了")).size(), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt(), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT CName FROM XFSongCan WHERE BNo = 'KC-9'")).toString(), QStringLiteral("钱女士"));
}

QTEST_MAIN(TstCallerId)
#include "tst_callerid.moc"
