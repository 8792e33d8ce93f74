/*
 * Checks the values a Target derives from its members and the strict reading of variant objects
 * from JSON. Targets come from a small local builder, and their names, kinds and hosts are
 * compared with tables of expected results. TargetKind and PendingKind are read from literal JSON,
 * where the number of recognised case names decides between success and a DecodingError. The last
 * test covers which pending changes refer to a target.
 */
#include <gtest/gtest.h>

#include "foundation/Json.h"
#include "core/model/PendingChange.h"
#include "core/model/Target.h"

namespace kestrova {
namespace {
namespace targettest {

const TargetKind notes = TargetKind::macApp("org.gnome.Notes");

// Sets only what the derived values depend on; the id and the remaining members keep their
// defaults.
Target target(TargetKind kind, std::string nickname, std::optional<std::string> systemName,
              std::optional<std::vector<TargetKind>> also = std::nullopt) {
    Target t;
    t.kind = std::move(kind);
    t.nickname = std::move(nickname);
    t.systemName = std::move(systemName);
    t.also = std::move(also);
    return t;
}

TEST(Target, DisplayName) {
    // The first non-empty text wins, in the order nickname, system name, text of the kind. An
    // empty system name counts as missing, so "" and nullopt both fall through to
    // "org.gnome.Notes". Nothing is trimmed: a nickname of one space is used as it stands.
    const struct {
        Target target;
        std::string expected;
    } cases[] = {
        {target(notes, "", "Notes"), "Notes"},
        {target(notes, "", ""), "org.gnome.Notes"},
        {target(notes, "", std::nullopt), "org.gnome.Notes"},
        {target(notes, " ", "Notes"), " "},
        {target(notes, "Jot", "Notes"), "Jot"},
        {target(TargetKind::host("example.com"), "", std::nullopt), "example.com"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.target.displayName(), c.expected);
    }
}

TEST(Target, KindsHostsAndApplications) {
    const Target mixed = target(TargetKind::host("example.com"), "", std::nullopt,
                                std::vector{notes, TargetKind::host("cdn.example.com")});
    // The target's own kind comes first, followed by the additional ones in their stored order.
    // hosts keeps that order and leaves out applications.
    EXPECT_EQ(mixed.kinds(), (std::vector{TargetKind::host("example.com"), notes,
                                          TargetKind::host("cdn.example.com")}));
    EXPECT_EQ(mixed.hosts(), (std::vector<std::string>{"example.com", "cdn.example.com"}));
    // The application is found only among the additional kinds here, and that is enough for the
    // target to cover an app and to be counted. The target below, made of two hosts, is neither.
    EXPECT_TRUE(mixed.coversApp());
    EXPECT_TRUE(mixed.isCounted());

    const Target sites =
        target(TargetKind::host("a.com"), "", std::nullopt, std::vector{TargetKind::host("b.com")});
    EXPECT_FALSE(sites.coversApp());
    EXPECT_FALSE(sites.isCounted());
    EXPECT_TRUE(target(notes, "", std::nullopt).hosts().empty());
}

TEST(Target, KindsCompareByVariantAndText) {
    EXPECT_NE(TargetKind::macApp("example.com"), TargetKind::host("example.com"));
    EXPECT_NE(TargetKind::macApp("org.gnome.Notes"), TargetKind::macApp("org.gnome.notes"));
    EXPECT_EQ(TargetKind::host("a.com"), TargetKind::host("a.com"));
}

TEST(Target, UtilityRawValues) {
    // Raw values run from 0 to 3, and a number outside that range gives an empty result instead of
    // the nearest case.
    EXPECT_EQ(Utility::fromRawValue(0), Utility::essential);
    EXPECT_EQ(Utility::fromRawValue(3), Utility::hazard);
    EXPECT_FALSE(Utility::fromRawValue(4));
    EXPECT_FALSE(Utility::fromRawValue(-1));
    EXPECT_LT(Utility(Utility::essential), Utility::useful);
    EXPECT_LT(Utility(Utility::idle), Utility::hazard);
    EXPECT_EQ(Utility::allCases.size(), 4U);
    EXPECT_EQ(Utility(Utility::allCases[2]).rawValue(), 2);
}

// A variant object must name exactly one case; members that name no case are ignored.
TEST(Target, VariantObjectsAreStrict) {
    const std::string invalid = "Invalid number of keys found, expected one.";
    // Two recognised names and no recognised name give the same message, because only known names
    // are counted: "host" with "note" counts as one, "website" alone as zero. Once one case is
    // found, its payload is checked, and extra members such as "version" are ignored there too.
    const struct {
        const char* text;
        std::optional<std::string> failure;  // none: reads
    } kinds[] = {
        {R"({"host": {"_0": "a.com"}})", std::nullopt},
        {R"({"host": {"_0": "a.com"}, "note": 1})", std::nullopt},
        {R"({"macApp": {"bundleID": "org.gnome.Notes", "version": 2}})", std::nullopt},
        {R"({"host": {"_0": "a.com"}, "macApp": {"bundleID": "x"}})", invalid},
        {R"({})", invalid},
        {R"({"website": {"_0": "a.com"}})", invalid},
        {R"({"host": "a.com"})", "expected an object, found string"},
        {R"({"host": {"name": "a.com"}})", "required member is missing"},
        {R"({"macApp": {"bundleID": 7}})", "expected a text, found number"},
        {R"(["host", "a.com"])", "expected an object, found array"},
    };
    for (const auto& c : kinds) {
        const Json value = parseJson(c.text);
        // Both outcomes are checked for each row. A read that succeeds where a failure was
        // expected is caught inside the try, and an unexpected failure is compared with "(reads)",
        // so the output shows the actual reason.
        try {
            TargetKind::fromJson(JsonReader(value));
            EXPECT_FALSE(c.failure) << c.text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.reason(), c.failure.value_or("(reads)")) << c.text;
        }
    }

