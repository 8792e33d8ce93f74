// The views the main window keeps while it is closed to the tray: a hidden window's views
// leave the model's ticks and changes alone, and are current again once it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "../../model/ModelFixture.h"
#include "app/views/anchor/AnchorScheduleScreen.h"
#include "app/views/anchor/AnchorScopeScreen.h"
#include "app/views/anchor/AnchorScreen.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/hero/TargetHero.h"

namespace kestrova::app {
namespace {
namespace hiddenwindowviewstest {

using testing::app;
using testing::rule;

struct ViewCase {
    const char* name;
    std::function<QWidget*(AppModel&, QWidget*)> make;
    std::function<std::string(QWidget*)> read;
    std::function<void(SharedState&)> change;
};

class HiddenWindowViewsTest : public testing::ModelTest {};

TEST_F(HiddenWindowViewsTest, AHiddenWindowsViewsWaitForItToShowAgain) {
    const ViewCase cases[] = {
        {"rule editor",
         [](AppModel& shared, QWidget* window) {
             return new RuleEditor(shared, shared.state().config.targets[0].id, window);
         },
         [](QWidget* view) { return static_cast<RuleEditor*>(view)->header()->card().name; },
         [](SharedState& state) { state.config.targets[0].nickname = "Evening videos"; }},
        {"anchor schedule screen",
         [](AppModel& shared, QWidget* window) { return new AnchorScheduleScreen(shared, [] {}, window); },
         [](QWidget* view) {
             return static_cast<AnchorScheduleScreen*>(view)->frame()->lead().toStdString();
         },
         [](SharedState& state) { state.config.anchor.isAnchored = true; }},
        {"anchor scope screen",
         [](AppModel& shared, QWidget* window) { return new AnchorScopeScreen(shared, [] {}, window); },
         [](QWidget* view) { return static_cast<AnchorScopeScreen*>(view)->explanation().toStdString(); },
         [](SharedState& state) { state.config.anchor.scope = AnchorProfile::Scope::everythingExcept; }},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.config.targets = {app(1, rule(60))};
        make(state);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QWidget* view = c.make(*model, &window);
        column->addWidget(view);
        window.resize(700, 600);
        window.show();
        QApplication::processEvents();
        const std::string before = c.read(view);

        // Closed: a change saved elsewhere and the ticks after it leave the view as it was.
        window.hide();
        SharedState changed = model->state();
        c.change(changed);
        store.save(changed);
        model->enforce("test");
        clock.advance(60);
        model->tick();
        EXPECT_EQ(c.read(view), before);

        // Shown again: the view as the model is now, and each change followed as before.
        window.show();
        QApplication::processEvents();
        const std::string shown = c.read(view);
        EXPECT_NE(shown, before);
        store.save(state);
        model->enforce("test");
        EXPECT_EQ(c.read(view), before);
    }
}

}  // namespace hiddenwindowviewstest
}  // namespace
}  // namespace kestrova::app
