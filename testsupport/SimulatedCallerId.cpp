/*
 * Emits box events from a short-lived thread and joins it before returning. By then directly
 * connected slots have run, while queued ones still wait for the receiver's event loop.
 */
#include "testsupport/SimulatedCallerId.h"

#include <thread>

namespace testsupport {

bool SimulatedCallerIdBox::open()
{
    if (!openable)
        return false;
    ++opens;
    return true;
}

void SimulatedCallerIdBox::raise(const platform::CallerIdBoxEvent& event)
{
    std::thread box([this, event] { emit boxEvent(event); });
    box.join();
}

void SimulatedCallerIdBox::call(const QString& number, quint16 handle)
{
    platform::CallerIdBoxEvent ring;
    ring.handle = handle;
    ring.code = platform::kCallerIdRing;
    raise(ring);
    // Copied from the ring, so both events carry the same handle.
    platform::CallerIdBoxEvent got = ring;
    got.code = platform::kCallerIdNumber;
    got.texts = {number, QStringLiteral("1227"), QStringLiteral("1030")};
    raise(got);
}

} // namespace testsupport
