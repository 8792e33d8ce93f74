#include <gtest/gtest.h>

#include "app/browser/BrowserReach.h"

namespace kestrova::app {
namespace {
namespace browserreachtest {

// What is said about browsers follows what is installed: only the Chromium family takes the
// add-on from Kestrova itself; Firefox is never promised, sealed builds are never held.
TEST(BrowserReach, SaysForEachBrowserFoundWhatHoldsASiteThere) {
    const std::string byHand =
        " the add-on only when you add it: release Firefox runs it from about:debugging until "
        "it restarts; ESR, Developer Edition and Nightly keep it once add-on signing is turned "
        "off.";
    struct Case {
        std::vector<std::string> installed;
        std::string sentence;
    };
    const Case cases[] = {
        {{},
         "No browser that takes Kestrova's add-on was found here."},
        {{"code", "org.gnome.Nautilus"},
         "No browser that takes Kestrova's add-on was found here."},
        // A browser's several entries name it once.
        {{"chromium", "chromium-browser", "google-chrome", "google-chrome-beta"},
         "Works in Chrome and Chromium, where Kestrova installs its add-on itself."},
        {{"firefox-esr"}, "Firefox takes" + byHand},
        {{"brave-browser", "firefox", "librewolf", "org.chromium.Chromium"},
         "Works in Brave, where Kestrova installs its add-on itself. Firefox and LibreWolf "
         "take" +
             byHand +
             " The Flatpak or Snap Chromium cannot reach Kestrova, so only the web filter "
             "holds sites there."},
    };
    for (const auto& c : cases) {
        const auto found = BrowserReach::found(c.installed);
        EXPECT_EQ(BrowserReach::sentence(found), c.sentence);
    }
}

// Where a site is said to be held: only in the browsers whose add-on answers, each named
// once, and only once the site has a rule.
TEST(BrowserReach, TheHeadlineNamesOnlyBrowsersWhoseAddOnAnswers) {
    using Status = BrowserAccess::Status;
    const std::vector<BrowserAccess> running = {
        {"google-chrome", "Google Chrome", Status::allowed},
        {"chromium", "Chromium Web Browser", Status::allowed},
        {"chromium-browser", "Chromium", Status::allowed},
        {"brave-browser", "Brave", Status::denied},
        {"firefox-esr", "Firefox ESR", Status::notAsked},
    };
    EXPECT_EQ(BrowserReach::answering(running), (std::vector<std::string>{"Chrome", "Chromium"}));
    const struct {
        std::vector<std::string> answering;
        bool ruled;
        std::string headline;
    } cases[] = {
        {{}, true, "Held only where Kestrova's add-on runs."},
        {{}, false, "Held where Kestrova's add-on runs, once it has a rule."},
        {{"Chromium"}, true, "Held in Chromium."},
        {{"Chrome", "Chromium"}, false, "Held in Chrome and Chromium once it has a rule."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserReach::headline(c.answering, c.ruled), c.headline);
    }
}

}  // namespace browserreachtest
}  // namespace
}  // namespace kestrova::app
