// The settings sheet on the model over memory backends, a scripted filter service and a
// browser link, under the offscreen platform: each control's one model call, the pages,
// the alerts, and the setup files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "../../model/ModelFixture.h"
#include "app/browser/Browsers.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/views/home/RootView.h"
#include "app/views/diagnostics/DiagnosticsView.h"
#include "app/views/importreview/ImportReviewList.h"
#include "app/views/log/ActivityLogView.h"
#include "app/views/settings/SettingsCards.h"
#include "app/views/settings/SettingsControls.h"
#include "app/views/settings/SettingsSheet.h"
#include "app/views/webfilter/FilterDirections.h"
#include "ui/EmberCard.h"
#include "app/views/webfilter/StepFigure.h"
#include "core/setup/ConfigImport.h"
#include "platform/memory/MemoryBrowserLink.h"
#include "platform/memory/MemoryFilterLink.h"
#include "platform/memory/ScriptedFilterManager.h"
#include "ui/CardAction.h"
#include "ui/EmberGlass.h"
#include "ui/Footnote.h"
#include "ui/GhostButton.h"

namespace kestrova::app {
namespace {
namespace settingssheettest {

using testing::app;
using testing::rule;

// Drives the settings sheet through its own buttons and checks the model, the store, the log and
// the widgets afterwards. open() saves a state, builds the model with the filter and browser
// hooks, and shows the sheet; tests start with it and then click. The scripted filter manager
// holds its questions until a test answers them, so a test decides what the service reports and
// when. File panels are replaced by functions that read savePath and openPath at the moment they
// are called. settle() comes between an action and the checks that depend on it.
class SettingsSheetTest : public testing::ModelTest {
protected:
    // Alerts left open go first, then the sheet and the root view, while the model in the base
    // class still exists. Deleting a box also takes it off its parent's child list, so the parent
    // does not delete it a second time. The loop walks a list returned by value, which deletions
    // do not disturb.
    ~SettingsSheetTest() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr) {
                delete widget;
            }
        }
        sheet.reset();
        root.reset();
    }

    // Target 1 is the hazard that lengthens the wait in the delay test. Its nickname gives export
    // and import something beyond the bare rules to carry.
    static SharedState sample() {
        SharedState state;
        state.config.targets = {app(1, rule(60), Utility::hazard), app(2, rule(30))};
        state.config.targets[0].nickname = "Evening videos";
        return state;
    }

    // The model with the filter control and the browser reader, and the sheet shown.
    void open(const SharedState& state = sample()) {
        // Saved before the model is built on the same store, so the model starts from this state.
        store.save(state);
        AppModelHooks hooks{[] { return true; }, [] {},
                            [this] { return browsers.access(); }};
        // A function rather than a value: the filter's status changes during a test and has to be
        // read afresh.
        hooks.webFilterStatus = [this] { return filter.status(); };
        hooks.webFilter = &filter;
        hooks.browsers = &browsers;
        model = std::make_unique<AppModel>(
            AppModelPorts{store, clock, *cloudDevice, notifications, loginItems, watchdog, link,
                          enforcer, catalog, appInfo, files},
            std::move(hooks));
        settle();
        // Passing panels() keeps real file dialogs from opening, which would wait for a user.
        sheet = std::make_unique<SettingsSheet>(*model, nullptr, panels());
        sheet->show();
        settle();
    }

    // The first function stands for the save panel and the second for the open panel. An unset
    // path means the user cancelled: the callback is not called at all. Both capture the fixture,
    // so a test may set the paths after open(). The proposed name is recorded even when the panel
    // is cancelled.
    SettingsSheet::Panels panels() {
        return {[this](QWidget*, const QString& name, const SettingsSheet::Chosen& chosen) {
                    proposedNames.push_back(name);
                    if (savePath) {
                        chosen(*savePath);
                    }
                },
                [this](QWidget*, const SettingsSheet::Chosen& chosen) {
                    if (openPath) {
                        chosen(*openPath);
                    }
                }};
    }

    SettingsCards& cards() const { return *sheet->cards(); }

