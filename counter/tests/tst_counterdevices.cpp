/*
 * Checks what the customer displays, the advert callback and the cash drawer are sent, with no
 * real hardware attached. Pseudo-terminals take the place of serial ports, recording drivers that
 * of the display libraries and a FIFO that of the receipt printer; the bytes or calls caught there
 * are compared with the data rows. Serial ports and the drawer are found through device settings,
 * so a test writes the setting before it opens the device. init points these settings at paths
 * that do not exist and cleanup empties them, which keeps one row's device out of the next.
 */
#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/QtServices.h"
#include "counter/logic/CounterDisplay.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/DisplayDrivers.h"
#include "platform/logic/Gbk.h"
#include "platform/logic/SettingsStore.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/PseudoTerminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace counter;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Frames an amount as the expected bytes hold it: three lead bytes, the text, one closing byte.
// amountBytes("12.00") is therefore 3 + 5 + 1 = 9 bytes long.
QByteArray amountBytes(const QByteArray& text)
{
    return hex("1b5141") + text + hex("0d");
}

// One display step as the counter bill makes it.
struct Step
{
    // The fields stand in the argument order of ShowOnCustomerDisplay. A payment step leaves price
    // empty and puts the greeting in name.
    QString label, amount, price, name;
};
const QString kTotal = QStringLiteral("合计:");
const QString kWelcome = QStringLiteral("欢迎光临");

} // namespace

// Lets QTest carry a list of steps as a column type. The macro specialises a Qt template, so it
// has to stay outside the namespaces.
Q_DECLARE_METATYPE(QList<Step>)

class TstCounterDevices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serialDisplays_data();
    void serialDisplays();
    void libraryDisplays_data();
    void libraryDisplays();
    void advertGetsEveryStep();
    void drawer_data();
    void drawer();

private:
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Lives as long as the test object, not one row, so whatever a row creates here is still there
    // for the next one.
    QTemporaryDir m_tmp;
};

void TstCounterDevices::init()
{
    QVERIFY(m_tmp.isValid());
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>();
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    // Port numbers start at 1 and include kSerialPorts; setting 2 is the one behind "COM2".
    // Starting from a path without a device means that a test reaches a terminal just when it has
    // set one itself.
    for (int i = 1; i <= platform::kSerialPorts; ++i)
        platform::writeRegistryValue(platform::serialDeviceSetting(i), m_tmp.filePath(QStringLiteral("no-tty")));
    platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), m_tmp.filePath(QStringLiteral("no-lp")));
}

void TstCounterDevices::cleanup()
{
    for (int i = 1; i <= platform::kSerialPorts; ++i)
        platform::writeRegistryValue(platform::serialDeviceSetting(i), QString());
    platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), QString());
    core::resetServices();
    m_folder.reset();
}

void TstCounterDevices::serialDisplays_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<QByteArray>>("shows");
    // The amounts are given as bare "12" and "20" while the rows expect "12.00" and "20.00", so
    // the two decimals come from the display code.
    const Step dish{kTotal, "12", "12", QStringLiteral("牛肉饭")};
    const Step paid{QStringLiteral("实收:"), "20", "", kWelcome};
    const Step change{QStringLiteral("找赎:"), "8", "", kWelcome};
    QTest::newRow("5 after a dish of 12") << "5" << hex("1b40") << 2400 << QList<Step>{dish}
                                          << QList<QByteArray>{hex("1b400c") + amountBytes("12.00") + hex("1b7332")};
    // The last byte follows the kind of step: 32 for a total in the row above, 33 for money
    // received and 34 for change.
    QTest::newRow("8 paid, then the change")
        << "8" << hex("1b40") << 2400 << QList<Step>{paid, change}
        << QList<QByteArray>{hex("1b400c") + amountBytes("20.00") + hex("1b7333"),
                             hex("1b400c") + amountBytes("8.00") + hex("1b7334")};
    // The five bytes before 0c are expected with the first step after opening and not with the
    // second, so the display has to remember that it has started.
    QTest::newRow("1 starts once per opening")
        << "1" << hex("1b40") << 2400 << QList<Step>{dish, paid}
        << QList<QByteArray>{hex("0242301b400c") + amountBytes("12.00"), hex("0c") + amountBytes("20.00")};
    QTest::newRow("unlisted code at 9600") << "12" << hex("1b40") << 9600 << QList<Step>{dish}
                                           << QList<QByteArray>{hex("0242301b400c") + amountBytes("12.00")};
    // The amount does not appear in the expected bytes for this code: both steps give the same
    // three bytes.
    QTest::newRow("4 on the configured port") << "4" << hex("1b40") << 9600 << QList<Step>{dish, paid}
                                              << QList<QByteArray>{hex("1b400c"), hex("1b400c")};
    // With a price the first line shows it as typed, "Price: 12", and the second shows the total
    // with decimals. With an empty price the greeting and "Gath:" take their places.
    QTest::newRow("7 ordering, then saving")
        << "7" << hex("1b40") << 9600 << QList<Step>{dish, paid}
        << QList<QByteArray>{hex("0c") + amountBytes("Price: 12") + hex("1b5142") + "Total: 12.00" + hex("0d"),
                             hex("0c") + amountBytes("Wellcome....") + hex("1b5142") + "Gath: 20.00" + hex("0d")};
    // Speed 0 means that the port's speed is left as it was. The list of shows still needs one
    // empty entry, because the test reads one per step.
    QTest::newRow("0 touches nothing") << "0" << QByteArray() << 0 << QList<Step>{dish} << QList<QByteArray>{{}};
}

