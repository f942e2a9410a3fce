// The workstation's machine code, made from the processor identification.
#pragma once
#include "platform/logic/Processor.h"

#include <QString>
#include <QtGlobal>

namespace core {

using platform::CpuIdRegisters;
using platform::ReadCPUID;

// Digits 4 to 8 of the signature and digits 4 to 6 of the feature flags, each written as
// eight upper-case hexadecimal digits.
QString machineCodeOf(quint32 signature, quint32 featureFlags);

// The workstation's eight-character code: from the processor identification, or, where
// there is none, a stable code made from the machine's id.
QString GetMachineCode();

} // namespace core
