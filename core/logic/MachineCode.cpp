/*
 * Builds the workstation's code from processor registers or, when ReadCPUID fails, from a hash of
 * the machine id or host name.
 */
#include "core/logic/MachineCode.h"

#include <QCryptographicHash>
#include <QSysInfo>

namespace core {

QString machineCodeOf(quint32 signature, quint32 featureFlags)
{
    auto hex8 = [](quint32 v) {
        return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
    };
    // For example 000906EA and BFEBFBFF give 906EA and BFBFF, which are joined and cut to
    // 906EABFB.
    return (hex8(signature).mid(3, 5) + hex8(featureFlags).mid(3, 5)).left(8);
}

QString GetMachineCode()
{
    CpuIdRegisters r;
    if (ReadCPUID(&r))
        return machineCodeOf(r.eax, r.edx);
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(8))
        .toUpper();
}

} // namespace core
