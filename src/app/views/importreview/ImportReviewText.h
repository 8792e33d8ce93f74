#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/policy/PendingText.h"
#include "core/setup/ImportPlan.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the review of a setup file shows: where the file came from, the plan's headline,
// its items by what happens to them, and the targets the file leaves alone.
namespace ImportReviewText {

inline constexpr std::string_view backTitle = "Settings";
inline constexpr std::string_view cancelTitle = "Cancel";
inline constexpr std::string_view leftAloneTitle = "Left alone";

struct Row {
    std::string name;
    std::optional<std::string> label;  // what of the target the item changes
    std::optional<PendingText::Delta> delta;
    // "Takes effect …" for a queued change, the reason for an entry not used.
    std::optional<std::string> outcome;
    bool waits = false;  // the outcome is a landing moment

    friend bool operator==(const Row&, const Row&) = default;
};

struct Section {
    std::string title;
    std::vector<Row> rows;
    std::string caption;

    friend bool operator==(const Section&, const Section&) = default;
};

// "This file was saved Dec 14, 2026, 9:30 AM, by Kestrova 1.4."; none without a date.
std::optional<std::string> provenance(const ImportPlan& plan, const Calendar& calendar);
std::optional<std::string> subjectLabel(ImportPlan::Subject subject);
// New, applied now, waiting, not used, in that order; sections without items left out.
std::vector<Section> sections(const ImportPlan& plan, const Calendar& calendar);
// The closing paragraph on the targets the file does not name; none when there are none.
std::optional<std::string> leftAlone(const std::vector<std::string>& untouched);
// "Apply this setup", or "Nothing to apply" (disabled) for a plan without edits.
std::string applyTitle(const ImportPlan& plan);
bool canApply(const ImportPlan& plan);

}  // namespace ImportReviewText

}  // namespace kestrova::app
