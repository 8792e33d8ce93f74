// The two lists on the real home under the offscreen platform: selecting, the tick
// and a reload keeping rows and selection, the context menus and the held list's
// buttons, each change through the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <future>
#include <thread>

#include "../../model/ModelFixture.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/list/HeldList.h"
#include "app/views/list/HeldRow.h"
#include "app/views/list/OneLine.h"
#include "app/views/list/RulesList.h"
#include "app/views/list/RulesRow.h"
#include "ui/AddChoicePopover.h"
#include "ui/CardAction.h"
#include "ui/MenuKeys.h"
#include "ui/SectionLabel.h"
#include "ui/StatusChip.h"

namespace kestrova::app {
namespace {
namespace liststest {

using testing::app;
using testing::rule;
using testing::uuid;

class ListsTest : public testing::ModelTest {
protected:
    static SharedState sample(int count) {
        SharedState state;
        for (int n = 1; n <= count; ++n) {
            state.config.targets.push_back(
                app(n, n % 4 == 0 ? std::nullopt : std::optional(rule(60 + n))));
        }
        return state;
    }
    void makeHome(const SharedState& state, std::string_view start = "rules") {
        defaults.set(AppModel::onboardedKey, true);
        defaults.set(AppModel::startHalfKey, std::string(start));
        make(state);
        root = std::make_unique<RootView>(*model, notifications);
        root->resize(1100, 720);
        root->show();
        QApplication::processEvents();
        ASSERT_NE(root->home(), nullptr);
    }
    // The Anchor holding an application with a rule and a website without one, the home
    // active on its Anchor half.
    void showHolding() {
        SharedState state = sample(1);
        state.config.anchor.kinds = {TargetKind::macApp("app1"),
                                     TargetKind::host("chat.example")};
        state.config.anchor.isAnchored = true;
        makeHome(state, "anchor");
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    }
    HomeView& home() const { return *root->home(); }
    RulesList& rules() const { return *home().rulesList(); }
    HeldList& held() const { return *home().heldList(); }
    void replaceState(const SharedState& state) {
        store.save(state);
        model->enforce("test");
        QApplication::processEvents();
    }
    void tickBy(double seconds) {
        clock.advance(seconds);
        model->tick();
        QApplication::processEvents();
    }
    // Runs the menu's only item.
    static void choose(QMenu* menu, const QString& title) {
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), title);
        menu->actions().front()->trigger();
        delete menu;
        QApplication::processEvents();
    }

    ~ListsTest() override { root.reset(); }

    std::unique_ptr<RootView> root;
};

TEST_F(ListsTest, ClickSelectsAndTheSelectionSurvivesTicksAndReloads) {
    makeHome(sample(6));
    EXPECT_EQ(rules().titles(), (std::vector<QString>{"Open now", "Needs a schedule"}));
    RulesRow* second = rules().row(uuid(2));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(home().selection(), uuid(2));
    EXPECT_EQ(home().half(), Half::rules) << "a click only selects";
    EXPECT_TRUE(second->row().selected);

    tickBy(60);
    EXPECT_EQ(rules().row(uuid(2)), second);
    EXPECT_TRUE(second->row().selected);

    SharedState reloaded = sample(6);
    reloaded.config.targets[0].nickname = "Renamed";
    replaceState(reloaded);
    EXPECT_EQ(home().selection(), uuid(2));
    EXPECT_EQ(rules().row(uuid(2)), second);
    EXPECT_TRUE(second->row().selected);
    EXPECT_FALSE(rules().row(uuid(1))->row().selected);
    EXPECT_EQ(rules().row(uuid(1))->name()->text(), "Renamed");

    SharedState without = reloaded;
    without.config.targets.erase(without.config.targets.begin() + 1);
    replaceState(without);
    EXPECT_EQ(home().selection(), std::nullopt) << "the selection goes with its target";
    EXPECT_EQ(rules().row(uuid(2)), nullptr);
}

// A clicked row shows its selection, not a focus ring; the keyboard's Tab brings one.
TEST_F(ListsTest, AClickedRowShowsNoFocusRingATabbedOneDoes) {
    makeHome(sample(6));
    RulesRow* first = rules().row(rules().order().front());
    ASSERT_NE(first, nullptr);
    root->activateWindow();
    QTest::mouseClick(first, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(first->showsFocusRing());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Tab);
    auto* next = dynamic_cast<RulesRow*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr) << "Tab goes on to a row";
    EXPECT_TRUE(next->showsFocusRing());
}

