/*
 * Lists the icon theme folders once, at construction, into one map per theme from icon name to
 * picture files and the width each is drawn for. A read takes the first theme that knows the name,
 * orders its pictures by how well they fit the wanted width and returns the bytes of the first
 * that can be read. The pixmap folders are tried when no theme knows the name. Pictures added to a
 * theme later stay unseen, as the maps are not rebuilt.
 */
#include "platform/linux/IconFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/linux/RegularFile.h"
#include "platform/linux/SearchFolders.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kExtensions{".png", ".svg", ".xpm"};
constexpr std::size_t kLongestIndex = 64 * 1024;
constexpr int kUnsized = -1;

std::string_view extensionOf(std::string_view file) {
    for (const auto extension : kExtensions) {
        // Strictly longer, so a file called just ".png" has no extension and cannot end up with an
        // empty icon name.
        if (file.size() > extension.size() && file.ends_with(extension))
            return extension;
    }
    return {};
}

// "48x48", "48x48@2", "48" (a theme laid out by context first): the pixels a folder's
// pictures are drawn for; 0 for "scalable"; none for any other folder.
std::optional<int> sideOf(std::string_view folder) {
    if (folder == "scalable")
        return 0;
    int side = 0;
    const auto [end, error] = std::from_chars(folder.data(), folder.data() + folder.size(), side);
    // Parsing stops at the first character that is no digit, so "48x48" gives 48 and "apps" fails
    // here.
    if (error != std::errc() || side <= 0 || side > 4096)
        return std::nullopt;
    std::string_view rest(end, std::size_t(folder.data() + folder.size() - end));
    // The height is skipped without being compared: "48x32" counts as 48.
    if (rest.starts_with('x')) {
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9')
            rest.remove_prefix(1);
    }
    int scale = 1;
    if (rest.starts_with('@')) {
        rest.remove_prefix(1);
        // Without a readable number the scale stays 1. "48x48@2" returns 96, and "@9" is cut to 4.
        std::from_chars(rest.data(), rest.data() + rest.size(), scale);
        scale = std::clamp(scale, 1, 4);
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    return side * scale;
}

std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error code, so that an entry whose kind cannot be told is skipped without
        // ending the walk.
        std::error_code kind;
        if (it->is_directory(kind))
            found.push_back(it->path());
    }
    return found;
}

// The themes an index.theme's Inherits= names.
std::vector<std::string> inheritsOf(const std::string& text) {
    std::istringstream lines(text);
    std::vector<std::string> themes;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Inherits="))
            continue;
        std::istringstream list(line.substr(9));
        for (std::string theme; std::getline(list, theme, ',');) {
            // Spaces go wherever they stand, and the carriage return of a file with DOS line ends
            // goes too.
            std::erase_if(theme, [](char c) { return c == ' ' || c == '\r'; });
            if (!theme.empty() && theme.find('/') == std::string::npos && theme != "..")
                themes.push_back(theme);
        }
        // The first Inherits= line decides; later ones are not read.
        break;
    }
    return themes;
}

std::vector<fs::path> iconBases() {
    std::vector<fs::path> bases;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Unset and relative values are passed over; a relative XDG_DATA_HOME falls back to
    // ~/.local/share as an unset one does.
    if (home && *home == '/')
        bases.push_back(fs::path(home) / ".icons");
    if (dataHome && *dataHome == '/')
        bases.push_back(fs::path(dataHome) / "icons");
    else if (home && *home == '/')
        bases.push_back(fs::path(home) / ".local/share/icons");
    for (const auto& folder : dataFolders())
        bases.push_back(folder / "icons");
    return bases;
}

std::vector<fs::path> pixmapFolders() {
    std::vector<fs::path> folders;
    for (const auto& folder : dataFolders())
        folders.push_back(folder / "pixmaps");
    return folders;
}

std::optional<std::string> readIcon(const fs::path& path) {
    // The request goes one byte past the limit so that a longer file shows by its size; one of
    // exactly largestIcon bytes is still accepted.
    auto bytes = readRegularFile(path, IconFiles::largestIcon + 1);
    if (!bytes || bytes->empty() || bytes->size() > IconFiles::largestIcon)
        return std::nullopt;
    return bytes;
}

}  // namespace

IconFiles::IconFiles(const std::vector<std::string>& themes)
    : IconFiles(themes, iconBases(), pixmapFolders()) {}

