// The review of a setup file: its sections and words over the plan, and applying or
// cancelling through the model.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/importreview/ImportReviewList.h"
#include "app/views/importreview/ImportReviewText.h"
#include "core/policy/TimeFormat.h"
#include "core/setup/ConfigExport.h"

namespace kestrova::app {
namespace {
namespace importreviewtest {

using testing::app;
using testing::rule;
using Item = ImportPlan::Item;
using Outcome = ImportPlan::Outcome;
using Subject = ImportPlan::Subject;
using Row = ImportReviewText::Row;

// Checks an import review at two levels. The first two tests hand ImportReviewText plans built in
// place and compare the sections, captions and sentences it makes of them. The last one takes the
// whole path: a setup file in the fake file system, the model's review of it into a plan, the
// ImportReview widget over that plan, and its buttons calling back into the model. The fixture
// adds nothing of its own; the clock, calendar, store and enforcer come from ModelTest.
class ImportReviewTest : public testing::ModelTest {};

TEST_F(ImportReviewTest, EveryItemKindInItsSectionWithItsWords) {
    // This one instant feeds both the queued outcome and the expected note, so the two can't drift
    // apart.
    const Date lands = local(12, 15, 10, 0);
    const PendingText::Delta tierDelta{"Useful · waits 1 day", "Hazard · waits 4 days"};
    ImportPlan plan;
    // The items stand out of section order on purpose: the queued tier comes first here but lands
    // in the third section. Both the new target and the tightened rule apply now, yet the target
    // goes under "New here", so the subject counts as well as the outcome.
    plan.items = {
        {"Queued tier", Subject::tier, Outcome::queued(lands), tierDelta},
        {"New site", Subject::target, Outcome::now(), std::nullopt},
        {"Delay", Subject::delay, Outcome::skipped("Kestrova keeps its own delay."), std::nullopt},
        {"Tightened", Subject::rule, Outcome::now(), PendingText::Delta{"a", "b"}},
        {"Other half", Subject::half, Outcome::now(), std::nullopt},
        {"Renamed", Subject::name, Outcome::skipped("Already named."), std::nullopt},
    };
    const auto sections = ImportReviewText::sections(plan, calendar);
    ASSERT_EQ(sections.size(), 4U);
    EXPECT_EQ(sections[0].title, "New here");
    EXPECT_EQ(sections[0].rows, (std::vector<Row>{{"New site", std::nullopt, std::nullopt,
                                                   std::nullopt, false}}));
    EXPECT_EQ(sections[1].title, "Applies now");
    EXPECT_EQ(sections[1].caption, "These tighten your rules, so they take effect immediately.");
    // Inside a section the rows keep the plan's order. Items that apply now carry no note, as
    // there is neither a date nor a reason to give.
    EXPECT_EQ(sections[1].rows,
              (std::vector<Row>{{"Tightened", "Rule", PendingText::Delta{"a", "b"}, std::nullopt, false},
                                {"Other half", "Also blocks", std::nullopt, std::nullopt, false}}));
    EXPECT_EQ(sections[2].title, "Waits out the delay");
    // The one row here whose last field is true: it belongs to the change that waits.
    EXPECT_EQ(sections[2].rows,
              (std::vector<Row>{{"Queued tier", "Tier", tierDelta,
                                 "Takes effect " + TimeFormat::dateAndTime(lands, calendar), true}}));
    EXPECT_EQ(sections[3].title, "Not used");
    // For skipped items the note is the reason given in the outcome. The delay gets no subject
    // label, since its title already says it, while the renamed item keeps "Name".
    EXPECT_EQ(sections[3].rows,
              (std::vector<Row>{
                  {"Delay", std::nullopt, std::nullopt, "Kestrova keeps its own delay.", false},
                  {"Renamed", "Name", std::nullopt, "Already named.", false}}));
}

// Walks the sentences from nothing known to everything known, then checks how the button follows
// the plan.
TEST_F(ImportReviewTest, ProvenanceLeftAloneAndTheEmptyPlan) {
    ImportPlan plan;
    EXPECT_EQ(ImportReviewText::provenance(plan, calendar), std::nullopt);
    plan.exportedAt = local(12, 14, 9, 30);
    const std::string date = TimeFormat::dateAndTime(*plan.exportedAt, calendar);
    EXPECT_EQ(ImportReviewText::provenance(plan, calendar), "This file was saved " + date + ".");
    // An empty version counts as none; otherwise the sentence would end in a dangling "by
    // Kestrova".
    plan.appVersion = "";
    EXPECT_EQ(ImportReviewText::provenance(plan, calendar), "This file was saved " + date + ".");
    plan.appVersion = "1.4";
    EXPECT_EQ(ImportReviewText::provenance(plan, calendar),
              "This file was saved " + date + ", by Kestrova 1.4.");

    // An empty list gives no sentence at all, one name takes the singular, and two switch the
    // verbs and pronouns to the plural.
    EXPECT_EQ(ImportReviewText::leftAlone({}), std::nullopt);
    EXPECT_EQ(ImportReviewText::leftAlone({"Mail"}),
              "Mail is managed here and not in the file. An import only ever adds, so it stays "
              "exactly as it is.");
    EXPECT_EQ(ImportReviewText::leftAlone({"Mail", "Notes"}),
              "Mail and Notes are managed here and not in the file. An import only ever adds, so "
              "they stay exactly as they are.");

    // Nothing to do: no sections, the "nothing" headline and a disabled button.
    EXPECT_TRUE(ImportReviewText::sections(plan, calendar).empty());
    EXPECT_EQ(plan.headline(), "There is nothing in this file that is not already set up here.");
    EXPECT_EQ(ImportReviewText::applyTitle(plan), "Nothing to apply");
    EXPECT_FALSE(ImportReviewText::canApply(plan));
    // The plan still has no items, so it is the edits that decide whether it can be applied; one
    // edit turns both the title and the button's state.
    plan.edits.push_back({ImportPlan::Edit::SetNickname{testing::uuid(1), "Mail"}});
    EXPECT_EQ(ImportReviewText::applyTitle(plan), "Apply this setup");
    EXPECT_TRUE(ImportReviewText::canApply(plan));
}

TEST_F(ImportReviewTest, ApplyingAChosenFileGoesThroughTheModelAndCancelChangesNothing) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    make(state);
    ConfigExport file;
    file.exportedAt = clock.now().adding(-3600);
    // Taking over the state's own delay keeps a difference in delay out of the plan.
    file.loosenDelayHours = state.config.loosenDelayHours;
    Target video;
    video.kind = TargetKind::host("video.example");
    video.rule = rule(45);
    // One target the state already has, with its rule cut from 60 to 30, and one it lacks, so the
    // import both changes and adds.
    file.targets = {ExportedTarget(app(1, rule(30))), ExportedTarget(video)};
    files.files["/home/user/setup.json"] = file.json();

