#pragma once

#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/SharedState.h"

namespace kestrova::app {

class PreviewModel;

// One screen as `kestrova-screens` shows it and the picture test draws it: made over
// a preview model, at each of its specified sizes.
struct ScreenPreview {
    std::string name;  // lower case and dashes; the picture's file name
    std::vector<QSize> sizes;
    std::function<QWidget*(PreviewModel&)> make;
    // The state it starts from; the preview model's sample when empty.
    std::function<SharedState()> state = {};
    bool onboarded = true;
    // A sheet whose body scrolls: at its default size it is drawn as tall as its content,
    // so the render shows it whole.
    bool tallAsContent = false;
};

// Each screen folder lists its own previews.
std::vector<ScreenPreview> homePreviews();
std::vector<ScreenPreview> onboardingPreviews();
std::vector<ScreenPreview> guidePreviews();
std::vector<ScreenPreview> helpPreviews();
std::vector<ScreenPreview> listPreviews();
std::vector<ScreenPreview> addingPreviews();
std::vector<ScreenPreview> webFilterPreviews();
std::vector<ScreenPreview> editorPreviews();
std::vector<ScreenPreview> detailPreviews();
std::vector<ScreenPreview> settingsPreviews();
std::vector<ScreenPreview> anchorPreviews();
std::vector<ScreenPreview> anchorScopePreviews();
std::vector<ScreenPreview> anchorMarksPreviews();
std::vector<ScreenPreview> pendingPreviews();
std::vector<ScreenPreview> addWebsitePreviews();
std::vector<ScreenPreview> applyRulePreviews();
std::vector<ScreenPreview> activityLogPreviews();
std::vector<ScreenPreview> diagnosticsPreviews();
std::vector<ScreenPreview> importReviewPreviews();
std::vector<ScreenPreview> devicesPreviews();

// Every screen's previews, in one list.
std::vector<ScreenPreview> screenPreviews();

}  // namespace kestrova::app
