/*
 * Drives a window through its menu actions and checks the traffic both ways. Triggering an action
 * writes a request or a half into the shared MenuRoute, while changes to the route or to the drop
 * refusal come back as enabled states, ticks, tooltips and text. Route changes reach the actions
 * by themselves, but a changed refusal shows only after updateAnchorItems().
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <memory>

#include "app/shell/MainWindow.h"
#include "app/shell/MenuRoute.h"

namespace kestrova::app {
namespace {
namespace mainwindowtest {

using Request = MenuRoute::Request;

// Members are built in declaration order and destroyed in reverse, so the window, which uses the
// route and reads the refusal through its callback, must stay last.
class MainWindowMenus : public ::testing::Test {
protected:
    MenuRoute route;
    // Empty means that the Anchor may be dropped.
    std::optional<Policy::DropRefusal> refusal;
    MainWindow window{route, [this] { return refusal; }};
};

TEST_F(MainWindowMenus, MenusCarryTheirTitlesAndShortcuts) {
    QStringList titles;
    for (auto* action : window.menuBar()->actions())
        titles << action->text();
    // The list comparison fixes the order of the menus as well as their titles.
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "Rules", "Anchor", "&Help"}));

    const std::pair<QAction*, QString> shortcuts[] = {
        {window.rulesHalfAction(), "Ctrl+1"},
        {window.anchorHalfAction(), "Ctrl+2"},
        {window.addApplicationAction(), "Ctrl+N"},
        {window.addWebsiteAction(), "Ctrl+Shift+N"},
        {window.visualizeAction(), "Ctrl+Shift+V"},
        {window.dropAnchorAction(), "Ctrl+D"},
        {window.quitAction(), "Ctrl+Q"},
    };
    for (const auto& [action, keys] : shortcuts) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_EQ(action->shortcut().toString(), keys);
    }
    EXPECT_EQ(window.addApplicationAction()->text(), QString::fromUtf8("Add Application\u2026"));
    EXPECT_EQ(window.visualizeAction()->text(), QString::fromUtf8("Visualize Windows\u2026"));
    EXPECT_EQ(window.windowTitle(), "Kestrova");
}

TEST_F(MainWindowMenus, EachCommandLeavesItsRequestAndARepeatAnnouncesNothing) {
    // Visualize Windows is disabled until a rule is open, and trigger() does nothing on a disabled
    // action.
    route.setHasRuleOpen(true);
    const std::pair<QAction*, Request> commands[] = {
        {window.addApplicationAction(), Request::addApplication},
        {window.addWebsiteAction(), Request::addWebsite},
        {window.visualizeAction(), Request::visualizeWindows},
        {window.dropAnchorAction(), Request::dropAnchor},
    };
    for (const auto& [action, request] : commands) {
        SCOPED_TRACE(action->text().toStdString());
        // Cleared before the spy is attached, so that neither the previous command's request nor
        // this reset is counted.
        route.setRequest(std::nullopt);
        QSignalSpy announced(&route, &MenuRoute::requestChanged);
        action->trigger();
        action->trigger();
        EXPECT_EQ(route.request(), request);
        // Two triggers give one signal, since the second leaves the request as it was.
        EXPECT_EQ(announced.count(), 1);
    }
}

TEST_F(MainWindowMenus, TheHalfTogglesFollowTheRouteAndKeepTheirTick) {
    QSignalSpy changed(&route, &MenuRoute::halfChanged);
    window.anchorHalfAction()->trigger();
    EXPECT_EQ(route.half(), Half::anchor);
    EXPECT_TRUE(window.anchorHalfAction()->isChecked());
    EXPECT_FALSE(window.rulesHalfAction()->isChecked());

    // Triggering a checkable action again would normally untick it; the current half must keep its
    // tick, and the route must not announce a change.
    window.anchorHalfAction()->trigger();
    EXPECT_EQ(route.half(), Half::anchor);
    EXPECT_TRUE(window.anchorHalfAction()->isChecked());
    EXPECT_EQ(changed.count(), 1);

    // Set on the route and not through the menu, to show that the ticks follow it.
    route.setHalf(Half::rules);
    EXPECT_TRUE(window.rulesHalfAction()->isChecked());
}

TEST_F(MainWindowMenus, VisualizeWindowsWaitsForAnOpenRule) {
    EXPECT_FALSE(window.visualizeAction()->isEnabled());
    EXPECT_EQ(window.visualizeAction()->toolTip(), "Open a rule first.");
    route.setHasRuleOpen(true);
    EXPECT_TRUE(window.visualizeAction()->isEnabled());
    EXPECT_EQ(window.visualizeAction()->toolTip(), "The week as a grid.");
}

TEST_F(MainWindowMenus, DropAnchorIsDisabledWithTheRefusalAndItsFirstSentenceBelow) {
    EXPECT_TRUE(window.dropAnchorAction()->isEnabled());
    EXPECT_FALSE(window.refusalLineAction()->isVisible());
    EXPECT_EQ(window.dropAnchorAction()->toolTip(),
              "Locks everything the Anchor holds. Only your iPhone's tag lifts it.");

    // This refusal is a single sentence, so the tooltip and the line below the item read the same.
    refusal = Policy::DropRefusal::alreadyAnchored;
    window.updateAnchorItems();
    EXPECT_FALSE(window.dropAnchorAction()->isEnabled());
    EXPECT_EQ(window.dropAnchorAction()->toolTip(), "Already anchored.");
    EXPECT_TRUE(window.refusalLineAction()->isVisible());
    EXPECT_EQ(window.refusalLineAction()->text(), "Already anchored.");

    refusal = Policy::DropRefusal::noCloud;
    window.updateAnchorItems();
    const auto whole = window.dropAnchorAction()->toolTip();
    EXPECT_TRUE(whole.startsWith(window.refusalLineAction()->text()));
    EXPECT_EQ(window.refusalLineAction()->text(),
              "Kestrova cannot reach the sync folder, so the Anchor stops at this computer.");
    // With more than one sentence, the tooltip keeps the whole refusal and the line shows only its
    // start; the strict size comparison proves that something was cut.
    EXPECT_GT(whole.size(), window.refusalLineAction()->text().size());
}

// The full stop is kept and the rest dropped, so "One. Two." gives "One."; text without a stop
// comes back whole.
TEST(MainWindowText, FirstSentenceEndsAtTheFirstFullStop) {
    EXPECT_EQ(MainWindow::firstSentence("One. Two."), "One.");
    EXPECT_EQ(MainWindow::firstSentence("No stop"), "No stop");
}

TEST_F(MainWindowMenus, TheContentIsReplaced) {
    // Not deleted here: a main window owns its central widget.
    auto* view = new QWidget;
    window.setContent(view);
    EXPECT_EQ(window.centralWidget(), view);
}

}  // namespace mainwindowtest
}  // namespace
}  // namespace kestrova::app
