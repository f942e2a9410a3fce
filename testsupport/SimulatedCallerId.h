// A caller-id box for tests: the test makes it ring and report numbers, from a thread of its own as a real box does.
#pragma once
#include "platform/logic/CallerId.h"

namespace testsupport {

class SimulatedCallerIdBox : public platform::CallerIdSource
{
    Q_OBJECT
public:
    using platform::CallerIdSource::CallerIdSource;

    bool openable = true;
    int opens = 0;
    int closes = 0;
    QList<quint16> stopped;   // the handles stopRecord was given

    bool open() override;
    void stopRecord(quint16 handle) override { stopped.append(handle); }
    void close() override { ++closes; }
    bool isOpen() const { return opens > closes; }

    // Signals the event from another thread and returns once it was signalled.
    void raise(const platform::CallerIdBoxEvent& event);
    // A call as the box reports it: a ring, then the number (with a date and a time).
    void call(const QString& number, quint16 handle = 7);
};

} // namespace testsupport
