// The add-website sheet, its way through the home to the model, and the companion sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "AddSheetDriver.h"
#include "app/views/adding/AddWebsiteSheet.h"
#include "app/views/adding/AddWebsiteText.h"
#include "app/views/adding/CompanionOffer.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {
namespace {
namespace addwebsitesheettest {

using testing::app;

// Drives the adding of a website from typed text to stored target. The first tests call the text
// and companion functions directly; the fixture tests type and click in real sheets, then read the
// result from the stored config, the reasons the enforcer recorded and the sheet the home shows
// next. A sheet's submit callback answers with a refusal to display or with none to accept, and
// acceptance closes the sheet and lets the follow-up offers come. make() has to run before a sheet
// is asked of the home, because the window is built over the model's current state.
TEST(AddWebsiteText, AddIsEnabledOnlyForTextNamingAHostWithADot) {
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"videos", false},
        {"example.com", true},
        {"  https://www.Example.com/watch?v=1  ", true},
        {"m.example.com", true},
        {"exa mple.com", false},
        {"http://", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddWebsiteText::canAdd(c.text), c.enabled) << c.text;
    }
    // The sentence about browsers is passed in and lands at the end of the fixed text, after a
    // space.
    EXPECT_EQ(AddWebsiteText::footnote("Works in Chromium."),
              "The host and its subdomains: example.com also covers m.example.com. Paste a full "
              "address if you like; only the host is kept. Works in Chromium.");
}

// The kind of the added target picks the wording: a site is offered apps, an application is
// offered websites. The number of items picks singular or plural.
TEST(CompanionOffer, TextsByWhatWasAddedAndHowMany) {
    Target site;
    site.kind = TargetKind::host("video.example.org");
    Target application = app(1);
    const CompanionItem videos{TargetKind::macApp("v"), "Videos", "v"};
    const CompanionItem clips{TargetKind::macApp("c"), "Clips", "c"};
    const CompanionItem host{TargetKind::host("video.example.org"), "video.example.org",
                             std::string(CompanionOffer::siteSubtitle)};

    EXPECT_EQ(CompanionOffer::title(site, {videos}), "Also block the Videos app?");
    EXPECT_EQ(CompanionOffer::title(site, {videos, clips}), "Also block its apps?");
    EXPECT_EQ(CompanionOffer::title(application, {host}), "Also block video.example.org?");
    // The same host twice still reads as plural, so the title goes by the number of items and does
    // not look for duplicates.
    EXPECT_EQ(CompanionOffer::title(application, {host, host}), "Also block its websites?");

    EXPECT_EQ(CompanionOffer::explanation(site, 1),
              "video.example.org is in. The app is the same thing without the browser; blocked "
              "together, there is no back door.");
    EXPECT_EQ(CompanionOffer::explanation(application, 2),
              "App 1 is in. The sites are the same thing in a browser tab; blocked together, "
              "there is no back door.");
    EXPECT_EQ(CompanionOffer::footnote(application, 1),
              "Nothing is enforced until it has a schedule. Set App 1's, then apply those windows "
              "to it from its editor so they keep the same hours.");
    // Only the fragment that differs for several items is checked: "to the rest" takes the place
    // of the "to it" used for one.
    EXPECT_TRUE(CompanionOffer::footnote(site, 5).find("windows to the rest from") !=
                std::string::npos);
    EXPECT_EQ(CompanionOffer::skipTitle(site), "Just the site");
    EXPECT_EQ(CompanionOffer::skipTitle(application), "Just the app");

    // Zero gives a bare "Add", one gives "it", and from two on the number itself is shown.
    const std::pair<std::size_t, const char*> buttons[] = {
        {0, "Add"}, {1, "Add it too"}, {2, "Add 2 too"}, {12, "Add 12 too"}};
    for (const auto& [count, title] : buttons) {
        EXPECT_EQ(CompanionOffer::buttonTitle(count), title);
    }
    // Each item adds 50 to the 290 of a single one, so three give 290 + 2 * 50 = 390 and four give
    // 440. A fifth leaves the height at 440, which is the cap.
    const std::pair<std::size_t, int> heights[] = {{1, 290}, {3, 390}, {4, 440}, {5, 440}};
    for (const auto& [count, height] : heights) {
        EXPECT_EQ(CompanionOffer::height(count), height);
    }
    // The items' order, whatever the order of choosing.
    EXPECT_EQ(CompanionOffer::selected({videos, clips, host}, {host.kind, videos.kind}),
              (std::vector<CompanionItem>{videos, host}));
}