// Two hundred rows are made once; a tick that moves every open target to another
// group keeps every row widget and updates its texts in place.
TEST_F(ListsTest, TwoHundredRowsSurviveATick) {
    makeHome(sample(200));
    std::map<Uuid, RulesRow*> before;
    for (const Uuid& id : rules().order()) {
        before[id] = rules().row(id);
    }
    ASSERT_EQ(before.size(), 200u);
    const QString chipBefore = rules().row(uuid(1))->chip()->text();

    tickBy(7.5 * hour);
    EXPECT_EQ(rules().titles(), (std::vector<QString>{"Tomorrow", "Needs a schedule"}));
    const std::vector<Uuid> order = rules().order();
    ASSERT_EQ(order.size(), 200u);
    for (const Uuid& id : order) {
        EXPECT_EQ(rules().row(id), before.at(id));
    }
    EXPECT_NE(rules().row(uuid(1))->chip()->text(), chipBefore);
    EXPECT_EQ(rules().row(uuid(1))->row().status.kind(), TargetStatus::Kind::closed);
}

// Each row's tile asks for its application's name and icon on the main thread: all of
// them are answered from one read of the catalogue, made on the pool.
TEST_F(ListsTest, TwoHundredApplicationRowsCostOneCatalogueReadOffTheMainThread) {
    std::vector<CatalogueEntry> installed;
    for (int n = 1; n <= 200; ++n) {
        const std::string id = "app" + std::to_string(n);
        installed.push_back({id, "App " + std::to_string(n), "/apps/" + id + ".desktop", "", {}});
    }
    catalogue.setApplications(std::move(installed));
    makeHome(sample(200));
    ASSERT_EQ(rules().order().size(), 200u);
    for (int n : {1, 200}) {
        const auto* tile = rules().row(uuid(n))->findChild<KindTile*>();
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->face(), KindTileFace::of(app(n).kind, KindTileFace::App::withoutIcon)) << n;
    }
    tickBy(60);
    EXPECT_EQ(catalogue.reads(), 1);
    EXPECT_EQ(catalogue.lookups(), 0);
    EXPECT_FALSE(catalogue.readingThreads().contains(std::this_thread::get_id()));
}

// A window opened while the catalogue's read is held (an entry on a mount that never
// answers) waits for nothing: its rows show that nothing is known yet, and take up each
// application's face at the first tick after the read lands.
TEST_F(ListsTest, RowsShownBeforeTheCataloguesReadTakeItUpOnceItLands) {
    catalogue.setApplications({{"app1", "App 1", "/apps/app1.desktop", "", {}}});
    std::promise<void> released;
    const std::shared_future<void> release = released.get_future().share();
    listing.onRead = [release] { release.wait_for(std::chrono::seconds(60)); };
    readsCatalogueFirst = false;
    makeHome(sample(1));
    const auto* tile = rules().row(uuid(1))->findChild<KindTile*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->face(), KindTileFace::of(app(1).kind, KindTileFace::App::notInstalled))
        << "the window waited for the catalogue's read";

    released.set_value();
    settle();
    tickBy(1);
    EXPECT_EQ(tile->face(), KindTileFace::of(app(1).kind, KindTileFace::App::withoutIcon));
}

TEST_F(ListsTest, EmptyHomeInvitesAndAFilterHidesTheFoot) {
    makeHome(SharedState{});
    EXPECT_FALSE(rules().invitation()->isHidden());
    EXPECT_FALSE(rules().foot()->isHidden());
    EXPECT_TRUE(rules().titles().empty());
}

