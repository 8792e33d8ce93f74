/*
 * Lists the web filter offer sheet once for each status in a table, then two guidance figures at a
 * wide and a narrow size. The widgets are built when a preview's `make` is called; until then an
 * entry holds just its name, sizes and the kind to show.
 */
#include <QVBoxLayout>

#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/webfilter/PreviewFilter.h"
#include "app/views/webfilter/StepFigure.h"
#include "app/views/webfilter/WebFilterOfferSheet.h"
#include "ui/Ember.h"

namespace kestrova::app {

namespace {

using Kind = WebFilterStatus::Kind;

// The sheet for a website just added, over a filter brought to `kind`; the filter goes
// with the sheet.
QWidget* offer(PreviewModel& preview, Kind kind) {
    auto* filter = new PreviewFilter(preview.store());
    // Brought to its status before the sheet is made over it.
    filter->bringTo(kind);
    auto* sheet = new WebFilterOfferSheet("videos.example.com", filter->filter(), preview.model());
    // Qt deletes children in the base class destructor, so the filter outlives the sheet's own
    // members, which may still point to it.
    filter->setParent(sheet);
    return sheet;
}

// A figure at the top of a strip as wide as a directions card.
QWidget* figure(GuidanceFigure kind) {
    auto* strip = new QWidget;
    strip->setPalette(Ember::darkPalette());
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StepFigure(kind));
    // Takes up the height left over, so the figure stays at the top.
    column->addStretch(1);
    return strip;
}

}  // namespace

std::vector<ScreenPreview> webFilterPreviews() {
    const QSize sheet(OfferRows::sheetWidth, OfferRows::sheetHeight);
    // Name and status side by side; a new status needs one more row here and nothing else.
    const struct {
        const char* name;
        Kind kind;
    } statuses[] = {
        {"web-filter-offer-not-installed", Kind::notInstalled},
        {"web-filter-offer-installing", Kind::installing},
        {"web-filter-offer-awaiting-password", Kind::awaitingApproval},
        {"web-filter-offer-service-off", Kind::disabledInSettings},
        {"web-filter-offer-not-filtering", Kind::filterOff},
        {"web-filter-offer-on", Kind::on},
        {"web-filter-offer-failed", Kind::failed},
        {"web-filter-offer-denied", Kind::filterDenied},
        {"web-filter-offer-not-installed-copy", Kind::notInApplications},
    };
    std::vector<ScreenPreview> previews;
    for (const auto& status : statuses) {
        // Copied out because the lambda runs after this function has returned, when `statuses` is
        // gone.
        const Kind kind = status.kind;
        previews.push_back({.name = status.name,
                            .sizes = {sheet},
                            .make = [kind](PreviewModel& preview) { return offer(preview, kind); },
                            .tallAsContent = true});
    }
    // A card's width on the offer sheet, and a narrow one.
    previews.push_back({"step-figure-password-prompt",
                        {QSize(484, 170), QSize(220, 220)},
                        [](PreviewModel&) { return figure(GuidanceFigure::passwordPrompt); }});
    // Lower sizes than the password figure's, at the same two widths.
    previews.push_back({"step-figure-service-status",
                        {QSize(484, 60), QSize(220, 60)},
                        [](PreviewModel&) { return figure(GuidanceFigure::serviceStatus); }});
    return previews;
}

}  // namespace kestrova::app
