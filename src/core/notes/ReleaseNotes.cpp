/*
 * Loads the release notes from JSON, writes them back and picks the releases and changes to show.
 * load reads the file and passes its text to decode, which builds each release through releaseFrom
 * and changeFrom. loaded keeps the first result for the whole process, while current and
 * bundleRelease look up the running version in a given list. The day formatters are the other
 * shared state, and dayLabel uses them under their lock.
 */
#include "core/notes/ReleaseNotes.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <mutex>

#include "ports/FileSource.h"

namespace kestrova::ReleaseNotes {
namespace {

// The order of these three lists must match the enumerators in the header. rawValue uses the
// enumerator's number as an index, and the readers cast the result of rawText straight to the
// enumeration. Kind::added is 0, for example, so "new" must come first.
const std::vector<std::string_view> channelValues = {"appstore", "testflight", "unreleased"};
const std::vector<std::string_view> kindValues = {"new", "better", "fixed"};
const std::vector<std::string_view> platformValues = {"both", "iphone", "mac"};

// Both formatters work in UTC on the Gregorian calendar, so the day shown is the
// day written whatever the machine's zone and language.
std::unique_ptr<icu::SimpleDateFormat> formatter(const char* pattern, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale);
    auto calendar = std::make_unique<icu::GregorianCalendar>(where, status);
    calendar->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), where, status);
    // One check covers both constructors, since ICU calls leave a status that has already failed
    // as it is.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    format->adoptCalendar(calendar.release());
    // Must follow adoptCalendar, because the leniency is held by the calendar and would be lost
    // with the one replaced. Strict parsing rejects "2025-02-30" instead of rolling it over to 2
    // March.
    format->setLenient(false);
    return format;
}

struct DayFormats {
    std::mutex lock;  // ICU formatters are not safe to share between threads
    std::unique_ptr<icu::SimpleDateFormat> reader = formatter("yyyy-MM-dd", "en_US_POSIX");
    std::unique_ptr<icu::SimpleDateFormat> display = formatter("d MMMM yyyy", "en_GB");
};

// The first call builds the pair, and a caller must hold its lock for as long as it uses either
// formatter.
DayFormats& dayFormats() {
    static DayFormats formats;  // costly to build: once per process
    return formats;
}

Change changeFrom(const JsonReader& json) {
    Change change;
    change.kind = Kind(json.required("kind").rawText(kindValues));
    change.platform = Platform(json.required("platform").rawText(platformValues));
    change.title = json.required("title").string();
    change.detail = json.required("detail").string();
    return change;
}

Release releaseFrom(const JsonReader& json) {
    Release release;
    release.version = json.required("version").string();
    // Kept as text and not checked as a day, so an odd date does not fail the decoding; dayLabel
    // then shows it as written.
    release.date = json.required("date").string();
    release.channel = Channel(json.required("channel").rawText(channelValues));
    release.headline = json.required("headline").string();
    release.lead = json.required("lead").string();
    for (const auto& change : json.required("changes").array()) {
        release.changes.push_back(changeFrom(change));
    }
    return release;
}

