#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/LoginItems.h"

namespace kestrova {

// Login items as flags a test sets, with scripted refusals, and every call recorded
// ("status watchdog", "register mainApp", …). Safe from any thread.
class MemoryLoginItems final : public LoginItems {
public:
    LoginItemStatus status(LoginItem item) override;
    Error registerItem(LoginItem item) override;
    Error unregisterItem(LoginItem item) override;
    Error startWatchdog() override;
    bool hasServiceManager() override;
    void setServiceManager(bool runs);

    void setStatus(LoginItem item, LoginItemStatus status);
    // While set, every registration (or unregistration) of the item fails with it.
    void failRegister(LoginItem item, Error error);
    void failUnregister(LoginItem item, Error error);
    // After an unregistration, this many status reads still answer `enabled`, as a
    // system that lets go of the agent a little later does.
    void lingerAfterUnregister(LoginItem item, int reads);

    std::vector<std::string> calls() const;
    void clearCalls();
    // Whether startWatchdog() succeeded; it fails while the watchdog is not enabled.
    bool watchdogStarted() const;

private:
    struct Flags {
        LoginItemStatus status = LoginItemStatus::notRegistered;
        Error registerError;
        Error unregisterError;
        int linger = 0;
        int lingering = 0;
    };

    void record(const char* call, LoginItem item);

    mutable std::mutex mutex_;
    std::map<LoginItem, Flags> flags_;
    std::vector<std::string> calls_;
    bool started_ = false;
    bool serviceManager_ = true;
};

}  // namespace kestrova
