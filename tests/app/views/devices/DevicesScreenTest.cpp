// The devices screen, its two frames and the link traffic card on the real widgets
// under the offscreen platform: joining under a name, taking a device off, leaving,
// refusals and failed writes to the sync folder, the leads, the help card and the
// answers to waiting additions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/anchor/AnchorPane.h"
#include "app/views/anchor/AnchorPhoneScreen.h"
#include "app/views/devices/DevicesScreen.h"
#include "app/views/devices/DevicesSettingsView.h"
#include "app/views/help/HelpRow.h"
#include "app/views/home/HomeView.h"
#include "app/views/sheetkit/LinkTrafficView.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "ui/LinkChoiceRow.h"
#include "ui/LinkNudge.h"
#include "ui/LinkTrafficCard.h"
#include "ui/LinkedDeviceRow.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {
namespace {
namespace devicesscreentest {

using Layout = DevicesRows::Layout;

// These two texts are written out here instead of being taken from the app, so a change of wording
// shows up as a failing test.
constexpr const char* notStored =
    "The sync folder did not take the change, so nothing changed. Try again.";
constexpr const char* anchorDown =
    "The anchor is down. Scan your tag to release it, and then any device can be taken off "
    "the link.";

class DevicesScreenTest : public testing::ModelTest {
protected:
    // The window goes first, and with it the screen, which refers to the model that the base
    // fixture holds.
    ~DevicesScreenTest() override { window.reset(); }

