#pragma once

#include <string>
#include <vector>

#include "ports/FilterLink.h"

namespace kestrova {

// A link a test drives: it records what was asked and delivers reports by hand.
class MemoryFilterLink final : public FilterLink {
public:
    void setOnBlocked(Blocked handler) override { onBlocked_ = std::move(handler); }
    void setOnUp(std::function<void()> handler) override { onUp_ = std::move(handler); }
    void setOnDown(std::function<void()> handler) override { onDown_ = std::move(handler); }
    void connect() override;
    void disconnect() override;
    bool wanted() const override { return wanted_; }

    bool connected() const { return connected_; }
    int connections() const { return connections_; }
    // A report from the service; dropped when nothing listens.
    void report(const std::string& host, const std::string& app);
    // The service answers the greeting.
    void up();
    // The service goes away; the link stays wanted, as the real one does.
    void down();

private:
    Blocked onBlocked_;
    std::function<void()> onUp_;
    std::function<void()> onDown_;
    bool wanted_ = false;
    bool connected_ = false;
    int connections_ = 0;
};

}  // namespace kestrova
