#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

namespace {

QWidget* onAnchorHalf(PreviewModel& preview) {
    auto* root = new RootView(preview.model(), preview.notifications());
    if (root->home() != nullptr) {
        root->home()->showHalf(Half::anchor);
    }
    return root;
}

// The Anchor up, with a kind no target covers and a website, so the list shows its
// buttons, its badges and an installed application's name.
SharedState anchorUp() {
    SharedState state = PreviewModel::sample();
    AnchorProfile& anchor = state.config.anchor;
    anchor.isAnchored = false;
    anchor.anchoredAt.reset();
    anchor.kinds.push_back(TargetKind::macApp("org.example.Chat"));
    anchor.kinds.push_back(TargetKind::host("shopping.example.com"));
    return state;
}

}  // namespace

std::vector<ScreenPreview> listPreviews() {
    const std::vector<QSize> sizes = {QSize(1100, 720), QSize(900, 600)};
    return {
        {"rules-list", sizes, [](PreviewModel& preview) { return new RootView(preview.model(), preview.notifications()); }},
        {"held-list", sizes, onAnchorHalf},
        {"held-list-anchor-up", sizes, onAnchorHalf, anchorUp},
    };
}

}  // namespace kestrova::app
