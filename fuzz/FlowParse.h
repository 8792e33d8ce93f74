#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "core/filter/FlowRules.h"

namespace kestrova::fuzz {

// A parser's found and notFound answers are final: more bytes behind them change nothing.
// The daemon leans on that when it stops reading a flow, so check it on a cut of the input
// (the first byte chooses where) as well as the usual memory errors.
template <typename Parser>
void checkParser(const std::uint8_t* data, std::size_t size, Parser parse) {
    std::span<const std::uint8_t> input(data, size);
    FlowRules::Parse whole = parse(input);
    if (const auto* found = std::get_if<FlowRules::Found>(&whole); found && found->host.empty()) {
        std::abort();
    }
    if (size == 0) {
        return;
    }
    std::size_t cut = static_cast<std::size_t>(data[0]) * size / 256;
    FlowRules::Parse start = parse(input.first(cut));
    if (!std::holds_alternative<FlowRules::NeedMore>(start) && start != whole) {
        std::abort();
    }
}

}  // namespace kestrova::fuzz
