#include "platform/linux/DesktopEntry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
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

const std::set<std::string_view> kFieldCodes{"f", "F", "u", "U", "d", "D", "n",
                                             "N", "i", "c", "k", "v", "m"};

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
            else if (!kFieldCodes.contains(std::string_view(&code, 1)))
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

// One folder's entries in the order met, the same id more than once where subfolders
// give it twice.
std::vector<DesktopEntry> readFolder(const fs::path& folder, std::string_view locale) {
    std::vector<DesktopEntry> entries;
    const auto users = userDataFolder();
    std::error_code error;
    const auto canonical = fs::weakly_canonical(folder, error);
    const bool usersFolder = !users.empty() && within(error ? folder : canonical, users);
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        auto id = DesktopEntry::idFromRelativePath(it->path().lexically_relative(folder));
        if (!id)
            continue;
        // A user's folder may hold a FIFO by the name, or a file that never ends.
        const auto text = readRegularFile(it->path(), kLongestEntry);
        if (!text)
            continue;
        auto entry = DesktopEntry::parse(*text, *id, locale);
        if (!entry)
            continue;
        entry->path = it->path();
        entry->system = !usersFolder && rootOwned(it->path());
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
                                             std::vector<fs::path>& leftOut) {
    auto read = runBounded<fs::path, std::vector<DesktopEntry>>(
        std::set<fs::path>(folders.begin(), folders.end()),
        [locale = std::string(locale)](const fs::path& folder) { return readFolder(folder, locale); });
    std::vector<DesktopEntry> entries;
    std::map<std::string, std::size_t, std::less<>> held;
    for (const auto& folder : folders) {
        const auto found = read.find(folder);
        if (found != read.end())
            merge(entries, held, std::move(found->second));
        else if (std::ranges::find(leftOut, folder) == leftOut.end())
            leftOut.push_back(folder);
    }
    return entries;
}

}  // namespace kestrova
