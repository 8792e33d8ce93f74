#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ports/Workspace.h"

namespace kestrova {

// One connection of a browser's native-messaging host.
using BrowserConnection = std::uint64_t;

struct BrowserLinkEvent {
    enum class Kind { connected, message, closed };
    Kind kind = Kind::message;
    BrowserConnection connection = 0;
    // connected: the processes above the host, its parent first (the browser that started
    // it), as far as they could be read.
    std::vector<ProcessId> ancestors;
    // message: one frame's payload.
    std::string payload;

    friend bool operator==(const BrowserLinkEvent&, const BrowserLinkEvent&) = default;
};

// The application's end of the browser extensions' link: native-messaging hosts of this
// user connect, and frames travel both ways. Nothing here blocks.
class BrowserLink {
public:
    virtual ~BrowserLink() = default;

    // Readable when events may be waiting; -1 when the owner must call takeEvents()
    // on its own timer.
    virtual int eventDescriptor() const = 0;
    // Connections, frames and ends seen since the last call, oldest first.
    virtual std::vector<BrowserLinkEvent> takeEvents() = 0;
    // Queues one payload for the connection; false when it is gone or cannot take more.
    virtual bool send(BrowserConnection connection, std::string_view payload) = 0;
};

}  // namespace kestrova
