#include "platform/logic/CallerId.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/SettingsStore.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>

namespace platform {

CallerIdSource::CallerIdSource(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<CallerIdBoxEvent>();
}

namespace {

// Lives on the modem's thread with its port; what the modem says is signalled by the
// modem object, which lives on the interface thread, so its receivers there get it queued.
class ModemReader : public QObject
{
public:
    ModemReader(SerialCallerIdModem* owner, quint16 handle) : m_owner(owner), m_handle(handle) {}

    bool start(const QString& device, qint32 baud)
    {
        m_port = new QSerialPort(this);
        m_port->setPortName(device);
        if (!m_port->open(QIODevice::ReadWrite) || !m_port->setBaudRate(baud) || !m_port->setDataBits(QSerialPort::Data8)
            || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)
            || !m_port->setFlowControl(QSerialPort::NoFlowControl))
            return false;
        connect(m_port, &QSerialPort::readyRead, this, [this] { readLines(); });
        // The modem reports callers only when told to; a modem that does not know the
        // command answers ERROR and the rings still come.
        m_port->write("AT+VCID=1\r");
        return true;
    }

    void stop()
    {
        if (m_port)
            m_port->close();
    }

private:
    void readLines()
    {
        m_buffer += m_port->readAll();
        // Modems end their lines with CR LF, some with CR alone.
        for (;;) {
            qsizetype end = -1;
            for (qsizetype i = 0; i < m_buffer.size() && end < 0; ++i)
                if (m_buffer[i] == '\r' || m_buffer[i] == '\n')
                    end = i;
            if (end < 0)
                return;
            const QString line = QString::fromLatin1(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            if (!line.isEmpty())
                lineRead(line);
        }
    }

    void lineRead(const QString& line)
    {
        static const QRegularExpression field(QStringLiteral("^([A-Z]+)\\s*=\\s*(.*)$"));
        if (line.compare(QLatin1String("RING"), Qt::CaseInsensitive) == 0) {
            signal(kCallerIdRing, {});
            return;
        }
        const QRegularExpressionMatch m = field.match(line);
        if (!m.hasMatch())
            return;   // the modem's answers to its commands
        const QString name = m.captured(1), value = m.captured(2).trimmed();
        if (name == QLatin1String("DATE"))
            m_date = value;
        else if (name == QLatin1String("TIME"))
            m_time = value;
        else if (name == QLatin1String("NMBR")) {
            signal(kCallerIdNumber, {value, m_date, m_time});
            m_date.clear();
            m_time.clear();
        }
    }

    void signal(int code, const QStringList& texts)
    {
        CallerIdBoxEvent e;
        e.handle = m_handle;
        e.code = code;
        e.texts = texts;
        emit m_owner->boxEvent(e);
    }

    SerialCallerIdModem* m_owner;
    quint16 m_handle;
    QSerialPort* m_port = nullptr;
    QByteArray m_buffer;
    QString m_date, m_time;
};

} // namespace

SerialCallerIdModem::SerialCallerIdModem(QString device, quint16 handle, qint32 baud, QObject* parent)
    : CallerIdSource(parent), m_device(std::move(device)), m_handle(handle), m_baud(baud)
{
}

SerialCallerIdModem::~SerialCallerIdModem()
{
    close();
}

bool SerialCallerIdModem::open()
{
    if (m_reader)
        return true;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("caller-id modem"));
    auto* reader = new ModemReader(this, m_handle);
    reader->moveToThread(m_thread.get());
    m_thread->start();
    bool opened = false;
    QMetaObject::invokeMethod(reader, [&] { opened = reader->start(m_device, m_baud); }, Qt::BlockingQueuedConnection);
    m_reader = reader;
    if (!opened) {
        close();
        return false;
    }
    return true;
}

void SerialCallerIdModem::stopRecord(quint16)
{
    // A modem records no voice: there is nothing to stop before it is closed.
}

void SerialCallerIdModem::close()
{
    if (!m_reader)
        return;
    auto* reader = static_cast<ModemReader*>(m_reader);
    m_reader = nullptr;
    // The port goes on its own thread, then the thread.
    QMetaObject::invokeMethod(reader, [reader] {
        reader->stop();
        delete reader;
    }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}

std::unique_ptr<CallerIdSource> callerIdSourceFromSettings()
{
    const QString port = readRegistryValue(QString::fromLatin1(kCallerIdPortSetting)).trimmed();
    const int number = comPortNumber(port);
    if (number == 0)
        return nullptr;
    const std::optional<QString> device = portDevice(port);
    if (!device)
        return nullptr;
    return std::make_unique<SerialCallerIdModem>(*device, quint16(number), 9600);
}

} // namespace platform
