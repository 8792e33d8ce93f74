#include "platform/linux/FolderCloudKeyValueStore.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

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
// with a dot, which no key's file name does. A write no longer `wanted` when the
// folder lets it through is taken back before the rename.
bool writeAtomically(const fs::path& folder, const std::string& name, const std::string& contents,
                     const std::function<bool()>& wanted) {
    std::string temporary = (folder / ("." + name + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written && wanted();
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

bool isUsable(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The answer of `work`, run on a thread of its own, when it comes within `patience`; a
// work held by a folder that never answers is left to end on its own.
bool answersWithin(std::chrono::milliseconds patience, std::function<bool()> work) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable came;
        std::optional<bool> value;
    };
    auto answer = std::make_shared<Answer>();
    std::thread([answer, work = std::move(work)] {
        const bool value = work();
        {
            std::lock_guard lock(answer->mutex);
            answer->value = value;
        }
        answer->came.notify_all();
    }).detach();
    std::unique_lock lock(answer->mutex);
    return answer->came.wait_for(lock, patience, [&] { return answer->value.has_value(); }) &&
           *answer->value;
}

constexpr std::size_t kMaxOversizedNames = 256;

// Whether inotify's events name a value or the marker, or the folder itself. Temporary
// files (a leading dot, which no value's name has) are not news: each write's own, tried
// again while the folder is full, would otherwise call for a look at once, over and over.
bool touchesValues(const char* events, std::size_t length) {
    for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
        inotify_event event{};
        std::memcpy(&event, events + at, sizeof event);
        const std::string_view name(events + at + sizeof event, event.len);
        const std::string_view named = name.substr(0, name.find('\0'));
        if (named.empty() || !named.starts_with('.') ||
            named == FolderCloudKeyValueStore::markerName)
            return true;
        at += sizeof event + event.len;
    }
    return false;
}

}  // namespace


// What the worker found in the folder.
struct FolderCloudKeyValueStore::Look {
    std::uint64_t generation = 0;
    std::uint64_t through = 0;  // the last write handed over before it was asked
    std::optional<std::string> marker;
    std::optional<std::map<std::string, std::string>> values;  // none when it could not list
    bool available = false;
    bool unsettled = false;  // the folder could not be listed, or a write still waits for it
    // Keys whose last write the folder refused (full, read-only): it is tried again before
    // each look, and until it lands the folder's older value is not news.
    std::set<std::string> refused;
};

// The one thread that touches the folder, and what it shares with the owner. The owner may
// be gone, or moved on to another worker, while a held call keeps it: it owns its
// descriptors and is left to end alone.
struct FolderCloudKeyValueStore::Worker {
    struct Job {
        enum class Kind { look, write, remove } kind = Kind::look;
        fs::path folder;
        std::string key;
        std::string name;
        std::string contents;
        std::uint64_t generation = 0;
        std::uint64_t through = 0;
        bool first = false;  // creates the folder and its marker, and watches it
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool writing = false;  // a write is under way
    bool closing = false;
    // Left behind by a move: a folder that answers later would take its writes over
    // newer ones, so it writes nothing more.
    bool abandoned = false;
    std::optional<Look> landed;
    std::vector<std::string> said;
    // Writes the folder did not take, tried again before each look.
    std::vector<Job> failed;
    // A write's first try failed since the owner last took changes: it looks, to learn which.
    bool refusedSince = false;

    int inotify = -1;
    int watch = -1;
    int woken = -1;
    std::set<std::string> oversized;  // said once, while they stay so

    Worker() {
        inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        woken = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~Worker() {
        for (const int fd : {inotify, woken})
            if (fd >= 0)
                ::close(fd);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    static void start(const std::shared_ptr<Worker>& worker) {
        std::thread([worker] {
            ::pthread_setname_np(::pthread_self(), workerName);
            worker->run();
        }).detach();
    }

    // Adds the descriptors that wake the owner to its `epoll`, or takes them out.
    void watchedBy(int epoll, int operation) const {
        for (const int fd : {inotify, woken}) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            if (fd >= 0 && epoll >= 0)
                ::epoll_ctl(epoll, operation, fd, &event);
        }
    }

    // Returns at once: a held call ends when the folder lets it, and nothing follows it.
    void abandon() {
        {
            std::lock_guard lock(mutex);
            abandoned = true;
            closing = true;
            jobs.clear();
            failed.clear();
            landed.reset();
        }
        changed.notify_all();
    }

    bool wanted() {
        std::lock_guard lock(mutex);
        return !abandoned;
    }

    void hand(Job job) {
        {
            std::lock_guard lock(mutex);
            // Writes of one key in a row: only the latest need go out.
            const bool writes = job.kind != Job::Kind::look;
            if (writes && !jobs.empty() && jobs.back().kind != Job::Kind::look &&
                jobs.back().name == job.name && jobs.back().folder == job.folder)
                jobs.back() = std::move(job);
            else
                jobs.push_back(std::move(job));
        }
        changed.notify_all();
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return closing || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                writing = job.kind != Job::Kind::look;
            }
            perform(job);
            {
                std::lock_guard lock(mutex);
                writing = false;
            }
            changed.notify_all();
        }
    }

