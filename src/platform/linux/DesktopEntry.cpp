#include "platform/linux/DesktopEntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>

#include "foundation/AsciiText.h"
#include "platform/linux/BoundedRuns.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/SearchFolders.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".desktop";
// Far beyond any real entry; what lies past it is not read.
constexpr std::size_t kLongestEntry = 1024 * 1024;

// The escapes a string value may carry: \s \n \t \r \\.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += value[i];
                break;
        }
    }
    return out;
}

// Name[…] keys to try for a locale, best first: lang_COUNTRY@MOD, lang_COUNTRY,
// lang@MOD, lang.
std::vector<std::string> localeKeys(std::string_view locale) {
    locale = locale.substr(0, locale.find('.'));
    std::string modifier;
    if (auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = std::string(locale.substr(at));
        locale = locale.substr(0, at);
    }
    const std::string full(locale);
    const std::string lang(locale.substr(0, locale.find('_')));
    std::vector<std::string> keys;
    for (const std::string& key : {full + modifier, full, lang + modifier, lang}) {
        if (!key.empty() && key != "C" && key != "POSIX" &&
            std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

// The field codes an Exec value may hold; nothing to destroy at exit, as a read left running
// on a worker may still parse.
constexpr std::string_view kFieldCodes = "fFuUdDnNickvm";

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, std::string id,
                                                std::string_view locale) {
    DesktopEntry entry;
    entry.id = std::move(id);
    const auto wanted = localeKeys(locale);
    std::size_t nameRank = wanted.size() + 1;  // lower is better; the plain Name ranks last
    bool inGroup = false;
    bool found = false;
    std::istringstream lines{std::string(text)};
    std::string raw;
    while (std::getline(lines, raw)) {
        const auto line = AsciiText::trimmed(raw, " \t\r");
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        const auto key = AsciiText::trimmed(line.substr(0, equals), " \t\r");
        const auto value = unescaped(AsciiText::trimmed(line.substr(equals + 1), " \t\r"));
        if (key == "Type") {
            entry.type = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "TryExec") {
            entry.tryExec = value;
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == "true";
        } else if (key == "Hidden") {
            entry.hidden = value == "true";
        } else if (key == "Name" && nameRank > wanted.size()) {
            entry.name = value;
            nameRank = wanted.size();
        } else if (key.starts_with("Name[") && key.ends_with("]")) {
            const auto tag = key.substr(5, key.size() - 6);
            for (std::size_t rank = 0; rank < wanted.size() && rank < nameRank; ++rank) {
                if (wanted[rank] == tag) {
                    entry.name = value;
                    nameRank = rank;
                }
            }
        }
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::vector<std::string> DesktopEntry::execArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(std::exchange(current, {}));
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%')
                current += '%';
            else if (kFieldCodes.find(code) == std::string_view::npos)
                current += std::string{'%', code};
        } else {
            current += c;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    // A field code standing alone leaves an empty argument behind; drop it.
    std::erase_if(arguments, [](const std::string& argument) { return argument.empty(); });
    return arguments;
}

std::optional<std::string> DesktopEntry::idFromRelativePath(const fs::path& relative) {
    std::string text = relative.generic_string();
    if (!text.ends_with(kSuffix) || text.size() == kSuffix.size())
        return std::nullopt;
    text.resize(text.size() - kSuffix.size());
    for (char& c : text) {
        if (c == '/')
            c = '-';
    }
    return text;
}

std::vector<fs::path> applicationFolders() {
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/')
        folders.emplace_back(fs::path(dataHome) / "applications");
    else if (home && *home)
        folders.emplace_back(fs::path(home) / ".local/share/applications");
    for (const auto& folder : dataFolders())
        folders.push_back(folder / "applications");
    return folders;
}

namespace {

// $XDG_DATA_HOME, else ~/.local/share: everything below it is the user's, whoever
// owns the files (root's own entries included, when root is the user).
fs::path userDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::error_code error;
    fs::path folder;
    if (dataHome && *dataHome == '/')
        folder = dataHome;
    else if (home && *home == '/')
        folder = fs::path(home) / ".local/share";
    if (folder.empty())
        return folder;
    auto canonical = fs::weakly_canonical(folder, error);
    return error ? folder : canonical;
}

bool within(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

bool rootOwned(const fs::path& file) {
    struct stat link {};
    struct stat target {};
    return ::lstat(file.c_str(), &link) == 0 && link.st_uid == 0 && ::stat(file.c_str(), &target) == 0 &&
           target.st_uid == 0;
}

void addRuns(DesktopEntry& entry, const DesktopEntry& user) {
    if (!user.exec.empty())
        entry.addedExecs.push_back(user.exec);
    if (!user.tryExec.empty())
        entry.addedExecs.push_back("\"" + user.tryExec + "\"");
    entry.addedExecs.insert(entry.addedExecs.end(), user.addedExecs.begin(), user.addedExecs.end());
}

}  // namespace

namespace {

// The entry in the file at `relative` under the applications folder `folder`; none where
// the file holds none or cannot be read.
std::optional<DesktopEntry> readEntry(const fs::path& folder, const fs::path& relative, std::string_view locale) {
    auto id = DesktopEntry::idFromRelativePath(relative);
    if (!id)
        return std::nullopt;
    const auto path = folder / relative;
    // A user's folder may hold a FIFO by the name, or a file that never ends.
    const auto text = readRegularFile(path, kLongestEntry);
    if (!text)
        return std::nullopt;
    auto entry = DesktopEntry::parse(*text, *id, locale);
    if (!entry)
        return std::nullopt;
    const auto users = userDataFolder();
    std::error_code error;
    const auto canonical = fs::weakly_canonical(folder, error);
    const bool usersFolder = !users.empty() && within(error ? folder : canonical, users);
    entry->path = path;
    entry->system = !usersFolder && rootOwned(path);
    return entry;
}

// One folder's entries in the order met, the same id more than once where subfolders
// give it twice.
std::vector<DesktopEntry> readFolder(const fs::path& folder, std::string_view locale) {
    std::vector<DesktopEntry> entries;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        if (auto entry = readEntry(folder, it->path().lexically_relative(folder), locale))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

void merge(std::vector<DesktopEntry>& entries, std::map<std::string, std::size_t, std::less<>>& held,
           std::vector<DesktopEntry> read) {
    for (auto& entry : read) {
        auto found = held.find(entry.id);
        if (found == held.end()) {
            held.emplace(entry.id, entries.size());
            entries.push_back(std::move(entry));
            continue;
        }
        DesktopEntry& first = entries[found->second];
        if (first.system) {
            if (!entry.system)
                addRuns(first, entry);
        } else if (entry.system) {
            // The user's entry came first: the system's takes its place and keeps
            // what the user's runs.
            addRuns(entry, first);
            first = std::move(entry);
        } else {
            // Neither root's: the first is the entry, as menus show it (a hiding one
            // stays hidden there), and the id still covers what the later one runs.
            addRuns(first, entry);
        }
    }
}

// Deeper than any menu's tree; a folder mounted inside itself ends here.
constexpr std::size_t kDeepestFolder = 12;

// One step of a bounded read: a folder's names, or one file's entry.
struct Step {
    fs::path folder;    // the applications folder it lies under
    fs::path relative;  // "" for that folder itself
    bool listing = true;

    friend bool operator<(const Step& a, const Step& b) {
        return std::tie(a.folder, a.relative, a.listing) < std::tie(b.folder, b.relative, b.listing);
    }
};

struct Met {
    std::vector<Step> names;  // a folder's subfolders and entry files, in the order listed
    std::optional<DesktopEntry> entry;
};

// A folder's names, without a look at any of them: one may be a mount that never answers.
std::vector<Step> list(const Step& step) {
    std::vector<Step> names;
    const auto path = step.folder / step.relative;
    // The folder itself may be a link; below it, only real folders count, as a walk of
    // the tree goes.
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (step.relative.empty() ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return names;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return names;
    }
    const auto depth = std::distance(step.relative.begin(), step.relative.end());
    while (const dirent* name = ::readdir(folder)) {
        const std::string_view text = name->d_name;
        if (text == "." || text == "..")
            continue;
        const auto relative = step.relative / name->d_name;
        if (text.ends_with(kSuffix) && name->d_type != DT_DIR)
            names.push_back({step.folder, relative, false});
        else if ((name->d_type == DT_DIR || name->d_type == DT_UNKNOWN) && std::size_t(depth) < kDeepestFolder)
            names.push_back({step.folder, relative, true});
    }
    ::closedir(folder);
    return names;
}

using Walk = std::map<Step, Met, std::less<>>;

// The raw entries under `step` in the order met: those read now, and for what did not
// answer those `last` holds, named in `leftOut`.
void gather(const Walk& walk, const Step& step, const std::vector<DesktopEntry>& last,
            std::vector<DesktopEntry>& raw, std::vector<fs::path>& leftOut) {
    const auto path = step.relative.empty() ? step.folder : step.folder / step.relative;
    const auto found = walk.find(step);
    if (found == walk.end()) {
        if (std::ranges::find(leftOut, path) == leftOut.end())
            leftOut.push_back(path);
        for (const auto& entry : last) {
            if (step.listing ? entry.path == path || within(entry.path, path) : entry.path == path)
                raw.push_back(entry);
        }
        return;
    }
    if (found->second.entry)
        raw.push_back(*found->second.entry);
    for (const auto& name : found->second.names)
        gather(walk, name, last, raw, leftOut);
}

}  // namespace

std::vector<DesktopEntry> readDesktopEntries(const std::vector<fs::path>& folders,
                                             std::string_view locale) {
    std::vector<DesktopEntry> entries;
    std::map<std::string, std::size_t, std::less<>> held;  // id → its place in entries
    for (const auto& folder : folders)
        merge(entries, held, readFolder(folder, locale));
    return entries;
}

std::vector<DesktopEntry> readDesktopEntries(const std::vector<fs::path>& folders, std::string_view locale,
                                             std::vector<fs::path>& leftOut, std::vector<DesktopEntry>* last) {
    std::set<Step> tops;
    for (const auto& folder : folders)
        tops.insert({folder, {}, true});
    const auto walk = runBoundedWalk<Step, Met>(tops, [locale = std::string(locale)](const Step& step) {
        Met met;
        if (step.listing)
            met.names = list(step);
        else
            met.entry = readEntry(step.folder, step.relative, locale);
        auto further = met.names;
        return std::pair(std::move(met), std::move(further));
    });
    std::vector<DesktopEntry> raw;
    const std::vector<DesktopEntry> none;
    for (const auto& folder : folders) {
        // A folder named twice gives its entries once.
        if (std::ranges::find(folders, folder) - folders.begin() == &folder - folders.data())
            gather(walk, {folder, {}, true}, last ? *last : none, raw, leftOut);
    }
    std::vector<DesktopEntry> entries;
    std::map<std::string, std::size_t, std::less<>> held;
    merge(entries, held, raw);
    if (last)
        *last = std::move(raw);
    return entries;
}

}  // namespace kestrova
