#include "platform/linux/FolderCloudKeyValueStore.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <set>
#include <system_error>

#include "foundation/Uuid.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/RegularFile.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view valueSuffix = ".value";

bool isPlain(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value file: a type line, then the value.
std::string serialise(const CloudValue& value) {
    struct Visitor {
        std::string operator()(const Bytes& bytes) const {
            return "data\n" + std::string(bytes.begin(), bytes.end());
        }
        std::string operator()(const std::string& text) const { return "string\n" + text; }
        std::string operator()(bool flag) const { return flag ? "bool\ntrue" : "bool\nfalse"; }
        std::string operator()(std::int64_t number) const {
            return "integer\n" + std::to_string(number);
        }
        std::string operator()(double number) const {
            std::array<char, 64> text{};
            auto end = std::to_chars(text.data(), text.data() + text.size(), number).ptr;
            return "double\n" + std::string(text.data(), end);
        }
    };
    return std::visit(Visitor{}, value.value);
}

template <typename T>
std::optional<T> parseNumber(const std::string& body) {
    T number{};
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
    if (error != std::errc{} || end != body.data() + body.size())
        return std::nullopt;
    return number;
}

// Fills `value` in place (GCC 12 misreads a variant of a vector moved through optionals).
bool deserialise(const std::string& contents, CloudValue& value) {
    auto newline = contents.find('\n');
    if (newline == std::string::npos)
        return false;
    std::string_view type(contents.data(), newline);
    std::string body = contents.substr(newline + 1);
    if (type == "data") {
        value.value.emplace<Bytes>(body.begin(), body.end());
    } else if (type == "string") {
        value.value.emplace<std::string>(std::move(body));
    } else if (type == "bool" && (body == "true" || body == "false")) {
        value.value.emplace<bool>(body == "true");
    } else if (auto integer = type == "integer" ? parseNumber<std::int64_t>(body) : std::nullopt) {
        value.value.emplace<std::int64_t>(*integer);
    } else if (auto number = type == "double" ? parseNumber<double>(body) : std::nullopt) {
        value.value.emplace<double>(*number);
    } else {
        return false;
    }
    return true;
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Temporary file, fsync, rename, fsync of the folder: a reader or a sync tool
// sees the old contents or the new, never a torn file. The temporary name starts
// with a dot, which no key's file name does.
bool writeAtomically(const fs::path& folder, const std::string& name, const std::string& contents) {
    std::string temporary = (folder / ("." + name + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), (folder / name).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

// A file made and taken away again: the permission bits say nothing for root, and nothing
// of a folder such as /proc that takes no files of anyone's.
bool takesFiles(const fs::path& folder) {
    std::string probe = (folder / ".kestrova-probe.XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

FolderCloudKeyValueStore::FolderCloudKeyValueStore(fs::path folder, std::function<void(const std::string&)> say)
    : folder_(std::move(folder)), say_(std::move(say)) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    adopt();
}

void FolderCloudKeyValueStore::adopt() {
    std::error_code error;
    fs::create_directories(folder_, error);
    marker_ = readFile(folder_ / markerName);
    if (!marker_ && isAvailable()) {
        std::string identity = Uuid::random().text();
        if (writeAtomically(folder_, markerName, identity))
            marker_ = identity;
    }
    if (inotify_ >= 0)
        watch_ = ::inotify_add_watch(
            inotify_, folder_.c_str(),
            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE);
    known_ = snapshot();
}

bool FolderCloudKeyValueStore::moveTo(fs::path folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error) || !takesFiles(folder))
        return false;
    if (inotify_ >= 0 && watch_ >= 0)
        ::inotify_rm_watch(inotify_, watch_);
    watch_ = -1;
    folder_ = std::move(folder);
    adopt();
    return true;
}

FolderCloudKeyValueStore::~FolderCloudKeyValueStore() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

fs::path FolderCloudKeyValueStore::defaultFolder() {
    if (const char* home = std::getenv("KESTROVA_HOME"); home && *home)
        return fs::path(home) / "cloud";
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "kestrova" / "cloud";
    const char* user = std::getenv("HOME");
    return fs::path(user ? user : ".") / ".local" / "share" / "kestrova" / "cloud";
}

// Letters, digits, '-', '_' and '.' stay; every other byte becomes %XX, and so
// does a leading '.', so no key can name a hidden file, "..", or a path with a slash.
std::string FolderCloudKeyValueStore::fileName(std::string_view key) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto c = key[i];
        if (isPlain(c) && !(i == 0 && c == '.')) {
            name += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 0xF];
        }
    }
    return name + std::string(valueSuffix);
}

