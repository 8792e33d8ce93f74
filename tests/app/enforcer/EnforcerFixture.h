/*
 * Puts an enforcer on in-memory backends and recording steps, so that a test moves time by hand
 * and reads back what a pass did. A test stores a state through make, advances the clock through
 * pass, and then looks at the stored state, the log messages, the delivered notices or the vectors
 * of the fakes. The store and the enforcer share one clock, and the store, the link and the log
 * reader share one defaults store, so all of them see the same data. The free functions build
 * targets and applications from small numbers, which lets a test name the same id again later.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/enforcer/Enforcer.h"
#include "foundation/Calendar.h"
#include "core/model/TimeWindow.h"
#include "core/store/DiagnosticLog.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryCloud.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemoryIdleMonitor.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "platform/memory/MemorySystemEvents.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova::app::testing {

// The steps other features carry out, recording what the pass handed them.
struct FakeApps final : AppsStep {
    void enforceApps(const Decision& decision, const Config&, const RuntimeState&,
                     Date) override {
        decisions.push_back(decision);
    }
    std::vector<Decision> decisions;
};

struct FakeBrowser final : BrowserStep {
    // An id missing from the map gives nullopt, meaning not a browser. A test adds entries to the
    // map to make further ids count as browsers.
    std::optional<BrowserKind> kind(const std::string& appId) const override {
        const auto found = browsers.find(appId);
        return found == browsers.end() ? std::nullopt : std::optional(found->second);
    }
    // Returns the same address whatever application is asked about, and nullopt until a test sets
    // one.
    std::optional<std::string> frontAddress(const std::string&, BrowserKind) override {
        ++addressReads;
        return address;
    }
    void enforceBrowser(const Decision& decision, const Config&, const RuntimeState&,
                        Date) override {
        decisions.push_back(decision);
    }
    std::map<std::string, BrowserKind> browsers{{"org.mozilla.firefox", BrowserKind::firefox}};
    std::optional<std::string> address;
    int addressReads = 0;
    std::vector<Decision> decisions;
};

struct FakeFilter final : FilterStep {
    struct Sync {
        TextSet hosts;
        Date until;
    };
    // Keeps the handler instead of calling it, so that a test can call onBlocked itself and play a
    // refused connection.
    void setOnBlocked(BlockedHandler handler) override {
        onBlocked = std::move(handler);
        ++handlersSet;
    }
    void start() override { ++starts; }
    void sync(const TextSet& hosts, Date until) override { syncs.push_back({hosts, until}); }
    BlockedHandler onBlocked;
    int handlersSet = 0;
    int starts = 0;
    std::vector<Sync> syncs;
};

// The number lands in the last byte, so 0 to 255 give distinct ids and 256 would repeat the id of
// 0.
inline Uuid uuid(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0xAB;
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// The default budget of 1440 minutes is a whole day, so a test that passes windows alone does not
// run into the budget.
inline Rule rule(std::vector<TimeWindow> windows, std::int64_t budget = 1440) {
    Rule made;
    made.windows = std::move(windows);
    made.dailyBudgetMinutes = budget;
    return made;
}

// The number ties the parts together: app(1, ...) has the id uuid(1), the application id "app1" to
// hand to front or running, and the nickname "App 1" when no name is given. A rule of nullopt
// makes a target without a rule.
inline Target app(int n, std::optional<Rule> rule, std::string name = "") {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::macApp("app" + std::to_string(n));
    target.nickname = name.empty() ? "App " + std::to_string(n) : name;
    target.rule = std::move(rule);
    return target;
}

// The host serves as the nickname too, so cards name the site by its host.
inline Target site(int n, std::string host, std::optional<Rule> rule) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::host(host);
    target.nickname = host;
    target.rule = std::move(rule);
    return target;
}

// Applications that run side by side in one test need their own process ids, as the default is the
// same for all.
inline RunningApplication running(const std::string& id, ProcessId pid = 100) {
    RunningApplication made;
    made.bundleIdentifier = id;
    made.processIdentifier = pid;
    made.regular = true;
    return made;
}

// An enforcer on memory backends, the clock at 10:00 on Monday 14 December 2026 in
// New York, with nothing idle and nothing in front.
class EnforcerTest : public ::testing::Test {
protected:
    static constexpr const char* zone = "America/New_York";

    // The year is fixed at 2026 and the result is dereferenced unchecked, so the parts must form a
    // real date. New York is five hours behind UTC in December: local(12, 14, 11, 0) is 16:00 UTC.
    Date local(int month, int day, int hour, int minute, int second = 0) const {
        return *calendar.date({2026, month, day, hour, minute, second, 0});
    }

    // Stores the state as the application would, then makes the enforcer.
    void make(const SharedState& state) {
        store.save(state);
        makeOnly();
    }
    // Builds the enforcer over whatever the store holds, for tests that prepare it themselves. The
    // step behind appsStep is bound here, so a test must change that pointer first. A second call
    // replaces the enforcer but lets changes and rollovers count on.
    void makeOnly() {
        enforcer = std::make_unique<Enforcer>(
            EnforcerPorts{store, clock, workspace, idle, systemEvents, notifications, link},
            *appsStep, browser, filter);
        enforcer->setOnChange([this] { ++changes; });
        enforcer->setOnDayRollover([this](const SharedState&) { ++rollovers; });
    }
    SharedState stored() const { return store.load(); }

    void front(const std::string& id) { workspace.setFront(running(id)); }
    // Time passes and a timer pass runs.
    void pass(double seconds = 1) {
        clock.advance(seconds);
        enforcer->tick();
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const std::string& line :
             defaults.stringList(DiagnosticLog::key).value_or(std::vector<std::string>{})) {
            // The text after the first "] " is the message; a line without that mark is kept
            // whole.
            const auto end = line.find("] ");
            found.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return found;
    }
    // Matches by prefix, so a short prefix also counts messages that go on differently.
    int logged(const std::string& prefix) const {
        int n = 0;
        for (const std::string& message : messages())
            n += message.starts_with(prefix) ? 1 : 0;
        return n;
    }
    std::vector<std::string> noticeIds() const {
        std::vector<std::string> ids;
        for (const auto& request : notifications.delivered())
            ids.push_back(request.identifier);
        return ids;
    }

    // Members are built in this order and destroyed in reverse: the store needs the defaults,
    // clock and system log before it, the link needs cloudDevice, and the enforcer goes before the
    // backends it refers to.
    Calendar calendar{zone, "en_US"};
    ManualClock clock{*Calendar(zone).date({2026, 12, 14, 10, 0, 0, 0}), 50000, zone, "en_US"};
    MemoryDefaultsStore defaults;
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, SharedStore::applicationIdentifier()};
    MemoryWorkspace workspace;
    MemoryIdleMonitor idle;
    MemorySystemEvents systemEvents;
    MemoryNotificationCenter notifications;
    MemoryCloud cloud;
    std::unique_ptr<CloudKeyValueStore> cloudDevice = cloud.device();
    // What the link logs goes through the store, and so into the same log that messages reads.
    LinkContext link{defaults, *cloudDevice,
                     [this](std::string_view line) { store.log(line); }};
    FakeApps apps;
    AppsStep* appsStep = &apps;  // a test may put the real step in
    FakeBrowser browser;
    FakeFilter filter;
    std::unique_ptr<Enforcer> enforcer;
    int changes = 0;
    int rollovers = 0;

    void SetUp() override { idle.setIdleSeconds(0.0); }
};

}  // namespace kestrova::app::testing