    void perform(const Job& job, bool again = false) {
        if (job.kind == Job::Kind::look) {
            look(job);
            return;
        }
        const bool done = put(job);
        {
            std::lock_guard lock(mutex);
            std::erase_if(failed, [&](const Job& older) { return older.name == job.name; });
            if (!done)
                failed.push_back(job);
            // Tries again come with a look, which tells the owner itself.
            refusedSince = refusedSince || (!done && !again);
        }
        if (!done && !again)
            wake();
    }

    void wake() const {
        const std::uint64_t one = 1;
        if (woken >= 0)
            [[maybe_unused]] auto ignored = ::write(woken, &one, sizeof one);
    }

    bool put(const Job& job) {
        if (job.kind == Job::Kind::write)
            return writeAtomically(job.folder, job.name, job.contents, [this] { return wanted(); });
        if (!wanted())
            return false;
        std::error_code error;
        fs::remove(job.folder / job.name, error);
        if (error)
            return false;
        syncFolder(job.folder);
        return true;
    }

    void look(const Job& job) {
        std::vector<Job> again;
        {
            std::lock_guard lock(mutex);
            std::erase_if(failed, [&](const Job& older) { return older.generation != job.generation; });
            again.swap(failed);
        }
        for (const auto& write : again)
            perform(write, true);

        Look found;
        found.generation = job.generation;
        found.through = job.through;
        if (job.first)
            prepare(job.folder);
        found.marker = readFile(job.folder / markerName);
        if (job.first && !found.marker && isUsable(job.folder)) {
            std::string identity = Uuid::random().text();
            if (writeAtomically(job.folder, markerName, identity, [this] { return wanted(); }))
                found.marker = identity;
        }
        found.values = snapshot(job.folder);
        found.available = isUsable(job.folder);
        {
            std::lock_guard lock(mutex);
            if (abandoned)
                return;
            found.unsettled = !found.values || !failed.empty();
            for (const auto& write : failed)
                found.refused.insert(write.key);
            landed = std::move(found);
        }
        changed.notify_all();
        wake();
    }

    void prepare(const fs::path& folder) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (inotify < 0)
            return;
        if (watch >= 0)
            ::inotify_rm_watch(inotify, watch);
        watch = ::inotify_add_watch(inotify, folder.c_str(),
                                    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE);
    }

    std::optional<std::string> readFile(const fs::path& path) {
        // Anyone who syncs the folder may put a FIFO by a key's name, or a file of any size:
        // one larger than a value can be is not read, and said once while it stays so.
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (!error && size > maxFileBytes) {
            // Names of files deleted since are never asked again: the set is kept small by
            // starting afresh, at the cost of saying a name again.
            if (oversized.size() >= kMaxOversizedNames)
                oversized.clear();
            if (oversized.insert(path.string()).second) {
                std::lock_guard lock(mutex);
                said.push_back("will not read " + path.string() +
                               " from the sync folder: it is larger than any value");
            }
            return std::nullopt;
        }
        oversized.erase(path.string());
        auto contents = readRegularFile(path, maxFileBytes + 1);
        if (contents && contents->size() > maxFileBytes)
            return std::nullopt;  // grown since
        return contents;
    }

    std::optional<std::map<std::string, std::string>> snapshot(const fs::path& folder) {
        std::vector<std::string> keys;
        std::error_code error;
        fs::directory_iterator entry(folder, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            std::error_code ignored;
            if (!entry->is_regular_file(ignored))
                continue;
            if (auto key = keyFromFileName(entry->path().filename().string()))
                keys.push_back(*key);
        }
        if (error)
            return std::nullopt;
        std::map<std::string, std::string> values;
        for (const auto& key : keys)
            if (auto contents = readFile(folder / fileName(key)))
                values[key] = *contents;
        return values;
    }
};

