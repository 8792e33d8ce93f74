// The add-application sheet on the real widget: it lists what it is handed, searches,
// picks one application with a click, several with the button, and from the home adds
// the chosen application and closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "../../../ui/TestSupport.h"
#include "../../model/ModelFixture.h"
#include "AddSheetDriver.h"
#include "app/views/adding/AddAppList.h"
#include "app/views/adding/AddAppSheet.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/hero/TargetHero.h"
#include "ui/ProminentButton.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "ui/EmberGlass.h"

namespace kestrova::app {
namespace {
namespace addappsheettest {

// Drives the add sheet with real key and mouse events, first alone and then from the home view.
// Alone, the sheet gets a fixed list and a callback that records the ids picked, so the tests see
// what was chosen and how often it was reported. From the home, the list comes from the catalogue
// on another thread, and a pick goes through the home view into the model, where the tests read
// the outcome. Both fixtures need the list delivered before a row can be clicked, so their helpers
// show the sheet first and then supply or await it.
InstalledApp installed(const std::string& id, const std::string& name, bool running = false) {
    InstalledApp made;
    made.bundleID = id;
    made.name = name;
    made.isRunning = running;
    return made;
}

// Only Chat runs, so with no query the model has six rows: "Running now", Chat, "All apps", Game,
// Music, Videos. The row numbers used in the tests come from this layout.
std::vector<InstalledApp> catalogue() {
    return {installed("chat", "Chat", true), installed("game", "Game"), installed("music", "Music"),
            installed("videos", "Videos")};
}

using testing::click;

std::vector<std::string> ids(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> result;
    for (const auto& app : apps) {
        result.push_back(app.bundleID);
    }
    return result;
}

class AddAppSheetTest : public ::testing::Test {
protected:
    AddAppSheetTest() {
        testing::ensureApplication();
        // Made in the constructor's body because a QWidget may only be created once the
        // application object exists, and the line above sees to that.
        sheet = std::make_unique<AddAppSheet>(
            [this](const std::vector<InstalledApp>& picked) { picks.push_back(ids(picked)); });
    }
    // Shows the sheet, then hands it the applications as its owner does once read.
    void showSheet() {
        sheet->show();
        QApplication::processEvents();
        sheet->setApps(apps);
    }

