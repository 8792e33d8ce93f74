/*
 * Previews the Anchor pane, its schedule screen and sheet, and the main window opened on the
 * Anchor half. An entry may name a state function, here freeAnchor or heldAnchor, and a maker that
 * builds the widget on the preview's model. Makers that need the finished setup link a phone
 * first, before the widget is built.
 */
#include <memory>

#include "app/views/anchor/AnchorPane.h"
#include "app/views/anchor/AnchorScheduleSheet.h"
#include "app/views/home/RootView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {

namespace {

// This computer on the link beside a phone that can release the Anchor, and the guide
// finished.
void linkPhone(PreviewModel& preview) {
    preview.linkPhone();
    preview.model().finishGuide(Half::anchor);
}

// Builds the id from `n`, so the same number gives the same id on every run; schedules shown
// together need different numbers.
AnchorSchedule schedule(int n, std::int64_t minute, Weekdays days,
                        std::optional<std::int64_t> lift) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x5B;
    bytes[15] = std::uint8_t(n);
    return AnchorSchedule{Uuid(bytes), minute, days, lift};
}

// The sample with the Anchor up and two drop times.
SharedState freeAnchor() {
    SharedState state = PreviewModel::sample();
    AnchorProfile& anchor = state.config.anchor;
    anchor.isAnchored = false;
    // Cleared along with the flag, so a raised Anchor has no moment of dropping left over.
    anchor.anchoredAt.reset();
    // Times are minutes since midnight: 22 * 60 is 1320, or 10 PM, and 7 * 60 is 420, or 7 AM. The
    // second schedule has no lift time.
    anchor.schedules = {schedule(1, 22 * 60, Weekdays::workdays, 7 * 60),
                        schedule(2, 21 * 60, Weekdays::weekend, std::nullopt)};
    return state;
}

// Down since yesterday evening, lifting tomorrow morning.
SharedState heldAnchor() {
    // Starts from freeAnchor, so the two schedules are there as well and only the hold is added.
    SharedState state = freeAnchor();
    AnchorProfile& anchor = state.config.anchor;
    anchor.isAnchored = true;
    anchor.anchoredAt = PreviewModel::local(12, 13, 21, 0);
    anchor.until = PreviewModel::local(12, 15, 7, 0);
    return state;
}

// The callbacks do nothing: buttons that lead out of the pane have no effect in a preview.
QWidget* pane(PreviewModel& preview) {
    return new AnchorPane(preview.model(), [](AddChoice) {}, [] {});
}

QWidget* linkedPane(PreviewModel& preview) {
    linkPhone(preview);
    return pane(preview);
}

}  // namespace

std::vector<ScreenPreview> anchorPreviews() {
    const std::vector<QSize> paneSizes{QSize(760, 660), QSize(560, 600)};
    // The only pane entry that links no phone and leaves the guide unfinished.
    return {
        {"anchor-pane-guide", paneSizes, pane},
        {"anchor-pane-free", paneSizes, linkedPane, freeAnchor},
        {"anchor-pane-anchored", paneSizes, linkedPane, heldAnchor},
        {"anchor-schedule-screen", paneSizes,
         [](PreviewModel& preview) {
             // The cast holds because linkedPane returns what pane() makes, which is an
             // AnchorPane; it must change if pane() ever wraps it.
             auto* made = static_cast<AnchorPane*>(linkedPane(preview));
             made->open(AnchorPaneRows::Screen::schedule);
             return static_cast<QWidget*>(made);
         },
         freeAnchor},
        {"anchor-schedule-sheet", {QSize(AnchorScheduleSheet::sheetWidth, AnchorScheduleSheet::sheetHeight)},
         [](PreviewModel& preview) {
             return static_cast<QWidget*>(new SheetFrame(
                 QStringLiteral("Schedule"), AnchorScheduleSheet::sheetWidth,
                 AnchorScheduleSheet::sheetHeight, new AnchorScheduleSheet(preview.model())));
         },
         freeAnchor},
        {"main-window-anchor-free", {QSize(1100, 720)},
         [](PreviewModel& preview) {
             linkPhone(preview);
             // Set before RootView is made, so the window is built with the Anchor half as its
             // start.
             preview.model().setStartHalf(Half::anchor);
             return static_cast<QWidget*>(new RootView(preview.model(), preview.notifications()));
         },
         freeAnchor},
    };
}

}  // namespace kestrova::app
