// The main window on a real X server with no compositor, where Qt calls a window buried
// under others exposed: with a target open now, its hero's hourglass runs and its walls
// glow; under a window that covers it whole nothing of it moves, and all of it moves
// again once it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <vector>

#include "../DesktopSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuRoute.h"
#include "app/views/home/RootView.h"
#include "app/views/preview/PreviewModel.h"
#include "ui/EmberWall.h"
#include "ui/LivingHourglass.h"
#include "ui/ReduceMotion.h"

namespace kestrova {
namespace {
namespace mainwindowcoveredtest {

class MainWindowCovered : public testing::Test {
protected:
    void SetUp() override {
        if (!display.usable() || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        ReduceMotion::instance().setOn(false);
        preview = std::make_unique<app::PreviewModel>();
        preview->model().finishGuide(Half::rules);
        window = std::make_unique<app::MainWindow>(menu, [this] { return preview->model().dropRefusal(); });
        auto* root = new app::RootView(preview->model(), preview->notifications(), window.get());
        root->followMenu(menu);
        window->setContent(root);
        window->setGeometry(150, 100, 900, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return heroRunning() && anyWallMoving(); }, 20000))
            << "the hero's hourglass or the wall stands still on an open window";
    }

    void TearDown() override {
        window.reset();
        preview.reset();
    }

    // The figures and walls declare no meta-object of their own, so findChildren cannot tell them.
    template <class Part>
    std::vector<const Part*> parts() const {
        std::vector<const Part*> found;
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            if (const auto* part = dynamic_cast<const Part*>(widget)) {
                found.push_back(part);
            }
        }
        return found;
    }

    bool heroRunning() const {
        for (const LivingHourglass* glass : parts<LivingHourglass>()) {
            if (glass->isVisible() && glass->state().isRunning && glass->ticking()) {
                return true;
            }
        }
        return false;
    }

    bool anyWallMoving() const {
        for (const EmberWall* wall : parts<EmberWall>()) {
            if (wall->isVisible() && wall->isAnimating()) {
                return true;
            }
        }
        return false;
    }

    bool anythingMoving() const {
        for (const LivingHourglass* glass : parts<LivingHourglass>()) {
            if (glass->ticking()) {
                return true;
            }
        }
        return anyWallMoving();
    }

    void expectStillWhileCovered(const std::function<void()>& cover, const std::function<void()>& uncover) {
        cover();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !anythingMoving(); }, 10000))
            << "something moves in a main window covered whole";
        // Qt still calls the window exposed: only the server's word stopped it.
        EXPECT_TRUE(window->windowHandle()->isExposed());
        uncover();
        EXPECT_TRUE(QTest::qWaitFor([&] { return heroRunning() && anyWallMoving(); }, 10000))
            << "the main window stays still once it shows again";
    }

    test::TestDisplay display;
    app::MenuRoute menu;
    std::unique_ptr<app::PreviewModel> preview;
    std::unique_ptr<app::MainWindow> window;
};

// A window the window manager stacks over ours, larger than the screen.
TEST_F(MainWindowCovered, NothingMovesUnderAManagedWindow) {
    QWidget other;
    other.setGeometry(0, 0, 1400, 900);
    expectStillWhileCovered(
        [&] {
            other.show();
            other.raise();
            other.activateWindow();
        },
        [&] { other.hide(); });
}

// Another program's window over the whole screen, placed there without the window manager,
// as a screen locker places its window.
TEST_F(MainWindowCovered, NothingMovesUnderAnotherProgramsWindow) {
    xcb_connection_t* c = display.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t other = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, display.root(), 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    expectStillWhileCovered(
        [&] {
            xcb_map_window(c, other);
            xcb_flush(c);
        },
        [&] {
            xcb_unmap_window(c, other);
            xcb_flush(c);
        });
    xcb_destroy_window(c, other);
    xcb_flush(c);
}

}  // namespace mainwindowcoveredtest
}  // namespace
}  // namespace kestrova
