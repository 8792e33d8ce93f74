// The Linux workspace's per-pass work on this machine's /proc and, inside a desktop
// session (tests/desktop/session.sh), its X server: the listing the quitting step
// asks for every pass, the launch scan of every timer wake (the two share one look
// inside a pass), the window owners, and
// the stat reads and parsing under them, the listing and scan while 200
// applications have rules, one pass beside a process of 65,000 mappings, and one
// while the fingerprint worker reads a program of 2 GiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../tests/platform/ElfProgram.h"
#include "platform/linux/AppIdentifier.h"
#include "platform/linux/DesktopEntry.h"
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

// What a new process costs once, at its start or exec: the files it maps.
void MappingsOfOneProcess(benchmark::State& state) {
    const ProcFs proc;
    const ProcessId self = ::getpid();
    std::size_t mapped = 0;
    for (auto _ : state)
        mapped = proc.mappings(self).size();
    state.counters["mapped"] = double(mapped);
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

// What the other reads of a known process cost, beside its stat: its executable (this
// user's processes) and its /proc entry's owner (another user's).
void ExecutableOfEveryProcess(benchmark::State& state) {
    const ProcFs proc;
    const auto pids = proc.pids();
    for (auto _ : state) {
        for (ProcessId pid : pids)
            benchmark::DoNotOptimize(proc.executable(pid));
    }
    state.counters["processes"] = double(pids.size());
}

void OwnerOfEveryProcess(benchmark::State& state) {
    const ProcFs proc;
    const auto pids = proc.pids();
    for (auto _ : state) {
        for (ProcessId pid : pids)
            benchmark::DoNotOptimize(proc.owner(pid));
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

// The workspace's share of the enforcement pass while 200 applications have rules:
// what the quitting step asks (the listing) and the launch scan, with 30 programs of
// ours running, 10 of them renamed copies of ruled programs and 2 hidden from us
// (undumpable). Every fingerprint is read before the timing starts, off this thread.
class RuledPass : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        const auto apps = folder_ / "applications";
        fs::create_directories(apps);
        std::set<std::string> ids;
        for (int n = 0; n < 200; ++n) {
            const auto program = folder_ / ("app-" + std::to_string(n));
            fs::copy_file("/usr/bin/sleep", program);
            const std::string id = "org.example.app" + std::to_string(n);
            std::ofstream(apps / (id + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=App " << n << "\nExec=" << program.string() << "\n";
            ids.insert(id);
        }
        for (int n = 0; n < 30; ++n) {
            const auto program = folder_ / ("running-" + std::to_string(n));
            fs::copy_file(n < 10 ? "/usr/bin/sleep" : "/usr/bin/tail", program);
            std::vector<std::string> arguments{program.string()};
            if (n < 10)
                arguments.push_back("1000");
            else
                arguments.insert(arguments.end(), {"-f", "/dev/null"});
            children_.push_back(start(arguments, n >= 28));
        }
        workspace_ = std::make_unique<LinuxWorkspace>(AppIdentifier(readDesktopEntries({apps}), {apps}), windows());
        workspace_->setRuledApplications(ids);
        workspace_->settleFingerprints();
        workspace_->runningApplications();
        workspace_->settleFingerprints();
    }
    void TearDown(const benchmark::State&) override {
        workspace_.reset();
        for (pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        children_.clear();
        std::filesystem::remove_all(folder_);
    }

protected:
    static pid_t start(std::vector<std::string> arguments, bool undumpable) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (undumpable)
                ::prctl(PR_SET_DUMPABLE, 0);
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }

    std::filesystem::path folder_;
    std::vector<pid_t> children_;
    std::unique_ptr<LinuxWorkspace> workspace_;
};

// As the enforcer's timer asks them: the launches, then the quitting step's listing, in
// one pass and so of one look.
BENCHMARK_DEFINE_F(RuledPass, ListingAndLaunchScan)(benchmark::State& state) {
    std::size_t listed = 0;
    for (auto _ : state) {
        const WorkspacePass pass(*workspace_);
        benchmark::DoNotOptimize(workspace_->takeEvents());
        listed = workspace_->runningApplications().size();
    }
    state.counters["listed"] = double(listed);
}

// One pass while a process that maps one file 65,000 times under a 4,000-byte path
// (a maps file of about 270 MB) keeps forking: every pass meets a new pid of it, as a loop
// forking such a process makes; beside the same pass meeting a new pid with no such
// mappings (argument 0). One application has a rule, so every new process's program
// files are asked for. The forks are not timed.
class PassBesideManyMappings : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State& state) override {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        auto deep = folder_;
        while (deep.string().size() < 3800)
            deep /= std::string(200, 'm');
        fs::create_directories(deep);
        const auto mapped = deep / "mapped";
        std::ofstream(mapped) << std::string(4096, 'x');
        const auto apps = folder_ / "applications";
        fs::create_directories(apps);
        const auto program = folder_ / "ruled";
        fs::copy_file("/usr/bin/sleep", program);
        std::ofstream(apps / "org.example.ruled.desktop")
            << "[Desktop Entry]\nType=Application\nName=Ruled\nExec=" << program.string() << "\n";
        if (::pipe(ask_) != 0 || ::pipe(answer_) != 0)
            return;
        const long mappings = state.range(0) ? 65000 : 0;
        mapper_ = ::fork();
        if (mapper_ == 0) {
            const int fd = ::open(mapped.c_str(), O_RDONLY);
            for (long n = 0; n < mappings; ++n) {
                if (::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED)
                    ::_exit(1);
            }
            char byte = 0;
            while (::read(ask_[0], &byte, 1) == 1) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::pause();
                    ::_exit(0);
                }
                if (::write(answer_[1], &child, sizeof child) != sizeof child)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        workspace_ = std::make_unique<LinuxWorkspace>(AppIdentifier(readDesktopEntries({apps}), {apps}), windows());
        workspace_->setRuledApplications({"org.example.ruled"});
        workspace_->settleFingerprints();
    }
    void TearDown(const benchmark::State&) override {
        workspace_.reset();
        end(child_);
        end(mapper_);
        for (int fd : {ask_[0], ask_[1], answer_[0], answer_[1]})
            ::close(fd);
        std::filesystem::remove_all(folder_);
    }

protected:
    // A new pid of the mapper's, the one before it ended.
    void fork() {
        pid_t before = child_;
        const char byte = 1;
        pid_t child = 0;
        if (::write(ask_[1], &byte, 1) == 1 && ::read(answer_[0], &child, sizeof child) == sizeof child)
            child_ = child;
        end(before);
    }
    static void end(pid_t& pid) {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }

    std::filesystem::path folder_;
    int ask_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
    pid_t mapper_ = 0;
    pid_t child_ = 0;
    std::unique_ptr<LinuxWorkspace> workspace_;
};

BENCHMARK_DEFINE_F(PassBesideManyMappings, OnePassMeetingANewPid)(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fork();
        state.ResumeTiming();
        const WorkspacePass pass(*workspace_);
        benchmark::DoNotOptimize(workspace_->takeEvents());
        benchmark::DoNotOptimize(workspace_->runningApplications());
    }
}