// The config holds one application, org.example.Chat, and one host, example.org, so each direction
// of the offer has something to leave out.
TEST(CompanionOffer, CompanionsLeaveOutWhatIsAlreadyATarget) {
    Config config;
    config.targets = {app(1)};
    config.targets[0].kind = TargetKind::macApp("org.example.Chat");
    Target site;
    site.kind = TargetKind::host("example.org");
    config.targets.push_back(site);

    InstalledApp chat{"org.example.Chat", "Chat", "", {}, false, ""};
    InstalledApp videos{"org.example.Videos", "Videos", "", {"www.example.org", "video.example.net"},
                        false, ""};
    // Chat drops out because its own identifier is a target. Videos stays although one of its
    // hosts lies on the targeted example.org: applications are judged by their own kind here, not
    // by the hosts they serve.
    EXPECT_EQ(CompanionOffer::appsFor({chat, videos}, config),
              (std::vector<CompanionItem>{
                  {TargetKind::macApp("org.example.Videos"), "Videos", "org.example.Videos"}}));
    // With the roles turned round, example.org is left out as an existing target and
    // video.example.net remains as the one site to offer.
    videos.webHosts = {"example.org", "video.example.net"};
    EXPECT_EQ(CompanionOffer::sitesFor(videos, config),
              (std::vector<CompanionItem>{{TargetKind::host("video.example.net"),
                                           "video.example.net",
                                           std::string(CompanionOffer::siteSubtitle)}}));
}

