/*
 * Turns the stored configuration and runtime state into one decision per pass and hands it to the
 * application, browser and filter steps. The timer and system events come in through tick(),
 * explicit requests through reconcile(); both load a draft, go through apply() and save
 * afterwards. Each pass refreshes the calendars first, as the clock reading, the day keys and the
 * decision depend on them. Usage time lives beside that state, in a ledger for the current day and
 * a history of earlier ones.
 */
#include "app/enforcer/Enforcer.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/enforcer/Front.h"
#include "app/enforcer/PassEvents.h"
#include "core/link/AnchorSync.h"
#include "core/policy/AnchorPolicy.h"
#include "core/policy/ClockFault.h"
#include "core/policy/PendingNotifications.h"
#include "core/policy/Policy.h"
#include "core/policy/Record.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

namespace {

// After 40 seconds of sleep the next timer pass adds 5 seconds of use, not 40.
constexpr double maxElapsed = 5;      // a pass never counts more, whatever slept
constexpr double idleAfter = 120;     // seconds without input
constexpr double warnBefore = 300;    // the budget warning's lead
constexpr std::int64_t noBudget = 1440;

bool hasWebsite(const Config& config) {
    return std::ranges::any_of(config.targets,
                               [](const Target& target) { return target.kind.isHost(); });
}

UsageHistory loadHistory(const DefaultsStore& store) {
    const auto data = store.data(UsageHistory::storeKey);
    return data ? UsageHistory::decode(*data) : UsageHistory{};
}

}  // namespace

// The calendars of one pass: the system's current one, and the one whose days the
// pass counts in (the held zone's while a zone change is held).
struct Enforcer::PassDay {
    // Both are references into the enforcer's own calendars, so a PassDay must not outlive its
    // pass or a call of refreshCalendars().
    const Calendar& current;
    const Calendar& day;
    std::string todayKey;
};

Enforcer::Enforcer(const EnforcerPorts& ports, AppsStep& apps, BrowserStep& browser,
                   FilterStep& filter, QObject* parent)
    : QObject(parent),
      ports_(ports),
      apps_(apps),
      browser_(browser),
      filter_(filter),
      cache_(ports.store) {
    // The marks start at the present, so the first pass neither counts time nor looks for
    // scheduled drops from before the start.
    const Date wall = ports_.clock.now();
    lastTick_ = wall;
    lastScheduleCheck_ = wall;
    now_ = wall;
    // Must come before the ledger is loaded: there is no calendar until this has run, and the
    // ledger needs today's key.
    refreshCalendars();
    ledger_ = UsageLedger::load(ports_.store.defaults(), calendar_->dayKey(wall));
    history_ = loadHistory(ports_.store.defaults());
}

Enforcer::~Enforcer() = default;

// A second call returns at once, so there is one timer and one set of event hooks.
void Enforcer::start() {
    if (timer_)
        return;
    // The filter is only borrowed and may outlive this object, so its callback checks a guarded
    // pointer instead of using a bare this.
    QPointer<Enforcer> self(this);
    filter_.setOnBlocked([self](const std::string& host, const std::string& app) {
        if (self && self->onFiltered_)
            self->onFiltered_(host, app);
    });
    filter_.start();
    events_ = new PassEvents(
        ports_.workspace, ports_.systemEvents,
        [this](const std::string& reason) { tick(reason); }, this);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    // Coarse timers may fire a little early or late, which lets the system batch wakeups.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        {
            // The launches and the pass they lead to share one look at the processes.
            const WorkspacePass pass(ports_.workspace);
            events_->poll();
            tick();
        }
        // Called once the scope above has closed, so the shared look at the processes is over by
        // then.
        if (heartbeat_)
            heartbeat_();
    });
    timer_->start();
}

