/*
 * Checks the two directions of the shield page's address: ShieldPage::url packs texts, picture key
 * and host into a query, and ShieldPage::shownHost reads the host back. The key is derived from
 * the hourglass state. Both directions take notice just of a proper extension shield page: url
 * gives "about:blank" for another page, and shownHost gives nothing.
 */
#include <gtest/gtest.h>

#include "app/browser/ShieldPage.h"

namespace kestrova::app {
namespace {
namespace shieldpagetest {

TEST(ShieldPage, PictureKeys) {
    // The sand level of a waiting glass is not fixed by this test, so the expected key is worked
    // out from it in the table.
    HourglassState dropping = HourglassState::waiting(true);
    struct Case {
        const char* name;
        HourglassState glass;
        const char* key;
    };
    // A partly filled glass is drawn by its level: 0.3 gives "done" and 0.8 gives "soon", with one
    // half as the dividing line. The used up, blocked and unset states have keys of their own.
    const Case cases[] = {
        {"used up", HourglassState::usedUp(), "spent"},
        {"blocked all day", HourglassState::blocked(), "blocked"},
        {"no rule", HourglassState::unset(), "unset"},
        {"done for today", HourglassState::doneForToday(), "done"},
        {"anchored (sand above one half)", HourglassState::anchored(), "soon"},
        {"running low", HourglassState::running(0.3, false), "done"},
        {"running full", HourglassState::running(0.8, false), "soon"},
        {"waiting", dropping, dropping.sandLevel > 0.5 ? "soon" : "done"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShieldPage::key(c.glass), c.key) << c.name;
    }
}

TEST(ShieldPage, AddressCarriesTheTextsEncodedAndTheKey) {
    const std::string page = "chrome-extension://abcdef/shield.html";
    // Encoding works on UTF-8 bytes, so the single character U+202F becomes three escapes,
    // %E2%80%AF. Markup and the ampersand are escaped too, so a text can't end its own parameter.
    EXPECT_EQ(ShieldPage::url(page, "Video site is closed", "Back at 5:00\u202FPM & <b>\"later\"</b>",
                              HourglassState::usedUp()),
              page + "?t=Video%20site%20is%20closed"
                     "&s=Back%20at%205%3A00%E2%80%AFPM%20%26%20%3Cb%3E%22later%22%3C%2Fb%3E&k=spent");
    HourglassState dropping = HourglassState::usedUp();
    // A falling grain changes two things: the key goes from "spent" to "done", and d=1 is added.
    // Without a grain the d parameter is left out, as above.
    dropping.dropsGrain = true;
    EXPECT_EQ(ShieldPage::url("moz-extension://1-2-3/shield.html", "a", "b", dropping),
              "moz-extension://1-2-3/shield.html?t=a&s=b&k=done&d=1");
}

// The page names the host it shields, so that a later pass can tell what it speaks of;
// only this add-on's own page with a plain host counts.
TEST(ShieldPage, TheAddressNamesItsHostAndOnlyOwnPagesAreRead) {
    const std::string page = "chrome-extension://abcdef/shield.html";
    const std::string address = ShieldPage::url(page, "a", "b", HourglassState::usedUp(), "video.example");
    EXPECT_EQ(address, page + "?t=a&s=b&k=spent&h=video.example");
    struct Case {
        std::string address;
        std::optional<std::string> host;
    };
    // The second case shows that an address made without a host is read as naming none. The last
    // two have the right page but a host that is empty or, once decoded, contains a slash.
    const Case cases[] = {
        {address, "video.example"},
        {page + "?t=a&s=b&k=spent", std::nullopt},
        {"chrome-extension://other/shield.html?t=a&s=b&k=spent&h=video.example", std::nullopt},
        {"https://video.example/?h=video.example", std::nullopt},
        {page + "?t=a&s=b&k=spent&h=", std::nullopt},
        {page + "?t=a&s=b&k=spent&h=Evil%2F..", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShieldPage::shownHost(page, c.address), c.host) << c.address;
    }
}

TEST(ShieldPage, OnlyAnExtensionsShieldPageIsUsed) {
    // The addresses fail in different ways: no extension scheme, another file name, an empty
    // extension id, a query already attached, or a folder before the file.
    for (const char* page : {"", "about:blank", "javascript:alert(1)", "https://evil.example/shield.html",
                             "file:///tmp/shield.html", "chrome-extension://abc/other.html",
                             "chrome-extension:///shield.html", "chrome-extension://abc/shield.html?x=1",
                             "chrome-extension://abc/x/shield.html"}) {
        EXPECT_EQ(ShieldPage::url(page, "t", "s", HourglassState::usedUp()), "about:blank") << page;
    }
}

}  // namespace shieldpagetest
}  // namespace
}  // namespace kestrova::app
