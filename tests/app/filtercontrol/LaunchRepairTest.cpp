/*
 * Checks the decision whether a launch should install the filter service again, in two tables. The
 * first maps a WebFilterStatus, plus a flag for an unanswered question, to a Presence. The second
 * feeds a Presence with the build identities to LaunchRepair::reason, which gives the sentence
 * explaining the repair, or nothing when the launch should leave the service alone. No service or
 * event loop is involved; both functions are tested on values alone.
 */
#include <gtest/gtest.h>

#include "app/filtercontrol/LaunchRepair.h"

namespace kestrova::app {
namespace {
namespace launchrepairtest {

using Kind = WebFilterStatus::Kind;
using LaunchRepair::Presence;

// The expected sentences are matched in full, so a change of wording in LaunchRepair must be
// repeated here.
const std::string otherCopy =
    "this copy of Kestrova is not the one that installed the filter, so the system is holding the "
    "copy the old bundle staged; installing this build's";
const std::string notInstalled = "asked for but not installed; installing again";
const std::string unanswered =
    "systemd did not answer about the service, which is what a replaced bundle leaves behind; "
    "submitting a fresh activation, which is what clears it";
const std::string refusedUnasked =
    "the last attempt was refused without anything being asked of you; trying once more for "
    "this build";

TEST(LaunchRepair, SeesEachStatusAsItsPresence) {
    struct Case {
        WebFilterStatus status;
        bool unanswered;
        Presence presence;
    };
    // The flag matters for failed("x"), which appears twice: true gives unanswered, false gives
    // refusedUnasked. For filterDenied the status's own second argument decides, splitting a
    // refusal without a question from one the user saw.
    const Case cases[] = {
        {WebFilterStatus::of(Kind::notInApplications), false, Presence::outsideApplications},
        {WebFilterStatus::of(Kind::unavailable), false, Presence::unavailable},
        {WebFilterStatus::of(Kind::notInstalled), false, Presence::absent},
        {WebFilterStatus::of(Kind::installing), false, Presence::installing},
        {WebFilterStatus::of(Kind::awaitingApproval), false, Presence::awaitingApproval},
        {WebFilterStatus::of(Kind::disabledInSettings), false, Presence::switchedOff},
        {WebFilterStatus::of(Kind::on), false, Presence::running},
        {WebFilterStatus::of(Kind::filterOff), false, Presence::filterOff},
        {WebFilterStatus::failed("x"), true, Presence::unanswered},
        {WebFilterStatus::failed("x"), false, Presence::refusedUnasked},
        {WebFilterStatus::filterDenied("x", false), false, Presence::refusedUnasked},
        {WebFilterStatus::filterDenied("x", true), false, Presence::refusedAsked},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LaunchRepair::presence(testCase.status, testCase.unanswered), testCase.presence)
            << testCase.status.label();
    }
}

TEST(LaunchRepair, ActsOncePerBuildIdentityWithItsReason) {
    using Id = std::optional<std::string>;
    // Identities are compared as whole strings: "1.2+cccccccccccc" further down counts as a new
    // build although its version is also 1.2.
    const Id now = "1.2+aaaaaaaaaaaa";
    const Id older = "1.1+bbbbbbbbbbbb";
    const Id none;
    struct Case {
        const char* name;
        // By position: this build's identity, whether the filter is wanted, the presence, the
        // identity that was installed, and the identity last attempted.
        LaunchRepair::Inputs inputs;
        std::optional<std::string> reason;
    };
    // Attempted equal to this build stops a second try when running, unanswered or refusedUnasked,
    // but not when absent. Running 1.2 over an installed 1.1 gives otherCopy until 1.2 has been
    // attempted. An unreadable identity cannot prove another copy, so absent falls back to
    // notInstalled and running gives nothing. For unanswered, two missing identities count as
    // equal and give nothing, while a missing one against a recorded attempt differs and gives a
    // reason.
    const Case cases[] = {
        {"not wanted", {now, false, Presence::absent, none, none}, std::nullopt},
        {"absent, never installed", {now, true, Presence::absent, none, now}, notInstalled},
        {"absent, installed by another build",
         {now, true, Presence::absent, older, now},
         otherCopy},
        {"absent, identity unreadable", {none, true, Presence::absent, older, none}, notInstalled},
        {"running this build", {now, true, Presence::running, now, none}, std::nullopt},
        {"running an older build, not tried",
         {now, true, Presence::running, older, none},
         otherCopy},
        {"running an older build, tried", {now, true, Presence::running, older, now}, std::nullopt},
        {"filter off, older build", {now, true, Presence::filterOff, older, older}, otherCopy},
        {"running, identity unreadable",
         {none, true, Presence::running, older, none},
         std::nullopt},
        {"unanswered, not tried", {now, true, Presence::unanswered, now, none}, unanswered},
        {"unanswered, tried for this build",
         {now, true, Presence::unanswered, now, now},
         std::nullopt},
        {"unanswered, a new build",
         {"1.2+cccccccccccc", true, Presence::unanswered, now, now},
         unanswered},
        {"unanswered, identity unreadable, attempted present",
         {none, true, Presence::unanswered, none, now},
         unanswered},
        {"unanswered, identity unreadable, nothing attempted",
         {none, true, Presence::unanswered, none, none},
         std::nullopt},
        {"refused unasked, not tried",
         {now, true, Presence::refusedUnasked, none, older},
         refusedUnasked},
        {"refused unasked, tried", {now, true, Presence::refusedUnasked, none, now}, std::nullopt},
        {"refused when asked", {now, true, Presence::refusedAsked, none, none}, std::nullopt},
        {"outside the installed place",
         {now, true, Presence::outsideApplications, none, none},
         std::nullopt},
        // No service manager: installing again at launch cannot help, and is not tried.
        {"nobody to ask", {now, true, Presence::unavailable, none, older}, std::nullopt},
        {"installing", {now, true, Presence::installing, none, none}, std::nullopt},
        {"awaiting approval", {now, true, Presence::awaitingApproval, none, none}, std::nullopt},
        {"switched off", {now, true, Presence::switchedOff, older, none}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LaunchRepair::reason(testCase.inputs), testCase.reason) << testCase.name;
    }
}

}  // namespace launchrepairtest
}  // namespace
}  // namespace kestrova::app
