#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Json.h"
#include "core/notes/Version.h"

namespace kestrova {

class FileSource;

// The release notes that ship with the application: what changed in each release,
// for which application (this one, the phone one or both) and how it went out.
namespace ReleaseNotes {

enum class Channel { appStore, testFlight, unreleased };
// `added` is the file's "new", a word C++ keeps for itself.
enum class Kind { added, better, fixed };
enum class Platform { both, iphone, mac };

// Their forms in the file.
std::string_view rawValue(Channel channel);
std::string_view rawValue(Kind kind);
std::string_view rawValue(Platform platform);
// Every kind, in the order shown.
const std::vector<Kind>& allKinds();

// The platform of this application, as the file writes it.
inline constexpr Platform thisPlatform = Platform::mac;

struct Change {
    Kind kind = Kind::added;
    Platform platform = Platform::both;
    std::string title;  // identifies the change within its release
    std::string detail;

    friend bool operator==(const Change&, const Change&) = default;
};

struct Release {
    std::string version;  // identifies the release; read with Version::parse
    std::string date;     // "yyyy-MM-dd"
    Channel channel = Channel::unreleased;
    std::string headline;
    std::string lead;
    std::vector<Change> changes;

    // The day as shown, "3 March 2025" (UTC, so the day written is the day shown),
    // or `date` as written when it is not a "yyyy-MM-dd" day.
    std::string dayLabel() const;

    friend bool operator==(const Release&, const Release&) = default;
};

// The text of the badge that marks a change of platform `change` as belonging to the
// other application when the list is shown for `shownOn`; none when it needs none.
std::optional<std::string> badge(Platform change, Platform shownOn);

// The file's releases in the file's order. Throws DecodingError for text that is not
// JSON, a missing member, a member of another type or an unknown raw value anywhere.
std::vector<Release> decode(std::string_view text);
// The exact mirror of decode: every member in order, enumerations as raw values.
OrderedJson encode(const std::vector<Release>& releases);

// Receives the reader's diagnostic lines.
using Log = std::function<void(std::string_view)>;

// The file at `path` (none when the resources hold no such file), read through
// `files`. Never throws: a missing, unreadable or malformed file gives no releases
// and one line to `log`.
inline constexpr std::string_view fileName = "release-notes.json";
inline constexpr std::int64_t largestFileBytes = 4 * 1024 * 1024;
std::vector<Release> load(const FileSource& files, const std::optional<std::string>& path,
                          const Log& log);
// The same, read at the first call of the process and kept: later calls return that
// list whatever they pass, so a failure is logged once.
const std::vector<Release>& loaded(const FileSource& files, const std::optional<std::string>& path,
                                   const Log& log);

// Each release narrowed to the changes for both platforms or for `platform`; a
// release left with no change is left out. Keeps the order.
std::vector<Release> filter(const std::vector<Release>& releases, Platform platform);

// The running build's version from its short version text; none when that is empty.
std::optional<Version> bundleVersion(std::string_view shortVersion);

// The first release whose version reads as `running`, narrowed to `platform`; none
// when there is no running version, no such release or nothing in it for `platform`.
std::optional<Release> current(const std::vector<Release>& releases, Platform platform,
                               const std::optional<Version>& running);
// The first release whose version reads as `running`, with all its changes.
std::optional<Release> bundleRelease(const std::vector<Release>& releases,
                                     const std::optional<Version>& running);

}  // namespace ReleaseNotes
}  // namespace kestrova
