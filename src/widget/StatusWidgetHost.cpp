/*
 * Shows timeline entries through a callback and decides when to look again. A due timer, a reload
 * request and a system event all lead to showCurrent, directly or through reload, and it ends by
 * arming the next wake. The store, clock and center are held by reference, so they must outlive
 * the host.
 */
#include "widget/StatusWidgetHost.h"

#include <algorithm>
#include <cmath>

#include "core/store/SharedStore.h"
#include "core/widget/StatusProvider.h"
#include "ports/SystemClock.h"
#include "ports/SystemEvents.h"
#include "ports/WidgetCenter.h"

namespace kestrova::widget {

StatusWidgetHost::StatusWidgetHost(const SharedStore& store, const SystemClock& clock,
                                   WidgetCenter& center, SystemEvents* events, Show show,
                                   QObject* parent)
    : QObject(parent),
      store_(store),
      clock_(clock),
      center_(center),
      events_(events),
      show_(std::move(show)) {
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, [this] { showCurrent(false); });
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (center_.takeReload())
            reload();
    });
    // A negative descriptor means there is nothing to watch, so no notifier is made. The same goes
    // for the system events below, which may also be null.
    if (center_.reloadDescriptor() >= 0) {
        reloadNotifier_ = std::make_unique<QSocketNotifier>(center_.reloadDescriptor(),
                                                            QSocketNotifier::Read);
        connect(reloadNotifier_.get(), &QSocketNotifier::activated, this,
                [this] { takeReload(); });
    }
    if (events_ && events_->eventDescriptor() >= 0) {
        eventsNotifier_ = std::make_unique<QSocketNotifier>(events_->eventDescriptor(),
                                                            QSocketNotifier::Read);
        connect(eventsNotifier_.get(), &QSocketNotifier::activated, this,
                [this] { takeSystemEvents(); });
    }
}

void StatusWidgetHost::reload() {
    ++reloads_;
    timeline_ = StatusTimeline(StatusProvider::timeline(store_.load(), clock_));
    showCurrent(true);
}

std::optional<int> StatusWidgetHost::nextWakeMs() const {
    return wake_.isActive() ? std::optional<int>(wake_.remainingTime()) : std::nullopt;
}

// `reloaded` stops a loop: a spent timeline calls reload, which comes back here with true, so a
// new timeline that is spent as well waits for retryMs instead of loading again.
void StatusWidgetHost::showCurrent(bool reloaded) {
    const Date now = clock_.now();
    // The last entry is on: the timeline is spent, so ask for a new one, once.
    if (!reloaded && timeline_.isSpent(now)) {
        reload();
        return;
    }
    if (const StatusEntry* entry = timeline_.current(now)) {
        show_(*entry);
    }
    int waitMs = retryMs;
    if (const auto next = timeline_.nextDate(now)) {
        const double seconds = next->secondsSince(now);
        // Rounding up keeps the timer from firing just before the entry's moment. Clamping comes
        // before the cast to int: two hours, 7200000 ms, becomes 300000, and a moment already past
        // becomes 0.
        waitMs = int(std::clamp(std::ceil(seconds * 1000), 0.0, double(longestWaitMs)));
    }
    wake_.start(waitMs);
}

void StatusWidgetHost::takeReload() {
    if (center_.takeReload()) {
        reload();
    }
    // Once more a moment later, for a write whose commit was not yet visible.
    settle_.start(250);
}

void StatusWidgetHost::takeSystemEvents() {
    // No null check is needed: this runs from the notifier, which is made only when events_ is
    // set.
    if (!events_->takeEvents().empty()) {
        reload();
    }
}

}  // namespace kestrova::widget
