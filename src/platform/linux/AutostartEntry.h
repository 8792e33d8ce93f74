#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Launch at login without the watchdog: an XDG autostart entry that starts the
// application in the background. On when the entry exists and the desktop would
// start it (not Hidden, and not switched off through X-GNOME-Autostart-enabled).
class AutostartEntry {
public:
    // `file`: the entry in the user's autostart folder; `text`: the entry to write,
    // whose Exec= line is replaced by `program` with --background, and its TryExec= line
    // by `program`.
    AutostartEntry(std::filesystem::path file, std::string_view text, const std::string& program);

    // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
    static std::filesystem::path defaultFolder();
    // `program` as one argument of an Exec= value, quoted and escaped as needed.
    static std::string execArgument(std::string_view program);

    bool enabled() const;
    // None on success, else what went wrong.
    std::optional<std::string> enable() const;
    std::optional<std::string> disable() const;

    const std::filesystem::path& file() const { return file_; }
    const std::string& text() const { return text_; }

private:
    std::filesystem::path file_;
    std::string text_;
};

}  // namespace kestrova
