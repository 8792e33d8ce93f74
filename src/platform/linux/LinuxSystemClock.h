#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ports/SystemClock.h"

namespace kestrova {

// The machine's clocks straight from the kernel, the boot clock without the offset of a
// time namespace; zone and locale from the
// environment and /etc, read afresh on every call so a change the user makes
// while the program runs is seen at once.
class LinuxSystemClock final : public SystemClock {
public:
    // The two files are parameters so tests can stand in for /etc.
    explicit LinuxSystemClock(std::filesystem::path localtimeLink = "/etc/localtime",
                              std::filesystem::path timezoneFile = "/etc/timezone");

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
    std::filesystem::path localtimeLink_;
    std::filesystem::path timezoneFile_;
    double bootOffset_ = 0;  // seconds the process's time namespace adds to the boot clock
};

}  // namespace kestrova