FolderCloudKeyValueStore::FolderCloudKeyValueStore(fs::path folder, std::function<void(const std::string&)> say,
                                                   std::chrono::milliseconds patience)
    : folder_(std::move(folder)),
      say_(std::move(say)),
      patience_(patience),
      descriptor_(::epoll_create1(EPOLL_CLOEXEC)),
      available_(true) {
    startWorker();
    lookAfresh(true);
    awaitFirstLook();
}

FolderCloudKeyValueStore::~FolderCloudKeyValueStore() {
    std::unique_lock lock(worker_->mutex);
    worker_->closing = true;
    std::erase_if(worker_->jobs, [](const Worker::Job& job) { return job.kind == Worker::Job::Kind::look; });
    worker_->changed.notify_all();
    // Writes still handed over go out before the process may end, unless the folder holds them.
    worker_->changed.wait_for(lock, patience_, [&] { return worker_->jobs.empty() && !worker_->writing; });
    lock.unlock();
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

int FolderCloudKeyValueStore::notifyDescriptor() const {
    return descriptor_;
}

void FolderCloudKeyValueStore::startWorker() {
    worker_ = std::make_shared<Worker>();
    worker_->watchedBy(descriptor_, EPOLL_CTL_ADD);
    Worker::start(worker_);
}

// The worker may be held by the folder being left: the next folder gets a worker of its
// own rather than a place in the held one's queue.
void FolderCloudKeyValueStore::replaceWorker() {
    worker_->watchedBy(descriptor_, EPOLL_CTL_DEL);
    worker_->abandon();
    startWorker();
}

void FolderCloudKeyValueStore::lookAfresh(bool first) {
    Worker::Job job;
    job.kind = Worker::Job::Kind::look;
    job.folder = folder_;
    job.generation = generation_;
    job.through = writes_;
    job.first = first;
    worker_->hand(std::move(job));
    looking_ = true;
}

bool FolderCloudKeyValueStore::awaitFirstLook() {
    std::optional<Look> look;
    {
        std::unique_lock lock(worker_->mutex);
        const bool came = worker_->changed.wait_for(lock, patience_, [&] {
            return worker_->landed && worker_->landed->generation == generation_;
        });
        if (!came) {
            // Until the folder has been read, an empty store is no answer: a read-modify-write
            // on it would write over what the folder holds.
            firstLate_ = true;
            available_ = false;
            return false;
        }
        look = std::move(worker_->landed);
        worker_->landed.reset();
    }
    looking_ = false;
    sayWhatWasSaid();
    // What is there is no news.
    marker_ = look->marker;
    if (auto now = seen(*look))
        known_ = std::move(*now);
    return true;
}

bool FolderCloudKeyValueStore::moveTo(fs::path folder) {
    const bool takes = answersWithin(patience_, [folder] {
        std::error_code error;
        fs::create_directories(folder, error);
        return fs::is_directory(folder, error) && takesFiles(folder);
    });
    if (!takes)
        return false;
    replaceWorker();
    folder_ = std::move(folder);
    ++generation_;
    known_.clear();
    marker_.reset();
    written_.clear();
    refused_.clear();
    retryAt_.reset();
    stale_ = false;
    firstLate_ = false;
    lookAfresh(true);
    awaitFirstLook();
    return true;
}

void FolderCloudKeyValueStore::sayWhatWasSaid() {
    std::vector<std::string> said;
    {
        std::lock_guard lock(worker_->mutex);
        said.swap(worker_->said);
    }
    if (say_)
        for (const auto& line : said)
            say_(line);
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


std::optional<CloudValue> FolderCloudKeyValueStore::value(std::string_view key) const {
    const auto found = known_.find(std::string(key));
    if (found == known_.end())
        return std::nullopt;
    std::optional<CloudValue> value(std::in_place);
    if (!deserialise(found->second, *value))
        return std::nullopt;
    return value;
}

bool FolderCloudKeyValueStore::set(std::string_view key, const CloudValue& value) {
    if (!available_)
        return false;
    auto contents = serialise(value);
    Worker::Job job;
    job.kind = Worker::Job::Kind::write;
    job.folder = folder_;
    job.key = key;
    job.name = fileName(key);
    job.contents = contents;
    job.generation = generation_;
    worker_->hand(std::move(job));
    written_.emplace_back(++writes_, std::string(key));
    known_[std::string(key)] = std::move(contents);
    // Kept and tried again either way; the caller hears that the folder refuses writes now.
    return refused_.empty();
}

bool FolderCloudKeyValueStore::remove(std::string_view key) {
    if (!available_)
        return false;
    Worker::Job job;
    job.kind = Worker::Job::Kind::remove;
    job.folder = folder_;
    job.key = key;
    job.name = fileName(key);
    job.generation = generation_;
    worker_->hand(std::move(job));
    written_.emplace_back(++writes_, std::string(key));
    known_.erase(std::string(key));
    return refused_.empty();
}

std::vector<std::string> FolderCloudKeyValueStore::allKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : known_)
        keys.push_back(entry.first);
    return keys;
}

