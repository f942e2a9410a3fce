#include "platform/logic/CashDrawer.h"
#include <QFile>

namespace platform {

QByteArray drawerPulse()
{
    return QByteArray("\x1b\x70\x00\x3c\xf0", 5);
}

DrawerResult kickDrawer(const QString& device)
{
    QFile f(device);
    if (device.isEmpty() || !f.exists() || !f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return DrawerResult::CannotOpen;
    const QByteArray pulse = drawerPulse();
    if (f.write(pulse) != pulse.size() || !f.flush())
        return DrawerResult::CannotWrite;
    f.close();
    return DrawerResult::Opened;
}

} // namespace platform