// Adds a real main window to the model fixture, so that sheets are opened and closed the way the
// application does it. The window is built on first use and kept for the rest of the test.
class AddWebsiteSheetTest : public testing::ModelTest {
protected:
    // The home over the model, the sheet as its menu opens it toward `half`.
    AddWebsiteSheet& sheetFromHome(Half half) {
        if (!root) {
            // The home shows only to a model that starts onboarded.
            defaults.set(AppModel::onboardedKey, true);
            // The model is made anew from its own state, because the default set just before
            // counts only for a model that starts with it. This reads the existing model, so a
            // test must have called make() first.
            make(model->state());
            root = std::make_unique<RootView>(*model, notifications);
            root->show();
        }
        // The half shown decides where the sheet's text goes, so it has to be switched before the
        // menu opens the sheet.
        root->home()->showHalf(half);
        root->home()->addFromMenu(AddChoice::website);
        auto* sheet = dynamic_cast<AddWebsiteSheet*>(root->home()->sheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }
    // The window is destroyed here, while the model and notifications it was built over still
    // exist: members of the base fixture outlive this destructor.
    ~AddWebsiteSheetTest() override { root.reset(); }

    std::unique_ptr<RootView> root;
};

TEST_F(AddWebsiteSheetTest, RefusalStaysUnderTheFootnoteAndAnAcceptedTextCloses) {
    make(SharedState{});
    std::vector<std::string> given;
    std::optional<std::string> answer = std::string("first refusal");
    // The callback captures by reference, so the test can change the answer between submissions
    // and read back each text the sheet handed over.
    AddWebsiteSheet sheet([&](const std::string& text) {
        given.push_back(text);
        return answer;
    });
    sheet.show();
    EXPECT_FALSE(sheet.addButton()->isEnabled());

    // Return in an empty field still asks, and the answer is shown.
    sheet.field()->setFocus();
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    EXPECT_EQ(given, std::vector<std::string>{""});
    EXPECT_FALSE(sheet.message()->isHidden());
    EXPECT_EQ(sheet.message()->text(), QStringLiteral("first refusal"));
    EXPECT_TRUE(sheet.isVisible());

    QTest::keyClicks(sheet.field(), QStringLiteral(" https://www.example.com/a "));
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    // Typing does not clear the earlier refusal; it stays until the next submission brings another
    // answer.
    EXPECT_EQ(sheet.message()->text(), QStringLiteral("first refusal"));
    answer = "second refusal";
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    // The sheet hands over the text exactly as typed, outer spaces included. Reducing it to a host
    // is left to the callback's side.
    EXPECT_EQ(given.back(), " https://www.example.com/a ");
    EXPECT_EQ(sheet.message()->text(), QStringLiteral("second refusal"));

    answer.reset();
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    // The field keeps its text after a refusal, so Return submits again: the empty Return, the
    // click and this one make three calls.
    EXPECT_EQ(given.size(), 3U);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(AddWebsiteSheetTest, EscapeClosesWithoutAdding) {
    make(SharedState{});
    int calls = 0;
    AddWebsiteSheet sheet([&](const std::string&) {
        ++calls;
        return std::nullopt;
    });
    sheet.show();
    QTest::keyClicks(sheet.field(), QStringLiteral("example.com"));
    // Valid text is already in the field, so a call count of zero shows that Escape discards it
    // instead of submitting it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(AddWebsiteSheetTest, AddingAWebsiteIsOneModelCallThenItsAppsAreOffered) {
    // The address in the last list ties this application to video.example.org, which is why it is
    // offered once that host has been added.
    catalogue.setApplications({{"org.example.Videos", "Videos", "/v.desktop", "",
                                {"videos", "https://video.example.org/"}}});
    make(SharedState{});
    AddWebsiteSheet& sheet = sheetFromHome(Half::rules);
    // Making the model and opening the window may have left reasons behind; clearing them lets the
    // later checks count the adding alone.
    enforcer.reasons.clear();

    QTest::keyClicks(sheet.field(), QStringLiteral("videos"));
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);  // disabled: nothing happens
    EXPECT_TRUE(enforcer.reasons.empty());

    sheet.field()->setText(QStringLiteral("https://www.Video.example.org/watch"));
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"add site"});
    ASSERT_EQ(stored().config.targets.size(), 1U);
    EXPECT_EQ(stored().config.targets[0].kind, TargetKind::host("video.example.org"));

    // The sheet closed; its companion offer came after it.
    EXPECT_EQ(root->home()->shownSheet(), HomeView::Sheet::companion);
    ASSERT_TRUE(root->home()->offers().companionPrompt());
    EXPECT_EQ(root->home()->offers().companionPrompt()->items,
              (std::vector<CompanionItem>{
                  {TargetKind::macApp("org.example.Videos"), "Videos", "org.example.Videos"}}));
    // Declining the companions lets the next offer come. Events are processed first, so that
    // anything queued by the closing has run before the shown sheet is looked at.
    root->home()->sheet()->reject();
    QApplication::processEvents();
    // The web-filter offer may follow the first website; it is not this test's.
    if (root->home()->shownSheet() == HomeView::Sheet::webFilterOffer) {
        root->home()->sheet()->reject();
        QApplication::processEvents();
    }
    // The first add may have left its target selected. Clearing the selection makes the final
    // check prove that the repeated add opened it.
    root->home()->select(std::nullopt);

    // The same host again adds nothing: its target opens and the sheet closes.
    EXPECT_EQ(testing::typeWebsite(sheetFromHome(Half::rules), "video.example.org"), std::nullopt);
    EXPECT_EQ(stored().config.targets.size(), 1U);
    EXPECT_EQ(root->home()->selection(), stored().config.targets[0].id);
}