// Without a reason this is the timer's pass, the one kind that counts usage. A pass with a reason
// leaves lastTick_ alone, so its time falls to the next timer pass: ticks at 10.0 and 11.0 with an
// event at 10.4 count one second in all.
void Enforcer::tick(const std::optional<std::string>& reason) {
    const WorkspacePass pass(ports_.workspace);
    refreshCalendars();
    StateDraft state(cache_.load());
    const Date now = readClock(*state);
    double elapsed = 0;
    if (!reason) {
        // A clock that went back gives 0 rather than taking usage away.
        elapsed = std::clamp(now.secondsSince(lastTick_), 0.0, maxElapsed);
        lastTick_ = now;
    }
    if (Policy::hasDuePending(*state, now) &&
        Policy::applyDuePending(state.edit(), now, *calendar_)) {
        log("applied due pending changes");
    }
    // Comes before the expiry check, which thus reads the anchor as the drops left it and can lift
    // one whose time is already over in the same pass.
    checkScheduledDrop(state, now);
    if (Policy::hasExpiredAnchor(state->config, now) &&
        Policy::liftExpiredAnchor(state.edit().config, now)) {
        log("a timed anchor's time had passed; lifted it");
    }
    apply(state, now, elapsed);
    // A pass that changed nothing writes no state. The listener is told after the save, so what it
    // reads back is the new state.
    if (state.changed()) {
        cache_.save(*state);
        if (onChange_)
            onChange_();
    }
}

// Unlike tick(), this saves and notifies each time, counts no usage and leaves scheduled drops and
// expired anchors to the next tick. With a moment passed in, the clock is not read, so the drift
// and the fault flag stay as last read.
Decision Enforcer::reconcile(std::optional<Date> now, const std::string& reason) {
    const WorkspacePass pass(ports_.workspace);
    refreshCalendars();
    StateDraft draft(cache_.load());
    SharedState& state = draft.edit();
    const Date moment = now ? *now : readClock(state);
    if (Policy::applyDuePending(state, moment, *calendar_))
        log("applied due pending changes during reconcile");
    const Decision decision = apply(draft, moment, 0);
    state.runtime.lastReconcile = moment;
    cache_.save(state);
    log("reconcile (" + reason + "): blocked apps=" + std::to_string(decision.blockedApps.size()) +
        " sites=" + std::to_string(decision.blockedHosts.size()));
    if (onChange_)
        onChange_();
    return decision;
}

// Returns the time the pass runs on, which can differ from the wall clock, and keeps it with the
// drift and zone for later calls. The two flags remember what was last logged, so a lasting
// difference or fault gives one line when it begins and one when it ends, not one every second.
Date Enforcer::readClock(const SharedState& state) {
    const Date wall = ports_.clock.now();
    const double uptime = ports_.clock.uptime();
    const Clock::Reading reading = Clock::read(state, wall, uptime);
    if (!Clock::noticeable(reading)) {
        if (clockOff_) {
            clockOff_ = false;
            log("device clock agrees again");
        }
    } else if (!clockOff_) {
        clockOff_ = true;
        log("device clock is " + Clock::describe(reading.drift) + " " +
            (reading.drift > 0 ? "ahead" : "behind") + "; running on Kestrova's own time");
    }
    if (const bool fault = Clock::faulted(state, wall, uptime); fault != clockFault_) {
        clockFault_ = fault;
        log(clockFault_ ? "clock fault: the wall clock and the boot clock are years apart; "
                          "recording nothing until they agree"
                        : "clock fault over; recording again");
    }
    now_ = reading.now;
    drift_ = reading.drift;
    zone_ = Clock::zone(state, reading.now, calendar_->timeZoneIdentifier());
    return reading.now;
}

