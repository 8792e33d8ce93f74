#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "../catalogue/HeldCatalogue.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/AppQuitter.h"
#include "core/BuildSettings.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryAppCatalogue.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova::app {
namespace {
namespace appquittertest {

using Request = MemoryWorkspace::Request;
using Kind = MemoryWorkspace::Request::Kind;

class RecordingShield final : public Shield {
public:
    void show(const ShieldCardContent& card) override { cards.push_back(card); }
    void hide() override {}
    std::vector<ShieldCardContent> cards;
};

constexpr double kUptime = 10000;  // the boot clock when the tests start
const std::string kEditor = "org.example.Editor";

class AppQuitterTest : public ::testing::Test {
protected:
    AppQuitterTest() {
        // Installed, as applications ruled in these tests are unless a test says otherwise.
        catalogue.setApplications({{kEditor, "Editor", "/usr/share/applications/org.example.Editor.desktop",
                                    "accessories-text-editor", {"editor"}},
                                   {"org.example.Viewer", "Viewer", "/usr/share/applications/org.example.Viewer.desktop",
                                    "", {"viewer"}},
                                   {"org.example.Held", "Held", "/usr/share/applications/org.example.Held.desktop",
                                    "", {"held"}}});
        // Read before the first pass, as the program's start reads it.
        info.refresh();
        info.settle();
        editor.id = Uuid::random();
        editor.kind = TargetKind::macApp(kEditor);
        editor.nickname = "My Editor";
        config.targets.push_back(editor);
        blocked.blockedApps.insert(kEditor);
        blocked.statuses.emplace(editor.id, TargetStatus::exhausted(std::nullopt));
    }

    // A process launched `age` seconds before the test's start.
    static RunningApplication app(const std::string& id, ProcessId pid, std::optional<double> age = 3600,
                                  bool regular = true, std::optional<std::string> name = std::nullopt) {
        RunningApplication running;
        running.bundleIdentifier = id;
        running.processIdentifier = pid;
        running.localizedName = std::move(name);
        if (age)
            running.launchUptime = kUptime - *age;
        running.regular = regular;
        return running;
    }

    // One pass, `after` seconds from the start, on both clocks.
    void pass(const Decision& decision, double after) {
        clock.setNow(start.adding(after));
        clock.setUptime(kUptime + after);
        quitter.enforceApps(decision, config, RuntimeState{}, start.adding(after));
    }

    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        for (const auto& line : systemLog.lines())
            lines.push_back(line.message);
        return lines;
    }

