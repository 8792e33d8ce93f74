/*
 * Checks the files that announce the native messaging host and the packed add-on to installed
 * browsers, and the search for the host program and the package. The writing tests make a
 * temporary home, create the folders of browsers that count as having run, and pass the resulting
 * placements to install or installAddOn. The outcome lists the files written and the failures, and
 * a repeated call with the same path writes nothing. The last two tests build up candidate files
 * one at a time to show which location wins.
 */
#include "platform/linux/NativeHostManifests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/linux/AtomicFile.h"

namespace kestrova {
namespace {
namespace nativehostmanifeststest {

namespace M = NativeHostManifests;

TEST(NativeHostManifests, EachFamilyAllowsOnlyOurAddOn) {
    // The quotes in the path must be escaped in the manifest, or parsing it back would fail or
    // give another path.
    const auto chromium = nlohmann::json::parse(M::manifest(M::Family::chromium, "/opt/k \"x\"/host"));
    EXPECT_EQ(chromium["name"], "org.kestrova.browser");
    EXPECT_EQ(chromium["type"], "stdio");
    EXPECT_EQ(chromium["path"], "/opt/k \"x\"/host");
    EXPECT_EQ(chromium["allowed_origins"],
              nlohmann::json::array({std::string("chrome-extension://") + M::chromiumExtensionID + "/"}));
    // The two families name their permitted callers under different keys, and a manifest carries
    // only the key of its own family.
    EXPECT_FALSE(chromium.contains("allowed_extensions"));

    const auto firefox = nlohmann::json::parse(M::manifest(M::Family::firefox, "/usr/bin/h"));
    EXPECT_EQ(firefox["allowed_extensions"], nlohmann::json::array({"browser@kestrova.org"}));
    EXPECT_FALSE(firefox.contains("allowed_origins"));
}

TEST(NativeHostManifests, WritesOnlyForBrowsersThatHaveRunAndOnlyWhenChanged) {
    test::TemporaryFolder home;
    const auto config = home.path() / ".config";
    std::filesystem::create_directories(config / "chromium");
    std::filesystem::create_directories(home.path() / ".mozilla");
    const auto placements = M::placements(home.path(), config);

    const auto first = M::install(placements, "/usr/bin/kestrova-browser-host");
    EXPECT_TRUE(first.failures.empty());
    // This must stop the test on a mismatch, since the entries are indexed right below.
    ASSERT_EQ(first.written.size(), 2u);
    EXPECT_EQ(first.written[0], config / "chromium/NativeMessagingHosts/org.kestrova.browser.json");
    EXPECT_EQ(first.written[1],
              home.path() / ".mozilla/native-messaging-hosts/org.kestrova.browser.json");
    // Installing must not create a folder for a browser that has not run, as that folder is the
    // sign of its having run.
    EXPECT_FALSE(std::filesystem::exists(config / "google-chrome"));

    EXPECT_TRUE(M::install(placements, "/usr/bin/kestrova-browser-host").written.empty());
    // A moved installation rewrites them.
    EXPECT_EQ(M::install(placements, "/opt/kestrova/bin/kestrova-browser-host").written.size(), 2u);
    EXPECT_NE(readWholeFile(first.written[0])->find("/opt/kestrova/bin/"), std::string::npos);
}

TEST(NativeHostManifests, AFolderThatCannotBeWrittenIsReported) {
    // Permission bits do not hold root back, so the write would succeed and there would be no
    // failure to observe.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere";
    }
    test::TemporaryFolder home;
    const auto browser = home.path() / ".config/chromium";
    // Mode 0500 allows listing and entering but not creating, so the manifest's subfolder cannot
    // be made. The mode goes back to 0700 afterwards so that the temporary folder can be cleaned
    // up.
    std::filesystem::create_directories(browser);
    ::chmod(browser.c_str(), 0500);
    const auto outcome = M::install(M::placements(home.path(), home.path() / ".config"), "/h");
    ::chmod(browser.c_str(), 0700);
    EXPECT_TRUE(outcome.written.empty());
    // Browsers that are simply absent do not count as failures; only the locked folder does.
    EXPECT_EQ(outcome.failures.size(), 1u);
}

TEST(NativeHostManifests, TheAddOnIsOfferedToEveryChromiumBrowserThatHasRun) {
    test::TemporaryFolder home;
    const auto config = home.path() / ".config";
    struct Case {
        const char* folder;
        bool offered;
    };
    // Six of these folders belong to browsers that take the add-on; the other two exist as well,
    // to show that having run is not enough.
    const Case cases[] = {
        {".config/chromium", true},
        {".config/google-chrome-beta", true},
        {".config/BraveSoftware/Brave-Browser", true},
        {".config/microsoft-edge-dev", true},
        {".config/vivaldi", true},
        {".config/opera", true},
        {".mozilla", false},  // Firefox installs only add-ons Mozilla signed
        {".librewolf", false},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(home.path() / c.folder);
    }
    const auto package = std::filesystem::path("/opt/k \"x\"/bin/kestrova-chromium.crx");
    const auto placements = M::placements(home.path(), config);
    const auto outcome = M::installAddOn(placements, package);
    EXPECT_TRUE(outcome.failures.empty());
    const std::string entry = std::string("External Extensions/") + M::chromiumExtensionID + ".json";
    for (const Case& c : cases) {
        const auto path = home.path() / c.folder / entry;
        EXPECT_EQ(std::filesystem::exists(path), c.offered) << c.folder;
        if (c.offered) {
            // A missing file is parsed as an empty object, so the comparison below fails with the
            // folder's name instead of an exception ending the test.
            const auto document = nlohmann::json::parse(readWholeFile(path).value_or("{}"));
            EXPECT_EQ(document, (nlohmann::json{{"external_crx", package.string()},
                                                {"external_version", ChromiumAddOn::version}}))
                << c.folder;
        }
    }
    EXPECT_EQ(outcome.written.size(), 6u);
    // Only the beta channel's folder was created, so the stable channel must not gain one from it.
    EXPECT_FALSE(std::filesystem::exists(config / "google-chrome"));

    EXPECT_TRUE(M::installAddOn(placements, package).written.empty());
    // A moved installation points every browser at the new package.
    EXPECT_EQ(M::installAddOn(placements, "/usr/bin/kestrova-chromium.crx").written.size(), 6u);
}

TEST(NativeHostManifests, AnAddOnFolderThatCannotBeWrittenIsReportedAndTheRestWritten) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere";
    }
    test::TemporaryFolder home;
    const auto config = home.path() / ".config";
    // The innermost folder is made beforehand and locked, so the failure comes from writing the
    // file itself and not from creating its folder.
    std::filesystem::create_directories(config / "chromium/External Extensions");
    std::filesystem::create_directories(config / "vivaldi");
    ::chmod((config / "chromium/External Extensions").c_str(), 0500);
    const auto outcome = M::installAddOn(M::placements(home.path(), config), "/usr/bin/k.crx");
    ::chmod((config / "chromium/External Extensions").c_str(), 0700);
    EXPECT_EQ(outcome.failures.size(), 1u);
    ASSERT_EQ(outcome.written.size(), 1u);
    // Going up twice drops the file name and the extensions folder, leaving the browser's own
    // folder.
    EXPECT_EQ(outcome.written[0].parent_path().parent_path(), config / "vivaldi");
}

