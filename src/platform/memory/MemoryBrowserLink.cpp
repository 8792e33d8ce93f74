/*
 * Plays the browser side in memory: connecting, delivering and closing queue events that
 * takeEvents() drains, while send() checks the set of open connections and records accepted frames
 * for takeSent().
 */
#include "platform/memory/MemoryBrowserLink.h"

namespace kestrova {

std::vector<BrowserLinkEvent> MemoryBrowserLink::takeEvents() {
    return std::exchange(events_, {});
}

bool MemoryBrowserLink::send(BrowserConnection connection, std::string_view payload) {
    if (!open_.contains(connection)) {
        return false;
    }
    sent_.emplace_back(connection, std::string(payload));
    return true;
}

BrowserConnection MemoryBrowserLink::connect(std::vector<ProcessId> ancestors) {
    // Numbers start at 1 and are not reused, so send() keeps refusing a connection once it is
    // closed.
    const BrowserConnection connection = next_++;
    open_.insert(connection);
    events_.push_back({BrowserLinkEvent::Kind::connected, connection, std::move(ancestors), {}});
    return connection;
}

void MemoryBrowserLink::deliver(BrowserConnection connection, std::string payload) {
    events_.push_back({BrowserLinkEvent::Kind::message, connection, {}, std::move(payload)});
}

void MemoryBrowserLink::close(BrowserConnection connection) {
    // erase() returns 0 for an unknown or already closed connection, so a second close queues no
    // event.
    if (open_.erase(connection) > 0) {
        events_.push_back({BrowserLinkEvent::Kind::closed, connection, {}, {}});
    }
}

std::vector<std::pair<BrowserConnection, std::string>> MemoryBrowserLink::takeSent() {
    return std::exchange(sent_, {});
}

}  // namespace kestrova
