#include "platform/linux/NativeHostManifests.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/linux/AtomicFile.h"

namespace kestrova::NativeHostManifests {

std::vector<Placement> placements(const std::filesystem::path& home,
                                  const std::filesystem::path& configHome) {
    std::vector<Placement> found;
    for (const char* folder :
         {"chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable",
          "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser-Beta",
          "BraveSoftware/Brave-Browser-Nightly", "microsoft-edge", "microsoft-edge-beta",
          "microsoft-edge-dev", "vivaldi", "opera"}) {
        const auto browser = configHome / folder;
        found.push_back({browser, browser / "NativeMessagingHosts", Family::chromium});
    }
    for (const char* folder : {".mozilla", ".librewolf", ".floorp", ".waterfox", ".zen"}) {
        const auto browser = home / folder;
        found.push_back({browser, browser / "native-messaging-hosts", Family::firefox});
    }
    return found;
}

std::string manifest(Family family, const std::filesystem::path& host) {
    nlohmann::ordered_json document{{"name", hostName},
                                    {"description", "Kestrova"},
                                    {"path", host.string()},
                                    {"type", "stdio"}};
    if (family == Family::chromium) {
        document["allowed_origins"] = {std::string("chrome-extension://") + chromiumExtensionID +
                                       "/"};
    } else {
        document["allowed_extensions"] = {firefoxExtensionID};
    }
    return document.dump(2) + "\n";
}

Outcome install(const std::vector<Placement>& placements, const std::filesystem::path& host) {
    Outcome outcome;
    for (const Placement& placement : placements) {
        std::error_code error;
        if (!std::filesystem::is_directory(placement.browserFolder, error)) {
            continue;
        }
        const auto path = placement.manifestFolder / (std::string(hostName) + ".json");
        const std::string contents = manifest(placement.family, host);
        if (readWholeFile(path) == contents) {
            continue;
        }
        if (const auto failure = writeFileAtomically(path, contents)) {
            outcome.failures.push_back(*failure);
        } else {
            outcome.written.push_back(path);
        }
    }
    return outcome;
}

std::optional<std::filesystem::path> hostProgram(const std::filesystem::path& programFolder,
                                                 const std::filesystem::path& fallback) {
    std::error_code error;
    const auto beside = programFolder / "kestrova-browser-host";
    if (std::filesystem::is_regular_file(beside, error)) {
        return beside;
    }
    if (!fallback.empty() && fallback.is_absolute() &&
        std::filesystem::is_regular_file(fallback, error)) {
        return fallback;
    }
    return std::nullopt;
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path configFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return config;
    }
    return homeFolder() / ".config";
}

}  // namespace kestrova::NativeHostManifests
