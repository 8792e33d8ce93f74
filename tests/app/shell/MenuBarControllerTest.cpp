/*
 * Checks the text and pictures a tray menu shows, against a fixed Monday morning in New York so
 * that day letters and totals are predictable. The week helper supplies calendar, clock and
 * recorded minutes; TrayLines turns these into bars, letters and a total, and MenuBarController
 * paints them or decides whether to read them again. The refresh test drives the clock second by
 * second and compares the controller with a fresh reading at each step. Image tests sample pixels
 * or compare whole pictures instead of relying on stored files.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "app/shell/MenuBarController.h"
#include "platform/memory/ManualClock.h"

namespace kestrova::app {
namespace {
namespace menubarcontrollertest {

TEST(TrayLines, LevelsRoundToFortieths) {
    // Rounding goes to the nearest 1/40: 0.52 × 40 = 20.8 becomes 21, so 0.525, while 0.51 × 40 =
    // 20.4 becomes 20, so 0.5. The last case sits halfway (0.0125 × 40 = 0.5) and must go up to
    // one whole step.
    const std::pair<double, double> cases[] = {{0.52, 0.525}, {0.53, 0.525}, {0.51, 0.5},
                                               {0.0, 0.0},    {1.0, 1.0},    {0.0125, 0.025}};
    for (const auto& [level, rounded] : cases) {
        SCOPED_TRACE(level);
        EXPECT_DOUBLE_EQ(TrayLines::rounded(level), rounded);
    }
}

// Monday 14 December 2026, 10:00 in New York.
struct Week {
    Calendar calendar{"America/New_York", "en_US"};
    Date now = *calendar.date({2026, 12, 14, 10, 0, 0, 0});
    ManualClock clock{now, 5000, "America/New_York", "en_US"};

    // Minutes are filed under the day key counted back from the fixed Monday, so 1 means Sunday
    // the 13th. The value is assigned, not added: a second call for the same day replaces the
    // first.
    void shield(SharedState& state, int daysBack, std::int64_t minutes) const {
        state.runtime.days[calendar.dayKey(calendar.addingDays(-daysBack, now))]
            .targets["x"]
            .shieldedMinutes = minutes;
    }
};

TEST(TrayLines, TheWeekShowsOnlyOnceSomethingWasHeldShut) {
    const Week week;
    SharedState state;
    EXPECT_TRUE(TrayLines::of(state, week.clock, week.calendar, UsageHistory{}).bars.empty());

    week.shield(state, 1, 40);
    const auto lines = TrayLines::of(state, week.clock, week.calendar, UsageHistory{});
    ASSERT_EQ(lines.bars.size(), 7u);
    // Seven days ending today, oldest first: Tuesday the 8th to Monday the 14th. Yesterday is
    // therefore index 5 and today index 6.
    EXPECT_EQ(lines.letters, (std::vector<std::string>{"T", "W", "T", "F", "S", "S", "M"}));
    EXPECT_TRUE(lines.bars[6].isToday);
    EXPECT_EQ(lines.bars[6].shieldedMinutes, 0);
    EXPECT_EQ(lines.bars[5].shieldedMinutes, 40);
    EXPECT_EQ(lines.trendTotal, "40 min in seven days");
}

TEST(TrayLines, TheTotalLine) {
    const auto bars = [](std::int64_t minutes) {
        return std::vector<Record::DayBar>{{"d", 2, minutes, 1, true}};
    };
    // The second argument is minutes used, and zero leaves that part out. 150 splits into 2 h 30
    // min, whereas an exact 60 reads as "1 hour".
    EXPECT_EQ(TrayLines::totalLine(bars(150), 0), "2 h 30 min in seven days");
    EXPECT_EQ(TrayLines::totalLine(bars(60), 45), "1 hour in seven days · 45 min used");
    EXPECT_EQ(TrayLines::totalLine(bars(0), 5), "Nothing held shut · 5 min used");
}

TEST(MenuBarController, TheChartDrawsOnlyTheDaysThatHeldSomething) {
    const Week week;
    SharedState state;
    week.shield(state, 1, 40);
    const auto lines = TrayLines::of(state, week.clock, week.calendar, UsageHistory{});
    const QImage chart = MenuBarController::trend(lines, true).toImage();
    // The image is measured in device pixels, so dividing by its ratio gives the logical size on
    // any display scale.
    ASSERT_EQ(chart.size() / chart.devicePixelRatio(), QSize(210, 52));
    // Yesterday's column (the sixth) is filled with colour at its foot; the day before is
    // only the faint track.
    const auto foot = [&](int column) {
        // Columns are 22 logical units apart. For column 5, x is 14 + 110 + 6 = 130 and y is 34.5,
        // just above the foot at 36; both are scaled to device pixels before sampling.
        const double x = 14 + column * 22 + 6;
        return chart.pixelColor(QPoint(int(x * chart.devicePixelRatio()),
                                       int((6 + 30 - 1.5) * chart.devicePixelRatio())));
    };
    EXPECT_GT(foot(5).alpha(), 200);
    EXPECT_LT(foot(4).alpha(), 60);
}

TEST(MenuBarController, WithoutATrayItSaysSoOnceAndLeavesTheWindowToTheCaller) {
    ASSERT_NE(QApplication::instance(), nullptr);  // offscreen: no StatusNotifierWatcher
    std::vector<std::string> logged;
    MenuBarController tray([] { return TrayLines{}; },
                           [&](std::string_view line) { logged.emplace_back(line); }, [] {});
    EXPECT_FALSE(tray.install());
    EXPECT_FALSE(tray.install());
    // One entry after two failed installs shows that the second attempt adds no line.
    EXPECT_EQ(logged, std::vector<std::string>{"tray unavailable"});
    EXPECT_EQ(tray.icon(), nullptr);
}

// Each second the refresh reads the lines only when what the icon shows can have changed:
// a window's sand stepping, its grain, its opening and closing, a saved change. What it
// shows is at every step what a fresh reading shows.
TEST(MenuBarController, TheIconIsReadAgainOnlyWhenWhatItShowsChanges) {
    Week week;
    SharedState state;
    Target browser;
    browser.id = Uuid::random();
    browser.kind = TargetKind::macApp("org.mozilla.firefox");
    // The window is given in minutes after midnight: 610 is 10:10 and 640 is 10:40.
    browser.rule = Rule{{{610, 640, Weekdays::everyDay}}, 1440, std::nullopt};
    state.config.targets = {browser};
    const auto fresh = [&] { return TrayLines::glance(state, week.clock, week.calendar); };
    MenuBarController tray([] { return TrayLines{}; }, [](std::string_view) {}, [] {});
    // The first callback makes a new reading, the second tells whether the shown one still stands.
    // Both refer to the local state and clock, which are declared before the tray and so outlive
    // it.
    tray.setGlance(fresh, [&](const TrayLines& shown) { return shown.holds(state, week.clock); });

    tray.refresh();
    std::optional<TrayLines> before = fresh();
    int changes = 0;
    // 10:00 to 10:45: the grain starts at 10:00, the window runs 10:10 to 10:40.
    for (int second = 1; second <= 45 * 60; ++second) {
        week.clock.advance(1);
        if (second == 20 * 60) {
            // Second 1200 is 10:20, inside the window. The clock has moved on but week.now has
            // not; its day key still fits because the whole run stays within one day.
            state.runtime.warned[browser.id.text()] = week.calendar.dayKey(week.now);
            tray.stateChanged();
        }
        // Counted after stateChanged, so the reading expected at that second has to happen inside
        // refresh.
        const int glances = tray.glances();
        tray.refresh();
        const TrayLines now = fresh();
        ASSERT_EQ(tray.glanced()->figure, now.figure) << second;
        ASSERT_EQ(tray.glanced()->label, now.label) << second;
        const bool shownChanged =
            now.figure != before->figure || now.label != before->label || second == 20 * 60;
        // An exact count catches both faults: a missed change and a needless reading. The saved
        // warning must cause one reading even if figure and label stay equal.
        ASSERT_EQ(tray.glances() - glances, shownChanged ? 1 : 0) << second;
        changes += shownChanged;
        before = now;
    }
    // Forty steps of sand and mound, the opening, the warning, the closing.
    EXPECT_GT(changes, 40);
    // The upper bound keeps the run meaningful: a figure or label that changed every second would
    // give 2700 changes and still pass the checks in the loop.
    EXPECT_LT(changes, 100);
}

TEST(MenuBarController, LightTraysGetTheInkGlass) {
    HourglassState figure = HourglassState::blocked();
    const auto dark = MenuBarController::still(figure, true, 22).toImage();
    const auto light = MenuBarController::still(figure, false, 22).toImage();
    EXPECT_FALSE(dark.isNull());
    // Figure and size are the same for both pictures, so the difference can come only from the
    // dark or light flag.
    EXPECT_NE(dark, light);
}

}  // namespace menubarcontrollertest
}  // namespace
}  // namespace kestrova::app
