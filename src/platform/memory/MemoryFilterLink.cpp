/*
 * Tracks whether a link is wanted apart from whether it is connected, and passes hand-made reports
 * to the handlers while connected.
 */
#include "platform/memory/MemoryFilterLink.h"

namespace kestrova {

void MemoryFilterLink::connect() {
    wanted_ = true;
    if (!connected_) {
        connected_ = true;
        ++connections_;
    }
}

void MemoryFilterLink::disconnect() {
    wanted_ = false;
    connected_ = false;
}

void MemoryFilterLink::report(const std::string& host, const std::string& app) {
    if (connected_ && onBlocked_) {
        onBlocked_(host, app);
    }
}

void MemoryFilterLink::down() {
    if (!connected_) {
        return;
    }
    // Cleared before the handler runs, so a connect() made from onDown_ counts as a new
    // connection.
    connected_ = false;
    if (wanted_ && onDown_) {
        onDown_();
    }
}

void MemoryFilterLink::up() {
    if (connected_ && onUp_) {
        onUp_();
    }
}

}  // namespace kestrova
