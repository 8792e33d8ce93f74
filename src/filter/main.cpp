#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/BuildSettings.h"
#include "filter/FilterService.h"
#include "filter/Firewall.h"
#include "filter/Options.h"

int main(int argc, char** argv) {
    using namespace kestrova;
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kestrova-filter: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", usage().c_str());
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", std::string(BuildSettings::shortVersion()).c_str());
        return 0;
    }
    if (options->printRules) {
        const Firewall firewall(options->queue);
        std::printf("%s", firewall.describe(FirewallBackend::nftables).c_str());
        std::printf("%s", firewall.describe(FirewallBackend::iptables).c_str());
        return 0;
    }
    if (geteuid() != 0) {
        std::fprintf(stderr,
                     "kestrova-filter: must run as root: it installs firewall rules, reads the "
                     "netfilter queue and looks up the processes behind connections.\n");
        return 1;
    }
    FilterService service(*options);
    const int status = service.run(error);
    if (status != 0) {
        std::fprintf(stderr, "kestrova-filter: %s\n", error.c_str());
    }
    return status;
}
