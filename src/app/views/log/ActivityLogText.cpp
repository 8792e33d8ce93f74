#include "app/views/log/ActivityLogText.h"

#include "core/store/DiagnosticLog.h"
#include "ports/DefaultsStore.h"

namespace kestrova::app::ActivityLogText {

namespace {

// "<timestamp> [<tag>] <message>": the tag, and the message as written.
std::pair<std::string_view, std::string_view> split(std::string_view line) {
    const std::size_t open = line.find(" [");
    const std::size_t close = line.find("] ");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return {{}, line};
    }
    return {line.substr(open + 2, close - open - 2), line.substr(close + 2)};
}

// An indented line carries on the entry its process wrote just before it, as a report
// logged under its heading does.
bool continues(std::string_view line, std::string_view previous) {
    const auto [tag, message] = split(line);
    return !tag.empty() && message.starts_with(' ') && split(previous).first == tag;
}

}  // namespace

std::vector<std::string> shown(const std::vector<std::string>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    std::size_t end = entries.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && continues(entries[start], entries[start - 1])) {
            --start;
        }
        lines.insert(lines.end(), entries.begin() + std::ptrdiff_t(start),
                     entries.begin() + std::ptrdiff_t(end));
        end = start;
    }
    return lines;
}

std::vector<std::string> read(const DefaultsStore& suite) {
    return suite.stringList(DiagnosticLog::key).value_or(std::vector<std::string>{});
}

void clear(DefaultsStore& suite) {
    suite.remove(DiagnosticLog::key);
}

}  // namespace kestrova::app::ActivityLogText