// One pass while the fingerprint worker reads a ruled program of 2 GiB of nothing (a
// sparse ELF): the pass only looks up what is known, so it costs what a pass at rest does.
void PassWhileTheWorkerReadsTwoGigabytes(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const auto apps = folder / "applications";
    fs::create_directories(apps);
    const auto program = folder / "sparse";
    if (!kestrova::test::sparseProgram(program, (std::uint64_t(2) << 30) - 4096)) {
        state.SkipWithError("the temporary folder takes no sparse file of 2 GiB");
        return;
    }
    std::ofstream(apps / "org.example.sparse.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sparse\nExec=" << program.string() << "\n";
    LinuxWorkspace workspace(AppIdentifier(readDesktopEntries({apps}), {apps}), windows());
    if (state.range(0))
        workspace.setRuledApplications({"org.example.sparse"});
    for (auto _ : state) {
        const WorkspacePass pass(workspace);
        benchmark::DoNotOptimize(workspace.takeEvents());
        benchmark::DoNotOptimize(workspace.runningApplications());
    }
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK_REGISTER_F(RuledPass, ListingAndLaunchScan)->Unit(benchmark::kMicrosecond);
// Each pass waits on no read: the mapper's fork costs the untimed part only.
BENCHMARK_REGISTER_F(PassBesideManyMappings, OnePassMeetingANewPid)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);
BENCHMARK(PassWhileTheWorkerReadsTwoGigabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(StatParse);
BENCHMARK(StatOfOneProcess);
BENCHMARK(MappingsOfOneProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListPids)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatOfEveryProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExecutableOfEveryProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(OwnerOfEveryProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdentifyOneProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningApplications)->Unit(benchmark::kMicrosecond);
BENCHMARK(TakeEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrontApplication)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowOwners)->Unit(benchmark::kMicrosecond);
