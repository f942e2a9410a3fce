/*
 * Holds the process's pair of display drivers, and implements recording drivers that note each
 * call as a line of text instead of driving a display. The pair lives in one function-local static
 * that starts with absent drivers, and installDisplayDrivers puts an absent driver in place of a
 * null one, so neither pointer is null. displayDrivers returns a copy, so a caller keeps the
 * drivers it took even after others are installed.
 */
#include "platform/logic/DisplayDrivers.h"
#include "platform/logic/Gbk.h"

namespace platform {

namespace {

DisplayDrivers& installed()
{
    static DisplayDrivers d{std::make_shared<AbsentVfd210Driver>(), std::make_shared<AbsentLcdVfdDriver>()};
    return d;
}

} // namespace

bool RecordingVfd210Driver::com_init(int port, int baud)
{
    calls << QStringLiteral("com_init %1 %2").arg(port).arg(baud);
    // The call is recorded even when the answer is false.
    return opens;
}

void RecordingVfd210Driver::clear_vfd()
{
    calls << QStringLiteral("clear_vfd");
}

void RecordingVfd210Driver::display_num1(const QByteArray& text)
{
    calls << QStringLiteral("display_num1 ") + fromGbk(text);
}

void RecordingVfd210Driver::display_num2(const QByteArray& text)
{
    calls << QStringLiteral("display_num2 ") + fromGbk(text);
}

bool RecordingLcdVfdDriver::OpenPort(int port, int baud)
{
    calls << QStringLiteral("OpenPort %1 %2").arg(port).arg(baud);
    return opens;
}

bool RecordingLcdVfdDriver::CLSALL()
{
    calls << QStringLiteral("CLSALL");
    return clears;
}

void RecordingLcdVfdDriver::SetCursorPosition(int first, int second)
{
    calls << QStringLiteral("SetCursorPosition %1 %2").arg(first).arg(second);
}

void RecordingLcdVfdDriver::SendData(const QByteArray& text, int length)
{
    calls << QStringLiteral("SendData %1 %2").arg(fromGbk(text)).arg(length);
}

void RecordingLcdVfdDriver::ClosePort()
{
    calls << QStringLiteral("ClosePort");
}

DisplayDrivers displayDrivers()
{
    return installed();
}

DisplayDrivers installDisplayDrivers(DisplayDrivers drivers)
{
    // Copied before the change, so the caller can install the old pair again.
    DisplayDrivers before = installed();
    installed().vfd210 = drivers.vfd210 ? drivers.vfd210 : std::make_shared<AbsentVfd210Driver>();
    installed().lcdVfd = drivers.lcdVfd ? drivers.lcdVfd : std::make_shared<AbsentLcdVfdDriver>();
    return before;
}

} // namespace platform
