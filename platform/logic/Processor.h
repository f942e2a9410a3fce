// The processor's identification, read from the instruction itself.
#pragma once
#include <QtGlobal>

namespace platform {

struct CpuIdRegisters
{
    quint32 eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// The processor identification, function 1 (EAX the signature, EDX the feature flags);
// false on a processor without the instruction.
bool ReadCPUID(CpuIdRegisters* out);

} // namespace platform
