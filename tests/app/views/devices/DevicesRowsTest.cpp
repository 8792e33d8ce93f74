// What the devices screen and its two frames compute: the layout, the link card in
// every state of the link, each roster row, the three link preferences, the join
// section's action, the confirmations and the leads; and the link traffic card's
// lists and device names.
#include <gtest/gtest.h>

#include "app/views/devices/DevicesRows.h"
#include "app/views/sheetkit/LinkTrafficRows.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace devicesrowstest {

using Tint = DevicesRows::Tint;
using DevicesRows::Preference;
using Platform = AnchorRecord::Platform;

// The zone and locale are fixed so that clock times read the same on every host: 9:30 comes out as
// "9:30", a narrow no-break space and "AM".
const Calendar calendar{"America/New_York", "en_US"};
// Ten in the morning, New York time. Every date in these tests is counted from this one, so
// nothing depends on the real clock. The dereference relies on the calendar accepting the date.
const Date now = *calendar.date({2026, 12, 14, 10, 0, 0, 0});
const std::string self = "11111111-2222-4333-8444-555555555555";

// Both dates are set back from `now` in seconds: `enrolledAgo` of 86400 gives a device that joined
// a day ago, and every device made here was last heard from one minute ago. Without the last
// argument the device holds no key.
LinkedDevice device(std::string id, std::string name, Platform platform, double enrolledAgo,
                    bool canRelease = false) {
    return {std::move(id), std::move(name), platform, now.adding(-enrolledAgo), now.adding(-60), canRelease};
}

TEST(DevicesRows, TheLayoutFollowsTheEnrolment) {
    EXPECT_EQ(DevicesRows::layout(false), DevicesRows::Layout::join);
    EXPECT_EQ(DevicesRows::layout(true), DevicesRows::Layout::linked);
}

// Every state of the link, in the order the link tests them.
TEST(DevicesRows, TheLinkCardInEveryStateOfTheLink) {
    // The two records differ in their writer, and the writer is what the card compares with
    // `self`: `mine` still waits for an answer, while `theirs` is itself proof that another device
    // has written.
    AnchorRecord mine;
    mine.writer = self;
    AnchorRecord theirs;
    theirs.writer = "PHONE";
    theirs.platform = Platform::phone;
    // Half an hour before `now`, on the same day. The first two cases carry this date and the
    // other device's record as well, so they would read as linked if the sync folder or the
    // enrolment were tested any later than they are.
    const Date heard = *calendar.date({2026, 12, 14, 9, 30, 0, 0});
    const struct {
        const char* name;
        AnchorSync::LinkStatus link;
        Tint dot;
        std::string headline;
    } cases[] = {
        {"no sync folder", {false, true, theirs, self, Platform::mac, heard}, Tint::ember,
         "Not linked"},
        {"off the link", {true, false, theirs, self, Platform::mac, heard}, Tint::amber,
         "Off the link"},
        {"nothing written", {true, true, std::nullopt, self, Platform::mac, std::nullopt},
         Tint::amber, "Nothing shared yet"},
        {"the other device wrote last", {true, true, theirs, self, Platform::mac, std::nullopt},
         Tint::moss, "Linked"},
        {"own record, unanswered", {true, true, mine, self, Platform::mac, std::nullopt},
         Tint::amber, "Waiting to hear back"},
        {"own record, heard since", {true, true, mine, self, Platform::mac, heard}, Tint::moss,
         "Linked \u00b7 last heard 9:30\u202fAM"},
    };
    // The detail is compared with the link's own text instead of a literal. The card must pass
    // that text on unchanged, while the dot and the headline are its own choice and are spelled
    // out in the table.
    for (const auto& c : cases) {
        const auto card = DevicesRows::linkCard(c.link, now, calendar);
        EXPECT_EQ(card.dot, c.dot) << c.name;
        EXPECT_EQ(card.headline, c.headline) << c.name;
        EXPECT_EQ(card.detail, c.link.detail(now, calendar)) << c.name;
    }
}

