// What the web-filter offer shows for each status of the filter.
#include <gtest/gtest.h>

#include "app/views/webfilter/OfferRows.h"

namespace kestrova::app {
namespace {
namespace offerrowstest {

using Kind = WebFilterStatus::Kind;
using Colour = OfferRows::Colour;
using Role = OfferRows::Button::Role;
using Button = OfferRows::Button;

// Treats OfferRows::of as a function from host and status to an Offer value and compares that
// value field by field. The table runs it for nine statuses with one host and pins the headline,
// status line, buttons and footnote. The second test passes a Reach as well and checks how the
// paragraphs open and what the footnote says.
TEST(OfferRows, EachStatusHasItsHeadlineStatusButtonsAndFootnote) {
    const std::string held = "Held where Kestrova's add-on runs, once it has a rule.";
    const Button install{Role::install, "Install the web filter", true, Colour::ember, true};
    const Button notNow{Role::notNow, "Not now", false, Colour::muted, false};
    // Done has two forms: without a colour while the filter is not on, and in ember once it is.
    const Button done{Role::done, "Done", false, std::nullopt, true};
    const Button doneOn{Role::done, "Done", true, Colour::ember, true};
    const struct {
        WebFilterStatus status;
        std::string headline;
        // True stands for exactly two paragraphs and false for none, which is expected only when
        // the filter is on.
        bool paragraphs;
        // Empty only for notInstalled, where there is no progress or trouble to report.
        std::optional<OfferRows::StatusLine> line;
        // Compared in order. Install and Not now come as a pair, for failed and notInstalled; the
        // other rows have a single Done.
        std::vector<Button> buttons;
        // One flag feeds two checks, because an offer is recorded exactly when it carries the
        // footnote. It is false only for notInApplications.
        bool footnoteAndRecord;
    } cases[] = {
        {WebFilterStatus::filterDenied("No", true),
         held,
         true,
         OfferRows::StatusLine{"Not allowed to filter", Colour::pending},
         {done},
         true},
        {WebFilterStatus::failed("Broke"),
         held,
         true,
         OfferRows::StatusLine{"Failed", Colour::pending},
         {install, notNow},
         true},
        {WebFilterStatus::of(Kind::notInApplications),
         held,
         true,
         OfferRows::StatusLine{"Needs an installed copy", Colour::pending},
         {done},
         false},
        {WebFilterStatus::of(Kind::notInstalled),
         held,
         true,
         std::nullopt,
         {install, notNow},
         true},
        {WebFilterStatus::of(Kind::installing),
         held,
         true,
         OfferRows::StatusLine{"Installing…", Colour::pending},
         {done},
         true},
        {WebFilterStatus::of(Kind::awaitingApproval),
         held,
         true,
         OfferRows::StatusLine{"Waiting for your password", Colour::pending},
         {done},
         true},
        {WebFilterStatus::of(Kind::disabledInSettings),
         held,
         true,
         OfferRows::StatusLine{"Service switched off", Colour::pending},
         {done},
         true},
        {WebFilterStatus::of(Kind::filterOff),
         held,
         true,
         OfferRows::StatusLine{"Installed, not filtering", Colour::pending},
         {done},
         true},
        {WebFilterStatus::of(Kind::on),
         "The web filter is on.",
         false,
         OfferRows::StatusLine{"On", Colour::moss},
         {doneOn},
         true},
    };
    for (const auto& c : cases) {
        const OfferRows::Offer offer = OfferRows::of("example.com", c.status);
        const std::string name = c.status.label();
        EXPECT_EQ(offer.eyebrow, "Your password, once") << name;
        EXPECT_EQ(offer.headline, c.headline) << name;
        EXPECT_EQ(offer.paragraphs.size(), c.paragraphs ? 2u : 0u) << name;
        EXPECT_EQ(offer.status, c.line) << name;
        EXPECT_EQ(offer.buttons, c.buttons) << name;
        EXPECT_EQ(offer.footnote.has_value(), c.footnoteAndRecord) << name;
        EXPECT_EQ(offer.recordsOffer, c.footnoteAndRecord) << name;
    }
}

TEST(OfferRows, TheHostOpensTheFirstParagraphAsGiven) {
    // The mixed-case host shows that the text keeps the capitals it was given instead of a lowered
    // form.
    const auto offer =
        OfferRows::of("Videos.Example.com", WebFilterStatus{}, {}, OfferRows::Reach{{}, true});
    // Both paragraphs are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(offer.paragraphs.size(), 2u);
    // rfind with position 0 can match only at the very start, so this is a starts-with test and
    // the rest of the paragraph may change freely.
    EXPECT_EQ(offer.paragraphs[0].rfind(
                  "Videos.Example.com is held in the browsers that run Kestrova's add-on", 0),
              0u);
    // The host stands bare in the sentence; a double quote anywhere in the paragraph fails this.
    EXPECT_EQ(offer.paragraphs[0].find('"'), std::string::npos);
    EXPECT_EQ(offer.paragraphs[1].rfind("It cannot see anything off that list: ", 0), 0u);
    // Unlike the paragraphs, the footnote is compared whole, so a change to its wording must be
    // repeated here.
    EXPECT_EQ(*offer.footnote,
              "Settings > Web has these buttons whenever you want them. Kestrova will not ask "
              "again.");
}

}  // namespace offerrowstest
}  // namespace
}  // namespace kestrova::app
