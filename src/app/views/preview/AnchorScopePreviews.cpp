#include "app/views/anchor/AnchorPane.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

namespace {

// The pane with its Scope screen open.
QWidget* scopeScreen(PreviewModel& preview) {
    auto* pane = new AnchorPane(preview.model(), [](AddChoice) {}, [] {});
    pane->open(AnchorPaneRows::Screen::scope);
    return pane;
}

// The Anchor up, everything but its two held.
SharedState everythingExcept() {
    SharedState state = PreviewModel::sampleAnchorUp();
    state.config.anchor.scope = AnchorProfile::Scope::everythingExcept;
    return state;
}

}  // namespace

std::vector<ScreenPreview> anchorScopePreviews() {
    const std::vector<QSize> paneSizes{QSize(760, 660), QSize(560, 600)};
    return {
        {"anchor-scope-screen", paneSizes, scopeScreen, PreviewModel::sampleAnchorUp},
        {"anchor-scope-screen-everything", paneSizes, scopeScreen, everythingExcept},
        // The sample's Anchor holds: the chips are off and the lead says why.
        {"anchor-scope-screen-anchored", paneSizes, scopeScreen},
    };
}

}  // namespace kestrova::app
