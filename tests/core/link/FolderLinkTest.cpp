/*
 * Runs the link over real files: two devices and a phone each open their own store on one
 * temporary folder, so whatever one learns of another has crossed through that folder. An anchor
 * dropped on the first device is pulled by the second, and release records then arrive in turn,
 * with just the one from an enrolled phone taking effect. Each pull waits until the store has
 * reported the anchor key as changed.
 */
#include <gtest/gtest.h>

#include "../../platform/TestSupport.h"
#include "LinkTestSupport.h"
#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "platform/linux/FolderCloudKeyValueStore.h"

namespace kestrova {
namespace {
namespace folderlinktest {

using test::at;
using test::LinkDevice;

// Polls the store, as its owner does, until a change of the key comes in.
bool changed(CloudKeyValueStore& store, std::string_view key) {
    // A poll without the key returns false and is tried again. The first match ends the search,
    // and the rest of what that poll returned is dropped, so a caller waits for one key at a time.
    return test::eventually([&] {
        for (const auto& change : store.takeChanges())
            for (const auto& k : change.keys)
                if (k == key)
                    return true;
        return false;
    });
}

// Two devices and a phone sharing one synced folder.
TEST(FolderLink, DropCrossesAndOnlyALinkedPhoneReleases) {
    test::TemporaryFolder folder;
    const auto path = folder.path() / "cloud";
    LinkDevice a{std::make_unique<FolderCloudKeyValueStore>(path),
                 "AAAAAAAA-0000-4000-8000-000000000001"};
    LinkDevice b{std::make_unique<FolderCloudKeyValueStore>(path),
                 "BBBBBBBB-0000-4000-8000-000000000002"};
    FolderCloudKeyValueStore phone(path);
    const std::string phoneID = "cccccccc-0000-4000-8000-000000000003";  // written in lower case
    const auto t0 = at("2026-12-14T10:00:00Z");
    ASSERT_TRUE(DeviceLink::enroll(a.link, "Desk", t0));
    ASSERT_TRUE(DeviceLink::enroll(b.link, "Laptop", t0.adding(1)));

    Config configA, configB;
    configA.anchor.isAnchored = true;
    configA.anchor.anchoredAt = t0.adding(60);
    // The drop moves the sequence on before it is published; the phone's records below carry
    // higher numbers again.
    configA.anchor.sequence += 1;
    ASSERT_TRUE(
        AnchorSync::publish(a.link, configA.anchor, AnchorRecord::Origin::drop, t0.adding(60)));

    const auto t1 = t0.adding(120);
    ASSERT_TRUE(changed(*b.cloud, AnchorRecord::key));
    // The text is the note for a change of the anchor; an ignored record gives no note. The time
    // of the drop is taken from the record, not from the moment of the pull.
    EXPECT_EQ(AnchorSync::pull(b.link, configB, t1), "anchored by the other device");
    EXPECT_TRUE(configB.anchor.holds(t1));
    EXPECT_EQ(configB.anchor.anchoredAt, t0.adding(60));

    // The record is written as raw JSON, past the publishing code, so the test can claim any
    // writer it likes.
    auto phoneWrites = [&](std::int64_t sequence, const std::string& writer) {
        std::string json =
            R"({"sequence":)" + std::to_string(sequence) + R"(,"isAnchored":false,"writer":")" +
            writer +
            R"(","platform":"phone","origin":"tagScan","writtenAt":"2026-12-14T10:03:00Z"})";
        ASSERT_TRUE(phone.set(AnchorRecord::key, Bytes(json.begin(), json.end())));
    };
    // The phone is not on the roster yet: its release is ignored.
    phoneWrites(2, phoneID);
    ASSERT_TRUE(changed(*b.cloud, AnchorRecord::key));
    EXPECT_EQ(AnchorSync::pull(b.link, configB, t1), std::nullopt);
    EXPECT_TRUE(configB.anchor.holds(t1));
    // A linked Mac's record that claims to be a phone's tag scan does not release either.
    phoneWrites(2, "AAAAAAAA-0000-4000-8000-000000000001");
    ASSERT_TRUE(changed(*b.cloud, AnchorRecord::key));
    EXPECT_EQ(AnchorSync::pull(b.link, configB, t1), std::nullopt);
    EXPECT_TRUE(configB.anchor.holds(t1));
    // The refused record leaves the anchor holding, yet its sequence of 2 is taken over. The true
    // release is therefore written with 3.
    EXPECT_EQ(configB.anchor.sequence, 2);

    std::string record =
        R"({"id":")" + phoneID +
        R"(","name":"iPhone","platform":"phone","enrolledAt":"2026-12-14T10:02:00Z",)"
        R"("lastSeen":"2026-12-14T10:02:00Z","canRelease":true})";
    // The device record goes in before the release, because the writer is looked up on the roster
    // when the release is pulled.
    ASSERT_TRUE(phone.set("kestrova.device." + phoneID, Bytes(record.begin(), record.end())));
    phoneWrites(3, phoneID);
    ASSERT_TRUE(changed(*b.cloud, AnchorRecord::key));
    EXPECT_EQ(AnchorSync::pull(b.link, configB, t1), "released by the phone's tag");
    EXPECT_FALSE(configB.anchor.holds(t1));
    // A has not pulled since its own drop, so it goes straight from that to the release and does
    // not need the records in between.
    ASSERT_TRUE(changed(*a.cloud, AnchorRecord::key));
    EXPECT_EQ(AnchorSync::pull(a.link, configA, t1), "released by the phone's tag");
    // Laptop enrolled at 10:00:01 and the phone at 10:02:00, hence the order of the names.
    EXPECT_EQ(
        DeviceLink::roster(*a.cloud).othersDescription("AAAAAAAA-0000-4000-8000-000000000001"),
        "your Laptop and iPhone");
}

}  // namespace folderlinktest
}  // namespace
}  // namespace kestrova