TEST(DevicesRows, TheNameFieldStartsFromTheStoredNameOrTheHost) {
    // The enrolment is tested before the stored name. In the first case "studio" is stored, yet
    // the field starts from "desk" because the computer is off the link; in the last there is
    // nothing stored to use, so the host's name fills in.
    const struct {
        bool enrolled;
        std::optional<std::string> stored;
        std::string expected;
    } cases[] = {
        {false, "studio", "desk"},  // off the link: the computer's own name
        {true, "studio", "studio"},
        {true, std::nullopt, "desk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevicesRows::initialName(c.enrolled, c.stored, "desk"), c.expected)
            << c.enrolled << " " << c.stored.value_or("none");
    }
}

// This computer's row is built as joining builds its record, heard from just now.
TEST(DevicesRows, ThisComputersRowTrimsItsStoredName) {
    // Trimming comes before the test for an empty name. "  studio\n" loses its spaces and its line
    // break, while three spaces shrink to nothing and so fall back to the host's name, just as an
    // empty or absent name does.
    const struct {
        std::optional<std::string> stored;
        std::string shown;
    } cases[] = {
        {"  studio\n", "studio"}, {"   ", "desk"}, {std::nullopt, "desk"}, {"", "desk"}};
    for (const auto& c : cases) {
        const LinkedDevice row = DevicesRows::thisDevice(self, c.stored, "desk", now);
        // The whole row is compared: joined and heard from are both `now`, and the last field is
        // false because this computer holds no key that could release the anchor.
        EXPECT_EQ(row, (LinkedDevice{self, c.shown, Platform::mac, now, now, false}))
            << c.stored.value_or("none");
    }
}

TEST(DevicesRows, TheRosterPutsThisComputerFirstAndSaysWhoHoldsAKey) {
    const LinkedDevice me = DevicesRows::thisDevice(self, "desk", "desk", now);
    // One device holds a key and the other does not, and both must come out unchanged. They follow
    // this computer in the order given, and only this computer's row carries the true flag.
    const std::vector<LinkedDevice> others{device("PHONE", "Pocket", Platform::phone, 86400, true),
                                           device("STUDIO", "studio", Platform::mac, 3600)};
    EXPECT_EQ(DevicesRows::roster(me, others),
              (std::vector<DevicesRows::RosterRow>{{me, true}, {others[0], false},
                                                   {others[1], false}}));
    EXPECT_EQ(DevicesRows::roster(me, {}), (std::vector<DevicesRows::RosterRow>{{me, true}}));
    // The flag tells whether a device that can release the anchor is on the link. Both texts are
    // written out in full, since they tell the user what the app will refuse to do.
    EXPECT_EQ(DevicesRows::rosterFootnote(true),
              "Any device can be taken off from any other, except while the anchor is down.");
    EXPECT_EQ(DevicesRows::rosterFootnote(false),
              "No iPhone is on the link yet, so this computer will not drop the anchor: only an "
              "iPhone's tag could release it. Link your iPhone from its own Devices screen.");
}

// The words of "What crosses" with none, one and two other devices.
TEST(DevicesRows, WhatCrossesNamesTheOtherDevices) {
    // The three choices all differ, so a row that showed another row's choice would fail the
    // comparison.
    const LinkPreferences preferences{LinkChoice::never, LinkChoice::always, LinkChoice::ask};
    // The phrase for the other devices is put into the sentence as it stands, and the count
    // settles the grammar after it. One device gives "what it anchors"; two give "what they
    // anchor", and so does none, because "your other devices" is plural as well.
    const struct {
        std::string others;
        std::size_t count;
        std::string send;
        std::string take;
    } cases[] = {
        {"your other devices", 0,
         "Tell your other devices the name of what you add here, or anchor here, so each can "
         "block or hold what it finds.",
         "Block here what your other devices add there, and hold what they anchor: the app if "
         "this computer has it, and the site either way."},
        {"your Pocket", 1,
         "Tell your Pocket the name of what you add here, or anchor here, so each can block or "
         "hold what it finds.",
         "Block here what your Pocket adds there, and hold what it anchors: the app if this "
         "computer has it, and the site either way."},
        {"your Pocket and studio", 2,
         "Tell your Pocket and studio the name of what you add here, or anchor here, so each "
         "can block or hold what it finds.",
         "Block here what your Pocket and studio add there, and hold what they anchor: the app "
         "if this computer has it, and the site either way."},
    };
    for (const auto& c : cases) {
        const auto rows = DevicesRows::choiceRows(preferences, c.others, c.count);
        ASSERT_EQ(rows.size(), 3u);
        // This row is the same in all three cases: its text is about apps and their sites on this
        // computer, so neither the names nor the count may change it.
        EXPECT_EQ(rows[0], (DevicesRows::ChoiceRow{
                               Preference::companionSite, "Block the website too",
                               "When an app is also a site \u2014 a video app, example.com "
                               "\u2014 add the site beside the app.",
                               LinkChoice::never}));
        EXPECT_EQ(rows[1], (DevicesRows::ChoiceRow{Preference::sendAdditions, "Send what I add",
                                                   c.send, LinkChoice::always}));
        EXPECT_EQ(rows[2],
                  (DevicesRows::ChoiceRow{Preference::acceptAdditions,
                                          "Take what my other devices add", c.take,
                                          LinkChoice::ask}));
    }
}

TEST(DevicesRows, APickReplacesOnlyItsOwnPreference) {
    // None of the drawn choices is `never`, so picking it is visible in whichever field it lands.
    // The expected values then show that field changed and the other two kept.
    const LinkPreferences drawn{LinkChoice::always, LinkChoice::ask, LinkChoice::ask};
    const struct {
        Preference preference;
        LinkPreferences expected;
    } cases[] = {
        {Preference::companionSite, {LinkChoice::never, LinkChoice::ask, LinkChoice::ask}},
        {Preference::sendAdditions, {LinkChoice::always, LinkChoice::never, LinkChoice::ask}},
        {Preference::acceptAdditions, {LinkChoice::always, LinkChoice::ask, LinkChoice::never}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevicesRows::picked(drawn, c.preference, LinkChoice::never), c.expected);
    }
}

// The footnotes say what really crosses: names with their hours and whether they are
// anchored (an addition carries its sender's rule), and what joining writes and
// leaving deletes.
TEST(DevicesRows, TheFootnotesSayWhatReallyCrosses) {
    // Only the phrases that matter are searched for, so the rest of the wording can change freely.
    // The searches that expect `npos` keep out words the footnote must not use, such as a "never"
    // that would deny what does cross.
    const std::string crosses(DevicesRows::crossesFootnote);
    EXPECT_NE(crosses.find("Names cross, with the hours given to them, and whether a name is "
                           "anchored"),
              std::string::npos);
    EXPECT_EQ(crosses.find("never"), std::string::npos);
    EXPECT_NE(crosses.find("offered the app in the phone's picker."), std::string::npos);
    EXPECT_EQ(crosses.find("Apple"), std::string::npos);
    const std::string join(DevicesRows::joinFootnote);
    EXPECT_NE(join.find("what else crosses is set under What crosses"), std::string::npos);
    EXPECT_NE(join.find("Leaving deletes this computer's record and the additions it wrote."),
              std::string::npos);
    EXPECT_EQ(join.find("nothing else"), std::string::npos);
}

TEST(DevicesRows, JoiningWaitsForTheSyncFolder) {
    // The argument tells whether the sync folder can be reached. Without it the button still acts,
    // but it explains the trouble instead of enrolling.
    EXPECT_EQ(DevicesRows::joinAction(true), DevicesRows::JoinAction::enroll);
    EXPECT_EQ(DevicesRows::joinAction(false), DevicesRows::JoinAction::explainCloud);
    EXPECT_EQ(DevicesRows::removeTitle("Pocket"), "Take Pocket off the link?");
    // A device without a name still gets a whole sentence, with "this device" where the name would
    // stand.
    EXPECT_EQ(DevicesRows::removeTitle(std::nullopt), "Take this device off the link?");
}

// The sync folder first, whatever the enrolment; then on the link or off it.
TEST(DevicesRows, TheLeadsOfBothFrames) {
    const std::string cloud(DevicesRows::cloudMessage);
    // The first two rows differ only in the enrolment and expect the same text, which shows that a
    // missing sync folder outranks it. Only with the folder present does the enrolment choose
    // between the two wordings.
    const struct {
        bool cloudAvailable;
        bool enrolled;
        std::string phone;
        std::string settings;
    } cases[] = {
        {false, false, cloud, cloud},
        {false, true, cloud, cloud},
        {true, true,
         "An iPhone's tag is the only thing that lifts an anchor, here or there. This computer "
         "is on the link: a drop on any device here locks it, and what you add can cross too.",
         "This computer is on the link. Drop the anchor on any device here and every one of them "
         "locks; only a tag scanned on an iPhone releases them, and what you add can cross too."},
        {true, false,
         "An iPhone's tag is the only thing that lifts an anchor, here or there. Link this "
         "computer to your iPhone and a drop on either locks both; nothing crosses until you do.",
         "Kestrova on your iPhone can lock this computer with its anchor and release it with its "
         "tag, and each can be told what the other adds, once both are on the link. Nothing "
         "crosses until you link this one."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevicesRows::phoneLead(c.cloudAvailable, c.enrolled), c.phone)
            << c.cloudAvailable << c.enrolled;
        EXPECT_EQ(DevicesRows::settingsLead(c.cloudAvailable, c.enrolled), c.settings)
            << c.cloudAvailable << c.enrolled;
    }
    // The table above compares the leads with this same constant and would follow any change to
    // it, so its wording is pinned here once.
    EXPECT_EQ(cloud,
              "Kestrova cannot reach the sync folder, so the Anchor stops at this computer. Your "
              "iPhone's tag is the only thing that can release an anchor dropped here, and it "
              "cannot reach this computer \u2014 so Kestrova will not drop one until the sync "
              "folder is back. Choose a sync folder under Settings > Devices \u2014 the Anchor "
              "travels on it.");
}

// The number becomes the last byte of an otherwise zero identifier, so additions are distinct as
// long as their numbers differ within 0 to 255.
SharedAddition addition(int n, Half half, std::string origin = "PHONE") {
    SharedAddition made;
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    made.id = Uuid(bytes);
    made.title = "Item " + std::to_string(n);
    made.half = half;
    made.origin = std::move(origin);
    return made;
}

SharedAdditions::Landing landing(int n, Half half) {
    SharedAdditions::Landing made;
    made.addition = addition(n, half);
    return made;
}

// Each half's card takes only its own additions, in the model's order.
TEST(LinkTrafficRows, EachHalfKeepsItsOwnAdditions) {
    // Both lists mix the halves, and the anchor half has two outgoing additions, 2 and 3. Its
    // traffic must be exactly those two in that order with arrival 4, which leaves addition 1 and
    // arrival 5 to the rules half.
    const std::vector<SharedAddition> outgoing{addition(1, Half::rules), addition(2, Half::anchor),
                                               addition(3, Half::anchor)};
    const std::vector<SharedAdditions::Landing> arrivals{landing(4, Half::anchor),
                                                         landing(5, Half::rules)};
    EXPECT_EQ(LinkTrafficRows::traffic(Half::anchor, outgoing, arrivals),
              (LinkTrafficRows::Traffic{{outgoing[1], outgoing[2]}, {arrivals[0]}}));
    EXPECT_EQ(LinkTrafficRows::traffic(Half::rules, outgoing, arrivals),
              (LinkTrafficRows::Traffic{{outgoing[0]}, {arrivals[1]}}));
    EXPECT_EQ(LinkTrafficRows::traffic(Half::anchor, {}, {}), LinkTrafficRows::Traffic{});
}

TEST(LinkTrafficRows, ASenderIsNamedOnlyWhileItIsOnTheLink) {
    DeviceLink::Roster roster;
    // "GONE" is still among the devices and also revoked below, so finding a device in the list is
    // not enough to name it: the revocation has to win. "NEVER" is in neither place and gets the
    // same neutral words.
    roster.devices = {device("PHONE", "Pocket", Platform::phone, 86400),
                      device("GONE", "Old", Platform::phone, 86400)};
    roster.revoked["GONE"] = Revocation{"PHONE", now};
    EXPECT_EQ(LinkTrafficRows::nameOf(roster, "PHONE"), "Your Pocket");
    EXPECT_EQ(LinkTrafficRows::nameOf(roster, "GONE"), "Another device");
    EXPECT_EQ(LinkTrafficRows::nameOf(roster, "NEVER"), "Another device");
}

}  // namespace devicesrowstest
}  // namespace
}  // namespace kestrova::app
