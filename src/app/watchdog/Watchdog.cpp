/*
 * Keeps the watchdog's registration with the service manager in step with the stored definition
 * version. At launch, a matching version leads to a plain registration through set(), while a
 * different one leads to a replacement that unregisters, waits for the release and registers
 * again. The version is stored only after a registration succeeded, so a failed one is retried at
 * a later launch. The replacement runs on a worker thread unless a hook takes it over.
 */
#include "app/watchdog/Watchdog.h"

#include <chrono>
#include <string>

#include "core/store/SharedStore.h"

namespace kestrova::app {

namespace {

constexpr std::string_view onLine = "watchdog on: Kestrova reopens within seconds of being quit";

}  // namespace

Watchdog::Watchdog(LoginItems& items, const SharedStore& store, Hooks hooks)
    : items_(items), store_(store), hooks_(std::move(hooks)) {}

Watchdog::~Watchdog() {
    {
        // Set under the mutex so that pause() cannot miss the wake-up between testing the flag and
        // going to sleep. The join follows because the worker uses this object.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

LoginItemStatus Watchdog::status() {
    return items_.status(LoginItem::watchdog);
}

void Watchdog::enableIfNeeded() {
    if (status() == LoginItemStatus::requiresApproval) {
        // The user's choice in the service manager is respected.
        log("watchdog is switched off in your session's startup services (systemd --user)");
        return;
    }
    // A missing version counts as 0, which differs from 7, so a first launch takes the replacement
    // path as well.
    if (store_.defaults().integer(versionKey).value_or(0) == definitionVersion) {
        // An empty result from set() means success, including the case where the agent was already
        // enabled.
        if (!set(true))
            storeVersion();
        return;
    }
    log("watchdog: the agent changed, registering it again");
    startReplacement();
}

std::optional<std::string> Watchdog::set(bool on) {
    const bool enabled = status() == LoginItemStatus::enabled;
    if (on == enabled)
        return std::nullopt;
    auto error =
        on ? items_.registerItem(LoginItem::watchdog) : items_.unregisterItem(LoginItem::watchdog);
    if (error) {
        logError(*error);
        return error;
    }
    log(on ? onLine : "watchdog off");
    return std::nullopt;
}

void Watchdog::replaceRegistration() {
    if (status() == LoginItemStatus::enabled) {
        // A failed unregistration does not stop the registration: the new definition
        // may still take.
        if (auto error = items_.unregisterItem(LoginItem::watchdog))
            logError(*error);
        waitWhileEnabled();
    }
    if (auto error = items_.registerItem(LoginItem::watchdog)) {
        // The old version stays stored, so the next launch tries again.
        logError(*error);
        return;
    }
    storeVersion();
    log(onLine);
}

void Watchdog::waitWhileEnabled() {
    // At most 40 pauses of 0.1 seconds, so about 4 seconds plus the status calls. Registration
    // goes ahead even if the old entry is still reported then.
    for (int polls = 0; polls < releasePolls && status() == LoginItemStatus::enabled; ++polls)
        pause(releasePollSeconds);
}

void Watchdog::startReplacement() {
    if (hooks_.spawn) {
        hooks_.spawn([this] { replaceRegistration(); });
        return;
    }
    if (worker_.joinable())
        worker_.join();  // a second launch call in one run: the first has long finished
    // Assigning to a thread that is still joinable would terminate the program, hence the join
    // before it.
    worker_ = std::thread([this] { replaceRegistration(); });
}

void Watchdog::pause(double seconds) {
    if (hooks_.pause) {
        hooks_.pause(seconds);
        return;
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

void Watchdog::storeVersion() {
    store_.defaults().set(versionKey, DefaultsValue(definitionVersion));
}

void Watchdog::log(std::string_view message) const {
    store_.log(message);
}

void Watchdog::logError(const std::string& description) const {
    log("watchdog: " + description);
}

}  // namespace kestrova::app
