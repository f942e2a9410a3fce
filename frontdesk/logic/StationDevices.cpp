/*
 * Picks the device for a named port and the drawer pulse for the station, both by asking the
 * platform layer. A refused port ends the caller's step through DeviceNotice, while the pulse
 * lookup falls back to the common one.
 */
#include "frontdesk/logic/StationDevices.h"

#include "platform/logic/CashDrawer.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/ProgramFolder.h"

namespace frontdesk {

QString OpenDataPort(const QString& portName)
{
    const std::optional<QString> device = platform::portDevice(portName);
    if (!device || !platform::canOpenForWriting(*device))
        throw DeviceNotice(QStringLiteral("无法打开数据端口:") + portName);
    return *device;
}

QByteArray stationDrawerPulse()
{
    // Printers that want a longer off time, a drawer on their own command, or an even pulse.
    static const struct
    {
        const char* marker;
        // The lengths are given because some pulses hold a zero byte: without the 5,
        // "\x1b\x70\x00..." would end after two bytes.
        QByteArray pulse;
    } markers[] = {
        {"Money1.txt", QByteArray("\x1b\x70\x00\x3c\xff", 5)},
        {"Money2.txt", QByteArray("\x1b\x70\x00\x3c\xff", 5)},
        {"Money3.txt", QByteArray("\x1b\x1b\x70\x07", 4)},
        {"Money4.txt", QByteArray("\x1b\x70\x00\x64\x64", 5)},
    };
    for (const auto& m : markers)
        if (platform::markerExists(QString::fromLatin1(m.marker)))
            return m.pulse;
    return platform::drawerPulse();
}

} // namespace frontdesk