    // The phone's record is written straight to the store, as if the phone had joined by itself.
    // It can release the anchor, which is what turns the roster's footnote to its "any device"
    // wording. A failed assertion here ends only this helper, not the test that called it.
    void writePhone() {
        const LinkedDevice phone{"PHONE",     "Pocket",    AnchorRecord::Platform::phone,
                                 clock.now(), clock.now(), true};
        ASSERT_TRUE(AnchorCloud::write(*cloudDevice, "kestrova.device.PHONE", phone));
    }
    // Enrols this computer as "studio" without going through a model. The tests call it before
    // they make the model, so that the model finds a link that already stands.
    void linkPhone() {
        ASSERT_TRUE(DeviceLink::enroll(link, "studio", clock.now()));
        writePhone();
    }
    // The screen on show in a window, over the model on `state`.
    DevicesScreen& showScreen(const SharedState& state = SharedState()) {
        // The order matters for tests that count log lines. The model is made and checks the link
        // once, then the log is cleared, so whatever is logged afterwards comes from showing the
        // screen or from what the test does next.
        make(state);
        model->checkLink();
        clearLog();
        window = std::make_unique<QWidget>();
        window->resize(620, 1000);
        // The screen is a child of the window and is deleted with it; the `screen` member only
        // points at it.
        screen = new DevicesScreen(*model, window.get());
        screen->resize(620, 1000);
        window->show();
        // Lets the events of the show run before the caller looks, including the link check that
        // coming on screen starts.
        QApplication::processEvents();
        return *screen;
    }
    // Clicks as a user would, with the mouse, and therefore insists that the button exists and is
    // visible. The events are run afterwards, so callers can test the redrawn screen at once.
    // Buttons and rows may be replaced by that redraw, so the tests ask the screen for them again
    // each time.
    static void press(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Returns null when no button has that title, which `press` then reports as a failure.
    static QAbstractButton* buttonOf(QMessageBox* box, const QString& title) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title) {
                return button;
            }
        }
        return nullptr;
    }
    // Counts the messages that begin with the prefix; one that holds it further along does not
    // count. `showScreen` clears the log before the screen appears, so earlier messages are left
    // out.
    int logged(const std::string& prefix) const {
        int found = 0;
        for (const auto& line : messages()) {
            found += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return found;
    }

    std::unique_ptr<QWidget> window;
    DevicesScreen* screen = nullptr;
};

// Coming on screen runs one link check; off the link the field offers the host's name.
TEST_F(DevicesScreenTest, ShowingChecksTheLinkAndOffersTheHostsName) {
    DevicesScreen& shown = showScreen();
    EXPECT_EQ(logged("link check: "), 1);
    EXPECT_EQ(shown.layout(), Layout::join);
    EXPECT_EQ(shown.nameField()->text(), "desk");
    EXPECT_EQ(shown.nameField()->placeholderText(), "Computer");
    EXPECT_EQ(shown.joinButton()->text(), "Link this computer");
}

TEST_F(DevicesScreenTest, JoiningUnderATypedName) {
    DevicesScreen& shown = showScreen();
    // The field already holds the host's name, "desk", and typing would add to it.
    shown.nameField()->clear();
    QTest::keyClicks(shown.nameField(), "Study");
    QTest::keyClick(shown.nameField(), Qt::Key_Return);
    EXPECT_FALSE(model->isEnrolled()) << "Return only ends the edit";

    press(shown.joinButton());
    EXPECT_TRUE(model->isEnrolled());
    EXPECT_EQ(logged("link: joined as Study"), 1);
    EXPECT_EQ(shown.layout(), Layout::linked);
    EXPECT_EQ(shown.alert(), nullptr);
    ASSERT_EQ(shown.rosterRows().size(), 1u);
    EXPECT_EQ(shown.rosterRows()[0]->name(), "Study");
    EXPECT_EQ(shown.rosterRows()[0]->button()->text(), "Leave");
    // This computer is alone on the link, so no device there can release the anchor and the
    // footnote asks for an iPhone.
    EXPECT_EQ(shown.rosterFootnote().toStdString(), DevicesRows::rosterFootnote(false));
}

// Without the sync folder nothing is enrolled: the alert says why, and the screen offers
// to choose the folder.
TEST_F(DevicesScreenTest, JoiningWithoutTheSyncFolderExplains) {
    // Set before the model is made, so the screen comes up without the folder instead of losing it
    // later.
    cloud.setAvailable(false);
    DevicesScreen& shown = showScreen();
    press(shown.joinButton());
    ASSERT_NE(shown.alert(), nullptr);
    EXPECT_EQ(shown.alert()->windowTitle(), "Devices");
    EXPECT_EQ(shown.alert()->text().toStdString(), DevicesRows::cloudMessage);
    EXPECT_FALSE(model->isEnrolled());
    // The enrolment is looked up in the stored defaults as well as in the model, since a value
    // left there would outlive this model.
    EXPECT_FALSE(DeviceLink::isEnrolled(defaults));
    // The prefix ends in a colon and a space, so the "link check: " lines of the screen coming up
    // do not count; only joining or leaving would.
    EXPECT_EQ(logged("link: "), 0);
}

// The screen offers to choose the sync folder; a folder that cannot be used is refused
// in the alert, one that can brings the link back, and this computer's record moves
// with the link.
TEST_F(DevicesScreenTest, ChoosingTheSyncFolder) {
    bool usable = false;
    std::vector<std::string> moves;
    // Takes the place of the real move to another folder: it notes the path, makes the store
    // available or not, and reports the same answer. `usable` is captured by reference, so setting
    // it later in the test changes what the next pick meets.
    moveCloudFolder = [&](const std::string& folder) {
        moves.push_back(folder);
        cloud.setAvailable(usable);
        return usable;
    };
    cloud.setAvailable(false);
    DevicesScreen& shown = showScreen();
    // Answers at once with a fixed path, so no file dialog opens.
    shown.setFolderPicker(
        [](QWidget*, const FilePicker::Chosen& chosen) { chosen(QStringLiteral("/home/me/Synced")); });
    ASSERT_NE(shown.chooseFolderButton(), nullptr);
    EXPECT_EQ(shown.chooseFolderButton()->text(), "Choose a sync folder\u2026");
    press(shown.chooseFolderButton());
    ASSERT_NE(shown.alert(), nullptr);
    EXPECT_EQ(shown.alert()->text(),
              "Kestrova cannot keep its records in that folder. Choose a folder you can write to.");
    // The first alert is closed before the second attempt, so the null check further down speaks
    // for that attempt alone.
    press(shown.alert()->button(QMessageBox::Ok));

    usable = true;
    press(shown.chooseFolderButton());
    // The same path twice: the refused folder was not remembered as a reason to skip the second
    // attempt.
    EXPECT_EQ(moves, (std::vector<std::string>{"/home/me/Synced", "/home/me/Synced"}));
    EXPECT_EQ(shown.alert(), nullptr);
    EXPECT_TRUE(model->cloudAvailable());
    EXPECT_FALSE(model->isEnrolled()) << "choosing a folder joins nothing";

    // On the link the folder can still be changed, and the link moves with it.
    press(shown.joinButton());
    ASSERT_EQ(shown.layout(), Layout::linked);
    ASSERT_NE(shown.chooseFolderButton(), nullptr);
    shown.setFolderPicker(
        [](QWidget*, const FilePicker::Chosen& chosen) { chosen(QStringLiteral("/home/me/Other")); });
    // This computer's record is taken out of the store first, so the one found after the move can
    // only have been written by the move itself.
    cloudDevice->remove("kestrova.device." + model->deviceID());
    press(shown.chooseFolderButton());
    EXPECT_EQ(moves.back(), "/home/me/Other");
    EXPECT_TRUE(model->isEnrolled());
    ASSERT_TRUE(DeviceLink::roster(*cloudDevice).device(model->deviceID()));
    // The name field was never edited, so joining used the host's name, and the record written
    // after the move still carries it.
    EXPECT_EQ(DeviceLink::roster(*cloudDevice).device(model->deviceID())->name, "desk");
}

// The sync folder refuses the record: the alert says so and nothing joined here.
TEST_F(DevicesScreenTest, AFailedWriteWhileJoiningChangesNothing) {
    DevicesScreen& shown = showScreen();
    // Writes start to fail only once the screen is up, so joining is the step that meets the
    // failure.
    cloud.setFailingWrites(true);
    press(shown.joinButton());
    ASSERT_NE(shown.alert(), nullptr);
    EXPECT_EQ(shown.alert()->text(), notStored);
    EXPECT_EQ(model->lastError(), std::nullopt) << "one alert: no second one from the main window";
    EXPECT_FALSE(model->isEnrolled());
    EXPECT_FALSE(DeviceLink::isEnrolled(defaults));
    EXPECT_EQ(shown.layout(), Layout::join);
}

// Covers the whole path of a removal: the row's button opens a confirmation, its answer goes to
// the model, the model writes to the store, and the roster is drawn again without the device.
TEST_F(DevicesScreenTest, TakingAnotherDeviceOffTheLink) {
    linkPhone();
    DevicesScreen& shown = showScreen();
    ASSERT_EQ(shown.layout(), Layout::linked);
    ASSERT_EQ(shown.rosterRows().size(), 2u);
    EXPECT_EQ(shown.rosterRows()[0]->name(), "studio");
    EXPECT_EQ(shown.rosterRows()[1]->name(), "Pocket");
    EXPECT_EQ(shown.rosterFootnote().toStdString(), DevicesRows::rosterFootnote(true));

    press(shown.rosterRows()[1]->button());
    // The confirmation does not block: `press` has returned while the box is still open, so the
    // test can read it and click its buttons.
    QMessageBox* box = shown.confirmation();
    ASSERT_NE(box, nullptr);
    // The title names the window, the body says the rest: nothing is said twice.
    EXPECT_EQ(box->windowTitle(), "Take Pocket off the link?");
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "a name from another device is not markup";
    EXPECT_EQ(box->text().toStdString(), DevicesRows::removeMessage);
    EXPECT_EQ(box->informativeText(), "");
    press(buttonOf(box, "Take it off the link"));

    // Taking a device off leaves a revocation in the store, from which the other devices can learn
    // of it.
    EXPECT_TRUE(DeviceLink::roster(*cloudDevice).revoked.contains("PHONE"));
    // The model lists only the other devices, so its list is empty while the roster still has a
    // row for this computer.
    EXPECT_TRUE(model->devices().empty());
    ASSERT_EQ(shown.rosterRows().size(), 1u);
    EXPECT_EQ(shown.alert(), nullptr) << "a removal that went through shows nothing";
}

TEST_F(DevicesScreenTest, CancellingAConfirmationChangesNothing) {
    linkPhone();
    DevicesScreen& shown = showScreen();
    press(shown.rosterRows()[1]->button());
    ASSERT_NE(shown.confirmation(), nullptr);
    press(shown.confirmation()->button(QMessageBox::Cancel));
    // A closed box is no longer reported, so null here means that the question is gone from the
    // screen.
    EXPECT_EQ(shown.confirmation(), nullptr);
    EXPECT_FALSE(DeviceLink::roster(*cloudDevice).revoked.contains("PHONE"));
    EXPECT_EQ(model->devices().size(), 1u);
}

// Leaving returns the join layout, its field holding the name the computer was on
// the link under.
TEST_F(DevicesScreenTest, LeavingTheLink) {
    linkPhone();
    DevicesScreen& shown = showScreen();
    EXPECT_EQ(shown.nameField()->text(), "studio");
    press(shown.rosterRows()[0]->button());
    QMessageBox* box = shown.confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Take this computer off the link?");
    EXPECT_EQ(box->text().toStdString(), DevicesRows::leaveMessage);
    press(buttonOf(box, "Leave the link"));

    EXPECT_FALSE(model->isEnrolled());
    EXPECT_FALSE(DeviceLink::isEnrolled(defaults));
    EXPECT_EQ(shown.layout(), Layout::join);
    EXPECT_EQ(shown.alert(), nullptr);
    // A computer off the link would normally start from its host's name, "desk". The field keeps
    // "studio" instead, so joining again takes the same name without typing.
    EXPECT_EQ(shown.nameField()->text(), "studio");
}

// A refusal (the Anchor holds, or the sync folder does not take the change) shows in
// the alert and leaves the link, the roster and the enrolment as they were.
TEST_F(DevicesScreenTest, RefusedRemovalsAndLeavingShowWhyAndChangeNothing) {
    // `row` picks the button to press: 0 is this computer, whose button leaves the link, and 1 is
    // the phone, whose button removes it. Each cause of refusal is tried with both.
    const struct {
        const char* name;
        bool anchored;
        bool failing;
        const char* message;
        std::size_t row;
        const char* button;
    } cases[] = {
        {"anchor down, remove", true, false, anchorDown, 1, "Take it off the link"},
        {"anchor down, leave", true, false, anchorDown, 0, "Leave the link"},
        {"write refused, remove", false, true, notStored, 1, "Take it off the link"},
        {"write refused, leave", false, true, notStored, 0, "Leave the link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen of the previous case refers to the model of that case, so it has to go before
        // `showScreen` makes the next one.
        window.reset();
        // The last cases leave the store refusing writes. It has to accept them again before the
        // clean-up and `linkPhone`, which both change it.
        cloud.setFailingWrites(false);
        // `allKeys` returns its own list, so removing keys from the store does not disturb the
        // loop.
        for (const auto& key : cloudDevice->allKeys()) {
            cloudDevice->remove(key);
        }
        linkPhone();
        SharedState state;
        state.config.anchor.isAnchored = c.anchored;
        DevicesScreen& shown = showScreen(state);
        // The link was set up with writes working; only the removal or the leaving is to fail.
        cloud.setFailingWrites(c.failing);
        press(shown.rosterRows()[c.row]->button());
        ASSERT_NE(shown.confirmation(), nullptr);
        press(buttonOf(shown.confirmation(), c.button));

        ASSERT_NE(shown.alert(), nullptr);
        EXPECT_EQ(shown.alert()->windowTitle(), "Devices");
        EXPECT_EQ(shown.alert()->text(), c.message);
        // After each refusal the model, the stored defaults, the store's roster and the rows on
        // screen must all still agree that both devices are on the link.
        EXPECT_TRUE(model->isEnrolled());
        EXPECT_TRUE(DeviceLink::isEnrolled(defaults));
        EXPECT_FALSE(DeviceLink::roster(*cloudDevice).revoked.contains("PHONE"));
        EXPECT_EQ(shown.rosterRows().size(), 2u);
        press(shown.alert()->button(QMessageBox::Ok));
        EXPECT_EQ(shown.alert(), nullptr);
    }
}

TEST_F(DevicesScreenTest, APickedChoiceGoesToTheModel) {
    linkPhone();
    DevicesScreen& shown = showScreen();
    ASSERT_EQ(shown.choiceRows().size(), 3u);
    press(shown.choiceRows()[1]->segments()[2]);  // send what I add: never
    // Only the second preference differs from a fresh configuration; the choices of the other two
    // rows are written back as they were.
    EXPECT_EQ(model->state().config.link,
              (LinkPreferences{LinkChoice::always, LinkChoice::never, LinkChoice::ask}));
    EXPECT_EQ(shown.choiceRows()[1]->selection(), LinkChoice::never);
    EXPECT_EQ(shown.choiceRows()[0]->selection(), LinkChoice::always);
}

// Counts what is read from the cloud store and passes everything on.
class CountingCloud final : public CloudKeyValueStore {
public:
    explicit CountingCloud(std::unique_ptr<CloudKeyValueStore> inner) : inner_(std::move(inner)) {}
    std::optional<CloudValue> value(std::string_view key) const override {
        // Looking up a value and listing the keys count as reads. Writes, synchronizing, asking
        // for availability and taking changes do not, so a redraw may still ask whether anything
        // has changed.
        ++reads;
        return inner_->value(key);
    }
    bool set(std::string_view key, const CloudValue& value) override {
        return inner_->set(key, value);
    }
    bool remove(std::string_view key) override { return inner_->remove(key); }
    std::vector<std::string> allKeys() const override {
        ++reads;
        return inner_->allKeys();
    }
    bool synchronize() override { return inner_->synchronize(); }
    bool isAvailable() const override { return inner_->isAvailable(); }
    std::vector<CloudChange> takeChanges() override { return inner_->takeChanges(); }

    // Mutable because the two methods that count are const in the interface.
    mutable int reads = 0;

private:
    std::unique_ptr<CloudKeyValueStore> inner_;
};

// The screen redraws every second from the roster the model keeps; the cloud store is
// read again only when it reports a change.
TEST_F(DevicesScreenTest, RedrawsNeverReadTheCloudStore) {
    linkPhone();
    // The wrapper is put in place before `showScreen` makes the model, so the model's reads pass
    // through the counter. The fixture owns the wrapper from here on, and `counted` is a plain
    // reference to it.
    auto counting = std::make_unique<CountingCloud>(std::move(cloudDevice));
    CountingCloud& counted = *counting;
    cloudDevice = std::move(counting);
    DevicesScreen& shown = showScreen();
    // Showing the screen has to read the roster, so the count starts after that.
    counted.reads = 0;
    for (int second = 0; second < 5; ++second) {
        clock.advance(1);
        model->tick();
        model->takeCloudChanges();  // as the running model does each second
        QApplication::processEvents();
    }
    EXPECT_EQ(counted.reads, 0);
    // The clock has moved on by five seconds since the phone's record was written, which still
    // reads as "just now".
    EXPECT_EQ(shown.rosterRows()[1]->detail(), "iPhone \u00b7 holds a key \u00b7 heard from just now");

    // A second handle on the same cloud plays another device. Its removal does not pass through
    // the counter and reaches the model as a reported change, which is what must set off a new
    // read.
    const auto phone = cloud.device();
    ASSERT_TRUE(AnchorCloud::remove(*phone, "kestrova.device.PHONE"));
    model->takeCloudChanges();
    QApplication::processEvents();
    // Only that some reading took place is required; how many reads a new roster takes is left
    // open.
    EXPECT_GT(counted.reads, 0);
    EXPECT_EQ(shown.rosterRows().size(), 1u);
}

// Joining and leaving switch both leads at once; without the sync folder both say so.
TEST_F(DevicesScreenTest, TheLeadsFollowTheLink) {
    make(SharedState());
    window = std::make_unique<QWidget>();
    // Both frames sit in one window over one model, so a change made in either has to reach the
    // other without being asked for.
    auto* phone = new AnchorPhoneScreen(*model, [] {}, [] {}, window.get());
    int backs = 0;
    auto* settings = new DevicesSettingsView(*model, [&] { ++backs; }, window.get());
    window->show();
    QApplication::processEvents();
    // Reads both leads anew at every call, so each comparison sees the frames as they are at that
    // moment.
    const auto leads = [&] {
        return std::pair{phone->lead().toStdString(), settings->lead().toStdString()};
    };
    EXPECT_EQ(leads(), std::pair(DevicesRows::phoneLead(true, false),
                                 DevicesRows::settingsLead(true, false)));
    press(phone->devices()->joinButton());
    EXPECT_EQ(leads(), std::pair(DevicesRows::phoneLead(true, true),
                                 DevicesRows::settingsLead(true, true)));
    EXPECT_EQ(settings->devices()->layout(), Layout::linked) << "one model, both screens";
    press(phone->devices()->rosterRows()[0]->button());
    press(buttonOf(phone->devices()->confirmation(), "Leave the link"));
    EXPECT_EQ(leads(), std::pair(DevicesRows::phoneLead(true, false),
                                 DevicesRows::settingsLead(true, false)));

    cloud.setAvailable(false);
    // Has the model look at the link again now that the folder is gone; the leads are drawn from
    // what the model knows.
    model->checkLink();
    const std::string cloudText(DevicesRows::cloudMessage);
    EXPECT_EQ(leads(), std::pair(cloudText, cloudText));

    press(settings->backButton());
    EXPECT_EQ(backs, 1);
}

// The help card asks for the devices topic once and leaves the pane where it is.
TEST_F(DevicesScreenTest, ThePhoneScreensHelpCard) {
    make(SharedState());
    window = std::make_unique<QWidget>();
    int asked = 0;
    auto* pane = new AnchorPane(*model, [](AddChoice) {}, [&] { ++asked; }, window.get());
    pane->resize(760, 660);
    window->show();
    pane->open(AnchorPaneRows::Screen::phone);
    QApplication::processEvents();
    // The cast gives null for any other kind of screen, so the assertion below also proves that
    // the pane opened the right one.
    auto* phone = qobject_cast<AnchorPhoneScreen*>(pane->subScreen());
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->title(), "Devices");
    press(phone->helpRow());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pane->screen(), AnchorPaneRows::Screen::phone);
}

