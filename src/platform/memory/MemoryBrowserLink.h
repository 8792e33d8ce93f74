#pragma once

#include <set>
#include <utility>
#include <vector>

#include "ports/BrowserLink.h"

namespace kestrova {

// Connections and frames the test scripts; what the application sends is kept in order.
class MemoryBrowserLink final : public BrowserLink {
public:
    int eventDescriptor() const override { return -1; }
    std::vector<BrowserLinkEvent> takeEvents() override;
    bool send(BrowserConnection connection, std::string_view payload) override;

    BrowserConnection connect(std::vector<ProcessId> ancestors);
    void deliver(BrowserConnection connection, std::string payload);
    void close(BrowserConnection connection);

    // Everything sent since the last call, in order.
    std::vector<std::pair<BrowserConnection, std::string>> takeSent();

private:
    std::vector<BrowserLinkEvent> events_;
    std::vector<std::pair<BrowserConnection, std::string>> sent_;
    std::set<BrowserConnection> open_;
    BrowserConnection next_ = 1;
};

}  // namespace kestrova