    const Date start{1'797'000'000};
    MemoryWorkspace workspace;
    MemoryDefaultsStore defaults;
    ManualClock clock{start, kUptime};
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, SharedStore::applicationIdentifier()};
    RecordingShield shield;
    ShieldGate gate;
    MemoryAppCatalogue catalogue;
    AppInfo info{catalogue};
    AppQuitter quitter{workspace, store, clock, shield, gate, info};
    Target editor;
    Config config;
    Decision blocked;
};

TEST_F(AppQuitterTest, AskedWithACardThenTerminatedThenKilledEveryPass) {
    workspace.setRunning({app(kEditor, 10)});
    pass(blocked, 0);
    EXPECT_EQ(workspace.requests(), (std::vector<Request>{{Kind::quit, 10}}));
    EXPECT_EQ(logged(), (std::vector<std::string>{"asked My Editor to quit: Used up for today"}));
    ASSERT_EQ(shield.cards.size(), 1U);
    EXPECT_EQ(shield.cards[0].name, "My Editor");
    EXPECT_FALSE(shield.cards[0].title.empty());
    EXPECT_EQ(shield.cards[0].icon, "accessories-text-editor");
    EXPECT_EQ(shield.cards[0].grace, 45);

    for (double after : {1.0, 20.0, 44.9})
        pass(blocked, after);
    EXPECT_EQ(workspace.requests().size(), 1U) << "left alone until its deadline";
    pass(blocked, 45);
    pass(blocked, 46);
    // The kill was refused: it is sent again in the next pass.
    workspace.setRunning({app(kEditor, 10)});
    pass(blocked, 47);
    EXPECT_EQ(workspace.requests(), (std::vector<Request>{{Kind::quit, 10}, {Kind::terminate, 10},
                                                          {Kind::force, 10}, {Kind::force, 10}}));
    EXPECT_EQ(logged(), (std::vector<std::string>{"asked My Editor to quit: Used up for today",
                                                  "force quit My Editor"}));
    EXPECT_EQ(shield.cards.size(), 1U);
    EXPECT_TRUE(workspace.runningApplications().empty());
}

TEST_F(AppQuitterTest, GraceCountsFromTheBootClock) {
    struct Case {
        std::optional<double> age;
        double grace;
    };
    for (const Case& c : {Case{59, 2}, Case{60, 45}, Case{std::nullopt, 2}}) {
        SCOPED_TRACE(c.age.value_or(-1));
        AppQuitter fresh{workspace, store, clock, shield, gate, info};
        ShieldGate freshGate;
        workspace.setRunning({app(kEditor, 10, c.age)});
        // The wall clock was moved an hour back: no grace may depend on it.
        clock.setNow(start.adding(-3600));
        fresh.enforceApps(blocked, config, RuntimeState{}, start);
        EXPECT_EQ(fresh.grace().deadlines().begin()->second, start.adding(c.grace));
    }
}

TEST_F(AppQuitterTest, ProcessesOfOneApplicationShareOneCard) {
    // A helper the application started a moment ago, listed first.
    workspace.setRunning({app(kEditor, 11, 5), app(kEditor, 10)});
    pass(blocked, 0);
    EXPECT_EQ(workspace.requests(), (std::vector<Request>{{Kind::quit, 11}, {Kind::quit, 10}}));
    EXPECT_EQ(logged().size(), 1U) << "one application, one line";
    EXPECT_EQ(shield.cards.size(), 1U);
    EXPECT_EQ(shield.cards[0].grace, 45) << "the application's age, not the helper's";
    EXPECT_EQ(quitter.grace().deadlines().size(), 2U);
    pass(blocked, 2);
    EXPECT_EQ(workspace.requests().size(), 2U) << "no helper ended before the application's grace";
    pass(blocked, 45);
    EXPECT_EQ(workspace.requests().size(), 4U);
    // A young application has the short grace for all its processes.
    // (Launched 95 and 97 s after the test's start: 5 and 3 s before the pass.)
    workspace.setRunning({app("org.example.Fresh", 20, -95), app("org.example.Fresh", 21, -97)});
    blocked.blockedApps.insert("org.example.Fresh");
    pass(blocked, 100);
    pass(blocked, 102);
    EXPECT_EQ(workspace.requests().back(), (Request{Kind::terminate, 21}));
}

TEST_F(AppQuitterTest, CardAgainOnlyAfterMoreThanEightSeconds) {
    // The refused-connection shield showed this target's card 5 s before.
    ASSERT_TRUE(gate.admit(editor.id, start.adding(-5)));
    struct Step {
        ProcessId pid;
        double after;
        bool card;
    };
    // Each process is new (the one before ended), so each is asked.
    for (const Step& step : {Step{10, 0, false}, Step{11, 3, false}, Step{12, 3.5, true},
                             Step{13, 11.5, false}, Step{14, 11.6, true}}) {
        SCOPED_TRACE(step.pid);
        const auto before = shield.cards.size();
        workspace.setRunning({app(kEditor, step.pid)});
        pass(blocked, step.after);
        EXPECT_EQ(workspace.requests().back(), (Request{Kind::quit, step.pid}));
        EXPECT_EQ(shield.cards.size() - before, step.card ? 1U : 0U);
    }
}

TEST_F(AppQuitterTest, OwnApplicationAndProtectedProcessesAreNeverTouched) {
    const std::string own(BuildSettings::bundleIdentifier());
    blocked.blockedApps.insert(own);
    workspace.setRunning({app(own, 10), app(kEditor, 11)});
    workspace.setProtected({11});
    for (double after : {0.0, 50.0, 100.0})
        pass(blocked, after);
    EXPECT_TRUE(workspace.requests().empty());
    EXPECT_TRUE(logged().empty());
    EXPECT_TRUE(shield.cards.empty());
}

TEST_F(AppQuitterTest, AnAnchorHoldingEverythingQuitsOnlyRegularApplications) {
    Decision anchor;
    anchor.shieldsEverything = true;
    anchor.allowedApps.insert("org.example.Allowed");
    anchor.blockedApps.insert("org.example.Daemon");  // blocked outright: no test applies
    anchor.blockedApps.insert("org.gnome.Nautilus");
    struct Case {
        RunningApplication app;
        std::optional<std::string> logged;
    };
    const std::vector<Case> cases{
        {app("org.example.Helper", 10, 3600, false), std::nullopt},
        {app("org.example.Allowed", 11), std::nullopt},
        {app("org.gnome.Settings", 12), std::nullopt},  // the desktop's own
        {app("org.example.Paint", 13, 3600, true, "Paint"), "asked Paint to quit: in the anchor"},
        {app("org.example.Nameless", 14), "asked org.example.Nameless to quit: in the anchor"},
        {app("org.example.Daemon", 15, 3600, false), "asked org.example.Daemon to quit: in the anchor"},
        {app("org.gnome.Nautilus", 16), "asked org.gnome.Nautilus to quit: in the anchor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.app.bundleIdentifier);
        MemoryWorkspace desktop;
        MemorySystemLog lines;
        SharedStore log{defaults, clock, lines, SharedStore::applicationIdentifier()};
        AppQuitter fresh{desktop, log, clock, shield, gate, info};
        desktop.setRunning({c.app});
        fresh.enforceApps(anchor, config, RuntimeState{}, start);
        EXPECT_EQ(desktop.requests().size(), c.logged ? 1U : 0U);
        EXPECT_EQ(lines.lines().empty(), !c.logged);
        if (c.logged && !lines.lines().empty()) {
            EXPECT_EQ(lines.lines()[0].message, *c.logged);
        }
    }
    EXPECT_TRUE(shield.cards.empty()) << "no target, no card";
}

TEST_F(AppQuitterTest, AnApplicationHeldOnlyAsAFurtherKindHasNoTarget) {
    const std::string viewer = "org.example.Viewer";
    config.targets[0].also = std::vector<TargetKind>{TargetKind::macApp(viewer)};
    blocked.blockedApps.insert(viewer);
    workspace.setRunning({app(viewer, 10, 3600, true, "Viewer")});
    pass(blocked, 0);
    EXPECT_EQ(logged(), (std::vector<std::string>{"asked Viewer to quit: in the anchor"}));
    EXPECT_TRUE(shield.cards.empty());
}

// A process that stopped being blocked and is blocked again later is asked again,
// with a new grace and card, rather than killed on its old deadline.
TEST_F(AppQuitterTest, BlockedAgainStartsANewRequest) {
    workspace.setRunning({app(kEditor, 10)});
    pass(blocked, 0);
    pass(blocked, 45);  // terminated; it ignores that
    pass(Decision{}, 50);  // its window opened
    pass(blocked, 3600);
    EXPECT_EQ(workspace.requests(),
              (std::vector<Request>{{Kind::quit, 10}, {Kind::terminate, 10}, {Kind::quit, 10}}));
    EXPECT_EQ(shield.cards.size(), 2U);
    EXPECT_EQ(shield.cards[1].grace, 45);
    EXPECT_EQ(logged().back(), "asked My Editor to quit: Used up for today");
    pass(blocked, 3645);
    EXPECT_EQ(workspace.requests().back(), (Request{Kind::terminate, 10}));
    EXPECT_EQ(logged().back(), "force quit My Editor") << "a new first force";
}

TEST_F(AppQuitterTest, ARelaunchedApplicationIsAskedAgain) {
    workspace.setRunning({app(kEditor, 10)});
    pass(blocked, 0);
    // Its pid now names a later process of the same application.
    workspace.setRunning({app(kEditor, 10, 1)});
    pass(blocked, 20);
    EXPECT_EQ(workspace.requests(), (std::vector<Request>{{Kind::quit, 10}, {Kind::quit, 10}}));
    EXPECT_EQ(shield.cards.size(), 2U);
    EXPECT_EQ(shield.cards[1].grace, 2);
}

// A browser or an Electron application runs dozens of processes: the request, the
// line and the force go to the application, its processes together.
TEST_F(AppQuitterTest, AnApplicationIsAskedLoggedAndForcedOnceWhateverItsProcesses) {
    struct Case {
        const char* name;
        std::vector<ProcessId> first;  // running when it is asked
        std::vector<ProcessId> later;  // running from 10 s on
    };
    const std::vector<Case> cases{
        {"one process", {10}, {10}},
        {"a window and two helpers", {10, 11, 12}, {10, 11, 12}},
        {"a helper started after the request", {10, 11}, {10, 11, 13}},
        {"a helper that ended", {10, 11, 12}, {10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWorkspace desktop;
        MemorySystemLog lines;
        MemoryDefaultsStore suite;
        SharedStore log{suite, clock, lines, SharedStore::applicationIdentifier()};
        ShieldGate freshGate;
        AppQuitter fresh{desktop, log, clock, shield, freshGate, info};
        const auto running = [&](const std::vector<ProcessId>& pids) {
            std::vector<RunningApplication> apps;
            for (ProcessId pid : pids)
                apps.push_back(app(kEditor, pid));
            desktop.setRunning(apps);
        };
        running(c.first);
        fresh.enforceApps(blocked, config, RuntimeState{}, start);
        running(c.later);
        for (double after : {10.0, 45.0, 46.0, 47.0}) {
            fresh.enforceApps(blocked, config, RuntimeState{}, start.adding(after));
            running(c.later);  // they ignore every request but the last
        }
        std::vector<Request> expected;
        for (ProcessId pid : c.first)
            expected.push_back({Kind::quit, pid});
        for (ProcessId pid : c.later)
            expected.push_back({Kind::terminate, pid});
        for (int pass = 0; pass < 2; ++pass) {
            for (ProcessId pid : c.later)
                expected.push_back({Kind::force, pid});
        }
        EXPECT_EQ(desktop.requests(), expected);
        std::vector<std::string> messages;
        for (const auto& line : lines.lines())
            messages.push_back(line.message);
        EXPECT_EQ(messages, (std::vector<std::string>{"asked My Editor to quit: Used up for today",
                                                      "force quit My Editor"}));
    }
}

// Killing Kestrova buys nothing: the one started in its place forces on the deadline
// the first one set, without asking again.
TEST_F(AppQuitterTest, ARestartedQuitterResumesTheDeadlines) {
    workspace.setRunning({app(kEditor, 10), app("org.example.Other", 20)});
    blocked.blockedApps.insert("org.example.Other");
    pass(blocked, 0);
    pass(blocked, 45);  // both terminated; they ignore it
    workspace.setRunning({app(kEditor, 10)});
    blocked.blockedApps.erase("org.example.Other");
    ASSERT_EQ(logged().size(), 4U);

    workspace.setRunning({app(kEditor, 10), app(kEditor, 11)});
    AppQuitter restarted{workspace, store, clock, shield, gate, info};
    workspace.setRunning({app(kEditor, 10), app(kEditor, 11)});
    clock.setUptime(kUptime + 50);
    restarted.enforceApps(blocked, config, RuntimeState{}, start.adding(50));
    EXPECT_EQ(workspace.requests().back(), (Request{Kind::terminate, 11})) << "the new helper's first";
    EXPECT_EQ(workspace.requests()[workspace.requests().size() - 2], (Request{Kind::force, 10}));
    EXPECT_EQ(logged().size(), 4U) << "no second request, no second force line";
    EXPECT_EQ(shield.cards.size(), 1U);

    // A process with the pid but not the start time is another one: asked afresh.
    workspace.setRunning({app(kEditor, 10, 30)});
    AppQuitter again{workspace, store, clock, shield, gate, info};
    again.enforceApps(blocked, config, RuntimeState{}, start.adding(60));
    EXPECT_EQ(workspace.requests().back(), (Request{Kind::quit, 10}));
}

TEST_F(AppQuitterTest, StoredDeadlinesThatCannotBeReadAreNone) {
    for (const std::string text : {"", "{}", "[{\"pid\": \"x\", \"deadline\": 1}]", "[1]"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QuitGrace::decode(Bytes(text.begin(), text.end())), QuitGrace{});
    }
    QuitGrace grace;
    grace.ask({{7, 1.5}, {8, std::nullopt}}, std::nullopt, Date{100});
    grace.force({7, 1.5});
    EXPECT_EQ(QuitGrace::decode(grace.encode()), grace);
}

// The workspace learns which applications' executables to know by content, and each
// recognition reaches the activity log.
TEST_F(AppQuitterTest, RuledApplicationsAndRecognitionsByContent) {
    config.targets[0].also = std::vector<TargetKind>{TargetKind::macApp("org.example.Viewer"),
                                                     TargetKind::host("example.com")};
    config.anchor.kinds.push_back(TargetKind::macApp("org.example.Held"));
    workspace.recognise({kEditor, 10, "/home/someone/notes"});
    workspace.setRunning({app(kEditor, 10)});
    pass(blocked, 0);
    EXPECT_EQ(workspace.ruled(),
              (std::set<std::string>{kEditor, "org.example.Viewer", "org.example.Held"}));
    EXPECT_EQ(logged().front(), "recognised My Editor by its content: /home/someone/notes");
}

// A rule over an application no desktop entry names (a data folder the start could not
// see, or one removed since) blocks nothing that could be found: the log says so, once,
// rather than count it blocked in silence.
TEST_F(AppQuitterTest, ARuleWhoseApplicationCannotBeFoundIsSaid) {
    config.targets[0].also = std::vector<TargetKind>{TargetKind::macApp("org.example.Gone")};
    pass(blocked, 0);
    pass(blocked, 1);
    const auto lines = logged();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "cannot find the application org.example.Gone of a rule: no desktop entry "
                         "names it, so nothing tells its processes"),
              1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find(kEditor) != std::string::npos; }),
              0);
}

