// The status widget program on a real X server and window manager (run through
// tests/desktop/session.sh): it shows below other windows on every workspace, moves
// to the next entry at the timeline's moment, follows a change the application saved
// within a second, keeps its place, and stays small at rest.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "../DesktopSupport.h"
#include "core/BuildSettings.h"
#include "foundation/Date.h"
#include "core/store/SharedStore.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/linux/StoreWidgetCenter.h"
#include "widget/WidgetPlacement.h"

namespace kestrova {
namespace {
namespace widgetdesktoptest {

using namespace std::chrono_literals;
using test::Child;

// Handed in by the build as a macro; both tests start it through Child.
const std::string kWidget = KESTROVA_WIDGET_PROGRAM;

// Seconds since the Unix epoch, the scale on which the `until` values are built, so the two can be
// compared directly.
double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Nothing managed, with the Anchor holding everything until `until`.
std::string anchoredUntil(double until) {
    // The literal is split so that `until` can be written into it. Callers pass whole seconds, so
    // the text form has no fraction to lose.
    return R"({"config": {"targets": [], "loosenDelayHours": 24, "anchor": {
        "scope": "everythingExcept", "kinds": [], "isAnchored": true,
        "anchoredAt": "2026-01-01T00:00:00Z", "until": ")" +
           Iso8601::format(Date{until}) +
           R"(", "schedules": [], "sequence": 0, "tags": []}}, "pending": [], "runtime": {}})";
}

// Chess, open all day within a two-hour budget.
const std::string chessAllDay = R"({"config": {"targets": [{
    "id": "00000000-0000-4000-8000-000000000001", "kind": {"macApp": {"bundleID": "chess"}},
    "nickname": "Chess", "rule": {"windows": [], "dailyBudgetMinutes": 120},
    "addedAt": "2026-01-01T00:00:00Z"}], "loosenDelayHours": 24}, "pending": [], "runtime": {}})";

