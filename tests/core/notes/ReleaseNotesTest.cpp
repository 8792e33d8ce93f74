/*
 * Checks the reading of the release notes and what is then asked of them: which changes concern a
 * platform, which release is the running build, and how dates and badges read. Most tests put JSON
 * text into a MemoryFileSource, call load and collect the log lines it reports. A failure gives an
 * empty list and one log line, never a partial list. The last test reads the shipped file from
 * disk and holds it against this build's version.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/BuildSettings.h"
#include "core/notes/ReleaseNotes.h"
#include "platform/linux/LinuxFileSource.h"
#include "platform/memory/MemoryFileSource.h"

namespace kestrova {
namespace {
namespace releasenotestest {

using namespace ReleaseNotes;

// A key in the in-memory source; no file has to exist there on disk.
const std::string path = "/resources/release-notes.json";

// Loads `text` as the file and gives what was read and what was logged.
struct Loaded {
    // Empty both when the file holds no releases and when it could not be read, so the log is
    // needed to tell the two apart.
    std::vector<Release> releases;
    std::vector<std::string> log;
};

Loaded loadText(const std::string& text) {
    MemoryFileSource files;
    files.files[path] = text;
    Loaded result;
    // Each line is copied into a string at once, because a string_view does not own its text.
    result.releases = load(files, path, [&](std::string_view line) { result.log.emplace_back(line); });
    return result;
}

// A release object with one change; `release` and `change` replace members as raw JSON.
std::string releaseJson(const std::string& version = R"("1.2.0")",
                        const std::string& change = R"({"kind": "new", "platform": "both",
                            "title": "T", "detail": "D"})") {
    // The version goes in as raw JSON, so callers write the quotes themselves. That lets a case
    // pass 120 or null where a string belongs.
    return R"({"version": )" + version + R"(, "date": "2025-03-03", "channel": "appstore",
               "headline": "H", "lead": "L", "changes": [)" + change + "]}";
}

TEST(ReleaseNotes, ReadsEveryMemberInTheFilesOrder) {
    // The members "extra", "x" and "ignored" are unknown to the reader and must be skipped without
    // a log line. The date "someday" is accepted as well, since reading keeps the text and does
    // not check it.
    const auto loaded = loadText(R"({
        "versions": [
            {"version": "1.10", "date": "2025-03-03", "channel": "testflight",
             "headline": "Headline", "lead": "Lead", "extra": [1, 2],
             "changes": [
                {"kind": "fixed", "platform": "iphone", "title": "B", "detail": "b", "x": null},
                {"kind": "better", "platform": "mac", "title": "A", "detail": "a"},
                {"kind": "new", "platform": "both", "title": "C", "detail": "c"}]},
            {"version": "1.9.0", "date": "someday", "channel": "unreleased",
             "headline": "", "lead": "", "changes": []},
            {"version": "1.0.0", "date": "2024-01-05", "channel": "appstore",
             "headline": "First", "lead": "Hello", "changes": []}
        ],
        "ignored": true
    })");
    EXPECT_TRUE(loaded.log.empty());
    // Releases and changes keep the file's order, even with the fixed change ahead of the new one.
    // The word "new" reads as Kind::added.
    const std::vector<Release> expected = {
        {"1.10", "2025-03-03", Channel::testFlight, "Headline", "Lead",
         {{Kind::fixed, Platform::iphone, "B", "b"},
          {Kind::better, Platform::mac, "A", "a"},
          {Kind::added, Platform::both, "C", "c"}}},
        {"1.9.0", "someday", Channel::unreleased, "", "", {}},
        {"1.0.0", "2024-01-05", Channel::appStore, "First", "Hello", {}},
    };
    EXPECT_EQ(loaded.releases, expected);
    // The writer mirrors the reader.
    EXPECT_EQ(decode(dumpJson(encode(expected))), expected);
    // Comparing the exact text also fixes the order of the members and the lack of spaces. Empty
    // strings and an empty list are still written out, because the reader refuses a release with a
    // member left out.
    EXPECT_EQ(dumpJson(encode({expected[1]})),
              R"({"versions":[{"version":"1.9.0","date":"someday","channel":"unreleased",)"
              R"("headline":"","lead":"","changes":[]}]})");
    EXPECT_EQ(allKinds(), (std::vector<Kind>{Kind::added, Kind::better, Kind::fixed}));
}

TEST(ReleaseNotes, AnyMisfitAnywhereMakesTheWholeFileUnreadable) {
    // A release that reads without fault. It is used to build broken files around it, and to show
    // that a good release is lost along with a bad one.
    const std::string good = releaseJson();
    // Names and values are matched with their case, so "Versions" and "AppStore" both fail. A
    // wrong type, an absent member and an unknown word are treated alike: nothing is read.
    const struct {
        const char* form;
        std::string text;
    } cases[] = {
        {"not JSON", "release notes"},
        {"cut short", R"({"versions": [)" + good},
        {"empty text", ""},
        {"top level an array", "[" + good + "]"},
        {"no versions", R"({"Versions": [])"},
        {"versions not an array", R"({"versions": {}})"},
        {"a number for version", R"({"versions": [)" + releaseJson("120") + "]}"},
        {"null for version", R"({"versions": [)" + releaseJson("null") + "]}"},
        {"no lead", R"({"versions": [{"version": "1", "date": "2025-03-03", "channel": "appstore",
            "headline": "H", "changes": []}]})"},
        {"changes not an array", R"({"versions": [{"version": "1", "date": "2025-03-03",
            "channel": "appstore", "headline": "H", "lead": "L", "changes": "none"}]})"},
        {"channel in other case", R"({"versions": [{"version": "1", "date": "2025-03-03",
            "channel": "AppStore", "headline": "H", "lead": "L", "changes": []}]})"},
        {"unknown kind", R"({"versions": [)" +
            releaseJson(R"("1")", R"({"kind": "removed", "platform": "mac", "title": "T",
                                      "detail": "D"})") + "]}"},
        // One bad change in the second release spoils the first release too.
        {"unknown platform", R"({"versions": [)" + good + "," +
            releaseJson(R"("1.1")", R"({"kind": "new", "platform": "linux", "title": "T",
                                        "detail": "D"})") + "]}"},
        {"change without detail", R"({"versions": [)" +
            releaseJson(R"("1")", R"({"kind": "new", "platform": "mac", "title": "T"})") + "]}"},
        {"a number for a title", R"({"versions": [)" +
            releaseJson(R"("1")", R"({"kind": "new", "platform": "mac", "title": 3,
                                      "detail": "D"})") + "]}"},
    };
    // The same text with the fault taken out reads, so each case shows its own fault.
    ASSERT_EQ(loadText(R"({"versions": [)" + good + "]}").releases.size(), 1U);
    for (const auto& c : cases) {
        const auto loaded = loadText(c.text);
        EXPECT_TRUE(loaded.releases.empty()) << c.form;
        // Stops the test when there is no line, since log[0] is read next. The checks below ask
        // for the prefix and some reason after it, but leave the reason's wording open.
        ASSERT_EQ(loaded.log.size(), 1U) << c.form;
        EXPECT_TRUE(loaded.log[0].starts_with("release notes: ")) << c.form;
        EXPECT_GT(loaded.log[0].size(), std::string("release notes: ").size()) << c.form;
    }
}

TEST(ReleaseNotes, AMissingOrUnreadableFileGivesNothingAndOneLine) {
    MemoryFileSource files;
    // One byte over the limit, 4194304 + 1. The text is all spaces, which would not read as JSON
    // either, so the size named in the log shows that the limit is checked first.
    files.files["/big.json"] = std::string(std::size_t(largestFileBytes) + 1, ' ');
    // Having no path and having a path with no file behind it are different failures with
    // different lines. For the second, the line carries the system's error text.
    const struct {
        std::optional<std::string> path;
        const char* logged;
    } cases[] = {
        {std::nullopt, "release notes: no release-notes.json in the bundle"},
        {"/gone.json", "release notes: No such file or directory"},
        {"/big.json", "release notes: the file holds 4194305 bytes, more than the 4194304 read"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        const auto releases = load(files, c.path, [&](std::string_view line) { log.emplace_back(line); });
        EXPECT_TRUE(releases.empty()) << c.logged;
        // Comparing the whole list shows both the exact text and that nothing else was logged.
        EXPECT_EQ(log, std::vector<std::string>{c.logged});
    }
}

TEST(ReleaseNotes, LoadsOncePerProcessAndLogsAFailureOnce) {
    // loaded keeps its first result for the life of the process. A test that called it earlier in
    // the same process would settle the result first and break this one.
    MemoryFileSource files;
    // The file is there and valid from the start, so the failure comes from the absent path alone.
    files.files[path] = R"({"versions": [)" + releaseJson() + "]}";
    std::vector<std::string> log;
    const Log sink = [&](std::string_view line) { log.emplace_back(line); };
    // Three calls must give one log line between them, which the comparison at the end confirms.
    for (int opening = 0; opening < 3; ++opening) {
        EXPECT_TRUE(loaded(files, std::nullopt, sink).empty());
    }
    // A file that appears later is not read until the next start.
    EXPECT_TRUE(loaded(files, path, sink).empty());
    EXPECT_EQ(log, std::vector<std::string>{"release notes: no release-notes.json in the bundle"});
}

// Builds a release with one change for each platform listed.
Release release(const std::string& version, std::vector<Platform> platforms) {
    Release made{version, "2025-03-03", Channel::appStore, "H " + version, "L", {}};
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        // The index in the title identifies the change, so a test can tell which ones are left
        // after filtering.
        made.changes.push_back({Kind::added, platforms[i], "change " + std::to_string(i), "d"});
    }
    return made;
}

// The titles of each release kept, as "version:title,title".
std::vector<std::string> outline(const std::vector<Release>& releases) {
    std::vector<std::string> lines;
    for (const auto& kept : releases) {
        std::string titles;
        for (const auto& change : kept.changes) {
            // For a std::string, append with 7 copies from position 7 to the end, which skips
            // "change " and leaves the index. With a plain char pointer the same call would take
            // the first 7 characters instead. A title shorter than 7 characters would throw.
            titles.append(titles.empty() ? "" : ",").append(change.title, 7);
        }
        lines.push_back(kept.version + ":" + titles);
    }
    return lines;
}

TEST(ReleaseNotes, FilteringKeepsTheChangesForBothAndThePlatform) {
    // Release 3 has its changes at 0 for mac, 1 for iphone and 2 for both, so mac keeps "3:0,2"
    // and iphone keeps "3:1,2". A release left without changes is dropped, and so is release 1,
    // which had none to begin with.
    const std::vector<Release> releases = {
        release("3", {Platform::mac, Platform::iphone, Platform::both}),
        release("2", {Platform::iphone, Platform::iphone}),
        release("1", {}),
        release("0", {Platform::mac}),
    };
    // Asking for Platform::both keeps just the changes marked both. It does not mean the changes
    // of either platform.
    const struct {
        Platform platform;
        std::vector<std::string> expected;
    } cases[] = {
        {Platform::mac, {"3:0,2", "0:0"}},
        {Platform::iphone, {"3:1,2", "2:0,1"}},
        {Platform::both, {"3:2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outline(filter(releases, c.platform)), c.expected) << rawValue(c.platform);
    }
    EXPECT_TRUE(filter({}, Platform::mac).empty());
}

TEST(ReleaseNotes, FindsTheRunningBuildsRelease) {
    // Versions are matched as numbers, so a running 1.2 equals both "1.2.0" and "1.2", and the
    // earlier one in the list is found.
    const std::vector<Release> releases = {
        release("1.3", {Platform::iphone}),
        release("1.2.0", {Platform::mac, Platform::iphone}),
        release("1.2", {Platform::both}),
        release("v1.1", {Platform::mac}),
    };
    // The two results differ in their changes: current keeps those for the platform and gives
    // nothing when none are left, while bundleRelease gives the release whole. For 1.3.0 the only
    // change is for iphone, so just the second finds a release.
    const struct {
        std::string_view shortVersion;
        std::optional<std::string> current;  // on mac: version and kept titles
        std::optional<std::string> bundle;
    } cases[] = {
        {"1.2", "1.2.0:0", "1.2.0:0,1"},      // the first of two equal versions
        {"1.2.0.7", "1.2.0:0", "1.2.0:0,1"},  // a fourth piece is ignored
        {"1.3.0", std::nullopt, "1.3:0"},     // nothing in it for this platform
        {"0.1", "v1.1:0", "v1.1:0"},          // a leading letter reads as 0
        {"1.4", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},     // no version: nothing is the running build
    };
    for (const auto& c : cases) {
        // An empty version text must pass through both lookups and find nothing, even though
        // "v1.1" shows that odd text can still read as a version.
        const auto running = bundleVersion(c.shortVersion);
        const auto found = current(releases, Platform::mac, running);
        const auto whole = bundleRelease(releases, running);
        // outline takes a list, so the release found is wrapped in one and its single line taken
        // out again.
        EXPECT_EQ(found ? std::optional(outline({*found})[0]) : std::nullopt, c.current) << c.shortVersion;
        EXPECT_EQ(whole ? std::optional(outline({*whole})[0]) : std::nullopt, c.bundle) << c.shortVersion;
    }
    // Pieces are whole numbers, so 10 is ten, and the absent third piece reads as 0.
    EXPECT_EQ(bundleVersion("2.10"), (Version{2, 10, 0}));
}

// A date of the form 2025-03-03 becomes the day without a leading zero, the month's name and the
// year. Other text comes back unchanged, and so does a day that does not exist: 29 February reads
// in 2024, a leap year, but not in 2025.
TEST(ReleaseNotes, ShowsTheDayWrittenOrTheTextAsWritten) {
    // The suite runs west of UTC, where midnight UTC is still the day before.
    const struct {
        const char* date;
        const char* label;
    } cases[] = {
        {"2025-03-03", "3 March 2025"},
        {"2024-12-31", "31 December 2024"},
        {"2024-02-29", "29 February 2024"},
        {"2025-02-29", "2025-02-29"},  // no such day
        {"2025-13-01", "2025-13-01"},
        {"3 March 2025", "3 March 2025"},
        {"2025/03/03", "2025/03/03"},
        {"2025-03-03T10:00:00Z", "2025-03-03T10:00:00Z"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Only the date is filled in, as dayLabel needs nothing else from the release.
        Release made;
        made.date = c.date;
        EXPECT_EQ(made.dayLabel(), c.label) << c.date;
    }
}

// A change for both gets no badge. One for a single platform gets a badge when that platform
// differs from the one shown on, so on Platform::both the mac and iphone changes each carry one.
// The badge for mac reads "Linux".
TEST(ReleaseNotes, BadgesMarkOnlyTheOtherApplicationsChanges) {
    const struct {
        Platform change;
        Platform shownOn;
        std::optional<std::string> badge;
    } cases[] = {
        {Platform::both, Platform::mac, std::nullopt},
        {Platform::mac, Platform::mac, std::nullopt},
        {Platform::iphone, Platform::mac, "iPhone"},
        {Platform::iphone, Platform::iphone, std::nullopt},
        {Platform::mac, Platform::iphone, "Linux"},
        {Platform::both, Platform::both, std::nullopt},
        {Platform::mac, Platform::both, "Linux"},
        {Platform::iphone, Platform::both, "iPhone"},
    };
    for (const auto& c : cases) {
        // rawValue gives the platforms a readable form in the failure message.
        EXPECT_EQ(badge(c.change, c.shownOn), c.badge)
            << rawValue(c.change) << " on " << rawValue(c.shownOn);
    }
}

TEST(ReleaseNotes, TheShippedFileReadsCleanlyAndDescribesThisBuild) {
    // Reads from the real file system, so this test depends on the resources directory lying two
    // levels above the test data.
    LinuxFileSource files;
    std::vector<std::string> log;
    const auto releases = load(files, std::string(KESTROVA_TEST_DATA_DIR "/../../resources/release-notes.json"),
                               [&](std::string_view line) { log.emplace_back(line); });
    // The message after the check is built only when the check fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    // Stops here on an empty list, because releases.front() is used further down.
    ASSERT_FALSE(releases.empty());

    std::set<Version> versions;
    for (const auto& shipped : releases) {
        // insert reports false for a value already in the set. Parsed versions are compared, so
        // listing both "1.2" and "1.2.0" would fail, which matters because both would match the
        // same running build.
        EXPECT_TRUE(versions.insert(Version::parse(shipped.version)).second) << shipped.version;
        // dayLabel returns the text unchanged when it is not a real day, so a difference proves
        // that the date was understood.
        EXPECT_NE(shipped.dayLabel(), shipped.date) << shipped.version;
        EXPECT_FALSE(shipped.headline.empty());
        // Declared inside the loop, so a title must be unique within its release but may come back
        // in another.
        std::set<std::string> titles;
        for (const auto& change : shipped.changes) {
            EXPECT_TRUE(titles.insert(change.title).second) << change.title;
        }
    }
    // Newest first: nothing sorts the file.
    for (std::size_t i = 0; i + 1 < releases.size(); ++i) {
        // Compared as versions, since as text "1.9" would rank above "1.10".
        EXPECT_GT(Version::parse(releases[i].version), Version::parse(releases[i + 1].version));
    }
    // The top entry must describe this build, so raising the build's version without adding notes
    // for it fails here.
    EXPECT_EQ(Version::parse(releases.front().version),
              Version::parse(BuildSettings::shortVersion()));
    const auto running = bundleVersion(BuildSettings::shortVersion());
    // Stricter than the next check: the release must also hold at least one change for this
    // platform, or current gives nothing.
    EXPECT_TRUE(current(releases, thisPlatform, running).has_value());
    EXPECT_TRUE(bundleRelease(releases, running).has_value());
}

}  // namespace releasenotestest
}  // namespace
}  // namespace kestrova
