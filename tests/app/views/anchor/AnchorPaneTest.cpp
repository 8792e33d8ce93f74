// The Anchor pane on the model under the offscreen platform: the drop and its
// refusals, the guide's actions, the settings rows and the schedule, edited through
// the schedule screen and its sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/AnchorPane.h"
#include "app/views/anchor/AnchorScheduleScreen.h"
#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "app/views/anchor/AnchorScheduleSheet.h"
#include "app/views/anchor/AnchorScreen.h"
#include "app/views/anchor/ScheduleDraftRow.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/help/HelpRow.h"
#include "app/views/help/HelpText.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "ui/AnchorGlyph.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "core/policy/DropRefusal.h"
#include "ui/AddChoicePopover.h"
#include "ui/CardAction.h"
#include "ui/CautionBanner.h"
#include "ui/EmberGlass.h"
#include "ui/ProminentButton.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {
namespace {
namespace anchorpanetest {

using Refusal = Policy::DropRefusal;
using Screen = AnchorPaneRows::Screen;

// Fixture for the pane's tests. It builds a model over a chosen state, puts a real pane inside a
// shown window and drives it with synthetic clicks and keys. The callbacks given to the pane write
// into the fields at the bottom, so a test can read back what the pane asked of its host.
class AnchorPaneTest : public testing::ModelTest {
protected:
    // The window is passed to the pane as its parent, and a Qt parent deletes its children. If the
    // window went first, the pane would die with it and the unique_ptr would then delete it a
    // second time.
    ~AnchorPaneTest() override {
        pane.reset();
        window.reset();
    }

