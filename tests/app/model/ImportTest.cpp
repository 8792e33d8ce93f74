/*
 * Checks the two steps of importing a setup file. review reads a path and gives either a plan or a
 * refusal, and saves nothing in either case; applyImport later carries out the plan against the
 * stored state. A refusal is logged, while a good review stays silent until its plan is applied.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"

namespace kestrova::app::testing {
namespace {
namespace importtest {

class ImportTest : public ModelTest {
protected:
    void begin(const SharedState& state) {
        make(state);
        clearLog();
        enforcer.reasons.clear();
    }
    static ExportedTarget entry(const Target& target) { return ExportedTarget(target); }
    // Stores the file's JSON in memory under the path, where review will look for it, so no real
    // file is touched.
    void putFile(const std::string& path, const ConfigExport& file) {
        files.files[path] = file.json();
    }
};

// Tighter rules land at once, looser ones wait out their delay, a new target is added;
// the plan is made at the review's trusted now and replayed at the moment it is applied.
TEST_F(ImportTest, ASetupFileReviewedAndApplied) {
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2, rule(60))};
    begin(state);
    // Against the stored rules of 60, the 30 is tighter and must land at once, the 120 is looser
    // and must wait. The video target matches nothing stored and is added.
    Target tighter = app(1, rule(30));
    Target looser = app(2, rule(120));
    Target video;
    video.kind = TargetKind::host("video.example");
    video.rule = rule(45);
    ConfigExport file;
    file.exportedAt = clock.now().adding(-3600);
    // The same delay as the stored one, so that it adds no change of its own and the looser rule
    // is the only thing queued.
    file.loosenDelayHours = state.config.loosenDelayHours;
    file.targets = {entry(tighter), entry(looser), entry(video)};
    putFile("/home/user/setup.json", file);

    const auto review = model->review("/home/user/setup.json");
    ASSERT_TRUE(std::holds_alternative<ImportPlan>(review));
    // The check above must come first, as std::get throws if the review holds a refusal.
    const ImportPlan plan = std::get<ImportPlan>(review);
    EXPECT_EQ(plan.plannedAt, trustedNow());
    EXPECT_EQ(stored().config.targets.size(), 2u) << "a review saves nothing";
    EXPECT_TRUE(messages().empty());

    // Two minutes pass between review and applying, so the plan's own time is no longer the
    // present one.
    clock.advance(120);
    const Date applying = trustedNow();
    const std::string confirmation = model->applyImport(plan);

    const SharedState after = stored();
    EXPECT_EQ(confirmation, plan.confirmation(calendar));
    EXPECT_EQ(after.config.targets[0].rule, rule(30)) << "the tighter rule at once";
    EXPECT_EQ(after.config.targets[1].rule, rule(60)) << "the looser one waits";
    ASSERT_EQ(after.pending.size(), 1u);
    EXPECT_EQ(after.pending[0].kind, PendingKind::setRule(uuid(2), rule(120)));
    // The wait must end after the moment of applying, not merely after the review.
    EXPECT_GT(after.pending[0].effectiveAt, applying);
    ASSERT_EQ(after.config.targets.size(), 3u);
    EXPECT_EQ(after.config.targets[2].kind, TargetKind::host("video.example"));
    // The whole import is one line and one enforcer reason, with counts taken from the reviewed
    // plan.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "imported a setup: " + std::to_string(plan.added().size()) +
                              " new, " + std::to_string(plan.immediate().size()) + " now, " +
                              std::to_string(plan.queued().size()) + " queued, " +
                              std::to_string(plan.skipped().size()) + " not used"});
    EXPECT_EQ(plan.queued().size(), 1u);
    EXPECT_GE(plan.immediate().size(), 1u);
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"import"});
}

TEST_F(ImportTest, RefusedFilesAreLoggedAndChangeNothing) {
    begin(SharedState());
    ConfigExport phone;
    phone.platform = ConfigExport::Platform::iOS;
    putFile("/home/user/phone.json", phone);
    // Ten bytes over the limit and nothing but spaces. It is no valid JSON either, but the refusal
    // is about size and carries the actual length.
    files.files["/home/user/big.json"] = std::string(ConfigImport::largestFileBytes + 10, ' ');
    const auto before = defaults.data(SharedStore::stateKey);

    struct Case {
        std::string path;
        ConfigImport::Refusal refusal;
    };
    // The first path was never stored, so opening it fails, and the refusal passes on the reason
    // given.
    const std::vector<Case> cases = {
        {"/home/user/missing.json",
         {ConfigImport::Refusal::CouldNotOpen{"No such file or directory"}}},
        {"/home/user/phone.json", {ConfigImport::Refusal::WrongPlatform{}}},
        {"/home/user/big.json",
         {ConfigImport::Refusal::TooBig{ConfigImport::largestFileBytes + 10}}},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto review = model->review(c.path);
        ASSERT_TRUE(std::holds_alternative<ConfigImport::Refusal>(review));
        EXPECT_EQ(std::get<ConfigImport::Refusal>(review), c.refusal);
        lines.push_back("import refused: " + c.refusal.description());
    }
    // The model is made once for all cases, so the log gathers one line per refusal, in the order
    // tried.
    EXPECT_EQ(messages(), lines);
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(enforcer.reasons.empty());
}

}  // namespace importtest
}  // namespace
}  // namespace kestrova::app::testing
