/*
 * Joins the screen folders' preview lists into one, in the order the loop names them. A list
 * function left out of the loop is missing from the result.
 */
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

std::vector<ScreenPreview> screenPreviews() {
    std::vector<ScreenPreview> all;
    for (auto list : {homePreviews, onboardingPreviews, guidePreviews, helpPreviews, listPreviews, addingPreviews, webFilterPreviews, editorPreviews, detailPreviews, settingsPreviews, anchorPreviews, anchorScopePreviews, anchorMarksPreviews, pendingPreviews, addWebsitePreviews, applyRulePreviews, activityLogPreviews, diagnosticsPreviews, importReviewPreviews, devicesPreviews}) {
        // The returned list lives until its loop ends, so its previews can be moved out.
        for (ScreenPreview& preview : list()) {
            all.push_back(std::move(preview));
        }
    }
    return all;
}

}  // namespace kestrova::app
