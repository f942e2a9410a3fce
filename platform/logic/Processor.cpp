/*
 * Asks for CPUID leaf 1 on x86 processors and copies the four registers out; on other
 * architectures it answers false and leaves the output alone.
 */
#include "platform/logic/Processor.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform {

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

} // namespace platform