// The order matters: the day is rolled over before time is counted into it, counting needs the
// statuses of a first decision and may replace it, and the three steps then all act on the final
// one.
Decision Enforcer::apply(StateDraft& state, Date now, double elapsed) {
    // Worked out again because the state may have changed since the clock was read, and
    // reconcile() may bring its own moment. dayCalendar() below depends on it.
    zone_ = Clock::zone(*state, now, calendar_->timeZoneIdentifier());
    const Calendar& current = *calendar_;
    const Calendar& dayCalendar = this->dayCalendar();
    const PassDay day{current, dayCalendar, Policy::dayKey(now, dayCalendar)};

    // Under a clock fault no day is recorded or counted: one of its clocks is wrong.
    if (!clockFault_) {
        if (Record::accumulates(*state, now, day.day))
            Record::accumulate(state.edit(), now, day.day);
        if (ledger_.dayKey != day.todayKey)
            rollOver(*state, now, day.todayKey);
    }

    Decision decision = decide(*state, now);
    // The elapsed time is tested first, so passes that count nothing never ask for the idle time.
    if (elapsed > 0 && !isIdle() && !clockFault_)
        count(state, now, elapsed, day, decision);
    noticeClosingWindows(*state, now, decision);

    apps_.enforceApps(decision, state->config, state->runtime, now);
    browser_.enforceBrowser(decision, state->config, state->runtime, now);
    filter_.sync(decision.blockedHosts, filterUntil(state->config, now));

    lastDecision_ = decision;
    return decision;
}

Decision Enforcer::decide(const SharedState& state, Date now) const {
    const TargetStatuses statuses =
        Policy::statuses(state.config, state.runtime, now, zone_, *calendar_);
    return Policy::decision(state.config, now, statuses);
}

// Looks at the stretch from the last check to now. The mark moves on even when nothing is due, so
// the next check starts where this one ended.
void Enforcer::checkScheduledDrop(StateDraft& state, Date now) {
    const Calendar& current = *calendar_;
    const Date after = lastScheduleCheck_;
    lastScheduleCheck_ = now;
    if (!Policy::hasScheduledDrop(state->config, after, now, current))
        return;
    // Every drop due since the last check, in order: a late pass must not skip one
    // that is still running behind an earlier one that has lifted.
    const auto fired = Policy::scheduledDrops(state.edit().config, after, now, current);
    if (fired.empty())
        return;
    // However many drops fired, there is one log line, one notification and one published record,
    // for the anchor as the last of them left it.
    const AnchorProfile& anchor = state->config.anchor;
    const std::string end = anchor.until ? " until " + TimeFormat::clock(*anchor.until, current)
                                         : std::string(" until you scan your tag");
    const std::string held = anchor.heldDescription();
    log("dropped anchor on schedule: " + held + end);
    post("anchor-dropped", NotificationKind::anchorDropped, "Anchor dropped",
         held + " locked" + end + ".");
    AnchorSync::publish(ports_.link, anchor, AnchorRecord::Origin::drop, now);
}

// Files the finished day in the history, then opens the ledger for the new one. With 900 seconds
// counted on Monday, a clock that jumps to Tuesday and back resumes Monday at 900.
void Enforcer::rollOver(const SharedState& state, Date now, const std::string& todayKey) {
    if (!ledger_.seconds.empty())
        history_.days[ledger_.dayKey] = ledger_.seconds;
    // A day seen before (the clock went back and forth) goes on from its seconds, so
    // its history entry is not replaced by the few seconds of the visit.
    UsageLedger next{todayKey, {}};
    if (const auto found = history_.days.find(todayKey); found != history_.days.end()) {
        next.seconds = std::move(found->second);
        history_.days.erase(found);
    }
    history_.prune(now, *calendar_);
    // Written before the ledger is replaced, so until the history is stored the finished day's
    // seconds still stand in the stored ledger.
    cache_.writeBeside([&] {
        return ports_.store.defaults().set(UsageHistory::storeKey, history_.encode());
    });
    ledger_ = std::move(next);
    saveLedger();
    // Warnings are remembered by the minute a window ends, which can be the same tomorrow and
    // would then be kept silent.
    windowWarned_.clear();
    if (onDayRollover_)
        onDayRollover_(state);
}

