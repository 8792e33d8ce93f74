#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/model/AppModel.h"

// The model and everything it links are Qt Core and D-Bus only: a Widgets dependency
// anywhere below it would define this for every target that links the model.
#ifdef QT_WIDGETS_LIB
#error "the application model must not depend on Qt Widgets"
#endif

namespace kestrova::app {
namespace {
namespace modellibrarytest {

TEST(ModelLibraryTest, TheModelsTestsRunWithoutQtWidgetsLoaded) {
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.good());
    std::string line;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("libQt6Widgets"), std::string::npos) << line;
        EXPECT_EQ(line.find("libQt6Gui"), std::string::npos) << line;
    }
}

}  // namespace modellibrarytest
}  // namespace
}  // namespace kestrova::app
