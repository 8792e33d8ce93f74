/*
 * Builds the JSON files through which browsers find the host program and the Chromium add-on, and
 * writes them into the browsers' per-user folders. install() and installAddOn() share
 * writeWhereRun(), which picks the placements and compares contents; they differ only in the
 * function that names each file and its text. The remaining functions find the paths to write
 * about: the host and the package on disk, and the home and configuration folders that
 * placements() builds on.
 */
#include "platform/linux/NativeHostManifests.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/linux/AtomicFile.h"
#include "platform/linux/InstalledPaths.h"

namespace kestrova::NativeHostManifests {

std::vector<Placement> placements(const std::filesystem::path& home,
                                  const std::filesystem::path& configHome) {
    std::vector<Placement> found;
    for (const char* folder :
         {"chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable",
          "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser-Beta",
          "BraveSoftware/Brave-Browser-Nightly", "microsoft-edge", "microsoft-edge-beta",
          "microsoft-edge-dev", "vivaldi", "opera"}) {
        // The Chromium family lies under the configuration folder, the Firefox family below
        // directly under home.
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
    // ordered_json keeps the keys in this order. writeWhereRun() compares the whole text, so a
    // change of order or indentation here makes it rewrite every manifest already in place.
    nlohmann::ordered_json document{{"name", hostName},
                                    {"description", "Kestrova"},
                                    {"path", host.string()},
                                    {"type", "stdio"}};
    if (family == Family::chromium) {
        // The braces make a list of one string. An origin is matched with its closing slash, while
        // the Firefox family takes the bare add-on ID under a key of its own.
        document["allowed_origins"] = {std::string("chrome-extension://") + chromiumExtensionID +
                                       "/"};
    } else {
        document["allowed_extensions"] = {firefoxExtensionID};
    }
    return document.dump(2) + "\n";
}

namespace {

// Writes each placement's `entry` (file and contents) where its browser has run, unless
// the file is right already; `only` limits it to one family.
template <typename Entry>
Outcome writeWhereRun(const std::vector<Placement>& placements, std::optional<Family> only,
                      Entry entry) {
    Outcome outcome;
    for (const Placement& placement : placements) {
        std::error_code error;
        // With an error code is_directory() does not throw: a folder that is missing or cannot be
        // examined is skipped and is not reported as a failure.
        if ((only && placement.family != *only) ||
            !std::filesystem::is_directory(placement.browserFolder, error)) {
            continue;
        }
        const auto [path, contents] = entry(placement);
        // A second run with the same contents writes nothing, and the path then appears in neither
        // list of the outcome.
        if (readWholeFile(path) == contents) {
            continue;
        }
        // One browser's failure is noted and the loop goes on to the next.
        if (const auto failure = writeFileAtomically(path, contents)) {
            outcome.failures.push_back(*failure);
        } else {
            outcome.written.push_back(path);
        }
    }
    return outcome;
}

std::optional<std::filesystem::path> besideOrBuilt(const std::filesystem::path& programFolder,
                                                   const char* name,
                                                   const std::filesystem::path& fallback) {
    std::error_code error;
    const auto beside = programFolder / name;
    if (std::filesystem::is_regular_file(beside, error)) {
        return beside;
    }
    // A relative fallback is refused, since it would mean another file in another working folder,
    // and a manifest needs an absolute path.
    if (!fallback.empty() && fallback.is_absolute() &&
        std::filesystem::is_regular_file(fallback, error)) {
        return fallback;
    }
    return std::nullopt;
}

}  // namespace

Outcome install(const std::vector<Placement>& placements, const std::filesystem::path& host) {
    return writeWhereRun(placements, std::nullopt, [&host](const Placement& placement) {
        // The file carries the host's name, org.kestrova.browser.json, because browsers look a
        // host up by file name. The contents are made for each placement, as the two families need
        // different keys.
        return std::pair{placement.manifestFolder / (std::string(hostName) + ".json"),
                         manifest(placement.family, host)};
    });
}

std::string externalExtension(const std::filesystem::path& package) {
    const nlohmann::ordered_json document{{"external_crx", package.string()},
                                          {"external_version", ChromiumAddOn::version}};
    return document.dump(2) + "\n";
}

Outcome installAddOn(const std::vector<Placement>& placements, const std::filesystem::path& package) {
    // The entry is the same for every browser, so it is made once, before the loop.
    const std::string contents = externalExtension(package);
    return writeWhereRun(placements, Family::chromium, [&contents](const Placement& placement) {
        // Chromium takes the extension's ID from the file name; the contents do not hold it. The
        // entry goes under the browser folder itself, not the manifest folder.
        return std::pair{placement.browserFolder / "External Extensions" /
                             (std::string(chromiumExtensionID) + ".json"),
                         contents};
    });
}

std::optional<std::filesystem::path> hostProgram(const std::filesystem::path& programFolder,
                                                 const std::filesystem::path& fallback) {
    return besideOrBuilt(programFolder, "kestrova-browser-host", fallback);
}

std::optional<std::filesystem::path> addOnPackage(const std::filesystem::path& programFolder,
                                                  const std::filesystem::path& fallback) {
    // Normalised by text alone, so that parent steps do not stay in the path that ends up in the
    // entry.
    return besideOrBuilt((programFolder / InstalledPaths::dataFromPrograms).lexically_normal(),
                         "kestrova-chromium.crx", fallback);
}

std::filesystem::path homeFolder() {
    // An empty HOME fails this test too, its first character being the terminator.
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r() also returns 0 when the user has no entry, leaving found null, so both are
    // checked. pw_dir points into buffer; the returned path copies it before buffer goes.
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
