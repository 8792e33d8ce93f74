// The shield panel on a real X server and window manager (run through
// tests/desktop/session.sh): it never takes the focus, floats above on every
// workspace, and goes away on time or at a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <memory>

#include "../DesktopSupport.h"
#include "app/enforcer/ui/ShieldPanel.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "ui/EmberFont.h"

namespace kestrova::app {
namespace {
namespace shieldpaneldesktoptest {

using namespace std::chrono_literals;
using test::Child;

// Drives a real ShieldPanel in this process and checks the result through a separate X connection,
// so the assertions see the server's state rather than Qt's. A global environment creates the one
// QApplication; each test then starts a helper window, gives it the focus and shows cards on the
// panel. Two kinds of time run side by side: the manual clock decides when a card is due to go,
// while the pump helpers spend real time letting Qt's events and timers run.
const std::string kWindow = KESTROVA_TEST_WINDOW;

// One application object on the session's X server for the whole program.
class X11Application : public ::testing::Environment {
public:
    void SetUp() override {
        // Without a usable display no application is created, and the fixture's SetUp() then skips
        // each test instead of failing.
        if (QApplication::instance() || !test::TestDisplay().usable())
            return;
        // Qt reads this when the application is constructed, so it must be set first.
        qputenv("QT_QPA_PLATFORM", "xcb");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        EmberFont::loadFonts();
    }
    void TearDown() override { application_.reset(); }

private:
    // QApplication keeps references to argc and argv, so they must outlive it; as members declared
    // before application_ they are destroyed after it.
    int argc_ = 1;
    char name_[24] = "kestrova_desktop_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, before the tests run; GoogleTest owns the environment
// and deletes it.
[[maybe_unused]] ::testing::Environment* const x11Application =
    ::testing::AddGlobalTestEnvironment(new X11Application);

ShieldCardContent card(std::string title, std::optional<double> grace = std::nullopt) {
    return ShieldCardContent{"Mail", std::move(title), "Opens tomorrow at 9:00\u202fAM.",
                             std::nullopt, HourglassState::blocked(), grace};
}

class ShieldPanelDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.usable() || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        other = std::make_unique<Child>(std::vector<std::string>{kWindow, "--class", "Other"});
        auto window = other->ready();
        ASSERT_TRUE(window) << "the helper never showed its window";
        otherWindow = *window;
        // The focus is requested only once the window manager has taken the window over. The tests
        // then rely on this window being active, as a panel that steals the focus shows up as a
        // change from otherWindow.
        ASSERT_TRUE(test::eventually([&] { return display.managed(otherWindow); }));
        ASSERT_TRUE(display.focus(otherWindow));
        ASSERT_TRUE(test::eventually([&] { return activeWindow() == otherWindow; }));
    }

