#pragma once

#include <vector>

namespace kestrova {

enum class SystemEvent { clockChanged, timeZoneChanged };

// Changes of the wall clock and of the system time zone, made by the user or the
// system while the program runs.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;

    // Readable when events may be waiting; -1 when the owner must poll.
    virtual int eventDescriptor() const = 0;
    // Events seen since the last call, oldest first; one of a kind per call at most.
    virtual std::vector<SystemEvent> takeEvents() = 0;
};

}  // namespace kestrova
