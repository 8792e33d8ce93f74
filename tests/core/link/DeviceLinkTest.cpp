/*
 * Drives the device link through an in-memory cloud shared by several simulated devices. One group
 * of tests writes device records and revocation marks straight into the store, so each case can
 * pick its exact keys, times and writers, and reads the outcome back through the roster. The
 * membership tests go through enrolment, leaving, revoking and grandfathering instead, and compare
 * three places after each call: the device's own suite, the cloud and the log. Order matters
 * there, since a revocation is judged against the enrolment time and a grandfathering decision is
 * kept once made. The last test needs no cloud, only a suite and the explanatory texts.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace devicelinktest {

using test::at;
using test::LinkDevice;
using Platform = AnchorRecord::Platform;

const Date now = at("2026-12-14T16:00:00Z");
const std::string thisID = "11111111-2222-4333-8444-555555555555";

// Every record gets the same last-seen moment, so the tests can differ only in id, name, platform,
// enrolment time and the ability to release.
LinkedDevice device(std::string id, std::string name, const char* enrolled,
                    Platform platform = Platform::mac, bool canRelease = false) {
    return {std::move(id), std::move(name), platform, at(enrolled), now, canRelease};
}

// Each test gets a fresh cloud and one store on it. The helpers write below the level of enrolling
// and revoking, so none of the checks made by those calls stand in the way of an unusual record.
struct Roster : ::testing::Test {
    MemoryCloud cloud;
    std::unique_ptr<CloudKeyValueStore> store = cloud.device();
    // The key suffix is the record's own id unless one is given. Putting the same id twice
    // overwrites the earlier record.
    void put(const LinkedDevice& d, std::string key = {}) {
        ASSERT_TRUE(AnchorCloud::write(*store, "kestrova.device." + (key.empty() ? d.id : key), d));
    }
    // The writer is plain text in the mark and need not belong to a device in the store, which
    // lets a test leave a mark by someone who is no longer there.
    void revoke(const std::string& id, const std::string& by, const char* when) {
        ASSERT_TRUE(AnchorCloud::write(*store, "kestrova.revoke." + id, Revocation{by, at(when)}));
    }
    // The names keep the order the roster gives, so a comparison with this list checks sorting as
    // well as membership.
    std::vector<std::string> linkedNames() {
        std::vector<std::string> names;
        for (const auto& d : DeviceLink::roster(*store).linked())
            names.push_back(d.name);
        return names;
    }
};

// A mark counts from the very second of the enrolment on. A enrolled at 10:00:00 and is revoked at
// 10:00:00, so it is off; B's mark of 09:59:59 is older than its enrolment and is passed over.
TEST_F(Roster, RevocationsAtEqualAndEarlierMoments) {
    put(device("A", "Equal", "2026-12-10T10:00:00Z"));
    put(device("B", "Older revocation", "2026-12-10T10:00:00Z"));
    put(device("C", "Judge", "2026-12-01T10:00:00Z"));
    revoke("A", "C", "2026-12-10T10:00:00Z");
    revoke("B", "C", "2026-12-10T09:59:59Z");
    EXPECT_EQ(linkedNames(), (std::vector<std::string>{"Judge", "Older revocation"}));
}

// Devices sort by enrolment time, then by id. B is stored before A with the same time, yet A comes
// first, so the order of writing plays no part.
TEST_F(Roster, OrderAndNames) {
    put(device("B", "Second key", "2026-12-05T00:00:00Z"));
    put(device("A", "First key", "2026-12-05T00:00:00Z"));
    put(device("Z", "Earliest", "2026-12-01T00:00:00Z"));
    EXPECT_EQ(linkedNames(), (std::vector<std::string>{"Earliest", "First key", "Second key"}));
    const auto roster = DeviceLink::roster(*store);
    // An id that matches no record leaves nobody out, so all three names appear. With A's id, its
    // own name drops out and the two that remain are joined without a comma.
    EXPECT_EQ(roster.othersDescription("nobody"), "your Earliest, First key and Second key");
    EXPECT_EQ(roster.othersDescription("A"), "your Earliest and Second key");
    EXPECT_EQ(DeviceLink::Roster{}.othersDescription("A"), "your other devices");
    // This replaces A's record under the same key; once B and Z are removed as well, a single name
    // is left, which takes neither comma nor "and".
    put(device("A", "Only", "2026-12-05T00:00:00Z"));
    store->remove("kestrova.device.B");
    store->remove("kestrova.device.Z");
    EXPECT_EQ(DeviceLink::roster(*store).othersDescription("X"), "your Only");
}

// A key is another device, still linked, that can release. This device's own ability does not
// count, so the answer turns true only with the second phone and false again when that phone is
// revoked.
TEST_F(Roster, KeysIgnoreThisDeviceAndRevokedDevices) {
    put(device(thisID, "This", "2026-12-01T00:00:00Z", Platform::phone, true));
    EXPECT_FALSE(DeviceLink::roster(*store).hasKey(thisID));
    put(device("P", "Phone", "2026-12-02T00:00:00Z", Platform::phone, true));
    EXPECT_TRUE(DeviceLink::roster(*store).hasKey(thisID));
    revoke("P", thisID, "2026-12-03T00:00:00Z");
    EXPECT_FALSE(DeviceLink::roster(*store).hasKey(thisID));
}

// The phone is stored under its lower-case id and then looked up and revoked under the upper-case
// form. A byte comparison would miss the record and let the revoked phone stay on the link.
TEST_F(Roster, IdentifiersCompareAsIdentifiersAndAMarkOutlivesItsWriter) {
    const std::string upper = "6C1F0D2E-3A4B-4C5D-9E8F-0A1B2C3D4E5F";
    const std::string lower = "6c1f0d2e-3a4b-4c5d-9e8f-0a1b2c3d4e5f";
    put(device(lower, "Phone", "2026-12-02T00:00:00Z", Platform::phone, true));
    put(device(thisID, "This", "2026-12-01T00:00:00Z"));
    const auto roster = DeviceLink::roster(*store);
    ASSERT_TRUE(roster.device(upper));
    // Two devices are stored; leaving out the phone by its upper-case id must leave one. A result
    // of two would mean the phone was counted among its own others.
    EXPECT_EQ(roster.others(upper).size(), 1u);

    // The second writer has no device record at all, as after leaving. Its mark must weigh the
    // same, otherwise a revoked device would return as soon as its revoker went.
    const struct {
        const char* name;
        std::string by;
    } writers[] = {
        {"writer still on the link", thisID},
        {"writer has left since", "99999999-9999-4999-8999-999999999999"},
    };
    for (const auto& w : writers) {
        // Both rounds write the same key, so the second mark replaces the first and the roster
        // sees one writer at a time.
        revoke(upper, w.by, "2026-12-10T00:00:00Z");
        EXPECT_EQ(linkedNames(), (std::vector<std::string>{"This"})) << w.name;
    }
}

// The synced folder holds whatever anyone puts there: a record past the size a device
// writes is skipped unread, however well formed.
TEST_F(Roster, ARecordOverSixtyFourKibibytesIsUnreadable) {
    // Spaces go in just before the closing brace, where JSON allows them, so the text stays valid
    // and comes out at exactly the size asked for. The size must not be below the text's own
    // length, since the unsigned subtraction would wrap.
    auto padded = [](const std::string& json, std::size_t size) {
        std::string text = json;
        text.insert(text.size() - 1, size - json.size(), ' ');
        return Bytes(text.begin(), text.end());
    };
    const std::string record = dumpJson(device("A", "Padded", "2026-12-01T00:00:00Z").toJson());
    const std::string mark = dumpJson(Revocation{"B", at("2026-12-10T00:00:00Z")}.toJson());
    // The limit itself is still read; one byte more is not.
    const struct {
        std::size_t size;
        bool read;
    } cases[] = {{LinkedDevice::largestRecord, true}, {LinkedDevice::largestRecord + 1, false}};
    for (const auto& c : cases) {
        // The oversized record replaces the readable one under the same key, so a count of zero in
        // the second round cannot come from an entry left over. Marks are held to the same limit
        // as device records.
        ASSERT_TRUE(store->set("kestrova.device.A", padded(record, c.size)));
        EXPECT_EQ(DeviceLink::roster(*store).devices.size(), c.read ? 1u : 0u) << c.size;
        ASSERT_TRUE(store->set("kestrova.revoke.A", padded(mark, c.size)));
        EXPECT_EQ(DeviceLink::roster(*store).revoked.size(), c.read ? 1u : 0u) << c.size;
    }
}

TEST(DeviceLinkMembership, EnrolLeaveAndRevoke) {
    MemoryCloud cloud;
    LinkDevice mac{cloud.device(), thisID};
    LinkDevice other{cloud.device(), "22222222-2222-4222-8222-222222222222"};
    const auto first = at("2026-12-01T00:00:00Z");

    // The name is only white space, so it counts as none and the stored name falls back to
    // "Computer".
    ASSERT_TRUE(DeviceLink::enroll(mac.link, " \n ", first));
    EXPECT_EQ(mac.suite.string("kestrova.link.name"), "Computer");
    EXPECT_EQ(mac.suite.boolean("kestrova.link.enrolled"), true);
    // Enrolling again while on the link updates the name and the last-seen time but keeps the
    // first enrolment time. Moving that time forward would let a device outdate a mark against it
    // and would change its place in the roster.
    ASSERT_TRUE(DeviceLink::enroll(mac.link, "Desk", now));
    auto me = DeviceLink::roster(*mac.cloud).device(thisID);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->enrolledAt, first);
    EXPECT_EQ(me->lastSeen, now);
    EXPECT_EQ(me->name, "Desk");
    EXPECT_TRUE(mac.logs.empty());

    // Leaving is refused while the cloud record holds without end, whatever holds here.
    AnchorRecord holding{1,
                         true,
                         std::nullopt,
                         std::nullopt,
                         other.suite.string("kestrova.device.v1").value(),
                         Platform::mac,
                         AnchorRecord::Origin::drop,
                         now};
    ASSERT_TRUE(AnchorCloud::write(*other.cloud, AnchorRecord::key, holding));
    EXPECT_EQ(DeviceLink::leave(mac.link, false, now), DeviceLink::LeaveRefusal::anchorHolds);
    // X is on no roster, yet the answer names the anchor: a holding anchor refuses a revocation
    // whatever device it is aimed at.
    EXPECT_EQ(DeviceLink::revoke(mac.link, "X", false, now), DeviceLink::LeaveRefusal::anchorHolds);
    EXPECT_EQ(mac.suite.boolean("kestrova.link.enrolled"), true);

    // The end is exclusive: a record whose end equals the present moment no longer holds.
    holding.until = now;  // its end has come
    ASSERT_TRUE(AnchorCloud::write(*other.cloud, AnchorRecord::key, holding));
    // The cloud record has run out, but the flag passed in says that the anchor holds on this
    // device, and that alone is enough to refuse. Leaving needs both sides to be free.
    EXPECT_EQ(DeviceLink::leave(mac.link, true, now), DeviceLink::LeaveRefusal::anchorHolds);

    cloud.setFailingWrites(true);
    // A failed write is reported apart from a holding anchor, and a failed enrolment must not set
    // the local flag, or the device would think itself linked with no record in the cloud.
    EXPECT_EQ(DeviceLink::leave(mac.link, false, now), DeviceLink::LeaveRefusal::notStored);
    EXPECT_FALSE(DeviceLink::enroll(other.link, "Other", now));
    EXPECT_FALSE(other.suite.boolean("kestrova.link.enrolled"));
    cloud.setFailingWrites(false);

    // The same call succeeds once writes work again. The log then holds exactly one line, which
    // shows that the refused attempts wrote none.
    EXPECT_EQ(DeviceLink::leave(mac.link, false, now), std::nullopt);
    EXPECT_EQ(mac.suite.boolean("kestrova.link.enrolled"), false);
    EXPECT_FALSE(mac.cloud->value("kestrova.device." + thisID));
    EXPECT_EQ(mac.logs, std::vector<std::string>{"link: this device left the link"});
}

TEST(DeviceLinkMembership, RevocationIsObeyedOnlyWhenItCounts) {
    MemoryCloud cloud;
    LinkDevice a{cloud.device(), thisID};
    LinkDevice b{cloud.device(), "22222222-2222-4222-8222-222222222222"};
    ASSERT_TRUE(DeviceLink::enroll(a.link, "A", at("2026-12-01T00:00:00Z")));
    EXPECT_FALSE(DeviceLink::obeyRevocation(b.link));  // not enrolled
    // The flag is set by hand without a device record or a mark. A missing record alone must not
    // be taken for a revocation, or a slow sync would throw a device off.
    b.suite.set("kestrova.link.enrolled", true);       // its record has not arrived yet
    EXPECT_FALSE(DeviceLink::obeyRevocation(b.link));
    EXPECT_EQ(b.suite.boolean("kestrova.link.enrolled"), true);

    ASSERT_TRUE(DeviceLink::enroll(b.link, "B", at("2026-12-02T00:00:00Z")));
    // B enrolled on 2 December and the mark is dated 14 December, so it counts. The log line
    // carries just the first eight characters of the id.
    EXPECT_EQ(DeviceLink::revoke(a.link, "22222222-2222-4222-8222-222222222222", false, now),
              std::nullopt);
    EXPECT_EQ(a.logs, std::vector<std::string>{"link: took 22222222 off the link"});
    // The mark names B, so A stays on. B, on obeying, clears its flag and logs the reason, and its
    // device record is gone from the cloud.
    EXPECT_FALSE(DeviceLink::obeyRevocation(a.link));
    EXPECT_TRUE(DeviceLink::obeyRevocation(b.link));
    EXPECT_EQ(b.suite.boolean("kestrova.link.enrolled"), false);
    EXPECT_EQ(b.logs, std::vector<std::string>{"link: another device took this one off the link"});
    EXPECT_FALSE(b.cloud->value("kestrova.device.22222222-2222-4222-8222-222222222222"));

    // Joining again clears the old mark and counts from a fresh enrolment.
    ASSERT_TRUE(DeviceLink::enroll(b.link, "B", now.adding(60)));
    // The mark is removed, not merely outdated by the later enrolment, and A sees B again through
    // its own store.
    EXPECT_FALSE(b.cloud->value("kestrova.revoke.22222222-2222-4222-8222-222222222222"));
    EXPECT_TRUE(DeviceLink::roster(*a.cloud).device("22222222-2222-4222-8222-222222222222"));
}

TEST(DeviceLinkMembership, GrandfatheringIsDecidedOnce) {
    // Either sign of an earlier link is enough to enrol: a time at which another device was heard,
    // or a phone once seen.
    struct Case {
        const char* name;
        std::optional<Date> lastHeard;
        bool phoneSeen;
        bool enrols;
    };
    const Case cases[] = {
        {"never heard", std::nullopt, false, false},
        {"heard another device", at("2026-12-01T00:00:00Z"), false, true},
        {"saw a phone", std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCloud cloud;
        LinkDevice mac{cloud.device(), thisID};
        // With no time given the key stays absent, which is how a device that never heard another
        // one looks.
        if (c.lastHeard)
            mac.suite.set("kestrova.sync.lastHeard", *c.lastHeard);
        mac.suite.set("kestrova.sync.phoneSeen", c.phoneSeen);
        mac.suite.set("kestrova.link.name", std::string("Studio"));
        EXPECT_EQ(DeviceLink::decideGrandfathering(mac.link, now), c.enrols);
        // The decision is recorded for a no as well. Without that, the device that never heard
        // anyone would be enrolled later, when the phone flag turns true below.
        EXPECT_EQ(mac.suite.boolean("kestrova.link.decided"), true);
        EXPECT_EQ(DeviceLink::isEnrolled(mac.suite), c.enrols);
        if (c.enrols) {
            EXPECT_EQ(DeviceLink::roster(*mac.cloud).device(thisID)->name, "Studio");
            EXPECT_EQ(mac.logs, std::vector<std::string>{
                                    "link: this device was already linked, and stays on the link"});
        }
        // Decided once: later history changes nothing.
        mac.suite.set("kestrova.sync.phoneSeen", true);
        // Both values are now set so that a fresh decision would enrol the device; only the
        // recorded decision keeps it off.
        mac.suite.set("kestrova.link.enrolled", false);
        EXPECT_FALSE(DeviceLink::decideGrandfathering(mac.link, now));
        EXPECT_FALSE(DeviceLink::isEnrolled(mac.suite));
    }
}

// Without a name of its own a device goes by the host name the program hands in,
// whether it joins by hand or stays on by an old link.
TEST(DeviceLinkMembership, AnUnnamedDeviceGoesByItsHostName) {
    struct Case {
        const char* hostName;
        const char* stored;  // the name in the suite; none when null
        const char* expected;
    };
    // The name is picked in order: the device's own, then the host name with white space trimmed,
    // then "Computer". So " \tdesk\n" gives "desk", while " \n" trims to nothing and falls
    // through.
    const Case cases[] = {
        {"studio-pc", nullptr, "studio-pc"},
        {" \tdesk\n", nullptr, "desk"},
        {"", nullptr, "Computer"},
        {" \n", nullptr, "Computer"},
        {"studio-pc", "Desk", "Desk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hostName) + " / " + (c.stored ? c.stored : "none"));
        MemoryCloud cloud;
        LinkDevice typed{cloud.device(), thisID};
        typed.link.hostName = c.hostName;
        // The blank stands for a name field left empty when joining by hand.
        ASSERT_TRUE(DeviceLink::enroll(typed.link, c.stored ? c.stored : "  ", now));
        EXPECT_EQ(DeviceLink::roster(*typed.cloud).device(thisID)->name, c.expected);

        // The second device takes the other way in, by an old link, with an id of its own so that
        // the two records do not overwrite each other.
        LinkDevice old{cloud.device(), "22222222-2222-4222-8222-222222222222"};
        old.link.hostName = c.hostName;
        old.suite.set("kestrova.sync.phoneSeen", true);
        if (c.stored)
            old.suite.set("kestrova.link.name", std::string(c.stored));
        ASSERT_TRUE(DeviceLink::decideGrandfathering(old.link, now));
        // The chosen name is also written back to the suite, even where no name was stored before.
        EXPECT_EQ(old.suite.string("kestrova.link.name"), c.expected);
    }
}

TEST(DeviceLinkMembership, ARevokedDeviceStaysOffAfterItsRevokerLeaves) {
    MemoryCloud cloud;
    LinkDevice a{cloud.device(), thisID};
    LinkDevice b{cloud.device(), "22222222-2222-4222-8222-222222222222"};
    LinkDevice c{cloud.device(), "33333333-3333-4333-8333-333333333333"};
    ASSERT_TRUE(DeviceLink::enroll(a.link, "A", at("2026-12-01T00:00:00Z")));
    ASSERT_TRUE(DeviceLink::enroll(b.link, "B", at("2026-12-02T00:00:00Z")));
    ASSERT_TRUE(DeviceLink::enroll(c.link, "C", at("2026-12-03T00:00:00Z")));

    ASSERT_EQ(DeviceLink::revoke(a.link, "22222222-2222-4222-8222-222222222222", false, now),
              std::nullopt);
    // A's record goes with it, but the mark it left against B stays in the cloud. C is then the
    // one device on the roster, so its description has no names to give.
    ASSERT_EQ(DeviceLink::leave(a.link, false, now), std::nullopt);
    EXPECT_FALSE(DeviceLink::roster(*c.cloud).device("22222222-2222-4222-8222-222222222222"));
    EXPECT_EQ(DeviceLink::roster(*c.cloud).othersDescription(
                  "33333333-3333-4333-8333-333333333333"),
              "your other devices");
    // B learns of the mark after its writer has gone and must still obey it.
    EXPECT_TRUE(DeviceLink::obeyRevocation(b.link));
    EXPECT_FALSE(DeviceLink::isEnrolled(b.suite));

    // Only the revoked device itself, joining again, ends the mark.
    ASSERT_TRUE(DeviceLink::enroll(b.link, "B", now.adding(60)));
    EXPECT_TRUE(DeviceLink::roster(*c.cloud).device("22222222-2222-4222-8222-222222222222"));
}

TEST(DeviceLinkMembership, GrandfatheringWaitsUntilTheEnrolmentIsStored) {
    MemoryCloud cloud;
    LinkDevice mac{cloud.device(), thisID};
    mac.suite.set("kestrova.sync.phoneSeen", true);

    // The write fails before anything is decided. Recording the decision at this point would leave
    // the device off the link for good, since a decided device is not asked again.
    cloud.setFailingWrites(true);
    EXPECT_FALSE(DeviceLink::decideGrandfathering(mac.link, now));
    EXPECT_FALSE(mac.suite.boolean("kestrova.link.decided"));
    EXPECT_FALSE(DeviceLink::isEnrolled(mac.suite));
    EXPECT_TRUE(mac.logs.empty());

    // The next launch tries again.
    cloud.setFailingWrites(false);
    EXPECT_TRUE(DeviceLink::decideGrandfathering(mac.link, now));
    EXPECT_EQ(mac.suite.boolean("kestrova.link.decided"), true);
    EXPECT_TRUE(DeviceLink::isEnrolled(mac.suite));
    EXPECT_TRUE(DeviceLink::roster(*mac.cloud).device(thisID));
}

TEST(DeviceLinkSuite, WatermarksDeclinedAndSteps) {
    MemoryDefaultsStore suite;
    suite.set("kestrova.link.watermarks",
              DefaultsDictionary{{"A", std::int64_t{3}}, {"B", std::int64_t{9}}});
    EXPECT_EQ(DeviceLink::watermarks(suite),
              (std::map<std::string, std::int64_t>{{"A", 3}, {"B", 9}}));
    suite.set("kestrova.link.watermarks",
              DefaultsDictionary{{"A", std::int64_t{3}}, {"B", std::string("9")}});
    // One value of the wrong type empties the whole result: B's "9" is text, so A's valid 3 is
    // dropped with it.
    EXPECT_TRUE(DeviceLink::watermarks(suite).empty());

    // The set is stored as a sorted list, so the order given here does not show in the suite.
    DeviceLink::setDeclined(suite, {"b", "a"});
    EXPECT_EQ(suite.stringList("kestrova.link.declined"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(DeviceLink::declined(suite), (std::set<std::string>{"a", "b"}));

    // The texts depend on the platform. The computer's second step says that it cannot release by
    // itself, while the phone's says that it can.
    auto mac = DeviceLink::steps(Platform::mac);
    ASSERT_EQ(mac.size(), 4u);
    EXPECT_EQ(mac[1].detail,
              "Drop the anchor on any linked device and every linked device locks. Only an "
              "iPhone's tag releases it — this computer has no reader, so the link needs an "
              "iPhone on it before this computer will drop.");
    EXPECT_EQ(mac[0].title, "It rides on your sync folder");
    EXPECT_EQ(mac[0].detail,
              "Kestrova keeps a few small records in your own sync folder; whoever can read that "
              "folder can read them. There is no Kestrova server and no account of ours; your sync "
              "tool carries them, and it works with the devices apart.");
    // What crosses is said as it is: the name with its hours and whether it is anchored.
    EXPECT_EQ(mac[2].title, "Names cross, with their hours");
    EXPECT_EQ(mac[2].detail,
              "When you add something here, the other devices can be told its name — a video app, "
              "example.com — with the hours given to it and whether it is anchored, and each one "
              "blocks what it can find.");
    EXPECT_EQ(DeviceLink::steps(Platform::phone)[1].detail,
              "Drop the anchor on any linked device and every linked device locks. Scanning your "
              "tag on this iPhone releases it everywhere.");
    EXPECT_TRUE(DeviceLink::steps(Platform::pad)[3].detail.starts_with("Whether this iPad sends"));
}

}  // namespace devicelinktest
}  // namespace
}  // namespace kestrova
