// The watchdog's launch, switching and re-registration over memory login items.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/watchdog/Watchdog.h"
#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemoryLoginItems.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova::app {
namespace {
namespace watchdogtest {

using Strings = std::vector<std::string>;
using Status = LoginItemStatus;

// Runs the watchdog against in-memory login items, defaults and log, then compares the calls made,
// the lines logged, the stored definition version and the status left behind. enableIfNeeded()
// either acts at once or hands over a replacement task, which the fixture keeps in spawned until
// runSpawned(); requested waits land in pauses and take no time. set() is the direct switch and
// returns the refusal, if there was one. Tables of cases share one fixture, so each case first
// resets what it will compare. The last test leaves the injected functions out and uses the
// watchdog's own thread.
const std::string onLine = "watchdog on: Kestrova reopens within seconds of being quit";
const std::string changedLine = "watchdog: the agent changed, registering it again";
const std::string switchedOffLine =
    "watchdog is switched off in your session's startup services (systemd --user)";
const std::string refusal = "Unit file kestrova.service is masked.";
const std::string refusalLine = "watchdog: " + refusal;

const Status off = LoginItemStatus::notRegistered;
const Status on = LoginItemStatus::enabled;
const Status masked = LoginItemStatus::requiresApproval;
const Status missing = LoginItemStatus::notFound;
// An empty optional, standing for no stored version.
const std::optional<std::int64_t> nothing;
const Strings registering{"register watchdog"};
const Strings replacing{"unregister watchdog", "register watchdog"};

const char* statusName(Status status) {
    switch (status) {
        case Status::notRegistered:
            return "notRegistered";
        case Status::enabled:
            return "enabled";
        case Status::requiresApproval:
            return "requiresApproval";
        case Status::notFound:
            return "notFound";
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return "?";
}

// Member order matters. The store refers to the defaults, clock and log, and the watchdog to the
// items and store, so each is declared after what it uses. With the watchdog last it is also
// destroyed first, while spawned and pauses, which its functions write to, still exist.
struct WatchdogTest : ::testing::Test {
    MemoryDefaultsStore defaults;
    ManualClock clock{Date{1'797'000'000}, 100, "America/New_York", "en_US"};
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, SharedStore::applicationIdentifier()};
    MemoryLoginItems items;
    std::vector<std::function<void()>> spawned;
    std::vector<double> pauses;
    // The first function takes background work and the second takes waits. Recording both makes
    // the tests run on one thread and without delay.
    Watchdog watchdog{items,
                      store,
                      {[this](std::function<void()> task) { spawned.push_back(std::move(task)); },
                       [this](double seconds) { pauses.push_back(seconds); }}};

    Strings logged() const {
        Strings lines;
        for (const auto& line : systemLog.lines())
            lines.push_back(line.message);
        return lines;
    }
    std::optional<std::int64_t> version() const { return defaults.integer(Watchdog::versionKey); }
    // An empty argument leaves the store untouched and does not erase an earlier version, so
    // callers that want none must remove the key first.
    void storeVersion(std::optional<std::int64_t> stored) {
        if (stored)
            defaults.set(Watchdog::versionKey, DefaultsValue(*stored));
    }
    // Runs what enableIfNeeded() left for the background.
    void runSpawned() {
        // The tasks are moved out before they run, so one that spawned another would not change
        // the list being walked. clear() then brings the moved-from vector to a known empty state.
        auto tasks = std::move(spawned);
        spawned.clear();
        for (auto& task : tasks)
            task();
    }
    // Leaves out the status reads, whose number depends on polling. Calls of status, unregister,
    // status, register give just unregister and register. rfind() with position 0 matches only at
    // the start of the call.
    Strings registrations() const {
        Strings found;
        for (const auto& call : items.calls())
            if (call.rfind("status", 0) != 0)
                found.push_back(call);
        return found;
    }
};

TEST_F(WatchdogTest, LaunchFollowsTheStatusAndTheStoredVersion) {
    struct Case {
        Status status;
        std::optional<std::int64_t> stored;
        std::optional<std::string> registerError;
        Strings calls;  // registrations, after any background task ran
        Strings log;
        std::optional<std::int64_t> version;
        Status after;
    };
    const std::int64_t current = Watchdog::definitionVersion;
    // A version above this build's own counts as changed too: the definition is replaced whenever
    // the versions differ, not only when the stored one is lower.
    const std::int64_t later = current + 1;
    const std::vector<Case> cases{
        // The user's switch in the service manager wins, whatever is stored.
        {masked, current, {}, {}, {switchedOffLine}, current, masked},
        {masked, nothing, {}, {}, {switchedOffLine}, nothing, masked},
        {masked, 3, {}, {}, {switchedOffLine}, 3, masked},
        // Already on with this build's definition: nothing to do, stored again.
        {on, current, {}, {}, {}, current, on},
        // Registered again (the user switched it off in the settings last run).
        {off, current, {}, registering, {onLine}, current, on},
        {missing, current, {}, registering, {onLine}, current, on},
        {off, current, refusal, registering, {refusalLine}, current, off},
        // Another definition stored, or none: replaced in the background.
        {on, nothing, {}, replacing, {changedLine, onLine}, current, on},
        {on, 3, {}, replacing, {changedLine, onLine}, current, on},
        {off, later, {}, registering, {changedLine, onLine}, current, on},
        {missing, nothing, {}, registering, {changedLine, onLine}, current, on},
        {off, 3, refusal, registering, {changedLine, refusalLine}, 3, off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(statusName(c.status)) + " with " +
                     (c.stored ? std::to_string(*c.stored) : "nothing") + " stored" +
                     (c.registerError ? ", refused" : ""));
        // Needed for the cases with nothing stored, since storeVersion() would otherwise leave the
        // previous case's version in place.
        defaults.remove(Watchdog::versionKey);
        systemLog.clear();
        items.clearCalls();
        items.setStatus(LoginItem::watchdog, c.status);
        // Set in every case, also when empty, so that a refusal from the case before does not
        // carry over.
        items.failRegister(LoginItem::watchdog, c.registerError);
        storeVersion(c.stored);

        watchdog.enableIfNeeded();
        runSpawned();

        // Unregistering is expected only where the item was enabled. With the status off and a
        // later version stored, the definition is replaced by registering alone.
        EXPECT_EQ(registrations(), c.calls);
        EXPECT_EQ(logged(), c.log);
        // A refused replacement keeps the old version. In the last case 3 stays stored, still
        // differs from this build's version, and so makes the next launch try again.
        EXPECT_EQ(version(), c.version);
        EXPECT_EQ(items.status(LoginItem::watchdog), c.after);
        // The memory items let go at once here, so even a replacement has nothing to wait for.
        EXPECT_TRUE(pauses.empty());
    }
}

TEST_F(WatchdogTest, AChangedDefinitionIsReplacedInTheBackgroundWithoutHoldingTheLaunch) {
    items.setStatus(LoginItem::watchdog, Status::enabled);
    storeVersion(3);

    watchdog.enableIfNeeded();

    // Back at once: only the status was read and the log line written.
    EXPECT_EQ(spawned.size(), 1U);
    EXPECT_EQ(items.calls(), Strings{"status watchdog"});
    EXPECT_EQ(logged(), Strings{changedLine});
    // The new version is not stored until the background registration has succeeded. If the
    // program ended now, the next launch would find 3 and start the replacement again.
    EXPECT_EQ(version(), 3);

    runSpawned();
    EXPECT_EQ(version(), Watchdog::definitionVersion);
}

TEST_F(WatchdogTest, AVersionOfAnotherTypeReadsAsNone) {
    // The digits are right but the value is text, not an integer. It has to read as no version,
    // which leads to a replacement although the item is enabled.
    defaults.set(Watchdog::versionKey, DefaultsValue(std::to_string(Watchdog::definitionVersion)));
    items.setStatus(LoginItem::watchdog, Status::enabled);

    watchdog.enableIfNeeded();

    EXPECT_EQ(logged(), Strings{changedLine});
}

TEST_F(WatchdogTest, SwitchingActsOnlyWhenTheStatusDiffers) {
    struct Case {
        bool requested;
        Status status;
        std::optional<std::string> error;
        Strings calls;
        Strings log;
        bool result;
        Status after;
    };
    const Strings unregistering{"unregister watchdog"};
    // Turning on from masked does try to register, unlike the launch, which leaves a masked item
    // alone. Turning off acts only on an enabled item; from any other status it succeeds without a
    // call.
    const std::vector<Case> cases{
        {true, on, {}, {}, {}, true, on},
        {true, off, {}, registering, {onLine}, true, on},
        {true, missing, {}, registering, {onLine}, true, on},
        {true, masked, {}, registering, {onLine}, true, on},
        {true, masked, refusal, registering, {refusalLine}, false, masked},
        {true, off, refusal, registering, {refusalLine}, false, off},
        {false, off, {}, {}, {}, true, off},
        {false, masked, {}, {}, {}, true, masked},
        {false, missing, {}, {}, {}, true, missing},
        {false, on, {}, unregistering, {"watchdog off"}, true, off},
        {false, on, "Access denied", unregistering, {"watchdog: Access denied"}, false, on},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requested ? "on" : "off") + " from " + statusName(c.status) +
                     (c.error ? ", refused" : ""));
        systemLog.clear();
        items.clearCalls();
        items.setStatus(LoginItem::watchdog, c.status);
        // The case's error goes to the one operation it requests. The other gets an empty error,
        // which clears what an earlier case set.
        items.failRegister(LoginItem::watchdog, c.requested ? c.error : std::nullopt);
        items.failUnregister(LoginItem::watchdog, c.requested ? std::nullopt : c.error);
        storeVersion(3);

        // A refusal comes back in the manager's words, the words the log has.
        EXPECT_EQ(watchdog.set(c.requested), c.result ? std::nullopt : c.error);

        EXPECT_EQ(registrations(), c.calls);
        EXPECT_EQ(logged(), c.log);
        EXPECT_EQ(items.status(LoginItem::watchdog), c.after);
        EXPECT_EQ(version(), 3);  // switching never touches the stored version
    }
}

TEST_F(WatchdogTest, ReplacementWaitsWhileTheManagerStillReportsTheOldRegistration) {
    struct Case {
        const char* name;
        int lingering;  // status reads still answering enabled after the unregistration
        std::optional<std::string> unregisterError;
        std::size_t pauses;
        Strings log;
    };
    // One pause goes with each status read that still says enabled: three lingering reads cost 3
    // pauses, or 0.3 seconds at 0.1 each. The limit of 40 bounds the whole wait at 4 seconds.
    const std::vector<Case> cases{
        {"let go at once", 0, {}, 0, {changedLine, onLine}},
        {"let go after three polls", 3, {}, 3, {changedLine, onLine}},
        {"never lets go: at most 40 polls", 1000, {}, 40, {changedLine, onLine}},
        // The unregistration failed, so the old registration stays: every poll waits,
        // and the registration is attempted anyway.
        {"unregistration refused",
         0,
         "Access denied",
         40,
         {changedLine, "watchdog: Access denied", onLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systemLog.clear();
        items.clearCalls();
        pauses.clear();
        defaults.remove(Watchdog::versionKey);
        items.setStatus(LoginItem::watchdog, Status::enabled);
        items.lingerAfterUnregister(LoginItem::watchdog, c.lingering);
        items.failUnregister(LoginItem::watchdog, c.unregisterError);

        watchdog.enableIfNeeded();
        runSpawned();

        EXPECT_EQ(pauses.size(), c.pauses);
        for (double seconds : pauses)
            EXPECT_EQ(seconds, 0.1);
        EXPECT_EQ(registrations(), (Strings{"unregister watchdog", "register watchdog"}));
        EXPECT_EQ(logged(), c.log);
        // Stored in the refused case too: the version follows the registration, which succeeded,
        // and not the failed unregistration before it.
        EXPECT_EQ(version(), Watchdog::definitionVersion);
    }
}

TEST(WatchdogThread, TheOwnThreadFinishesTheReplacementWhenTheWatchdogGoes) {
    MemoryDefaultsStore defaults;
    ManualClock clock;
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, SharedStore::applicationIdentifier()};
    MemoryLoginItems items;
    items.setStatus(LoginItem::watchdog, Status::enabled);
    // More lingering reads than the 40 polls allowed, so the replacement is still waiting when the
    // watchdog goes out of scope, unless its thread has run the full 4 seconds.
    items.lingerAfterUnregister(LoginItem::watchdog, 1000);
    {
        // Built without the two functions, so it uses its own thread and real waits. The store and
        // items are declared outside this scope because that thread works on them until the
        // destructor is done.
        Watchdog watchdog(items, store);
        watchdog.enableIfNeeded();
        // Going away cuts the remaining waits short; the registration still happens.
    }
    // Read straight after the scope with no other synchronisation, so the destructor must not
    // return before the background task has registered the item and stored the version.
    EXPECT_EQ(defaults.integer(Watchdog::versionKey), Watchdog::definitionVersion);
    EXPECT_EQ(items.calls().back(), "register watchdog");
}

}  // namespace watchdogtest
}  // namespace
}  // namespace kestrova::app
