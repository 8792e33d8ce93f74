#include "platform/linux/ExecutableFingerprints.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || fileOf(info) != expected) {
        ::close(fd);
        return std::nullopt;
    }
    // Two lanes of a 64-bit mix over 8-byte words: a copy must match byte for byte;
    // nobody gains by making another file match.
    Fingerprint lanes{0x9e3779b97f4a7c15ULL ^ std::uint64_t(info.st_size), 0x243f6a8885a308d3ULL};
    std::vector<unsigned char> buffer(1 << 20);
    std::uint64_t total = 0;
    for (;;) {
        const auto length = ::read(fd, buffer.data(), buffer.size());
        if (length < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (length == 0)
            break;
        std::fill(buffer.begin() + length, buffer.begin() + ((length + 7) / 8) * 8, 0);
        for (ssize_t at = 0; at < length; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, buffer.data() + at, 8);
            lanes[0] = mix(lanes[0] ^ word) + total + std::uint64_t(at);
            lanes[1] = mix(lanes[1] + word) ^ lanes[0];
        }
        total += std::uint64_t(length);
    }
    ::close(fd);
    if (total != std::uint64_t(expected.size))
        return std::nullopt;
    return lanes;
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
