#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "ports/LoginItems.h"

namespace kestrova {
class SharedStore;
}

namespace kestrova::app {

// The watchdog agent: a systemd user service that starts Kestrova again within
// seconds after it was killed. Registers and unregisters it, registers it again when
// this build ships a changed definition, and logs every outcome.
//
// Every call waits for the service manager, so the model calls these from a worker
// thread (platform/qt/BackgroundCall.h), never the main one.
class Watchdog {
public:
    static constexpr std::string_view versionKey = "kestrova.watchdog.plistVersion";
    // The version of the unit this build ships (its "kestrova-unit-version" comment).
    static constexpr std::int64_t definitionVersion = 7;
    // Polls while the manager still reports the old registration, and the pause between.
    static constexpr int releasePolls = 40;
    static constexpr double releasePollSeconds = 0.1;

    struct Hooks {
        // Starts the re-registration away from the caller; by default on a thread this
        // object joins when it is destroyed.
        std::function<void(std::function<void()>)> spawn;
        // Waits on the monotonic clock; by default returns early once this object is
        // being destroyed (such a wait counts as waited).
        std::function<void(double seconds)> pause;
    };

    Watchdog(LoginItems& items, const SharedStore& store, Hooks hooks = {});
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // At launch, once onboarding is done: registers the agent unless the user switched
    // it off in the service manager; re-registers it in the background when the stored
    // definition version is not this build's.
    void enableIfNeeded();
    // Brings the agent to the requested state; the manager's refusal, as logged, when it
    // would not. Never touches the stored version.
    std::optional<std::string> set(bool on);
    // The agent's status now.
    LoginItemStatus status();

private:
    void replaceRegistration();
    void waitWhileEnabled();
    void startReplacement();
    void pause(double seconds);
    void storeVersion();
    void log(std::string_view message) const;
    void logError(const std::string& description) const;

    LoginItems& items_;
    const SharedStore& store_;
    Hooks hooks_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace kestrova::app
