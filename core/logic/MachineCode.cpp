#include "core/logic/MachineCode.h"

#include <QCryptographicHash>
#include <QSysInfo>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace core {

bool ReadCPUID(CpuIdRegisters* out)
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    if (out) {
        out->eax = a;
        out->ebx = b;
        out->ecx = c;
        out->edx = d;
    }
    return true;
#else
    Q_UNUSED(out);
    return false;
#endif
}

QString machineCodeOf(quint32 signature, quint32 featureFlags)
{
    auto hex8 = [](quint32 v) {
        return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
    };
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