// Returns a copy of the first match in list order, so when two releases read as the same version
// the earlier entry wins.
std::optional<Release> firstWithVersion(const std::vector<Release>& releases,
                                        const std::optional<Version>& running) {
    if (!running) {
        return std::nullopt;
    }
    for (const auto& release : releases) {
        if (Version::parse(release.version) == *running) {
            return release;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(Channel channel) { return channelValues[std::size_t(channel)]; }
std::string_view rawValue(Kind kind) { return kindValues[std::size_t(kind)]; }
std::string_view rawValue(Platform platform) { return platformValues[std::size_t(platform)]; }

const std::vector<Kind>& allKinds() {
    static const std::vector<Kind> kinds = {Kind::added, Kind::better, Kind::fixed};
    return kinds;
}

std::string Release::dayLabel() const {
    auto& formats = dayFormats();
    const std::lock_guard guard(formats.lock);
    // A formatter is null when ICU could not build it; the date is then shown as written.
    if (!formats.reader || !formats.display) {
        return date;
    }
    const auto text = icu::UnicodeString::fromUTF8(date);
    icu::ParsePosition position(0);
    // On success the error index stays -1 and the index stops after the last character used.
    // "2025-03-03x" stops at 10 of 11 and so is refused below.
    const UDate day = formats.reader->parse(text, position);
    // The whole text must be the day: a trailing remainder is not one.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return date;
    }
    icu::UnicodeString shown;
    formats.display->format(day, shown);
    std::string label;
    shown.toUTF8String(label);
    return label;
}

// With `both` as shownOn, a change for a single platform still gets its badge, since only equal
// platforms or a shared change go without.
std::optional<std::string> badge(Platform change, Platform shownOn) {
    if (change == Platform::both || change == shownOn) {
        return std::nullopt;
    }
    // The desktop application here is the Linux one.
    return change == Platform::mac ? "Linux" : "iPhone";
}

// The list is returned only when all entries could be read; one bad entry throws and the releases
// read before it are dropped.
std::vector<Release> decode(std::string_view text) {
    const JsonDocument document = JsonDocument::parse(text);
    const JsonReader root(document);
    std::vector<Release> releases;
    for (const auto& release : root.required("versions").array()) {
        releases.push_back(releaseFrom(release));
    }
    return releases;
}

OrderedJson encode(const std::vector<Release>& releases) {
    // Starting from array() makes an empty list come out as [], which decode can read back, where
    // a default value would be null.
    OrderedJson versions = OrderedJson::array();
    for (const auto& release : releases) {
        OrderedJson changes = OrderedJson::array();
        for (const auto& change : release.changes) {
            changes.push_back({{"kind", rawValue(change.kind)},
                               {"platform", rawValue(change.platform)},
                               {"title", change.title},
                               {"detail", change.detail}});
        }
        versions.push_back({{"version", release.version},
                            {"date", release.date},
                            {"channel", rawValue(release.channel)},
                            {"headline", release.headline},
                            {"lead", release.lead},
                            {"changes", std::move(changes)}});
    }
    return {{"versions", std::move(versions)}};
}

std::vector<Release> load(const FileSource& files, const std::optional<std::string>& path,
                          const Log& log) {
    if (!path) {
        log("release notes: no release-notes.json in the bundle");
        return {};
    }
    const auto contents = files.read(*path, largestFileBytes);
    if (const auto* failure = std::get_if<FileContents::Failed>(&contents.value)) {
        log("release notes: " + failure->description);
        return {};
    }
    if (const auto* tooLong = std::get_if<FileContents::TooLong>(&contents.value)) {
        log("release notes: the file holds " + std::to_string(tooLong->size) +
            " bytes, more than the " + std::to_string(largestFileBytes) + " read");
        return {};
    }
    // Failed and TooLong have been ruled out by now, so std::get finds the bytes. Only
    // DecodingError is turned into a log line here.
    try {
        return decode(std::get<FileContents::Bytes>(contents.value).data);
    } catch (const DecodingError& error) {
        log(std::string("release notes: ") + error.what());
        return {};
    }
}

const std::vector<Release>& loaded(const FileSource& files, const std::optional<std::string>& path,
                                   const Log& log) {
    // If several threads make the first call, one runs load and the others wait for it. The
    // reference stays valid until the process ends.
    static const std::vector<Release> releases = load(files, path, log);
    return releases;
}

std::vector<Release> filter(const std::vector<Release>& releases, Platform platform) {
    std::vector<Release> kept;
    for (const auto& release : releases) {
        // Copying the whole release first carries over its version, date and texts; only the
        // changes are then chosen again.
        Release narrowed = release;
        narrowed.changes.clear();
        for (const auto& change : release.changes) {
            if (change.platform == Platform::both || change.platform == platform) {
                narrowed.changes.push_back(change);
            }
        }
        if (!narrowed.changes.empty()) {
            kept.push_back(std::move(narrowed));
        }
    }
    return kept;
}

// An empty text gives none, with which current and bundleRelease find no release.
std::optional<Version> bundleVersion(std::string_view shortVersion) {
    if (shortVersion.empty()) {
        return std::nullopt;
    }
    return Version::parse(shortVersion);
}

std::optional<Release> current(const std::vector<Release>& releases, Platform platform,
                               const std::optional<Version>& running) {
    // Filtering comes first, so a release with nothing for this platform is gone before versions
    // are compared, and the result has at least one change.
    return firstWithVersion(filter(releases, platform), running);
}

std::optional<Release> bundleRelease(const std::vector<Release>& releases,
                                     const std::optional<Version>& running) {
    return firstWithVersion(releases, running);
}

}  // namespace kestrova::ReleaseNotes
