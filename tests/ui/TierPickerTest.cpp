// The tier picker and the caution banner as widgets: chips, texts and offer per tier,
// picking by click, the wrap of long texts, and pictures of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "core/policy/DropRefusal.h"
#include "ui/CautionBanner.h"
#include "ui/Ember.h"
#include "ui/ReduceMotion.h"
#include "ui/SuggestionOffer.h"
#include "ui/UtilityPicker.h"

namespace kestrova {
namespace {
namespace tierpickertest {

using test::MotionGuard;

// White at a given opacity from 0 to 1. An unlit chip is expected to be filled with it at 0.06.
QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// Compares channel by channel with a tolerance just over half an 8-bit step (1/255 is about
// 0.0039). An opacity of 0.06 rounded to 15/255, about 0.0588, still matches, while a colour one
// full step away does not.
bool sameColor(const QColor& a, const QColor& b) {
    return std::abs(a.redF() - b.redF()) < 0.002 && std::abs(a.greenF() - b.greenF()) < 0.002 &&
           std::abs(a.blueF() - b.blueF()) < 0.002 && std::abs(a.alphaF() - b.alphaF()) < 0.002;
}

// One tier and what the picker must show for it. The tone is checked twice: as the fill of the lit
// chip and as the colour of the delay line.
struct TierCase {
    Utility selection;
    const char* name;
    QColor tone;
    const char* description;
    const char* delay;  // with a base of 24 hours
};

TEST(KitUtilityPickerWidget, EachTierLightsItsChipAndTellsItsDelay) {
    // Reduce motion is on so that colours are read at rest, not partway through a spring.
    MotionGuard still(true);
    // With the base of 24 hours the tiers wait a quarter, one, two and four times as long: 6, 24,
    // 48 and 96 hours. From 24 hours up the sentence counts in days.
    const TierCase cases[] = {
        {Utility::essential, "essential", Ember::moss(),
         "This computer's own job. Blocking it is the risk.", "Loosening this one waits 6 hours."},
        {Utility::useful, "useful", Ember::cream(), "Worth having. Nothing breaks if it waits.",
         "Loosening this one waits 1 day."},
        {Utility::idle, "idle", Ember::pending(), "Passes the time.",
         "Loosening this one waits 2 days."},
        {Utility::hazard, "hazard", Ember::ember(), "The reason you installed Kestrova.",
         "Loosening this one waits 4 days."},
    };
    for (const TierCase& c : cases) {
        SCOPED_TRACE(c.name);
        UtilityPicker picker(c.selection, 24);
        // The height of 0 makes render ask the picker for its height at 360. Rendering also shows
        // the picker, which the visibility checks below depend on: a child of a hidden parent is
        // never visible.
        const QImage image =
            test::render(picker, {360, 0}, QStringLiteral("utility-picker-") + c.name);
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 0);
        EXPECT_EQ(picker.face().description, c.description);
        EXPECT_EQ(picker.face().delayLine, c.delay);
        EXPECT_EQ(UtilityPicker::toneColor(picker.face().delayTone), c.tone);
        // No suggestion was passed in, so there is nothing to offer.
        EXPECT_FALSE(picker.offer()->isVisible());
        // Goes through every tier, not just the selected one, so a second chip left lit would fail
        // too.
        for (const Utility utility : Utility::allCases) {
            const UtilityPicker::Chip* chip = picker.chip(utility);
            if (utility == c.selection) {
                EXPECT_TRUE(sameColor(chip->fillColor(), c.tone));
                EXPECT_EQ(chip->textColor(), Ember::ground());
                EXPECT_EQ(chip->borderColor().alphaF(), 0);  // no visible border
            } else {
                EXPECT_TRUE(sameColor(chip->fillColor(), white(0.06)));
                EXPECT_EQ(chip->textColor(), Ember::muted());
                EXPECT_TRUE(sameColor(chip->borderColor(), Ember::cardBorder()));
            }
        }
        test::expectChildrenInside(picker);
    }
}

TEST(KitUtilityPickerWidget, ChipsShareTheRowAndTheTextsStackBelow) {
    MotionGuard still(true);
    // The suggestion differs from the selection, so the offer takes its place in the stack
    // measured below.
    UtilityPicker picker(Utility::useful, 24, Utility::hazard);
    const auto placed = picker.geometry(360);
    for (std::size_t i = 0; i < placed.chips.size(); ++i) {
        EXPECT_DOUBLE_EQ(placed.chips[i].top(), 12);
        // Two side margins of 12 and three gaps of 6 leave 318 for four chips, 79.5 each. The
        // chips start at 12, 97.5, 183 and 268.5, and the last ends at 348.
        EXPECT_DOUBLE_EQ(placed.chips[i].width(), (360 - 24 - 18) / 4.0);
        if (i > 0) {
            EXPECT_DOUBLE_EQ(placed.chips[i].left() - placed.chips[i - 1].right(), 6);
        }
    }
    EXPECT_DOUBLE_EQ(placed.chips[0].left(), 12);
    EXPECT_DOUBLE_EQ(placed.chips[3].right(), 348);
    EXPECT_DOUBLE_EQ(placed.description.top(), placed.chips[0].bottom() + 10);
    EXPECT_DOUBLE_EQ(placed.delay.top(), placed.description.bottom() + 4);
    EXPECT_DOUBLE_EQ(placed.offer.top(), placed.delay.bottom() + 8);
    EXPECT_DOUBLE_EQ(placed.height, placed.offer.bottom() + 14);

    // Narrow, the sentences wrap and the card grows; nothing is cut.
    UtilityPicker narrow(Utility::essential, 24);
    // Less width must cost more height, or wrapped sentences would run out of the card.
    EXPECT_GT(narrow.heightForWidth(240), narrow.heightForWidth(360));
    test::render(narrow, {240, 0}, QStringLiteral("utility-picker-narrow"));
    test::expectChildrenInside(narrow);
}

TEST(KitUtilityPickerWidget, PickingAChipHandsItOnAndBringsTheOffer) {
    MotionGuard still(true);
    // Declared before the picker, whose callback holds a reference to it, so it is destroyed after
    // the picker.
    std::vector<Utility> picked;
    UtilityPicker picker(Utility::hazard, 24, Utility::hazard,
                         [&](Utility utility) { picked.push_back(utility); });
    picker.resize(360, picker.heightForWidth(360));
    picker.show();
    EXPECT_FALSE(picker.offer()->isVisible());  // the suggestion is the selection

    QTest::mouseClick(picker.chip(Utility::idle), Qt::LeftButton);
    // One click makes one call, and the picker moves its own selection without the host setting
    // it.
    EXPECT_EQ(picked, std::vector<Utility>{Utility::idle});
    EXPECT_EQ(picker.selection(), Utility::idle);
    EXPECT_EQ(picker.face().delayLine, "Loosening this one waits 2 days.");
    ASSERT_TRUE(picker.offer()->isVisible());
    EXPECT_EQ(picker.offer()->text(), QStringLiteral("Kestrova would call this hazard"));
    picker.resize(360, picker.heightForWidth(360));
    test::render(picker, {360, 0}, QStringLiteral("utility-picker-offer"));
    test::expectChildrenInside(picker);

    // Clicks near the left end at half height instead of the default centre.
    QTest::mouseClick(picker.offer(), Qt::LeftButton, {}, QPoint(4, picker.offer()->height() / 2));
    // Taking the offer reports through the same callback as a chip. The selection then equals the
    // suggestion again, so the offer goes away.
    EXPECT_EQ(picked, (std::vector<Utility>{Utility::idle, Utility::hazard}));
    EXPECT_EQ(picker.selection(), Utility::hazard);
    EXPECT_FALSE(picker.offer()->isVisible());

    UtilityPicker none(Utility::useful, 24, std::nullopt);
    QTest::mouseClick(none.chip(Utility::essential), Qt::LeftButton);
    // Reads the face rather than visibility, since this picker is never shown and its children
    // would count as hidden anyway.
    EXPECT_FALSE(none.face().offer.has_value());
}

TEST(KitUtilityPickerWidget, APickSpringsBetweenTheTwoChips) {
    // Motion must be on here, otherwise there would be no state between the two chips to catch.
    MotionGuard moving(false);
    UtilityPicker picker(Utility::useful, 24);
    picker.resize(360, picker.heightForWidth(360));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QTest::mouseClick(picker.chip(Utility::hazard), Qt::LeftButton);
    // Read straight after the click, before the spring can settle: one chip is still short of 1
    // and the other still above 0.
    EXPECT_LT(picker.selected(Utility::hazard), 1);
    EXPECT_GT(picker.selected(Utility::useful), 0);
    EXPECT_EQ(picker.face().delayLine, "Loosening this one waits 4 days.");  // at once
    // Runs the event loop for up to three seconds. The comparison is exact, so the spring has to
    // finish on 0 and not merely come close.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.selected(Utility::useful) == 0; }, 3000));
    EXPECT_EQ(picker.selected(Utility::hazard), 1);
    // The host's own change shows at once.
    picker.setSelection(Utility::essential);
    EXPECT_EQ(picker.selected(Utility::essential), 1);
    EXPECT_EQ(picker.selected(Utility::hazard), 0);
}

// Holds its face by reference, so the faces must be locals that outlive the list of cases.
struct BannerCase {
    const char* name;
    const CautionBannerFace& face;
    int width;
    const char* symbol;
    QColor tone;
};

TEST(KitCautionBannerWidget, ToneAndMarkFollowTheSeverityAndLongTextsWrap) {
    const std::string longText =
        "Mail is essential. Blocking it can keep you from sign-in codes, tickets and messages "
        "you need, and nothing here brings it back early.";
    CautionBannerFace mild;
    mild.text = "Maps finds places. Blocking it can strand you.";
    CautionBannerFace severe;
    severe.text = "Mail is essential.";
    severe.isSevere = true;
    // Copied from the severe face to keep its severity; only the text changes.
    CautionBannerFace wrapping = severe;
    wrapping.text = longText;
    const CautionBannerFace anchor = CautionBannerFace::cloudUnreachable();
    const std::vector<BannerCase> cases = {
        {"mild", mild, 360, "info.circle.fill", Ember::pending()},
        {"severe", severe, 360, "exclamationmark.triangle.fill", Ember::ember()},
        {"long", wrapping, 260, "exclamationmark.triangle.fill", Ember::ember()},
        {"anchor", anchor, 360, "exclamationmark.triangle.fill", Ember::ember()},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CautionBanner banner(c.face);
        EXPECT_EQ(banner.symbol(), c.symbol);
        EXPECT_EQ(banner.tone(), c.tone);
        const QImage image =
            test::render(banner, {c.width, 0}, QStringLiteral("caution-banner-") + c.name);
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 0);
        const auto placed = banner.geometry(c.width);
        // The text starts at 34. At a width of 360 it may reach 348, which leaves it 314; at 260
        // it has 214.
        EXPECT_DOUBLE_EQ(placed.text.left(), 12 + 13 + 9);
        EXPECT_DOUBLE_EQ(placed.text.top(), 11);
        EXPECT_LE(placed.text.right(), c.width - 12 + 0.01);
        // The 22 is the 11 above the text and as much again below it, so the banner grows only
        // with its text.
        EXPECT_DOUBLE_EQ(placed.height, placed.text.height() + 22);
        // The mark stays by the first line, however many follow.
        EXPECT_LT(placed.symbol.top(), 11 + QFontMetricsF(CautionBanner::textFont()).height());
    }
    CautionBanner wrapped(QString::fromStdString(longText), true);
    EXPECT_GT(wrapped.geometry(260).lineCount, 2);
    // The mark's rectangle depends on neither the width nor the number of lines.
    EXPECT_EQ(wrapped.geometry(260).symbol, wrapped.geometry(900).symbol);
    // The banner repeats the policy's own refusal message, so a change to the wording of just one
    // of them fails here.
    EXPECT_EQ(CautionBannerFace::cloudUnreachable().text,
              std::string(Policy::DropRefusal(Policy::DropRefusal::noCloud).message()));
}

}  // namespace tierpickertest
}  // namespace
}  // namespace kestrova