// The test plays the application: it writes to a SQLite store in a temporary home while the widget
// runs as a separate process on the same home. What the widget does is then read back from the X
// server, or from the store.
class WidgetDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (!display.usable())
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/kestrova-widget-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        // The widget is told just the directory, so the file name has to be the one it looks for
        // there.
        database = home / (std::string(BuildSettings::applicationGroup()) + ".sqlite");
        appStore = std::make_unique<SqliteDefaultsStore>(database);
        ASSERT_TRUE(appStore->isOpen());
        appCenter = std::make_unique<StoreWidgetCenter>(*appStore);
    }
    // Runs after a skipped or failed SetUp too, when the pointers may be null and `home` empty.
    // The widget goes first, then the center, which was built on the store, then the store, and
    // last the files.
    void TearDown() override {
        widget.reset();
        appCenter.reset();
        appStore.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // As the application saves: the document, then a reload request.
    void save(const std::string& document, bool ask = true) {
        // The document is stored before the request goes out, so a widget woken by the request
        // finds the new state.
        ASSERT_TRUE(appStore->set(SharedStore::stateKey, Bytes(document.begin(), document.end())));
        // Tests pass false for a document saved before the widget starts, when there is nothing
        // yet to reload.
        if (ask)
            appCenter->reloadAllTimelines();
    }

    // The caller owns the process. Qt is held to its xcb platform because the tests find and read
    // the window through X11.
    std::unique_ptr<Child> start() {
        return std::make_unique<Child>(
            std::vector<std::string>{kWidget},
            std::vector<std::pair<std::string, std::string>>{{"KESTROVA_HOME", home.string()},
                                                             {"QT_QPA_PLATFORM", "xcb"}});
    }

    // Finds the window through the list the window manager keeps on the root. Until the manager
    // lists it there is no result, so callers poll.
    std::optional<std::uint32_t> windowOf(pid_t pid) {
        for (const std::uint32_t client : display.windows(display.root(), "_NET_CLIENT_LIST")) {
            const auto owner = cardinals(client, "_NET_WM_PID");
            if (!owner.empty() && pid_t(owner.front()) == pid)
                return client;
        }
        return std::nullopt;
    }

    // Accepts a property of whatever type, so it reads atom lists such as _NET_WM_STATE as well as
    // numbers. A missing property, or one not made of 32-bit items, gives an empty list.
    std::vector<std::uint32_t> cardinals(std::uint32_t window, const char* property) {
        std::vector<std::uint32_t> values;
        auto* reply = xcb_get_property_reply(
            display.connection(),
            xcb_get_property(display.connection(), 0, window, display.atom(property),
                             XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        if (reply && reply->format == 32) {
            auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes: three atoms come as 12 bytes and give 3 values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        // The caller owns an xcb reply and must free it; freeing null does nothing.
        std::free(reply);
        return values;
    }

    // The tests read what the widget shows from its window title. The limit of 1024 counts 32-bit
    // units, which is 4096 bytes of UTF-8.
    std::string title(std::uint32_t window) {
        auto* reply = xcb_get_property_reply(
            display.connection(),
            xcb_get_property(display.connection(), 0, window, display.atom("_NET_WM_NAME"),
                             display.atom("UTF8_STRING"), 0, 1024),
            nullptr);
        std::string text;
        if (reply)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }

    bool titleHas(std::uint32_t window, const std::string& part) {
        return title(window).find(part) != std::string::npos;
    }

    // Translates the window's own origin to root coordinates, which holds even if the window
    // manager has put the window inside a frame. Without a reply it gives -1, -1.
    std::pair<int, int> position(std::uint32_t window) {
        auto* reply = xcb_translate_coordinates_reply(
            display.connection(),
            xcb_translate_coordinates(display.connection(), window, display.root(), 0, 0), nullptr);
        std::pair<int, int> at{reply ? reply->dst_x : -1, reply ? reply->dst_y : -1};
        std::free(reply);
        return at;
    }

    // Drags through the XTEST extension, so the server delivers the events like real input. The
    // pauses let the widget see separate movements instead of one jump.
    void drag(std::pair<int, int> from, std::pair<int, int> to) {
        xcb_connection_t* c = display.connection();
        auto moveTo = [&](int x, int y) {
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display.root(),
                                std::int16_t(x), std::int16_t(y), 0);
            xcb_flush(c);
            std::this_thread::sleep_for(50ms);
        };
        moveTo(from.first, from.second);
        // A button event carries no position of its own, so the pointer must already be over the
        // window.
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        std::this_thread::sleep_for(50ms);
        // Multiplying before dividing makes the fifth step land exactly on the target: from 40 to
        // 300 the steps are 92, 144, 196, 248 and 300.
        for (int step = 1; step <= 5; ++step)
            moveTo(from.first + (to.first - from.first) * step / 5,
                   from.second + (to.second - from.second) * step / 5);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    static long residentKilobytes(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            // The line reads like "VmRSS:   23456 kB"; stol skips the blanks after the label and
            // stops at the unit.
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        }
        return -1;
    }

    test::TestDisplay display;
    std::filesystem::path home;
    std::filesystem::path database;
    std::unique_ptr<SqliteDefaultsStore> appStore;
    std::unique_ptr<StoreWidgetCenter> appCenter;
    std::unique_ptr<Child> widget;
};

// One widget process goes through three documents in turn, and each stage starts from the title
// the stage before it left.
TEST_F(WidgetDesktop, ShowsBelowOnEveryWorkspaceAndFollowsTheTimelineAndTheStore) {
    // Far enough ahead that a slow start still finds the Anchor down.
    save(anchoredUntil(std::floor(wallNow()) + 3600), false);
    widget = start();
    std::optional<std::uint32_t> window;
    // The predicate also stores the window it found, which the rest of the test uses.
    ASSERT_TRUE(test::eventually([&] { return (window = windowOf(widget->pid())).has_value(); },
                                 10000ms))
        << "the widget never showed a window";

    // Below normal windows, on every workspace, out of the task bar.
    ASSERT_TRUE(test::eventually([&] {
        // Read again on each try, because the window manager may set the states some time after
        // the window is listed.
        const auto states = cardinals(*window, "_NET_WM_STATE");
        auto has = [&](const char* name) {
            return std::find(states.begin(), states.end(), display.atom(name)) != states.end();
        };
        return has("_NET_WM_STATE_BELOW") && has("_NET_WM_STATE_STICKY") &&
               has("_NET_WM_STATE_SKIP_TASKBAR");
    }));
    // 0xFFFFFFFF is the window manager standard's value for all desktops.
    EXPECT_EQ(cardinals(*window, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});

    // The Anchor holds everything until `until`; the next entry comes a second after, from
    // the timeline alone.
    ASSERT_TRUE(test::eventually([&] { return titleHas(*window, "All blocked"); }, 30s));
    // This lies 5 to 6 seconds ahead, time for the widget to take up the new document first. Saved
    // at 100.7, `until` is 106 and the next entry is due at 107, so a change seen from 106.95 to
    // 107.8 is accepted.
    const double until = std::floor(wallNow()) + 6;
    save(anchoredUntil(until));
    ASSERT_TRUE(test::eventually([&] { return titleHas(*window, "Nothing managed"); }, 15s))
        << title(*window);
    const double changedAt = wallNow();
    EXPECT_GE(changedAt, until + 1 - 0.05);
    EXPECT_LE(changedAt, until + 1 + 0.8);

    // A change the application saved and announced shows within a second.
    save(chessAllDay);
    // The steady clock is used because a wall clock adjustment would distort the span. Polling
    // goes on for 3 seconds, so a slow update still fails on the measured time below.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::eventually([&] { return titleHas(*window, "Open all day · Chess"); }, 3000ms))
        << title(*window);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1000ms);

    // At rest: nothing open that counts down, nothing to redraw.
    std::this_thread::sleep_for(2s);
    const long kilobytes = residentKilobytes(widget->pid());
    std::cout << "kestrova-widget resident memory at rest: " << kilobytes << " kB" << std::endl;
    RecordProperty("resident_kB", std::to_string(kilobytes));
#ifndef KESTROVA_WIDGET_SANITIZED
    // The limit is 40 MiB. With KESTROVA_WIDGET_SANITIZED defined the figure is recorded but not
    // checked, since sanitizers add memory of their own.
    EXPECT_LT(kilobytes, 40 * 1024);
#endif
}

TEST_F(WidgetDesktop, KeepsItsPlaceAndRunsOnce) {
    save(chessAllDay, false);
    widget = start();
    std::optional<std::uint32_t> window;
    ASSERT_TRUE(test::eventually([&] { return (window = windowOf(widget->pid())).has_value(); },
                                 10000ms));
    ASSERT_TRUE(test::eventually([&] { return titleHas(*window, "Chess"); }));

    // A second start leaves the first widget alone.
    Child second({kWidget}, {{"KESTROVA_HOME", home.string()}, {"QT_QPA_PLATFORM", "xcb"}});
    const auto ended = second.ended(10000ms);
    ASSERT_TRUE(ended);
    // The exit code means something only after a normal exit, so that is checked first.
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
    EXPECT_TRUE(widget->running());

    const auto before = position(*window);
    // The window is gripped 40 pixels in from its corner and the pointer let go at 300, 400, so
    // the corner should end at 260, 360.
    drag({before.first + 40, before.second + 40}, {300, 400});
    ASSERT_TRUE(test::eventually([&] {
        return widget::WidgetPlacement::read(*appStore).position.has_value();
    })) << "the dragged place was not kept";
    const auto placed = *widget::WidgetPlacement::read(*appStore).position;
    EXPECT_NEAR(placed.x, 260, 8);
    EXPECT_NEAR(placed.y, 360, 8);

    // The first process has to be gone before the next start, or the new one would leave at once
    // as `second` did.
    widget.reset();
    widget = start();
    ASSERT_TRUE(test::eventually([&] { return (window = windowOf(widget->pid())).has_value(); },
                                 10000ms));
    // Compared with the stored place, not the drop point, and polled because the window may be
    // moved after it first appears.
    ASSERT_TRUE(test::eventually([&] {
        const auto at = position(*window);
        return std::abs(at.first - placed.x) <= 2 && std::abs(at.second - placed.y) <= 2;
    })) << position(*window).first << "," << position(*window).second;
}

}  // namespace widgetdesktoptest
}  // namespace
}  // namespace kestrova
