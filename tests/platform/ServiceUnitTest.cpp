/*
 * Checks how a systemd unit name is read from the text of a process's cgroup file, with a service,
 * a scope, legacy hierarchies and inputs that name no unit.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/linux/ServiceUnit.h"

namespace kestrova {
namespace {
namespace serviceunittest {

TEST(ServiceUnit, TheUnitIsTheLastStepOfTheControlGroup) {
    const struct {
        const char* cgroup;
        const char* unit;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/kestrova.service\n",
         "kestrova.service"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal-4242.scope\n",
         "app-org.gnome.Terminal-4242.scope"},
        // systemd's own line where it keeps the legacy hierarchies.
        {"12:cpu,cpuacct:/\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/kestrova.service\n0::/\n",
         "kestrova.service"},
        {"0::/\n", ""},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/kestrova.service/inner\n", ""},
        {"", ""},
    };
    // The last step itself must be a unit: ".../kestrova.service/inner" gives an empty name,
    // although a service stands one step above it.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.cgroup);
        EXPECT_EQ(unitOfCgroup(item.cgroup), item.unit);
    }
    // No process has the id 0, so the lookup ends in the empty name.
    EXPECT_EQ(unitOfProcess(0), "");
}

}  // namespace serviceunittest
}  // namespace
}  // namespace kestrova
