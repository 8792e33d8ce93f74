#include "platform/linux/ExecutableFingerprints.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/linux/GrowingWorkerPool.h"

namespace kestrova {

// Named, not anonymous: the worker's job holds these.
namespace fingerprinting {

ExecutableFingerprints::File fileOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size,
            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

// Two lanes of a 64-bit mix over 8-byte words: a copy must match byte for byte;
// nobody gains by making another file match.
class Hasher {
public:
    explicit Hasher(std::uint64_t seed) : lanes_{0x9e3779b97f4a7c15ULL ^ seed, 0x243f6a8885a308d3ULL} {}

    void feed(const unsigned char* bytes, std::size_t length) {
        std::size_t at = 0;
        while (at < length && filled_ != 0) {
            tail_[filled_++] = bytes[at++];
            if (filled_ == sizeof tail_)
                word();
        }
        for (; at + sizeof tail_ <= length; at += sizeof tail_) {
            std::memcpy(tail_, bytes + at, sizeof tail_);
            word();
        }
        while (at < length)
            tail_[filled_++] = bytes[at++];
    }

    ExecutableFingerprints::Fingerprint finish() {
        std::fill(tail_ + filled_, tail_ + sizeof tail_, 0);
        const std::uint64_t length = words_ * 8 + filled_;
        word();
        lanes_[0] = mix(lanes_[0] ^ length);
        lanes_[1] = mix(lanes_[1] + lanes_[0]);
        return lanes_;
    }

private:
    void word() {
        std::uint64_t value = 0;
        std::memcpy(&value, tail_, sizeof value);
        lanes_[0] = mix(lanes_[0] ^ value) + words_;
        lanes_[1] = mix(lanes_[1] + value) ^ lanes_[0];
        ++words_;
        filled_ = 0;
    }

    ExecutableFingerprints::Fingerprint lanes_;
    unsigned char tail_[8]{};
    std::size_t filled_ = 0;
    std::uint64_t words_ = 0;
};

bool readAt(int fd, unsigned char* buffer, std::size_t length, off_t offset) {
    while (length > 0) {
        const auto got = ::pread(fd, buffer, length, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        length -= std::size_t(got);
        offset += got;
    }
    return true;
}

struct Range {
    std::uint64_t offset = 0;  // in the file
    std::uint64_t size = 0;
    std::uint64_t at = 0;  // where it is read: the offset, or the address in memory
};

// What the loader maps of an ELF file that nothing writes, and the parts of it that say
// nothing about the program: the headers (section tables move when a section is
// dropped) and the notes (a build id can be removed or changed without touching the code).
struct ElfLayout {
    std::vector<Range> loaded;
    std::vector<Range> blank;
    bool program = false;  // an executable, or a shared object with an interpreter
    std::uint64_t total = 0;
};

// `origin` is where the file's first byte is read: 0 in the file, its base in memory.
template <typename Header, typename ProgramHeader>
std::optional<ElfLayout> layoutOf(int fd, std::uint64_t fileSize, std::optional<std::uint64_t> base) {
    const std::uint64_t origin = base.value_or(0);
    Header header{};
    if (!readAt(fd, reinterpret_cast<unsigned char*>(&header), sizeof header, off_t(origin)) ||
        header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum > 512)
        return std::nullopt;
    std::vector<ProgramHeader> programs(header.e_phnum);
    const std::uint64_t tableSize = std::uint64_t(header.e_phnum) * sizeof(ProgramHeader);
    if (header.e_phoff > fileSize || tableSize > fileSize - header.e_phoff ||
        !readAt(fd, reinterpret_cast<unsigned char*>(programs.data()), tableSize, off_t(origin + header.e_phoff)))
        return std::nullopt;
    ElfLayout layout;
    layout.program = header.e_type == ET_EXEC;
    layout.blank.push_back({0, sizeof header, 0});
    layout.blank.push_back({header.e_phoff, tableSize, 0});
    // In memory a segment lies at its address moved by where the first one was put.
    std::uint64_t bias = 0;
    if (base) {
        const auto page = std::uint64_t(::sysconf(_SC_PAGESIZE));
        const auto first = std::ranges::find_if(programs, [&](const ProgramHeader& program) {
            return program.p_type == PT_LOAD && program.p_offset < page;
        });
        if (first == programs.end())
            return std::nullopt;
        bias = *base - (std::uint64_t(first->p_vaddr) & ~(page - 1));
    }
    for (const auto& program : programs) {
        if (program.p_offset > fileSize || program.p_filesz > fileSize - program.p_offset)
            return std::nullopt;
        if (program.p_type == PT_LOAD && !(program.p_flags & PF_W)) {
            layout.loaded.push_back(
                {program.p_offset, program.p_filesz, base ? bias + program.p_vaddr : std::uint64_t(program.p_offset)});
            // Segments of a file of exabytes may sum past 2^64: a wrapped total must not pass.
            if (__builtin_add_overflow(layout.total, std::uint64_t(program.p_filesz), &layout.total))
                layout.total = std::numeric_limits<std::uint64_t>::max();
        } else if (program.p_type == PT_NOTE) {
            layout.blank.push_back({program.p_offset, program.p_filesz, 0});
        } else if (program.p_type == PT_INTERP) {
            layout.program = true;
        }
    }
    if (layout.loaded.empty())
        return std::nullopt;
    return layout;
}

std::optional<ElfLayout> elfLayout(int fd, std::uint64_t fileSize, std::optional<std::uint64_t> base) {
    unsigned char ident[EI_NIDENT]{};
    if (!readAt(fd, ident, sizeof ident, off_t(base.value_or(0))) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    constexpr unsigned char native = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != native)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return layoutOf<Elf64_Ehdr, Elf64_Phdr>(fd, fileSize, base);
    if (ident[EI_CLASS] == ELFCLASS32)
        return layoutOf<Elf32_Ehdr, Elf32_Phdr>(fd, fileSize, base);
    return std::nullopt;
}

constexpr std::size_t kChunk = 1 << 20;

std::string pastBudget(std::chrono::steady_clock::duration budget) {
    return "it took longer than " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(budget).count()) + " s to read";
}

}  // namespace fingerprinting

using fingerprinting::fileOf;

// One file's read, a chunk at a time, so that newer work can go first.
struct ExecutableFingerprints::Job {
    File file;
    Source source;
    int fd = -1;
    bool opened = false;
    std::vector<fingerprinting::Range> ranges;
    std::vector<fingerprinting::Range> blank;
    bool sizes = false;  // each range's size is hashed before it: a program's segments
    std::size_t range = 0;
    std::uint64_t done = 0;
    std::optional<fingerprinting::Hasher> hasher;
    std::vector<unsigned char> buffer;
    std::chrono::steady_clock::duration budget = std::chrono::steady_clock::duration::max();
    std::chrono::steady_clock::duration spent{};  // in its own steps

