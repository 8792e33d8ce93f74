// The web-filter offer on the real widget over a scripted filter service: it asks for
// the status when shown, shows each status as the pure offer says, installs from its
// button and follows the status as it moves, and records the offer on closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "../../../ui/TestSupport.h"
#include "../../model/ModelFixture.h"
#include "app/views/webfilter/FilterDirections.h"
#include "app/views/webfilter/PreviewFilter.h"
#include "app/views/webfilter/WebFilterOfferSheet.h"
#include "ui/EmberGlass.h"
#include "ui/Footnote.h"

namespace kestrova::app {
namespace {
namespace webfilteroffersheettest {

using Kind = WebFilterStatus::Kind;
using Role = OfferRows::Button::Role;
using Versions = std::vector<FilterServiceVersion>;

// Puts the real sheet over a PreviewFilter whose manager holds each request until a test answers
// it, so every intermediate status can be looked at. A test that needs its own state calls make()
// first, then open(), which builds the filter service on the fixture's store, brings it to a
// status and shows the sheet on the current model. From there the tests press buttons or keys,
// answer the manager's waiting requests in turn, and read back the sheet's texts, the filter's
// status and whether the model has recorded the offer.
class WebFilterOfferSheetTest : public testing::ModelTest {
protected:
    WebFilterOfferSheetTest() {
        // Stored before make(), so the model is built with onboarding already behind it.
        defaults.set(AppModel::onboardedKey, true);
        make(SharedState{});
    }
    void open(Kind kind = Kind::notInstalled) {
        service = std::make_unique<PreviewFilter>(store);
        // The status is reached before the sheet exists, so the sheet has to show it from the
        // start and not only react to a change.
        service->bringTo(kind);
        sheet = std::make_unique<WebFilterOfferSheet>("videos.example.com", filter(), *model);
        sheet->show();
        QApplication::processEvents();
    }
    WebFilter& filter() { return service->filter(); }
    ScriptedFilterManager& manager() { return service->manager(); }
    // Titles come in the fixed order install, not now, done, whatever their place on screen. A
    // role without a button gives null and is skipped, so comparing the list also proves that no
    // other of these buttons is there.
    std::vector<QString> buttonTitles() const {
        std::vector<QString> titles;
        for (const Role role : {Role::install, Role::notNow, Role::done}) {
            if (auto* button = sheet->button(role)) {
                titles.push_back(button->text());
            }
        }
        return titles;
    }
    ~WebFilterOfferSheetTest() override {
        // The sheet goes before the service because it was built on that service's filter. The
        // model and store belong to the base fixture and outlive both.
        sheet.reset();
        service.reset();
    }

    std::unique_ptr<PreviewFilter> service;
    std::unique_ptr<WebFilterOfferSheet> sheet;
};

TEST_F(WebFilterOfferSheetTest, EachStatusShowsWhatTheOfferSays) {
    for (const Kind kind : {Kind::filterDenied, Kind::failed, Kind::notInApplications,
                            Kind::notInstalled, Kind::installing, Kind::awaitingApproval,
                            Kind::disabledInSettings, Kind::filterOff, Kind::on}) {
        open(kind);
        const WebFilterStatus status = filter().status();
        ASSERT_EQ(status.kind, kind);
        // The expected texts come from the pure offer for the same host and status, so this test
        // checks that the widget carries them over, not how they are worded.
        const OfferRows::Offer offer = OfferRows::of("videos.example.com", status);
        EXPECT_EQ(sheet->headline()->text().toStdString(), offer.headline);
        // isHidden() tells whether the widget itself was hidden, while isVisible() would also
        // depend on its parents being on screen.
        EXPECT_EQ(!sheet->paragraphs()[0]->isHidden(), !offer.paragraphs.empty());
        EXPECT_EQ(!sheet->statusLine()->isHidden(), offer.status.has_value());
        if (offer.status) {
            EXPECT_EQ(sheet->statusLine()->text().toStdString(), offer.status->text);
        }
        std::vector<QString> titles;
        for (const auto& button : offer.buttons) {
            titles.push_back(QString::fromStdString(button.title));
        }
        EXPECT_EQ(buttonTitles(), titles) << status.label();
        // The footnote is shown and hidden through its parent, so the parent is what has to be
        // asked.
        EXPECT_EQ(!sheet->footnote()->parentWidget()->isHidden(), offer.footnote.has_value());
        EXPECT_EQ(sheet->directions()->steps().guidance(), status.guidance());
    }
}

// A browser is named only once its add-on answers, and a site is said to be held only once
// it has a rule; the open sheet follows both.
TEST_F(WebFilterOfferSheetTest, TheHeadlineNamesOnlyWhatIsKnown) {
    SharedState state;
    // A target without any rule, which is why the texts below say "once it has a rule".
    state.config.targets = {testing::site(1, "videos.example.com")};
    make(state);
    open();
    EXPECT_EQ(sheet->headline()->text(), "Held where Kestrova's add-on runs, once it has a rule.");
    EXPECT_TRUE(sheet->paragraphs()[0]->text().startsWith(
        "videos.example.com will be held, once it has a rule, in the browsers"));

    // Neither a browser that was not asked nor one that refused may be named, so the headline
    // stays as it was.
    model->setBrowserAccess({{"chromium", "Chromium", BrowserAccess::Status::notAsked},
                             {"firefox-esr", "Firefox ESR", BrowserAccess::Status::denied}});
    EXPECT_EQ(sheet->headline()->text(), "Held where Kestrova's add-on runs, once it has a rule.");
    model->setBrowserAccess({{"chromium", "Chromium", BrowserAccess::Status::allowed}});
    EXPECT_EQ(sheet->headline()->text(), "Held in Chromium once it has a rule.");

    // The rule is for uuid 1, the target made above. With it the condition drops out of both texts
    // while the sheet stays open.
    model->propose(testing::rule(30), "", testing::uuid(1));
    EXPECT_EQ(sheet->headline()->text(), "Held in Chromium.");
    EXPECT_TRUE(sheet->paragraphs()[0]->text().startsWith("videos.example.com is held in"));
}

TEST_F(WebFilterOfferSheetTest, InstallingFollowsTheStatusUntilTheFilterIsOn) {
    open();
    // Shown: it asks the service what it is now.
    ASSERT_EQ(manager().waiting("properties"), 1u);
    // An empty list of versions means that no service is installed, so the status stays where
    // open() put it.
    manager().answerProperties(Versions{});
    EXPECT_EQ(filter().status().kind, Kind::notInstalled);
    EXPECT_TRUE(sheet->statusLine()->isHidden());

    // Return presses "Install the web filter"; the sheet stays open.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    // waiting() counts requests still unanswered: one key press must have made exactly one
    // activation request.
    EXPECT_EQ(manager().waiting("activate"), 1u);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->statusLine()->text(), "Installing…");
    EXPECT_EQ(buttonTitles(), std::vector<QString>{"Done"});

