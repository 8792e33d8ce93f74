/*
 * Pins the wording and block layout of the help pages. Tests begin with the HelpFacts from
 * facts(), change a few fields, and pass the result to HelpPages::page or to a smaller helper such
 * as cloudAndPhoneLine. Layout is compared through outline(), while wording is searched in the
 * output of texts() glued together by joined(). Several tests also reach into page.blocks by
 * number, and those numbers follow the block order that the table of outlines states, so a change
 * in a page's layout has to be carried into both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BuildSettings.h"
#include "core/help/HelpContent.h"

namespace kestrova {
namespace {
namespace helpcontenttest {

using namespace HelpPages;
using ReleaseNotes::Change;
using ReleaseNotes::Channel;
using ReleaseNotes::Kind;
using ReleaseNotes::Platform;
using ReleaseNotes::Release;

// Builds a fresh baseline on each call, so a test can change its copy without touching another's.
// Releases are not filled in here, which is why What's new comes out as one line of prose unless a
// test adds notes().
HelpFacts facts() {
    HelpFacts facts;
    facts.shortVersion = "1.4.0";
    facts.build = "212";
    facts.storeFolder = "~/.local/share/kestrova";
    facts.releaseNotesAddress = "https://example.com/notes";
    return facts;
}

// The page as a list of its pieces: "§ label", "points: title, title", "prose",
// "note", "build card", "releases", each with its space above when it has one.
std::vector<std::string> outline(const HelpPageContent& page) {
    std::vector<std::string> lines;
    for (const auto& block : page.blocks) {
        // The visitor names its return type because its branches give back both literals and
        // strings, and std::visit needs one result type for every alternative.
        std::string line = std::visit(
            [](const auto& piece) -> std::string {
                using Piece = std::decay_t<decltype(piece)>;
                // if constexpr drops the branches that do not fit the piece, so piece.points or
                // piece.text is compiled only for a type that takes that branch. A plain if would
                // need those members on every type.
                if constexpr (std::is_same_v<Piece, HelpBlock::Section>) {
                    return "\u00A7 " + piece.text;
                } else if constexpr (std::is_same_v<Piece, HelpBlock::Points>) {
                    std::string titles = "points:";
                    for (const auto& point : piece.points) {
                        // A space goes before each title and a semicolon after it, so the titles
                        // An app and A website give "points: An app; A website;". The closing
                        // semicolon stays, and the expected strings carry it too.
                        titles += " " + point.title + ";";
                    }
                    return titles;
                } else if constexpr (std::is_same_v<Piece, HelpBlock::Prose>) {
                    return "prose";
                } else if constexpr (std::is_same_v<Piece, HelpBlock::Note>) {
                    return "note";
                } else if constexpr (std::is_same_v<Piece, HelpBlock::BuildCard>) {
                    return "build card";
                } else {
                    // Whatever no earlier branch took lands here. A new kind of block would be
                    // outlined as "releases" until it gets a branch of its own.
                    return "releases";
                }
            },
            block.content);
        // A block with no space above gets no suffix. Otherwise the cast cuts off any fraction, so
        // a space of 10 adds " +10" at the end of the line.
        if (block.spaceAbove > 0) {
            line += " +" + std::to_string(int(block.spaceAbove));
        }
        lines.push_back(line);
    }
    return lines;
}

// Every text a page shows.
std::vector<std::string> texts(const HelpPageContent& page) {
    std::vector<std::string> all{page.headline, page.lead};
    for (const auto& block : page.blocks) {
        std::visit(
            [&](const auto& piece) {
                using Piece = std::decay_t<decltype(piece)>;
                if constexpr (std::is_same_v<Piece, HelpBlock::Points> ||
                              std::is_same_v<Piece, HelpBlock::BuildCard>) {
                    // Points and BuildCard keep the same kind of list under different member
                    // names, so this lambda, called on the spot, picks the right one. The
                    // spelled-out reference return type keeps it from copying the vector.
                    const auto& list = [&]() -> const std::vector<HelpBlock::Point>& {
                        if constexpr (std::is_same_v<Piece, HelpBlock::Points>) {
                            return piece.points;
                        } else {
                            return piece.rows;
                        }
                    }();
                    for (const auto& point : list) {
                        all.push_back(point.title);
                        all.push_back(point.detail);
                    }
                } else if constexpr (std::is_same_v<Piece, HelpBlock::Releases>) {
                } else {
                    // Section, Prose and Note end up here. A Releases block takes the empty branch
                    // above, so the text of release entries is not part of the result.
                    all.push_back(piece.text);
                }
            },
            block.content);
    }
    return all;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        // The line break keeps neighbouring texts apart, so a phrase searched for later cannot
        // match across the end of one text and the start of the next.
        text += part + "\n";
    }
    return text;
}

// Runs each topic with the baseline facts and compares the whole outline, so an added, dropped,
// renamed or moved block fails, as does a changed space above. Leads depend on the facts and are
// only checked for not being empty here.
TEST(HelpPages, EveryTopicsHeadlineAndSections) {
    const struct {
        HelpTopic topic;
        const char* headline;
        // One string per block. Adjacent literals with no comma between them join into one string,
        // which is how a long list of points is spread over several lines; a lost comma would
        // merge two blocks.
        std::vector<std::string> outline;
    } table[] = {
        {HelpTopic::windows,
         "Hours and minutes",
         {"\u00A7 The two limits", "points: A window; A budget; Together;", "\u00A7 Writing them",
          "points: Same every day; Past midnight; Visualize windows; Copying a rule;",
          "note +10"}},
        {HelpTopic::delay,
         "Tighter now, looser later",
         {"\u00A7 The two directions",
          "points: Applies the moment you save; Waits; The first rule is free;",
          "\u00A7 How much it is worth", "prose +2",
          "points: Essential; Useful; Idle; Hazard; +10", "note +8", "\u00A7 While a change waits",
          "points: The pending button; Cancelling; Lowering the delay;", "\u00A7 The clock",
          "prose +2"}},
        {HelpTopic::targets,
         "What Kestrova can hold",
         {"\u00A7 The two kinds", "points: An app; A website;", "\u00A7 Once it is added",
          "points: Nothing is enforced yet; Nicknames; The other half;", "note +10"}},
        {HelpTopic::blocking,
         "No screen-time service here",
         {"\u00A7 A blocked app", "points: Asked to quit; Time to save;", "\u00A7 A blocked site",
          "points: Every browser, not just the front one; Each browser needs Kestrova's add-on; "
          "Everywhere else: the web filter; What the filter cannot see;",
          "\u00A7 Underneath", "prose +2"}},
        {HelpTopic::devices,
         "One Anchor, both devices",
         {"prose +12", "\u00A7 What crosses",
          "points: The Anchor's state; This computer's name on the link; The names of what you "
          "add; Not the rest of your rules, nor your list; Not your tags;",
          "\u00A7 Which way it goes",
          "points: Drop here, and your iPhone locks; Drop on the iPhone, and this computer locks; "
          "Only the phone's tag releases either; Where this computer stands;",
          "\u00A7 When it does not cross",
          "points: Out of signal; As long as your sync takes; No sync folder;",
          "\u00A7 Moving a setup across", "prose +2",
          "points: A proposal, never a restore; A computer's file travels whole; The Anchor is "
          "not in it;",
          "\u00A7 Turning it off", "prose +2"}},
        {HelpTopic::elsewhere,
         "Where Kestrova shows up",
         {"\u00A7 On the screen", "points: The tray icon; The desktop widget; The shield card;",
          "\u00A7 Notifications", "points: Five minutes left; Time's up; Around a pending change;",
          "\u00A7 Asking", "points: kestrova status; Open at login;"}},
        {HelpTopic::stuck,
         "When a block will not lift",
         {"\u00A7 What to try",
          "points: Re-apply enforcement now; A site is not blocked; Activity log;",
          "\u00A7 The one escape", "prose +2", "note +8"}},
        {HelpTopic::about,
         "About Kestrova",
         {"\u00A7 What stays on this computer",
          "points: Everything; What goes to the sync folder; What Kestrova reads; Rules are per "
          "device;",
          "\u00A7 Your setup", "points: Download my setup; Restore from a file;",
          "\u00A7 This build", "build card", "note +8"}},
        {HelpTopic::whatsNew, "What changed", {"prose +12"}},
    };
    // Stops the test when a topic is added or removed without its row here, since the loop below
    // only sees topics that are in the table.
    ASSERT_EQ(std::size(table), HelpTopics::all().size());
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(HelpTopics::rawValue(row.topic)));
        const HelpPageContent page = HelpPages::page(row.topic, facts());
        EXPECT_EQ(page.headline, row.headline);
        EXPECT_FALSE(page.lead.empty());
        EXPECT_EQ(outline(page), row.outline);
    }
}

// The expected waits are the base times 0.25, 1, 2 and 4, rounded to whole hours and never below
// one. With a base of 10 the first tier is 2.5, shown as 3 hours. Whole days are written as days,
// so 24 gives 1 day and 96 gives 4 days, while 40 stays in hours. In the starting period every
// tier waits 1 hour, whatever its factor.
TEST(HelpPages, TierDelaysFollowTheBaseAndTheStartingPeriod) {
    const struct {
        std::int64_t base;
        bool trial;
        // One wait per tier, in the order tierPoints returns them.
        std::vector<std::string> waits;
    } cases[] = {
        {24, false, {"6 hours", "1 day", "2 days", "4 days"}},
        {1, false, {"1 hour", "1 hour", "2 hours", "4 hours"}},   // 0.25 shows as 1 hour
        {2, false, {"1 hour", "2 hours", "4 hours", "8 hours"}},  // 0.5 rounds away from zero
        {10, false, {"3 hours", "10 hours", "20 hours", "40 hours"}},
        {24, true, {"1 hour", "1 hour", "1 hour", "1 hour"}},
    };
    for (const auto& c : cases) {
        const auto tiers = tierPoints(c.base, c.trial);
        // The loop indexes four entries, so a shorter list has to end the test before it is read
        // past its end.
        ASSERT_EQ(tiers.size(), 4U);
        for (std::size_t i = 0; i < 4; ++i) {
            // Matching from " Waits " to the full stop pins the whole amount, including hour
            // against hours. Only the ending is compared, because each tier puts its own
            // description in front.
            EXPECT_TRUE(tiers[i].detail.ends_with(" Waits " + c.waits[i] + "."))
                << c.base << " " << c.trial << ": " << tiers[i].detail;
        }
    }
    // One tier is compared in full, to pin how the description and the wait are put together.
    EXPECT_EQ(tierPoints(24, false)[3].detail, "The reason you installed Kestrova. Waits 4 days.");
}

// Tier waits drop to 1 hour in the starting period, but this sentence has to keep giving the
// configured base: 48 hours reads as 2 days.
TEST(HelpPages, TheDelayPageStatesTheConfiguredBaseEvenInTheStartingPeriod) {
    HelpFacts trial = facts();
    trial.isInTrial = true;
    trial.loosenDelayHours = 48;
    const auto page = HelpPages::page(HelpTopic::delay, trial);
    // Block 3 is the prose under "How much it is worth", after two section labels and one list of
    // points. std::get throws if another kind of block sits there, so a changed layout fails the
    // test.
    const auto& prose = std::get<HelpBlock::Prose>(page.blocks[3].content);
    EXPECT_TRUE(prose.text.ends_with("Your base delay is 2 days.")) << prose.text;
    EXPECT_NE(prose.text.find("needing a social feed back"), std::string::npos);
}

// The checks run in a fixed order: sync folder first, then enrolment, then the key. The first row
// shows it, because an enrolled computer with a key still reports the unreachable folder.
TEST(HelpPages, WhereThisComputerStandsFollowsTheLinkInOrder) {
    const struct {
        bool cloud;
        bool enrolled;
        bool key;
        // Only the start of each sentence is pinned, so the advice that follows may be reworded.
        const char* opening;
    } cases[] = {
        {false, true, true, "Right now Kestrova cannot reach the sync folder"},
        {false, false, false, "Right now Kestrova cannot reach the sync folder"},
        {true, false, true, "This computer is not on the link"},
        {true, true, false, "This computer is on the link, but no iPhone is"},
        {true, true, true, "This computer and an iPhone are both on the link"},
    };
    for (const auto& c : cases) {
        HelpFacts link = facts();
        link.cloudAvailable = c.cloud;
        link.isEnrolled = c.enrolled;
        link.hasKey = c.key;
        const std::string line = cloudAndPhoneLine(link);
        EXPECT_TRUE(line.starts_with(c.opening)) << line;
        // The Devices page has to contain the very line the helper returns for the same facts, so
        // the two cannot drift apart.
        EXPECT_NE(joined(texts(HelpPages::page(HelpTopic::devices, link))).find(line),
                  std::string::npos);
    }
}

// Each half is replaced by itself: a version without a build number keeps the version and shows
// the dash inside the brackets.
TEST(HelpPages, VersionShowsADashForWhatTheBuildLacks) {
    EXPECT_EQ(version("1.4.0", "212"), "1.4.0 (212)");
    EXPECT_EQ(version("", ""), "\u2014 (\u2014)");
    EXPECT_EQ(version("1.4.0", ""), "1.4.0 (\u2014)");
}

TEST(HelpPages, AboutStatesTheBuildAndWhereThisInstallationKeepsItsStore) {
    HelpFacts running = facts();
    running.shortVersion = std::string(BuildSettings::shortVersion());
    running.build = std::string(BuildSettings::buildNumber());
    running.storeFolder = "/srv/kestrova-test";
    const auto page = HelpPages::page(HelpTopic::about, running);
    // On the About page block 1 is the list of what stays here, block 5 the build card and block 6
    // the footnote.
    const auto& card = std::get<HelpBlock::BuildCard>(page.blocks[5].content);
    // Comparing the whole vector pins the number and order of the rows as well as their text. The
    // folder row must repeat storeFolder exactly as given.
    EXPECT_EQ(card.rows, (std::vector<HelpBlock::Point>{
                             {"Version", std::string(BuildSettings::shortVersion()) + " (" +
                                             std::string(BuildSettings::buildNumber()) + ")"},
                             {"Enforced by",
                              "the desktop session, a browser add-on, systemd, a network filter"},
                             {"Type", "Bricolage Grotesque, Onest, Geist Mono"},
                             {"Kept in", "/srv/kestrova-test"},
                         }));
    // The rows above are built from the same BuildSettings calls as the page, so they agree at any
    // version. This literal pins the number itself and has to change with every version bump.
    EXPECT_EQ(BuildSettings::shortVersion(), "0.1.0");
    const auto& stays = std::get<HelpBlock::Points>(page.blocks[1].content);
    // The full stop in the search shows that the path ends there, with no subfolder after it.
    EXPECT_NE(stays.points[0].detail.find("under /srv/kestrova-test."), std::string::npos);
    // The footnote names what the build is made of, with the licences.
    const auto& note = std::get<HelpBlock::Note>(page.blocks[6].content);
    // Fragments are searched for one by one, so the sentence around them can change while each
    // component stays next to its licence.
    for (const char* part : {"Qt 6 (LGPL 3)", "ICU (Unicode licence)", "SQLite (public domain)",
                             "nlohmann-json (MIT)", "libnetfilter-queue (GPL 2 or later)",
                             "libmnl (LGPL 2.1 or later)",
                             "The three faces are used under the SIL Open Font License.",
                             "Lucide's, under the ISC licence"}) {
        EXPECT_NE(note.text.find(part), std::string::npos) << part;
    }
}

// Home is shortened to a tilde only where it ends at a folder boundary, so /home/ada does not
// match /home/adam. A trailing slash on home makes no difference, and the home folder itself
// becomes a bare tilde. A home of "/" shortens nothing: /tmp/k does not turn into ~/tmp/k.
TEST(HelpPages, StoreFolderIsWrittenFromHomeWhenInsideIt) {
    const struct {
        const char* folder;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/ada/.local/share/kestrova", "/home/ada", "~/.local/share/kestrova"},
        {"/home/ada/.local/share/kestrova", "/home/ada/", "~/.local/share/kestrova"},
        {"/home/adam/kestrova", "/home/ada", "/home/adam/kestrova"},  // not a prefix by folder
        {"/home/ada", "/home/ada", "~"},
        {"/tmp/k", "", "/tmp/k"},
        {"/tmp/k", "/", "/tmp/k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayFolder(c.folder, c.home), c.shown) << c.folder << " in " << c.home;
    }
}

// Release notes, newest first. 1.5.0 holds an iPhone change alone; the expected lists leave it
// out, yet it must still be recognised when it is the running version.
std::vector<Release> notes() {
    return {
        {"1.5.0", "2026-12-01", Channel::unreleased, "Phone only", "", {{Kind::added, Platform::iphone, "P", "p"}}},
        {"1.4.0", "2026-11-01", Channel::appStore, "Quieter mornings", "", {{Kind::added, Platform::mac, "M", "m"}, {Kind::fixed, Platform::iphone, "Q", "q"}}},
        {"1.3.0", "2026-10-01", Channel::appStore, "Both", "", {{Kind::better, Platform::both, "B", "b"}}},
    };
}

// The lead has three forms: the running version's headline when that release is listed, a sentence
// saying it changed nothing here when it is known but not listed, and a general one when the notes
// do not hold it, as with 2.0.0. A running version of "1.4" is read as 1.4.0 and finds the same
// release.
TEST(HelpPages, WhatsNewLeadAndListFollowTheRunningVersion) {
    const struct {
        const char* running;
        bool withNotes;
        const char* lead;
        std::vector<std::string> versions;  // the releases listed
        // The version the list marks as current. It is the parsed running version even when no
        // listed release matches, as in the 1.5.0 and 2.0.0 rows.
        std::optional<Version> marked;
    } cases[] = {
        {"1.4.0", true,
         "You are on 1.4.0. Quieter mornings. Every version is below, newest first.",
         {"1.4.0", "1.3.0"}, Version{1, 4, 0}},
        {"1.4", true, "You are on 1.4.0. Quieter mornings. Every version is below, newest first.",
         {"1.4.0", "1.3.0"}, Version{1, 4, 0}},
        {"1.5.0", true,
         "You are on 1.5.0, which changed nothing on this computer. Every version is below, "
         "newest first.",
         {"1.4.0", "1.3.0"}, Version{1, 5, 0}},
        {"2.0.0", true,
         "Each version of Kestrova, newest first, and what it changed on this computer.",
         {"1.4.0", "1.3.0"}, Version{2, 0, 0}},
        {"1.4.0", false,
         "Each version of Kestrova, newest first, and what it changed on this computer.", {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        HelpFacts running = facts();
        running.shortVersion = c.running;
        if (c.withNotes) {
            running.releases = notes();
        }
        const auto page = HelpPages::page(HelpTopic::whatsNew, running);
        EXPECT_EQ(page.lead, c.lead);
        // An empty list stands for the row without notes, where one sentence with the address
        // replaces the whole list.
        if (c.versions.empty()) {
            ASSERT_EQ(page.blocks.size(), 1U);
            EXPECT_EQ(std::get<HelpBlock::Prose>(page.blocks[0].content).text,
                      "The notes for this build could not be read. They are also at "
                      "https://example.com/notes.");
            // There is no Releases block on this page, so the checks below do not apply and the
            // row's marked value is not compared.
            continue;
        }
        // Ends the test unless both blocks are there in this order, because the lines below fetch
        // them by number.
        ASSERT_EQ(outline(page), (std::vector<std::string>{"releases", "note +14"}));
        const auto& list = std::get<HelpBlock::Releases>(page.blocks[0].content);
        std::vector<std::string> versions;
        for (const auto& release : list.releases) {
            versions.push_back(release.version);
        }
        EXPECT_EQ(versions, c.versions);
        EXPECT_EQ(list.current, c.marked);
        EXPECT_EQ(std::get<HelpBlock::Note>(page.blocks[1].content).text,
                  "The Linux app is built from source, not distributed through an app store. The "
                  "same notes are at https://example.com/notes.");
    }
    // The topic's row in the help list uses the same notes: currentRelease picks the release
    // matching 1.4.0, and detail puts its version and headline together.
    HelpFacts running = facts();
    running.releases = notes();
    EXPECT_EQ(HelpTopics::detail(HelpTopic::whatsNew, currentRelease(running)),
              "1.4.0 \u00B7 Quieter mornings");
}

// Whatever the facts, no page sends a reader to the other platform's places, names a
// brand, or repeats the old claims about what leaves the machine.
TEST(HelpPages, NoPageUsesTheOtherPlatformsWordsOrTheOldClaims) {
    // The search is by substring and respects case, so a short entry also hits inside longer
    // words. That is why "Arc," keeps its comma and "Dia" its dash, and why "YouTube" and
    // "youtube" are both listed.
    const char* banned[] = {
        "Mac", "iCloud", "macOS", "System Settings", "Apple", "Screen Time", "Safari", "Arc,", "Dia \u2014",
        "launchd", "Finder", "Dock", "menu bar", "Shortcut", "Option-Command", "Group Containers",
        "bundle identifier", "TestFlight", "App Store", "Twitter", "YouTube", "youtube",
        "Nothing is uploaded and nothing syncs", "nothing syncs between them",
        "The one thing it writes off", "none of it is stored or sent", "nothing to pair",
        "that is the whole of the link", "no code from outside parties",
        "Moving the computer's clock forward does not buy time."};
    // The key follows enrolment, so the four rounds run from no folder and no link to a computer
    // and an iPhone both linked.
    for (bool cloud : {false, true}) {
        for (bool enrolled : {false, true}) {
            HelpFacts all = facts();
            all.cloudAvailable = cloud;
            all.isEnrolled = enrolled;
            all.hasKey = enrolled;
            // With notes present, What's new shows its list form, so the lead and footnote of that
            // form are searched too.
            all.releases = notes();
            for (HelpTopic topic : HelpTopics::all()) {
                // The row title and its fixed detail are searched along with the page, as they are
                // shown outside it.
                const std::string text = joined(texts(HelpPages::page(topic, all))) +
                                         std::string(HelpTopics::rowTitle(topic)) +
                                         HelpTopics::detail(topic, std::nullopt);
                for (const char* word : banned) {
                    EXPECT_EQ(text.find(word), std::string::npos)
                        << HelpTopics::rawValue(topic) << " says " << word;
                }
            }
        }
    }
}

// The counterpart of the banned words: these pages have to say plainly what leaves the computer
// and where it is noted.
TEST(HelpPages, SyncFolderIsNamedWithWhatGoesThere) {
    const std::string about = joined(texts(HelpPages::page(HelpTopic::about, facts())));
    for (const char* part : {"The Anchor's state", "this computer's name on the link",
                             "the name of each thing you add with its first rule",
                             "noted in the activity log on this computer"}) {
        EXPECT_NE(about.find(part), std::string::npos) << part;
    }
    const std::string devices = joined(texts(HelpPages::page(HelpTopic::devices, facts())));
    EXPECT_NE(devices.find("Each device joins from its own Devices screen"), std::string::npos);
    const std::string delay = joined(texts(HelpPages::page(HelpTopic::delay, facts())));
    // The claim about the clock must carry its limit, the next restart. The same claim without
    // that limit is on the banned list above.
    EXPECT_NE(delay.find("Until the computer restarts, moving its clock forward does not buy time."),
              std::string::npos);
}

}  // namespace helpcontenttest
}  // namespace
}  // namespace kestrova