    Job(File read, Source from) : file(read), source(std::move(from)) {}
    Job(File read, Source from, std::chrono::steady_clock::duration allowed)
        : file(read), source(std::move(from)), budget(allowed) {}
    ~Job() {
        if (fd >= 0)
            ::close(fd);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    struct Outcome {
        std::optional<Fingerprint> fingerprint;
        std::string refusal;
        bool late = false;  // refused for its time: another moment may read it
    };

    // None while there is more to read.
    std::optional<Outcome> step() {
        if (opened && range < ranges.size() && spent > budget)
            return Outcome{std::nullopt, fingerprinting::pastBudget(budget), true};
        const auto started = std::chrono::steady_clock::now();
        auto outcome = std::exchange(opened, true) ? next() : open();
        spent += std::chrono::steady_clock::now() - started;
        return outcome;
    }

private:
    std::optional<Outcome> open() {
        // The path may come from a process's command line: a pipe put in its place between
        // the stat and here must not hold the worker in open() or read().
        fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return Outcome{};
        std::uint64_t size = std::numeric_limits<std::uint64_t>::max();
        if (!source.base) {
            struct stat info {};
            if (::fstat(fd, &info) != 0 || fingerprinting::fileOf(info) != file)
                return Outcome{};
            if (!S_ISREG(info.st_mode))
                return Outcome{std::nullopt, "it is not a regular file"};
            size = std::uint64_t(info.st_size);
        }
        // A program is its code: the same whatever is appended, stripped or noted. Any
        // other file (a script) must match byte for byte.
        if (const auto layout = fingerprinting::elfLayout(fd, size, source.base)) {
            if (source.mapped && !layout->program)
                return Outcome{};  // a library
            if (layout->total > maxProgramBytes)
                return Outcome{std::nullopt, "its loadable segments are larger than any program's"};
            ranges = layout->loaded;
            blank = layout->blank;
            sizes = true;
            hasher.emplace(0x636f6465ULL);
        } else {
            if (source.mapped || source.base)
                return Outcome{};
            if (size > maxScriptBytes)
                return Outcome{std::nullopt, "it is larger than any script"};
            ranges.push_back({0, size, 0});
            hasher.emplace(size);
        }
        buffer.resize(fingerprinting::kChunk);
        return next();
    }

    // The loaded bytes in order, blank parts read as zeros: a note dropped by objcopy
    // leaves zeros behind in the same place.
    std::optional<Outcome> next() {
        if (range == ranges.size())
            return Outcome{hasher->finish(), {}};
        const fingerprinting::Range& segment = ranges[range];
        if (done == 0 && sizes)
            hasher->feed(reinterpret_cast<const unsigned char*>(&segment.size), sizeof segment.size);
        const std::size_t length = std::size_t(std::min<std::uint64_t>(fingerprinting::kChunk, segment.size - done));
        const std::uint64_t start = segment.offset + done;
        if (length > 0 && !fingerprinting::readAt(fd, buffer.data(), length, off_t(segment.at + done)))
            return Outcome{};
        for (const fingerprinting::Range& part : blank) {
            const auto from = std::max(start, part.offset);
            const auto to = std::min(start + length, part.offset + part.size);
            if (from < to)
                std::fill(buffer.begin() + std::ptrdiff_t(from - start), buffer.begin() + std::ptrdiff_t(to - start),
                          0);
        }
        hasher->feed(buffer.data(), length);
        done += length;
        if (done == segment.size) {
            ++range;
            done = 0;
        }
        return std::nullopt;
    }
};

// Shared with the workers: one stuck in a read the kernel never ends (a file on a mount
// that never answers) is left behind at destruction instead of holding the owner.
struct ExecutableFingerprints::State : std::enable_shared_from_this<State> {
    State(std::chrono::steady_clock::duration allowed, std::chrono::steady_clock::duration firstWait)
        : budget(allowed), retryWait(firstWait) {}

