/*
 * Checks two model types: how an anchor profile describes its contents and decides whether it
 * holds at a moment, and how the runtime state answers questions about a target on a given day.
 * Everything is built in memory with fixed dates and identifiers, so no clock is read.
 */
#include <gtest/gtest.h>

#include "core/model/AnchorProfile.h"
#include "core/model/RuntimeState.h"

namespace kestrova {
namespace {
namespace anchorandruntimetest {

TEST(AnchorProfile, HeldDescription) {
    const TargetKind kind = TargetKind::host("a.com");
    // Only a count of one takes the singular. With everythingExcept, a count of zero drops the
    // exception wording altogether.
    const struct {
        AnchorProfile::Scope scope;
        std::size_t count;
        const char* expected;
    } cases[] = {
        {AnchorProfile::Scope::chosen, 0, "0 items"},
        {AnchorProfile::Scope::chosen, 1, "1 item"},
        {AnchorProfile::Scope::chosen, 2, "2 items"},
        {AnchorProfile::Scope::everythingExcept, 0, "Everything"},
        {AnchorProfile::Scope::everythingExcept, 3, "Everything except 3"},
    };
    for (const auto& c : cases) {
        AnchorProfile profile;
        profile.scope = c.scope;
        // Repeats one kind, so the description goes by the length of the list and not by distinct
        // entries.
        profile.kinds.assign(c.count, kind);
        EXPECT_EQ(profile.heldDescription(), c.expected);
    }
}

// A profile that is not anchored never holds. An anchored one without an end holds indefinitely,
// and the end itself is excluded: with 100 it holds at 99.5 but no longer at 100.
TEST(AnchorProfile, HoldsUntilItsEnd) {
    AnchorProfile profile;
    EXPECT_FALSE(profile.holds(Date{100}));
    profile.isAnchored = true;
    EXPECT_TRUE(profile.holds(Date{1e12}));
    profile.until = Date{100};
    EXPECT_TRUE(profile.holds(Date{99.5}));
    EXPECT_FALSE(profile.holds(Date{100}));
    EXPECT_FALSE(profile.holds(Date{101}));
}

TEST(AnchorProfile, ScopeRawValues) {
    EXPECT_EQ(AnchorProfile::Scope::fromRawValue("everythingExcept"),
              AnchorProfile::Scope::everythingExcept);
    EXPECT_FALSE(AnchorProfile::Scope::fromRawValue("everything"));
    EXPECT_EQ(AnchorProfile::Scope(AnchorProfile::Scope::chosen).rawValue(), "chosen");
}

TEST(RuntimeState, QueriesCountOnlyForTheirOwnDay) {
    const Uuid spent = *Uuid::parse("0f8e5a4c-1b2d-4e3f-8a9b-0c1d2e3f4a5b");
    const Uuid unwarned = *Uuid::parse("6A1C0B7E-9D2F-4C3A-B5E8-7F9A0B1C2D3E");
    // Stored below under a lower-case key. The lookup uses the identifier's own text and compares
    // exactly, so that entry is not found even though its day matches.
    const Uuid lowerCase = *Uuid::parse("7A1C0B7E-9D2F-4C3A-B5E8-7F9A0B1C2D3E");
    RuntimeState runtime;
    runtime.exhausted = {{spent.text(), "2026-12-14"},
                         {"7a1c0b7e-9d2f-4c3a-b5e8-7f9a0b1c2d3e", "2026-12-14"}};
    runtime.warned = {{spent.text(), "2026-12-14"}, {unwarned.text(), "2026-12-14"}};
    runtime.warnedAt = {{spent.text(), Date{500}}};

    EXPECT_TRUE(runtime.isExhausted(spent, "2026-12-14"));
    EXPECT_FALSE(runtime.isExhausted(spent, "2026-12-15"));
    EXPECT_FALSE(runtime.isExhausted(unwarned, "2026-12-14"));
    EXPECT_FALSE(runtime.isExhausted(lowerCase, "2026-12-14"));

    EXPECT_EQ(runtime.warnedMoment(spent, "2026-12-14"), Date{500});
    EXPECT_FALSE(runtime.warnedMoment(spent, "2026-12-15"));
    // This target was warned that day but has no recorded moment, so the answer is empty instead
    // of a default date.
    EXPECT_FALSE(runtime.warnedMoment(unwarned, "2026-12-14"));
}

}  // namespace anchorandruntimetest
}  // namespace
}  // namespace kestrova