// Files reach other machines through whatever keeps the folder in sync; there
// is nothing to push from here.
bool FolderCloudKeyValueStore::synchronize() {
    return isAvailable();
}

bool FolderCloudKeyValueStore::isAvailable() const {
    return available_;
}

// Takes what the worker brought and asks it to look again when the folder changed; waits
// for nothing.
std::vector<CloudChange> FolderCloudKeyValueStore::takeChanges() {
    bool touched = worker_->inotify < 0;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    if (worker_->inotify >= 0)
        while ((length = ::read(worker_->inotify, buffer.data(), buffer.size())) > 0)
            touched = touched || touchesValues(buffer.data(), static_cast<std::size_t>(length));
    if (worker_->woken >= 0)
        while (::read(worker_->woken, buffer.data(), sizeof(std::uint64_t)) > 0) {
        }
    sayWhatWasSaid();
    std::optional<Look> look;
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->landed && worker_->landed->generation == generation_)
            look = std::move(worker_->landed);
        worker_->landed.reset();
        touched = touched || std::exchange(worker_->refusedSince, false);
    }
    if (look)
        looking_ = false;
    stale_ = stale_ || touched;
    std::vector<CloudChange> changes;
    if (look)
        changes = adopt(std::move(*look));
    const bool retryDue = retryAt_ && std::chrono::steady_clock::now() >= *retryAt_;
    if ((stale_ || retryDue) && !looking_) {
        stale_ = false;
        retryAt_.reset();
        lookAfresh(false);
    }
    return changes;
}

std::optional<std::map<std::string, std::string>> FolderCloudKeyValueStore::seen(Look& look) {
    available_ = look.available;
    if (look.unsettled)
        retryAt_ = std::chrono::steady_clock::now() + kRetryPause;
    if (!look.values)
        return std::nullopt;
    refused_ = look.refused;
    auto now = std::move(*look.values);
    // Writes handed over after the look was asked, and writes the folder refused, stand over
    // what it saw: the folder's older value is not another device's change.
    std::erase_if(written_, [&](const auto& write) {
        return write.first <= look.through && !look.refused.contains(write.second);
    });
    for (const auto& entry : written_) {
        const auto& key = entry.second;
        if (const auto mine = known_.find(key); mine != known_.end())
            now[key] = mine->second;
        else
            now.erase(key);
    }
    return now;
}

std::vector<CloudChange> FolderCloudKeyValueStore::adopt(Look look) {
    auto now = seen(look);
    if (!now)
        return {};
    std::vector<CloudChange> changes;
    const bool late = std::exchange(firstLate_, false);
    if (late || (look.marker && look.marker != marker_)) {
        std::set<std::string> keys;
        for (const auto& entry : known_)
            keys.insert(entry.first);
        for (const auto& entry : *now)
            keys.insert(entry.first);
        marker_ = look.marker;
        known_ = std::move(*now);
        // A first look that came late brings what the owner has not seen yet.
        const auto reason = late ? CloudChangeReason::initialSync : CloudChangeReason::accountChange;
        if (!late || !keys.empty())
            changes.push_back({static_cast<std::int64_t>(reason), {keys.begin(), keys.end()}});
        return changes;
    }
    std::vector<std::string> changed;
    for (const auto& [key, contents] : *now) {
        auto found = known_.find(key);
        if (found == known_.end() || found->second != contents)
            changed.push_back(key);
    }
    for (const auto& entry : known_)
        if (!now->contains(entry.first))
            changed.push_back(entry.first);
    known_ = std::move(*now);
    if (!changed.empty()) {
        std::sort(changed.begin(), changed.end());
        changes.push_back(
            {static_cast<std::int64_t>(CloudChangeReason::serverChange), std::move(changed)});
    }
    return changes;
}

}  // namespace kestrova
