// Opening the cash drawer the way the options name: a pulse to the receipt printer, or the drawer program.
#pragma once
#include "core/logic/Options.h"
#include "platform/logic/DevicePorts.h"
#include <QString>

namespace tableservice {

// The machine setting that names the receipt printer's device file for the drawer pulse,
// and the device it gives (the first USB printer when unset): kept with the station's
// other device ports.
using platform::drawerDevice;
using platform::kDefaultDrawerDevice;
using platform::kDrawerDeviceSetting;

// Opens the drawer by the option OpenBox: "有钱箱接打印机" writes the pulse to `device`,
// "外部程序" starts the program BoxFile (no shell, no arguments), anything else does
// nothing. A device that cannot be opened or written is refused with the texts the
// cashier knows.
void OpenCashDrawer(const core::SysOption& option, const QString& device);

// The same by way: a pulse to `device`, or `program` started without a shell and without
// arguments (a front-desk station keeps it as an absolute path).
enum class DrawerWay { None, PrinterPulse, Program };
void OpenCashDrawer(DrawerWay way, const QString& program, const QString& device);

} // namespace tableservice