    const auto review = model->review("/home/user/setup.json");
    ASSERT_TRUE(std::holds_alternative<ImportPlan>(review));
    // The stored bytes themselves are kept, so any write by Cancel or Back that altered the state
    // would show.
    const auto before = defaults.data(SharedStore::stateKey);
    int backs = 0;
    std::optional<std::string> shown;
    // The callbacks capture these locals by reference, so the locals are declared before the
    // widget and outlive it. Cancel and Back share the first callback, which is why the count
    // reaches 2.
    ImportReview cancelled(std::get<ImportPlan>(review), calendar, [&] { ++backs; },
                           [&] { shown = model->applyImport(std::get<ImportPlan>(review)); });
    EXPECT_EQ(cancelled.applyButton()->text(), QStringLiteral("Apply this setup"));
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(cancelled.backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 2);
    EXPECT_FALSE(shown);
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);

    // Drops the reasons gathered while the model was set up, so the next check proves that
    // applying enforces exactly once, as "import".
    enforcer.reasons.clear();
    QTest::mouseClick(cancelled.applyButton(), Qt::LeftButton);
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"import"});
    EXPECT_EQ(shown, std::get<ImportPlan>(review).confirmation(calendar));
    // Two targets and not three: the file's first target was merged into the existing one, whose
    // rule is now the tighter 30.
    EXPECT_EQ(stored().config.targets.size(), 2U);
    EXPECT_EQ(stored().config.targets[0].rule, rule(30));
}

}  // namespace importreviewtest
}  // namespace
}  // namespace kestrova::app