TEST_F(ListsTest, RowMenuChangesTheAnchorThroughTheModel) {
    SharedState state = sample(2);
    makeHome(state);
    choose(rules().makeMenu(uuid(1)), "Also hold it in the Anchor");
    EXPECT_EQ(model->state().config.anchor.kinds, std::vector{TargetKind::macApp("app1")});
    EXPECT_TRUE(rules().row(uuid(1))->row().held);
    EXPECT_FALSE(rules().row(uuid(1))->heldMark()->isHidden());

    choose(rules().makeMenu(uuid(1)), "Take it off the anchor");
    EXPECT_TRUE(model->state().config.anchor.kinds.empty());

    state.config.anchor.isAnchored = true;
    replaceState(state);
    EXPECT_EQ(rules().makeMenu(uuid(1)), nullptr) << "no item while the Anchor holds";
}

TEST_F(ListsTest, RefusedAddShowsTheAnchorAlert) {
    SharedState state = sample(1);
    makeHome(state);
    QMenu* menu = rules().makeMenu(uuid(1));
    // Listed meanwhile by another window: the model refuses the add with its text.
    state.config.anchor.kinds = {TargetKind::macApp("app1")};
    replaceState(state);
    choose(menu, "Also hold it in the Anchor");
    ASSERT_NE(rules().anchorAlert(), nullptr);
    EXPECT_EQ(rules().anchorAlert()->windowTitle(), "Anchor");
    EXPECT_EQ(rules().anchorAlert()->text(), "That is already held.");
    rules().anchorAlert()->close();
}

