// The texts of a linked device's line in the roster, of the link preferences and of
// the choice of what to add.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/kit/AddChoice.h"
#include "core/kit/DeviceRowCopy.h"
#include "core/kit/LinkChoiceCopy.h"

namespace kestrova {
namespace {
namespace linkrostertextstest {

// A fixed moment, so that no result depends on when the tests run.
const Date now = Date::fromSeconds(1'800'000'000);

TEST(KitDeviceRowCopy, LastHeardAtEveryStepOfItsScale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double elapsed;
        const char* text;
    };
    // Times are rounded down, never up: 150 seconds is 2 minutes, and one second short of two days
    // is still 1 day. Minutes begin at 120 seconds, hours at 3600 and days at 86400, and the cases
    // sit on both sides of these steps. A time in the future and NaN both fall into "just now". An
    // infinite age is capped at a day count that can still be written as a whole number.
    const Case cases[] = {
        {0, "heard from just now"},
        {119, "heard from just now"},
        {119.999, "heard from just now"},
        {-3600, "heard from just now"},  // last seen after now
        {nan, "heard from just now"},
        {120, "heard 2 min ago"},
        {150, "heard 2 min ago"},
        {3599, "heard 59 min ago"},
        {3600, "heard 1 h ago"},
        {86399, "heard 23 h ago"},
        {86400, "heard 1 d ago"},
        {2 * 86400 - 1, "heard 1 d ago"},
        {400 * 86400, "heard 400 d ago"},  // no grouping of digits
        {inf, "heard 1000000000000000 d ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // The age is subtracted from now to make the last-seen date, so the negative case lands an
        // hour after now.
        EXPECT_EQ(DeviceRowCopy::lastHeard(now.adding(-c.elapsed), now), c.text);
    }
}

TEST(KitDeviceRowCopy, DetailNamesThePlatformTheKeyAndTheLastWord) {
    using P = AnchorRecord::Platform;
    struct Case {
        P platform;
        bool canRelease;
        double elapsed;
        const char* detail;
        const char* symbol;
    };
    // The parts are joined by middle dots, and the key part appears only when canRelease is set.
    // The computer appears with and without a key to show that its symbol depends on the platform
    // alone.
    const Case cases[] = {
        {P::mac, false, 30, "Computer \u00b7 heard from just now", "laptopcomputer"},
        {P::phone, true, 150, "iPhone \u00b7 holds a key \u00b7 heard 2 min ago", "iphone"},
        {P::pad, false, 7200, "iPad \u00b7 heard 2 h ago", "ipad"},
        {P::mac, true, 3 * 86400, "Computer \u00b7 holds a key \u00b7 heard 3 d ago",
         "laptopcomputer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        LinkedDevice device;
        // The name is set but is in none of the expected texts, because the detail line leaves it
        // out.
        device.name = "Desk";
        device.platform = c.platform;
        device.canRelease = c.canRelease;
        device.lastSeen = now.adding(-c.elapsed);
        EXPECT_EQ(DeviceRowCopy::detail(device, now), c.detail);
        EXPECT_EQ(DeviceRowCopy::symbol(c.platform), c.symbol);
    }
    EXPECT_EQ(DeviceRowCopy::buttonTitle(true), "Leave");
    EXPECT_EQ(DeviceRowCopy::buttonTitle(false), "Remove");
    // The mark is a C string, so it is compared by content; EXPECT_EQ would compare the two
    // pointers.
    EXPECT_STREQ(DeviceRowCopy::thisDeviceMark, "this device");
}

TEST(KitLinkChoiceCopy, SegmentsInOrderAndStepsNumberedFromOne) {
    const std::vector<LinkChoice> segments = LinkChoiceCopy::segments();
    // The loop indexes three entries, so a wrong size has to end the test here.
    ASSERT_EQ(segments.size(), 3u);
    const char* titles[] = {"Always", "Ask", "Never"};
    const LinkChoice values[] = {LinkChoice::always, LinkChoice::ask, LinkChoice::never};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i], values[i]);
        EXPECT_EQ(LinkChoiceCopy::title(segments[i]), titles[i]);
    }
    // Callers pass a position counted from 0 and get the number a reader sees, so 11 becomes the
    // two-digit "12".
    EXPECT_EQ(LinkChoiceCopy::stepNumber(0), "1");
    EXPECT_EQ(LinkChoiceCopy::stepNumber(3), "4");
    EXPECT_EQ(LinkChoiceCopy::stepNumber(11), "12");
}

TEST(KitAddChoice, RowsInOrderWithEachCallersCaptions) {
    struct Case {
        AddChoice choice;
        const char* title;
        const char* symbol;
    };
    // The order here is the order of the rows, so swapping two entries of allCases fails the test
    // even if their texts are right.
    const Case cases[] = {
        {AddChoice::application, "Application", "square.grid.2x2.fill"},
        {AddChoice::website, "Website", "globe"},
    };
    ASSERT_EQ(AddChoices::allCases.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(AddChoices::allCases[i], cases[i].choice);
        EXPECT_EQ(AddChoices::title(cases[i].choice), cases[i].title);
        EXPECT_EQ(AddChoices::symbol(cases[i].choice), cases[i].symbol);
    }
    // Titles and symbols are shared by both callers and only the captions differ. The application
    // caption comes first, in the same order as the rows, and the anchor captions add that the
    // target is held while anchored.
    EXPECT_EQ(AddChoices::rulesCaptions(),
              (AddChoices::Captions{"Any app on this computer",
                                    "A site and its subdomains, in any browser"}));
    EXPECT_EQ(AddChoices::anchorCaptions(),
              (AddChoices::Captions{"Any app on this computer, held while anchored",
                                    "A site and its subdomains, held while anchored"}));
}

}  // namespace linkrostertextstest
}  // namespace
}  // namespace kestrova
