// The whole application at rest: `kestrova --background` started as a user's session
// starts it, on the real backends, with 200 targets of 4 windows each and nothing to
// count or block. After it settles, its CPU time is taken over KESTROVA_AT_REST_SECONDS
// (60 by default) and reported as a share of one core, with its resident memory; a bare
// Qt tray program runs beside it over the same seconds, and the ratio of the two is
// reported too. Run it inside a desktop session (tests/desktop/session.sh): the tray,
// the front-application and idle queries need one. Its home, data and configuration
// folders are a fresh temporary folder.
//
// The same at rest on a busy machine: while it is measured, other programs start about
// 50 short processes a second (a build's compilers, a shell loop), run as the user's own
// or, where the benchmark runs as root, as another user's (nobody's). "pids/s" is every
// pid the machine handed out a second over the run, the churn and anything else.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"

namespace {

using namespace kestrova;

void AppAtRest(benchmark::State& run) {
    bench::measureBeside(run, bench::twoHundredTargets(), {KESTROVA_APP_PROGRAM, "--background"},
                         KESTROVA_BARE_TRAY_PROGRAM, "bare tray");
}

// A process that starts `perSecond` processes of a tenth of a second each, as `uid`
// when given, until it is ended.
class Churn {
public:
    Churn(int perSecond, std::optional<uid_t> uid) {
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            _exit(0);
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0))
            _exit(1);
        const auto every = std::chrono::microseconds(1'000'000 / perSecond);
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            if (::fork() == 0) {
                ::execl("/bin/sleep", "sleep", "0.1", static_cast<char*>(nullptr));
                _exit(127);
            }
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            next += every;
            std::this_thread::sleep_until(next);
        }
    }
    ~Churn() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

private:
    pid_t pid_ = -1;
};

std::optional<long> lastPid() {
    std::ifstream loadavg("/proc/loadavg");
    std::string field;
    for (int i = 0; i < 5 && loadavg >> field; ++i) {
    }
    return loadavg ? std::optional<long>(std::stol(field)) : std::nullopt;
}

// run.range(0): 1 for the user's own processes, 0 for another user's.
void AppAtRestWhileProcessesStart(benchmark::State& run) {
    const bool own = run.range(0) == 1;
    if (!own && ::geteuid() != 0) {
        run.SkipWithError("another user's processes are started only by root");
        return;
    }
    const auto before = lastPid();
    const auto start = std::chrono::steady_clock::now();
    {
        const Churn churn(50, own ? std::nullopt : std::optional<uid_t>(65534));
        bench::measureBeside(run, bench::twoHundredTargets(), {KESTROVA_APP_PROGRAM, "--background"},
                             KESTROVA_BARE_TRAY_PROGRAM, "bare tray");
    }
    const auto after = lastPid();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Pids wrap at pid_max; a run that saw a wrap says nothing of the rate.
    if (before && after && *after > *before)
        run.counters["pids/s"] = double(*after - *before) / seconds;
}

}  // namespace

BENCHMARK(AppAtRest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(AppAtRestWhileProcessesStart)
    ->ArgName("own")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
