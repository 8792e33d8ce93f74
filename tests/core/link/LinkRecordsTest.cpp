/*
 * Checks the records that devices exchange through the cloud store: how they turn into JSON and
 * back, and which input is refused. Most cases go through decode, which puts the text into an
 * in-memory store as bytes and reads it with AnchorCloud::read, the same path for every record
 * type. The fixture files fix the exact text, so a change to member order or date format fails
 * here before it can break reading between devices.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/Json.h"
#include "core/link/AnchorCloud.h"
#include "core/link/AnchorRecord.h"
#include "core/link/DeviceRecords.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace linkrecordstest {

// A missing file does not raise an error: the result is empty text, and the test then fails at its
// first decode. Check the data directory first when all fixtures fail together.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(KESTROVA_TEST_DATA_DIR) + "/link/fixtures/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text must be a valid date, since the empty result of a failed parse would be dereferenced
// here.
Date at(const char* text) {
    return *Iso8601::parse(text);
}

template <typename T>
std::optional<T> decode(const std::string& text) {
    MemoryCloud cloud;
    auto store = cloud.device();
    store->set("kestrova.k", Bytes(text.begin(), text.end()));
    return AnchorCloud::read<T>(*store, "kestrova.k");
}

TEST(LinkRecords, FixturesReadAndWriteExactly) {
    auto drop = decode<AnchorRecord>(fixture("anchor-drop.json"));
    ASSERT_TRUE(drop);
    EXPECT_EQ(*drop,
              (AnchorRecord{7, true, at("2026-12-14T13:14:19Z"), at("2026-12-14T18:00:00Z"),
                            "0F8E2C4A-1B3D-4E5F-8A9B-C0D1E2F3A4B5", AnchorRecord::Platform::mac,
                            AnchorRecord::Origin::drop, at("2026-12-14T13:14:20Z")}));
    // Compares whole texts, so the fixture must match the writer's output in member order, spacing
    // and line ends.
    EXPECT_EQ(dumpJson(drop->toJson()), fixture("anchor-drop.json"));

    // A peer's extra member is ignored; absent optionals stay absent and are not written.
    auto release = decode<AnchorRecord>(fixture("anchor-release-phone.json"));
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->anchoredAt);
    EXPECT_FALSE(release->until);
    EXPECT_EQ(release->platform, AnchorRecord::Platform::phone);
    EXPECT_EQ(release->origin, AnchorRecord::Origin::tagScan);
    EXPECT_EQ(dumpJson(release->toJson()),
              R"({"sequence":8,"isAnchored":false,"writer":"6c1f0d2e-3a4b-4c5d-9e8f-0a1b2c3d4e5f",)"
              R"("platform":"phone","origin":"tagScan","writtenAt":"2026-12-14T15:00:00Z"})");

    auto device = decode<LinkedDevice>(fixture("device-mac.json"));
    ASSERT_TRUE(device);
    EXPECT_EQ(*device, (LinkedDevice{"0F8E2C4A-1B3D-4E5F-8A9B-C0D1E2F3A4B5", "Desk",
                                     AnchorRecord::Platform::mac, at("2026-12-01T09:00:00Z"),
                                     at("2026-12-14T13:14:19Z"), false}));
    EXPECT_EQ(dumpJson(device->toJson()), fixture("device-mac.json"));

    auto revocation = decode<Revocation>(fixture("revocation.json"));
    ASSERT_TRUE(revocation);
    EXPECT_EQ(*revocation,
              (Revocation{"6C1F0D2E-3A4B-4C5D-9E8F-0A1B2C3D4E5F", at("2026-12-14T12:00:00Z")}));
    EXPECT_EQ(dumpJson(revocation->toJson()), fixture("revocation.json"));
}

// Each case changes one member of a fixture; every one makes the record unreadable.
TEST(LinkRecords, StrictRefusals) {
    struct Case {
        const char* file;
        const char* member;
        std::optional<Json> value;  // none: the member is left out
        bool readable;
    };
    // Each type is strict: "7" and 7.5 are not a sequence, and 1 is not a boolean. Platform names
    // match by case, and dates take neither fractions nor an offset such as +01:00. The two cases
    // marked readable leave out an optional member, which is allowed.
    const Case cases[] = {
        {"anchor-drop.json", "platform", Json("watch"), false},
        {"anchor-drop.json", "platform", Json("Mac"), false},
        {"anchor-drop.json", "origin", Json("scan"), false},
        {"anchor-drop.json", "writtenAt", std::nullopt, false},
        {"anchor-drop.json", "writer", std::nullopt, false},
        {"anchor-drop.json", "sequence", Json("7"), false},
        {"anchor-drop.json", "sequence", Json(7.5), false},
        {"anchor-drop.json", "isAnchored", Json(1), false},
        {"anchor-drop.json", "until", Json("2026-12-14T18:00:00.250Z"), false},
        {"anchor-drop.json", "until", Json("2026-12-14T19:00:00+01:00"), false},
        {"anchor-drop.json", "until", std::nullopt, true},
        {"anchor-drop.json", "anchoredAt", std::nullopt, true},
        {"device-mac.json", "platform", Json("tv"), false},
        {"device-mac.json", "canRelease", std::nullopt, false},
        {"device-mac.json", "enrolledAt", Json("2026-12-01T09:00:00.5Z"), false},
        {"device-mac.json", "name", std::nullopt, false},
        {"revocation.json", "by", std::nullopt, false},
        {"revocation.json", "at", Json("yesterday"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.member);
        // Starting from a good fixture keeps all other members valid, so a refusal can only come
        // from the one that was changed.
        Json json = parseJson(fixture(c.file));
        if (c.value)
            json[c.member] = *c.value;
        else
            json.erase(c.member);
        std::string text = json.dump();
        // The start of the file name picks the record type. A new fixture with another prefix
        // would be read as a Revocation.
        bool readable =
            std::string(c.file).starts_with("anchor")   ? decode<AnchorRecord>(text).has_value()
            : std::string(c.file).starts_with("device") ? decode<LinkedDevice>(text).has_value()
                                                        : decode<Revocation>(text).has_value();
        EXPECT_EQ(readable, c.readable);
    }
}

TEST(AnchorCloud, ReadWriteAndAccountChanges) {
    MemoryCloud cloud;
    auto store = cloud.device();
    // A missing key, a value of the wrong type and broken JSON all give the same empty result, so
    // callers cannot tell them apart.
    EXPECT_FALSE(AnchorCloud::read<AnchorRecord>(*store, "kestrova.anchor.v1"));
    store->set("kestrova.anchor.v1", std::string(fixture("anchor-drop.json")));  // text, not data
    EXPECT_FALSE(AnchorCloud::read<AnchorRecord>(*store, "kestrova.anchor.v1"));
    store->set("kestrova.anchor.v1", Bytes{'{', '['});
    EXPECT_FALSE(AnchorCloud::read<AnchorRecord>(*store, "kestrova.anchor.v1"));

    // The record is written in whole seconds and the fraction is cut, not rounded: 1800000000.75
    // comes back as 1800000000, where rounding would give 1800000001.
    Revocation fractional{"A", Date{1'800'000'000.75}};
    EXPECT_TRUE(AnchorCloud::write(*store, "kestrova.revoke.B", fractional));
    EXPECT_EQ(AnchorCloud::read<Revocation>(*store, "kestrova.revoke.B"),
              (Revocation{"A", Date{1'800'000'000}}));

    cloud.setFailingWrites(true);
    // The failure is reported through the return value, and senders rely on it to keep an addition
    // owed.
    EXPECT_FALSE(AnchorCloud::write(*store, "kestrova.revoke.C", fractional));

    // Only reason 3 counts as an account change. A missing reason and the neighbours 2 and 4 do
    // not.
    const std::pair<std::optional<std::int64_t>, bool> reasons[] = {
        {std::nullopt, false}, {0, false}, {1, false}, {2, false}, {3, true}, {4, false}};
    for (const auto& [reason, account] : reasons)
        EXPECT_EQ(AnchorCloud::isAccountChange({reason, {}}), account);
}

}  // namespace linkrecordstest
}  // namespace
}  // namespace kestrova