// Builds on the screen fixture for its phone, window and click helpers, but shows a traffic card.
// The inherited `screen` stays null here.
class LinkTrafficViewTest : public DevicesScreenTest {
protected:
    // The number goes into the last byte. Arrivals and outgoing additions share these identifiers,
    // so a test gives each addition its own number, whichever way it travels.
    static Uuid id(int n) {
        Uuid::Bytes bytes{};
        bytes[0] = 0x7A;
        bytes[15] = std::uint8_t(n);
        return Uuid(bytes);
    }
    // An arrival is a site, with its host both in the addition and in the landing, which is what
    // lets taking it add a target here.
    SharedAdditions::Landing arrival(int n, Half half, std::string origin) {
        SharedAdditions::Landing made;
        made.addition.id = id(n);
        made.addition.sequence = n;
        made.addition.title = "site" + std::to_string(n) + ".example";
        made.addition.hosts = {made.addition.title};
        made.addition.half = half;
        made.addition.origin = std::move(origin);
        made.addition.platform = AnchorRecord::Platform::phone;
        made.hosts = made.addition.hosts;
        return made;
    }
    // An outgoing addition is an app and carries this computer's identifier as its origin. It
    // reads that from the model, so the model has to be made first.
    SharedAddition mine(int n, Half half) {
        SharedAddition made;
        made.id = id(n);
        made.sequence = n;
        made.title = "App " + std::to_string(n);
        made.isApp = true;
        made.bundleIDs = {"app" + std::to_string(n)};
        made.half = half;
        made.origin = model->deviceID();
        return made;
    }
    // The phone is linked before the model is made and the link checked after, so the model knows
    // the sender's name by the time the card is drawn. The card is that of the anchor half.
    LinkTrafficView& showTraffic() {
        linkPhone();
        make(SharedState());
        model->checkLink();
        window = std::make_unique<QWidget>();
        traffic = new LinkTrafficView(*model, Half::anchor, window.get());
        traffic->resize(620, 400);
        window->show();
        QApplication::processEvents();
        return *traffic;
    }
    std::vector<QString> sentences() const {
        std::vector<QString> found;
        for (LinkNudge* nudge : traffic->card()->nudges()) {
            found.push_back(nudge->text());
        }
        return found;
    }
    LinkTrafficView* traffic = nullptr;
};

