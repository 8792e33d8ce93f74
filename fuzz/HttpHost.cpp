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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrova::fuzz::checkParser(data, size, kestrova::FlowRules::HTTP::host,
                                kestrova::FlowRules::HTTP::changes, refusedUnfinished);
    return 0;
}
