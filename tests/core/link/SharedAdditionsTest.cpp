/*
 * Checks the records that linked devices use to tell each other about additions: their JSON form,
 * how a ring of them grows, and which of them still count as unseen. The earlier tests hand rings
 * and rosters straight to the functions. The Rings fixture then runs the whole path on two devices
 * sharing one in-memory cloud, where one publishes and the other reads, filters and marks as seen.
 * Both must enroll first, because a device that is not enrolled has nothing pending.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "core/link/SharedAdditions.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace sharedadditionstest {

using test::at;
using test::LinkDevice;
using test::titles;

const Date now = at("2026-12-14T16:00:00Z");
const std::string thisID = "11111111-1111-4111-8111-111111111111";
const std::string otherID = "22222222-2222-4222-8222-222222222222";

// Builds a record that differs between tests only in sequence, title and origin. The id comes from
// the title alone, so two records with the same title share an id whatever their sequence.
SharedAddition record(std::int64_t sequence, std::string title = "Chess",
                      std::string origin = otherID) {
    SharedAddition a;
    // Must run before the title is moved from below, or the id would be derived from a moved-from
    // string.
    a.id = SharedAdditions::anchorID(title);
    a.sequence = sequence;
    a.title = std::move(title);
    a.isApp = true;
    a.bundleIDs = {"org.chess"};
    a.origin = std::move(origin);
    a.addedAt = now;
    return a;
}

// Stored records as one ring's text.
std::string ringText(const std::string& records) {
    return "[" + records + "]";
}

std::vector<std::int64_t> sequences(const std::vector<SharedAddition>& ring) {
    std::vector<std::int64_t> found;
    for (const auto& a : ring)
        found.push_back(a.sequence);
    return found;
}

TEST(SharedAdditionForm, WritesFieldsInOrderAndReadsBack) {
    auto a = record(3);
    a.hosts = {"chess.com"};
    a.half = Half::anchor;
    a.platform = AnchorRecord::Platform::pad;
    auto text = dumpJson(a.toJson());
    // Pins the exact text, so reordering or renaming a field fails here. No rule is set yet, and
    // the key is then left out rather than written as null.
    EXPECT_EQ(text, "{\"id\":\"" + a.id.text() +
                        "\",\"sequence\":3,\"title\":\"Chess\",\"isApp\":true,\"bundleIDs\":[\"org."
                        "chess\"],\"hosts\":[\"chess.com\"],\"half\":\"anchor\",\"origin\":\"" +
                        otherID + "\",\"platform\":\"pad\",\"addedAt\":\"2026-12-14T16:00:00Z\"}");
    // Set only after the text check, so that the round trip also covers the optional rule.
    a.rule = Rule{{TimeWindow{540, 600, Weekdays::everyDay}}, 30, std::nullopt};
    const Json json = parseJson(dumpJson(a.toJson()));
    EXPECT_EQ(SharedAddition::fromJson(JsonReader(json)), a);
}

// Breaks one field at a time in an otherwise valid record and expects the whole ring to be
// refused, not just the record. The good record stands ahead of the broken one, so a reader that
// merely skipped bad entries would still return a ring and fail the test.
TEST(SharedAdditionForm, OneUnreadableRecordSpoilsItsRing) {
    MemoryCloud cloud;
    auto store = cloud.device();
    const std::string good = dumpJson(record(1).toJson());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"platform", "\"watch\""}, {"half", "\"both\""},
        {"sequence", "\"1\""},     {"isApp", "1"},
        {"bundleIDs", "[1]"},      {"addedAt", "\"2026-12-14\""},
        {"id", "\"not-an-id\""},   {"rule", "{\"windows\":[]}"},
    };
    for (const auto& [key, value] : cases) {
        Json broken = parseJson(good);
        // The value is parsed as JSON, so its inner quotes decide the type: sequence receives the
        // string 1 where a number belongs, and isApp the number 1 where a boolean belongs.
        broken[key] = parseJson(value);
        ASSERT_TRUE(
            AnchorCloud::writeText(*store, "kestrova.adds.x", ringText(good + "," + broken.dump())));
        EXPECT_FALSE(AnchorCloud::read<SharedAdditionRing>(*store, "kestrova.adds.x")) << key;
    }
    // A required field that is absent spoils the ring just as a badly typed one does.
    Json missing = parseJson(good);
    missing.erase("origin");
    ASSERT_TRUE(AnchorCloud::writeText(*store, "kestrova.adds.x", ringText(missing.dump())));
    EXPECT_FALSE(AnchorCloud::read<SharedAdditionRing>(*store, "kestrova.adds.x"));
    // An unknown field is tolerated, so a record carrying more fields than this reader knows stays
    // readable.
    Json extra = parseJson(good);
    extra["colour"] = "red";
    ASSERT_TRUE(AnchorCloud::writeText(*store, "kestrova.adds.x", ringText(extra.dump())));
    EXPECT_TRUE(AnchorCloud::read<SharedAdditionRing>(*store, "kestrova.adds.x"));
}

// Covers first to last inclusive. Titles t1, t2 and so on give each record its own id, which keeps
// appending from treating them as replacements.
std::vector<SharedAddition> ringOf(std::int64_t first, std::int64_t last) {
    std::vector<SharedAddition> ring;
    for (auto s = first; s <= last; ++s) {
        const std::string number = std::to_string(s);
        ring.push_back(record(s, "t" + number));
    }
    return ring;
}

// Appending removes a record with the same id, keeps the ring sorted by sequence and then drops
// the lowest beyond 20.
TEST(SharedAdditionRing, Appending) {
    struct Case {
        const char* name;
        std::vector<SharedAddition> ring;
        SharedAddition added;
        std::vector<std::int64_t> sequences;
    };
    // Twenty records fill the ring. Adding 21 pushes out 1 and leaves 2 to 21, while adding 0
    // makes 0 the lowest, so the new record itself falls out and 1 to 20 remain.
    auto full = ringOf(1, 20);
    std::vector<std::int64_t> twoTo21;
    for (int s = 2; s <= 21; ++s)
        twoTo21.push_back(s);
    auto oneTo20 = sequences(full);
    // Against the ring 5, 6, 7, 8 this removes 7 and sorts in as 2, giving 2, 5, 6, 8. The id
    // decides the replacement, even though the newcomer's sequence is lower.
    auto replacing = record(2, "t7");  // same id as the record with sequence 7
    const std::vector<Case> cases = {
        {"full ring drops the lowest", full, record(21, "new"), twoTo21},
        {"sequence 0 sorts first and falls out", full, record(0, "new"), oneTo20},
        {"same id replaced even with a lower sequence", ringOf(5, 8), replacing, {2, 5, 6, 8}},
        {"empty ring", {}, record(4), {4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sequences(SharedAdditions::appended(c.ring, c.added)), c.sequences) << c.name;

    // Equal sequences with different ids are both kept, the newcomer after the one already there.
    // The later record with sequence 2 then sorts ahead of both.
    auto ring = SharedAdditions::appended({record(3, "first")}, record(3, "second"));
    ring = SharedAdditions::appended(ring, record(2, "earlier"));
    EXPECT_EQ(titles(ring), (std::vector<std::string>{"earlier", "first", "second"}));
}

TEST(SharedAdditionIdentity, AnchorIDAndHelpers) {
    EXPECT_EQ(SharedAdditions::anchorID("abc").text(), "E71FA219-0541-474B-89E0-885C0C03D09B");
    // Outer blanks and letter case do not affect the id, so differently typed forms of one title
    // meet in the same id.
    EXPECT_EQ(SharedAdditions::anchorID("  ABC\n").text(), "E71FA219-0541-474B-89E0-885C0C03D09B");
    EXPECT_EQ(SharedAdditions::anchorID("").text(), "CBF29CE4-8422-4325-9E37-79B97F4A7C15");
    EXPECT_NE(SharedAdditions::anchorID("abd"), SharedAdditions::anchorID("abc"));
    // The most significant byte comes first, whatever the byte order of the machine.
    EXPECT_EQ(SharedAdditions::octets(0x0102030405060708ULL),
              (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Keeps the first appearance in its original order and compares case exactly, so x and X both
    // stay.
    EXPECT_EQ(SharedAdditions::unique({"x", "y", "x", "X"}),
              (std::vector<std::string>{"x", "y", "X"}));
    // Lower-casing reaches beyond ASCII, and only the outer blanks are trimmed.
    EXPECT_EQ(SharedAdditions::titleKey(" \tChess Ü\n"), "chess ü");
    EXPECT_EQ(SharedAdditions::applicationID("MacCatalyst.Com.Example"), "com.example");
}

// Calls the filter directly with a roster holding this device and one other, without any cloud.
// The roster is a member so that a test can add or revoke devices before asking.
struct Unseen : ::testing::Test {
    DeviceLink::Roster roster;
    void SetUp() override {
        roster.devices = {{thisID, "Mac", AnchorRecord::Platform::mac, now, now, false},
                          {otherID, "Pad", AnchorRecord::Platform::pad, now, now, false}};
    }
    std::vector<SharedAddition> unseen(const SharedAdditions::Rings& rings,
                                       std::map<std::string, std::int64_t> marks = {},
                                       std::set<std::string> declined = {}) {
        return SharedAdditions::unseen(rings, marks, declined, thisID, roster);
    }
};

TEST_F(Unseen, WatermarksDeclinedAndOrder) {
    // Has the lowest positive sequence but the latest time. The expected order early, b, late
    // therefore shows that addedAt sorts before sequence, which only settles ties.
    auto late = record(1, "late");
    late.addedAt = now.adding(60);
    // Never reported, even with no watermark stored, because a sequence must lie above a mark that
    // starts at 0.
    auto zero = record(0, "zero");
    SharedAdditions::Rings rings{{otherID, {zero, late, record(2, "early"), record(3, "b")}}};
    EXPECT_EQ(titles(unseen(rings)), (std::vector<std::string>{"early", "b", "late"}));
    // A mark of 2 hides sequences 1 and 2, so late disappears although its time is the newest.
    EXPECT_EQ(titles(unseen(rings, {{otherID, 2}})), (std::vector<std::string>{"b"}));
    EXPECT_EQ(titles(unseen(rings, {}, {SharedAdditions::anchorID("b").text()})),
              (std::vector<std::string>{"early", "late"}));
}

TEST_F(Unseen, OnlyLinkedOtherDevicesSpeakForThemselves) {
    const std::string stranger = "33333333-3333-4333-8333-333333333333";
    const std::string revoked = "44444444-4444-4444-8444-444444444444";
    roster.devices.push_back({revoked, "Old", AnchorRecord::Platform::mac, now, now, false});
    // The device stays listed in the roster, so only this entry can exclude it. Its moment is
    // later than both dates given for the device.
    roster.revoked[revoked] = Revocation{thisID, now.adding(1)};
    auto lower = otherID;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // The first three rings are ignored as a whole: this device's own, one from a device not in
    // the roster and one from a revoked device. The last ring loses only the record whose origin
    // names a different device.
    SharedAdditions::Rings rings{
        {thisID, {record(1, "own", thisID)}},
        {stranger, {record(1, "stranger", stranger)}},
        {revoked, {record(1, "revoked", revoked)}},
        {otherID, {record(1, "forged", revoked), record(2, "fine", lower)}},
    };
    auto found = unseen(rings);
    ASSERT_EQ(titles(found), (std::vector<std::string>{"fine"}));
    // Kept under the ring's own identifier, which its watermark is stored by.
    EXPECT_EQ(found[0].origin, otherID);
}

// The cloud is declared first because both devices are initialised from it, and members are built
// in declaration order.
struct Rings : ::testing::Test {
    MemoryCloud cloud;
    LinkDevice mac{cloud.device(), thisID};
    LinkDevice pad{cloud.device(), otherID};
    void SetUp() override {
        ASSERT_TRUE(DeviceLink::enroll(mac.link, "Desk", at("2026-12-01T00:00:00Z")));
        ASSERT_TRUE(DeviceLink::enroll(pad.link, "Pad", at("2026-12-01T00:00:00Z")));
    }
};

TEST_F(Rings, PublishRefreshesTheRecordAndLogs) {
    auto a = record(1, "Chess", thisID);
    a.half = Half::anchor;
    ASSERT_TRUE(SharedAdditions::publish(mac.link, a, now));
    EXPECT_EQ(mac.logs.back(), "link: published Chess (anchor, sequence 1)");
    // Enrolment was dated 1 December, so finding now here shows that publishing also refreshed the
    // device's roster entry.
    EXPECT_EQ(DeviceLink::roster(*mac.cloud).device(thisID)->lastSeen, now);
    EXPECT_EQ(SharedAdditions::rings(pad.link).at(thisID), std::vector<SharedAddition>{a});
    // A device is not handed its own ring, although the other device can read it.
    EXPECT_TRUE(SharedAdditions::rings(mac.link).empty());

    // An unreadable own ring is replaced by one holding only the new record.
    ASSERT_TRUE(AnchorCloud::writeText(*mac.cloud, "kestrova.adds." + thisID, "{}"));
    ASSERT_TRUE(SharedAdditions::publish(mac.link, record(2, "Go", thisID), now));
    EXPECT_EQ(titles(SharedAdditions::rings(pad.link).at(thisID)), std::vector<std::string>{"Go"});
}

TEST_F(Rings, RefusedPublicationSaysSo) {
    cloud.setFailingWrites(true);
    EXPECT_FALSE(SharedAdditions::publish(mac.link, record(1, "Chess\nforged", thisID), now));
    // The line break in the title becomes a space, which keeps a title from starting a log line of
    // its own.
    EXPECT_EQ(mac.logs.back(), "link: could not publish Chess forged (rules, sequence 1)");
}

TEST_F(Rings, PendingAndMarkSeen) {
    ASSERT_TRUE(SharedAdditions::publish(pad.link, record(1, "a"), now));
    ASSERT_TRUE(SharedAdditions::publish(pad.link, record(2, "b"), now));
    // A ring that cannot be read must not hide the readable ones beside it.
    ASSERT_TRUE(AnchorCloud::writeText(*pad.cloud, "kestrova.adds.junk", "[{\"id\":1}]"));
    EXPECT_EQ(titles(SharedAdditions::pending(mac.link)), (std::vector<std::string>{"a", "b"}));

    SharedAdditions::markSeen(mac.suite, record(2, "b"));
    SharedAdditions::markSeen(mac.suite, record(1, "a"));  // never lowers
    EXPECT_EQ(DeviceLink::watermarks(mac.suite),
              (std::map<std::string, std::int64_t>{{otherID, 2}}));
    EXPECT_TRUE(SharedAdditions::pending(mac.link).empty());

    // Sequence 3 lies above the mark of 2 and would be pending, so the empty result below comes
    // from the enrolment flag alone.
    ASSERT_TRUE(SharedAdditions::publish(pad.link, record(3, "c"), now));
    mac.suite.set(LinkKeys::enrolled, false);
    EXPECT_TRUE(SharedAdditions::pending(mac.link).empty());
}

}  // namespace sharedadditionstest
}  // namespace
}  // namespace kestrova
