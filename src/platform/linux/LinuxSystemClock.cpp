#include "platform/linux/LinuxSystemClock.h"

#include <sys/inotify.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

#include "foundation/AsciiText.h"

namespace kestrova {

namespace {

constexpr std::string_view kZoneinfo = "zoneinfo/";

// The kernel's own answer. The C library's clock_gettime, and even its syscall(), can be
// replaced by a preloaded library (faketime) that moves the clocks for this process only.
long kernelClockGettime(clockid_t clock, timespec* ts) {
#if defined(__x86_64__)
    long result = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(long{SYS_clock_gettime}), "D"(long{clock}), "S"(ts)
                 : "rcx", "r11", "memory");
    return result;
#elif defined(__aarch64__)
    register long number asm("x8") = SYS_clock_gettime;
    register long first asm("x0") = clock;
    register timespec* second asm("x1") = ts;
    asm volatile("svc 0" : "+r"(first) : "r"(number), "r"(second) : "memory");
    return first;
#else
    return ::syscall(SYS_clock_gettime, clock, ts) == 0 ? 0 : -1;
#endif
}

double seconds(clockid_t clock) {
    timespec ts{};
    if (kernelClockGettime(clock, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// How far this process's time namespace moves the boot clock: any user can start a
// program in one (unshare --time --boottime) to make time seem to have passed.
double bootClockOffset(const std::filesystem::path& offsets) {
    std::ifstream in(offsets);
    std::string name;
    long long wholeSeconds = 0;
    long long nanoseconds = 0;
    while (in >> name >> wholeSeconds >> nanoseconds) {
        if (name == "boottime" || name == "7")  // older kernels write the clock's id
            return static_cast<double>(wholeSeconds) + static_cast<double>(nanoseconds) / 1e9;
    }
    return 0;
}

// "…/zoneinfo/posix/Europe/Berlin" → "Europe/Berlin". The posix/ and right/
// trees hold the same zones under a prefix ICU does not know.
std::optional<std::string> zoneAfterZoneinfo(std::string_view path) {
    const auto at = path.rfind(kZoneinfo);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto zone = path.substr(at + kZoneinfo.size());
    for (std::string_view prefix : {"posix/", "right/"}) {
        if (zone.starts_with(prefix))
            zone.remove_prefix(prefix.size());
    }
    if (zone.empty())
        return std::nullopt;
    return std::string(zone);
}

// `direct`: whether the zone came from the link's own text; a chain's other links may
// live in folders no one watches.
std::optional<std::string> zoneFromLink(const std::filesystem::path& link,
                                        bool* direct = nullptr) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(link, error);
    if (error)
        return std::nullopt;
    if (direct)
        *direct = true;
    if (auto zone = zoneAfterZoneinfo(target.string()))
        return zone;
    if (direct)
        *direct = false;
    // A chain of links (through /etc/alternatives, say) names the zone only at its end.
    const auto resolved = std::filesystem::canonical(link, error);
    if (error)
        return std::nullopt;
    return zoneAfterZoneinfo(resolved.string());
}

std::optional<std::string> zoneFromFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    const auto zone = AsciiText::trimmed(line);
    if (zone.empty())
        return std::nullopt;
    return std::string(zone);
}

const char* nonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

LinuxSystemClock::LinuxSystemClock(std::filesystem::path localtimeLink,
                                   std::filesystem::path timezoneFile)
    : localtimeLink_(std::move(localtimeLink)),
      timezoneFile_(std::move(timezoneFile)),
      // A process's time namespace is fixed when it starts, so its offset is read once.
      bootOffset_(bootClockOffset("/proc/self/timens_offsets")),
      watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Tools replace the link by renaming a new one over it, which only its folder sees.
    constexpr std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                      IN_MOVE_SELF;
    for (const auto& file : {localtimeLink_, timezoneFile_}) {
        if (watch_ >= 0 && inotify_add_watch(watch_, file.parent_path().c_str(), changes) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
}

LinuxSystemClock::~LinuxSystemClock() {
    if (watch_ >= 0)
        ::close(watch_);
}

Date LinuxSystemClock::now() const {
    return Date::fromSeconds(seconds(CLOCK_REALTIME));
}

// CLOCK_BOOTTIME keeps counting while the machine sleeps; CLOCK_MONOTONIC stops,
// which would make every resume look as if the wall clock had been moved.
double LinuxSystemClock::uptime() const {
    return seconds(CLOCK_BOOTTIME) - bootOffset_;
}

std::string LinuxSystemClock::timeZoneIdentifier() const {
    if (const char* tz = std::getenv("TZ"))
        return zoneFromTzValue(tz);
    std::lock_guard lock(zoneMutex_);
    // Drained before reading: a change that lands during the read is seen next time.
    if (foldersChanged() || !zone_) {
        ZoneRead read = readZone();
        if (!read.watched) {
            zone_.reset();
            return read.zone;
        }
        zone_ = std::move(read.zone);
    }
    return *zone_;
}

LinuxSystemClock::ZoneRead LinuxSystemClock::readZone() const {
    const bool watched = watch_ >= 0;
    bool direct = false;
    if (auto zone = zoneFromLink(localtimeLink_, &direct))
        return {std::move(*zone), watched && direct};
    if (auto zone = zoneFromFile(timezoneFile_))
        return {std::move(*zone), watched};
    return {"UTC", watched};
}

bool LinuxSystemClock::foldersChanged() const {
    if (watch_ < 0 || watchLost_)
        return true;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    while ((length = ::read(watch_, buffer.data(), buffer.size())) > 0) {
        changed = true;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // A folder removed or moved away is no longer watched: read every time.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                watchLost_ = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

std::string LinuxSystemClock::localeIdentifier() const {
    const char* name = nonEmptyEnvironment("LC_ALL");
    if (!name)
        name = nonEmptyEnvironment("LC_TIME");
    if (!name)
        name = nonEmptyEnvironment("LANG");
    return localeFromPosixName(name ? name : "");
}

std::string LinuxSystemClock::zoneFromTzValue(std::string_view value) {
    if (value.starts_with(':'))
        value.remove_prefix(1);
    // The C library reads an empty TZ as UTC.
    if (value.empty())
        return "UTC";
    if (auto zone = zoneAfterZoneinfo(value))
        return *zone;
    if (value.starts_with('/')) {
        if (auto zone = zoneFromLink(std::filesystem::path(value)))
            return *zone;
    }
    return std::string(value);
}

std::string LinuxSystemClock::localeFromPosixName(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "en_US";
    return std::string(name);
}

}  // namespace kestrova
