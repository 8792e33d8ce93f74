// The half switch, hero indicator, clock banner, day bar and link traffic questions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/kit/ClockBannerText.h"
#include "core/kit/DayBarLayout.h"
#include "core/kit/HalfSwitch.h"
#include "core/kit/IndicatorStrip.h"
#include "core/kit/LinkTraffic.h"

namespace kestrova {
namespace {
namespace kitpiecestest {

// The narrow no-break space that en_US time formatting puts before AM and PM. As a macro it joins
// with the string literals beside it at compile time, which a std::string constant could not do.
#define NB "\u202f"

const Calendar newYork("America/New_York", "en_US");

// The text has to be a well-formed ISO 8601 instant, because the parse result is dereferenced
// straight away.
Date at(const char* text) {
    return *Iso8601::parse(text);
}

// The first argument is the half now selected and the second the half pressed. Pressing the
// selected half gives nullopt, so a caller can tell that nothing changes.
TEST(KitHalfSwitch, TitlesAndPresses) {
    EXPECT_EQ(HalfSwitch::title(Half::rules), "Rules");
    EXPECT_EQ(HalfSwitch::title(Half::anchor), "Anchor");
    EXPECT_EQ(HalfSwitch::press(Half::rules, Half::anchor), Half::anchor);
    EXPECT_EQ(HalfSwitch::press(Half::anchor, Half::rules), Half::rules);
    EXPECT_EQ(HalfSwitch::press(Half::anchor, Half::anchor), std::nullopt);
    EXPECT_EQ(HalfSwitch::press(Half::rules, Half::rules), std::nullopt);
}

// A slot is 19 by 23 with a gap of 9, so three pages take 3 * 19 + 2 * 9 = 75. Ten would need 271,
// so in 200 the gaps shrink to (200 - 190) / 9 = 10/9 and the slots keep their size. Only when the
// slots alone are too wide do they shrink as well. A missing, infinite or NaN width counts as no
// limit.
TEST(KitIndicatorStrip, FitsClosingGapsThenShrinkingSlots) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int count;
        std::optional<double> width;
        IndicatorStrip::Fit expected;
    };
    // Twelve slots need 12 * 19 = 228 even with no gaps, so width and height are both scaled by
    // 200/228 to keep their proportions.
    const double k12 = 200.0 / 228;
    const std::vector<Case> cases = {
        {"room to spare", 3, 200, {19, 23, 9, 75}},
        {"gaps close", 10, 200, {19, 23, 10.0 / 9, 200}},
        {"slots shrink", 12, 200, {19 * k12, 23 * k12, 0, 200}},
        {"one page, narrow", 1, 10, {10, 23 * 10.0 / 19, 0, 10}},
        {"no pages", 0, 200, {19, 23, 9, 0}},
        {"unbounded", 3, std::nullopt, {19, 23, 9, 75}},
        {"infinite", 3, inf, {19, 23, 9, 75}},
        {"not a number", 3, nan, {19, 23, 9, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndicatorStrip::Fit fit = IndicatorStrip::fit(c.count, c.width);
        // The expected values include fractions such as 10/9 that have no exact binary form, so
        // they are compared with a small tolerance.
        EXPECT_NEAR(fit.slotWidth, c.expected.slotWidth, 1e-9);
        EXPECT_NEAR(fit.slotHeight, c.expected.slotHeight, 1e-9);
        EXPECT_NEAR(fit.gap, c.expected.gap, 1e-9);
        EXPECT_NEAR(fit.width, c.expected.width, 1e-9);
    }
}

TEST(KitIndicatorStrip, SizesAndPlacesACentredRow) {
    // The reported width is the width offered, 200, and not the 75 the row fills; the spare room
    // is what place later centres in. Without an offer the row's own width is used, which is 0 for
    // no pages. The height does follow the fit, so it drops when the slots shrink.
    const auto three = IndicatorStrip::sizeThatFits(3, 200);
    EXPECT_EQ(three.width, 200);
    EXPECT_EQ(three.height, 23);
    EXPECT_EQ(IndicatorStrip::sizeThatFits(3, std::nullopt).width, 75);
    EXPECT_EQ(IndicatorStrip::sizeThatFits(0, std::nullopt).width, 0);
    EXPECT_EQ(IndicatorStrip::sizeThatFits(0, 120).width, 120);
    EXPECT_NEAR(IndicatorStrip::sizeThatFits(12, 200).height, 23 * 200.0 / 228, 1e-9);

    // The row of 75 is centred in 200, leaving (200 - 75) / 2 = 62.5 on the left, and each next
    // slot starts 19 + 9 = 28 further on. The rectangle's own origin, 10 and 2, is added on top.
    const auto slots = IndicatorStrip::place(3, {10, 2, 200, 23});
    // An assertion that ends the test here, because the loop below indexes three slots.
    ASSERT_EQ(slots.size(), 3u);
    const double expectedX[] = {62.5, 90.5, 118.5};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(slots[i].x, 10 + expectedX[i]);
        EXPECT_DOUBLE_EQ(slots[i].y, 2);
        EXPECT_DOUBLE_EQ(slots[i].width, 19);
        EXPECT_DOUBLE_EQ(slots[i].height, 23);
    }
    // Ten slots with closed gaps fill the full width, so the last one has to end at the right
    // edge.
    const auto tight = IndicatorStrip::place(10, {0, 0, 200, 23});
    EXPECT_NEAR(tight.back().x + tight.back().width, 200, 1e-9);
    EXPECT_TRUE(IndicatorStrip::place(0, {0, 0, 200, 23}).empty());
}

// The second argument runs from 0 for resting to 1 for featured, and the height follows it
// linearly: 15, then 17.625 halfway, then 20.25. The featured width is three quarters of its
// height.
TEST(KitIndicatorStrip, FeaturedGlassIsLargerAndBrighter) {
    const FigureRect slot{0, 0, 19, 23};
    const FigureRect resting = IndicatorStrip::glass(slot, 0);
    const FigureRect featured = IndicatorStrip::glass(slot, 1);
    EXPECT_DOUBLE_EQ(resting.height, 15);
    EXPECT_DOUBLE_EQ(featured.height, 20.25);
    EXPECT_DOUBLE_EQ(featured.width, 20.25 * 0.75);
    // Scaled about the centre of the 17.25 x 23 frame at the slot's leading edge.
    for (const FigureRect& glass : {resting, featured}) {
        // The frame is 23 * 0.75 = 17.25 wide and starts at the slot's left edge, so the glass is
        // centred at 8.625 and not at the slot's middle, 9.5. Both sizes share that centre, so the
        // glass grows in place.
        EXPECT_DOUBLE_EQ(glass.x + glass.width / 2, 17.25 / 2);
        EXPECT_DOUBLE_EQ(glass.y + glass.height / 2, 11.5);
    }
    EXPECT_DOUBLE_EQ(IndicatorStrip::opacity(0), 0.5);
    EXPECT_DOUBLE_EQ(IndicatorStrip::opacity(1), 1);
    EXPECT_DOUBLE_EQ(IndicatorStrip::glass(slot, 0.5).height, (15 + 20.25) / 2);
}

TEST(KitClockBanner, SentencesForClockAndZone) {
    using namespace ClockBannerText;
    // Monday 14 December 2026, 10:00 in New York.
    const Date now = at("2026-12-14T15:00:00Z");
    // Every drift sentence ends with this text, so the drift cases below differ only in the amount
    // and the direction.
    const std::string keeping = ". Kestrova is keeping its own time until it is back.";
    // The first zone named is that of the calendar passed in, and the second is the zone held in
    // the reason. Neither name says standard or daylight time.
    const std::string zoneStart =
        "Your time zone is now Eastern Time. Kestrova is keeping Central European Time until ";
    struct Case {
        const char* name;
        Reason reason;
        std::string expected;
    };
    // Drift is in seconds, and positive means ahead: 7200 reads "2 h 0 min" and -720 reads "12 min
    // behind". From days on the minutes are dropped, so 3 * 86400 + 7200 reads "3 d 2 h". Zero
    // takes the "behind" wording. An end time later today stands alone, the next day adds
    // "tomorrow", and other days, earlier ones too, add a date. An unknown zone is named by the
    // last part of its identifier, with the underscore turned into a space.
    const std::vector<Case> cases = {
        {"ahead", Drift{2 * 3600}, "Your clock is 2 h 0 min ahead" + keeping},
        {"behind", Drift{-720}, "Your clock is 12 min behind" + keeping},
        {"agreeing exactly", Drift{0}, "Your clock is 0 min behind" + keeping},
        {"days ahead", Drift{3 * 86400 + 7200}, "Your clock is 3 d 2 h ahead" + keeping},
        {"held until later today", Zone{"Europe/Berlin", at("2026-12-14T20:30:00Z")},
         zoneStart + "3:30" NB "PM."},
        {"held until tomorrow", Zone{"Europe/Berlin", at("2026-12-15T14:00:00Z")},
         zoneStart + "9:00" NB "AM tomorrow."},
        {"held for days", Zone{"Europe/Berlin", at("2026-12-17T14:00:00Z")},
         zoneStart + "9:00" NB "AM on Dec 17."},
        {"held until an earlier day", Zone{"Europe/Berlin", at("2026-12-13T14:00:00Z")},
         zoneStart + "9:00" NB "AM on Dec 13."},
        // Just after midnight in New York is still the previous day in Berlin's hold.
        {"tomorrow by the user's day", Zone{"Europe/Berlin", at("2026-12-15T05:30:00Z")},
         zoneStart + "12:30" NB "AM tomorrow."},
        {"unknown zone", Zone{"Mars/Olympus_Mons", at("2026-12-14T20:30:00Z")},
         "Your time zone is now Eastern Time. Kestrova is keeping Olympus Mons until 3:30" NB
         "PM."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.reason, now, newYork), c.expected);
    }
    // The symbol goes with the kind of reason: one for a drifting clock, another for a changed
    // zone.
    EXPECT_EQ(symbol(Drift{5}), "clock.badge.exclamationmark");
    EXPECT_EQ(symbol(Zone{"Europe/Berlin", now}), "globe.badge.chevron.backward");
}

TEST(KitDayBar, StretchesFromWindowsInTheirOrder) {
    using DayBarLayout::Stretch;
    struct Case {
        const char* name;
        std::vector<TimeWindow> spans;
        double width;
        std::vector<Stretch> expected;
    };
    // A position is minutes / 1440 * width, so 1080 to 1440 on a bar of 240 starts at 180 and is
    // 60 long. Nine minutes on 300 points would be 1.875 long and is raised to 2. A bar of 1440
    // has one point per minute, which makes those cases read as minutes. Overlapping windows are
    // neither merged nor sorted. A window whose end is before its start, 1320 to 120, is split at
    // midnight into 1320 to 1440 and 0 to 120.
    const std::vector<Case> cases = {
        {"none", {}, 240, {}},
        {"to midnight reaches the end", {{1080, 1440}}, 240, {{180, 60}}},
        {"short windows keep two points", {{540, 549}}, 300, {{112.5, 2}}},
        {"overlaps drawn in list order", {{600, 900}, {540, 720}}, 1440, {{600, 300}, {540, 180}}},
        {"weekdays ignored", {{0, 360, Weekdays::weekend}}, 240, {{0, 60}}},
        {"past midnight in two pieces", {{1320, 120}}, 1440, {{1320, 120}, {0, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayBarLayout::stretches(c.spans, c.width), c.expected);
    }
    // Hours use the same scale as the windows: 6 / 24 * 240 = 60.
    EXPECT_DOUBLE_EQ(DayBarLayout::hourX(6, 240), 60);
    EXPECT_DOUBLE_EQ(DayBarLayout::hourX(18, 240), 180);
}

// The day editor hands the bar the windows a rule has on the day shown.
TEST(KitDayBar, ADaysWindowsFromARule) {
    // One window holds on workdays and one every day, so Monday gets both and Sunday only the
    // second. The bar ignores weekdays itself, which is why windowsOn has to filter first.
    const Rule rule{{{540, 720, Weekdays::workdays}, {1200, 1440, Weekdays::everyDay}},
                    60,
                    std::nullopt};
    // The weekday is read in New York's zone. Both instants are 10 in the morning there, well away
    // from midnight.
    const int monday = newYork.weekday(at("2026-12-14T15:00:00Z"));
    const int sunday = newYork.weekday(at("2026-12-13T15:00:00Z"));
    // On 480 points a minute is a third of a point: 540 lands on 180, and 1200 to 1440 becomes 400
    // with a length of 80.
    EXPECT_EQ(DayBarLayout::stretches(rule.windowsOn(monday), 480),
              (std::vector<DayBarLayout::Stretch>{{180, 60}, {400, 80}}));
    // The spoken value joins the windows with commas, and an end at minute 1440 is read as
    // "midnight" and not as 12:00 AM.
    EXPECT_EQ(DayBarLayout::accessibilityValue(rule.windowsOn(monday), newYork),
              "9:00" NB "AM\u201312:00" NB "PM, 8:00" NB "PM\u2013midnight");
    EXPECT_EQ(DayBarLayout::accessibilityValue(rule.windowsOn(sunday), newYork),
              "8:00" NB "PM\u2013midnight");
    EXPECT_EQ(DayBarLayout::accessibilityValue({}, newYork), "No windows");
}

// The three labels stand for hours 6, 12 and 18. A twelve-hour locale drops the minutes, while the
// German one writes them out.
TEST(KitDayBar, HourLabelsFollowTheLocalesClock) {
    EXPECT_EQ(DayBarLayout::labels(newYork),
              (std::array<std::string, 3>{"6" NB "AM", "12" NB "PM", "6" NB "PM"}));
    EXPECT_EQ(DayBarLayout::labels(Calendar("Europe/Berlin", "de_DE")),
              (std::array<std::string, 3>{"06:00", "12:00", "18:00"}));
}

// Builds an addition with a fresh random id, so an expected value must take its id from the object
// made here. Without withRule the rule field keeps its default, and this is what separates the two
// wordings of an offer in the rules half.
SharedAddition addition(std::string title, Half half, bool withRule, std::string origin = "B") {
    SharedAddition made;
    made.id = Uuid::random();
    made.title = std::move(title);
    made.half = half;
    made.origin = std::move(origin);
    if (withRule) {
        made.rule = Rule{{{540, 1020, Weekdays::everyDay}}, 60, std::nullopt};
    }
    return made;
}

TEST(KitLinkTraffic, OfferByHalfAndRule) {
    const std::string others = "your other devices";
    struct Case {
        const char* name;
        SharedAddition addition;
        std::string expected;
    };
    // The words "on these hours" appear only in the rules half and only when a rule goes along. An
    // addition in the anchor half has a rule here too, but its text leaves the hours out because
    // it holds whenever the anchor drops.
    const std::vector<Case> cases = {
        {"rules with a rule", addition("Chess", Half::rules, true),
         "Send Chess to your other devices? Each will block what it can find under that name, "
         "on these hours."},
        {"rules without a rule", addition("Chess", Half::rules, false),
         "Send Chess to your other devices? Each will block what it can find under that name."},
        {"anchor with a rule", addition("Chess", Half::anchor, true),
         "Chess is on this Anchor's list. Tell your other devices? Each holds what it can find "
         "under that name whenever its anchor drops."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkTraffic::offer(c.addition, others), c.expected);
    }
}

TEST(KitLinkTraffic, ArrivalsFirstThenOutgoingWithTheirActions) {
    using Nudge = LinkTraffic::Nudge;
    // The two arrivals differ in half and in hosts. Video is in the rules half and has a host, so
    // its text asks whether to block it; Feed is in the anchor half and has none, so its text only
    // reports it.
    SharedAdditions::Landing video;
    video.addition = addition("Video", Half::rules, false, "DEVICE-1");
    video.hosts = {"video.example"};
    SharedAdditions::Landing feed;
    feed.addition = addition("Feed", Half::anchor, false, "DEVICE-2");
    const std::vector<SharedAddition> outgoing = {addition("Chess", Half::rules, true)};
    std::vector<std::string> asked;
    // Records each id it is asked for, so the test can check which lookups were made as well as
    // the names they gave.
    const auto nameOf = [&](const std::string& id) {
        asked.push_back(id);
        return id == "DEVICE-1" ? std::string("Desk") : std::string("Phone");
    };

    EXPECT_TRUE(LinkTraffic::nudges({}, {}, "your Desk", nameOf).empty());
    const auto nudges = LinkTraffic::nudges(outgoing, {video, feed}, "your Desk", nameOf);
    ASSERT_EQ(nudges.size(), 3u);
    // The number after the source is a position within that source's own list, so it starts again
    // at 0 for the outgoing entry. Together, source and position lead back to the item a nudge
    // came from.
    const std::vector<Nudge> expected = {
        {Nudge::Source::arrival, 0, video.addition.id, "arrow.down.to.line",
         "Desk added Video. Block video.example here?", "Block it here"},
        {Nudge::Source::arrival, 1, feed.addition.id, "arrow.down.to.line", "Phone anchored Feed.",
         "Block it here"},
        {Nudge::Source::outgoing, 0, outgoing[0].id, "arrow.up.to.line",
         "Send Chess to your Desk? Each will block what it can find under that name, on these "
         "hours.",
         "Send it"},
    };
    EXPECT_EQ(nudges, expected);
    // Each arrival's origin is looked up once and in order. The outgoing addition has an origin as
    // well, "B", but it is not looked up, and the earlier call with empty lists asked for nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"DEVICE-1", "DEVICE-2"}));
}

// A shown name has at most 60 characters including the ellipsis: 200 letters become 59 and the
// ellipsis, and a short name is left as it is.
TEST(KitLinkTraffic, LongNamesFromOtherDevicesAreCut) {
    const std::string longTitle(200, 'x');
    const std::string shown = LinkTraffic::shownName(longTitle);
    EXPECT_EQ(shown, std::string(59, 'x') + "\u2026");
    EXPECT_EQ(LinkTraffic::shownName("Desk"), "Desk");
    // Cut between characters a reader sees: the accent stays with its letter.
    std::string accents;
    // Each round adds a letter and a combining accent, giving 70 visible characters from 140 code
    // points. A cut that counted bytes or code points could separate the two.
    for (int i = 0; i < 70; ++i) {
        accents += "e\u0301";
    }
    const std::string cut = LinkTraffic::shownName(accents);
    // In UTF-8 the letter is one byte, the accent two and the ellipsis three, so the last six
    // bytes hold exactly one whole character and the mark.
    EXPECT_EQ(cut.substr(cut.size() - 6), "e\u0301\u2026");

    // The device name and the title are each cut on their own, so a 90-letter name and a
    // 200-letter title both end in an ellipsis. With no hosts set, the sentence stops after the
    // title.
    SharedAdditions::Landing arrival;
    arrival.addition = addition(longTitle, Half::rules, false, "D");
    const auto nudges = LinkTraffic::nudges({}, {arrival}, "others",
                                            [](const std::string&) { return std::string(90, 'n'); });
    ASSERT_EQ(nudges.size(), 1u);
    EXPECT_EQ(nudges[0].text, std::string(59, 'n') + "\u2026 added " + shown + ".");
}

}  // namespace kitpiecestest
}  // namespace
}  // namespace kestrova