// Arrivals first, named after their sender while it is on the link; this half only.
TEST_F(LinkTrafficViewTest, TheCardShowsThisHalfsAdditionsAndNamesTheirSenders) {
    LinkTrafficView& shown = showTraffic();
    EXPECT_TRUE(shown.card()->nudges().empty());
    EXPECT_FALSE(shown.card()->isVisible());
    // Only "PHONE" is on the roster. "GONE" has no record there, so its arrival is named "Another
    // device".
    const auto fromPhone = arrival(1, Half::anchor, "PHONE");
    const auto fromGone = arrival(2, Half::anchor, "GONE");
    // The addition of the other half stands between the two that belong here, so the card has to
    // leave it out and still keep the order of the rest.
    model->setArrivals({fromPhone, arrival(3, Half::rules, "PHONE"), fromGone});
    model->setOutgoing({mine(4, Half::rules), mine(5, Half::anchor)});
    QApplication::processEvents();
    // The sender's name opens an arrival's sentence and so has a capital, "Your Pocket"; inside an
    // offer it is "your Pocket". The sentences are made by the same functions the app has, so this
    // tests their choice and order, not their wording.
    const std::vector<QString> expected{
        QString::fromStdString(fromPhone.summary("Your Pocket")),
        QString::fromStdString(fromGone.summary("Another device")),
        QString::fromStdString(LinkTraffic::offer(mine(5, Half::anchor), "your Pocket"))};
    EXPECT_EQ(sentences(), expected);
    EXPECT_TRUE(shown.card()->isVisible());
}

