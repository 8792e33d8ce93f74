/*
 * Previews the sheet that gives one target's rule to others, with nothing ticked and with four
 * candidates ticked.
 */
#include "app/model/AppModel.h"
#include "app/views/applyrule/ApplyRuleSheet.h"
#include "app/views/applyrule/ApplyRuleText.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/sheetkit/TileLookup.h"

namespace kestrova::app {

namespace {

// The rule of the sample's first target given to the others.
ApplyRuleSheet* sheet(PreviewModel& preview, bool tickSome) {
    const Config& config = preview.model().state().config;
    // The first target is the source of the rule, so it is left out of the candidates. It must
    // exist and have a rule, as the rule is dereferenced below.
    std::vector<Target> candidates(config.targets.begin() + 1, config.targets.end());
    auto* made = new ApplyRuleSheet(candidates, *config.targets.front().rule, config,
                                    preview.calendar(), {}, tileLookup(preview.model().appInfo()));
    if (tickSome) {
        // These index the candidates, not the targets: 0 is the second target. The highest, 6,
        // needs at least eight targets in the sample.
        for (std::size_t i : {0U, 2U, 5U, 6U}) {
            made->setTicked(candidates[i].id, true);
        }
    }
    return made;
}

}  // namespace

std::vector<ScreenPreview> applyRulePreviews() {
    const QSize size(ApplyRuleText::width, ApplyRuleText::height);
    return {
        {"apply-rule", {size}, [](PreviewModel& preview) { return sheet(preview, false); }},
        {"apply-rule-ticked", {size}, [](PreviewModel& preview) { return sheet(preview, true); }},
    };
}

}  // namespace kestrova::app
