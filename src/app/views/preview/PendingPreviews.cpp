/*
 * Supplies pictures of the sheet of waiting changes, once with several entries and once with none.
 * The full list adds three changes to the one the sample already holds, with due times chosen
 * around the preview's clock, which stands at 10:00 on 14 December.
 */
#include "app/views/pending/PendingSheet.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

namespace {

// The first byte differs from the one PreviewModel.cpp uses for its ids, so the two sets cannot
// collide. Only the low eight bits of n are kept, so distinct ids need n from 0 to 255.
Uuid changeID(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x5B;
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// The sample's waiting rule, one change already due, a change of the delay, and a rule
// change whose target has been removed since.
SharedState pendingSample() {
    SharedState state = PreviewModel::sample();
    const Date queued = PreviewModel::local(12, 13, 9, 0);
    const Uuid removed = changeID(99);
    // No target has this id, so the change has nothing to apply to; its rule is borrowed from the
    // first target.
    const PendingKind lostRule = PendingKind::setRule(removed, *state.config.targets[0].rule);
    state.pending.push_back({changeID(1), PendingKind::setDelay(12), queued,
                             PreviewModel::local(12, 15, 22, 0)});
    // Due at 9:55, five minutes before the preview's clock, while the next one falls due at 16:45
    // the same day.
    state.pending.push_back({changeID(2), PendingKind::removeTarget(state.config.targets[5].id),
                             queued, PreviewModel::local(12, 14, 9, 55)});
    state.pending.push_back({changeID(3), lostRule, queued, PreviewModel::local(12, 14, 16, 45)});
    return state;
}

}  // namespace

std::vector<ScreenPreview> pendingPreviews() {
    return {
        {"pending-changes", {QSize(PendingSheet::width, PendingSheet::height)},
         [](PreviewModel& preview) { return new PendingSheet(preview.model()); }, pendingSample},
        {"pending-changes-empty", {QSize(PendingSheet::width, PendingSheet::height)},
         [](PreviewModel& preview) { return new PendingSheet(preview.model()); },
         [] {
             SharedState state = PreviewModel::sample();
             state.pending.clear();
             return state;
         }},
    };
}

}  // namespace kestrova::app