// Adds the elapsed time to the target in front, if it has a rule and is not blocked already.
// Reaching the budget marks it spent for the day and decides again; coming within five minutes of
// it warns once a day.
void Enforcer::count(StateDraft& state, Date now, double elapsed, const PassDay& day,
                     Decision& decision) {
    const Front front = Front::current(ports_.workspace, browser_, hasWebsite(state->config));
    const auto target = front.target(state->config);
    if (!target || !target->rule)
        return;
    const auto status = decision.statuses.find(target->id);
    if (status == decision.statuses.end() || status->second.isBlocking())
        return;

    const double used = ledger_.secondsFor(target->id) + elapsed;
    ledger_.seconds[target->id] = used;
    saveLedger();

    const std::int64_t budget = target->rule->dayBudget(day.day.weekday(now));
    // 1440 minutes or more is no budget at all: nothing to warn of or spend.
    if (budget >= noBudget)
        return;
    // In seconds: a budget of 30 minutes gives 1800, with the warning from 1500 on.
    const double limit = double(budget) * 60;
    const std::string key = target->id.text();
    const std::string name = target->displayName();

    if (used >= limit && !state->runtime.isExhausted(target->id, day.todayKey)) {
        RuntimeState& runtime = state.edit().runtime;
        runtime.exhausted[key] = day.todayKey;
        runtime.days[day.todayKey].targets[key].spent = true;
        Record::prune(runtime.days, now, day.day);
        log("budget spent: " + name);
        std::string opening;
        if (const auto next = Policy::nextOpen(*target->rule, day.current.weekday(now))) {
            opening =
                "Opens " + TimeFormat::nextOpen(*next, ports_.clock.now(), day.current) + ".";
        }
        post("exhausted-" + key, NotificationKind::budgetSpent, "Time's up",
             "You used your " + TimeFormat::budget(budget) + " for " + name + ". " + opening);
        // Blocked in this same pass: the steps below see the new decision.
        decision = decide(*state, now);
        // Leaves before the warning below, so a budget just spent is not also announced as nearly
        // spent.
        return;
    }
    const auto& warnedDays = state->runtime.warned;
    const auto warned = warnedDays.find(key);
    // With 5 minutes or less the warning would be due from the first second; with 6 it comes after
    // 60 seconds of use.
    if (budget >= 6 && used >= limit - warnBefore &&
        (warned == warnedDays.end() || warned->second != day.todayKey)) {
        RuntimeState& runtime = state.edit().runtime;
        runtime.warned[key] = day.todayKey;
        runtime.warnedAt[key] = now;
        runtime.days[day.todayKey].targets[key].warned = true;
        Record::prune(runtime.days, now, day.day);
        log("5 minutes of budget left: " + name);
        post("warning-" + key, NotificationKind::budgetWarning, "5 minutes left",
             name + " has 5 minutes of budget left today.");
    }
}

// Passes come about once a second, so many fall in the minute that is five before the end;
// windowWarned_ lets the first one post. A window ending at minute 1020 is announced during minute
// 1015, and a pass that comes later than that posts nothing.
void Enforcer::noticeClosingWindows(const SharedState& state, Date now,
                                    const Decision& decision) {
    const std::int64_t minute = Policy::minuteOfDay(now, *calendar_);
    for (const Target& target : state.config.targets) {
        if (!target.rule || target.rule->windows.empty())
            continue;
        const auto status = decision.statuses.find(target.id);
        if (status == decision.statuses.end() || !status->second.isOpen())
            continue;
        const std::int64_t end = status->second.until();
        if (end - minute != 5)
            continue;
        const auto warned = windowWarned_.find(target.id);
        if (warned != windowWarned_.end() && warned->second == end)
            continue;
        windowWarned_[target.id] = end;
        // An end past midnight counts on from 1440: 1500 is shown as minute 60, one in the
        // morning.
        const std::int64_t closing = end > 1440 ? end - 1440 : end;
        post("closing-" + target.id.text() + "-" + std::to_string(end),
             NotificationKind::windowClosing, "5 minutes left",
             target.displayName() + " closes at " + TimeFormat::minute(closing, *calendar_) +
                 ".");
    }
}

