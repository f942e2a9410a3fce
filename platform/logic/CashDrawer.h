// The cash drawer behind the receipt printer: the kick pulse written to the printer's device file.
#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// ESC "p", drawer 0, pulse on 60 and off 240 (times 2 ms): what receipt printers take to
// kick the drawer wired to them.
QByteArray drawerPulse();

enum class DrawerResult { Opened, CannotOpen, CannotWrite };

// Writes the pulse to the device file (a printer port such as /dev/usb/lp0, or a file a
// test records into). The device is opened for writing only, never created.
DrawerResult kickDrawer(const QString& device, const QByteArray& pulse = drawerPulse());

} // namespace platform
