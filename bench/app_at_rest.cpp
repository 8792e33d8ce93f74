// The whole application at rest: `kestrova --background` started as a user's session
// starts it, on the real backends, with 200 targets of 4 windows each and nothing to
// count or block. After it settles, its CPU time (utime + stime from /proc) is taken
// over KESTROVA_AT_REST_SECONDS (60 by default) and reported as a share of one core,
// with its resident memory. Run it inside a desktop session (tests/desktop/session.sh):
// the tray, the front-application and idle queries need one. Its home, data and
// configuration folders are a fresh temporary folder.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TwoHundredTargets.h"
#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/memory/MemorySystemLog.h"

namespace {

using namespace kestrova;
namespace fs = std::filesystem;

int secondsFrom(const char* name, int fallback) {
    const char* asked = getenv(name);
    return asked ? std::max(1, atoi(asked)) : fallback;
}

fs::path freshHome() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    const fs::path home = mkdtemp(pattern.data());
    for (const auto& [name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", ".config"},
                                       {"XDG_DATA_HOME", ".local/share"},
                                       {"XDG_CACHE_HOME", ".cache"},
                                       {"XDG_STATE_HOME", ".local/state"},
                                       {"KESTROVA_HOME", ".local/share/kestrova"}}) {
        fs::create_directories(home / folder);
        setenv(name, (home / folder).c_str(), 1);
    }
    return home;
}

void seedState() {
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    LinuxSystemClock clock;
    MemorySystemLog log;
    SharedStore store(suite.defaults(), clock, log, SharedStore::applicationIdentifier());
    store.save(bench::twoHundredTargets());
}

pid_t startApplication() {
    const pid_t child = fork();
    if (child == 0) {
        execl(KESTROVA_APP_PROGRAM, KESTROVA_APP_PROGRAM, "--background", nullptr);
        _exit(127);
    }
    return child;
}

// utime + stime in seconds; fields 14 and 15 of /proc/PID/stat, after the name.
double cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(file)), {});
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field)
        fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double residentMegabytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return -1;
}

void AppAtRest(benchmark::State& run) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const int seconds = secondsFrom("KESTROVA_AT_REST_SECONDS", 60);
    const int settle = secondsFrom("KESTROVA_AT_REST_SETTLE_SECONDS", 10);
    const fs::path home = freshHome();
    seedState();
    const pid_t app = startApplication();
    for (auto _ : run) {
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        const double before = cpuSeconds(app);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double after = cpuSeconds(app);
        if (before < 0 || after < 0) {
            run.SkipWithError("the application ended early");
            break;
        }
        run.counters["cpu % of a core"] = (after - before) / seconds * 100;
        run.counters["rss MB"] = residentMegabytes(app);
    }
    kill(app, SIGTERM);
    waitpid(app, nullptr, 0);
    fs::remove_all(home);
}

}  // namespace

BENCHMARK(AppAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
