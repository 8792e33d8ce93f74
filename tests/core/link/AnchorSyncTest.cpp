/*
 * Checks how two devices share the anchor through one record in a cloud store. A device publishes
 * its profile as a record; the other pulls it, looks up the writer among the linked devices and
 * merges it into its own profile. Sequence numbers decide which record is newer, and a release has
 * to meet stricter conditions than a drop. The link status then words the last record for the
 * user.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace anchorsynctest {

using test::at;
using test::LinkDevice;
using Platform = AnchorRecord::Platform;
using Origin = AnchorRecord::Origin;

// Serves both as the clock and as the time the records were written, so results do not depend on
// when the tests run.
const Date now = at("2026-12-14T16:00:00Z");
const std::string phoneID = "6C1F0D2E-3A4B-4C5D-9E8F-0A1B2C3D4E5F";
const std::string macID = "0F8E2C4A-1B3D-4E5F-8A9B-C0D1E2F3A4B5";
const std::string thisID = "11111111-2222-4333-8444-555555555555";

AnchorProfile profile(std::int64_t sequence, bool anchored, std::optional<Date> until = {}) {
    AnchorProfile p;
    p.sequence = sequence;
    p.isAnchored = anchored;
    // Only an anchored profile has a start, four hours before now; a released one leaves it empty.
    if (anchored)
        p.anchoredAt = at("2026-12-14T12:00:00Z");
    p.until = until;
    p.kinds = {TargetKind::host("example.com")};
    return p;
}

AnchorRecord record(std::int64_t sequence, bool anchored, Platform platform, Origin origin,
                    std::optional<Date> until = {}, std::optional<Date> anchoredAt = {}) {
    // The writer is the phone's id whatever platform is claimed, so a case can set the record's
    // claim against what the roster says about that device.
    return {sequence, anchored, anchoredAt, until, phoneID, platform, origin, now};
}

LinkedDevice phone(bool canRelease = true) {
    return {phoneID, "iPhone", Platform::phone, at("2026-12-01T00:00:00Z"), now, canRelease};
}

TEST(AnchorSync, MergeCaseByCase) {
    // Local holds end at six where they have an end; eight and five are a later and an earlier
    // drop. The later end wins, and no end counts as the longest. So a drop can lengthen a hold
    // but never shorten it.
    const auto six = at("2026-12-14T18:00:00Z");
    const auto eight = at("2026-12-14T20:00:00Z");
    const auto five = at("2026-12-14T17:00:00Z");
    struct Case {
        const char* name;
        AnchorProfile local;
        AnchorRecord remote;
        std::optional<LinkedDevice> writer;
        std::string note;
        AnchorProfile expected;
    };
    auto released = [](std::int64_t sequence) {
        auto p = profile(sequence, false);
        return p;
    };
    auto holding = [](std::int64_t sequence, std::optional<Date> until = {}) {
        return profile(sequence, true, until);
    };
    // A drop without a start time begins at the moment of merging, not at the noon that profile()
    // fills in.
    auto anchoredNow = profile(6, true);
    anchoredNow.anchoredAt = now;
    // A release counts only if the record names a phone and a tag scan, and the writer is on the
    // roster as a phone that may release. Failing any one keeps the hold but still takes over
    // sequence 6, so that the same record is stale the next time. Drops need no linked writer. A
    // drop ending exactly now is already over, so the end itself is not part of the hold.
    const Case cases[] = {
        {"equal sequence is stale", holding(5), record(5, false, Platform::phone, Origin::tagScan),
         phone(), "stale record (5 is not past 5)", holding(5)},
        {"tag scan from a linked phone releases", holding(5),
         record(6, false, Platform::phone, Origin::tagScan), phone(), "released by the phone's tag",
         released(6)},
        {"release from a pad is refused", holding(5),
         record(6, false, Platform::pad, Origin::tagScan), phone(),
         "refused a release that was not a phone's tag scan", holding(6)},
        {"release by lift is refused", holding(5), record(6, false, Platform::phone, Origin::lift),
         phone(), "refused a release that was not a phone's tag scan", holding(6)},
        {"release claiming a phone from a device not on the roster", holding(5),
         record(6, false, Platform::phone, Origin::tagScan), std::nullopt,
         "refused a release that was not a phone's tag scan", holding(6)},
        {"release from a linked phone that cannot release", holding(5),
         record(6, false, Platform::phone, Origin::tagScan), phone(false),
         "refused a release that was not a phone's tag scan", holding(6)},
        {"release from a linked Mac claiming to be a phone", holding(5),
         record(6, false, Platform::phone, Origin::tagScan),
         LinkedDevice{phoneID, "Desk", Platform::mac, now, now, true},
         "refused a release that was not a phone's tag scan", holding(6)},
        {"release when already up", released(5), record(6, false, Platform::phone, Origin::tagScan),
         phone(), "released by the phone; already up here", released(6)},
        {"later drop lengthens", holding(5, six),
         record(6, true, Platform::mac, Origin::drop, eight), std::nullopt,
         "hold lengthened by the other device", holding(6, eight)},
        {"earlier drop does not shorten", holding(5, six),
         record(6, true, Platform::mac, Origin::drop, five), std::nullopt, "already anchored here",
         holding(6, six)},
        {"drop without end removes the end", holding(5, six),
         record(6, true, Platform::mac, Origin::drop), std::nullopt,
         "hold lengthened by the other device", holding(6)},
        {"holding without end stays", holding(5),
         record(6, true, Platform::mac, Origin::drop, eight), std::nullopt, "already anchored here",
         holding(6)},
        {"drop without anchoredAt anchors now", released(5),
         record(6, true, Platform::pad, Origin::drop), std::nullopt, "anchored by the other device",
         anchoredNow},
        {"drop ending now is over", released(5), record(6, true, Platform::mac, Origin::drop, now),
         std::nullopt, "a drop already over by this clock", released(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = AnchorSync::merge(c.local, c.remote, now, c.writer);
        // The note is compared too, since several cases end in the same profile for different
        // reasons.
        EXPECT_EQ(result.note, c.note);
        EXPECT_EQ(result.profile, c.expected);
    }
}

// Two devices on one in-memory cloud: the Mac under test and a bare store that plays the phone.
// The cloud is declared first because the other members are made from it.
struct Pulling : ::testing::Test {
    MemoryCloud cloud;
    LinkDevice mac{cloud.device(), thisID};
    std::unique_ptr<CloudKeyValueStore> phoneStore = cloud.device();
    Config config;

    void SetUp() override {
        ASSERT_TRUE(DeviceLink::enroll(mac.link, "Desk", at("2026-12-01T00:00:00Z")));
        // The phone's roster entry is written straight under its device key, without enrolling the
        // phone through DeviceLink.
        ASSERT_TRUE(AnchorCloud::write(*phoneStore, "kestrova.device." + phoneID, phone()));
        // The Mac starts anchored at 5, so a record with sequence 6 is the next one.
        config.anchor = profile(5, true);
    }
    void phoneWrites(const AnchorRecord& r) {
        // All records share one key, so each write replaces the one before.
        ASSERT_TRUE(AnchorCloud::write(*phoneStore, AnchorRecord::key, r));
    }
};

TEST_F(Pulling, LinkedPhoneReleasesAndIsRemembered) {
    phoneWrites(record(6, false, Platform::phone, Origin::tagScan));
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), "released by the phone's tag");
    EXPECT_FALSE(config.anchor.isAnchored);
    EXPECT_EQ(config.anchor.sequence, 6);
    EXPECT_EQ(AnchorSync::lastHeard(mac.suite), now);
    // A pull from the linked phone also leaves this lasting mark in the suite, apart from the time
    // it was heard.
    EXPECT_EQ(mac.suite.boolean("kestrova.sync.phoneSeen"), true);
}

TEST_F(Pulling, NotesOnlyWhenTheEffectChanges) {
    phoneWrites(record(6, false, Platform::pad, Origin::tagScan));
    // The merge refuses this release, but the hold stays as it was, so pull returns no note.
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), std::nullopt);
    EXPECT_EQ(config.anchor.sequence, 6);  // adopted all the same
    EXPECT_TRUE(config.anchor.isAnchored);

    // A stale record from a linked phone still marks the phone as seen.
    mac.suite.remove("kestrova.sync.phoneSeen");
    // Sequence 6 was just adopted, so this record is stale. The mark was removed first, so only
    // this pull can have set it again.
    phoneWrites(record(6, false, Platform::phone, Origin::lift));
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), std::nullopt);
    EXPECT_EQ(mac.suite.boolean("kestrova.sync.phoneSeen"), true);
}

TEST_F(Pulling, IgnoresUnlinkedWritersOwnRecordsUnreadableAndUnenrolled) {
    // A writer off the roster, and a lower-case writer that is the linked phone.
    auto stranger = record(6, false, Platform::phone, Origin::tagScan);
    stranger.writer = "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA";
    phoneWrites(stranger);
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), std::nullopt);
    // A writer off the roster is not merged at all, so the sequence stays at 5. A refused release
    // from a linked writer would have raised it to 6.
    EXPECT_EQ(config.anchor.sequence, 5);
    EXPECT_FALSE(mac.suite.value("kestrova.sync.phoneSeen"));

    auto lower = record(6, false, Platform::phone, Origin::tagScan);
    // The same id as phoneID in lower case; writers must match the roster regardless of case.
    lower.writer = "6c1f0d2e-3a4b-4c5d-9e8f-0a1b2c3d4e5f";
    phoneWrites(lower);
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), "released by the phone's tag");

    // The release above took the profile to 6, so it goes back to an anchored 5 for the next step.
    config.anchor = profile(5, true);
    mac.suite.remove("kestrova.sync.lastHeard");
    // Sequence 9 would win by number. It is passed over only because this device wrote it, and
    // hearing itself does not count as having heard the other device.
    ASSERT_TRUE(AnchorSync::publish(mac.link, profile(9, true), Origin::drop, now));
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), std::nullopt);
    EXPECT_EQ(config.anchor.sequence, 5);
    EXPECT_FALSE(AnchorSync::lastHeard(mac.suite));

    // Everything here would pass for a newer release except the platform name, which is not a
    // known one. The whole record is then dropped; no default platform is put in its place.
    std::string unknownPlatform =
        R"({"sequence":7,"isAnchored":false,"writer":")" + phoneID +
        R"(","platform":"watch","origin":"tagScan","writtenAt":"2026-12-14T15:00:00Z"})";
    // Stored as raw bytes because the typed write could not produce such a record.
    phoneStore->set(AnchorRecord::key, Bytes(unknownPlatform.begin(), unknownPlatform.end()));
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), std::nullopt);
    EXPECT_TRUE(config.anchor.isAnchored);

    // The record that follows is a valid release from the linked phone, so the enrolled flag alone
    // keeps the hold.
    mac.suite.set("kestrova.link.enrolled", false);
    phoneWrites(record(7, false, Platform::phone, Origin::tagScan));
    EXPECT_EQ(AnchorSync::pull(mac.link, config, now), std::nullopt);
    EXPECT_TRUE(config.anchor.isAnchored);
}

TEST(AnchorSyncPublish, WritesTheRecordAndLogsOnlyWhenStored) {
    MemoryCloud cloud;
    LinkDevice mac{cloud.device(), thisID};
    auto p = profile(3, true, at("2026-12-14T18:00:00Z"));
    // The extra half second is dropped in the stored record, whose writtenAt equals the whole
    // second in now.
    ASSERT_TRUE(AnchorSync::publish(mac.link, p, Origin::drop, Date{now.secondsSince1970 + 0.5}));
    // Read back from the cloud, the record carries this device's own id and platform, which
    // publish adds to the profile's fields.
    EXPECT_EQ(
        AnchorCloud::read<AnchorRecord>(*mac.cloud, AnchorRecord::key),
        (AnchorRecord{3, true, p.anchoredAt, p.until, thisID, Platform::mac, Origin::drop, now}));
    EXPECT_EQ(mac.logs,
              std::vector<std::string>{"published the anchor to the sync folder (drop, sequence 3)"});

    cloud.setFailingWrites(true);
    mac.logs.clear();
    // A store that refuses the write must give false and a failure line in place of the published
    // one. The log is cleared first, so the comparison covers this call alone.
    EXPECT_FALSE(AnchorSync::publish(mac.link, profile(4, true), Origin::drop, now));
    EXPECT_EQ(mac.logs, std::vector<std::string>{
                            "could not publish the anchor to the sync folder (drop, sequence 4)"});
}

TEST(AnchorSyncIdentity, DeviceIdentifierIsMadeOnceInUpperCase) {
    MemoryDefaultsStore suite;
    auto id = AnchorSync::deviceID(suite);
    ASSERT_TRUE(Uuid::parse(id));
    // Parsing and writing the id again must give the same text, so it is stored in the form in
    // which ids are compared.
    EXPECT_EQ(id, Uuid::parse(id)->text());
    // The second call has to find the stored id; a new one would make the device a stranger to its
    // own records.
    EXPECT_EQ(AnchorSync::deviceID(suite), id);
    suite.set("kestrova.sync.lastHeard", std::string("yesterday"));
    // A stored value of the wrong type reads as never heard.
    EXPECT_EQ(AnchorSync::lastHeard(suite), std::nullopt);
}

TEST(AnchorSyncStatus, HeadlineAndDetail) {
    Calendar calendar("America/New_York");
    auto own = record(3, true, Platform::mac, Origin::drop);
    own.writer = thisID;
    // New York is five hours behind UTC in December, so the texts show local times, not the stored
    // ones.
    own.writtenAt = at("2026-12-14T14:05:00Z");  // 9:05 AM here
    auto theirs = record(4, false, Platform::phone, Origin::tagScan);
    theirs.writtenAt = at("2026-12-14T15:30:00Z");
    const auto heard = at("2026-12-14T16:10:00Z");
    const std::string nine = "9:05\u202FAM", eleven = "11:10\u202FAM", ten = "10:30\u202FAM";
    struct Case {
        bool cloud, enrolled;
        std::optional<AnchorRecord> rec;
        std::optional<Date> lastHeard;
        Platform platform;
        bool linked;
        std::string headline, detail;
    };
    // The checks run in this order: cloud, enrolment, a record, then who wrote it. The first row
    // has everything but the cloud, so that alone gives its headline. An own record proves nothing
    // until the other device has been heard, whereas a record from the other device is proof by
    // itself, even without lastHeard. The other device is named after the local platform: a Mac
    // speaks of your iPhone, a phone of your computer.
    const Case cases[] = {
        {false, true, theirs, heard, Platform::mac, false, "Not linked",
         "Kestrova cannot reach the sync folder, so nothing can cross between this device and "
         "your iPhone."},
        {true, false, theirs, heard, Platform::mac, false, "Off the link",
         "This device is not on the link, so the Anchor stops here. Link it under Settings > "
         "Devices."},
        {true, true, std::nullopt, heard, Platform::mac, false, "Nothing shared yet",
         "The sync folder is reachable, but neither device has written the Anchor yet. Drop the "
         "anchor on either one and it will appear here."},
        {true, true, own, std::nullopt, Platform::mac, false, "Waiting to hear back",
         "The last thing in the sync folder is a drop this device wrote at " + nine +
             ". Your iPhone has not written since, so there is nothing yet to prove it is hearing "
             "you."},
        {true, true, own, heard, Platform::mac, true, "Linked · last heard " + eleven,
         "The last thing in the sync folder is a drop this device wrote at " + nine +
             ". Your iPhone was last read here at " + eleven + "."},
        {true, true, theirs, std::nullopt, Platform::mac, true, "Linked",
         "Your iPhone wrote a release at " + ten + ", and this device has it."},
        {true, true, theirs, heard, Platform::phone, true, "Linked",
         "Your computer wrote a release at " + ten + ", and this device has it. Last read here at " +
             eleven + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        // The fourth value is this device's id, which tells an own record from the other device's.
        AnchorSync::LinkStatus status{c.cloud, c.enrolled, c.rec, thisID, c.platform, c.lastHeard};
        EXPECT_EQ(status.isLinked(), c.linked);
        EXPECT_EQ(status.headline(calendar), c.headline);
        EXPECT_EQ(status.detail(now, calendar), c.detail);
    }
}

}  // namespace anchorsynctest
}  // namespace
}  // namespace kestrova