// The pass never waits for the catalogue's read, which may never end (an entry on a mount
// that never answers): it blocks all the same, and says a rule's application cannot be
// found only at the first pass after the read has landed.
TEST_F(AppQuitterTest, APassNeverWaitsForTheCataloguesRead) {
    testing::HeldCatalogue held;
    held.inner.setApplications({{kEditor, "Editor", "/usr/share/applications/org.example.Editor.desktop",
                                 "accessories-text-editor", {"editor"}}});
    AppInfo heldInfo(held);
    heldInfo.refresh();
    held.reading.get_future().wait();
    AppQuitter unread{workspace, store, clock, shield, gate, heldInfo};
    config.targets[0].also = std::vector<TargetKind>{TargetKind::macApp("org.example.Gone")};
    workspace.setRunning({app(kEditor, 10)});
    auto first = std::async(std::launch::async,
                            [&] { unread.enforceApps(blocked, config, RuntimeState{}, start); });
    const bool passed = first.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!passed)
        held.released.set_value();  // lets the held pass end, and the test with it
    first.wait();
    ASSERT_TRUE(passed) << "the pass waited for the catalogue's read";
    EXPECT_EQ(workspace.requests(), (std::vector<Request>{{Kind::quit, 10}}));
    const std::string gone =
        "cannot find the application org.example.Gone of a rule: no desktop entry names it, so nothing tells "
        "its processes";
    EXPECT_EQ(std::ranges::count(logged(), gone), 0) << "said before anything was read";

    held.released.set_value();
    heldInfo.settle();
    clock.setNow(start.adding(1));
    clock.setUptime(kUptime + 1);
    unread.enforceApps(blocked, config, RuntimeState{}, start.adding(1));
    EXPECT_EQ(std::ranges::count(logged(), gone), 1) << ::testing::PrintToString(logged());
    EXPECT_EQ(std::ranges::count_if(logged(), [](const std::string& line) {
                  return line.starts_with("cannot find the application " + kEditor);
              }),
              0);
}

}  // namespace appquittertest
}  // namespace
}  // namespace kestrova::app