    // The alert the sheet shows now, if any.
    QMessageBox* alert() const {
        // Searches the sheet's own children, so an alert put up by the root view is not found
        // here. Boxes that are closed but not yet deleted are passed over by the visibility check.
        const auto boxes = sheet->findChildren<QMessageBox*>();
        for (QMessageBox* box : boxes) {
            if (box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }
    void closeAlert() {
        if (QMessageBox* box = alert()) {
            // Closing may queue further work, so the event loop turns once before the test goes
            // on.
            box->done(QMessageBox::Ok);
            QCoreApplication::processEvents();
        }
    }
    // Counts whole lines that match exactly, so a test can tell one write from two.
    std::size_t logged(const std::string& line) const {
        const auto lines = messages();
        return std::size_t(std::count(lines.begin(), lines.end(), line));
    }
    // Matches the start of a recorded call, because what follows the operation's name varies.
    // "register" does not count an "unregister" call, since the match has to begin at position 0.
    std::size_t calls(const std::string& call) const {
        const auto made = loginItems.calls();
        return std::size_t(std::count_if(made.begin(), made.end(), [&](const std::string& c) {
            return c.rfind(call, 0) == 0;
        }));
    }

    // Declared ahead of the filter, which is constructed from the manager and the link. Members
    // are built in order of declaration, so moving these below it would hand over objects that do
    // not exist yet. The browser link precedes its reader for the same reason.
    ScriptedFilterManager manager;
    MemoryFilterLink filterLink;
    // Questions never run out during a test: each is answered by hand.
    WebFilter filter{manager, filterLink, store, clock, WebFilterSettings{1000, 1000, 1000, 1.5}};
    MemoryBrowserLink browserLink;
    int guidanceShown = 0;
    Browsers browsers{BrowsersContext{browserLink, workspace, clock, store, {},
                                      [this] { ++guidanceShown; }}};
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    std::vector<QString> proposedNames;
    std::unique_ptr<RootView> root;
    std::unique_ptr<SettingsSheet> sheet;
};

// Answers the two questions a refresh asks, in the order they come: first the installed service's
// properties, then its configuration. Both answers are needed before the status becomes on, and a
// second refresh needs a second call.
void answerRunning(ScriptedFilterManager& manager) {
    manager.answerProperties(std::vector<FilterServiceVersion>{{true, false, "1.0"}});
    manager.answerLoad(FilterConfiguration{true, true, "/usr/sbin/kestrova-filter", true,
                                           FilterRules::empty()});
}

TEST_F(SettingsSheetTest, EachControlCallsItsModelOperationOnce) {
    open();
    // Control and outcome are functions so that they are evaluated late: the widget is looked up
    // when its turn comes, and the result is read after the click has settled.
    struct Case {
        const char* name;
        std::function<QAbstractButton*()> control;
        std::function<bool()> done;
    };
    const std::vector<Case> cases{
        {"start half", [&] { return cards().halfChip(Half::anchor); },
         [&] { return model->startHalf() == Half::anchor; }},
        {"anchor half adds", [&] { return cards().addChip(Half::rules); },
         [&] { return model->anchorHalfAdds() == Half::rules; }},
        {"digest", [&] { return cards().digestSwitch(); },
         [&] { return logged("notification weeklyDigest off") == 1; }},
        {"budget spent", [&] { return cards().notificationSwitch(NotificationKind::budgetSpent); },
         [&] { return logged("notification budgetSpent off") == 1; }},
        {"login", [&] { return cards().loginSwitch(); },
         [&] { return calls("register") == 1 && model->launchesAtLogin(); }},
    };
    // The cases share one sheet and model, so what one of them changes is still in force for the
    // next.
    for (const Case& c : cases) {
        QTest::mouseClick(c.control(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(c.done()) << c.name;
    }
    // The switches show what the model holds, not the press.
    EXPECT_FALSE(cards().digestSwitch()->isOn());
    // The digest has two switches, one on its own line and one in the notification list. Clicking
    // the first must turn off both, since they show the same mute.
    EXPECT_FALSE(cards().notificationSwitch(NotificationKind::weeklyDigest)->isOn());
    EXPECT_TRUE(cards().loginSwitch()->isOn());
    EXPECT_TRUE(cards().halfChip(Half::anchor)->isOn());
    EXPECT_FALSE(cards().halfChip(Half::rules)->isOn());

    // The login case above also made a register call. Without clearing it, the count for the
    // watchdog would be 2.
    loginItems.clearCalls();
    QTest::mouseClick(cards().watchdogSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(calls("register"), 1U);
    EXPECT_TRUE(cards().watchdogSwitch()->isOn());
}

TEST_F(SettingsSheetTest, ARefusedLoginItemOrWatchdogChangeShowsTheModelsError) {
    open();
    // The model's error is shown by the root view, not by the sheet, so the root has to exist for
    // the box to appear.
    root = std::make_unique<RootView>(*model, notifications);
    root->show();
    struct Case {
        LoginItem item;
        std::function<SettingsSwitch*()> toggle;
        const char* error;
    };
    const Case cases[] = {
        {LoginItem::mainApp, [&] { return cards().loginSwitch(); },
         "Could not change starting at login: refused"},
        {LoginItem::watchdog, [&] { return cards().watchdogSwitch(); },
         "Could not change the watchdog: refused"},
    };
    for (const Case& c : cases) {
        // Set for one item at a time, and before the click that triggers the registration.
        loginItems.failRegister(c.item, std::string("refused"));
        QTest::mouseClick(c.toggle(), Qt::LeftButton);
        settle();
        EXPECT_EQ(model->lastError(), c.error);
        // The press alone must not leave the switch on: the registration was refused, so the model
        // still reports it as off.
        EXPECT_FALSE(c.toggle()->isOn()) << c.error;
        QMessageBox* shown = root->findChild<QMessageBox*>();
        ASSERT_NE(shown, nullptr) << c.error;
        EXPECT_EQ(shown->text(), c.error);
        // findChild returns the first box under the root, visible or not, so this one has to be
        // gone before the next case looks for its own.
        shown->done(QMessageBox::Ok);
        settle();
    }
}

TEST_F(SettingsSheetTest, AppearingReadsTheLoginItemsAgain) {
    open();
    ASSERT_FALSE(cards().watchdogSwitch()->isOn());
    // Registered behind the model's back, as start-up's registration does.
    loginItems.setStatus(LoginItem::watchdog, LoginItemStatus::enabled);
    loginItems.setStatus(LoginItem::mainApp, LoginItemStatus::enabled);
    // Hiding and showing stands for the sheet appearing again. setStatus goes around the model, so
    // nothing else here would tell the switches to change.
    sheet->hide();
    sheet->show();
    settle();
    EXPECT_TRUE(cards().watchdogSwitch()->isOn());
    EXPECT_TRUE(cards().loginSwitch()->isOn());
}

TEST_F(SettingsSheetTest, AppearingLoadsTheStoredDelayAndSavingALowerOneQueuesItWithAnAlert) {
    SharedState state = sample();
    // Two days, so that one step down gives 24 hours and is still a valid lower delay.
    state.config.loosenDelayHours = 48;
    open(state);
    EXPECT_EQ(cards().delayHours(), 48);
    EXPECT_EQ(cards().delayValue()->text(), QStringLiteral("2 days"));
    // The chosen delay equals the stored one, so there is nothing to save.
    EXPECT_FALSE(cards().saveDelay()->isEnabled());
    EXPECT_EQ(cards().delayFootnote()->text(),
              QStringLiteral("Raising the delay applies immediately. Lowering it waits out the "
                             "longest delay in play."));

    QTest::mouseClick(cards().delayDown(), Qt::LeftButton);
    EXPECT_EQ(cards().delayValue()->text(), QStringLiteral("1 day"));
    ASSERT_TRUE(cards().saveDelay()->isEnabled());
    QTest::mouseClick(cards().saveDelay(), Qt::LeftButton);
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("Delay"));
    // The hazard target waits four times the base delay: the lowered one lands after that.
    ASSERT_EQ(stored().pending.size(), 1U);
    // That is 192 hours, reckoned from the 48-hour delay in force and not from the 24 hours being
    // asked for. It counts from the trusted now.
    EXPECT_EQ(stored().pending[0].effectiveAt.secondsSince(trustedNow()), 4 * 48 * hour);
    EXPECT_TRUE(cards().saveDelay()->isEnabled());  // the base delay is unchanged meanwhile
    closeAlert();

    // The control still stands at 24 hours. One step up would give 48, the stored value, and leave
    // nothing to save; the second gives 72, a real raise.
    QTest::mouseClick(cards().delayUp(), Qt::LeftButton);
    QTest::mouseClick(cards().delayUp(), Qt::LeftButton);
    QTest::mouseClick(cards().saveDelay(), Qt::LeftButton);
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), QStringLiteral("Applied immediately."));
    // The raise is stored at once, although a lowering had been queued just before.
    EXPECT_EQ(stored().config.loosenDelayHours, 72);
    EXPECT_FALSE(cards().saveDelay()->isEnabled());
}

TEST_F(SettingsSheetTest, RemoveIsOfferedForAnInstalledServiceAndAsksFirst) {
    open();
    EXPECT_TRUE(cards().installAction()->isVisibleTo(sheet.get()));  // not installed yet
    EXPECT_FALSE(cards().removeAction()->isVisibleTo(sheet.get()));
    // The appearing refresh finds the service installed but switched off.
    manager.answerProperties(std::vector<FilterServiceVersion>{{false, false, "1.0"}});
    // The first false in the answer above is what makes an installed service read as switched off.
    settle();
    ASSERT_EQ(filter.status().kind, WebFilterStatus::Kind::disabledInSettings);
    EXPECT_EQ(cards().filterRow()->value()->text(), QStringLiteral("Service switched off"));
    EXPECT_FALSE(cards().installAction()->isVisibleTo(sheet.get()));
    ASSERT_TRUE(cards().removeAction()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(cards().filterExplanation()->isVisibleTo(sheet.get()));

    QTest::mouseClick(cards().removeAction(), Qt::LeftButton);
    QMessageBox* confirm = alert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Remove the web filter?"));
    // The scripted manager keeps unanswered requests, so a count of 0 shows that the click alone
    // asked for nothing.
    EXPECT_EQ(manager.waiting("deactivate"), 0U);  // nothing removed before the answer
    // Found by its role rather than its position, because the order of a message box's buttons
    // depends on the platform's style.
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : confirm->buttons()) {
        if (confirm->buttonRole(button) == QMessageBox::DestructiveRole) {
            remove = button;
        }
    }
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Remove the web filter"));
    remove->click();
    settle();
    // The request has been made once and is still waiting for the manager's answer.
    EXPECT_EQ(manager.waiting("deactivate"), 1U);
}

// Below the card, the status's guidance is the same step card the offer sheet shows.
TEST_F(SettingsSheetTest, TheFiltersDirectionsAreTheStepCardAndItsButtonActs) {
    open();
    manager.answerProperties(std::vector<FilterServiceVersion>{{true, false, "1.0"}});
    manager.answerLoad(FilterConfiguration{});  // enabled, not running
    settle();
    ASSERT_EQ(filter.status().kind, WebFilterStatus::Kind::filterOff);
    FilterDirections* directions = cards().filterDirections();
    ASSERT_TRUE(directions->isVisibleTo(sheet.get()));
    EXPECT_EQ(directions->size(), 11.5);
    // The card shows the very guidance the filter's status carries, so the two cannot differ in
    // wording or number of steps.
    EXPECT_EQ(directions->steps().guidance(), filter.status().guidance());
    EXPECT_EQ(directions->header()->text(), QStringLiteral("STEP 1 OF 2"));
    EXPECT_EQ(directions->instruction()->text(), QStringLiteral("Turn the filter on."));
    // Its card spans the sheet's column as every other card does.
    QCoreApplication::processEvents();
    // Limited to direct children, which are the sheet's ordinary cards. A card nested inside
    // another widget has a position relative to that widget and would not compare.
    const auto others = cards().findChildren<EmberCard*>(Qt::FindDirectChildrenOnly);
    // With an empty list the loop below would pass without comparing anything.
    ASSERT_FALSE(others.isEmpty());
    for (const EmberCard* other : others) {
        EXPECT_EQ(directions->card()->width(), other->width());
        // The directions' card sits deeper in the tree, so its left edge is mapped into the
        // coordinates the other cards already use.
        EXPECT_EQ(directions->card()->mapTo(&cards(), QPoint()).x(), other->x());
    }
    QTest::mouseClick(directions->actionButton(), Qt::LeftButton);
    // One request for one press, left unanswered: the step below advances on the press and does
    // not wait for the service.
    EXPECT_EQ(manager.waiting("switchOn"), 1U);
    // Acting moves on to the next step: the prompt systemd puts up for starting the service.
    ASSERT_EQ(directions->steps().index(), 1u);
    EXPECT_EQ(directions->figure()->figure(), GuidanceFigure::startPrompt);
}

TEST_F(SettingsSheetTest, FilterOnHidesTheExplanationAndCopyPutsTheReportOnTheClipboard) {
    open();
    answerRunning(manager);
    settle();
    ASSERT_EQ(filter.status().kind, WebFilterStatus::Kind::on);
    EXPECT_EQ(cards().filterRow()->value()->text(), QStringLiteral("On"));
    EXPECT_FALSE(cards().filterExplanation()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(cards().filterDirections()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(cards().removeAction()->isVisibleTo(sheet.get()));

    // Emptied first, so text left by an earlier test cannot satisfy the check below.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(cards().copyAction(), Qt::LeftButton);
    answerRunning(manager);  // the copied report's questions
    settle();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("status: On")));
    // The report is already on the clipboard, but the label does not change until the second round
    // of questions for the logged report is answered too.
    EXPECT_EQ(cards().copyAction()->text(), QStringLiteral("Copy diagnostics"));
    answerRunning(manager);  // the logged report's questions
    settle();
    EXPECT_EQ(logged("web filter diagnostics (asked for from Settings > Web):"), 1U);
    EXPECT_EQ(cards().copyAction()->text(), QStringLiteral("Copied"));
}

// The service taken away while the sheet is open (its package removed): the card says so
// as soon as the service answers no more, without the sheet being opened again.
TEST_F(SettingsSheetTest, TheWebCardFollowsTheServiceGoingAway) {
    open();
    answerRunning(manager);
    settle();
    ASSERT_EQ(cards().filterRow()->value()->text(), QStringLiteral("On"));
    // A running filter has its link up; losing that link is what the test uses as the sign that
    // the service went away.
    ASSERT_TRUE(filterLink.connected());
    filterLink.down();
    // The lost link alone makes the filter ask about the service again, with nothing pressed and
    // the sheet not reopened.
    ASSERT_EQ(manager.waiting("properties"), 1U);
    // An empty list means no service was found. A switched-off service would still appear in it.
    manager.answerProperties(std::vector<FilterServiceVersion>{});
    settle();
    EXPECT_EQ(cards().filterRow()->value()->text(), QStringLiteral("Not installed"));
    EXPECT_TRUE(cards().installAction()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(cards().removeAction()->isVisibleTo(sheet.get()));
}

TEST_F(SettingsSheetTest, CheckingBrowserAddOnsShowsTheGuidanceAndReadsTheBrowsersAgain) {
    open();
    EXPECT_TRUE(cards().browserRows().empty());
    EXPECT_TRUE(cards().noBrowserText()->isVisibleTo(sheet.get()));
    // Put in place after the sheet has read an empty list, so a row can appear only through a
    // fresh reading.
    workspace.setRunning({RunningApplication{"chromium", 4242, "Chromium", 0.0, true}});
    QTest::mouseClick(cards().checkBrowsers(), Qt::LeftButton);
    settle();
    EXPECT_EQ(guidanceShown, 1);
    ASSERT_EQ(cards().browserRows().size(), 1U);
    // The browser is running, but nothing has come over its link, so it counts as not asked rather
    // than refused.
    EXPECT_EQ(cards().browserRows()[0]->value()->text(), QStringLiteral("Not asked yet"));
    EXPECT_FALSE(cards().noBrowserText()->isVisibleTo(sheet.get()));
}

TEST_F(SettingsSheetTest, PagesReplaceTheCardsAndGoBackTheWayTheyCame) {
    open();
    EXPECT_EQ(sheet->title(), QStringLiteral("Settings"));
    QTest::mouseClick(cards().diagnosticsRow(), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), SettingsRows::Page::diagnostics);
    EXPECT_EQ(sheet->title(), QStringLiteral("Diagnostics"));
    // Opens the log over the diagnostics page, which stays open underneath; that is why the way
    // back leads there and not to the cards.
    sheet->showLog();
    EXPECT_EQ(sheet->title(), QStringLiteral("Activity log"));
    // The log's way back is titled with where it goes.
    auto* log = dynamic_cast<ActivityLogView*>(sheet->otherPage());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->backButton()->text(), QStringLiteral("Diagnostics"));
    log->backButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->title(), QStringLiteral("Diagnostics"));
    // Fetched anew, because the page shown has changed since the log was looked up.
    auto* diagnostics = dynamic_cast<DiagnosticsView*>(sheet->otherPage());
    ASSERT_NE(diagnostics, nullptr);
    diagnostics->backButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->page(), SettingsRows::Page::cards);
    // The cards are not an "other page", so callers must expect null here.
    EXPECT_EQ(sheet->otherPage(), nullptr);

    QTest::mouseClick(cards().devicesAction(), Qt::LeftButton);
    EXPECT_EQ(sheet->title(), QStringLiteral("Devices"));
}

