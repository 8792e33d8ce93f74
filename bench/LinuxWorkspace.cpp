// The Linux workspace's per-pass work on this machine's /proc and, inside a desktop
// session (tests/desktop/session.sh), its X server: the listing the quitting step
// asks for every pass, the launch scan of every timer wake, the window owners, and
// the stat reads and parsing under them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>

#include "platform/linux/AppIdentifier.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/X11Windows.h"

namespace {

using namespace kestrova;

std::unique_ptr<DesktopWindows> windows() {
    return DesktopWindows::forSession(DesktopSession::current());
}

void StatParse(benchmark::State& state) {
    const std::string line =
        "4242 (kestrova bench) S 17 4242 4200 34817 4242 4194304 1234 0 0 0 12 3 0 0 20 0 1 0 "
        "987654 123456789 2345 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 "
        "0 0 0 0";
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessStat::parse(line));
}

void StatOfOneProcess(benchmark::State& state) {
    const ProcFs proc;
    const ProcessId self = ::getpid();
    for (auto _ : state)
        benchmark::DoNotOptimize(proc.stat(self));
}

void ListPids(benchmark::State& state) {
    const ProcFs proc;
    for (auto _ : state)
        benchmark::DoNotOptimize(proc.pids());
    state.counters["processes"] = double(proc.pids().size());
}

// What reading every known process again costs.
void StatOfEveryProcess(benchmark::State& state) {
    const ProcFs proc;
    const auto pids = proc.pids();
    for (auto _ : state) {
        for (ProcessId pid : pids)
            benchmark::DoNotOptimize(proc.stat(pid));
    }
    state.counters["processes"] = double(pids.size());
}

// What a new process of the user costs a scan, beyond its stat.
void IdentifyOneProcess(benchmark::State& state) {
    const ProcFs proc;
    const auto identifier = AppIdentifier::fromSystem();
    const ProcessId self = ::getpid();
    for (auto _ : state) {
        benchmark::DoNotOptimize(proc.uids(self));
        benchmark::DoNotOptimize(identifier.identify(proc, self));
    }
}

void RunningApplications(benchmark::State& state) {
    LinuxWorkspace workspace(AppIdentifier::fromSystem(), windows());
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace.runningApplications());
}

void TakeEvents(benchmark::State& state) {
    LinuxWorkspace workspace(AppIdentifier::fromSystem(), windows());
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace.takeEvents());
}

void FrontApplication(benchmark::State& state) {
    LinuxWorkspace workspace(AppIdentifier::fromSystem(), windows());
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace.frontApplication());
}

void WindowOwners(benchmark::State& state) {
    auto source = windows();
    if (!source) {
        state.SkipWithError("no window source: run inside tests/desktop/session.sh");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(source->windowOwners());
    state.counters["owners"] = double(source->windowOwners().size());
}

}  // namespace

BENCHMARK(StatParse);
BENCHMARK(StatOfOneProcess);
BENCHMARK(ListPids)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatOfEveryProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdentifyOneProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningApplications)->Unit(benchmark::kMicrosecond);
BENCHMARK(TakeEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrontApplication)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowOwners)->Unit(benchmark::kMicrosecond);