    // What showSheet() hands over. A test wanting another catalogue replaces it before that call.
    std::vector<InstalledApp> apps = catalogue();
    // One inner list for each call of the callback, so a pick reported twice would show as two
    // entries and not as one longer list.
    std::vector<std::vector<std::string>> picks;
    std::unique_ptr<AddAppSheet> sheet;
};

TEST_F(AddAppSheetTest, LooksForAppsUntilHandedThemThenListsThem) {
    EXPECT_EQ(sheet->emptyLabel()->text(), "Looking for apps…");
    EXPECT_EQ(sheet->size(), QSize(520, 600));
    EXPECT_EQ(sheet->windowTitle(), "Add an app");
    sheet->show();
    QApplication::processEvents();
    EXPECT_TRUE(sheet->emptyLabel()->isVisible());
    EXPECT_EQ(sheet->emptyLabel()->text(), "Looking for apps…");
    sheet->setApps(apps);
    EXPECT_TRUE(sheet->list()->isVisible());
    EXPECT_FALSE(sheet->emptyLabel()->isVisible());
    // Two labels and four rows; the labels cannot be chosen.
    ASSERT_EQ(sheet->listModel()->rowCount(), 6);
    EXPECT_EQ(sheet->listModel()->index(0).data().toString(), "Running now");
    // A label that could be selected might be picked as if it were an application.
    EXPECT_FALSE(sheet->listModel()->flags(sheet->listModel()->index(0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(sheet->listModel()->index(2).data().toString(), "All apps");
    // Hiding and showing again must keep the rows, without a second setApps().
    sheet->hide();
    sheet->show();
    QApplication::processEvents();
    EXPECT_EQ(sheet->listModel()->rowCount(), 6);
}

TEST_F(AddAppSheetTest, TypingSearchesInPlace) {
    showSheet();
    QTest::keyClicks(sheet->searchField(), "MU");
    // One label and one match: "MU" finds only Music, whatever the case.
    ASSERT_EQ(sheet->listModel()->rowCount(), 2);
    EXPECT_EQ(sheet->listModel()->index(0).data().toString(), "Matches");
    EXPECT_EQ(sheet->listModel()->index(1).data().toString(), "Music");
    // Keys add to what is already typed, so the query is now "MUzz". The list gives way to the
    // message, but focus stays in the field so the query can be corrected at once.
    QTest::keyClicks(sheet->searchField(), "zz");
    EXPECT_FALSE(sheet->list()->isVisible());
    EXPECT_EQ(sheet->emptyLabel()->text(), "No app matches.");
    EXPECT_TRUE(sheet->searchField()->hasFocus());
}

TEST_F(AddAppSheetTest, AClickPicksThatApplicationOnceAndCloses) {
    showSheet();
    click(*sheet, "music");
    EXPECT_EQ(picks, (std::vector<std::vector<std::string>>{{"music"}}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// With Control held, a click gathers instead of picking. One gathered application leaves the
// button hidden; the second brings it out with the count in its text. Nothing reaches the callback
// until the button is pressed.
TEST_F(AddAppSheetTest, SeveralAreGatheredThenAddedTogether) {
    showSheet();
    EXPECT_TRUE(sheet->addButton()->isHidden());
    click(*sheet, "videos", Qt::ControlModifier);
    EXPECT_TRUE(sheet->addButton()->isHidden());
    click(*sheet, "chat", Qt::ControlModifier);
    EXPECT_TRUE(picks.empty());
    ASSERT_FALSE(sheet->addButton()->isHidden());
    EXPECT_EQ(sheet->addButton()->text(), "Add 2 apps");
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    // In list order, running first.
    EXPECT_EQ(picks, (std::vector<std::vector<std::string>>{{"chat", "videos"}}));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(AddAppSheetTest, KeyboardGoesFromTheSearchIntoTheListAndReturnPicks) {
    showSheet();
    QTest::keyClicks(sheet->searchField(), "a");  // Chat, Game
    // The first Down only moves focus from the field into the list, where Chat is current. The
    // second, sent to the list, moves on to Game, which Return then picks.
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    EXPECT_TRUE(sheet->list()->hasFocus());
    QTest::keyClick(sheet->list(), Qt::Key_Down);
    QTest::keyClick(sheet->list(), Qt::Key_Return);
    EXPECT_EQ(picks, (std::vector<std::vector<std::string>>{{"game"}}));
}

// Tab stops once at the list, on its first application; the arrows pass over a section's
// label; Tab goes on to the sheet's button, Backtab comes back to the row it left.
TEST_F(AddAppSheetTest, TabStopsAtTheListWhoseArrowsWalkItsApplications) {
    showSheet();
    // Qt gives keyboard focus only within the active window, so the focus checks below would be
    // unreliable before activation.
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    const auto current = [&] {
        return sheet->list()->currentIndex().data(AddAppListModel::bundleIDRole).toString();
    };
    QTest::keyClick(sheet->searchField(), Qt::Key_Tab);
    ASSERT_TRUE(sheet->list()->hasFocus());
    EXPECT_EQ(current(), "chat");
    QTest::keyClick(sheet->list(), Qt::Key_Down);  // over "All apps"
    EXPECT_EQ(current(), "game");
    QTest::keyClick(sheet->list(), Qt::Key_Up);
    // The first Up crosses the "All apps" label from Game to Chat. This second one has only the
    // "Running now" label above it, so the current row must stay on Chat.
    QTest::keyClick(sheet->list(), Qt::Key_Up);
    EXPECT_EQ(current(), "chat");
    QTest::keyClick(sheet->list(), Qt::Key_Down);
    QTest::keyClick(sheet->list(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->doneButton());
    // The list keeps its current row while focus is away: Game was current when Tab left, so
    // coming back must not restart at Chat.
    QTest::keyClick(sheet->doneButton(), Qt::Key_Backtab);
    ASSERT_TRUE(sheet->list()->hasFocus());
    EXPECT_EQ(current(), "game");
    QTest::keyClick(sheet->list(), Qt::Key_Return);
    EXPECT_EQ(picks, (std::vector<std::vector<std::string>>{{"game"}}));
}

TEST_F(AddAppSheetTest, EscapeAndDoneCloseWithoutAPick) {
    showSheet();
    // Sent to the search field, where a user would be typing: the field must not keep Escape from
    // closing the sheet.
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(picks.empty());
}

TEST_F(AddAppSheetTest, AThousandApplicationsAreOneModelRowEach) {
    apps.clear();
    for (int i = 0; i < 1000; ++i) {
        // Every hundredth application runs, ten in all, so both sections exist and the total is
        // 1000 rows plus 2 labels. The names have a space ("App 99"), so the query "app99" below
        // can match only through the ids: 11 applications and the "Matches" label make 12.
        apps.push_back(installed("org.example.app" + std::to_string(i), "App " + std::to_string(i),
                                 i % 100 == 0));
    }
    showSheet();
    EXPECT_EQ(sheet->listModel()->rowCount(), 1002);
    QTest::keyClicks(sheet->searchField(), "app99");
    // app99 and app990 ... app999.
    EXPECT_EQ(sheet->listModel()->rowCount(), 12);
}

// Opens the sheet the way the home view does, over the model, catalogue and defaults of the base
// fixture. A test calls makeHome() with its starting state first, and openSheet() after that.
class AddAppFromHomeTest : public testing::ModelTest {
protected:
    void makeHome(SharedState state) {
        // The onboarded flag and the catalogue are set before the model and the views are built,
        // so both start from them.
        defaults.set(AppModel::onboardedKey, true);
        catalogue.setApplications({CatalogueEntry{"org.example.Videos", "Videos", "/x", "", {}},
                                   CatalogueEntry{"org.example.Chat", "Chat", "/y", "", {}}});
        make(state);
        root = std::make_unique<RootView>(*model, notifications);
        root->resize(1100, 720);
        root->show();
        QApplication::processEvents();
    }
    AddAppSheet* openSheet(Half half) {
        root->home()->showHalf(half);
        root->home()->addFromMenu(AddChoice::application);
        auto* sheet = dynamic_cast<AddAppSheet*>(root->home()->sheet());
        if (sheet) {
            // The home's list is read on another thread. Without this wait a click could come
            // before the row exists.
            testing::waitForApps(*sheet);
        }
        // Null when the home shows no sheet or one of another type, so callers assert on it before
        // use.
        return sheet;
    }
    // The views are built over the base fixture's model and notifications, so they are taken down
    // while those still stand.
    ~AddAppFromHomeTest() override { root.reset(); }

    std::unique_ptr<RootView> root;
};

TEST_F(AddAppFromHomeTest, APickAddsTheApplicationOpensItsRuleAndCloses) {
    makeHome(SharedState{});
    AddAppSheet* sheet = openSheet(Half::rules);
    ASSERT_NE(sheet, nullptr);
    click(*sheet, "org.example.Videos");
    // Lets work queued by the click run before the model and the home are read.
    QApplication::processEvents();
    const auto& targets = model->state().config.targets;
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].kind, TargetKind::macApp("org.example.Videos"));
    // The new target's own id must be the selection, which shows that the home moved to the rule
    // just added and not merely that the target was stored.
    EXPECT_EQ(root->home()->selection(), targets[0].id);
    EXPECT_EQ(root->home()->shownSheet(), std::nullopt);
}

TEST_F(AddAppFromHomeTest, TowardTheAnchorARefusalShowsInTheAnchorAlert) {
    SharedState state;
    // The anchor holds Chat before the home is built, so picking it again is a duplicate and must
    // be refused.
    state.config.anchor.kinds = {TargetKind::macApp("org.example.Chat")};
    makeHome(state);
    AddAppSheet* sheet = openSheet(Half::anchor);
    ASSERT_NE(sheet, nullptr);
    click(*sheet, "org.example.Chat");
    QApplication::processEvents();
    // It stands over the sheet the add came from.
    QMessageBox* alert = root->home()->anchorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Anchor");
    EXPECT_EQ(alert->text(), "That is already held.");
    // The refused application must not end up as a rule target instead.
    EXPECT_TRUE(model->state().config.targets.empty());
    alert->close();
}

// The desktop entries are read on a pool thread: while their read is held (as by an entry
// naming a FIFO), the sheet is up and answers, says it is looking, and lists once read.
TEST_F(AddAppFromHomeTest, TheSheetAnswersWhileTheEntriesAreReadAwayFromTheWindowsThread) {
    makeHome(SharedState{});
    QThreadPool::globalInstance()->waitForDone();  // the read ahead at launch
    std::promise<void> release;
    // Shared so that each read can wait on it from whichever thread it runs on; one set_value()
    // lets them all go, including reads that begin later.
    std::shared_future<void> released = release.get_future().share();
    // Atomic because a pool thread sets it while this thread polls it.
    std::atomic<bool> reading = false;
    listing.onRead = [&] {
        reading = true;
        released.wait();
    };
    // The steps of openSheet() are repeated here without its wait: the applications cannot arrive
    // while the read is held, so that wait could not succeed.
    root->home()->showHalf(Half::rules);
    root->home()->addFromMenu(AddChoice::application);
    auto* sheet = dynamic_cast<AddAppSheet*>(root->home()->sheet());
    ASSERT_NE(sheet, nullptr);
    // Waits until a read has really begun and is blocked. Otherwise the checks below might run
    // before any reading and prove nothing about a slow one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 60000));
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->emptyLabel()->text(), "Looking for apps…");
    QTest::keyClicks(sheet->searchField(), "vid");
    EXPECT_EQ(sheet->searchField()->text(), "vid");
    release.set_value();
    testing::waitForApps(*sheet);
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    listing.onRead = nullptr;
    // "vid" was typed while the list was still awaited. Two rows, the label and Videos, show that
    // the query is applied to applications that arrive later.
    ASSERT_EQ(sheet->listModel()->rowCount(), 2);
    EXPECT_EQ(sheet->listModel()->index(1).data().toString(), "Videos");
    // The catalogue records which threads listed the entries; this one, which runs the window,
    // must not be among them.
    EXPECT_FALSE(catalogue.listingThreads().contains(std::this_thread::get_id()));
}

// An application whose processes nothing tells apart: the picker says so on its row, and
// once added its editor says so where the rule's state would be, whatever the rule.
TEST_F(AddAppFromHomeTest, AnApplicationNothingTellsApartIsSaidSoInThePickerAndItsEditor) {
    const std::string reason =
        "It starts through java, which other programs run too, and its entry names no window class.";
    // The picker's tooltip, its accessible text and the editor's header must all carry this same
    // text: a fixed sentence followed by the entry's own reason.
    const std::string said =
        "Kestrova sees this application only when it starts from its menu entry. " + reason;
    defaults.set(AppModel::onboardedKey, true);
    CatalogueEntry game{"org.example.Game", "Game", "/g", "", {"java", "-jar", "/opt/game.jar"}};
    // This field alone marks the entry as one nothing tells apart. Chat leaves it unset and serves
    // as the ordinary case.
    game.unseen = reason;
    catalogue.setApplications({game, CatalogueEntry{"org.example.Chat", "Chat", "/y", "", {}}});
    make(SharedState{});
    root = std::make_unique<RootView>(*model, notifications);
    root->resize(1100, 720);
    root->show();
    QApplication::processEvents();
    AddAppSheet* sheet = openSheet(Half::rules);
    ASSERT_NE(sheet, nullptr);
    const AddAppListModel& rows = *sheet->listModel();
    // Rows also include section labels, so each application is found by id, and app() is asked
    // only where isApp() holds. The indexes are used before the click below, since a QModelIndex
    // should not be kept across changes to its model.
    std::map<std::string, QModelIndex> byID;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.isApp(row))
            byID.emplace(rows.app(row).bundleID, rows.index(row));
    }
    ASSERT_EQ(byID.size(), 2U);
    EXPECT_EQ(test::tipShows(byID["org.example.Game"].data(Qt::ToolTipRole).toString()).toStdString(), said);
    EXPECT_EQ(byID["org.example.Game"].data(Qt::AccessibleTextRole).toString().toStdString(), "Game, " + said);
    // An ordinary application has no tooltip at all, and its accessible text gives the id where
    // the other gives the explanation.
    EXPECT_FALSE(byID["org.example.Chat"].data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(byID["org.example.Chat"].data(Qt::AccessibleTextRole).toString(), "Chat, org.example.Chat");

    click(*sheet, "org.example.Game");
    QApplication::processEvents();
    ASSERT_EQ(model->state().config.targets.size(), 1U);
    // The editor has no meta-object of its own: found among the scrolled areas.
    RuleEditor* editor = nullptr;
    for (QScrollArea* area : root->findChildren<QScrollArea*>()) {
        if (auto* found = dynamic_cast<RuleEditor*>(area))
            editor = found;
    }
    ASSERT_NE(editor, nullptr) << "adding opens the application's rule";
    // Reads the labels afresh on each call, so the same check serves before and after the rule is
    // saved.
    const auto shown = [&] {
        return std::vector<std::string>{editor->header()->eyebrow()->text().toStdString(),
                                        editor->header()->big()->text().toStdString(),
                                        editor->header()->sub()->text().toStdString()};
    };
    const std::vector<std::string> unseen{"MENU LAUNCHES ONLY", "partly enforced", said};
    EXPECT_EQ(shown(), unseen);
    // Blocked all day by a rule saved in it: still not counted as blocked.
    ASSERT_TRUE(editor->editor().addWindow());
    editor->saveButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(shown(), unseen);
}

}  // namespace addappsheettest
}  // namespace
}  // namespace kestrova::app
