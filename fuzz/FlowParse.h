#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/filter/FlowRules.h"

namespace kestrova::fuzz {

inline bool wellFormed(const FlowRules::Parse& parse, std::size_t size) {
    if (const auto* found = std::get_if<FlowRules::Found>(&parse)) {
        auto names = found->names();
        for (auto name = names.begin(); name != names.end(); ++name) {
            if (name->empty() || std::find(names.begin(), name, *name) != name) {
                return false;
            }
        }
    }
    if (const auto* more = std::get_if<FlowRules::NeedMore>(&parse)) {
        return more->atLeast > size && more->atLeast <= FlowRules::maxHeadBytes;
    }
    return true;
}

// A parser's final answers (found, notFound, oversized) stay whatever bytes follow, and a
// needMore stays one for fewer bytes than it asks for. The daemon leans on both when it stops
// reading a flow or skips a read, so check them on a cut of the input (the first byte chooses
// where) as well as the usual memory errors. `changes`, when given, must be true whenever the
// bytes past the cut change the answer.
// `refusedUnfinished`, when given, names the final answers a cut may give only because its
// head is unfinished (a request line without a version, which a server may answer before its
// headers come): the daemon decides on them and reads no further, so the whole may differ.
template <typename Parser, typename Changes = std::nullptr_t, typename Unfinished = std::nullptr_t>
void checkParser(const std::uint8_t* data, std::size_t size, Parser parse,
                 Changes changes = nullptr, Unfinished refusedUnfinished = nullptr) {
    std::span<const std::uint8_t> input(data, size);
    FlowRules::Parse whole = parse(input);
    if (!wellFormed(whole, size)) {
        std::abort();
    }
    if (size == 0) {
        return;
    }
    std::size_t cut = static_cast<std::size_t>(data[0]) * size / 256;
    FlowRules::Parse start = parse(input.first(cut));
    if (!wellFormed(start, cut)) {
        std::abort();
    }
    const auto* more = std::get_if<FlowRules::NeedMore>(&start);
    if (!more) {
        bool excused = false;
        if constexpr (!std::is_same_v<Unfinished, std::nullptr_t>) {
            excused = refusedUnfinished(input.first(cut), start);
        }
        if (start != whole && !excused) {
            std::abort();
        }
        return;
    }
    bool unchanged = size < more->atLeast;
    if constexpr (!std::is_same_v<Changes, std::nullptr_t>) {
        unchanged = unchanged || !changes(input, cut);
    }
    if (unchanged && !std::holds_alternative<FlowRules::NeedMore>(whole)) {
        std::abort();
    }
}

}  // namespace kestrova::fuzz
