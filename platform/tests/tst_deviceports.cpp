/*
 * Checks how port names turn into device paths and how bytes are written to a serial line. The
 * name tests run against a settings folder inside m_tmp, which init selects through an environment
 * variable and cleanup empties, so a setting written for one row is gone in the next. The serial
 * tests use a pseudo terminal in place of hardware: writeSerial opens one end, and the test reads
 * bytes and speed back from the other.
 */
#include "platform/logic/DevicePorts.h"
#include "platform/logic/SettingsStore.h"
#include "testsupport/PseudoTerminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

class TstDevicePorts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void portMap_data();
    void portMap();
    void serialLineKeepsItsSpeed_data();
    void serialLineKeepsItsSpeed();
    void serialRefusals();

private:
    QTemporaryDir m_tmp;
};

void TstDevicePorts::init()
{
    QVERIFY(m_tmp.isValid());
    qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_tmp.filePath(QStringLiteral("etc/Zorvik"))));
}

void TstDevicePorts::cleanup()
{
    // m_tmp lives as long as the test object, so its folder is emptied and made again under the
    // same path instead of being replaced.
    QDir(m_tmp.path()).removeRecursively();
    QDir().mkpath(m_tmp.path());
    qunsetenv("KALO_SETTINGS_DIR");
}

void TstDevicePorts::portMap_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");   // "-": no device
    QTest::newRow("COM1 unset: first serial device") << "COM1" << "/dev/ttyS0";
    QTest::newRow("Com1 as the display opening writes it") << "Com1" << "/dev/ttyS0";
    QTest::newRow("com4 unset") << "com4" << "/dev/ttyS3";
    // The spaces are ignored, and the device comes from the setting that portMap writes, not from
    // the default /dev/ttyS1 pattern of the unset ports.
    QTest::newRow("COM2 set") << " COM2 " << "/dev/ttyUSB0";
    QTest::newRow("LPT1 unset: first USB printer") << "LPT1" << "/dev/usb/lp0";
    QTest::newRow("LPT1 set") << "lpt1" << "/dev/usb/lp3";
    QTest::newRow("COM5") << "COM5" << "-";
    QTest::newRow("COM0") << "COM0" << "-";
    QTest::newRow("empty") << "" << "-";
    QTest::newRow("a path is no port") << "/dev/ttyS0" << "-";
    QTest::newRow("a setting name is no port") << "COM2Device" << "-";
}

// Only the four serial ports and the printer port reach a device, through their settings.
void TstDevicePorts::portMap()
{
    QFETCH(QString, name);
    QFETCH(QString, device);
    // The setting for port 2 is present in every row, so the COM1 and com4 rows also show that it
    // does not affect other ports.
    QVERIFY(writeRegistryValue(serialDeviceSetting(2), QStringLiteral("/dev/ttyUSB0")));
    // The comparison is case-sensitive: only the "lpt1" row stores a printer device, while "LPT1"
    // finds none and gets the default.
    if (name == QLatin1String("lpt1"))
        QVERIFY(writeRegistryValue(QString::fromLatin1(kDrawerDeviceSetting), QStringLiteral("/dev/usb/lp3")));
    const std::optional<QString> got = portDevice(name);
    QCOMPARE(got.value_or(QStringLiteral("-")), device);
    // The number is nonzero for serial ports only: LPT1 has a device but yields 0, as do COM0 and
    // COM5.
    QCOMPARE(comPortNumber(name) != 0, device.startsWith(QLatin1String("/dev/tty")));
}

void TstDevicePorts::serialLineKeepsItsSpeed_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("2400") << 2400;
    QTest::newRow("9600") << 9600;
}

// What goes out arrives byte for byte, and the line keeps the speed it was set to after
// the port is closed again.
void TstDevicePorts::serialLineKeepsItsSpeed()
{
    QFETCH(int, baud);
    testsupport::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    // Line feed, carriage return and control bytes are included because a terminal that is not in
    // raw mode would alter or act on them.
    const QByteArray bytes("\x02\x42\x32\x1b\x40\x0c\x0a\x0d\xff", 9);
    QCOMPARE(writeSerial(pty.device(), baud, bytes), SerialWrite::Written);
    QCOMPARE(pty.readAll(), bytes);
    QCOMPARE(pty.speed(), baud);
}

void TstDevicePorts::serialRefusals()
{
    QCOMPARE(writeSerial(m_tmp.filePath(QStringLiteral("ttyNone")), 9600, "x"), SerialWrite::CannotOpen);
    QCOMPARE(writeSerial(QString(), 9600, "x"), SerialWrite::CannotOpen);
    // A line held by another opening is not shared.
    testsupport::PseudoTerminal pty;
    SerialLine held;
    QCOMPARE(held.open(pty.device(), 2400), SerialLine::Opened::Ok);
    QCOMPARE(writeSerial(pty.device(), 2400, "x"), SerialWrite::CannotOpen);
    held.close();
    QCOMPARE(writeSerial(pty.device(), 2400, "x"), SerialWrite::Written);
    // A single "x" shows that the refused write sent nothing.
    QCOMPARE(pty.readAll(), QByteArray("x"));
}

QTEST_GUILESS_MAIN(TstDevicePorts)
#include "tst_deviceports.moc"
