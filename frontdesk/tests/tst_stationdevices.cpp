/*
 * Checks the customer display and cash drawer of a station byte for byte, without touching real
 * hardware. Serial ports are pseudo terminals and the printer port is a FIFO, both reached by
 * pointing registry values at them; the DLL-style displays are replaced by recording drivers. A
 * test sets the registry values or PosSet.ini first, then opens, shows and closes a display or
 * pulses the drawer, and last reads back what arrived. The init and cleanup slots run around each
 * data row, so registry values and the program folder start afresh, while the temporary directory
 * lasts for the whole run.
 */
#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/QtServices.h"
#include "frontdesk/logic/StationDisplay.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/StationDevices.h"
#include "frontdesk/screens/StationDevices.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/DisplayDrivers.h"
#include "platform/logic/Gbk.h"
#include "platform/logic/SettingsStore.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/PseudoTerminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace frontdesk;

namespace {

// Two hex digits make one byte, so "1b40" becomes the two bytes 1B 40. The expected sequences can
// then be written as they appear in a failure message.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The amount sequence with the text's bytes.
QByteArray amountBytes(const QString& amount)
{
    // For "88" the result is 1b 51 41 38 38 0d: a fixed head, the digits as typed, and a closing
    // 0d. No padding or rounding is applied, so "125.5" stays five characters.
    return hex("1b5141") + amount.toLatin1() + hex("0d");
}

// QVERIFY returns from this helper alone, so a failed open marks the test failed but the caller
// still runs on. The file is closed when f goes out of scope, which puts the bytes on disk before
// the code under test opens it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The read end of a FIFO standing for the receipt printer: opened first, so the pulse can
// be written to it, and read after.
class PrinterFifo
{
public:
    // An old FIFO of the same name must go first, because mkfifo fails on an existing path.
    // O_NONBLOCK lets the read end open at once; without it the open would wait for a writer,
    // which comes later in the same thread. On failure m_fd stays -1 and isOpen tells the caller.
    explicit PrinterFifo(const QString& path) : m_path(path)
    {
        QFile::remove(path);
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Closes the descriptor but leaves the FIFO's name in the directory, which is why the
    // constructor removes a leftover before making its own.
    ~PrinterFifo()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Drains what is already in the pipe and never waits. The loop ends on 0, when no writer is
    // left, and on -1, when a writer is connected but nothing is pending, so it must be called
    // after the write.
    QByteArray read()
    {
        QByteArray got;
        char buf[64];
        ssize_t n;
        while ((n = ::read(m_fd, buf, sizeof buf)) > 0)
            got.append(buf, n);
        return got;
    }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace

class TstStationDevices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void directDisplays_data();
    void directDisplays();
    void prefixOncePerCheckoutScreen();
    void displayRefusals_data();
    void displayRefusals();
    void driverDisplays_data();
    void driverDisplays();
    void drawerPulse_data();
    void drawerPulse();
    void drawerWithoutPrinter();
    void stationWithoutSettings();
    void stationSettingsDriveTheDisplay();

private:
    // Made anew by init for each data row, so marker files and a PosSet.ini written by one row are
    // not seen by the next.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Shared by all tests of the object, unlike m_folder. Names such as "lp0" are therefore used
    // again by later rows.
    QTemporaryDir m_tmp;
};

// The old services are dropped before new ones are installed with a fresh prompter, so messages
// collected by one row cannot be counted in another. The device settings come last and point at
// paths that do not exist; a test then redirects just the port it needs.
void TstStationDevices::init()
{
    QVERIFY(m_tmp.isValid());
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>();
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Mesaro, m_prompter);
    // No serial or printer device of the machine is reached from a test.
    for (int i = 1; i <= platform::kSerialPorts; ++i)
        platform::writeRegistryValue(platform::serialDeviceSetting(i), m_tmp.filePath(QStringLiteral("no-tty")));
    platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), m_tmp.filePath(QStringLiteral("no-lp")));
}

