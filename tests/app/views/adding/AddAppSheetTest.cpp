// The add-application sheet on the real widget: it loads after showing, searches,
// picks one application with a click, several with the button, and from the home adds
// the chosen application and closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include "../../../ui/TestSupport.h"
#include "../../model/ModelFixture.h"
#include "AddSheetDriver.h"
#include "app/views/adding/AddAppList.h"
#include "app/views/adding/AddAppSheet.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "ui/EmberGlass.h"

namespace kestrova::app {
namespace {
namespace addappsheettest {

InstalledApp installed(const std::string& id, const std::string& name, bool running = false) {
    InstalledApp made;
    made.bundleID = id;
    made.name = name;
    made.isRunning = running;
    return made;
}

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
        sheet = std::make_unique<AddAppSheet>(
            [this] {
                ++loads;
                return apps;
            },
            [this](const std::vector<InstalledApp>& picked) { picks.push_back(ids(picked)); });
    }
    void showSheet() {
        sheet->show();
        QApplication::processEvents();
    }

    std::vector<InstalledApp> apps = catalogue();
    int loads = 0;
    std::vector<std::vector<std::string>> picks;
    std::unique_ptr<AddAppSheet> sheet;
};

TEST_F(AddAppSheetTest, LooksForAppsFirstThenListsThemOnce) {
    EXPECT_EQ(sheet->emptyLabel()->text(), "Looking for apps…");
    EXPECT_EQ(sheet->size(), QSize(520, 600));
    EXPECT_EQ(sheet->windowTitle(), "Add an app");
    showSheet();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(sheet->list()->isVisible());
    EXPECT_FALSE(sheet->emptyLabel()->isVisible());
    // Two labels and four rows; the labels cannot be chosen.
    ASSERT_EQ(sheet->listModel()->rowCount(), 6);
    EXPECT_EQ(sheet->listModel()->index(0).data().toString(), "Running now");
    EXPECT_FALSE(sheet->listModel()->flags(sheet->listModel()->index(0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(sheet->listModel()->index(2).data().toString(), "All apps");
    sheet->hide();
    showSheet();
    EXPECT_EQ(loads, 1);
}

TEST_F(AddAppSheetTest, TypingSearchesInPlace) {
    showSheet();
    QTest::keyClicks(sheet->searchField(), "MU");
    ASSERT_EQ(sheet->listModel()->rowCount(), 2);
    EXPECT_EQ(sheet->listModel()->index(0).data().toString(), "Matches");
    EXPECT_EQ(sheet->listModel()->index(1).data().toString(), "Music");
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
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    EXPECT_TRUE(sheet->list()->hasFocus());
    QTest::keyClick(sheet->list(), Qt::Key_Down);
    QTest::keyClick(sheet->list(), Qt::Key_Return);
    EXPECT_EQ(picks, (std::vector<std::vector<std::string>>{{"game"}}));
}

TEST_F(AddAppSheetTest, EscapeAndDoneCloseWithoutAPick) {
    showSheet();
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(picks.empty());
}

TEST_F(AddAppSheetTest, AThousandApplicationsAreOneModelRowEach) {
    apps.clear();
    for (int i = 0; i < 1000; ++i) {
        apps.push_back(installed("org.example.app" + std::to_string(i), "App " + std::to_string(i),
                                 i % 100 == 0));
    }
    showSheet();
    EXPECT_EQ(sheet->listModel()->rowCount(), 1002);
    QTest::keyClicks(sheet->searchField(), "app99");
    // app99 and app990 ... app999.
    EXPECT_EQ(sheet->listModel()->rowCount(), 12);
}

class AddAppFromHomeTest : public testing::ModelTest {
protected:
    void makeHome(SharedState state) {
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
        QApplication::processEvents();
        return sheet;
    }
    ~AddAppFromHomeTest() override { root.reset(); }

    std::unique_ptr<RootView> root;
};

TEST_F(AddAppFromHomeTest, APickAddsTheApplicationOpensItsRuleAndCloses) {
    makeHome(SharedState{});
    AddAppSheet* sheet = openSheet(Half::rules);
    ASSERT_NE(sheet, nullptr);
    click(*sheet, "org.example.Videos");
    QApplication::processEvents();
    const auto& targets = model->state().config.targets;
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].kind, TargetKind::macApp("org.example.Videos"));
    EXPECT_EQ(root->home()->selection(), targets[0].id);
    EXPECT_EQ(root->home()->shownSheet(), std::nullopt);
}

TEST_F(AddAppFromHomeTest, TowardTheAnchorARefusalShowsInTheAnchorAlert) {
    SharedState state;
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
    EXPECT_TRUE(model->state().config.targets.empty());
    alert->close();
}

}  // namespace addappsheettest
}  // namespace
}  // namespace kestrova::app