    // Only success or failure is checked here, not the message. setRule and removeTarget are each
    // well formed, but together they make two cases and fail. An empty schedule list is accepted
    // inside "_0", while a bare list as the payload is not.
    const struct {
        const char* text;
        bool reads;
    } pendingKinds[] = {
        {R"({"setDelay": {"hours": 4}, "note": {}})", true},
        {R"({"setDelay": {}})", false},
        {R"({"setRule": {"targetID": "0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B",
                         "rule": {"dailyBudgetMinutes": 5}},
             "removeTarget": {"targetID": "0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B"}})",
         false},
        {R"({"setAnchorSchedules": {"_0": []}})", true},
        {R"({"setAnchorSchedules": []})", false},
    };
    for (const auto& c : pendingKinds) {
        const Json value = parseJson(c.text);
        if (c.reads) {
            EXPECT_NO_THROW(PendingKind::fromJson(JsonReader(value))) << c.text;
        } else {
            EXPECT_THROW(PendingKind::fromJson(JsonReader(value)), DecodingError) << c.text;
        }
    }
}

TEST(Target, PendingChangeTargetIdentifier) {
    const Uuid id = *Uuid::parse("0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B");
    const struct {
        PendingKind kind;
        std::optional<Uuid> expected;
    } cases[] = {
        {PendingKind::setRule(id, Rule::unrestricted), id},
        {PendingKind::removeTarget(id), id},
        {PendingKind::setDelay(12), std::nullopt},
        {PendingKind::setUtility(id, Utility::idle), id},
        {PendingKind::unlink(id, TargetKind::host("a.com")), id},
        {PendingKind::setAnchorSchedules({}), std::nullopt},
    };
    for (const auto& c : cases) {
        // The change's own identifier is a default one, so the expected value can only come from
        // the kind. Changes to the delay or to the anchor schedules concern no single target and
        // give nullopt.
        EXPECT_EQ((PendingChange{Uuid(), c.kind, {}, {}}).targetID(), c.expected);
    }
    const PendingChange change{id, PendingKind::setDelay(1), Date{10}, Date{20}};
    // Differs from the original in the effective time alone, which must be enough to make two
    // changes unequal.
    PendingChange later = change;
    later.effectiveAt = Date{21};
    EXPECT_NE(change, later);
    EXPECT_NE(PendingKind::setDelay(1), PendingKind::setDelay(2));
}

}  // namespace targettest
}  // namespace
}  // namespace kestrova