// The device settings are emptied while the services and the program folder still exist, and those
// two are taken down afterwards.
void TstStationDevices::cleanup()
{
    for (int i = 1; i <= platform::kSerialPorts; ++i)
        platform::writeRegistryValue(platform::serialDeviceSetting(i), QString());
    platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), QString());
    core::resetServices();
    m_folder.reset();
}

// The lists labels and shows run in parallel, one expected byte string per label. The test holds
// three amounts, so a row may have at most three labels.
void TstStationDevices::directDisplays_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("opening");   // what the opening sends
    QTest::addColumn<int>("speed");            // the line's speed after it; 0: not touched
    QTest::addColumn<QStringList>("labels");   // a show per label, with amounts 125.5, 88, ...
    QTest::addColumn<QList<QByteArray>>("shows");
    const QStringList total{QStringLiteral("合计:")};
    // The lamp sequence 1b7332 goes ahead of the amount for 合计: and 小计:, while 其他 sends the amount
    // alone. No clearing bytes come before the amounts of this model.
    QTest::newRow("3 keeps its line and lights the lamps")
        << "3" << hex("1b40") << 2400 << QStringList{QStringLiteral("合计:"), QStringLiteral("小计:"), QStringLiteral("其他")}
        << QList<QByteArray>{hex("1b7332") + amountBytes("125.5"), hex("1b7332") + amountBytes("88"), amountBytes("7.25")};
    // Here the lamp follows the amount and the screen is cleared first with 1b400c. 小计: lights
    // nothing, though it does on model 3, and 找赎: ends in 34.
    QTest::newRow("5 with 小计: has no lamp")
        << "5" << hex("1b40") << 2400 << QStringList{QStringLiteral("小计:"), QStringLiteral("找赎:")}
        << QList<QByteArray>{hex("1b400c") + amountBytes("125.5"), hex("1b400c") + amountBytes("88") + hex("1b7334")};
    // The first show carries the prefix 024232 and the reset 1b40 before 0c; the second begins
    // with 0c alone. The display object has to remember that the prefix has gone out.
    QTest::newRow("1 prefix once")
        << "1" << hex("1b40") << 2400 << QStringList{QStringLiteral("合计:"), QStringLiteral("实收:")}
        << QList<QByteArray>{hex("0242321b400c") + amountBytes("125.5"), hex("0c") + amountBytes("88")};
    QTest::newRow("2 at 2400") << "2" << hex("1b40") << 2400 << total
                               << QList<QByteArray>{hex("0242321b400c") + amountBytes("125.5")};
    // Both shows send 1b400c and no amount at all, so the expected bytes are the same for 125.5
    // and 88.
    QTest::newRow("4 at 9600 resets and clears")
        << "4" << hex("1b40") << 9600 << QStringList{QStringLiteral("合计:"), QStringLiteral("找赎:")}
        << QList<QByteArray>{hex("1b400c"), hex("1b400c")};
    // Code "9" has no entry of its own and falls to a default: the third prefix byte is 30 where
    // model 2 has 32, and the line runs at 9600 instead of 2400.
    QTest::newRow("unlisted code: B0 at 9600") << "9" << hex("1b40") << 9600 << total
                                               << QList<QByteArray>{hex("0242301b400c") + amountBytes("125.5")};
    QTest::newRow("0 touches nothing") << "0" << QByteArray() << 0 << total << QList<QByteArray>{QByteArray()};
    QTest::newRow("empty touches nothing") << "" << QByteArray() << 0 << total << QList<QByteArray>{QByteArray()};
}