// Byte for byte what the counter's models written to a port get on "COM2".
void TstCounterDevices::serialDisplays()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, opening);
    QFETCH(int, speed);
    QFETCH(QList<Step>, steps);
    QFETCH(QList<QByteArray>, shows);
    testsupport::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty.device()));
    // Read before the display opens the port, as the value to expect when a row gives speed 0.
    const int before = pty.speed();
    CounterDisplay display([&] { return code; });
    display.InitCustomerDisplay(QStringLiteral("COM2"));
    QCOMPARE(pty.readAll().toHex(), opening.toHex());
    QCOMPARE(pty.speed(), speed ? speed : before);
    for (int i = 0; i < steps.size(); ++i) {
        display.ShowOnCustomerDisplay(steps[i].label, steps[i].amount, steps[i].price, steps[i].name);
        // Reading empties the terminal, so each comparison covers the bytes of one step and
        // nothing left from the step before. Hex text keeps control bytes readable in a failure.
        QCOMPARE(pty.readAll().toHex(), shows[i].toHex());
    }
    display.close();
    QCOMPARE(pty.readAll(), QByteArray());
    QVERIFY(m_prompter->messages.isEmpty());
}

void TstCounterDevices::libraryDisplays_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("calls");
    // A Chinese character takes two bytes in GBK: nine of them make 18 and "￥" brings the line to
    // exactly 20, so the price after it is cut off.
    const QString eighteen = QStringLiteral("宫保鸡丁盖浇饭套餐");      // 18 bytes: "￥" fills the line
    const QString nineteen = QStringLiteral("宫保鸡丁盖浇饭套餐A");     // 19 bytes: "￥" no longer fits
    QTest::newRow("6 shows the line")
        << "6" << "COM3" << QStringLiteral("鱼")
        << QStringList{"com_init 3 9600", "clear_vfd", "display_num1 欢迎光临...", "display_num2 0.00",
                       "display_num1 鱼12.00", "display_num2 合计:12.00"};
    QTest::newRow("6 on an empty port starts on the first")
        << "6" << "" << QStringLiteral("鱼")
        << QStringList{"com_init 1 9600", "clear_vfd", "display_num1 欢迎光临...", "display_num2 0.00",
                       "display_num1 鱼12.00", "display_num2 合计:12.00"};
    // The number after the text is its length in GBK bytes: "--欢迎光临--" is 4 dashes and 4
    // characters of two bytes, 12 together.
    const QStringList lcdOpen{"OpenPort 2 9600", "CLSALL", "SetCursorPosition 2 1", "SendData --欢迎光临-- 12",
                              "SetCursorPosition 2 2", "SendData 0.00 4"};
    QTest::newRow("9 cuts the first line at 20 bytes")
        << "9" << "COM2" << eighteen
        << lcdOpen + QStringList{"CLSALL", "SetCursorPosition 1 1", "SendData " + eighteen + "￥ 20",
                                 "SetCursorPosition 2 2", "SendData 合计:12.00 10", "CLSALL", "ClosePort"};
    // 19 bytes leave room for one more, but "￥" needs two. The line ends at 19 instead of sending
    // half a character.
    QTest::newRow("9 never splits a character")
        << "9" << "COM2" << nineteen
        << lcdOpen + QStringList{"CLSALL", "SetCursorPosition 1 1", "SendData " + nineteen + " 19",
                                 "SetCursorPosition 2 2", "SendData 合计:12.00 10", "CLSALL", "ClosePort"};
}

