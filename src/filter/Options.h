#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/InstalledPaths.h"

namespace kestrova {

struct Options {
    std::uint16_t queue = 7300;
    std::filesystem::path socket;  // default: /run/<service name>.sock
    std::filesystem::path state = "/var/lib/kestrova-filter";
    std::optional<uid_t> uid;
    std::filesystem::path application = InstalledPaths::application;
    std::optional<std::string> backend;  // "nftables" or "iptables"; none: detect
    bool printRules = false;
    bool help = false;
    bool version = false;
};

// Reads the command line; none with `error` set when it cannot be read.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);
std::string usage();

}  // namespace kestrova
