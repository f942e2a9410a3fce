// The station's device ports: the names the settings use ("COM1" .. "COM4", "LPT1") mapped to device files, and writing to them.
#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSerialPort;

namespace platform {

// The machine setting that names the receipt printer's device file, which stands for "LPT1"
// (the drawer hangs on that printer).
inline constexpr char kDrawerDeviceSetting[] = "DrawerDevice";
inline constexpr char kDefaultDrawerDevice[] = "/dev/usb/lp0";
inline constexpr char kPrinterPort[] = "LPT1";

// The device the drawer pulse goes to: the setting's value, or the first USB printer when unset.
QString drawerDevice(const QString& setting);

// The machine settings "COM1Device" .. "COM4Device" name the device files of the serial
// ports; unset, they are the first four serial devices /dev/ttyS0 .. /dev/ttyS3.
inline constexpr int kSerialPorts = 4;
QString serialDeviceSetting(int number);

// 1 to 4 for "COM1" to "COM4" (any case, spaces around allowed); 0 for any other name.
int comPortNumber(const QString& portName);

// The device file of a port name: "COM1" .. "COM4" through their settings, "LPT1" through
// DrawerDevice. Any other name has none: a stored or typed text is never opened as a path.
std::optional<QString> portDevice(const QString& portName);

// Whether the device opens for writing (it is never created) and closes again.
bool canOpenForWriting(const QString& device);

// Writes the bytes to a device file that exists (a printer port), unbuffered, and closes it.
enum class DeviceWrite { Written, CannotOpen, CannotWrite };
DeviceWrite writeDevice(const QString& device, const QByteArray& bytes);

// A serial line as the customer displays are driven: the given speed, 8 data bits, no
// parity, 1 stop bit, no flow control, opened for reading and writing and not shared.
class SerialLine
{
public:
    enum class Opened { Ok, CannotOpen, CannotSetLine };
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    Opened open(const QString& device, qint32 baud);
    bool isOpen() const;
    // Writes every byte before it returns; false on an output error.
    bool write(const QByteArray& bytes);
    bool clearBreak();
    // The line keeps the speed and framing it was set to after it is closed, as a serial
    // driver keeps them between programs: the next opening finds the display's line as the
    // display needs it.
    void close();

private:
    void release(bool keepLine);

    std::unique_ptr<QSerialPort> m_port;
    QString m_device;
};

// One opening of a display's line: open at the speed, write, clear a break state, close.
enum class SerialWrite { Written, CannotOpen, CannotSetLine, CannotWrite };
SerialWrite writeSerial(const QString& device, qint32 baud, const QByteArray& bytes);

} // namespace platform
