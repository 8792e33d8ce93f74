/*
 * Checks that the application group is set and the bundle identifier begins with the shared
 * prefix.
 */
#include "core/BuildSettings.h"

#include <gtest/gtest.h>

namespace kestrova {

TEST(BuildSettings, IdentifiersAreSetAndShareThePrefix) {
    EXPECT_FALSE(BuildSettings::applicationGroup().empty());
    EXPECT_TRUE(BuildSettings::bundleIdentifier().starts_with(BuildSettings::bundlePrefix()));
}

}  // namespace kestrova
