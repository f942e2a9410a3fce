/*
 * Turns port names into device paths and writes bytes to devices in two ways. writeDevice uses a
 * plain file descriptor; SerialLine wraps a QSerialPort, and writeSerial runs one opening, write
 * and closing on it. portDevice reads the settings afresh on each call and opens nothing, so a
 * path it returns may still fail to open. Closing a SerialLine takes two steps, because
 * QSerialPort restores the older line settings and the current ones must be set again after it.
 */
#include "platform/logic/DevicePorts.h"
#include "platform/logic/SettingsStore.h"

#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kWriteTimeoutMs = 3000;

} // namespace

QString drawerDevice(const QString& setting)
{
    const QString device = setting.trimmed();
    return device.isEmpty() ? QString::fromLatin1(kDefaultDrawerDevice) : device;
}

QString serialDeviceSetting(int number)
{
    return QStringLiteral("COM%1Device").arg(number);
}

int comPortNumber(const QString& portName)
{
    const QString n = portName.trimmed();
    // Exactly four characters, so "COM10" gives 0 and not port 1.
    if (n.size() != 4 || !n.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    // digitValue is -1 for a character that is no digit, which the range check turns into 0.
    const int number = n.at(3).digitValue();
    return number >= 1 && number <= kSerialPorts ? number : 0;
}

std::optional<QString> portDevice(const QString& portName)
{
    // A 0 skips this branch. COM numbers start at 1 and ttyS numbers at 0, so COM3 without a
    // setting is /dev/ttyS2.
    if (const int number = comPortNumber(portName)) {
        const QString set = readRegistryValue(serialDeviceSetting(number)).trimmed();
        return set.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(number - 1) : set;
    }
    if (portName.trimmed().compare(QLatin1String(kPrinterPort), Qt::CaseInsensitive) == 0)
        return drawerDevice(readRegistryValue(QString::fromLatin1(kDrawerDeviceSetting)));
    return std::nullopt;
}

namespace {

// Opened without becoming the program's terminal and without waiting for a line's carrier
// or a pipe's reader: a device that is not ready does not open.
int openForWriting(const QString& device)
{
    if (device.isEmpty())
        return -1;
    return ::open(QFile::encodeName(device).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

bool canOpenForWriting(const QString& device)
{
    const int fd = openForWriting(device);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

DeviceWrite writeDevice(const QString& device, const QByteArray& bytes)
{
    const int fd = openForWriting(device);
    if (fd < 0)
        return DeviceWrite::CannotOpen;
    // Once open, the printer is waited for: the pulse goes out whole.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 2 of 5 go out, the next round offers the
        // other 3.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal interrupted the call before anything was written; the same bytes are offered
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return DeviceWrite::CannotWrite;
        }
        done += n;
    }
    // Closing can report an output error too, so its result decides the answer.
    return ::close(fd) == 0 ? DeviceWrite::Written : DeviceWrite::CannotWrite;
}

SerialLine::SerialLine() = default;
SerialLine::~SerialLine()
{
    close();
}

SerialLine::Opened SerialLine::open(const QString& device, qint32 baud)
{
    // Lets one object be opened again for another device; the earlier line is closed with its
    // settings kept.
    close();
    m_device = device;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(device);
    if (device.isEmpty() || !m_port->open(QIODevice::ReadWrite)) {
        m_port.reset();
        return Opened::CannotOpen;
    }
    if (!m_port->setBaudRate(baud) || !m_port->setDataBits(QSerialPort::Data8)
        || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)
        || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        release(false);   // a line half set is put back as it was found
        return Opened::CannotSetLine;
    }
    return Opened::Ok;
}

bool SerialLine::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool SerialLine::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // QSerialPort has only queued the bytes so far; waiting here sends them without an event loop.
    // The limit holds for each wait, so a long text on a slow line may take more than 3 seconds in
    // all.
    while (m_port->bytesToWrite() > 0)
        if (!m_port->waitForBytesWritten(kWriteTimeoutMs))
            return false;
    return true;
}

bool SerialLine::clearBreak()
{
    return isOpen() && m_port->setBreakEnabled(false);
}

void SerialLine::close()
{
    release(true);
}

void SerialLine::release(bool keepLine)
{
    if (!m_port)
        return;
    // QSerialPort puts back the settings it found when it closes; the line is set again
    // afterwards, since the display goes on listening at the speed it was given.
    termios line{};
    // Must be read while the port is still open, since closing it ends the handle and the settings
    // with it.
    const bool kept = keepLine && m_port->isOpen() && ::tcgetattr(m_port->handle(), &line) == 0;
    const QByteArray path = QFile::encodeName(m_device);
    m_port->close();
    m_port.reset();
    if (!kept)
        return;
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ::tcsetattr(fd, TCSANOW, &line);
    ::close(fd);
}

SerialWrite writeSerial(const QString& device, qint32 baud, const QByteArray& bytes)
{
    SerialLine line;
    switch (line.open(device, baud)) {
    case SerialLine::Opened::CannotOpen:
        return SerialWrite::CannotOpen;
    case SerialLine::Opened::CannotSetLine:
        return SerialWrite::CannotSetLine;
    case SerialLine::Opened::Ok:
        break;
    }
    // On this return the destructor closes the line, keeping its settings just as close does.
    if (!line.write(bytes))
        return SerialWrite::CannotWrite;
    // The answer rests on the write alone; the result of clearing the break is not used.
    line.clearBreak();
    line.close();
    return SerialWrite::Written;
}

} // namespace platform
