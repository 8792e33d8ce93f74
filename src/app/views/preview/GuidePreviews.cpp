#include <QVBoxLayout>

#include "app/views/anchor/AnchorGuideAction.h"
#include "app/views/detail/DetailRows.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/Ember.h"
#include "ui/EmberWall.h"

namespace kestrova::app {

namespace {

// The card as the detail pane holds it: on the wall, 24 points in.
QWidget* cardOnWall(PreviewModel& preview, Half half, QWidget* action) {
    auto* wall = new EmberWall;
    wall->setPalette(Ember::darkPalette());
    auto* column = new QVBoxLayout(wall);
    column->setContentsMargins(24, 24, 24, 24);
    auto* card = new GuideCard(guideFor(half, preview.model()), action);
    followModel(*card, preview.model(), half);
    column->addWidget(card);
    column->addStretch(1);
    return wall;
}

// The rules card under the control the detail pane puts under its live step, or none.
QWidget* rulesCard(PreviewModel& preview) {
    const auto action = DetailRows::guideAction(guideFor(Half::rules, preview.model()),
                                                preview.model().state().config);
    QWidget* button = nullptr;
    if (action) {
        button = new GuideButton(
            QString::fromStdString(action->title),
            action->symbol ? std::optional<QString>(QString::fromStdString(*action->symbol))
                           : std::nullopt,
            [] {});
    }
    return cardOnWall(preview, Half::rules, button);
}

// The Anchor card under the pane's own control for its live step.
QWidget* anchorCard(PreviewModel& preview) {
    auto* action = new AnchorGuideAction(preview.model(), [] {}, [] {});
    QWidget* wall = cardOnWall(preview, Half::anchor, action);
    action->refresh();
    return wall;
}

// The sample's Anchor with nothing chosen: the second step is the live one once linked.
SharedState nothingChosen() {
    SharedState state = PreviewModel::sample();
    AnchorProfile& anchor = state.config.anchor;
    anchor.kinds.clear();
    anchor.isAnchored = false;
    anchor.anchoredAt.reset();
    return state;
}


QWidget* linkedAnchorCard(PreviewModel& preview) {
    preview.linkPhone();
    return anchorCard(preview);
}

}  // namespace

std::vector<ScreenPreview> guidePreviews() {
    const QSize detail(560, 540);
    return {
        {"guide-card-rules-new", {detail},
         [](PreviewModel& preview) { return rulesCard(preview); }, [] { return SharedState{}; }},
        {"guide-card-rules", {detail},
         [](PreviewModel& preview) { return rulesCard(preview); }},
        // One for each step of the Anchor's guide, each under its own control.
        {"guide-card-anchor", {detail}, anchorCard},
        {"guide-card-anchor-choose", {detail}, linkedAnchorCard, nothingChosen},
        {"guide-card-anchor-drop", {detail}, linkedAnchorCard, PreviewModel::sampleAnchorUp},
    };
}

}  // namespace kestrova::app
