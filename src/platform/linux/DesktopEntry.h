#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// The [Desktop Entry] group of an XDG .desktop file: the fields an application's
// identity, name and program are read from.
struct DesktopEntry {
    std::string id;  // the file's desktop-file id: "org.gnome.Terminal", "kde4-okular"
    std::filesystem::path path;
    std::string type;
    std::string name;  // in the given locale when the entry has it
    std::string exec;
    std::string tryExec;
    std::string startupWMClass;
    std::string icon;
    bool noDisplay = false;
    bool hidden = false;
    // Root owns the file (and the link to it), outside the user's data folder: the
    // user can neither write nor remove it.
    bool system = false;
    // Exec values of the user's entries with this id beside a system one: what the
    // id covers grows by them, but they change nothing else (TryExec as Exec).
    std::vector<std::string> addedExecs;

    // Whether application menus list it.
    bool shown() const { return type == "Application" && !noDisplay && !hidden; }

    // None when the text has no [Desktop Entry] group. `locale` is a POSIX-style
    // name ("de_DE", "sr@latin"); "" reads the untranslated name.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string id,
                                             std::string_view locale = "");
    // An Exec value as arguments: quoting undone, field codes (%f, %U, …) dropped.
    static std::vector<std::string> execArguments(std::string_view exec);
    // The desktop-file id of a file at `relative` under an applications folder:
    // "kde4/okular.desktop" → "kde4-okular"; none for a name not ending in .desktop.
    static std::optional<std::string> idFromRelativePath(const std::filesystem::path& relative);
};

// $XDG_DATA_HOME/applications, then those of dataFolders(): the system's always among them.
std::vector<std::filesystem::path> applicationFolders();

// Every entry under the folders, earlier folders first; an id found in an earlier
// folder hides the same id later (a Hidden=true copy included, so it stays hidden in
// menus), but what the id covers only grows: the user's own entry never hides or
// replaces a system one (the system's is the entry, and the user's adds what it runs,
// addedExecs), and a later entry that is not root's adds what it runs to the first.
std::vector<DesktopEntry> readDesktopEntries(const std::vector<std::filesystem::path>& folders,
                                             std::string_view locale = "");
// The same, each folder's names and each entry read on a worker: one held in a read that
// never ends (a mount that never answers) is left out after a few seconds without news, and
// named in `leftOut`; its siblings are read. Where `last` is given, it holds the entries of
// an earlier read, which stand for what does not answer now, and is given this read's.
std::vector<DesktopEntry> readDesktopEntries(const std::vector<std::filesystem::path>& folders,
                                             std::string_view locale,
                                             std::vector<std::filesystem::path>& leftOut,
                                             std::vector<DesktopEntry>* last = nullptr);

}  // namespace kestrova