// The Anchor pane's main view begins with the card, under the set-up guide as under the
// set-up pane.
TEST_F(LinkTrafficViewTest, TheAnchorPaneBeginsWithTheCard) {
    linkPhone();
    // Waiting in the phone's ring, where the pane's own link checks find it.
    auto waiting = arrival(1, Half::anchor, "PHONE");
    waiting.addition.addedAt = clock.now();
    // Written before the model is made, under the phone's own key, so that the link check finds it
    // as it would find a real one. The other tests here hand their arrivals to the model directly.
    ASSERT_TRUE(AnchorCloud::write(*cloudDevice, "kestrova.adds.PHONE",
                                   SharedAdditionRing{{waiting.addition}}));
    SharedState state;
    state.config.anchor.scope = AnchorProfile::Scope::everythingExcept;
    make(state);
    model->checkLink();
    ASSERT_EQ(model->arrivals().size(), 1u);
    // The unfinished guide has to come first: both rounds share one model, and finishing the guide
    // changes it for good.
    for (const bool finished : {false, true}) {
        if (finished) {
            model->finishGuide(Half::anchor);
        }
        window = std::make_unique<QWidget>();
        auto* pane = new AnchorPane(*model, [](AddChoice) {}, [] {}, window.get());
        pane->resize(760, 660);
        window->show();
        QApplication::processEvents();
        ASSERT_EQ(pane->body(),
                  finished ? AnchorPaneRows::Body::setUp : AnchorPaneRows::Body::guide);
        // The pane may hold more than one of these cards, so the visible ones are counted. Exactly
        // one means that the card is neither lost nor shown twice when the body changes.
        int shown = 0;
        for (auto* view : pane->findChildren<LinkTrafficView*>()) {
            if (view->isVisible()) {
                ++shown;
                EXPECT_EQ(view->card()->nudges().size(), 1u);
            }
        }
        EXPECT_EQ(shown, 1) << finished;
    }
}

