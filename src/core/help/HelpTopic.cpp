/*
 * Keeps the help topics' fixed texts and the hub layout in compile-time tables and answers lookups
 * from them. Lookups by topic go through row(), which uses the enum value as an index, while
 * fromRawValue() searches the same table by name. The spans from all() and hubCards() view static
 * arrays, so they stay valid for the whole run. Only detail() returns a new string, because one
 * topic's line depends on the running release.
 */
#include "core/help/HelpTopic.h"

#include <array>

namespace kestrova::HelpTopics {
namespace {

struct Row {
    HelpTopic topic;
    std::string_view name;
    std::string_view title;
    std::string_view detail;
    std::string_view symbol;
};

// Rows must stand in the order of the HelpTopic enumerators, since they are found by position:
// HelpTopic::targets has the value 2 and reads rows[2]. A row out of place would give a topic
// another one's texts.
constexpr std::array rows{
    Row{HelpTopic::windows, "windows", "Windows and budgets", "Hours you allow, minutes a day",
        "clock"},
    Row{HelpTopic::delay, "delay", "Why changes wait", "The delay, and what shortens it",
        "hourglass"},
    Row{HelpTopic::targets, "targets", "Apps and websites",
        "What Kestrova can hold, and how to add it", "square.grid.2x2"},
    Row{HelpTopic::blocking, "blocking", "How blocking works here",
        "No screen-time service on Linux, so Kestrova does it", "bolt.shield"},
    Row{HelpTopic::devices, "devices", "The Anchor", "One tap here. Your phone's tag lifts it.",
        "laptopcomputer.and.iphone"},
    Row{HelpTopic::elsewhere, "elsewhere", "Outside the window",
        "The tray icon, the widget, notifications", "menubar.arrow.up.rectangle"},
    Row{HelpTopic::stuck, "stuck", "If something gets stuck", "What to try, and the one way out",
        "wrench.and.screwdriver"},
    Row{HelpTopic::about, "about", "About", "What it keeps, and what leaves this computer",
        "info.circle"},
    Row{HelpTopic::whatsNew, "whatsNew", "What's new", "", "sparkles"},
};

constexpr std::array topics{HelpTopic::windows,  HelpTopic::delay,     HelpTopic::targets,
                            HelpTopic::blocking, HelpTopic::devices,   HelpTopic::elsewhere,
                            HelpTopic::stuck,    HelpTopic::about,     HelpTopic::whatsNew};

// HubCard holds only a span, so each card's topics need a named array that outlives it.
constexpr std::array rulesCard{HelpTopic::windows, HelpTopic::delay, HelpTopic::targets};
constexpr std::array anchorCard{HelpTopic::devices};
constexpr std::array hereCard{HelpTopic::blocking, HelpTopic::elsewhere};
constexpr std::array needCard{HelpTopic::stuck, HelpTopic::about, HelpTopic::whatsNew};

constexpr std::array cards{
    HubCard{"The rules", rulesCard},
    HubCard{"The Anchor", anchorCard},
    HubCard{"On this computer", hereCard},
    HubCard{"If you need it", needCard},
};

const Row& row(HelpTopic topic) { return rows[std::size_t(topic)]; }

}  // namespace

std::span<const HelpTopic> all() { return topics; }

std::string_view rawValue(HelpTopic topic) { return row(topic).name; }

std::optional<HelpTopic> fromRawValue(std::string_view name) {
    for (const Row& candidate : rows) {
        // The match is case-sensitive: "whatsNew" finds its topic, "whatsnew" ends in none.
        if (candidate.name == name) {
            return candidate.topic;
        }
    }
    return std::nullopt;
}

std::string_view rowTitle(HelpTopic topic) { return row(topic).title; }

std::string_view tileSymbol(HelpTopic topic) { return row(topic).symbol; }

std::string detail(HelpTopic topic, const std::optional<ReleaseNotes::Release>& currentRelease) {
    // The table's detail for whatsNew is never read; its line is chosen below.
    if (topic != HelpTopic::whatsNew) {
        return std::string(row(topic).detail);
    }
    if (!currentRelease) {
        return std::string(whatsNewFallback);
    }
    // Version "1.4.0" with headline "Quieter tray" gives "1.4.0 · Quieter tray".
    return currentRelease->version + " \u00B7 " + currentRelease->headline;
}

std::span<const HubCard> hubCards() { return cards; }

}  // namespace kestrova::HelpTopics