// The sheet names the browsers found, which takes a read of every desktop entry: that
// read runs on a pool thread, never the window's, so a slow folder never holds the window.
TEST_F(AddWebsiteSheetTest, TheBrowsersFoundAreReadAwayFromTheWindowsThread) {
    catalogue.setApplications({{"chromium", "Chromium", "/c.desktop", "", {"chromium"}}});
    make(SharedState{});
    AddWebsiteSheet& sheet = sheetFromHome(Half::rules);
    // The footnote is filled in once the read has finished, so this waits with the event loop
    // running. The listing threads are looked at only afterwards, when a read is known to have
    // happened.
    QTRY_VERIFY_WITH_TIMEOUT(sheet.footnote()->text().contains(QStringLiteral("Works in Chromium")),
                             60000);
    // The test body runs on the window's thread, so its own id must be missing from the threads
    // that listed applications.
    EXPECT_FALSE(catalogue.listingThreads().contains(std::this_thread::get_id()));
    // Without this the check above would also pass if no listing had been recorded at all.
    EXPECT_FALSE(catalogue.listingThreads().empty());
}

TEST_F(AddWebsiteSheetTest, ToTheAnchorTextThatIsNoWebsiteIsRefused) {
    make(SharedState{});
    AddWebsiteSheet& sheet = sheetFromHome(Half::anchor);
    // The refusal leaves the sheet open, so the next line can type into the same one.
    EXPECT_EQ(testing::typeWebsite(sheet, "videos"), std::string(AddWebsiteText::notAWebsite));
    EXPECT_EQ(testing::typeWebsite(sheet, "www.example.com/x"), std::nullopt);
    EXPECT_EQ(model->state().config.anchor.kinds,
              std::vector<TargetKind>{TargetKind::host("example.com")});
    // A website added to the Anchor brings no companion offer, unlike one added to the rules.
    EXPECT_FALSE(root->home()->offers().companionPrompt());
    root->home()->sheet()->reject();  // the web-filter offer
    QApplication::processEvents();
    // A repeated host is refused with a message here, whereas on the rules side the sheet closes
    // and the existing target opens.
    EXPECT_EQ(testing::typeWebsite(sheetFromHome(Half::anchor), "example.com"),
              std::string("That is already held."));
}

TEST_F(AddWebsiteSheetTest, CompanionSheetHandsBackTheChosenInOrderAndAddsThem) {
    make(SharedState{});
    Target site;
    site.kind = TargetKind::host("video.example.org");
    const std::vector<CompanionItem> items = {
        {TargetKind::macApp("a"), "Alpha", "a"},
        {TargetKind::macApp("b"), "Beta", "b"},
        {TargetKind::host("clips.example.org"), "clips.example.org", "x"},
    };
    // Opening a sheet is what builds the window, and the home is all this test needs from it. The
    // website sheet is therefore closed at once, through QDialog, where reject() is public.
    static_cast<QDialog&>(sheetFromHome(Half::rules)).reject();
    HomeView& home = *root->home();
    std::vector<CompanionItem> handed;
    // The sheet is built by the test but passes its choice to the home, so both the handed list
    // and the resulting model calls can be checked.
    CompanionSheet sheet(site, items, [&](const std::vector<CompanionItem>& chosen) {
        handed = chosen;
        home.addCompanions(chosen);
    });
    sheet.show();
    // The items all start switched on, so the button counts three before anything is clicked.
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 3 too"));
    for (ToggleSwitch* toggle : sheet.switches()) {
        toggle->click();
    }
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add"));
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    // With nothing chosen the button is disabled, and Return must not get round that by closing
    // the sheet.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());

    // The last item is switched on before the first on purpose: the handed list must follow the
    // items' order, not the order of the clicks.
    sheet.switches()[2]->click();
    sheet.switches()[0]->click();
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 2 too"));
    enforcer.reasons.clear();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(handed, (std::vector<CompanionItem>{items[0], items[2]}));
    // The chosen items go to the model as two batches, sites before applications, even though the
    // application comes first in the list handed over.
    EXPECT_EQ(enforcer.reasons,
              (std::vector<std::string>{"add companion sites", "add companion apps"}));
    EXPECT_FALSE(sheet.isVisible());
}

}  // namespace addwebsitesheettest
}  // namespace
}  // namespace kestrova::app