// Byte for byte what each model written to its port gets, on the port "COM2".
void TstStationDevices::directDisplays()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, opening);
    QFETCH(int, speed);
    QFETCH(QStringList, labels);
    QFETCH(QList<QByteArray>, shows);
    testsupport::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    // Number 2 in the setting corresponds to the port name "COM2" given to the display below, so
    // its bytes end up in this pseudo terminal.
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty.device()));
    // Read before the opening, because rows with speed 0 expect the line to keep whatever speed it
    // had.
    const int before = pty.speed();
    // The model code is handed over as a callable that refers to the local variable, so code must
    // outlive the display.
    StationDisplay display(mesaroDisplayModels(), [&] { return code; });
    display.InitCustomerDisplay(QStringLiteral("COM2"));
    // Compared as hex text so that a mismatch prints readable digits instead of control bytes.
    QCOMPARE(pty.readAll().toHex(), opening.toHex());
    QCOMPARE(pty.speed(), speed ? speed : before);
    const QStringList amounts{QStringLiteral("125.5"), QStringLiteral("88"), QStringLiteral("7.25")};
    for (int i = 0; i < labels.size(); ++i) {
        display.ShowOnCustomerDisplay(labels[i], amounts[i]);
        // Reading after each show ties the bytes to their label; one read at the end would not
        // tell whether a lamp belonged to the earlier or the later amount.
        QCOMPARE(pty.readAll().toHex(), shows[i].toHex());
    }
    display.FormClose();
    QCOMPARE(pty.readAll(), QByteArray());
    QVERIFY(m_prompter->messages.isEmpty());
}

// The prefix and reset go out once per checkout screen: a new screen starts again.
void TstStationDevices::prefixOncePerCheckoutScreen()
{
    testsupport::PseudoTerminal pty;
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(1), pty.device()));
    // Two display objects in turn on the same terminal: both send 1b40 on opening, so nothing
    // about the opening is remembered outside the object.
    for (int screen = 0; screen < 2; ++screen) {
        StationDisplay display(mesaroDisplayModels(), [] { return QStringLiteral("1"); });
        // No port named: the opening takes COM1.
        display.InitCustomerDisplay(QString());
        QCOMPARE(pty.readAll().toHex(), hex("1b40").toHex());
        // ... but a show without a port sends nothing.
        display.ShowOnCustomerDisplay(QStringLiteral("合计:"), QStringLiteral("9"));
        QCOMPARE(pty.readAll(), QByteArray());
    }
    for (int screen = 0; screen < 2; ++screen) {
        StationDisplay display(mesaroDisplayModels(), [] { return QStringLiteral("1"); });
        display.InitCustomerDisplay(QStringLiteral("COM1"));
        // Throws away the 1b40 of the opening, leaving just the bytes of the two shows for the
        // comparison.
        pty.readAll();
        display.ShowOnCustomerDisplay(QStringLiteral("合计:"), QStringLiteral("9"));
        display.ShowOnCustomerDisplay(QStringLiteral("合计:"), QStringLiteral("8"));
        // For 9 and then 8 the prefix appears once, in front of the first 0c. The second turn of
        // the loop expects the full prefix again because its display is new.
        QCOMPARE(pty.readAll().toHex(), (hex("0242321b400c") + amountBytes("9") + hex("0c") + amountBytes("8")).toHex());
    }
}

// Rows with atShow false fail in the opening; the others open well and fail at the next show. The
// wording depends on the model: 3 names the display's port, while 1 and 4 speak of a serial port
// in general.
void TstStationDevices::displayRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("port");     // "COM2" is a port whose device is not there
    QTest::addColumn<bool>("atShow");      // the refusal comes at a show (after an opening on a live port)
    QTest::addColumn<QString>("refusal");  // the text; "!" an output error for the error handler
    QTest::addColumn<bool>("notice");      // shown in the front desk's own box
    QTest::newRow("3 without a port") << "3" << "" << false << "无法打开连接客显串口" << false;
    QTest::newRow("3 on a port not there") << "3" << "COM2" << false << "无法打开连接客显串口" << false;
    QTest::newRow("1 on a port not there") << "1" << "COM2" << false << "无法打开串口" << false;
    QTest::newRow("4 on a port not there") << "4" << "COM2" << false << "无法打开串口" << false;
    QTest::newRow("5 whose port went") << "5" << "COM2" << true << "无法打开数据端口:COM2" << true;
    QTest::newRow("1 whose port went") << "1" << "COM2" << true << "!" << false;
}

