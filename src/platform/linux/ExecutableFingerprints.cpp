#include "platform/linux/ExecutableFingerprints.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrova {

namespace {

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
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// What the loader maps of an ELF file, and the parts of it that say nothing about the
// program: the headers (section tables move when a section is dropped) and the notes
// (a build id can be removed or changed without touching the code).
struct ElfLayout {
    std::vector<Range> loaded;
    std::vector<Range> blank;
};

template <typename Header, typename ProgramHeader>
std::optional<ElfLayout> layoutOf(int fd, std::uint64_t fileSize) {
    Header header{};
    if (!readAt(fd, reinterpret_cast<unsigned char*>(&header), sizeof header, 0) ||
        header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum > 512)
        return std::nullopt;
    std::vector<ProgramHeader> programs(header.e_phnum);
    const std::uint64_t tableSize = std::uint64_t(header.e_phnum) * sizeof(ProgramHeader);
    if (header.e_phoff > fileSize || tableSize > fileSize - header.e_phoff ||
        !readAt(fd, reinterpret_cast<unsigned char*>(programs.data()), tableSize, off_t(header.e_phoff)))
        return std::nullopt;
    ElfLayout layout;
    layout.blank.push_back({0, sizeof header});
    layout.blank.push_back({header.e_phoff, tableSize});
    for (const auto& program : programs) {
        if (program.p_offset > fileSize || program.p_filesz > fileSize - program.p_offset)
            return std::nullopt;
        if (program.p_type == PT_LOAD)
            layout.loaded.push_back({program.p_offset, program.p_filesz});
        else if (program.p_type == PT_NOTE)
            layout.blank.push_back({program.p_offset, program.p_filesz});
    }
    if (layout.loaded.empty())
        return std::nullopt;
    return layout;
}

std::optional<ElfLayout> elfLayout(int fd, std::uint64_t fileSize) {
    unsigned char ident[EI_NIDENT]{};
    if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    constexpr unsigned char native = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != native)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return layoutOf<Elf64_Ehdr, Elf64_Phdr>(fd, fileSize);
    if (ident[EI_CLASS] == ELFCLASS32)
        return layoutOf<Elf32_Ehdr, Elf32_Phdr>(fd, fileSize);
    return std::nullopt;
}

constexpr std::size_t kChunk = 1 << 20;

// The loaded bytes in order, blank parts read as zeros: a note dropped by objcopy
// leaves zeros behind in the same place.
std::optional<ExecutableFingerprints::Fingerprint> codeFingerprint(int fd, const ElfLayout& layout) {
    Hasher hasher(0x636f6465ULL);
    std::vector<unsigned char> buffer(kChunk);
    for (const Range& segment : layout.loaded) {
        hasher.feed(reinterpret_cast<const unsigned char*>(&segment.size), sizeof segment.size);
        for (std::uint64_t done = 0; done < segment.size;) {
            const std::size_t length = std::size_t(std::min<std::uint64_t>(kChunk, segment.size - done));
            const std::uint64_t start = segment.offset + done;
            if (!readAt(fd, buffer.data(), length, off_t(start)))
                return std::nullopt;
            for (const Range& blank : layout.blank) {
                const auto from = std::max(start, blank.offset);
                const auto to = std::min(start + length, blank.offset + blank.size);
                if (from < to)
                    std::fill(buffer.begin() + std::ptrdiff_t(from - start),
                              buffer.begin() + std::ptrdiff_t(to - start), 0);
            }
            hasher.feed(buffer.data(), length);
            done += length;
        }
    }
    return hasher.finish();
}

std::optional<ExecutableFingerprints::Fingerprint> wholeFingerprint(int fd, std::uint64_t size) {
    Hasher hasher(size);
    std::vector<unsigned char> buffer(kChunk);
    std::uint64_t total = 0;
    for (;;) {
        const auto length = ::read(fd, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return std::nullopt;
        if (length == 0)
            break;
        hasher.feed(buffer.data(), std::size_t(length));
        total += std::uint64_t(length);
    }
    if (total != size)
        return std::nullopt;
    return hasher.finish();
}

}  // namespace

ExecutableFingerprints::ExecutableFingerprints() : worker_([this] { work(); }) {}

ExecutableFingerprints::~ExecutableFingerprints() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::optional<ExecutableFingerprints::File> ExecutableFingerprints::file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fileOf(info);
}

std::optional<ExecutableFingerprints::Fingerprint> ExecutableFingerprints::compute(
    const std::string& path, const File& expected) {
    // The path may come from a process's command line: a pipe put in its place between the
    // stat and here must not hold the worker in open() or read().
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<Fingerprint> fingerprint;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fileOf(info) == expected) {
        const auto size = std::uint64_t(info.st_size);
        // A program is its code: the same whatever is appended, stripped or noted. Any
        // other file (a script) must match byte for byte.
        if (const auto layout = elfLayout(fd, size))
            fingerprint = codeFingerprint(fd, *layout);
        else
            fingerprint = wholeFingerprint(fd, size);
    }
    ::close(fd);
    return fingerprint;
}

std::optional<std::optional<ExecutableFingerprints::Fingerprint>> ExecutableFingerprints::lookup(
    const File& file, const std::string& path) {
    std::lock_guard lock(mutex_);
    if (auto found = known_.find(file); found != known_.end())
        return found->second;
    const bool queued = std::ranges::any_of(queue_, [&](const auto& entry) { return entry.first == file; });
    if (!queued) {
        queue_.emplace_back(file, path);
        wake_.notify_one();
    }
    return std::nullopt;
}

void ExecutableFingerprints::settle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void ExecutableFingerprints::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        auto [file, path] = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        const auto fingerprint = compute(path, file);
        lock.lock();
        busy_ = false;
        known_.insert_or_assign(file, fingerprint);
        if (queue_.empty())
            idle_.notify_all();
    }
}

}  // namespace kestrova