std::optional<std::string> FolderCloudKeyValueStore::keyFromFileName(std::string_view name) {
    if (!name.ends_with(valueSuffix) || name.size() == valueSuffix.size())
        return std::nullopt;
    name.remove_suffix(valueSuffix.size());
    // Sync tools' conflict copies keep the plain characters of the original name.
    if (name.find(".sync-conflict-") != std::string_view::npos)
        return std::nullopt;
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            key += name[i];
            continue;
        }
        if (i + 2 >= name.size())
            return std::nullopt;
        int high = hexDigit(name[i + 1]);
        int low = hexDigit(name[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (fileName(key) != std::string(name) + std::string(valueSuffix))
        return std::nullopt;
    return key;
}

namespace {
constexpr std::size_t kMaxOversizedNames = 256;
}

std::optional<std::string> FolderCloudKeyValueStore::readFile(const fs::path& path) const {
    // Anyone who syncs the folder may put a FIFO by a key's name, or a file of any size:
    // one larger than a value can be is not read, and said once while it stays so.
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (!error && size > maxFileBytes) {
        // Names of files deleted since are never asked again: the set is kept small by
        // starting afresh, at the cost of saying a name again.
        if (oversized_.size() >= kMaxOversizedNames)
            oversized_.clear();
        if (oversized_.insert(path.string()).second && say_)
            say_("will not read " + path.string() + " from the sync folder: it is larger than any value");
        return std::nullopt;
    }
    oversized_.erase(path.string());
    auto contents = readRegularFile(path, maxFileBytes + 1);
    if (contents && contents->size() > maxFileBytes)
        return std::nullopt;  // grown since
    return contents;
}

std::optional<CloudValue> FolderCloudKeyValueStore::value(std::string_view key) const {
    auto contents = readFile(folder_ / fileName(key));
    if (!contents)
        return std::nullopt;
    std::optional<CloudValue> found(std::in_place);
    if (!deserialise(*contents, *found))
        return std::nullopt;
    return found;
}

bool FolderCloudKeyValueStore::set(std::string_view key, const CloudValue& value) {
    auto contents = serialise(value);
    if (!writeAtomically(folder_, fileName(key), contents))
        return false;
    known_[std::string(key)] = contents;
    return true;
}

bool FolderCloudKeyValueStore::remove(std::string_view key) {
    std::error_code error;
    fs::remove(folder_ / fileName(key), error);
    if (error)
        return false;
    syncFolder(folder_);
    known_.erase(std::string(key));
    return true;
}

std::vector<std::string> FolderCloudKeyValueStore::allKeys() const {
    std::vector<std::string> keys;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (!entry.is_regular_file(error))
            continue;
        if (auto key = keyFromFileName(entry.path().filename().string()))
            keys.push_back(*key);
    }
    return keys;
}

// Files reach other machines through whatever keeps the folder in sync; there
// is nothing to push from here.
bool FolderCloudKeyValueStore::synchronize() {
    return isAvailable();
}

bool FolderCloudKeyValueStore::isAvailable() const {
    std::error_code error;
    return fs::is_directory(folder_, error) && ::access(folder_.c_str(), W_OK | X_OK) == 0;
}

std::map<std::string, std::string> FolderCloudKeyValueStore::snapshot() const {
    std::map<std::string, std::string> values;
    for (const auto& key : allKeys())
        if (auto contents = readFile(folder_ / fileName(key)))
            values[key] = *contents;
    return values;
}

std::vector<CloudChange> FolderCloudKeyValueStore::takeChanges() {
    bool touched = inotify_ < 0;
    if (inotify_ >= 0) {
        alignas(inotify_event) std::array<char, 4096> buffer{};
        while (::read(inotify_, buffer.data(), buffer.size()) > 0)
            touched = true;
    }
    if (!touched)
        return {};

    std::vector<CloudChange> changes;
    auto marker = readFile(folder_ / markerName);
    auto now = snapshot();
    if (marker && marker != marker_) {
        std::set<std::string> keys;
        for (const auto& entry : known_)
            keys.insert(entry.first);
        for (const auto& entry : now)
            keys.insert(entry.first);
        marker_ = marker;
        known_ = std::move(now);
        changes.push_back({static_cast<std::int64_t>(CloudChangeReason::accountChange),
                           {keys.begin(), keys.end()}});
        return changes;
    }
    std::vector<std::string> changed;
    for (const auto& [key, contents] : now) {
        auto found = known_.find(key);
        if (found == known_.end() || found->second != contents)
            changed.push_back(key);
    }
    for (const auto& entry : known_)
        if (!now.contains(entry.first))
            changed.push_back(entry.first);
    known_ = std::move(now);
    if (!changed.empty()) {
        std::sort(changed.begin(), changed.end());
        changes.push_back(
            {static_cast<std::int64_t>(CloudChangeReason::serverChange), std::move(changed)});
    }
    return changes;
}

}  // namespace kestrova
