/*
 * Turns releases into the texts and tints the release notes list shows. cards builds one card per
 * release and calls row for each change, and row takes its label and tint from kindLabel and
 * kindTint. Everything is computed from the arguments, with no state kept between calls.
 */
#include "core/notes/ReleaseListRows.h"

namespace kestrova::ReleaseListRows {

std::string_view channelLabel(ReleaseNotes::Channel channel) {
    switch (channel) {
    case ReleaseNotes::Channel::appStore:
        return "Release";
    case ReleaseNotes::Channel::testFlight:
        return "Preview";
    case ReleaseNotes::Channel::unreleased:
        break;
    }
    // The last case breaks out to this return, so a value outside the enumeration also gets a
    // label. kindLabel and kindTint are built the same way.
    return "Unreleased";
}

std::string_view kindLabel(ReleaseNotes::Kind kind) {
    switch (kind) {
    case ReleaseNotes::Kind::added:
        return "New";
    case ReleaseNotes::Kind::better:
        return "Better";
    case ReleaseNotes::Kind::fixed:
        break;
    }
    return "Fixed";
}

Tint kindTint(ReleaseNotes::Kind kind) {
    switch (kind) {
    case ReleaseNotes::Kind::added:
        return Tint::amber;
    case ReleaseNotes::Kind::better:
        return Tint::moss;
    case ReleaseNotes::Kind::fixed:
        break;
    }
    return Tint::ember;
}

namespace {

ChangeRow row(const ReleaseNotes::Change& change, ReleaseNotes::Platform platform) {
    ChangeRow shown;
    shown.kindLabel = kindLabel(change.kind);
    shown.kindTint = kindTint(change.kind);
    shown.badge = ReleaseNotes::badge(change.platform, platform);
    shown.title = change.title;
    shown.detail = change.detail;
    // Full stops separate the parts when read aloud, as in "New. Title. Detail".
    shown.accessibleLabel = shown.kindLabel + ". " + change.title + ". " + change.detail;
    return shown;
}

}  // namespace

std::vector<Card> cards(const std::vector<ReleaseNotes::Release>& releases,
                        const std::optional<Version>& running, ReleaseNotes::Platform platform) {
    std::vector<Card> shown;
    for (const auto& release : releases) {
        Card card;
        card.id = release.version;
        card.line = release.version + " \u00B7 " + release.dayLabel();
        card.channelLabel = channelLabel(release.channel);
        // Both sides are compared as parsed versions, not as text. Without a running version the
        // left side is false and no card is marked.
        card.isCurrent = running && Version::parse(release.version) == *running;
        card.headline = release.headline;
        card.lead = release.lead;
        for (const auto& change : release.changes) {
            card.changes.push_back(row(change, platform));
        }
        shown.push_back(std::move(card));
    }
    return shown;
}

}  // namespace kestrova::ReleaseListRows
