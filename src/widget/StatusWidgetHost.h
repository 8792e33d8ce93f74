#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/widget/StatusTimeline.h"

namespace kestrova {
class SharedStore;
class SystemClock;
class SystemEvents;
class WidgetCenter;
}  // namespace kestrova

namespace kestrova::widget {

// Keeps the widget's timeline and shows its entries on time: computes the timeline
// from the store, shows the entry whose moment has come, and wakes at the next
// entry's moment. It reads the store again only when the application asks (the
// WidgetCenter), when the last entry is on, or when the system clock or time zone
// changed; never on a timer of its own.
class StatusWidgetHost : public QObject {
public:
    // Longest sleep between two looks at the timeline: a machine that slept past an
    // entry's moment shows it this late at most.
    static constexpr int longestWaitMs = 300000;
    // Before trying again when a timeline ends at once (a next transition not ahead).
    static constexpr int retryMs = 60000;

    using Show = std::function<void(const StatusEntry&)>;

    StatusWidgetHost(const SharedStore& store, const SystemClock& clock, WidgetCenter& center,
                     SystemEvents* events, Show show, QObject* parent = nullptr);

    // Loads the state, computes a fresh timeline and shows its current entry.
    void reload();
    const StatusTimeline& timeline() const { return timeline_; }
    int reloads() const { return reloads_; }
    // When the host looks again, in milliseconds from now; none when it sleeps.
    std::optional<int> nextWakeMs() const;

private:
    void showCurrent(bool reloaded);
    void takeReload();
    void takeSystemEvents();

    const SharedStore& store_;
    const SystemClock& clock_;
    WidgetCenter& center_;
    SystemEvents* events_;
    Show show_;
    StatusTimeline timeline_;
    QTimer wake_;
    QTimer settle_;  // a second look after a touch of the store
    std::unique_ptr<QSocketNotifier> reloadNotifier_;
    std::unique_ptr<QSocketNotifier> eventsNotifier_;
    int reloads_ = 0;
};

}  // namespace kestrova::widget
