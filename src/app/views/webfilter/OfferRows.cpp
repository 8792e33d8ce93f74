/*
 * Turns the filter's status, the host and what is known of the browsers into the complete text and
 * buttons of the offer. The status kind decides which parts appear; the reach only changes the
 * wording while the filter is not on.
 */
#include "app/views/webfilter/OfferRows.h"

namespace kestrova::app::OfferRows {

namespace {

using StatusKind = WebFilterStatus::Kind;

std::vector<Button> buttons(StatusKind kind) {
    switch (kind) {
        case StatusKind::notInstalled:
        // A failed install offers the same pair as no install, so the user can try again.
        case StatusKind::failed:
            return {{Button::Role::install, "Install the web filter", true, Colour::ember, true},
                    {Button::Role::notNow, "Not now", false, Colour::muted, false}};
        case StatusKind::on:
            return {{Button::Role::done, "Done", true, Colour::ember, true}};
        // Every other kind gets a plain Done, which Return still presses.
        default:
            return {{Button::Role::done, "Done", false, std::nullopt, true}};
    }
}

}  // namespace

Offer of(const std::string& host, const WebFilterStatus& status, const BrowserReach::Found& found,
         const Reach& reach) {
    const StatusKind kind = status.kind;
    Offer offer;
    offer.eyebrow = "Your password, once";
    offer.headline = kind == StatusKind::on
                         ? "The web filter is on."
                         : BrowserReach::headline(reach.answering, reach.ruled);
    if (kind != StatusKind::on) {
        // The host as given, first, with no quotation marks.
        offer.paragraphs = {
            host + (reach.ruled ? " is held" : " will be held, once it has a rule,") +
                " in the browsers that run Kestrova's add-on, which reads the address "
                "bar and sends a blocked tab to the shield page. " +
                BrowserReach::sentence(found),
            "It cannot see anything off that list: a browser Kestrova has not met, a site "
            "installed as a web app, or an app that loads a page on its own. The web filter "
            "closes all of them at once — a small system service that refuses the connection "
            "itself, whatever opened it. It is the difference between a site that is awkward "
            "to reach and one that is not there."};
    }
    if (kind != StatusKind::notInstalled) {
        offer.status =
            StatusLine{status.label(), kind == StatusKind::on ? Colour::moss : Colour::pending};
    }
    offer.buttons = buttons(kind);
    if (kind != StatusKind::notInApplications) {
        offer.footnote = footnoteText;
    }
    // Tied to the same test as the footnote, whose promise not to ask again fits only an offer
    // that gets recorded.
    offer.recordsOffer = kind != StatusKind::notInApplications;
    return offer;
}

}  // namespace kestrova::app::OfferRows
