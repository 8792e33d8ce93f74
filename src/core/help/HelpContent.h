#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/help/HelpTopic.h"
#include "core/notes/ReleaseNotes.h"
#include "core/notes/Version.h"

namespace kestrova {

// What the help pages read from the running application. Everything else on a page
// is fixed text.
struct HelpFacts {
    std::int64_t loosenDelayHours = 24;
    bool isInTrial = false;
    bool cloudAvailable = false;  // the sync folder can be reached
    bool isEnrolled = false;      // this computer is on the link
    bool hasKey = false;          // a linked device can release the Anchor
    // Every release read from the notes file, in file order; empty when unreadable.
    std::vector<ReleaseNotes::Release> releases;
    std::string shortVersion;  // empty when the build has none
    std::string build;         // empty when the build has none
    std::string storeFolder;   // where this installation keeps its store, as shown
    std::string releaseNotesAddress;
};

// The pieces a page is written in, top to bottom.
namespace HelpBlock {

struct Section {
    std::string text;
    friend bool operator==(const Section&, const Section&) = default;
};
struct Point {
    std::string title;  // distinct within its list
    std::string detail;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Points {
    std::vector<Point> points;
    friend bool operator==(const Points&, const Points&) = default;
};
struct Prose {
    std::string text;
    friend bool operator==(const Prose&, const Prose&) = default;
};
struct Note {
    std::string text;
    friend bool operator==(const Note&, const Note&) = default;
};
// The About page's card of facts about the running build.
struct BuildCard {
    std::vector<Point> rows;  // title and value
    friend bool operator==(const BuildCard&, const BuildCard&) = default;
};
// The release notes, with the running version marked.
struct Releases {
    std::vector<ReleaseNotes::Release> releases;
    std::optional<Version> current;
    friend bool operator==(const Releases&, const Releases&) = default;
};

using Content = std::variant<Section, Points, Prose, Note, BuildCard, Releases>;

}  // namespace HelpBlock

struct HelpBlockItem {
    double spaceAbove = 0;  // empty space above the piece, beyond its own padding
    HelpBlock::Content content;
    friend bool operator==(const HelpBlockItem&, const HelpBlockItem&) = default;
};

struct HelpPageContent {
    std::string headline;
    std::string lead;
    std::vector<HelpBlockItem> blocks;
    friend bool operator==(const HelpPageContent&, const HelpPageContent&) = default;
};

namespace HelpPages {

// The topic's headline, lead and body.
HelpPageContent page(HelpTopic topic, const HelpFacts& facts);

// The devices page's sentence on where this computer stands on the link.
std::string cloudAndPhoneLine(const HelpFacts& facts);
// One point per tier, Essential to Hazard, with its delay.
std::vector<HelpBlock::Point> tierPoints(std::int64_t loosenDelayHours, bool isInTrial);
// "1.4.0 (212)"; an em dash stands for a missing part.
std::string version(std::string_view shortVersion, std::string_view build);
// The running version's release narrowed to this application; none when the notes
// do not list it or it changed nothing here.
std::optional<ReleaseNotes::Release> currentRelease(const HelpFacts& facts);
std::string whatsNewLead(const HelpFacts& facts);
// `folder` written from "~" when it lies inside `home`.
std::string displayFolder(std::string_view folder, std::string_view home);

}  // namespace HelpPages
}  // namespace kestrova
