// What the front desks' device routines share: the port test, the drawer pulse their marker files choose, and the notices they show in their own box.
#pragma once
#include "core/logic/Errors.h"

#include <QByteArray>
#include <QString>

namespace frontdesk {

// A device's message that the front desks show in their own message box (ShowDlg without
// "确定") rather than as a warning. Like every refusal it ends the device step, and the
// caller (a settle, the checkout screen) goes on.
class DeviceNotice : public core::UserError
{
public:
    using core::UserError::UserError;
};

// The device file of a port name ("LPT1", "COM1" .. "COM4") once it has opened for writing
// and closed again; a port that has no device or does not open is refused with
// DeviceNotice "无法打开数据端口:" and the name.
QString OpenDataPort(const QString& portName);

// The drawer pulse the receipt printer understands, chosen by the first marker file of the
// program folder present in the order Money1.txt, Money2.txt, Money3.txt, Money4.txt; the
// common pulse when there is none.
QByteArray stationDrawerPulse();

} // namespace frontdesk