// The home's sidebar shows the card of the half in view, over that half's list.
TEST_F(LinkTrafficViewTest, TheSidebarShowsTheCardOfTheHalfInView) {
    linkPhone();
    make(SharedState());
    model->checkLink();
    // One addition for the rules and two for the anchor, so the number of nudges alone tells which
    // half a card is showing.
    model->setOutgoing({mine(4, Half::rules), mine(5, Half::anchor), mine(6, Half::anchor)});
    window = std::make_unique<QWidget>();
    auto* home = new HomeView(*model, Half::rules, window.get());
    home->resize(1100, 720);
    window->show();
    QApplication::processEvents();
    // The rules half comes round a second time to show that switching back restores its card and
    // hides the other.
    for (const Half half : {Half::rules, Half::anchor, Half::rules}) {
        home->showHalf(half);
        QApplication::processEvents();
        const Half other = half == Half::rules ? Half::anchor : Half::rules;
        EXPECT_TRUE(home->traffic(half)->isVisible());
        EXPECT_FALSE(home->traffic(other)->isVisible());
        EXPECT_EQ(home->traffic(half)->card()->nudges().size(), half == Half::rules ? 1u : 2u);
    }
}

// Taking an arrival lands it through the model and shows its sentence; declining it or
// either answer to an outgoing addition shows nothing. Each nudge goes with its answer.
TEST_F(LinkTrafficViewTest, EachAnswerGoesToTheModel) {
    LinkTrafficView& shown = showTraffic();
    const auto taken = arrival(1, Half::anchor, "PHONE");
    model->setArrivals({taken, arrival(2, Half::anchor, "PHONE")});
    model->setOutgoing({mine(3, Half::anchor), mine(4, Half::anchor)});
    QApplication::processEvents();
    // Two arrivals, then two outgoing additions. Each answer removes its nudge and moves the rest
    // up, so the test keeps answering at index 0, and the order of the presses decides which
    // addition each one meets.
    ASSERT_EQ(shown.card()->nudges().size(), 4u);

    press(shown.card()->nudges()[0]->primaryButton());
    ASSERT_NE(shown.alert(), nullptr);
    EXPECT_EQ(shown.alert()->windowTitle(), "Devices");
    EXPECT_EQ(shown.alert()->text(), "site1.example is in Kestrova now.");
    EXPECT_EQ(model->state().config.targets.size(), 1u);
    press(shown.alert()->button(QMessageBox::Ok));
    EXPECT_EQ(shown.alert(), nullptr);

    // Arrival 2 is now first. Declining it stores its identifier in the defaults, besides taking
    // it out of the model's list.
    press(shown.card()->nudges()[0]->dismissButton());
    EXPECT_TRUE(model->arrivals().empty());
    EXPECT_TRUE(DeviceLink::declined(defaults).contains(id(2).text()));
    // With the arrivals gone, the front nudge is outgoing addition 3, which is dismissed; then
    // addition 4 moves up and is accepted. Both leave the model's list, and neither raises an
    // alert.
    press(shown.card()->nudges()[0]->dismissButton());
    press(shown.card()->nudges()[0]->primaryButton());
    EXPECT_TRUE(model->outgoing().empty());
    EXPECT_EQ(shown.alert(), nullptr);
    EXPECT_TRUE(shown.card()->nudges().empty());
}

}  // namespace devicesscreentest
}  // namespace
}  // namespace kestrova::app
