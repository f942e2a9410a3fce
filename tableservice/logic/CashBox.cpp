/*
 * Translates the option's stored text into a DrawerWay and passes it to the second overload, which
 * pulses the device or starts the program and turns a reported failure into a UserError.
 */
#include "tableservice/logic/CashBox.h"
#include "core/logic/Errors.h"
#include "platform/logic/CashDrawer.h"
#include "platform/logic/ProgramStarter.h"

namespace tableservice {

void OpenCashDrawer(const core::SysOption& option, const QString& device)
{
    // Spaces around the stored text would otherwise defeat the exact comparisons below, and the
    // drawer would stay shut without an error.
    const QString how = option.OpenBox.trimmed();
    if (how == QStringLiteral("有钱箱接打印机"))
        OpenCashDrawer(DrawerWay::PrinterPulse, QString(), device);
    else if (how == QStringLiteral("外部程序"))
        OpenCashDrawer(DrawerWay::Program, option.BoxFile, device);
}

void OpenCashDrawer(DrawerWay way, const QString& program, const QString& device)
{
    switch (way) {
    case DrawerWay::None:
        return;
    case DrawerWay::PrinterPulse:
        switch (platform::kickDrawer(device)) {
        case platform::DrawerResult::Opened:
            return;
        case platform::DrawerResult::CannotOpen:
            throw core::UserError(QStringLiteral("无法打开数据端口:") + device);
        case platform::DrawerResult::CannotWrite:
            throw core::UserError(QStringLiteral("无法数据"));
        }
        return;
    case DrawerWay::Program:
        // A blank path is passed over silently, before any start is tried; only a non-blank one
        // that fails to start throws.
        if (!program.trimmed().isEmpty() && !platform::startExternalProgram(program.trimmed()))
            throw core::UserError(QStringLiteral("无法启动钱箱程序: ") + program);
        return;
    }
}

} // namespace tableservice