TEST_F(ListsTest, HeldListRemovesOffersAndOpensRules) {
    SharedState state = sample(3);
    makeHome(state, "anchor");
    EXPECT_TRUE(rules().isHidden());
    EXPECT_FALSE(held().isHidden());
    EXPECT_EQ(held().label()->text(), "Held");
    EXPECT_EQ(held().emptyText()->text(), "Nothing held yet.");
    EXPECT_EQ(held().addButton()->text(), "Choose apps");
    ASSERT_FALSE(held().offer()->isHidden());

    QTest::mouseClick(held().offer(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(model->state().config.anchor.kinds,
              (std::vector{TargetKind::macApp("app1"), TargetKind::macApp("app2"),
                           TargetKind::macApp("app3")}));
    EXPECT_TRUE(held().offer()->isHidden());
    ASSERT_EQ(held().rows().size(), 3u);
    EXPECT_EQ(held().addButton()->text(), "Add to the list");

    HeldRow* first = held().rows()[0];
    QTest::mouseClick(held().rows()[1]->removeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(model->state().config.anchor.kinds,
              (std::vector{TargetKind::macApp("app1"), TargetKind::macApp("app3")}));
    ASSERT_EQ(held().rows().size(), 2u);
    EXPECT_EQ(held().rows()[0], first) << "rows are updated in place";

    choose(held().makeMenu(first->row().menu, first->row().kind), "Open its rule");
    EXPECT_EQ(home().half(), Half::rules);
    EXPECT_EQ(home().selection(), uuid(1));
}

TEST_F(ListsTest, HoldingListIsReadOnlyButItsMenusWork) {
    SharedState state = sample(1);
    state.config.anchor.kinds = {TargetKind::macApp("app1"), TargetKind::host("chat.example")};
    state.config.anchor.isAnchored = true;
    makeHome(state, "anchor");
    ASSERT_EQ(held().rows().size(), 2u);
    for (HeldRow* row : held().rows()) {
        EXPECT_TRUE(row->removeButton()->isHidden());
    }
    EXPECT_TRUE(held().addButton()->isHidden());
    EXPECT_TRUE(held().offer()->isHidden());

    // A kind no target covers becomes a target and opens in the Rules half.
    HeldRow* chat = held().rows()[1];
    choose(held().makeMenu(chat->row().menu, chat->row().kind), "Give it hours too");
    ASSERT_EQ(model->state().config.targets.size(), 2u);
    EXPECT_EQ(model->state().config.targets[1].kind, TargetKind::host("chat.example"));
    EXPECT_EQ(home().selection(), model->state().config.targets[1].id);
    EXPECT_EQ(home().half(), Half::rules);
}

// While the Anchor holds, nothing in a held row takes Tab but the row itself: Tab reaches
// each row, its ring shows, and Shift+F10 opens the menu a right click opens.
TEST_F(ListsTest, WhileTheAnchorHoldsTabReachesEachHeldRowAndItsMenu) {
    MenuKeys::watch();
    showHolding();
    const std::vector<HeldRow*> rows = held().rows();
    ASSERT_EQ(rows.size(), 2u);
    const char* items[] = {"Open its rule", "Give it hours too"};
    for (std::size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(items[n]);
        for (int presses = 0; presses < 60 && QApplication::focusWidget() != rows[n];
             ++presses) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from != nullptr ? from : root.get(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), rows[n]);
        EXPECT_TRUE(rows[n]->showsFocusRing());
        EXPECT_TRUE(rows[n]->removeButton()->isHidden());

        QTest::keyClick(rows[n], Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), items[n]);
        menu->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        // The offscreen platform hands the activation to no window as a popup closes.
        QCoreApplication::processEvents();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        // The row whose menu closed keeps the focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == rows[n]; }));
    }
}

// Tab from the Anchor switch reaches the held rows under it before anything beside the list.
TEST_F(ListsTest, WhileTheAnchorHoldsTabReachesTheHeldRowsBeforeThePaneBeside) {
    showHolding();
    const std::vector<HeldRow*> rows = held().rows();
    ASSERT_EQ(rows.size(), 2u);
    QAbstractButton* half = nullptr;
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QStringLiteral("Anchor") && button->isVisible()) {
            half = button;
        }
    }
    ASSERT_NE(half, nullptr);
    half->setFocus(Qt::TabFocusReason);
    const int listRight = held().mapTo(root.get(), QPoint(held().width(), 0)).x();
    QStringList passed;
    for (int presses = 0; presses < 60 && QApplication::focusWidget() != rows[0]; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        if (now != rows[0] && now->mapTo(root.get(), QPoint(0, 0)).x() >= listRight) {
            passed << now->accessibleName() + QStringLiteral(" (") + now->metaObject()->className() + ")";
        }
    }
    ASSERT_EQ(QApplication::focusWidget(), rows[0]);
    EXPECT_TRUE(passed.isEmpty()) << passed.join(QStringLiteral(", ")).toStdString();
    QTest::keyClick(rows[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
}

// The "has a rule" badge sits right after the name, wherever the row ends.
TEST_F(ListsTest, TheRuledBadgeFollowsTheHeldName) {
    SharedState state = sample(1);
    state.config.anchor.kinds = {TargetKind::macApp("app1")};
    makeHome(state, "anchor");
    ASSERT_EQ(held().rows().size(), 1u);
    HeldRow* row = held().rows()[0];
    ASSERT_FALSE(row->badge()->isHidden());
    // OneLine has no meta-object of its own, so findChild would take any widget for it.
    const OneLine* name = nullptr;
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (const auto* line = dynamic_cast<const OneLine*>(child)) {
            name = line;
            break;
        }
    }
    ASSERT_NE(name, nullptr);
    const int gap = row->badge()->geometry().left() - name->geometry().right() - 1;
    EXPECT_GE(gap, 0);
    EXPECT_LE(gap, 10);
    EXPECT_GT(row->width() - row->badge()->geometry().right(), 100) << "the row is wide";
}

TEST_F(ListsTest, AddButtonOffersTheAnchorsChoice) {
    makeHome(sample(1), "anchor");
    QTest::mouseClick(held().addButton(), Qt::LeftButton);
    ASSERT_NE(held().addChoice(), nullptr);
    EXPECT_TRUE(held().addChoice()->isVisible());
    held().addChoice()->close();
}

}  // namespace liststest
}  // namespace
}  // namespace kestrova::app
