#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kestrova {

// A file of the desktop shells' scripts, as built into this program.
struct DesktopScript {
    std::string_view path;  // under resources/: "kwin/windows.js"
    std::string_view text;
};

const std::vector<DesktopScript>& desktopScripts();

inline std::optional<std::string_view> desktopScript(std::string_view path) {
    for (const auto& script : desktopScripts()) {
        if (script.path == path)
            return script.text;
    }
    return std::nullopt;
}

}  // namespace kestrova
