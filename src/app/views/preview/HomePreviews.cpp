/*
 * Supplies pictures of the whole main window, built over the preview's model and notification
 * centre. The Anchor picture is the rules one with the other half shown, and the welcome picture
 * starts from an empty state.
 */
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

std::vector<ScreenPreview> homePreviews() {
    return {
        {"main-window-rules", {QSize(1100, 720), QSize(900, 600)},
         [](PreviewModel& preview) { return new RootView(preview.model(), preview.notifications()); }},
        {"main-window-anchor", {QSize(1100, 720), QSize(900, 600)},
         [](PreviewModel& preview) {
             auto* root = new RootView(preview.model(), preview.notifications());
             // The home view belongs to the finished root, so the half can only be switched after
             // construction, and home() must not be null.
             root->home()->showHalf(Half::anchor);
             return root;
         }},
        {"onboarding-welcome", {QSize(1100, 720)},
         [](PreviewModel& preview) { return new RootView(preview.model(), preview.notifications()); },
         [] { return SharedState{}; }, false},
    };
}

}  // namespace kestrova::app
