/*
 * Supplies one picture of the page that reviews a setup file before it is restored. The plan on
 * show is not made by hand: an altered copy of the model's own state is written as JSON to the
 * in-memory file source, and the model's review reads it back.
 */
#include <QVBoxLayout>

#include "app/views/importreview/ImportReviewList.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "core/setup/ConfigExport.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {

namespace {

// A file saved on another computer: one rule tighter, one looser, a new website, a
// further host and an entry that matches nothing here.
ImportPlan samplePlan(PreviewModel& preview) {
    const SharedState state = preview.model().state();
    ConfigExport file;
    file.exportedAt = PreviewModel::local(12, 10, 21, 15);
    file.appVersion = "1.4";
    // Needs at least four targets, the first two with rules. In the sample the first budget drops
    // from 60 to 30 minutes and the second rises from 45 to 120, which gives one tighter rule and
    // one looser.
    std::vector<Target> targets(state.config.targets.begin(), state.config.targets.begin() + 4);
    targets[0].rule->dailyBudgetMinutes = 30;
    targets[1].rule->dailyBudgetMinutes = 120;
    targets[1].utilityLevel = Utility::hazard;
    // Replaces the sample's extra host instead of adding to it, so the file names a host the model
    // does not have.
    targets[3].also = std::vector<TargetKind>{TargetKind::host("social.example.org")};
    Target garden;
    garden.kind = TargetKind::host("garden.example.com");
    garden.nickname = "Garden forum";
    targets.push_back(garden);
    for (const Target& target : targets) {
        file.targets.emplace_back(target);
    }
    ExportedTarget category;
    category.kind = ExportedTarget::Kind::category;
    category.name = "Games";
    file.targets.push_back(category);
    // The file must be stored before the review, which looks it up by this same path.
    preview.files().files["/preview/setup.json"] = file.json();
    const auto review = preview.model().review("/preview/setup.json");
    // A review that gives no plan yields an empty one, so the page is still drawn.
    return std::holds_alternative<ImportPlan>(review) ? std::get<ImportPlan>(review) : ImportPlan{};
}

}  // namespace

std::vector<ScreenPreview> importReviewPreviews() {
    return {
        {"import-review", {QSize(560, 640)},
         [](PreviewModel& preview) {
             auto* page = new ImportReview(samplePlan(preview), preview.calendar(), {}, {});
             page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
             return new SheetFrame(QStringLiteral("Restore from a file"), 560, 640, page);
         }},
    };
}

}  // namespace kestrova::app
