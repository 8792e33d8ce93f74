/*
 * Turns a computed record card into the title, lines and footnote a view can draw, or into nothing
 * when the card has nothing to tell.
 */
#include "app/views/detail/RecordRows.h"

#include <algorithm>

#include "core/policy/TimeFormat.h"

namespace kestrova::app::RecordRows {

namespace {

Line line(std::string label, std::string value) {
    // Tested before the braces below move value away; afterwards it could be empty.
    const bool numeric = hasNumber(value);
    return {std::move(label), std::move(value), numeric};
}

}  // namespace

bool hasNumber(std::string_view text) {
    // The plain range comparison accepts ASCII digits only and needs no cast for negative chars.
    return std::ranges::any_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<Content> content(const Record::Card& card) {
    // anchoredMinutes takes no part in this test. With recordedDays 3, landed 1 and the rest 0 the
    // card still appears, with four lines and no "Anchored" one.
    const bool anything = card.shieldedMinutes != 0 || card.cancelled != 0 || card.landed != 0 ||
                          card.longestAnchorMinutes != 0;
    if (card.recordedDays == 0 || !anything) {
        return std::nullopt;
    }
    Content shown{"The record", {}, Record::rangeLine(card)};
    shown.lines.push_back(line("No budget spent", Record::streakLine(card)));
    shown.lines.push_back(line("Held shut", card.shieldedMinutes >= 1
                                                ? TimeFormat::budget(card.shieldedMinutes)
                                                : "Nothing held shut yet."));
    if (card.anchoredMinutes >= 1) {
        shown.lines.push_back(line("Anchored", TimeFormat::budget(card.anchoredMinutes)));
    }
    shown.lines.push_back(line("Loosenings", Record::looseningLine(card)));
    shown.lines.push_back(line("Longest anchor", card.longestAnchorMinutes >= 1
                                                     ? TimeFormat::budget(card.longestAnchorMinutes)
                                                     : "Never anchored."));
    return shown;
}

}  // namespace kestrova::app::RecordRows