    // Runs the panel's event loop until the condition holds, at most `limit`.
    static bool pumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = 3000ms) {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the time limit, so one that already holds returns true
        // without processing any events.
        while (!condition()) {
            if (timer.elapsed() > limit.count())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }
    static void pumpFor(std::chrono::milliseconds duration) {
        // The condition never holds, so this runs events for the whole duration; the false result
        // is expected and dropped.
        pumpUntil([] { return false; }, duration);
    }

    std::uint32_t activeWindow() {
        const auto windows = display.windows(display.root(), "_NET_ACTIVE_WINDOW");
        // 0 stands for no active window, which never equals the helper's window.
        return windows.empty() ? 0 : windows[0];
    }
    std::uint32_t inputFocus() { return display.inputFocus(); }
    std::vector<std::uint32_t> property(std::uint32_t window, const char* name, xcb_atom_t type) {
        std::vector<std::uint32_t> values;
        auto* reply = xcb_get_property_reply(
            display.connection(),
            xcb_get_property(display.connection(), 0, window, display.atom(name), type, 0, 64),
            nullptr);
        // A missing property comes back with format 0 and one of another type with no data, so
        // both give an empty list.
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The value length is in bytes: 8 bytes make 2 values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    bool has(const std::vector<std::uint32_t>& atoms, const char* name) {
        return std::find(atoms.begin(), atoms.end(), display.atom(name)) != atoms.end();
    }
    std::uint32_t panelWindow() {
        return panel.panelWindow() ? static_cast<std::uint32_t>(panel.panelWindow()->winId()) : 0;
    }
    bool mapped() {
        const std::uint32_t window = panelWindow();
        if (window == 0)
            return false;
        auto* reply = xcb_get_window_attributes_reply(
            display.connection(), xcb_get_window_attributes(display.connection(), window), nullptr);
        // Viewable means that the window and all its ancestors are mapped, which is stricter than
        // the window's own map request having been sent.
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    void click(QPoint at) {
        xcb_connection_t* c = display.connection();
        // XTEST makes the server produce input as if from a device, so the click passes through
        // normal window stacking. Detail 0 makes the motion absolute in root coordinates; the
        // button events then land wherever the pointer is.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display.root(),
                            std::int16_t(at.x()), std::int16_t(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    test::TestDisplay display;
    std::unique_ptr<Child> other;
    std::uint32_t otherWindow = 0;
    ManualClock clock{Date{1'000'000}, 5000};
    MemoryNotificationCenter notifications;
    // Declared last because it is constructed from clock and notifications, which must exist by
    // then and are destroyed after it.
    ShieldPanel panel{clock, notifications, nullptr, ShieldPanel::Surface::window};
};

TEST_F(ShieldPanelDesktop, FloatsAboveOnEveryWorkspaceWithoutTakingTheFocus) {
    panel.show(card("Mail quits", 45));
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    pumpFor(500ms);  // time for a window manager that would activate it
    EXPECT_EQ(activeWindow(), otherWindow);
    EXPECT_EQ(inputFocus(), otherWindow);
    EXPECT_FALSE(panel.panelWindow()->isActiveWindow());

    const auto states = property(panelWindow(), "_NET_WM_STATE", XCB_ATOM_ATOM);
    EXPECT_TRUE(has(states, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(has(states, "_NET_WM_STATE_STICKY"));
    EXPECT_TRUE(has(property(panelWindow(), "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
                    "_NET_WM_WINDOW_TYPE_NOTIFICATION"));
    // 0xFFFFFFFF is the EWMH value for a window shown on all desktops.
    EXPECT_EQ(property(panelWindow(), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL),
              std::vector<std::uint32_t>{0xFFFFFFFF});

    // A second card on the mapped panel keeps it so.
    panel.show(card("Chat quits", 45));
    pumpFor(300ms);
    EXPECT_EQ(activeWindow(), otherWindow);
    EXPECT_EQ(inputFocus(), otherWindow);
}

TEST_F(ShieldPanelDesktop, HidesOnTime) {
    panel.show(card("Mail quits", 2));
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    // The card is due at 2 + 1 = 3 s, so 2.95 leaves it 0.05 s short. The real time pumped next
    // gives the panel's timers a chance to hide it too early.
    clock.advance(2.95);
    pumpFor(1200ms);
    EXPECT_TRUE(mapped());
    clock.advance(0.05);  // 3 s: grace and one second
    EXPECT_TRUE(pumpUntil([&] { return !mapped(); }, 2000ms));
}

TEST_F(ShieldPanelDesktop, ASecondShowReplacesTheCardAndRestartsTheTimer) {
    panel.show(card("news.example is blocked"));
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    const std::uint32_t first = panelWindow();
    clock.advance(5);
    panel.show(card("video.example is blocked"));
    // The same window id shows that the second card reuses the native window instead of opening
    // another.
    EXPECT_EQ(panelWindow(), first);
    EXPECT_EQ(panel.card()->titleLabel()->text(), QStringLiteral("video.example is blocked"));
    // The clock stands at 5 + 2.5 = 7.5 s, but the second card is only 2.5 s old, so a timer left
    // over from the first card would hide it here.
    clock.advance(2.5);  // past the first card's 7 s
    pumpFor(1200ms);
    EXPECT_TRUE(mapped());
    // The second card is now 2.5 + 4.6 = 7.1 s old, just past its own 7 s.
    clock.advance(4.6);
    EXPECT_TRUE(pumpUntil([&] { return !mapped(); }, 2000ms));
}

TEST_F(ShieldPanelDesktop, TheCloseButtonHidesAtOnce) {
    panel.show(card("Mail quits", 45));
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    pumpFor(400ms);  // faded in and placed
    QAbstractButton* close = panel.card()->closeButton();
    // click() aims in root coordinates, so the button's centre is mapped to the screen, and only
    // after the panel has settled in its place.
    click(close->mapToGlobal(close->rect().center()));
    // The manual clock is not advanced in this test, so the time limit of 45 + 1 = 46 s cannot be
    // what hides the panel.
    EXPECT_TRUE(pumpUntil([&] { return !mapped(); }, 1000ms));
}

}  // namespace shieldpaneldesktoptest
}  // namespace
}  // namespace kestrova::app