void TstStationDevices::displayRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, port);
    QFETCH(bool, atShow);
    QFETCH(QString, refusal);
    QFETCH(bool, notice);
    // A path that is never created, checked again at the end.
    const QString gone = m_tmp.filePath(QStringLiteral("gone"));
    std::optional<testsupport::PseudoTerminal> pty;
    if (atShow) {
        pty.emplace();
        // Needed just for the rows that fail at a show. In the rest COM2 still points at the
        // missing "no-tty" path set by init.
        QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty->device()));
    }
    StationDisplay display(mesaroDisplayModels(), [&] { return code; });
    auto step = [&] {
        if (!atShow)
            display.InitCustomerDisplay(port);
        else
            display.ShowOnCustomerDisplay(QStringLiteral("合计:"), QStringLiteral("1"));
    };
    // The opening succeeds on the live terminal, then the setting is moved to a missing path. The
    // terminal itself stays alive, so the show can fail only because it looks the device up again.
    if (atShow) {
        display.InitCustomerDisplay(port);
        QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), gone));
    }
    // Handlers are tried from the top, so core::Error, the last, gets what the two above it did
    // not take. It accepts only the rows marked "!"; a refusal of the wrong type fails on its
    // notice flag or on the text.
    try {
        step();
        QFAIL("no refusal");
    } catch (const DeviceNotice& e) {
        QVERIFY(notice);
        QCOMPARE(e.text(), refusal);
    } catch (const core::UserError& e) {
        QVERIFY(!notice);
        QCOMPARE(e.text(), refusal);
    } catch (const core::Error& e) {
        QCOMPARE(QStringLiteral("!"), refusal);
    }
    // A failed open must not create an ordinary file under the device's name, or the next attempt
    // would seem to succeed.
    QVERIFY(!QFile::exists(gone));
}

void TstStationDevices::driverDisplays_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("clears");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("refusal");
    // The 3 comes from the port name "COM3". The opening leaves a greeting and 0.00 on the two
    // lines; the show writes both lines again.
    const QStringList vfdOpen{"com_init 3 9600", "clear_vfd", "display_num1 欢迎光临...", "display_num2 0.00"};
    const QStringList vfdShow{"display_num1 欢迎光临...", "display_num2 找赎:12.5"};
    QTest::newRow("6") << "6" << true << true << vfdOpen + vfdShow << "";
    QTest::newRow("6 not opened: the shows still call") << "6" << false << true
                                                        << QStringList{"com_init 3 9600"} + vfdShow << "无法打开连接客显串口";
    // The last figure of SendData is the length in bytes, with a Chinese character counting two:
    // --欢迎光临-- is 2 + 8 + 2 = 12, 欢迎光临... is 8 + 3 = 11, and 找赎:12.5 is 4 + 1 + 4 = 9.
    const QStringList lcdOpen{"OpenPort 3 9600", "CLSALL", "SetCursorPosition 2 1", "SendData --欢迎光临-- 12",
                              "SetCursorPosition 2 2", "SendData 0.00 4"};
    const QStringList lcdShow{"CLSALL", "SetCursorPosition 1 1", "SendData 欢迎光临... 11", "SetCursorPosition 2 2",
                              "SendData 找赎:12.5 9"};
    QTest::newRow("7 closes its port") << "7" << true << true << lcdOpen + lcdShow + QStringList{"ClosePort"} << "";
    QTest::newRow("7 not opened") << "7" << false << true
                                  << QStringList{"OpenPort 3 9600"} + lcdShow + QStringList{"ClosePort"}
                                  << "无法打开连接客显串口";
    // CLSALL stands twice because the opening and the show both try to clear. Each stops there
    // when clearing fails, so no text is sent, yet the port is still closed at the end.
    QTest::newRow("7 not cleared") << "7" << true << false
                                   << QStringList{"OpenPort 3 9600", "CLSALL", "CLSALL", "ClosePort"} << "清屏不成功！";
}

