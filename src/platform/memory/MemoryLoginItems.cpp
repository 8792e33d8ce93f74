/*
 * Models registration of login items as per-item flags behind one mutex, with a log of the calls
 * made through the port. Registering and unregistering change an item's status unless a scripted
 * error is set, and status() reads it back. After an unregistration, status() may go on answering
 * enabled for a scripted number of reads.
 */
#include "platform/memory/MemoryLoginItems.h"

namespace kestrova {

namespace {

const char* name(LoginItem item) {
    return item == LoginItem::mainApp ? "mainApp" : "watchdog";
}

}  // namespace

LoginItemStatus MemoryLoginItems::status(LoginItem item) {
    std::lock_guard lock(mutex_);
    // record() takes no lock itself: callers must already hold mutex_, which is not recursive.
    record("status", item);
    Flags& flags = flags_[item];
    // With lingerAfterUnregister(item, 2), the two reads after an unregistration answer enabled
    // and the third answers notRegistered. Reading thus uses up the delay.
    if (flags.lingering > 0) {
        --flags.lingering;
        return LoginItemStatus::enabled;
    }
    return flags.status;
}

LoginItems::Error MemoryLoginItems::registerItem(LoginItem item) {
    std::lock_guard lock(mutex_);
    record("register", item);
    Flags& flags = flags_[item];
    // The refused call is already recorded, and the status stays as it was.
    if (flags.registerError)
        return flags.registerError;
    flags.status = LoginItemStatus::enabled;
    flags.lingering = 0;
    return std::nullopt;
}

LoginItems::Error MemoryLoginItems::unregisterItem(LoginItem item) {
    std::lock_guard lock(mutex_);
    record("unregister", item);
    Flags& flags = flags_[item];
    if (flags.unregisterError)
        return flags.unregisterError;
    // The countdown starts only from an enabled item, so unregistering again during the delay does
    // not restart it.
    if (flags.status == LoginItemStatus::enabled)
        flags.lingering = flags.linger;
    flags.status = LoginItemStatus::notRegistered;
    return std::nullopt;
}

LoginItems::Error MemoryLoginItems::startWatchdog() {
    std::lock_guard lock(mutex_);
    calls_.emplace_back("start watchdog");
    // Looks at the stored status, not at status(), so a lingering enabled answer does not let the
    // watchdog start and no lingering read is used up.
    if (flags_[LoginItem::watchdog].status != LoginItemStatus::enabled)
        return "the watchdog is not registered";
    started_ = true;
    return std::nullopt;
}

void MemoryLoginItems::setStatus(LoginItem item, LoginItemStatus status) {
    std::lock_guard lock(mutex_);
    flags_[item].status = status;
    // Drops a running countdown, which would otherwise hide the status just set.
    flags_[item].lingering = 0;
}

void MemoryLoginItems::failRegister(LoginItem item, Error error) {
    std::lock_guard lock(mutex_);
    flags_[item].registerError = std::move(error);
}

void MemoryLoginItems::failUnregister(LoginItem item, Error error) {
    std::lock_guard lock(mutex_);
    flags_[item].unregisterError = std::move(error);
}

void MemoryLoginItems::lingerAfterUnregister(LoginItem item, int reads) {
    std::lock_guard lock(mutex_);
    flags_[item].linger = reads;
}

std::vector<std::string> MemoryLoginItems::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void MemoryLoginItems::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool MemoryLoginItems::hasServiceManager() {
    std::lock_guard lock(mutex_);
    return serviceManager_;
}

void MemoryLoginItems::setServiceManager(bool runs) {
    std::lock_guard lock(mutex_);
    serviceManager_ = runs;
}

bool MemoryLoginItems::watchdogStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void MemoryLoginItems::record(const char* call, LoginItem item) {
    calls_.push_back(std::string(call) + " " + name(item));
}

}  // namespace kestrova