    const std::chrono::steady_clock::duration budget;
    const std::chrono::steady_clock::duration retryWait;
    GrowingWorkerPool<File, std::unique_ptr<Job>> pool{kWorkers};
    // Guarded by the pool's mutex.
    std::map<File, std::optional<Fingerprint>> known;
    std::vector<std::pair<std::string, std::string>> refusals;
    struct Late {
        int times = 0;
        std::chrono::steady_clock::time_point until;  // not read again before
    };
    std::map<File, Late> late;  // refused for their time
    // Paths a desktop entry names, each looked up with one stat by workers of their own,
    // so that a path on a mount that never answers holds up no read.
    GrowingWorkerPool<std::string, std::string> finder{kWorkers};
    // Guarded by the finder's mutex.
    std::map<std::string, std::optional<File>> found;

    void hire(const std::lock_guard<std::mutex>& held) {
        pool.hire(held, [state = shared_from_this()] { state->work(); });
    }
    void hireFinders(const std::lock_guard<std::mutex>& held) {
        finder.hire(held, [state = shared_from_this()] { state->find(); });
    }
    void work();
    void find();
    bool overBudget(const File& file, const std::string& path);
    void refusedLate(const File& file);
    bool retryDue(const File& file) const;
    bool waiting(const File& file, std::chrono::steady_clock::time_point now) const;
};

// Workers are taken on as files are asked for.
ExecutableFingerprints::ExecutableFingerprints(std::chrono::steady_clock::duration budget,
                                               std::chrono::steady_clock::duration retryWait)
    : state_(std::make_shared<State>(budget, retryWait)) {}

ExecutableFingerprints::~ExecutableFingerprints() {
    state_->finder.stop();
    state_->pool.stop();
}

std::optional<ExecutableFingerprints::File> ExecutableFingerprints::file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fileOf(info);
}

std::optional<ExecutableFingerprints::Fingerprint> ExecutableFingerprints::compute(const std::string& path,
                                                                                  const File& expected) {
    return compute(Source{path, std::nullopt, false}, expected).first;
}

std::pair<std::optional<ExecutableFingerprints::Fingerprint>, std::string> ExecutableFingerprints::compute(
    const Source& source, const File& expected) {
    Job job(expected, source);
    for (;;) {
        if (auto outcome = job.step())
            return {outcome->fingerprint, outcome->refusal};
    }
}

std::optional<std::optional<ExecutableFingerprints::Fingerprint>> ExecutableFingerprints::lookup(
    const File& file, const std::string& path) {
    return lookup(file, Source{path, std::nullopt, false});
}

std::optional<std::optional<ExecutableFingerprints::Fingerprint>> ExecutableFingerprints::lookup(
    const File& file, const Source& source) {
    std::lock_guard lock(state_->pool.mutex);
    if (auto found = state_->known.find(file); found != state_->known.end()) {
        if (!state_->retryDue(file))
            return found->second;
        state_->known.erase(found);
    }
    if (state_->overBudget(file, source.path))
        return std::optional<Fingerprint>();
    if (!state_->pool.has(file))
        state_->pool.push(file, std::make_unique<Job>(file, source, state_->budget));
    state_->hire(lock);
    return std::nullopt;
}

std::optional<std::optional<ExecutableFingerprints::File>> ExecutableFingerprints::find(const std::string& path) {
    std::lock_guard lock(state_->finder.mutex);
    if (auto found = state_->found.find(path); found != state_->found.end())
        return found->second;
    if (!state_->finder.has(path))
        state_->finder.pushBack(path, path);
    state_->hireFinders(lock);
    return std::nullopt;
}

void ExecutableFingerprints::forgetPaths() {
    std::lock_guard lock(state_->finder.mutex);
    state_->found.clear();
    // Not the ones under way: asked again meanwhile, a path is not queued behind its own
    // look-up, so a look-up dropped would be one more wait on a slow mount.
    state_->finder.clearQueue();
}

void ExecutableFingerprints::withdraw(const std::set<File>& wanted) {
    std::lock_guard lock(state_->pool.mutex);
    state_->pool.keep(wanted);
}

void ExecutableFingerprints::forget(const std::set<File>& kept) {
    std::lock_guard lock(state_->pool.mutex);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(state_->known,
                  [&](const auto& entry) { return !kept.contains(entry.first) && !state_->waiting(entry.first, now); });
    std::erase_if(state_->late,
                  [&](const auto& entry) { return !kept.contains(entry.first) && !state_->waiting(entry.first, now); });
}

std::size_t ExecutableFingerprints::remembered() {
    std::lock_guard lock(state_->pool.mutex);
    return state_->known.size();
}

std::vector<std::pair<std::string, std::string>> ExecutableFingerprints::takeRefusals() {
    std::lock_guard lock(state_->pool.mutex);
    return std::exchange(state_->refusals, {});
}

void ExecutableFingerprints::settle() {
    // A path found queues its file's read: the finders settle first.
    state_->finder.settle();
    state_->pool.settle();
}

void ExecutableFingerprints::State::work() {
    pool.work(
        [](const std::unique_ptr<Job>& job) { return job->step(); },
        [this](const File& file, std::unique_ptr<Job> job, std::optional<Job::Outcome> outcome) {
            if (!outcome) {
                pool.pushBack(file, std::move(job));
                return;
            }
            known.insert_or_assign(file, outcome->fingerprint);
            if (!outcome->refusal.empty())
                refusals.emplace_back(job->source.path, outcome->refusal);
            if (outcome->late)
                refusedLate(file);
            else
                late.erase(file);
        });
}

// A step the kernel holds past the budget cannot be cut short: its outcome is given up, and
// its worker stays counted as held until the read returns. Called under the pool's mutex.
bool ExecutableFingerprints::State::overBudget(const File& file, const std::string& path) {
    const auto since = pool.runningSince(file);
    if (!since || std::chrono::steady_clock::now() - *since <= budget)
        return false;
    pool.drop(file);
    known.insert_or_assign(file, std::nullopt);
    refusals.emplace_back(path, fingerprinting::pastBudget(budget));
    refusedLate(file);
    return true;
}

// Called under the pool's mutex, as are the two below.
void ExecutableFingerprints::State::refusedLate(const File& file) {
    Late& refused = late[file];
    auto wait = retryWait;
    for (int n = 0; n < refused.times && wait < longestRetryWait; ++n)
        wait = std::min(wait * 2, longestRetryWait);
    ++refused.times;
    refused.until = std::chrono::steady_clock::now() + wait;
}

// A read still held would only be held again.
bool ExecutableFingerprints::State::retryDue(const File& file) const {
    return late.contains(file) && !waiting(file, std::chrono::steady_clock::now()) && !pool.has(file);
}

bool ExecutableFingerprints::State::waiting(const File& file, std::chrono::steady_clock::time_point now) const {
    const auto entry = late.find(file);
    return entry != late.end() && now < entry->second.until;
}

void ExecutableFingerprints::State::find() {
    finder.work([](const std::string& path) { return ExecutableFingerprints::file(path); },
                [this](const std::string& path, std::string, std::optional<File> file) {
                    found.insert_or_assign(path, file);
                    if (!file)
                        return;
                    // Read next, as lookup() would read it.
                    std::lock_guard lock(pool.mutex);
                    if (!known.contains(*file) && !pool.has(*file))
                        pool.push(*file, std::make_unique<Job>(*file, Source{path, std::nullopt, false}, budget));
                    hire(lock);
                });
}

}  // namespace kestrova