IconFiles::IconFiles(const std::vector<std::string>& themes, std::vector<fs::path> bases,
                     std::vector<fs::path> pixmaps)
    : bases_(std::move(bases)), pixmaps_(std::move(pixmaps)) {
    std::vector<std::string> seen;
    for (const auto& theme : themes) {
        // Held back wherever the caller lists it, so that hicolor comes after the other themes and
        // their parents.
        if (theme != "hicolor")
            index(theme, seen);
    }
    index("hicolor", seen);
}

// Walks a theme and then its parents, depth first. `seen` ends circles of inheritance and bounds
// the walk to 17 themes.
void IconFiles::index(const std::string& theme, std::vector<std::string>& seen) {
    if (theme.empty() || theme.find('/') != std::string::npos || theme == ".." ||
        std::ranges::find(seen, theme) != seen.end() || seen.size() > 16)
        return;
    seen.push_back(theme);
    std::map<std::string, std::vector<Candidate>, std::less<>> names;
    std::vector<std::string> inherits;
    for (const auto& base : bases_) {
        const fs::path folder = base / theme;
        // The first base whose index.theme names parents decides them, while pictures from all
        // bases join in one map.
        if (inherits.empty())
            inherits = inheritsOf(readRegularFile(folder / "index.theme", kLongestIndex).value_or(""));
        // size/context/name (hicolor) or context/size/name.
        for (const auto& outer : subfolders(folder)) {
            const auto outerSide = sideOf(outer.filename().native());
            for (const auto& inner : subfolders(outer)) {
                // An outer "scalable" holds 0 but is still set, so the inner folder is asked only
                // when the outer one names no size at all.
                const auto side = outerSide ? outerSide : sideOf(inner.filename().native());
                std::error_code error;
                for (fs::directory_iterator it(inner, error), end; !error && it != end;
                     it.increment(error)) {
                    const std::string file = it->path().filename().native();
                    const auto extension = extensionOf(file);
                    // In a folder without a size an .svg still counts as scalable; a bitmap there
                    // is left out, its width being unknown.
                    if (extension.empty() || (!side && extension != ".svg"))
                        continue;
                    names[file.substr(0, file.size() - extension.size())].push_back(
                        {it->path(), side.value_or(0)});
                }
            }
        }
    }
    // Added before the parents are walked, so a theme's own pictures win over inherited ones.
    themes_.push_back(std::move(names));
    for (const auto& parent : inherits) {
        if (parent != "hicolor")
            index(parent, seen);
    }
}

std::vector<IconFiles::Candidate> IconFiles::candidates(const std::string& name, int side) const {
    std::string_view stem = name;
    // "kate.png" is looked up as "kate", while "org.kde.kate" stays whole because ".kate" is no
    // picture extension.
    stem.remove_suffix(extensionOf(stem).size());
    for (const auto& theme : themes_) {
        const auto found = theme.find(stem);
        if (found == theme.end())
            continue;
        // A copy, as the order depends on `side` and the shared map must stay as it is.
        auto list = found->second;
        // The smallest picture at least `side` wide, then a scalable one, then the largest
        // smaller one.
        const auto rank = [side](const Candidate& c) {
            if (c.side >= side)
                return std::pair(0, c.side);
            if (c.side == 0)
                return std::pair(1, 0);
            return std::pair(2, -c.side);
        };
        // For side 48, pictures of 32, 64, 48 and 0 rank (2,-32), (0,64), (0,48) and (1,0), so
        // they come out as 48, 64, 0, 32. Equal ranks keep the order of the bases.
        std::ranges::stable_sort(list, {}, rank);
        return list;
    }
    std::vector<Candidate> list;
    for (const auto& folder : pixmaps_) {
        // These paths are not checked for existence; read() passes over those it cannot open.
        if (extensionOf(name).empty()) {
            for (const auto extension : kExtensions)
                list.push_back({folder / (name + std::string(extension)), kUnsized});
        } else {
            list.push_back({folder / name, kUnsized});
        }
    }
    return list;
}

std::optional<std::string> IconFiles::read(const std::string& name, int side) const {
    if (name.empty())
        return std::nullopt;
    // An absolute path skips the themes, and `side` plays no part.
    if (name.front() == '/')
        return readIcon(name);
    if (name.find('/') != std::string::npos || name == "..")
        return std::nullopt;
    for (const auto& candidate : candidates(name, side)) {
        // A picture that is gone, empty or too large gives way to the next best of the same list;
        // later themes are not consulted.
        if (auto bytes = readIcon(candidate.path))
            return bytes;
    }
    return std::nullopt;
}

}  // namespace kestrova