// The driver models make their calls in order; only "7" is closed with the screen.
void TstStationDevices::driverDisplays()
{
    QFETCH(QString, code);
    QFETCH(bool, opens);
    QFETCH(bool, clears);
    QFETCH(QStringList, calls);
    QFETCH(QString, refusal);
    auto vfd = std::make_shared<platform::RecordingVfd210Driver>();
    auto lcd = std::make_shared<platform::RecordingLcdVfdDriver>();
    // One switch sets both drivers, since a row does not say which of them its model uses.
    vfd->opens = lcd->opens = opens;
    lcd->clears = clears;
    StationDisplay display(mesaroDisplayModels(), [&] { return code; }, {vfd, lcd});
    QStringList refusals;
    // Keeps a refusal instead of letting it leave the test, so the show and the close still run
    // after a failed opening. That is the road the "not opened" rows describe.
    auto run = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const core::UserError& e) {
            refusals << e.text();
        }
    };
    run([&] { display.InitCustomerDisplay(QStringLiteral("COM3")); });
    run([&] { display.ShowOnCustomerDisplay(QStringLiteral("找赎:"), QStringLiteral("12.5")); });
    run([&] { display.FormClose(); });
    // The lists are joined, so a call to the driver that the model does not use would also show up
    // as a difference.
    QCOMPARE(vfd->calls + lcd->calls, calls);
    // Just the first refusal is compared, which is the opening's; a later step may add its own to
    // the list.
    if (!refusal.isEmpty())
        QCOMPARE(refusals.first(), refusal);
    else
        QVERIFY(refusals.isEmpty());
    // A port that has no number reaches no driver.
    vfd->calls.clear();
    // Both drivers are shared with the next display, so their records are emptied before it is
    // tried.
    lcd->calls.clear();
    StationDisplay nowhere(mesaroDisplayModels(), [&] { return code; }, {vfd, lcd});
    QVERIFY_THROWS_EXCEPTION(core::UserError, nowhere.InitCustomerDisplay(QString()));
    QCOMPARE(vfd->calls + lcd->calls, QStringList());
}

// Money3 alone has its own pulse, but together with Money1 or Money2 it gives the ...ff one.
// Without markers the sequence ends in f0.
void TstStationDevices::drawerPulse_data()
{
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QByteArray>("pulse");
    QTest::newRow("none") << QStringList() << hex("1b70003cf0");
    QTest::newRow("Money2 with Money3") << QStringList{"Money2.txt", "Money3.txt"} << hex("1b70003cff");
    QTest::newRow("Money3 with Money1") << QStringList{"Money3.txt", "Money1.txt"} << hex("1b70003cff");
    QTest::newRow("Money3") << QStringList{"Money3.txt"} << hex("1b1b7007");
    QTest::newRow("Money4 alone") << QStringList{"Money4.txt"} << hex("1b70006464");
}

// The pulse the marker files choose goes to the printer port, whole and with nothing after.
void TstStationDevices::drawerPulse()
{
    QFETCH(QStringList, markers);
    QFETCH(QByteArray, pulse);
    // The markers are empty files: being there is what selects the pulse, not their content.
    for (const QString& m : markers)
        writeFile(m_folder->filePath(m), QByteArray());
    // The read end must be open before the drawer is pulsed, since a FIFO without a reader refuses
    // a writer that does not wait.
    PrinterFifo printer(m_tmp.filePath(QStringLiteral("lp0")));
    QVERIFY(printer.isOpen());
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), m_tmp.filePath(QStringLiteral("lp0"))));
    PosSettings s;
    s.MoneyBox = 1;
    openStationDrawer(s);
    QCOMPARE(printer.read().toHex(), pulse.toHex());
}

