#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/EmberFont.h"

namespace kestrova::app {
namespace {
namespace widgetapplication {

// The widget suites share gtest's main: one application object for the whole run,
// made here unless a test made one first, with the kit's fonts, and ended before exit.
class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        EmberFont::loadFonts();
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "kestrova_app_ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const widgetApplication =
    ::testing::AddGlobalTestEnvironment(new WidgetApplication);

}  // namespace widgetapplication
}  // namespace
}  // namespace kestrova::app
