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

// The sample with the Anchor up, its two kinds listed under the chosen scope.
SharedState upAnchor() {
    SharedState state = PreviewModel::sample();
    state.config.anchor.isAnchored = false;
    state.config.anchor.anchoredAt.reset();
    return state;
}

SharedState everythingExcept() {
    SharedState state = upAnchor();
    state.config.anchor.scope = AnchorProfile::Scope::everythingExcept;
    return state;
}

}  // namespace

std::vector<ScreenPreview> anchorScopePreviews() {
    const std::vector<QSize> paneSizes{QSize(760, 660), QSize(560, 600)};
    return {
        {"anchor-scope-screen", paneSizes, scopeScreen, upAnchor},
        {"anchor-scope-screen-everything", paneSizes, scopeScreen, everythingExcept},
        // The sample's Anchor holds: the chips are off and the lead says why.
        {"anchor-scope-screen-anchored", paneSizes, scopeScreen},
    };
}

}  // namespace kestrova::app