    // This computer on the link beside a phone that can (or no longer can) release it.
    void writePhone(bool canRelease) {
        // Both times are the test clock's present, so a record differs from an earlier one only in
        // whether the phone can release.
        const LinkedDevice phone{"PHONE",     "phone",     AnchorRecord::Platform::phone,
                                 clock.now(), clock.now(), canRelease};
        // The key is fixed, so a second call replaces the first record. That is how a linked phone
        // later loses the ability to release. A failed ASSERT leaves only this helper, and the
        // calling test runs on.
        ASSERT_TRUE(AnchorCloud::write(*cloudDevice, "kestrova.device.PHONE", phone));
    }
    // Two steps make a usable link: this computer enrolls itself as "desk", then a phone record
    // that can release is put beside it. Without the second step the device has no phone to lift
    // the Anchor.
    void linkPhone() {
        ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
        writePhone(true);
    }
    // The same two apps appear as targets and in the Anchor's own list. The tests rely on that
    // list having two entries, as in "2 items · ready", and on a drop being possible from this
    // state once a phone is linked.
    static SharedState holdingTwo() {
        SharedState state;
        state.config.targets = {testing::app(1), testing::app(2)};
        state.config.anchor.kinds = {TargetKind::macApp("app1"), TargetKind::macApp("app2")};
        return state;
    }
    // The model over `state`, linked and with its guide finished unless told otherwise,
    // and the pane on screen inside a window.
    void show(const SharedState& state, bool linked = true, bool finished = true) {
        // The link records are written before the model is made and checked, so the pane can open
        // in its linked state. Tests that pass false link later, or not at all, and start without
        // a key.
        if (linked) {
            linkPhone();
        }
        make(state);
        if (finished) {
            model->finishGuide(Half::anchor);
        }
        // The link is checked before the pane is constructed, so its first drawing already
        // reflects the result and no test has to wait for a refresh.
        model->checkLink();
        window = std::make_unique<QWidget>();
        window->resize(760, 660);
        // Neither callback opens anything here. A choice is only recorded in `chosen`, so picking
        // a website in a test adds no website to the model.
        pane = std::make_unique<AnchorPane>(
            *model, [this](AddChoice choice) { chosen.push_back(choice); },
            [this] { ++devicesHelp; }, window.get());
        pane->resize(760, 660);
        // A child widget reports itself visible only when its ancestors are shown too, so without
        // this line every isVisible() check below would fail.
        window->show();
        QApplication::processEvents();
    }
    // Clicks as a user could: a missing, hidden or disabled button fails the test instead of being
    // clicked to no effect. Tests read an alert after this returns, so alerts have to open without
    // blocking; a nested exec() would hang the click.
    static void press(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Gives null both when no sub-screen is open and when the open one is of another type, so
    // callers check it before use where that matters.
    AnchorScheduleScreen* scheduleScreen() const {
        return qobject_cast<AnchorScheduleScreen*>(pane->subScreen());
    }
    // Opens the schedule screen and, from it, the sheet.
    AnchorScheduleSheet* openSheet() {
        // The row is pressed only if the schedule screen is not already open. A test can therefore
        // close the sheet, stay on the screen and call this again for a fresh sheet.
        if (pane->screen() != Screen::schedule) {
            press(pane->settingsRow(Screen::schedule));
        }
        AnchorScheduleScreen* screen = scheduleScreen();
        // ASSERT macros return void and cannot be used in a function with a result, so this pairs
        // an EXPECT with an early null return. Callers assert on the pointer they get.
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr) {
            return nullptr;
        }
        press(screen->editButton());
        EXPECT_NE(screen->sheet(), nullptr);
        // What the screen calls its sheet is the outer frame; the drop rows and the save button
        // belong to the content inside it.
        return screen->sheet() ? qobject_cast<AnchorScheduleSheet*>(screen->sheet()->content())
                               : nullptr;
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<AnchorPane> pane;
    std::vector<AddChoice> chosen;
    int devicesHelp = 0;
};

// One way a drop can become impossible between drawing and click, with the refusal expected for
// it. The name also becomes part of the test's name.
struct RefusedDrop {
    const char* name;
    // What changes after the pane last drew, as another process or the network would.
    void (*meanwhile)(AnchorPaneTest&, SharedStore&, MemoryCloud&);
    Refusal refusal;
};

class AnchorPaneRefusalTest : public AnchorPaneTest,
                              public ::testing::WithParamInterface<RefusedDrop> {
public:
    // writePhone is protected in the base fixture, so the lambdas in the parameter list, which
    // stand outside the class, need this public way in.
    void phoneGone() { writePhone(false); }
};

TEST_P(AnchorPaneRefusalTest, TheRefusalShowsInTheAnchorAlertAndNothingChanges) {
    show(holdingTwo());
    ASSERT_EQ(pane->body(), AnchorPaneRows::Body::setUp);
    ASSERT_TRUE(pane->dropButton()->isVisible());
    // The change goes past the model, straight to the store or the cloud, and nothing refreshes
    // the pane. The drop button is still offered, so the refusal has to come from a check made at
    // the press.
    GetParam().meanwhile(*this, store, cloud);
    // The snapshot is taken after the outside change, so the later comparison covers only what the
    // press did. Comparing the raw stored data catches a write to any part of the state.
    const auto before = defaults.data(SharedStore::stateKey);

    press(pane->dropButton());

    ASSERT_NE(pane->alert(), nullptr);
    EXPECT_EQ(pane->alert()->windowTitle(), "Anchor");
    EXPECT_EQ(pane->alert()->text().toStdString(), GetParam().refusal.message());
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    // A refused drop must not reach enforcement either, so the reason "anchor" has to be absent
    // from the enforcer's log.
    EXPECT_FALSE(std::count(enforcer.reasons.begin(), enforcer.reasons.end(), "anchor"));

    QTest::mouseClick(pane->alert()->button(QMessageBox::Ok), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pane->alert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EachRefusal, AnchorPaneRefusalTest,
    ::testing::Values(
        RefusedDrop{"list emptied elsewhere",
                    [](AnchorPaneTest&, SharedStore& shared, MemoryCloud&) {
                        SharedState state = shared.load();
                        state.config.anchor.kinds.clear();
                        shared.save(state);
                    },
                    Refusal::nothingChosen},
        RefusedDrop{"sync folder gone",
                    [](AnchorPaneTest&, SharedStore&, MemoryCloud& account) {
                        account.setAvailable(false);
                    },
                    Refusal::noCloud},
        RefusedDrop{"phone can no longer release",
                    [](AnchorPaneTest& test, SharedStore&, MemoryCloud&) {
                        // The downcast holds because these parameters run only under TEST_P with
                        // AnchorPaneRefusalTest. Using them with another fixture would make it
                        // undefined behaviour.
                        static_cast<AnchorPaneRefusalTest&>(test).phoneGone();
                    },
                    Refusal::noLinkedPhone},
        RefusedDrop{"dropped elsewhere",
                    [](AnchorPaneTest&, SharedStore& shared, MemoryCloud&) {
                        SharedState state = shared.load();
                        state.config.anchor.isAnchored = true;
                        shared.save(state);
                    },
                    Refusal::alreadyAnchored}),
    [](const ::testing::TestParamInfo<RefusedDrop>& param) {
        // Test names may not contain spaces, so "list emptied elsewhere" becomes
        // "list_emptied_elsewhere". Two entries with the same name would clash.
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(AnchorPaneTest, ADropTurnsTheCardToAnchoredWithoutAnAlert) {
    show(holdingTwo());
    EXPECT_EQ(pane->eyebrowText(), "Free");
    EXPECT_EQ(pane->stateLineText(), "2 items · ready");
    EXPECT_FALSE(pane->glyph()->isAnchored());

    press(pane->dropButton());

    EXPECT_EQ(pane->alert(), nullptr);
    EXPECT_TRUE(stored().config.anchor.isAnchored);
    EXPECT_EQ(pane->eyebrowText(), "Anchored");
    // The character before AM is a narrow no-break space, U+202F. An ordinary space would look the
    // same in the source but fail the comparison.
    EXPECT_EQ(pane->stateLineText(), "2 items since 10:00\u202FAM");
    EXPECT_TRUE(pane->glyph()->isAnchored());
    EXPECT_FALSE(pane->dropButton()->isVisible());
    EXPECT_TRUE(pane->footnoteText().startsWith("Scan the paired tag"));

    // A day later the line names the day it went down.
    clock.advance(24 * hour);
    // The clock is advanced by exactly 24 hours, so the time of day stays 10:00 and only the day
    // wording changes. The tick lets the model notice the new time.
    model->tick();
    QApplication::processEvents();
    EXPECT_EQ(pane->stateLineText(), "2 items since yesterday at 10:00\u202FAM");
}

TEST_F(AnchorPaneTest, TheGuideLeadsANewUserStepByStep) {
    cloud.setAvailable(false);
    // An empty state, no link and an unfinished guide: this is the one combination here that makes
    // the pane open on its guide with nothing done.
    show(SharedState{}, false, false);
    ASSERT_EQ(pane->body(), AnchorPaneRows::Body::guide);
    EXPECT_TRUE(pane->caution()->isVisible());
    EXPECT_TRUE(pane->caution()->text().startsWith("Kestrova cannot reach the sync folder"));
    EXPECT_TRUE(pane->checkAgainButton()->isVisible());
    EXPECT_TRUE(pane->linkDetail()->isVisible());
    EXPECT_FALSE(pane->chooseAppsButton()->isVisible());

    // Check again finds the folder and the phone.
    cloud.setAvailable(true);
    linkPhone();
    press(pane->checkAgainButton());
    EXPECT_TRUE(model->hasKey());
    EXPECT_FALSE(pane->caution()->isVisible());
    ASSERT_TRUE(pane->chooseAppsButton()->isVisible());

    // Choose apps asks what to add and hands the choice to the home.
    press(pane->chooseAppsButton());
    ASSERT_NE(pane->addChoice(), nullptr);
    QTest::mouseClick(pane->addChoice()->row(AddChoice::website), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(chosen, std::vector<AddChoice>{AddChoice::website});
    // After a choice the popover may be gone or merely hidden. Both count as closed, and the null
    // test has to come first.
    EXPECT_FALSE(pane->addChoice() && pane->addChoice()->isVisible());

    // Something chosen: the last step's drop finishes the guide.
    model->setAnchorScope(AnchorProfile::Scope::everythingExcept);
    QApplication::processEvents();
    // Nothing was added to the list, because the website choice was only recorded. The "everything
    // except" scope is by itself enough for this drop, even with an empty list.
    press(pane->guideDropButton());
    EXPECT_EQ(pane->body(), AnchorPaneRows::Body::setUp);
    EXPECT_EQ(pane->eyebrowText(), "Anchored");
}

TEST_F(AnchorPaneTest, SettingsRowsOpenTheirScreensAndBackReturns) {
    show(holdingTwo());
    EXPECT_EQ(pane->settingsRow(Screen::schedule)->row().detail, "No drop times");
    EXPECT_EQ(pane->settingsRow(Screen::scope)->row().detail, "Chosen apps");
    // On the link, but nothing shared yet.
    EXPECT_EQ(pane->settingsRow(Screen::phone)->row().dot, AnchorPaneRows::Tint::amber);

    for (Screen screen : {Screen::schedule, Screen::scope, Screen::phone}) {
        press(pane->settingsRow(screen));
        EXPECT_EQ(pane->screen(), screen);
        EXPECT_EQ(pane->body(), AnchorPaneRows::Body::subScreen);
        // Some sub-screens may contain the common frame and others may be the frame. findChild
        // looks only at descendants and does not return the object it starts from, hence the cast
        // that follows.
        auto* frame = pane->subScreen()->findChild<AnchorScreen*>();
        if (frame == nullptr) {
            frame = qobject_cast<AnchorScreen*>(pane->subScreen());
        }
        ASSERT_NE(frame, nullptr);
        press(frame->backButton());
        EXPECT_EQ(pane->screen(), std::nullopt);
        EXPECT_EQ(pane->body(), AnchorPaneRows::Body::setUp);
    }
}

TEST_F(AnchorPaneTest, AddingADropTimeAppliesAtOnceAndListsIt) {
    show(holdingTwo());
    AnchorScheduleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->emptyLine()->isVisible());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    press(sheet->addButton());
    ASSERT_EQ(sheet->rows().size(), 1u);
    ScheduleDraftRow* row = sheet->rows().front();
    // A new row starts at 22:00 on weekdays and lifts by the tag. The saved value is in minutes
    // from midnight: 22 * 60 = 1320.
    EXPECT_EQ(row->dropField()->time(), QTime(22, 0));
    EXPECT_EQ(row->days()->summary(), "Weekdays");
    EXPECT_TRUE(row->withTheTag()->isVisible());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->notes()->text(), "Saving applies at once.");

    // Return takes the default button.
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    QApplication::processEvents();

    const auto saved = stored().config.anchor.schedules;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().minuteOfDay, 1320);
    EXPECT_EQ(saved.front().days, Weekdays::workdays);
    // Adding a drop only tightens the rules, so it is stored without a wait and the sheet closes
    // by itself. A change that has to wait shows an alert first, and the sheet stays until that is
    // confirmed.
    EXPECT_EQ(scheduleScreen()->sheet(), nullptr) << "closed without an alert";
    ASSERT_EQ(scheduleScreen()->shownRows().size(), 1u);
    EXPECT_EQ(scheduleScreen()->shownRows().front().dropLine, "10:00\u202FPM · Weekdays");
    EXPECT_EQ(scheduleScreen()->editButton()->text(), "Change the schedule");
    // The test clock stands at 10:00 in the morning, so the 22:00 drop is still ahead and the lead
    // says "today".
    EXPECT_EQ(scheduleScreen()->frame()->lead().toStdString(),
              "Next drop today at 10:00\u202FPM. Adding a time applies at once. Removing or "
              "shortening one waits out the delay, and can be cancelled from Pending until then.");
}

TEST_F(AnchorPaneTest, EditingWithTheKeyboardAndTheSwitchIsALooseningThatWaits) {
    SharedState state = holdingTwo();
    // A fixed identifier lets the test prove later that editing keeps the same schedule rather
    // than replacing it with a new one.
    state.config.anchor.schedules = {
        AnchorSchedule{testing::uuid(40), 1320, Weekdays::workdays, std::nullopt}};
    show(state);
    AnchorScheduleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->rows().size(), 1u);
    ScheduleDraftRow* row = sheet->rows().front();

    // The lift switch on shows 07:00; the arrow key moves the drop an hour later.
    press(row->liftSwitch());
    EXPECT_EQ(row->liftField()->time(), QTime(7, 0));
    EXPECT_TRUE(row->liftField()->isVisible());
    // The key has to land in the time field. Up steps the hour, taking 22:00 to 23:00, or 1320 to
    // 1380.
    row->dropField()->setFocus();
    QTest::keyClick(row->dropField(), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(sheet->drafts().drafts().front().minuteOfDay, 1380);
    // The lift shown by the switch is really stored in the draft, not just displayed: 7 * 60 =
    // 420.
    EXPECT_EQ(sheet->drafts().drafts().front().liftMinuteOfDay, 420);
    EXPECT_EQ(sheet->drafts().drafts().front().id, testing::uuid(40));
    // A later drop and a lift without the tag both shorten the time the Anchor holds, so the edit
    // counts as giving time back.
    EXPECT_TRUE(sheet->notes()->text().startsWith("This gives time back"));

    press(sheet->saveButton());
    ASSERT_NE(sheet->alert(), nullptr);
    EXPECT_EQ(sheet->alert()->windowTitle(), "Schedule");
    EXPECT_TRUE(sheet->alert()->text().startsWith("This loosens your rules, so it takes effect "));
    EXPECT_EQ(stored().config.anchor.schedules.front().minuteOfDay, 1320) << "still in force";
    // The edit sits in the pending list while the old 22:00 stays in force. Both halves matter:
    // losing the first drops the change, losing the second applies it early.
    ASSERT_EQ(stored().pending.size(), 1u);

    // Confirming the alert closes the sheet as well, so the user is back on the schedule screen.
    QTest::mouseClick(sheet->alert()->button(QMessageBox::Ok), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(scheduleScreen()->sheet(), nullptr);

    // The next sheet starts from what is in force and says that saving replaces the wait.
    press(scheduleScreen()->editButton());
    auto* again = qobject_cast<AnchorScheduleSheet*>(scheduleScreen()->sheet()->content());
    ASSERT_NE(again, nullptr);
    // The field reads 22:00, not the 23:00 that is waiting. A sheet seeded from the pending change
    // would present times that do not apply yet.
    EXPECT_EQ(again->rows().front()->dropField()->time(), QTime(22, 0));
    EXPECT_TRUE(again->notes()->isVisible());
    EXPECT_EQ(again->notes()->text(), "Saving replaces the change waiting in Pending.");
}

TEST_F(AnchorPaneTest, RemovingADropTimeWaitsAndEscapeDiscards) {
    SharedState state = holdingTwo();
    state.config.anchor.schedules = {
        AnchorSchedule{testing::uuid(40), 1320, Weekdays::workdays, std::nullopt}};
    show(state);
    AnchorScheduleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);

    // Escape with an edit discards it; the model is not called.
    press(sheet->rows().front()->removeButton());
    EXPECT_TRUE(sheet->rows().empty());
    // An empty list can be saved, because removing the last drop is an edit like any other. Only
    // an unedited or invalid list keeps the button off.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(scheduleScreen()->sheet(), nullptr);
    EXPECT_EQ(stored().config.anchor.schedules.size(), 1u);
    EXPECT_TRUE(stored().pending.empty());

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->rows().size(), 1u) << "the next sheet shows what is in force";
    press(sheet->rows().front()->removeButton());
    press(sheet->saveButton());
    ASSERT_NE(sheet->alert(), nullptr);
    // The state is held in a named copy because `change` below points into it. A pointer into a
    // temporary would dangle by the next line.
    const SharedState after = stored();
    ASSERT_EQ(after.pending.size(), 1u);
    const auto* change = after.pending.front().kind.as<PendingKind::SetAnchorSchedules>();
    ASSERT_NE(change, nullptr);
    // The pending change carries the whole new list, not a difference, so removing the only drop
    // is recorded as an empty list.
    EXPECT_TRUE(change->schedules.empty());
}

TEST_F(AnchorPaneTest, TheSheetValidatesAndRefusesWhileTheAnchorHolds) {
    show(holdingTwo());
    AnchorScheduleSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    press(sheet->addButton());
    ScheduleDraftRow* row = sheet->rows().front();

    // Every weekday chip off.
    for (int weekday = 2; weekday <= 6; ++weekday) {
        // Chips 2 to 6 are Monday to Friday, counting from Sunday as 1. A new row has exactly
        // these five days on, so five presses leave none.
        press(row->days()->chip(weekday));
    }
    EXPECT_EQ(row->days()->summary(), "No days");
    EXPECT_EQ(sheet->validation()->text(), "Each drop needs at least one day.");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // One day back on clears the missing-day error. It is checked before lifts, so it would
    // otherwise hide the lift message tested next.
    press(row->days()->chip(2));

    // A lift on its drop minute; midnight in the lift field is the end of the day.
    press(row->liftSwitch());
    row->liftField()->setTime(QTime(22, 0));
    EXPECT_EQ(sheet->validation()->text(), "A lift has to come after its drop.");
    // In the lift field 00:00 is stored as 1440, the end of the day, which lies after the 22:00
    // drop at 1320.
    row->liftField()->setTime(QTime(0, 0));
    EXPECT_EQ(sheet->drafts().drafts().front().liftMinuteOfDay, 1440);
    // The same reading in the drop field is 0, the start of the day. Drop 0 and lift 1440 both
    // show 00:00 yet are a full day apart, so the row is valid.
    row->dropField()->setTime(QTime(0, 0));
    EXPECT_EQ(sheet->drafts().drafts().front().minuteOfDay, 0);
    EXPECT_FALSE(sheet->validation()->isVisible());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    // The Anchor drops elsewhere while the sheet is open: saving would change nothing.
    SharedState held = stored();
    held.config.anchor.isAnchored = true;
    store.save(held);
    // The store was written behind the model's back. Enforcing makes the model take up the new
    // state, and the open sheet then has to turn its valid draft into a refusal.
    model->enforce("test");
    QApplication::processEvents();
    EXPECT_EQ(sheet->validation()->text().toStdString(), AnchorScheduleSummaries::lockedLead);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

TEST_F(AnchorPaneTest, TheHomeOpensTheAnchorsAddSheetAndTheDevicesHelp) {
    // Both settings are written before the model and the root view are made, so the app opens past
    // onboarding and on the Anchor half.
    defaults.set(AppModel::onboardedKey, true);
    defaults.set(AppModel::startHalfKey, std::string("anchor"));
    make(SharedState{});
    model->checkLink();
    RootView root(*model, notifications);
    root.resize(1100, 720);
    root.show();
    QApplication::processEvents();
    ASSERT_NE(root.home(), nullptr);
    HomeView& home = *root.home();
    // The detail stack holds the Anchor's pane at index 1. The checks below confirm both its type
    // and that it is the page on show.
    auto* anchorPane = qobject_cast<AnchorPane*>(home.detail()->widget(1));
    ASSERT_NE(anchorPane, nullptr);
    ASSERT_EQ(home.detail()->currentWidget(), anchorPane);

    // The guide has no key yet; the devices screen is reached from the settings rows
    // too, but its help row works the same from any state.
    anchorPane->open(Screen::phone);
    auto* help = anchorPane->subScreen()->findChild<HelpRow*>();
    ASSERT_NE(help, nullptr);
    QSignalSpy helpAsked(&root, &RootView::helpTopicRequested);
    press(help);
    ASSERT_EQ(helpAsked.count(), 1);
    // The first front() is the first emission and the second its first argument, which arrives as
    // a QVariant.
    EXPECT_EQ(helpAsked.front().front().value<HelpTopic>(), HelpTopic::devices);
    press(qobject_cast<AnchorScreen*>(anchorPane->subScreen())->backButton());

    linkPhone();
    press(anchorPane->checkAgainButton());
    press(anchorPane->chooseAppsButton());
    ASSERT_NE(anchorPane->addChoice(), nullptr);
    QTest::mouseClick(anchorPane->addChoice()->row(AddChoice::application), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(home.shownSheet(), HomeView::Sheet::addApplication);
    EXPECT_EQ(home.addDestination(), Half::anchor);
    // The sheet is closed while the root view is still alive; `root` is a local and goes at the
    // end of the test, before the fixture's model.
    home.sheet()->reject();
    QApplication::processEvents();
}

TEST_F(AnchorPaneTest, TheScheduleLeadCountsTodayFromTheTrustedNow) {
    // The wall clock was set forward to Tuesday morning; the clock mark says it is still
    // Monday 22:30. Monday's 23:00 drop is "today", not a day that has gone.
    SharedState state = holdingTwo();
    state.config.anchor.schedules = {
        AnchorSchedule{testing::uuid(9), 23 * 60, Weekdays::monday, std::nullopt}};
    // The mark pairs Monday 22:00 with an uptime of 50000 seconds. Uptime does not follow changes
    // to the wall clock, so it can measure the time since.
    state.runtime.clock = ClockMark{local(12, 14, 22, 0), 50000};
    clock.setNow(local(12, 15, 9, 0));
    // 1800 seconds of uptime have passed since the mark, so the trusted time is 22:00 plus 30
    // minutes, whatever the wall clock says. All of this is set before show(), as the model reads
    // it on starting.
    clock.setUptime(50000 + 1800);
    show(state);
    // The model starts on the trusted now, before its first tick.
    ASSERT_EQ(model->now(), local(12, 14, 22, 30));

    press(pane->settingsRow(Screen::schedule));
    ASSERT_NE(scheduleScreen(), nullptr);
    // Counted from the wall clock's Tuesday 09:00, the next Monday drop would be six days off and
    // the lead could not say "today".
    EXPECT_EQ(scheduleScreen()->frame()->lead().toStdString(),
              "Next drop today at 11:00\u202FPM. " +
                  std::string(AnchorScheduleSummaries::howChangesApply));
}

TEST_F(AnchorPaneTest, TimeFieldsKeepTheWallClockReading) {
    // 02:30 does not exist in New York on 8 March 2026; the field has no date, so on
    // that day as on any other it reads and stores 02:30.
    AnchorSchedule draft{testing::uuid(7), 150, Weekdays::everyDay, 1440};
    std::vector<AnchorSchedule> written;
    // The row is built on its own, with no pane or model. Its write callback collects each draft,
    // and its last callback does nothing because no row is removed here.
    ScheduleDraftRow row(draft, calendar, [&](const AnchorSchedule& s) { written.push_back(s); },
                         [] {});
    EXPECT_EQ(row.dropField()->time(), QTime(2, 30));
    EXPECT_EQ(row.liftField()->time(), QTime(0, 0));
    row.dropField()->setTime(QTime(3, 30));
    // Exactly one write is expected: filling the fields on construction must not count as an edit,
    // and one change must not be reported twice.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.back().minuteOfDay, 210);
    // Moving the drop to 3 * 60 + 30 = 210 leaves the lift at 1440. Its field shows 00:00, so
    // rereading it without the midnight rule would have turned it into 0.
    EXPECT_EQ(written.back().liftMinuteOfDay, 1440);
}

}  // namespace anchorpanetest
}  // namespace
}  // namespace kestrova::app
