// The kit's widgets need an application object; fonts are registered once for
// every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/EmberFont.h"

int main(int argc, char** argv) {
    // Test discovery runs this program without the suite's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    kestrova::EmberFont::loadFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
