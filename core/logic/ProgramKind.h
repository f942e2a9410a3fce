// Which of the three programs is running.
#pragma once

namespace core {

// Which of the three programs this object serves; the shared units differ a little by it
// (options read, settings section, error-log section).
enum class ProgramKind { Corvane, Mesaro, Quillet };

} // namespace core
