#include <QVBoxLayout>

#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/Ember.h"
#include "ui/EmberWall.h"

namespace kestrova::app {

namespace {

// The card as the detail pane holds it: on the wall, 24 points in.
QWidget* cardOnWall(PreviewModel& preview, Half half, const QString& button) {
    auto* wall = new EmberWall;
    wall->setPalette(Ember::darkPalette());
    auto* column = new QVBoxLayout(wall);
    column->setContentsMargins(24, 24, 24, 24);
    auto* card = new GuideCard(guideFor(half, preview.model()),
                               new GuideButton(button, QStringLiteral("plus"), [] {}));
    followModel(*card, preview.model(), half);
    column->addWidget(card);
    column->addStretch(1);
    return wall;
}

}  // namespace

std::vector<ScreenPreview> guidePreviews() {
    const QSize detail(560, 540);
    return {
        {"guide-card-rules-new", {detail},
         [](PreviewModel& preview) {
             return cardOnWall(preview, Half::rules, QStringLiteral("Add an app or website"));
         },
         [] { return SharedState{}; }},
        {"guide-card-rules", {detail},
         [](PreviewModel& preview) {
             return cardOnWall(preview, Half::rules, QStringLiteral("Add an app or website"));
         }},
        {"guide-card-anchor", {detail},
         [](PreviewModel& preview) {
             return cardOnWall(preview, Half::anchor, QStringLiteral("Choose what it holds"));
         }},
    };
}

}  // namespace kestrova::app
