#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/enforcer/EnforcerControl.h"
#include "app/enforcer/PassSteps.h"
#include "app/enforcer/StateDraft.h"
#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/link/LinkContext.h"
#include "core/model/SharedState.h"
#include "core/policy/Clock.h"
#include "core/policy/Decision.h"
#include "core/policy/NotificationKind.h"
#include "core/policy/UsageHistory.h"
#include "core/policy/UsageLedger.h"
#include "core/store/SharedStore.h"
#include "core/store/StateCache.h"
#include "ports/IdleMonitor.h"
#include "ports/NotificationCenter.h"
#include "ports/SystemClock.h"
#include "ports/SystemEvents.h"
#include "ports/Workspace.h"

class QTimer;

namespace kestrova::app {

class PassEvents;

// The services the enforcer works through. The store's suite also holds the usage
// documents and the notification preferences.
struct EnforcerPorts {
    SharedStore& store;
    const SystemClock& clock;
    Workspace& workspace;
    IdleMonitor& idle;
    SystemEvents& systemEvents;
    NotificationCenter& notifications;
    LinkContext& link;  // publishes the Anchor after a scheduled drop
};

// The application's one enforcement engine. Once a second, and after every launch,
// activation, clock or zone change, a pass loads the state, reads the trusted clock,
// lands due changes, drops and lifts the Anchor by its schedules and end, counts the
// front target's usage, posts budget and window notices, and hands the decision to
// the steps that quit applications, redirect tabs and publish the filter's hosts; it
// saves only what it changed. After every change of the state the model asks for an
// immediate pass (`reconcile`). Main thread only.
class Enforcer : public QObject, public EnforcerControl {
    Q_OBJECT
public:
    using ChangeHandler = EnforcerControl::ChangeHandler;
    using DayRolloverHandler = EnforcerControl::DayRolloverHandler;
    using FilteredHandler = FilterStep::BlockedHandler;

    // Loads the usage ledger and history; does nothing else until start().
    Enforcer(const EnforcerPorts& ports, AppsStep& apps, BrowserStep& browser, FilterStep& filter,
             QObject* parent = nullptr);
    ~Enforcer() override;

    // Connects refused connections to setOnFiltered's handler, starts the filter,
    // watches the desktop's and the system's events and starts the one-second timer.
    // A second call does nothing.
    void start() override;
    bool isStarted() const { return timer_ != nullptr; }

    // One pass: a timer pass without a reason, an event pass with one. Only a timer
    // pass counts usage.
    void tick(const std::optional<std::string>& reason = std::nullopt);
    // The immediate pass after a change, at `now` or, without one, the trusted now:
    // lands due changes and enforces, counts nothing, examines no schedule; always
    // saves and calls the change handler.
    Decision reconcile(std::optional<Date> now, const std::string& reason) override;

    // Called after a pass that saved a change, and after every reconcile.
    void setOnChange(ChangeHandler handler) override { onChange_ = std::move(handler); }
    // Called with the state when a pass finds a new day.
    void setOnDayRollover(DayRolloverHandler handler) override {
        onDayRollover_ = std::move(handler);
    }
    // Called after every timer pass, so a stopped or hung enforcer goes quiet: the
    // service manager's watchdog listens to it.
    void setHeartbeat(std::function<void()> beat) { heartbeat_ = std::move(beat); }
    // Refused connections, on the main thread; the shield of refused connections.
    void setOnFiltered(FilteredHandler handler) { onFiltered_ = std::move(handler); }

    // The decision of the latest pass; empty before the first.
    const Decision& lastDecision() const { return lastDecision_; }
    // The trusted time of the latest clock reading.
    Date now() const { return now_; }
    // Device clock minus trusted time at the latest reading; 0 while they agree.
    double drift() const { return drift_; }
    const Clock::ZoneReading& zone() const { return zone_; }

    // Whole seconds the target has been used today, by the trusted now of the latest
    // reading (in the held zone's day while a zone change is held).
    std::int64_t usedSeconds(const Uuid& target) const override;
    // The kept days with today's ledger folded in.
    UsageHistory measured() const override;
    const UsageLedger& ledger() const { return ledger_; }

    // Whether the user has left the machine alone for over 120 s, or the desktop does
    // not say; usage is then not counted.
    bool isIdle() const;

    // How many passes decoded the state document; the others reused it.
    std::int64_t stateDecodes() const { return cache_.decodes(); }

private:
    struct PassDay;

    Date readClock(const SharedState& state);
    Decision apply(StateDraft& state, Date now, double elapsed);
    void checkScheduledDrop(StateDraft& state, Date now);
    void rollOver(const SharedState& state, Date now, const std::string& todayKey);
    Decision decide(const SharedState& state, Date now) const;
    void count(StateDraft& state, Date now, double elapsed, const PassDay& day,
               Decision& decision);
    void noticeClosingWindows(const SharedState& state, Date now, const Decision& decision);
    Date filterUntil(const Config& config, Date now) const;
    void post(const std::string& id, NotificationKind kind, const std::string& title,
              const std::string& body);
    void log(const std::string& message) const;
    void saveLedger();

    // Reads the system's zone and locale afresh; the calendar is made again only when
    // they changed. Once at the start of each pass, so a pass uses one calendar.
    void refreshCalendars();
    // The held zone's calendar while a zone change is held, else the current one.
    const Calendar& dayCalendar() const;

    EnforcerPorts ports_;
    AppsStep& apps_;
    BrowserStep& browser_;
    FilterStep& filter_;
    StateCache cache_;

    Decision lastDecision_;
    ChangeHandler onChange_;
    DayRolloverHandler onDayRollover_;
    FilteredHandler onFiltered_;
    std::function<void()> heartbeat_;
    QTimer* timer_ = nullptr;
    PassEvents* events_ = nullptr;

    UsageLedger ledger_;
    UsageHistory history_;
    Date lastTick_;
    Date lastScheduleCheck_;
    std::map<Uuid, std::int64_t> windowWarned_;  // end minute whose closing notice went out
    bool clockOff_ = false;
    bool clockFault_ = false;
    double drift_ = 0;
    Clock::ZoneReading zone_ = Clock::ZoneReading::settled();
    // The boot clock's span in which the user is known to be within the idle limit.
    mutable double activeSince_ = 0;
    mutable std::optional<double> activeUntil_;
    Date now_;
    std::optional<Calendar> calendar_;
    mutable std::optional<Calendar> held_;
};

}  // namespace kestrova::app
