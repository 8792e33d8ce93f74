#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/notes/ReleaseNotes.h"
#include "core/notes/Version.h"

namespace kestrova {

// What the release notes list shows, worked out from the releases it is given:
// one card per release, in the order given, with nothing sorted or dropped.
namespace ReleaseListRows {

// The palette colour a label is drawn in.
enum class Tint { faint, amber, moss, ember };

inline constexpr std::string_view currentMark = "This build";

struct ChangeRow {
    std::string kindLabel;
    Tint kindTint = Tint::amber;
    std::optional<std::string> badge;  // drawn faint, after the kind
    std::string title;
    std::string detail;
    // Read as one element: kind, title and detail; the badge is not read.
    std::string accessibleLabel;

    friend bool operator==(const ChangeRow&, const ChangeRow&) = default;
};

struct Card {
    std::string id;    // the release's version as written
    std::string line;  // above the card: "1.2.0 · 3 March 2025"
    std::string channelLabel;
    bool isCurrent = false;  // marked with `currentMark`
    std::string headline;
    std::string lead;
    std::vector<ChangeRow> changes;

    friend bool operator==(const Card&, const Card&) = default;
};

std::string_view channelLabel(ReleaseNotes::Channel channel);
std::string_view kindLabel(ReleaseNotes::Kind kind);
Tint kindTint(ReleaseNotes::Kind kind);

// `running`: the running build's version, none when it has none. Every release whose
// version reads as it is marked, so "1.2" and "1.2.0" both are.
std::vector<Card> cards(const std::vector<ReleaseNotes::Release>& releases,
                        const std::optional<Version>& running, ReleaseNotes::Platform platform);

}  // namespace ReleaseListRows
}  // namespace kestrova