TEST_F(SettingsSheetTest, ExportWritesAFileThatImportsBackWithNothingToChange) {
    open();
    const QTemporaryDir folder;
    savePath = folder.filePath(QStringLiteral("setup.json"));
    QTest::mouseClick(cards().downloadAction(), Qt::LeftButton);
    settle();
    EXPECT_EQ(alert(), nullptr);
    ASSERT_EQ(proposedNames.size(), 1U);
    // The date is the fixture clock's day. The proposed name has no file extension, while the path
    // chosen above does.
    EXPECT_EQ(proposedNames[0], QStringLiteral("Kestrova Setup 2026-12-14"));
    EXPECT_EQ(logged("exported setup"), 1U);
    // Exactly one file is left: a temporary file remaining beside the export would show up in this
    // list.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("setup.json")});

    QFile written(*savePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The export goes to the real disk, while the restore reads through the in-memory files. The
    // written bytes are copied across under a second path, so the import sees exactly what was
    // saved.
    files.files["/picked/setup.json"] = written.readAll().toStdString();
    openPath = QStringLiteral("/picked/setup.json");
    QTest::mouseClick(cards().restoreAction(), Qt::LeftButton);
    settle();
    // Has to hold before the next lines, since the plan is dereferenced and exists for the review
    // page.
    ASSERT_EQ(sheet->page(), SettingsRows::Page::review);
    EXPECT_EQ(sheet->title(), QStringLiteral("Restore from a file"));
    const ImportPlan& plan = *sheet->review();
    // Importing the setup into the state it came from must find nothing to add, to apply at once
    // or to queue.
    EXPECT_TRUE(plan.added().empty());
    EXPECT_TRUE(plan.immediate().empty());
    EXPECT_TRUE(plan.queued().empty());
}

TEST_F(SettingsSheetTest, AFailedWriteIsReportedAndNeverLoggedAsSaved) {
    open();
    const QTemporaryDir folder;
    // Neither of the two parent folders exists, so the file cannot be opened for writing.
    savePath = folder.filePath(QStringLiteral("missing/folder/setup.json"));
    QTest::mouseClick(cards().downloadAction(), Qt::LeftButton);
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("Download my setup"));
    // What was not done, then why, in the system's words.
    EXPECT_TRUE(alert()->text().startsWith(QStringLiteral("Your setup was not saved. ")))
        << alert()->text().toStdString();
    // Longer than the fixed opening, so some reason does follow. Its wording comes from the system
    // and is not compared.
    EXPECT_GT(alert()->text().size(), QStringLiteral("Your setup was not saved. ").size());
    EXPECT_EQ(logged("exported setup"), 0U);
    const auto lines = messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("export failed: ", 0) == 0;
    }));
    closeAlert();

    // A cancelled panel writes and logs nothing.
    savePath.reset();
    // The failure above left its own line in the log, which would hide whether the cancelled panel
    // wrote one.
    clearLog();
    QTest::mouseClick(cards().downloadAction(), Qt::LeftButton);
    settle();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SettingsSheetTest, AChosenFileIsReadThroughTheBoundedReaderAndARefusalStaysOnTheCards) {
    open();
    struct Case {
        const char* name;
        std::string contents;
        ConfigImport::Refusal refusal;
    };
    // One byte over the limit, the smallest size to be refused. The refusal carries that size, so
    // its message is compared with the same number.
    const std::int64_t big = ConfigImport::largestFileBytes + 1;
    const Case cases[] = {
        {"too big", std::string(std::size_t(big), ' '),
         {ConfigImport::Refusal::TooBig{big}}},
        {"not a setup", "{}", {ConfigImport::Refusal::Unreadable{}}},
    };
    for (const Case& c : cases) {
        files.files["/picked/file.json"] = c.contents;
        // Both cases use the same path with new contents, so the second also shows that the file
        // is read again at every restore.
        openPath = QStringLiteral("/picked/file.json");
        QTest::mouseClick(cards().restoreAction(), Qt::LeftButton);
        settle();
        ASSERT_NE(alert(), nullptr) << c.name;
        EXPECT_EQ(alert()->windowTitle(), QStringLiteral("Restore from a file"));
        EXPECT_EQ(alert()->text().toStdString(), c.refusal.message()) << c.name;
        EXPECT_EQ(sheet->page(), SettingsRows::Page::cards) << c.name;
        // alert() returns the first visible box, so one left open would be mistaken for the second
        // case's refusal.
        closeAlert();
    }
}

