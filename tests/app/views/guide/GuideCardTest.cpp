// The set-up guide card and its button under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <memory>

#include "../../../ui/TestSupport.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/CardDivider.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"

namespace kestrova::app {
namespace {
namespace guidecardtest {

// The width for both the live card and the rendered ones, so wrapping is tested at the same
// measure.
constexpr int cardWidth = 380;

// A config at one of two stages of the Rules guide. A target without a rule completes the first
// step; with a rule, here 30 minutes and no windows, the second is complete as well.
Config withTarget(bool rule) {
    Config config;
    Target target{};
    target.kind = TargetKind::host("feed.example.com");
    if (rule) {
        target.rule = Rule{{}, 30, std::nullopt};
    }
    config.targets.push_back(target);
    return config;
}

// Looks at children of any depth, but not at the parent itself. The dynamic_cast works for any
// QObject class, even one without the Q_OBJECT macro that findChildren would need to tell it from
// its base.
template <typename Widget>
int count(const QWidget& parent) {
    int found = 0;
    for (QObject* child : parent.findChildren<QObject*>()) {
        found += dynamic_cast<Widget*>(child) != nullptr ? 1 : 0;
    }
    return found;
}

// One card is taken through three guides: nothing done, a target added, everything done. The rows
// stay the same objects while the button and the footnote move on to the step that is now live,
// and both are gone at the end.
TEST(GuideCard, ActionFollowsTheLiveStepInPlaceAndLeavesWhenAllAreDone) {
    int clicks = 0;
    // The card puts the button into one of its rows, so it belongs to that parent in Qt's tree and
    // is not deleted by the test.
    auto* button = new GuideButton("Add an app", QStringLiteral("plus.circle"), [&] { ++clicks; });
    GuideCard card(guideFor(Half::rules, Config{}, false, false), button);
    card.resize(cardWidth, 400);
    card.show();
    QApplication::processEvents();
    ASSERT_EQ(card.rows().size(), 3u);
    // Dividers stand between rows, so three rows have two.
    EXPECT_EQ(count<CardDivider>(card), 2);
    EXPECT_EQ(button->parentWidget(), card.rows()[0]);
    EXPECT_TRUE(button->isVisible());
    // Asserted first, because a card can have no footnote and the next check dereferences it.
    ASSERT_NE(card.footnote(), nullptr);
    EXPECT_EQ(card.footnote()->text().toStdString(),
              *HalfGuide::macRules(Config{}, false).steps[0].footnote);

    button->setFocus();
    // Kept to show below that a new guide with the same steps updates this row and does not
    // replace it.
    GuideStepRow* const firstRow = card.rows()[0];
    card.setGuide(guideFor(Half::rules, withTarget(false), false, false));
    QApplication::processEvents();
    // The same rows, updated; the same button, now under the second step.
    EXPECT_EQ(card.rows()[0], firstRow);
    EXPECT_EQ(firstRow->content().state, GuideStepState::done);
    EXPECT_EQ(button->parentWidget(), card.rows()[1]);
    EXPECT_EQ(card.footnote()->text().toStdString(),
              *HalfGuide::macRules(Config{}, false).steps[1].footnote);
    // Clicked after the move, to show that the button still calls its handler from the new row.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The highlight fades across to the new live step.
    QTRY_COMPARE_WITH_TIMEOUT(card.rows()[1]->opacity(), 1.0, 2 * GuideStepRow::fadeMilliseconds);
    // The opacity is animated, so the check is repeated for up to twice the length of the fade.
    // 0.55 is the value of a row that is not live.
    QTRY_COMPARE_WITH_TIMEOUT(firstRow->opacity(), 0.55, 2 * GuideStepRow::fadeMilliseconds);

    // A target with a rule completes two steps and the finished flag the third, so no step is live
    // to carry the button or a footnote.
    card.setGuide(guideFor(Half::rules, withTarget(true), true, false));
    QApplication::processEvents();
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(card.footnote(), nullptr);
    EXPECT_EQ(card.content().header, "Setting up Rules");
}

// Both halves have three steps, so the number of rows cannot tell the guides apart; the titles
// show that the rows are new. The button must outlive the old rows it stood in, and it ends up
// under the first step of the new guide.
TEST(GuideCard, OtherStepsRebuildTheRowsAndKeepTheAction) {
    auto* button = new GuideButton("Go", std::nullopt, {});
    GuideCard card(guideFor(Half::rules, withTarget(false), false, false), button);
    card.show();
    card.setGuide(guideFor(Half::anchor, Config{}, false, false));
    QApplication::processEvents();
    EXPECT_EQ(card.content().header, "Setting up the Anchor");
    ASSERT_EQ(card.rows().size(), 3u);
    EXPECT_EQ(card.rows()[0]->content().title, "Link this computer and your iPhone");
    EXPECT_EQ(card.action(), button);
    EXPECT_EQ(button->parentWidget(), card.rows()[0]);
    EXPECT_TRUE(button->isVisible());
}

TEST(GuideCard, OneStepShowsNoDivider) {
    // The single step has no footnote text, and the card then has no footnote widget at all, not
    // an empty one.
    HalfGuide guide{Half::anchor, {{"Only", "The one step.", std::nullopt, {}, false}}};
    GuideCard card(guide, new GuideButton("Go", std::nullopt, {}));
    EXPECT_EQ(count<CardDivider>(card), 0);
    EXPECT_EQ(card.footnote(), nullptr);
}

// Both buttons have the same text, so its width cancels out and the difference is just the symbol
// and the gap beside it. The sum is cast to int because size hints are whole pixels.
TEST(GuideButton, SymbolTakesRoomOnlyWhenGiven) {
    const GuideButton plain("Drop it", std::nullopt, {});
    const GuideButton symbol("Drop it", QStringLiteral("anchor"), {});
    EXPECT_EQ(symbol.sizeHint().width() - plain.sizeHint().width(),
              int(GuideButton::symbolSize + GuideButton::spacing));
    EXPECT_TRUE(plain.isProminent());
}

void renderOnGround(GuideCard& card, const std::string& name) {
    // On screen the card lies on the wall; here on the ground colour.
    QPalette palette = card.palette();
    palette.setColor(QPalette::Window, Ember::ground());
    card.setPalette(palette);
    const QImage image = test::render(card, QSize(cardWidth, 0), QString::fromStdString(name));
    // A card that drew nothing would leave the ground colour everywhere, so enough pixels must
    // differ from it.
    EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 1000) << name;
    // A card lower than its minimum hint would cut off wrapped text.
    EXPECT_GE(card.height(), card.minimumSizeHint().height()) << name;
}

// Left beside the build for a look, each card as its render makes it, under the control
// the program puts under its live step; long details wrap instead of being cut.
TEST(GuideCardRender, EachStateDrawsAtItsWidth) {
    for (const ScreenPreview& preview : guidePreviews()) {
        // A preview without a state of its own gets the sample state. The model is declared before
        // the wall built from it, so it is destroyed after it.
        PreviewModel model(preview.state ? preview.state() : PreviewModel::sample(),
                           preview.onboarded);
        const std::unique_ptr<QWidget> wall(preview.make(model));
        std::unique_ptr<GuideCard> card(wall->findChild<GuideCard*>());
        ASSERT_NE(card, nullptr) << preview.name;
        // Taken out of the wall, the card is drawn alone and has the unique_ptr as its one owner.
        card->setParent(nullptr);
        renderOnGround(*card, preview.name);
    }
    // Every step done: no control stands under any.
    GuideCard done(guideFor(Half::rules, withTarget(true), true, false), nullptr);
    // With no live step the card accepts a null control.
    renderOnGround(done, "guide-card-done");
}

}  // namespace guidecardtest
}  // namespace
}  // namespace kestrova::app
