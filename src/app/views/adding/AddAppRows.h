#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/InstalledApp.h"

namespace kestrova::app {

// What the add-application sheet lists: the catalogue's applications, searched by name
// or id and shown in sections, running ones first. Pure: no Qt. Each application's
// search keys are folded once when the list arrives, so a keystroke over a thousand
// applications only compares.
class AddAppRows {
public:
    static constexpr std::string_view runningTitle = "Running now";
    static constexpr std::string_view allTitle = "All apps";
    static constexpr std::string_view matchesTitle = "Matches";
    static constexpr std::string_view lookingText = "Looking for apps…";
    static constexpr std::string_view noMatchText = "No app matches.";

    // One section: its title and its applications, as indices into apps().
    struct Section {
        std::string title;
        std::vector<std::size_t> apps;

        friend bool operator==(const Section&, const Section&) = default;
    };

    // One line of the list: a section's label, or an application inside its section's
    // card.
    struct Row {
        enum class Kind { label, app };
        Kind kind = Kind::label;
        std::string title;    // the label's text
        std::size_t app = 0;  // the application, for an app row
        bool first = false;   // the first row of its card
        bool last = false;    // the last row of its card: no divider below
        std::size_t indexInSection = 0;
        std::size_t sectionSize = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    // The list as the catalogue gave it, in its order; marks the list as loaded.
    void load(std::vector<InstalledApp> apps);
    bool isLoaded() const { return loaded_; }
    const std::vector<InstalledApp>& apps() const { return apps_; }

    // The applications whose name or id contains the query, trimmed, case ignored, in
    // list order; every application when nothing is left after trimming.
    std::vector<std::size_t> filtered(std::string_view query) const;
    // "Running now" then "All apps" for an empty query (as typed), else one section
    // "Matches"; sections without applications are left out.
    std::vector<Section> sections(std::string_view query) const;
    // The sections flattened into lines, a label before each card.
    std::vector<Row> rows(std::string_view query) const;
    // The text shown in place of the list, none while something is listed.
    std::optional<std::string> emptyText(std::string_view query) const;

    // The form texts are compared in: Unicode case folding, locale-independent.
    static std::string folded(std::string_view text);

private:
    std::vector<InstalledApp> apps_;
    std::vector<std::string> names_;  // folded, per application
    std::vector<std::string> ids_;
    bool loaded_ = false;
};

}  // namespace kestrova::app
