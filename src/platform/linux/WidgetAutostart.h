#pragma once

#include <filesystem>
#include <string>

namespace kestrova {

// The status widget's XDG autostart entry: the application writes it when the user
// adds the widget, so the widget starts with every session from then on, and removes
// it when the user takes the widget off the desktop.
namespace WidgetAutostart {

inline constexpr const char* fileName = "kestrova-widget.desktop";

// The shipped entry, starting `program` (an absolute path).
std::string entry(const std::filesystem::path& program);
// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::filesystem::path folder();
// Writes the entry into `into` (created when missing) in one rename, so a session
// starting meanwhile never reads half of it. Returns whether it is in place.
bool install(const std::filesystem::path& program, const std::filesystem::path& into = folder());
// Returns whether no entry is left (true when there was none).
bool remove(const std::filesystem::path& from = folder());
bool isInstalled(const std::filesystem::path& in = folder());

}  // namespace WidgetAutostart

}  // namespace kestrova