// No printer on the port: the front desk's box says so, and the caller goes on.
void TstStationDevices::drawerWithoutPrinter()
{
    writeFile(m_folder->filePath(QStringLiteral("PosSet.ini")), QByteArray("[set]\r\nMoneyBox=1\r\n"));
    // A FIFO nobody reads is a printer switched off; a missing file no printer at all.
    const QString off = m_tmp.filePath(QStringLiteral("lp-off"));
    QCOMPARE(::mkfifo(QFile::encodeName(off).constData(), 0600), 0);
    for (const QString& device : {off, m_tmp.filePath(QStringLiteral("lp-none"))}) {
        // Emptied for each device, so the two expected texts belong to this turn of the loop
        // alone.
        m_prompter->clear();
        QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), device));
        // The same refusal is taken down two roads: runDeviceStep shows it and returns false, and
        // openDrawerOfStation shows it by itself. One text from each makes two, and both name LPT1
        // rather than the device path.
        QVERIFY(!runDeviceStep([] { openStationDrawer(readPosSettings()); }));
        openDrawerOfStation(QString::fromLatin1(kPosSetSection));
        QCOMPARE(m_prompter->texts(), (QStringList{"无法打开数据端口:LPT1", "无法打开数据端口:LPT1"}));
        QCOMPARE(m_prompter->messages.first().kind, core::Prompter::Kind::Info);
    }
    QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("lp-none"))));
}

// A station never set up touches no port and opens no drawer, and says nothing.
void TstStationDevices::stationWithoutSettings()
{
    // A live terminal and an open FIFO are provided although nothing should reach them; with
    // missing devices a stray write could not be told from silence.
    testsupport::PseudoTerminal pty;
    PrinterFifo printer(m_tmp.filePath(QStringLiteral("lp0")));
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(1), pty.device()));
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), m_tmp.filePath(QStringLiteral("lp0"))));
    // Without PosSet.ini the model falls back to "0", the code that leaves the port untouched, and
    // the port name is empty.
    QCOMPARE(displayModelCode(), QStringLiteral("0"));
    QCOMPARE(displayPortName(), QString());
    auto devices = stationCheckoutDevices(QString::fromLatin1(kPosSetSection), mesaroDisplayModels());
    devices->opened();
    // amountDue returns a callable, which is then run with the label and amount.
    devices->amountDue()(QStringLiteral("合计:"), QStringLiteral("10"));
    devices->show(QStringLiteral("找赎:"), QStringLiteral("0"));
    devices->openDrawer();
    devices->closed();
    QCOMPARE(pty.readAll(), QByteArray());
    QCOMPARE(printer.read(), QByteArray());
    QCOMPARE(m_prompter->texts(), QStringList());
}

// The checkout's devices read the station's settings: the model and port of the display,
// the drawer; a failing display shows its message and lets the checkout go on.
void TstStationDevices::stationSettingsDriveTheDisplay()
{
    testsupport::PseudoTerminal pty;
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(3), pty.device()));
    writeFile(m_folder->filePath(QStringLiteral("PosSet.ini")),
              QByteArray("[set]\r\nKMonitor=5\r\nKMonitorPort=2\r\nMoneyBox=0\r\n"));
    // KMonitorPort counts from zero, so the stored 2 means COM3.
    QCOMPARE(displayPortName(), QStringLiteral("COM3"));
    auto devices = stationCheckoutDevices(QString::fromLatin1(kPosSetSection), mesaroDisplayModels());
    devices->opened();
    QCOMPARE(pty.readAll().toHex(), hex("1b40").toHex());
    devices->amountDue()(QStringLiteral("合计:"), QStringLiteral("125.5"));
    // Model 5 clears, writes the amount and then lights the lamp 32 for 合计:, which proves that
    // KMonitor=5 was read from the file.
    QCOMPARE(pty.readAll().toHex(), (hex("1b400c") + amountBytes("125.5") + hex("1b7332")).toHex());
    // The port is gone: its message, then the checkout goes on.
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(3), m_tmp.filePath(QStringLiteral("gone"))));
    // The failure arrives as a text in the prompter and not as an exception, so closed below is
    // still reached.
    devices->show(QStringLiteral("实收:"), QStringLiteral("130"));
    QCOMPARE(m_prompter->texts(), QStringList{"无法打开数据端口:COM3"});
    devices->closed();
}

// Supplies main with an application object. The class is declared in a .cpp, so the output of moc
// has to be included after it.
QTEST_MAIN(TstStationDevices)
#include "tst_stationdevices.moc"