TEST_F(SettingsSheetTest, ApplyingAReviewReturnsToTheCardsWithTheRestoredAlert) {
    // Starts empty, so both of the sample's targets are additions when the file is applied.
    open(SharedState{});
    // Built directly from a state, so this test does not depend on the download button working.
    ConfigExport file = ConfigExport::current(sample(), clock.now(), std::nullopt);
    files.files["/picked/setup.json"] = file.json();
    openPath = QStringLiteral("/picked/setup.json");
    QTest::mouseClick(cards().restoreAction(), Qt::LeftButton);
    settle();
    ASSERT_EQ(sheet->page(), SettingsRows::Page::review);
    auto* review = dynamic_cast<ImportReview*>(sheet->otherPage());
    ASSERT_NE(review, nullptr);
    review->applyButton()->click();
    settle();
    EXPECT_EQ(sheet->page(), SettingsRows::Page::cards);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->windowTitle(), QStringLiteral("Restored"));
    EXPECT_EQ(stored().config.targets.size(), 2U);
}

TEST_F(SettingsSheetTest, CardsFollowTheModelInPlace) {
    open();
    // The row is enabled exactly when some guide is finished, whatever the fixture starts with.
    EXPECT_EQ(cards().guideAction()->isEnabled(), !model->finishedGuides().empty());
    model->write(HalfSet{Half::anchor});
    // Checked without settle(), so the cards have to follow the model within the call itself.
    EXPECT_TRUE(cards().guideAction()->isEnabled());
    EXPECT_EQ(cards().guideAction()->detail(),
              QStringLiteral("Puts the three steps back on the Anchor half."));
    QTest::mouseClick(cards().guideAction(), Qt::LeftButton);
    EXPECT_TRUE(model->finishedGuides().empty());
    EXPECT_FALSE(cards().guideAction()->isEnabled());

    model->setNotificationsGranted(false);
    EXPECT_TRUE(cards().notificationsFootnote()->text().endsWith(
        QStringLiteral("none of them arrive until they are allowed.")));
    // Both problems exist at this point. The summary names the notifications first, and the filter
    // comes to the front once they are allowed again.
    EXPECT_EQ(cards().diagnosticsRow()->summary().summary, "Notifications are off");
    model->setNotificationsGranted(true);
    EXPECT_EQ(cards().diagnosticsRow()->summary().summary, "The web filter is not installed");
}

TEST_F(SettingsSheetTest, TabReachesTheCardsControls) {
    open();
    sheet->activateWindow();
    cards().halfChip(Half::rules)->setFocus();
    std::set<QWidget*> reached;
    // Walks a fixed number of steps instead of waiting to return to the start, so a broken tab
    // order cannot loop for ever. The set takes repeats without harm if the focus comes round
    // again. The widget is recorded before the key is sent, so the starting chip is included.
    for (int i = 0; i < 80; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const std::vector<QWidget*> controls{
        cards().addChip(Half::rules), cards().delayUp(),        cards().loginSwitch(),
        cards().watchdogSwitch(),     cards().digestSwitch(),   cards().downloadAction(),
        cards().diagnosticsRow(),     static_cast<QWidget*>(sheet->doneButton())};
    for (QWidget* control : controls) {
        EXPECT_TRUE(reached.contains(control)) << control->metaObject()->className();
    }
}

}  // namespace settingssheettest
}  // namespace
}  // namespace kestrova::app
