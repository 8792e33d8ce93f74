#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {
class DefaultsStore;
}

namespace kestrova::app {

// The activity log page: the diagnostic log's lines, newest first.
namespace ActivityLogText {

inline constexpr std::string_view refreshTitle = "Refresh";
inline constexpr std::string_view clearTitle = "Clear";
inline constexpr std::string_view emptyText = "Nothing logged yet.";
// The back button's title by the page beneath.
inline constexpr std::string_view fromSettings = "Settings";
inline constexpr std::string_view fromDiagnostics = "Diagnostics";

// The stored lines (oldest first) in the order shown: newest entry first, each entry's
// lines top to bottom (a heading, then the indented lines written under it).
std::vector<std::string> shown(const std::vector<std::string>& entries);
// The stored lines; none when the key is absent or holds something else.
std::vector<std::string> read(const DefaultsStore& suite);
// Removes the whole log; the next line written starts a new one.
void clear(DefaultsStore& suite);

}  // namespace ActivityLogText

}  // namespace kestrova::app