// While a zone change is held, limits can turn over by either calendar, so the earlier transition
// wins. Without a hold dayCalendar() returns calendar_ itself, which the address comparison
// detects.
Date Enforcer::filterUntil(const Config& config, Date now) const {
    Date until = Policy::nextTransition(config, now, *calendar_);
    if (const Calendar& held = dayCalendar(); &held != &*calendar_)
        until = std::min(until, Policy::nextTransition(config, now, held));
    // Turns the pass's time into wall-clock time: with the device 120 seconds ahead, a transition
    // at 10:00:00 becomes 10:02:00.
    return until.adding(drift_);
}

void Enforcer::post(const std::string& id, NotificationKind kind, const std::string& title,
                    const std::string& body) {
    // The callback captures the store and not this, so it does not depend on the enforcer's
    // lifetime.
    const SharedStore* store = &ports_.store;
    Notifier::post(ports_.notifications, ports_.store.defaults(),
                   [store](const std::string& line) { store->log(line); }, id, kind, title,
                   body);
}

void Enforcer::log(const std::string& message) const {
    ports_.store.log(message);
}

void Enforcer::saveLedger() {
    cache_.writeBeside([&] { return ledger_.save(ports_.store.defaults()); });
}

bool Enforcer::isIdle() const {
    // Idle time grows by at most the time that passes: a user this far from the limit
    // cannot have passed it yet, so the desktop need not be asked.
    const double uptime = ports_.clock.uptime();
    // With 30 seconds of idle time read at uptime 1000, the answer holds until 1090. An uptime
    // below the reading's own makes it void.
    if (activeUntil_ && uptime >= activeSince_ && uptime < *activeUntil_)
        return false;
    const auto seconds = ports_.idle.idleSeconds();
    activeSince_ = uptime;
    activeUntil_.reset();
    if (seconds && *seconds <= idleAfter)
        activeUntil_ = uptime + (idleAfter - *seconds);
    // An unknown idle time counts as idle, so no usage is added, and the desktop is asked again
    // next time.
    return !seconds || *seconds > idleAfter;
}

// Zero while the ledger still belongs to another day, as between midnight and the pass that rolls
// it over. Fractions of a second are cut off.
std::int64_t Enforcer::usedSeconds(const Uuid& target) const {
    if (ledger_.dayKey != Policy::dayKey(now_, dayCalendar()))
        return 0;
    return std::int64_t(ledger_.secondsFor(target));
}

// The history with the running day laid over it, in a copy, so the stored days stay as they are.
UsageHistory Enforcer::measured() const {
    UsageHistory copy = history_;
    if (!ledger_.seconds.empty())
        copy.days[ledger_.dayKey] = ledger_.seconds;
    return copy;
}

void Enforcer::refreshCalendars() {
    const std::string zone = ports_.clock.timeZoneIdentifier();
    const std::string locale = ports_.clock.localeIdentifier();
    if (!calendar_ || calendar_->timeZoneIdentifier() != zone ||
        calendar_->localeIdentifier() != locale) {
        calendar_.emplace(zone, locale);
        // The held calendar was derived from the one just replaced, so it must be built anew.
        // References to either calendar end here.
        held_.reset();
    }
}

// The calendar whose days count: the held zone's during a hold, else the current one, also when no
// held calendar can be made. It is built on first use and kept until the hold names another zone
// or the calendars are refreshed.
const Calendar& Enforcer::dayCalendar() const {
    const Clock::ZoneReading::Moved* hold = zone_.held();
    if (!hold)
        return *calendar_;
    if (!held_ || held_->timeZoneIdentifier() != hold->from) {
        held_ = zone_.heldCalendar(*calendar_);
        if (!held_)
            return *calendar_;
    }
    return *held_;
}

}  // namespace kestrova::app
