#include <QVBoxLayout>

#include "app/views/anchor/AnchorPaneRows.h"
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

}  // namespace

std::vector<ScreenPreview> guidePreviews() {
    const QSize detail(560, 540);
    return {
        {"guide-card-rules-new", {detail},
         [](PreviewModel& preview) { return rulesCard(preview); }, [] { return SharedState{}; }},
        {"guide-card-rules", {detail},
         [](PreviewModel& preview) { return rulesCard(preview); }},
        {"guide-card-anchor", {detail},
         [](PreviewModel& preview) {
             const QString title = QString::fromUtf8(AnchorPaneRows::chooseAppsTitle.data(),
                                                     qsizetype(AnchorPaneRows::chooseAppsTitle.size()));
             return cardOnWall(preview, Half::anchor,
                               new GuideButton(title, QStringLiteral("plus"), [] {}));
         }},
    };
}

}  // namespace kestrova::app
