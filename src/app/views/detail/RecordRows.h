#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/policy/Record.h"

namespace kestrova::app {

// The record card at the foot of the Rules list: what the rules and the Anchor did
// this week, or nothing until there is something to say.
namespace RecordRows {

struct Line {
    std::string label;
    std::string value;
    bool numeric = false;  // a value with a number is set in the numerals style

    friend bool operator==(const Line&, const Line&) = default;
};

struct Content {
    std::string title;
    std::vector<Line> lines;
    std::string footnote;

    friend bool operator==(const Content&, const Content&) = default;
};

// Whether the text holds a digit.
bool hasNumber(std::string_view text);
// None on a fresh installation, and whenever nothing was held shut, changed or anchored;
// a long streak alone says nothing.
std::optional<Content> content(const Record::Card& card);

}  // namespace RecordRows

}  // namespace kestrova::app
