/*
 * Builds the pieces for all the guide's steps once and afterwards switches only their visibility
 * and texts, so the buttons the accessors hand out stay the same objects. refresh() turns the
 * guide's live step into one piece through AnchorPaneRows::guideAction and writes the link's
 * detail. The constructor leaves that detail empty and does not call refresh(), so the owner has
 * to call it once before showing the widget and again when the model changes.
 */
#include "app/views/anchor/AnchorGuideAction.h"

#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/AnchorPaneRows.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/help/HelpText.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/QtText.h"

namespace kestrova::app {

AnchorGuideAction::AnchorGuideAction(AppModel& model, std::function<void()> onChooseApps,
                                     std::function<void()> onDrop, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* pieces = new QVBoxLayout(this);
    pieces->setContentsMargins(0, 0, 0, 0);
    checkAgainBox_ = new QWidget(this);
    auto* check = new QVBoxLayout(checkAgainBox_);
    check->setContentsMargins(0, 0, 0, 0);
    check->setSpacing(8);
    checkAgain_ = new GuideButton(
        qt(AnchorPaneRows::checkAgainTitle), QStringLiteral("arrow.clockwise"),
        [this] { model_.checkLink(); }, checkAgainBox_);
    check->addWidget(checkAgain_, 0, Qt::AlignLeft);
    const auto detailStyle = EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular);
    // The colour is given when a text is made, so there is one text for each colour and
    // linkDetail() picks between them.
    linkDetailMuted_ = new HelpText({}, detailStyle, Ember::muted());
    linkDetailEmber_ = new HelpText({}, detailStyle, Ember::ember());
    linkDetailMuted_->setMinimumWidth(280);
    linkDetailEmber_->setMinimumWidth(280);
    check->addWidget(linkDetailMuted_);
    check->addWidget(linkDetailEmber_);
    pieces->addWidget(checkAgainBox_);
    chooseApps_ = new GuideButton(qt(AnchorPaneRows::chooseAppsTitle), QStringLiteral("plus"),
                                  std::move(onChooseApps), this);
    pieces->addWidget(chooseApps_, 0, Qt::AlignLeft);
    drop_ = makeDropButton(this);
    // Calling an empty std::function throws, so a missing callback makes the press do nothing.
    connect(drop_, &QAbstractButton::clicked, this, [onDrop = std::move(onDrop)] {
        if (onDrop) {
            onDrop();
        }
    });
    pieces->addWidget(drop_, 0, Qt::AlignLeft);
}

HelpText* AnchorGuideAction::linkDetail() const {
    return model_.cloudAvailable() ? linkDetailMuted_ : linkDetailEmber_;
}

void AnchorGuideAction::refresh() {
    // A live index of 1 gives chooseApps and hides the other two; no live index gives none and
    // hides all three.
    const auto action =
        AnchorPaneRows::guideAction(liveIndex(guideFor(Half::anchor, model_)));
    checkAgainBox_->setVisible(action == AnchorPaneRows::GuideAction::checkAgain);
    chooseApps_->setVisible(action == AnchorPaneRows::GuideAction::chooseApps);
    drop_->setVisible(action == AnchorPaneRows::GuideAction::drop);
    const QString detail = qt(model_.link().detail(model_.now(), calendarOf(model_)));
    // Both texts get the new words, so the one that is hidden now is already current when the
    // folder's reach changes.
    for (HelpText* text : {linkDetailMuted_, linkDetailEmber_}) {
        text->setText(detail);
        text->setVisible(text == linkDetail());
    }
}

}  // namespace kestrova::app
