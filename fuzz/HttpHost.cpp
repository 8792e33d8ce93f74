#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "FlowParse.h"

namespace {

// Refused for want of its end: a request line without a version whose head has not ended,
// which the filter refuses rather than wait while a server may already answer it.
bool refusedUnfinished(std::span<const std::uint8_t> cut, const kestrova::FlowRules::Parse& answer) {
    if (!std::holds_alternative<kestrova::FlowRules::Unreadable>(answer)) {
        return false;
    }
    std::string text(cut.begin(), cut.end());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto start = text.find_first_not_of("\r\n");
    if (start == std::string::npos) {
        return false;
    }
    const auto lineEnd = text.find('\n', start);
    if (lineEnd == std::string::npos) {
        return false;
    }
    const std::string_view line(text.data() + start, lineEnd - start);
    const std::string_view after(text.data() + lineEnd);
    const bool ended = after.find("\n\r\n") != std::string_view::npos || after.find("\n\n") != std::string_view::npos;
    return line.find("http/") == std::string_view::npos && !ended;
}

// A waiting head, a proxy's tunnel included, is read again only when its awaited flight's
// new bytes can change it: when they cannot, the whole must still be waiting.
void checkFlight(const std::uint8_t* data, std::size_t size) {
    namespace FlowRules = kestrova::FlowRules;
    if (size == 0 || size >= FlowRules::maxHeadBytes) {
        return;
    }
    const std::span<const std::uint8_t> input(data, size);
    const std::size_t cut = static_cast<std::size_t>(data[0]) * size / 256;
    const FlowRules::Parse start = FlowRules::head(input.first(cut));
    const auto* more = std::get_if<FlowRules::NeedMore>(&start);
    if (!more || size < more->atLeast) {
        return;
    }
    const std::size_t flight = std::min(more->flight, cut);
    FlowRules::HTTP::Scan scan;
    FlowRules::changes(input.first(cut).subspan(flight), scan);
    if (!FlowRules::changes(input.subspan(flight), scan) &&
        !std::holds_alternative<FlowRules::NeedMore>(FlowRules::head(input))) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Changes = bool (*)(std::span<const std::uint8_t>, std::size_t);
    kestrova::fuzz::checkParser(data, size, kestrova::FlowRules::HTTP::host,
                                static_cast<Changes>(kestrova::FlowRules::HTTP::changes),
                                refusedUnfinished);
    checkFlight(data, size);
    return 0;
}
