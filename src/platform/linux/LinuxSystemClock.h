#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ports/SystemClock.h"

namespace kestrova {

// The machine's clocks straight from the kernel, the boot clock without the offset of a
// time namespace; zone and locale from the environment and /etc, so a change the user
// makes while the program runs is seen at once. The /etc files are read again only
// after the kernel says their folders changed (inotify), or every time when it cannot.
// Usable from several threads.
class LinuxSystemClock final : public SystemClock {
public:
    // The two files are parameters so tests can stand in for /etc.
    explicit LinuxSystemClock(std::filesystem::path localtimeLink = "/etc/localtime",
                              std::filesystem::path timezoneFile = "/etc/timezone");
    ~LinuxSystemClock() override;
    LinuxSystemClock(const LinuxSystemClock&) = delete;
    LinuxSystemClock& operator=(const LinuxSystemClock&) = delete;

    Date now() const override;
    double uptime() const override;
    std::string timeZoneIdentifier() const override;
    std::string localeIdentifier() const override;

    // "Europe/Berlin" from a TZ value: a leading ':' is dropped and a path
    // under a zoneinfo folder gives the part after "zoneinfo/".
    static std::string zoneFromTzValue(std::string_view value);
    // "en_US" from "en_US.UTF-8"; "C", "POSIX" and "" give "en_US".
    static std::string localeFromPosixName(std::string_view name);

private:
    struct ZoneRead {
        std::string zone;
        bool watched = false;  // every file it came from sits in a watched folder
    };
    ZoneRead readZone() const;
    // Whether the watched folders changed since the last call; true when not watched.
    bool foldersChanged() const;

    std::filesystem::path localtimeLink_;
    std::filesystem::path timezoneFile_;
    double bootOffset_ = 0;  // seconds the process's time namespace adds to the boot clock
    int watch_ = -1;         // inotify on the folders of the two files
    mutable std::mutex zoneMutex_;
    mutable std::optional<std::string> zone_;  // from /etc, while nothing there changed
    mutable bool watchLost_ = false;
};

}  // namespace kestrova
