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
        std::string headline;
        std::string sentence;
    };
    const Case cases[] = {
        {{},
         "Held only where Kestrova's add-on runs.",
         "No browser that takes Kestrova's add-on was found here."},
        {{"code", "org.gnome.Nautilus"},
         "Held only where Kestrova's add-on runs.",
         "No browser that takes Kestrova's add-on was found here."},
        // A browser's several entries name it once.
        {{"chromium", "chromium-browser", "google-chrome", "google-chrome-beta"},
         "Held in Chrome and Chromium.",
         "Works in Chrome and Chromium, where Kestrova installs its add-on itself."},
        {{"firefox-esr"}, "Held only where Kestrova's add-on runs.", "Firefox takes" + byHand},
        {{"brave-browser", "firefox", "librewolf", "org.chromium.Chromium"},
         "Held in Brave.",
         "Works in Brave, where Kestrova installs its add-on itself. Firefox and LibreWolf "
         "take" +
             byHand +
             " The Flatpak or Snap Chromium cannot reach Kestrova, so only the web filter "
             "holds sites there."},
    };
    for (const auto& c : cases) {
        const auto found = BrowserReach::found(c.installed);
        EXPECT_EQ(BrowserReach::headline(found), c.headline);
        EXPECT_EQ(BrowserReach::sentence(found), c.sentence);
    }
}

}  // namespace browserreachtest
}  // namespace
}  // namespace kestrova::app
