// The ember wall on a real X server with no compositor, where Qt calls a window buried
// under others exposed: the glow stands still while another window covers its window
// whole, and moves again once any of it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <xcb/xcb.h>

#include <functional>
#include <memory>

#include "../DesktopSupport.h"
#include "ui/EmberWall.h"
#include "ui/ReduceMotion.h"

namespace kestrova {
namespace {
namespace emberwalldesktoptest {

// Something that covers the whole screen and can be taken away again.
struct Cover {
    std::function<void()> show;
    std::function<void()> hide;
};

class EmberWallDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (!display.usable() || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
        ReduceMotion::instance().setOn(false);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        wall = new EmberWall;
        layout->addWidget(wall);
        window->setGeometry(200, 150, 360, 240);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return wall->isAnimating(); }, 10000));
    }

    void expectStillWhileCovered(const Cover& cover) {
        cover.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wall->isAnimating(); }, 10000))
            << "the wall moves under a window that covers it whole";
        // Qt still calls the window exposed: only the server's word stopped the glow.
        EXPECT_TRUE(window->windowHandle()->isExposed());
        cover.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return wall->isAnimating(); }, 10000))
            << "the wall stays still once its window shows again";
    }

    test::TestDisplay display;
    std::unique_ptr<QWidget> window;
    EmberWall* wall = nullptr;
};

// Another program's window over the whole screen, placed there without the window
// manager, as a screen locker or a full-screen game places its window.
TEST_F(EmberWallDesktop, StandsStillUnderAnotherProgramsWindow) {
    xcb_connection_t* c = display.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t other = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, display.root(), 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    expectStillWhileCovered({[&] {
                                 xcb_map_window(c, other);
                                 xcb_flush(c);
                             },
                             [&] {
                                 xcb_unmap_window(c, other);
                                 xcb_flush(c);
                             }});
    xcb_destroy_window(c, other);
    xcb_flush(c);
}

// A window the window manager stacks over ours, larger than the screen.
TEST_F(EmberWallDesktop, StandsStillUnderAManagedWindow) {
    QWidget other;
    other.setGeometry(0, 0, 1400, 900);
    expectStillWhileCovered({[&] {
                                 other.show();
                                 other.raise();
                                 other.activateWindow();
                             },
                             [&] { other.hide(); }});
}

TEST_F(EmberWallDesktop, MovesWhilePartlyCovered) {
    QWidget other;
    other.setGeometry(0, 0, 300, 200);
    other.show();
    other.raise();
    // The server speaks of our window when it maps the other, before it exposes that one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_TRUE(wall->isAnimating());
}

}  // namespace emberwalldesktoptest
}  // namespace
}  // namespace kestrova
