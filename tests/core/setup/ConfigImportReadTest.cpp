/*
 * Checks which setup files ConfigImport::read accepts and which Refusal it throws for the others.
 * A helper turns the thrown refusal into an optional, so that accepted and refused files fit in
 * one table. Most inputs are cut and joined from one valid opening, the rest come from fixtures.
 * The later tests check that entries are kept as written and that each refusal explains itself in
 * the right words.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <variant>

#include "SetupFixtures.h"

namespace kestrova {
namespace {
namespace configimportreadtest {

using namespace setuptest;
using Refusal = ConfigImport::Refusal;

// Only a Refusal is caught; an exception of another type escapes and fails the test that called
// this.
std::optional<Refusal> refusalOf(std::string_view bytes) {
    try {
        (void)ConfigImport::read(bytes);
        return std::nullopt;
    } catch (const Refusal& refusal) {
        return refusal;
    }
}

// Left open so that each case can add its own version and closing brace. The cases cut it by
// position: 70 characters end after "platform":, 86 end after "targets":, and from 36 on it starts
// with the comma after the date. Changing this text moves those positions.
const std::string valid =
    R"({"exportedAt":"2026-12-13T18:18:03Z","loosenDelayHours":24,"platform":"mac","targets":[],)";

struct ReadCase {
    const char* what;
    std::string bytes;
    std::optional<Refusal> refusal;
};

TEST(ConfigImportRead, refusesEachKindOfFileForItsReason) {
    // The version is judged before the rest is decoded: an unknown platform is Unreadable in
    // version 1 but FromTheFuture in version 3. One bad entry refuses the whole file. An optional
    // key may be null or missing, and a required one may not be null. The limits are inclusive, so
    // 500 targets pass and 501 do not.
    const ReadCase cases[] = {
        {"full export", fixture("full-export.json"), std::nullopt},
        {"delay 0 still reads", fixture("delay-0.json"), std::nullopt},
        {"500 targets", fixture("five-hundred.json"), std::nullopt},
        {"one byte too big", fixture("too-big.json"), Refusal{Refusal::TooBig{1'000'001}}},
        {"plain text", fixture("unreadable.txt"), Refusal{Refusal::Unreadable{}}},
        {"newer version that does not decode", fixture("from-the-future.json"),
         Refusal{Refusal::FromTheFuture{7}}},
        {"iPhone file", fixture("other-platform.json"),
         Refusal{Refusal::WrongPlatform{ConfigExport::Platform::iOS}}},
        {"501 targets", fixture("too-many.json"), Refusal{Refusal::TooMany{501}}},
        {"version 2 beats the platform", valid + R"("version":2})",
         Refusal{Refusal::FromTheFuture{2}}},
        {"version 0 reads", valid + R"("version":0})", std::nullopt},
        {"version as text", R"({"version":"2"})", Refusal{Refusal::Unreadable{}}},
        {"no version", R"({"platform":"mac"})", Refusal{Refusal::Unreadable{}}},
        {"empty data", "", Refusal{Refusal::Unreadable{}}},
        {"an array", "[1,2]", Refusal{Refusal::Unreadable{}}},
        {"unknown platform", valid.substr(0, 70) + R"("linux","targets":[],"version":1})",
         Refusal{Refusal::Unreadable{}}},
        {"unknown platform, newer", valid.substr(0, 70) + R"("linux","targets":[],"version":3})",
         Refusal{Refusal::FromTheFuture{3}}},
        {"unknown tier in one entry",
         valid.substr(0, 86) +
             R"([{"kind":"app","identifier":"a","utility":"vital"}],"version":1})",
         Refusal{Refusal::Unreadable{}}},
        {"entry without identifier, nulls for optional keys",
         valid.substr(0, 86) + R"([{"kind":"app","name":null}],"appVersion":null,"version":1})",
         std::nullopt},
        {"null for a required key", valid.substr(0, 86) + R"(null,"version":1})",
         Refusal{Refusal::Unreadable{}}},
        {"fractional seconds",
         R"({"exportedAt":"2026-12-13T18:18:03.5Z")" + valid.substr(36) + R"("version":1})",
         Refusal{Refusal::Unreadable{}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf(c.bytes), c.refusal) << c.what;
    }
}

TEST(ConfigImportRead, readsAFileOfExactlyTheLimit) {
    auto bytes = valid + R"("version":1})";
    // Spaces after the closing brace are valid JSON, so the padding changes nothing but the size.
    // One byte more is the TooBig case above.
    bytes.resize(1'000'000, ' ');
    EXPECT_EQ(refusalOf(bytes), std::nullopt);
}

TEST(ConfigImportRead, keepsEntriesAsWritten) {
    const auto file = ConfigImport::read(
        valid.substr(0, 86) +
        R"([{"kind":"category","identifier":" tok\u0000en/1 "},{"kind":"app","identifier":"com.apple.Safari"}],"version":1})");
    ASSERT_EQ(file.targets.size(), 2u);
    EXPECT_EQ(file.targets[0].kind, ExportedTarget::Kind::category);
    // The length is given because the text holds a NUL, where a plain literal would end. All 10
    // characters count, including the outer spaces, which reading does not trim.
    EXPECT_EQ(file.targets[0].identifier, std::string(" tok\0en/1 ", 10));
    EXPECT_EQ(file.targets[1].identifier, "com.apple.Safari");
}

// A file of many entries, `websites` of them hosts and the rest apps.
std::string listing(int apps, int websites) {
    std::string entries;
    for (int i = 0; i < apps + websites; ++i) {
        entries += std::string(entries.empty() ? "" : ",") + R"({"kind":")" +
                   (i < apps ? "app" : "website") + R"(","identifier":"e)" + std::to_string(i) +
                   R"(.example"})";
    }
    // Even 1500 entries take only about 72 kB, far below the size limit, so the refusal is about
    // the count and not the bytes.
    return valid.substr(0, 86) + "[" + entries + R"(],"version":1})";
}

// Too long a list is named by what it lists: a file of websites is not called apps.
TEST(ConfigImportRead, tooLongAListIsNamedByWhatItLists) {
    const std::tuple<int, int, const char*> cases[] = {
        {0, 1500, "That file lists 1500 websites."},
        {501, 0, "That file lists 501 apps."},
        {300, 300, "That file lists 600 apps and websites."},
    };
    for (const auto& [apps, websites, opening] : cases) {
        const auto refusal = refusalOf(listing(apps, websites));
        // Stops here if the file was accepted, since the next line dereferences the refusal.
        ASSERT_TRUE(refusal) << opening;
        EXPECT_EQ(refusal->message(), std::string(opening) +
                                          " Kestrova has never written one with more than 500, "
                                          "so this is not a setup it made.");
    }
}

TEST(ConfigImportRead, saysWhyInTheSystemsWords) {
    // CouldNotOpen carries the system's own text, passed on after the colon. A TooMany made from a
    // count alone speaks of apps, as the 501 case shows.
    const std::pair<Refusal, const char*> cases[] = {
        {Refusal{Refusal::CouldNotOpen{"Permission denied"}},
         "Kestrova could not open that file: Permission denied"},
        {Refusal{Refusal::TooBig{1'000'001}},
         "That file is 1000001 bytes. A Kestrova setup is a few kilobytes, so this is not one."},
        {Refusal{Refusal::TooMany{501}},
         "That file lists 501 apps. Kestrova has never written one with more than 500, so this "
         "is not a setup it made."},
        {Refusal{Refusal::FromTheFuture{7}},
         "This file was written by a newer Kestrova \u2014 it is version 7, and this Kestrova "
         "reads version 1. Update Kestrova and open it again. Reading half of a file is worse "
         "than not reading it."},
        {Refusal{Refusal::WrongPlatform{ConfigExport::Platform::iOS}},
         "This setup came from an iPhone. Screen Time names an app with a token that means "
         "nothing off the phone that issued it, so there is nothing in this file for a computer "
         "to look up. Export from the computer you want to copy."},
        {Refusal{Refusal::Unreadable{}},
         "This is not a Kestrova setup file, or it has been edited into something Kestrova "
         "cannot read."},
    };
    for (const auto& [refusal, message] : cases) {
        EXPECT_EQ(refusal.message(), message);
    }
    // The description names the case and its values in a short form, apart from the sentence that
    // message() gives.
    EXPECT_EQ(Refusal{Refusal::TooBig{12}}.description(), "tooBig(bytes: 12)");
}

}  // namespace configimportreadtest
}  // namespace
}  // namespace kestrova