TEST(NativeHostManifests, HostProgramBesideThisProgramComesFirst) {
    test::TemporaryFolder folder;
    const auto bin = folder.path() / "bin";
    const auto build = folder.path() / "build/kestrova-browser-host";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(build.parent_path());
    EXPECT_EQ(M::hostProgram(bin, build), std::nullopt);
    // The write returns a value that tests true on failure, hence the negated assertion.
    ASSERT_FALSE(writeFileAtomically(build, "x"));
    EXPECT_EQ(M::hostProgram(bin, build), build);
    EXPECT_EQ(M::hostProgram(bin, "relative/kestrova-browser-host"), std::nullopt);
    ASSERT_FALSE(writeFileAtomically(bin / "kestrova-browser-host", "x"));
    // Both files exist now, and the one in bin wins over the build path.
    EXPECT_EQ(M::hostProgram(bin, build), bin / "kestrova-browser-host");
}

TEST(NativeHostManifests, PackedAddOnOfThisInstallationComesFirst) {
    test::TemporaryFolder folder;
    const auto bin = folder.path() / "bin";
    const auto build = folder.path() / "build/kestrova-chromium.crx";
    const auto data = folder.path() / "share/kestrova/kestrova-chromium.crx";
    // Only bin is created here, so the writes to the build and share folders below rely on
    // writeFileAtomically making missing parents.
    std::filesystem::create_directories(bin);
    EXPECT_EQ(M::addOnPackage(bin, build), std::nullopt);
    ASSERT_FALSE(writeFileAtomically(build, "x"));
    EXPECT_EQ(M::addOnPackage(bin, build), build);
    // Data beside the programs is not where an installation keeps it.
    ASSERT_FALSE(writeFileAtomically(bin / "kestrova-chromium.crx", "x"));
    EXPECT_EQ(M::addOnPackage(bin, build), build);
    ASSERT_FALSE(writeFileAtomically(data, "x"));
    // All three candidates exist at this point: share/kestrova next to bin wins, the build path is
    // second, and the copy inside bin is ignored.
    EXPECT_EQ(M::addOnPackage(bin, build), data);
}

}  // namespace nativehostmanifeststest
}  // namespace
}  // namespace kestrova
