/*
 * Passes the drawer pulse to writeDevice and turns its outcome into a DrawerResult.
 */
#include "platform/logic/CashDrawer.h"
#include "platform/logic/DevicePorts.h"

namespace platform {

QByteArray drawerPulse()
{
    // The explicit length keeps the zero third byte from ending the string.
    return QByteArray("\x1b\x70\x00\x3c\xf0", 5);
}

DrawerResult kickDrawer(const QString& device, const QByteArray& pulse)
{
    switch (writeDevice(device, pulse)) {
    case DeviceWrite::Written:
        return DrawerResult::Opened;
    case DeviceWrite::CannotOpen:
        return DrawerResult::CannotOpen;
    case DeviceWrite::CannotWrite:
        break;
    }
    return DrawerResult::CannotWrite;
}

} // namespace platform