// The library models as ordered calls on the recording drivers: opening, one dish of 12
// with a due of 12, closing.
void TstCounterDevices::libraryDisplays()
{
    QFETCH(QString, code);
    QFETCH(QString, port);
    QFETCH(QString, name);
    QFETCH(QStringList, calls);
    // The test keeps its own share of both drivers so that it can read the recorded calls after
    // the display is closed.
    auto vfd = std::make_shared<platform::RecordingVfd210Driver>();
    auto lcd = std::make_shared<platform::RecordingLcdVfdDriver>();
    CounterDisplay display([&] { return code; }, {vfd, lcd});
    display.InitCustomerDisplay(port);
    display.ShowOnCustomerDisplay(kTotal, QStringLiteral("12"), QStringLiteral("12.00"), name);
    display.close();
    // A code should use one of the two drivers. Joining both lists also fails the row when the
    // other driver was called.
    QCOMPARE(vfd->calls + lcd->calls, calls);
}

// The advert window is handed the label and the amount as shown, also without a display;
// a display whose port went says so and the next step still reaches the window.
void TstCounterDevices::advertGetsEveryStep()
{
    QStringList got;
    CounterDisplay none([] { return QStringLiteral("0"); });
    none.advert = [&](const QString& label, const QString& amount) { got << label + amount; };
    none.InitCustomerDisplay(QString());
    none.ShowOnCustomerDisplay(kTotal, QStringLiteral("12.5"), QStringLiteral("12.5"), QStringLiteral("鱼"));
    none.ShowOnCustomerDisplay(QStringLiteral("找赎:"), QStringLiteral("未知"), QString(), kWelcome);
    // A number gets two decimals, 12.5 becoming 12.50, while text that is not a number is passed
    // on as it is.
    QCOMPARE(got, (QStringList{"合计:12.50", "找赎:未知"}));

    testsupport::PseudoTerminal pty;
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty.device()));
    CounterDisplay five([] { return QStringLiteral("5"); });
    five.advert = none.advert;
    five.InitCustomerDisplay(QStringLiteral("COM2"));
    // The setting changes after the display has opened. The refusal in the next step shows that
    // the device is looked up again for that step and not just once at opening.
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), m_tmp.filePath(QStringLiteral("gone"))));
    QVERIFY_THROWS_EXCEPTION(core::UserError, five.ShowOnCustomerDisplay(kTotal, "3", "3", "鱼"));
    // The step that failed on the port is itself the last one in the list, so the exception must
    // not keep it from the advert callback.
    QCOMPARE(got.last(), QStringLiteral("合计:3.00"));
    // Opening a device that has gone must not leave an ordinary file under its name.
    QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("gone"))));
}

void TstCounterDevices::drawer_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QByteArray>("pulse");
    // Two markers together still give one pulse of five bytes, not one pulse for each file.
    QTest::newRow("Money3 and Money1: the first in order wins") << 1 << QStringList{"Money3.txt", "Money1.txt"}
                                                                << hex("1b70003cff");
    QTest::newRow("no marker") << 1 << QStringList() << hex("1b70003cf0");
    QTest::newRow("program without a file does nothing") << 2 << QStringList{"Money1.txt"} << QByteArray();
    QTest::newRow("none chosen") << int(kNoChoice) << QStringList{"Money1.txt"} << QByteArray();
}

// The drawer of the counter's settings on a FIFO standing for the receipt printer.
void TstCounterDevices::drawer()
{
    QFETCH(int, box);
    QFETCH(QStringList, markers);
    QFETCH(QByteArray, pulse);
    // Opening for writing creates an empty file; it is the file's presence that counts, not its
    // content.
    for (const QString& m : markers) {
        QFile f(m_folder->filePath(m));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QByteArray lp = QFile::encodeName(m_tmp.filePath(QStringLiteral("lp0")));
    // The temporary folder outlives the row, and mkfifo fails when the name is already taken.
    QFile::remove(QString::fromLocal8Bit(lp));
    QCOMPARE(::mkfifo(lp.constData(), 0600), 0);
    // The reading end has to be open first, since opening a FIFO for writing alone waits for a
    // reader or fails without one. O_NONBLOCK lets this open return although nobody writes yet.
    const int fd = ::open(lp.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(platform::kDrawerDeviceSetting), QString::fromLocal8Bit(lp)));
    CounterSettings s;
    s.MoneyBox = box;
    OpenCashDrawer(s);
    QByteArray got;
    char buf[64];
    ssize_t n;
    // The loop ends on 0, when no writer holds the FIFO, and on -1, when one does but has sent
    // nothing more. Rows that expect no pulse therefore end at once instead of hanging.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        got.append(buf, n);
    ::close(fd);
    QCOMPARE(got.toHex(), pulse.toHex());
}

QTEST_MAIN(TstCounterDevices)
#include "tst_counterdevices.moc"
