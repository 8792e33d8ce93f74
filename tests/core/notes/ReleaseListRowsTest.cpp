/*
 * Checks how releases turn into cards for a list. ReleaseListRows::cards takes the releases, the
 * running version if known and the platform shown on, and gives a card for each release with its
 * rows of changes. It does not drop another platform's changes but badges them; leaving them out
 * is the job of filter, which the last test runs first.
 */
#include <gtest/gtest.h>

#include "core/notes/ReleaseListRows.h"
#include "platform/memory/MemoryFileSource.h"

namespace kestrova {
namespace {
namespace releaselistrowstest {

using namespace ReleaseNotes;
using ReleaseListRows::Tint;

// The versions "1.9" and "1.9.0" differ as text but are equal as versions, and "yesterday" is no
// date. Two of the releases have no changes.
std::vector<Release> sample() {
    return {
        {"1.10", "2025-03-03", Channel::testFlight, "Ten", "Lead ten",
         {{Kind::added, Platform::both, "Shared", "For both."},
          {Kind::better, Platform::iphone, "Phone", "Only the phone."},
          {Kind::fixed, Platform::mac, "Desk", "Only here."}}},
        {"1.9", "yesterday", Channel::appStore, "Nine", "Lead nine", {}},
        {"1.9.0", "2024-11-05", Channel::unreleased, "Nine again", "", {}},
    };
}

TEST(ReleaseListRows, OneCardPerReleaseInTheOrderGiven) {
    const auto cards = ReleaseListRows::cards(sample(), std::nullopt, Platform::mac);
    ASSERT_EQ(cards.size(), 3U);
    // The id is the version text as written, which keeps "1.9" and "1.9.0" apart. The line joins
    // that text to the day, and a date that cannot be read is shown as it stands.
    const struct {
        const char* id;
        const char* line;
        const char* channel;
        const char* headline;
    } expected[] = {
        {"1.10", "1.10 \u00B7 3 March 2025", "Preview", "Ten"},  // not sorted under 1.9
        {"1.9", "1.9 \u00B7 yesterday", "Release", "Nine"},
        {"1.9.0", "1.9.0 \u00B7 5 November 2024", "Unreleased", "Nine again"},
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].id, expected[i].id);
        EXPECT_EQ(cards[i].line, expected[i].line);
        EXPECT_EQ(cards[i].channelLabel, expected[i].channel);
        EXPECT_EQ(cards[i].headline, expected[i].headline);
        // With no running version given, no card is marked.
        EXPECT_FALSE(cards[i].isCurrent);
    }
    EXPECT_TRUE(cards[1].changes.empty());
}

TEST(ReleaseListRows, MarksEveryReleaseThatReadsAsTheRunningVersion) {
    // Versions are compared as numbers with missing pieces read as 0, so several cards can be
    // marked at once.
    const struct {
        std::optional<Version> running;
        std::vector<bool> marked;
    } cases[] = {
        {std::nullopt, {false, false, false}},
        {Version{1, 9, 0}, {false, true, true}},  // "1.9" and "1.9.0" alike
        {Version{1, 10, 0}, {true, false, false}},
        {Version{1, 1, 0}, {false, false, false}},  // 1.10 is not 1.1
        {Version{2, 0, 0}, {false, false, false}},
    };
    for (const auto& c : cases) {
        // Collecting the marks first lets one comparison show which cards were marked.
        std::vector<bool> marked;
        for (const auto& card : ReleaseListRows::cards(sample(), c.running, Platform::mac)) {
            marked.push_back(card.isCurrent);
        }
        EXPECT_EQ(marked, c.marked) << (c.running ? c.running->string() : "none");
    }
}

TEST(ReleaseListRows, RowsCarryKindBadgeAndOneSpokenLabel) {
    // The changes must be copied here. The list of cards is a temporary that dies at the end of
    // the statement, so a reference into it would dangle.
    const auto rows = ReleaseListRows::cards(sample(), std::nullopt, Platform::mac)[0].changes;
    // The spoken label joins kind, title and detail. It leaves the badge out, as the second row
    // shows.
    const std::vector<ReleaseListRows::ChangeRow> expected = {
        {"New", Tint::amber, std::nullopt, "Shared", "For both.", "New. Shared. For both."},
        {"Better", Tint::moss, "iPhone", "Phone", "Only the phone.", "Better. Phone. Only the phone."},
        {"Fixed", Tint::ember, std::nullopt, "Desk", "Only here.", "Fixed. Desk. Only here."},
    };
    EXPECT_EQ(rows, expected);
    // Shown on both, neither platform counts as the own one, so the change for mac now gets a
    // badge too. The shared change still has none.
    const auto onBoth = ReleaseListRows::cards(sample(), std::nullopt, Platform::both)[0].changes;
    EXPECT_EQ(onBoth[0].badge, std::nullopt);
    EXPECT_EQ(onBoth[1].badge, "iPhone");
    EXPECT_EQ(onBoth[2].badge, "Linux");
}

TEST(ReleaseListRows, EmptyOrUnreadableFilesShowNothing) {
    const struct {
        const char* form;
        std::optional<std::string> text;
    } cases[] = {
        {"no file", std::nullopt},
        {"no releases", R"({"versions": []})"},
        {"unreadable", R"({"versions": [{"version": 1}]})"},
        {"only phone changes", R"({"versions": [{"version": "1.0", "date": "2025-03-03",
            "channel": "appstore", "headline": "H", "lead": "L", "changes": [
            {"kind": "new", "platform": "iphone", "title": "T", "detail": "D"}]}]})"},
    };
    for (const auto& c : cases) {
        // A fresh source for each case, so no file carries over from the case before.
        MemoryFileSource files;
        // Stays empty in the "no file" case, which load takes as no file to read.
        std::optional<std::string> path;
        if (c.text) {
            path = "/release-notes.json";
            files.files[*path] = *c.text;
        }
        // An empty list from load passes through filter and cards without special handling. The
        // file with just phone changes does read, but filter drops its release because nothing is
        // left for mac. Without that step its version 1.0 would give a card marked as current.
        const auto releases = filter(load(files, path, [](std::string_view) {}), Platform::mac);
        EXPECT_TRUE(ReleaseListRows::cards(releases, Version{1, 0, 0}, Platform::mac).empty()) << c.form;
    }
}

}  // namespace releaselistrowstest
}  // namespace
}  // namespace kestrova