    manager().askApproval();
    EXPECT_EQ(sheet->statusLine()->text(), "Waiting for your password");
    // While the prompt is open nothing on the sheet starts a second one.
    EXPECT_EQ(sheet->directions()->steps().guidance().steps.size(), 2u);
    EXPECT_TRUE(sheet->directions()->actionButton()->isHidden());
    EXPECT_EQ(buttonTitles(), std::vector<QString>{"Done"});

    // Three answers finish the installation: the activation, the switching on and the
    // configuration read back. The status is checked only after the last of them.
    manager().answerActivate(FilterActivation::completed);
    manager().answerSwitchOn(std::monostate{});
    manager().answerLoad(
        FilterConfiguration{true, true, "/usr/sbin/kestrova-filter", true, FilterRules::empty()});
    EXPECT_EQ(filter().status().kind, Kind::on);
    EXPECT_EQ(sheet->headline()->text(), "The web filter is on.");
    EXPECT_TRUE(sheet->paragraphs()[0]->isHidden());
    EXPECT_EQ(sheet->statusLine()->text(), "On");
    ASSERT_NE(sheet->button(Role::done), nullptr);
    EXPECT_TRUE(sheet->button(Role::done)->isProminent());

    // Reaching "on" does not record the offer; closing the sheet does, as the lines after the
    // click show.
    EXPECT_FALSE(model->hasOfferedWebFilter());
    QTest::mouseClick(sheet->button(Role::done), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(model->hasOfferedWebFilter());
}

TEST_F(WebFilterOfferSheetTest, ClosingRecordsTheOfferExceptOutsideTheInstalledCopy) {
    const struct {
        const char* name;
        Kind kind;
        std::function<void(WebFilterOfferSheet&)> close;
        bool recorded;
    } cases[] = {
        {"Not now", Kind::notInstalled,
         [](WebFilterOfferSheet& s) { s.button(Role::notNow)->click(); }, true},
        {"Escape", Kind::awaitingApproval,
         [](WebFilterOfferSheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }, true},
        {"the chrome's Done", Kind::failed, [](WebFilterOfferSheet& s) { s.doneButton()->click(); },
         true},
        {"outside the installed copy", Kind::notInApplications,
         [](WebFilterOfferSheet& s) { s.button(Role::done)->click(); }, false},
    };
    for (const auto& c : cases) {
        // The cases share one defaults store. Without this, the true recorded by an earlier case
        // would still be there for the last one, which expects false.
        defaults.remove(AppModel::filterOfferedKey);
        make(SharedState{});
        open(c.kind);
        c.close(*sheet);
        // Lets events left queued by the close run before the result is read.
        QApplication::processEvents();
        EXPECT_FALSE(sheet->isVisible()) << c.name;
        EXPECT_EQ(model->hasOfferedWebFilter(), c.recorded) << c.name;
    }
}

TEST_F(WebFilterOfferSheetTest, InstallingFromOutsideTheInstalledCopySaysSoAndStaysOpen) {
    open();
    // Changed after the sheet is open, so the install button is still offered and the place is
    // found wrong only when it is pressed.
    manager().installedPlace = false;
    sheet->button(Role::install)->click();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->statusLine()->text(), "Needs an installed copy");
    EXPECT_TRUE(sheet->footnote()->parentWidget()->isHidden());
    EXPECT_EQ(buttonTitles(), std::vector<QString>{"Done"});
    // The installation stopped before any request reached the manager, so no password prompt can
    // follow.
    EXPECT_EQ(manager().waiting("activate"), 0u);
}

// The request is left unanswered: that it is waiting at the manager is enough to show that the
// click went through the filter.
TEST_F(WebFilterOfferSheetTest, AStepActionGoesToTheFilter) {
    open(Kind::filterOff);
    ASSERT_FALSE(sheet->directions()->actionButton()->isHidden());
    EXPECT_EQ(sheet->directions()->actionButton()->text(), "Turn the filter on");
    sheet->directions()->actionButton()->click();
    EXPECT_EQ(manager().waiting("switchOn"), 1u);
}

}  // namespace webfilteroffersheettest
}  // namespace
}  // namespace kestrova::app
