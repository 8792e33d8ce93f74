// The root view's onboarding, and the home's routing: the menus' route in both
// directions, and the road an add takes through its sheets and offers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "../adding/AddSheetDriver.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/WeekSheet.h"
#include "app/shell/MenuRoute.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/onboarding/OnboardingRows.h"
#include "app/views/onboarding/OnboardingView.h"
#include "core/model/ConfigLookup.h"
#include "ui/EmberGlass.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {
namespace {
namespace homeroutingtest {

using testing::app;
using testing::click;
using testing::typeWebsite;
using testing::uuid;

using testing::site;

// Adds a root view and a menu route to the model fixture, whose model, store, defaults and
// application catalogue the helpers below fill in. A test calls makeRoot first, since nothing is
// on screen before that.
class HomeRoutingTest : public testing::ModelTest {
protected:
    // Can be called more than once in a test, with each call starting from a new view and cleared
    // preferences. The start half is used only when onboarded is true.
    void makeRoot(const SharedState& state, bool onboarded, const std::string& start = "rules") {
        // The old view works on the current model, so it has to go before make sets up the next
        // one.
        root.reset();
        // Preferences from an earlier call in the same test would otherwise carry over and skip
        // the onboarding or change the half.
        for (auto key : {AppModel::onboardedKey, AppModel::startHalfKey, AppModel::bothHalvesKey}) {
            defaults.remove(key);
        }
        if (onboarded) {
            defaults.set(AppModel::onboardedKey, true);
            defaults.set(AppModel::startHalfKey, start);
        }
        make(state);
        // The model finishes its pending work first, so the root view is built on a settled state.
        settle();
        root = std::make_unique<RootView>(*model, notifications);
        root->followMenu(route);
        root->resize(1100, 720);
        root->show();
        QApplication::processEvents();
    }
    // Valid only once the onboarding is done, since the root has no home before that.
    HomeView& home() const { return *root->home(); }
    // Closes by cancelling. The events afterwards matter, because the next offer may open its own
    // sheet only then. The assertion leaves just this helper and not the calling test.
    void closeSheet() {
        ASSERT_NE(home().sheet(), nullptr);
        home().sheet()->reject();
        QApplication::processEvents();
    }
    // Writes to the store behind the model's back and then makes the model take it up, so the
    // views see a change they did not make themselves.
    void replaceState(const SharedState& state) {
        store.save(state);
        model->enforce("test");
    }
    // An application whose web-app window opens the video site.
    void installPlayer() {
        // The address after --app= is what ties the first application to video.example.com. The
        // editor's command has no address, so it has no site to offer.
        catalogue.setApplications(
            {{"chromium-video", "Video", "/apps/chromium-video.desktop", "",
              {"chromium", "--app=https://video.example.com/"}},
             {"org.example.Editor", "Editor", "/apps/editor.desktop", "", {"editor"}}});
    }
    // The add sheets as the menu opens them, toward the half's destination.
    AddAppSheet& addAppSheet() {
        home().addFromMenu(AddChoice::application);
        // sheet() gives the general type, so the cast both reaches the sheet's own methods and
        // checks that the right kind opened. The reference returned is good only until that sheet
        // closes.
        auto* sheet = dynamic_cast<AddAppSheet*>(home().sheet());
        EXPECT_NE(sheet, nullptr);
        // The list of applications arrives later than the sheet, and a click before that would
        // find no row.
        testing::waitForApps(*sheet);
        return *sheet;
    }
    AddWebsiteSheet& addWebsiteSheet() {
        home().addFromMenu(AddChoice::website);
        auto* sheet = dynamic_cast<AddWebsiteSheet*>(home().sheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }
    // The view is taken down first, while the route it follows and the model it shows are still
    // alive.
    ~HomeRoutingTest() override { root.reset(); }

    // One route for the whole test. makeRoot attaches each new root to it and does not reset it,
    // so its state carries over between calls.
    MenuRoute route;
    std::unique_ptr<RootView> root;
};

TEST_F(HomeRoutingTest, OnboardingHandsItsChoiceToTheModelAndTheHomeOpensOnThatHalf) {
    struct Case {
        const char* name;
        // Runs after the start button and before the finish button, when the choice can still be
        // made.
        std::function<void(OnboardingView&)> pick;
        Half half;
        bool both;
    };
    // The Anchor is chosen from the outset, so the first case clicks nothing. Asking for both
    // halves does not move the start, which is why the last case still opens on the Anchor.
    const std::vector<Case> cases{
        {"the Anchor, as it starts", [](OnboardingView&) {}, Half::anchor, false},
        {"Rules", [](OnboardingView& view) { view.rulesRow()->click(); }, Half::rules, false},
        {"both", [](OnboardingView& view) { view.bothOption()->click(); }, Half::anchor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoot(SharedState{}, false);
        OnboardingView* onboarding = root->onboarding();
        ASSERT_NE(onboarding, nullptr);
        EXPECT_EQ(root->current(), static_cast<QWidget*>(onboarding));
        // The home is not built behind the onboarding. It comes into being only when the
        // onboarding ends.
        EXPECT_EQ(root->home(), nullptr);

        onboarding->startButton()->click();
        // The answer about notifications arrives later, so it is waited for before it is read.
        settle();
        EXPECT_EQ(model->notificationsGranted(), std::optional<bool>(true));
        c.pick(*onboarding);
        onboarding->finishButton()->click();
        // After this the root has swapped its views, and the onboarding pointer must not be used
        // again.
        settle();

        EXPECT_TRUE(model->isOnboarded());
        EXPECT_EQ(model->startHalf(), c.half);
        EXPECT_EQ(model->wantsBothHalves(), c.both);
        ASSERT_NE(root->home(), nullptr);
        EXPECT_EQ(root->current(), root->home());
        EXPECT_EQ(home().half(), c.half);
        // The route must hear the half as well, or the menu would show another half than the
        // window.
        EXPECT_EQ(route.half(), c.half);
        EXPECT_EQ(root->onboarding(), nullptr);
    }
}

TEST_F(HomeRoutingTest, MenuRequestsMadeDuringOnboardingAreDroppedNotLeftBlocking) {
    makeRoot(SharedState{}, false);
    route.setRequest(MenuRoute::Request::addApplication);
    EXPECT_EQ(route.request(), std::nullopt);

    // Finishes through the model and not through the buttons, which shows that the root follows
    // the model's state.
    model->chooseStart(Half::rules, false);
    model->finishOnboarding();
    settle();
    ASSERT_NE(root->home(), nullptr);
    // The same request as the one dropped above. It works now because the first was cleared from
    // the route and did not stay there as the current value.
    route.setRequest(MenuRoute::Request::addApplication);
    EXPECT_EQ(home().shownSheet(), HomeView::Sheet::addApplication);
    EXPECT_EQ(route.request(), std::nullopt);
    closeSheet();
}

TEST_F(HomeRoutingTest, TheRouteHearsTheHalfAndWhetherARuleIsOpen) {
    SharedState state;
    state.config.targets = {app(1), app(2)};
    // Starts on the Anchor half, so the move to Rules below is a real change.
    makeRoot(state, true, "anchor");
    EXPECT_EQ(route.half(), Half::anchor);
    EXPECT_FALSE(route.hasRuleOpen());

    // The View menu's toggle moves the home, which empties the filter.
    home().showHalf(Half::anchor);
    route.setHalf(Half::rules);
    EXPECT_EQ(home().half(), Half::rules);
    EXPECT_EQ(home().filter(), "");

    // Selecting a target opens its rule, and the route is told in the same call, without events
    // being processed in between.
    home().select(uuid(1));
    EXPECT_TRUE(route.hasRuleOpen());
    // A rule kept open while the Anchor half shows still counts.
    home().showHalf(Half::anchor);
    EXPECT_EQ(route.half(), Half::anchor);
    EXPECT_TRUE(route.hasRuleOpen());

    // Its target leaves the configuration: the selection and the open rule go with it.
    SharedState without = state;
    // Removes the selected app(1) and leaves app(2), so the checks below also show that the
    // selection does not jump to a neighbour.
    without.config.targets.erase(without.config.targets.begin());
    replaceState(without);
    EXPECT_EQ(home().selection(), std::nullopt);
    EXPECT_FALSE(route.hasRuleOpen());
}

TEST_F(HomeRoutingTest, MenuAddsOpenTheSheetStraightAwayTowardTheHalfsDestination) {
    struct Case {
        MenuRoute::Request request;
        Half half;
        // Matters only while the Anchor half shows. On the Rules half an add goes to the rules
        // even with this set to the Anchor, as the first case checks.
        Half anchorHalfAdds;
        HomeView::Sheet sheet;
        Half destination;
    };
    const std::vector<Case> cases{
        {MenuRoute::Request::addApplication, Half::rules, Half::anchor,
         HomeView::Sheet::addApplication, Half::rules},
        {MenuRoute::Request::addApplication, Half::anchor, Half::anchor,
         HomeView::Sheet::addApplication, Half::anchor},
        {MenuRoute::Request::addWebsite, Half::anchor, Half::rules, HomeView::Sheet::addWebsite,
         Half::rules},
        {MenuRoute::Request::addWebsite, Half::anchor, Half::anchor, HomeView::Sheet::addWebsite,
         Half::anchor},
    };
    makeRoot(SharedState{}, true);
    for (const Case& c : cases) {
        // Set before the request, because the destination is decided when the sheet opens.
        model->setAnchorHalfAdds(c.anchorHalfAdds);
        home().showHalf(c.half);
        route.setRequest(c.request);
        EXPECT_EQ(home().shownSheet(), c.sheet);
        EXPECT_EQ(home().addDestination(), c.destination);
        EXPECT_EQ(home().addChoice(), nullptr) << "no choice popover from a menu";
        EXPECT_EQ(route.request(), std::nullopt);
        // All cases share one root, so the sheet has to be gone before the next request.
        closeSheet();
    }
}

TEST_F(HomeRoutingTest, ARefusedDropFromTheMenuShowsTheAnchorAlertAndVisualizeIsLeftAlone) {
    makeRoot(SharedState{}, true);
    // An empty configuration is enough for the model to refuse a drop. The alert is compared with
    // this same refusal, so its wording is not repeated here.
    const auto refusal = model->dropRefusal();
    ASSERT_TRUE(refusal);
    route.setRequest(MenuRoute::Request::dropAnchor);
    EXPECT_EQ(route.request(), std::nullopt);
    ASSERT_NE(home().anchorAlert(), nullptr);
    EXPECT_EQ(home().anchorAlert()->windowTitle(), "Anchor");
    EXPECT_EQ(home().anchorAlert()->text().toStdString(), refusal->message());
    home().anchorAlert()->accept();
    // The alert is let go only when events run, so the pointer is checked after them.
    QApplication::processEvents();
    EXPECT_EQ(home().anchorAlert(), nullptr);

    route.setRequest(MenuRoute::Request::visualizeWindows);
    // With no rule open the home leaves this request on the route, unlike the add and drop
    // requests, which it clears as it handles them.
    EXPECT_EQ(route.request(), MenuRoute::Request::visualizeWindows);
    EXPECT_EQ(home().shownSheet(), std::nullopt);
}

TEST_F(HomeRoutingTest, VisualizeWindowsOpensTheWeekOfTheRuleOnScreen) {
    SharedState state;
    state.config.targets = {app(1)};
    makeRoot(state, true);
    // The rules pane is the first page of the detail stack. If that order changes, the cast gives
    // null and the next check stops the test.
    auto* pane = dynamic_cast<RulesDetail*>(home().detail()->widget(0));
    ASSERT_NE(pane, nullptr);
    home().select(uuid(1));
    // The pane has an editor only while a rule is open, so the target must be selected before it
    // is used.
    ASSERT_NE(pane->editor(), nullptr);

    // Kept open behind the Anchor half, the rule is not on screen: nothing opens, and
    // the request does not linger to swallow the next one.
    home().showHalf(Half::anchor);
    route.setRequest(MenuRoute::Request::visualizeWindows);
    EXPECT_EQ(pane->editor()->weekSheet(), nullptr);
    EXPECT_EQ(route.request(), std::nullopt);

    home().showHalf(Half::rules);
    // Lets the editor become visible again, since a request made while it is hidden opens nothing,
    // as checked above.
    QApplication::processEvents();
    route.setRequest(MenuRoute::Request::visualizeWindows);
    ASSERT_NE(pane->editor()->weekSheet(), nullptr);
    EXPECT_TRUE(pane->editor()->weekSheet()->isVisible());
    EXPECT_EQ(route.request(), std::nullopt);
    // Called through QDialog, where reject is public.
    static_cast<QDialog*>(pane->editor()->weekSheet())->reject();
    QApplication::processEvents();
}

TEST_F(HomeRoutingTest, AnApplicationPickedInTheSheetIsSelectedAndOffersItsSitesOnceItCloses) {
    installPlayer();
    SharedState state;
    // With this setting a found companion must be offered to the user, so the test can expect a
    // sheet.
    state.config.link.companionSite = LinkChoice::ask;
    state.config.targets = {app(1)};
    makeRoot(state, true);

    click(addAppSheet(), "chromium-video");
    const auto added =
        ConfigLookup::target(model->state().config, TargetKind::macApp("chromium-video"));
    ASSERT_TRUE(added);
    EXPECT_EQ(home().selection(), added->id);
    EXPECT_TRUE(route.hasRuleOpen());

    // The pick closed the sheet; its companion offer came after it.
    EXPECT_EQ(home().shownSheet(), HomeView::Sheet::companion);
    auto* companions = dynamic_cast<CompanionSheet*>(home().sheet());
    ASSERT_NE(companions, nullptr);
    ASSERT_TRUE(home().offers().companionPrompt());
    // A copy, so it can still be read after the offer is answered and its prompt is gone.
    const auto items = home().offers().companionPrompt()->items;
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front().kind, TargetKind::host("video.example.com"));
    QTest::mouseClick(companions->addButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(ConfigLookup::targetForHost(model->state().config, "video.example.com"));
    EXPECT_EQ(home().shownSheet(), std::nullopt) << "an application alone brings no filter offer";

    // Picked again: its rule opens, and nothing is offered.
    home().select(std::nullopt);
    click(addAppSheet(), "chromium-video");
    // The same id as before: picking a known application opens its rule and adds no second target.
    EXPECT_EQ(home().selection(), added->id);
    EXPECT_EQ(home().shownSheet(), std::nullopt);
}

TEST_F(HomeRoutingTest, AWebsiteTypedInTheSheetOffersItsAppsThenTheWebFilter) {
    installPlayer();
    // Under both settings the filter offer must come last. With always, a companion sheet comes
    // before it, and with never, the filter offer is the first to show.
    for (LinkChoice companions : {LinkChoice::always, LinkChoice::never}) {
        SCOPED_TRACE(companions == LinkChoice::never ? "companions never" : "companions always");
        SharedState state;
        state.config.link.companionSite = companions;
        state.config.targets = {site(1, "example.org")};
        makeRoot(state, true);

        // A pasted address is reduced to its host without the www, so the target is found as
        // video.example.com. No value means that the sheet had nothing to complain about.
        EXPECT_EQ(typeWebsite(addWebsiteSheet(), "https://www.video.example.com/watch"),
                  std::nullopt);
        QApplication::processEvents();
        const auto added = ConfigLookup::targetForHost(model->state().config, "video.example.com");
        ASSERT_TRUE(added);
        EXPECT_EQ(home().selection(), added->id);
        if (companions != LinkChoice::never) {
            EXPECT_EQ(home().shownSheet(), HomeView::Sheet::companion);
            EXPECT_EQ(home().offers().companionPrompt()->items.front().kind,
                      TargetKind::macApp("chromium-video"));
            closeSheet();  // cancelled: the filter offer still follows
        }
        EXPECT_EQ(home().shownSheet(), HomeView::Sheet::webFilterOffer);
        EXPECT_EQ(home().offers().filterOfferHost(), "video.example.com");
        closeSheet();
        // Closing the offer forgets the host, so the same offer cannot come up again by itself.
        EXPECT_EQ(home().offers().filterOfferHost(), std::nullopt);
    }
}

TEST_F(HomeRoutingTest, AWebsiteAlreadyCoveredSelectsItsTargetAndClosesOfferingNothing) {
    installPlayer();
    SharedState state;
    // The covering site is second in the list, so choosing it cannot be mistaken for falling back
    // to the first target.
    state.config.targets = {app(2), site(1, "example.com")};
    makeRoot(state, true);

    // A www form, another subdomain and the exact host must all lead to the one target.
    for (const char* covered : {"www.example.com", "news.example.com", "example.com"}) {
        SCOPED_TRACE(covered);
        // Moves the selection away in each round, so a result left over from the round before
        // cannot pass.
        home().select(uuid(2));
        EXPECT_EQ(typeWebsite(addWebsiteSheet(), covered), std::nullopt) << "the sheet closed";
        QApplication::processEvents();
        EXPECT_EQ(home().selection(), uuid(1)) << "the covering target";
        EXPECT_EQ(model->state().config.targets.size(), 2U);
        EXPECT_EQ(home().shownSheet(), std::nullopt);
    }

    AddWebsiteSheet& sheet = addWebsiteSheet();
    // Text that is no website keeps the sheet open with a message, so it still has to be closed by
    // hand.
    EXPECT_EQ(typeWebsite(sheet, "not a website"), "Enter a website like example.com.");
    closeSheet();
    EXPECT_EQ(home().shownSheet(), std::nullopt);
}

TEST_F(HomeRoutingTest, AddsTowardTheAnchorGoOnItsListAndRefusalsShowWhereTheyBelong) {
    installPlayer();
    SharedState state;
    // The editor is on the Anchor's list from the start, so adding it again is refused. The player
    // is not, so it can be taken.
    state.config.anchor.kinds = {TargetKind::macApp("org.example.Editor")};
    makeRoot(state, true, "anchor");
    ASSERT_EQ(model->anchorHalfAdds(), Half::anchor);

    // A website: the sheet shows the refusals; one taken leads to the filter offer.
    AddWebsiteSheet& sheet = addWebsiteSheet();
    EXPECT_EQ(home().addDestination(), Half::anchor);
    // The wording differs from the one for rules, which shows that the Anchor's own check
    // answered.
    EXPECT_EQ(typeWebsite(sheet, "not a website"), "That does not look like a website.");
    EXPECT_EQ(typeWebsite(sheet, "video.example.com"), std::nullopt);
    QApplication::processEvents();
    // A website added to the Anchor goes on its list only and gets no rule of its own.
    EXPECT_TRUE(model->state().config.targets.empty());
    EXPECT_EQ(home().shownSheet(), HomeView::Sheet::webFilterOffer);
    closeSheet();
    // The same host again is refused as a duplicate, and the message stays in the sheet.
    EXPECT_EQ(typeWebsite(addWebsiteSheet(), "video.example.com"), "That is already held.");
    closeSheet();
    EXPECT_EQ(home().shownSheet(), std::nullopt);

    // An application: a refusal comes up in the "Anchor" alert.
    click(addAppSheet(), "org.example.Editor");
    // The application sheet does not show a refusal itself, so the alert is where the test looks
    // for it.
    ASSERT_NE(home().anchorAlert(), nullptr);
    EXPECT_EQ(home().anchorAlert()->text(), "That is already held.");
    home().anchorAlert()->accept();
    click(addAppSheet(), "chromium-video");
    // Entries are added at the end in the order they were taken, and the refused editor appears
    // once.
    EXPECT_EQ(model->state().config.anchor.kinds,
              (std::vector<TargetKind>{TargetKind::macApp("org.example.Editor"),
                                       TargetKind::host("video.example.com"),
                                       TargetKind::macApp("chromium-video")}));
    // An entry on the Anchor's list has no rule to open, so nothing is selected, and no offer
    // follows the application either.
    EXPECT_EQ(home().selection(), std::nullopt);
    EXPECT_EQ(home().shownSheet(), std::nullopt);
}

}  // namespace homeroutingtest
}  // namespace
}  // namespace kestrova::app
