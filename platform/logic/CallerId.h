// The caller-id box: its events, the serial caller-id modem that gives them, and the box a workstation's settings name.
#pragma once
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QThread;

namespace platform {

// The machine setting that names the port of the caller-id box ("COM1" .. "COM4"); empty,
// "none" or any other text: the workstation has no box.
inline constexpr char kCallerIdPortSetting[] = "CallerIdPort";

// The event codes the counter knows; the modem gives the ring and the number.
inline constexpr int kCallerIdRing = 11;
inline constexpr int kCallerIdNumber = 21;
inline constexpr int kCallerIdKey = 22;

// One event of the box: the box's handle, the event code and its four parameters. A number
// event (21) carries its texts (the caller's number first) in `texts`; a key event (22) the
// key's character code in its first parameter.
struct CallerIdBoxEvent
{
    quint16 handle = 0;
    int code = 0;
    std::array<qint64, 4> params{};
    QStringList texts;
};

// A caller-id box as the counter uses it: opened once, its events signalled until it is
// stopped and closed.
class CallerIdSource : public QObject
{
    Q_OBJECT
public:
    explicit CallerIdSource(QObject* parent = nullptr);
    // False when the box cannot be opened; it then signals nothing.
    virtual bool open() = 0;
    // Stops the box of that handle from recording; the handle of the last event is the one.
    virtual void stopRecord(quint16 handle) = 0;
    virtual void close() = 0;

signals:
    // Emitted on whichever thread the box runs; a receiver on the interface thread gets it
    // queued.
    void boxEvent(const platform::CallerIdBoxEvent& event);
};

// A serial caller-id modem: it is told to report callers, and its "RING" lines become ring
// events and its "NMBR = ..." lines number events (with the "DATE" and "TIME" lines that came
// before them). The port is read on a thread of its own. The handle is the port's number.
class SerialCallerIdModem : public CallerIdSource
{
    Q_OBJECT
public:
    SerialCallerIdModem(QString device, quint16 handle, qint32 baud = 9600, QObject* parent = nullptr);
    ~SerialCallerIdModem() override;
    bool open() override;
    void stopRecord(quint16 handle) override;
    void close() override;
    bool isOpen() const { return m_reader != nullptr; }

private:
    QString m_device;
    quint16 m_handle;
    qint32 m_baud;
    std::unique_ptr<QThread> m_thread;
    QObject* m_reader = nullptr;
};

// The box of the workstation's settings: a modem on the port named by kCallerIdPortSetting
// through the port map, or none.
std::unique_ptr<CallerIdSource> callerIdSourceFromSettings();

} // namespace platform

Q_DECLARE_METATYPE(platform::CallerIdBoxEvent)
