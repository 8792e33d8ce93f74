#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/notes/ReleaseNotes.h"

namespace kestrova {

// The nine subjects of the help window, in the order they are listed.
enum class HelpTopic { windows, delay, targets, blocking, devices, elsewhere, stuck, about, whatsNew };

namespace HelpTopics {

std::span<const HelpTopic> all();

// The topic's name, which is also its identifier ("whatsNew").
std::string_view rawValue(HelpTopic topic);
// The topic named exactly `name`; none for any other text.
std::optional<HelpTopic> fromRawValue(std::string_view name);

std::string_view rowTitle(HelpTopic topic);
// The system symbol name of the topic's tile.
std::string_view tileSymbol(HelpTopic topic);

inline constexpr std::string_view whatsNewFallback = "What changed, version by version";
// The line under the row title. What's new names `currentRelease`, the running
// version's release narrowed to this application, when there is one.
std::string detail(HelpTopic topic, const std::optional<ReleaseNotes::Release>& currentRelease);

// One card of the hub: a section label over the rows of its topics.
struct HubCard {
    std::string_view label;
    std::span<const HelpTopic> topics;
};
// The hub's cards in display order; every topic is in exactly one.
std::span<const HubCard> hubCards();

}  // namespace HelpTopics
}  // namespace kestrova
