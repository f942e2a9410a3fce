/*
 * Holds the program's one service set, built on first use.
 */
#include "core/logic/Services.h"


namespace core {

Services& services()
{
    static Services s;
    return s;
}

void resetServices()
{
    services() = Services{};
}

} // namespace core
