// What the benchmarks of whole programs at rest share: a fresh home for the program,
// starting it, and its CPU time and resident memory read from /proc.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/store/SharedStore.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/SharedSuite.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova::bench {

inline int secondsFrom(const char* name, int fallback) {
    const char* asked = getenv(name);
    return asked ? std::max(1, atoi(asked)) : fallback;
}

// Home, data and configuration folders in `home`, for this process and the programs it
// starts from now on.
inline void useHome(const std::filesystem::path& home) {
    for (const auto& [name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", ".config"},
                                       {"XDG_DATA_HOME", ".local/share"},
                                       {"XDG_CACHE_HOME", ".cache"},
                                       {"XDG_STATE_HOME", ".local/state"},
                                       {"KESTROVA_HOME", ".local/share/kestrova"}}) {
        std::filesystem::create_directories(home / folder);
        setenv(name, (home / folder).c_str(), 1);
    }
}

// The same in a new temporary folder.
inline std::filesystem::path freshHome() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kestrova-bench-XXXXXX").string();
    const fs::path home = mkdtemp(pattern.data());
    useHome(home);
    return home;
}

// A started program, ended and waited for when this goes.
class Program {
public:
    explicit Program(const std::vector<std::string>& command) {
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (const std::string& word : command)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }

    // Nanoseconds on a CPU by thread, the scheduler's own count (/proc/PID/stat counts in
    // ticks of 10 ms, too coarse for a program that idles); empty once it has ended.
    using CpuSample = std::map<std::string, long long>;
    CpuSample cpuSample() const {
        namespace fs = std::filesystem;
        std::error_code error;
        CpuSample sample;
        for (const auto& task :
             fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            std::ifstream stat(task.path() / "schedstat");
            long long onCpu = 0;
            if (stat >> onCpu)
                sample[task.path().filename().string()] = onCpu;
        }
        return alive() ? sample : CpuSample{};
    }

    // Seconds on a CPU between two samples. A thread that ended between them takes its
    // time along (idle pool threads, in practice); one that started counts from zero.
    static double cpuSecondsBetween(const CpuSample& before, const CpuSample& after) {
        long long nanoseconds = 0;
        for (const auto& [thread, onCpu] : after) {
            const auto earlier = before.find(thread);
            nanoseconds += onCpu - (earlier == before.end() ? 0 : earlier->second);
        }
        return double(nanoseconds) / 1e9;
    }

    double residentMegabytes() const {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(file, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stod(line.substr(6)) / 1024;
        return -1;
    }

private:
    bool alive() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

    pid_t pid_ = -1;
};

// The state document in the application group's suite, as the application saves it.
inline void seed(const SharedState& state) {
    const SharedSuite suite = SharedSuite::open(SharedStore::applicationIdentifier());
    LinuxSystemClock clock;
    MemorySystemLog log;
    SharedStore store(suite.defaults(), clock, log, SharedStore::applicationIdentifier());
    store.save(state);
}

struct AtRest {
    double cpuShare;  // % of one core
    double residentMegabytes;
};

// Two programs over the same seconds, once both have settled: none when either ended.
inline std::optional<std::pair<AtRest, AtRest>> sideBySide(const Program& program,
                                                           const Program& bare) {
    const int seconds = secondsFrom("KESTROVA_AT_REST_SECONDS", 60);
    std::this_thread::sleep_for(
        std::chrono::seconds(secondsFrom("KESTROVA_AT_REST_SETTLE_SECONDS", 10)));
    const auto programBefore = program.cpuSample();
    const auto bareBefore = bare.cpuSample();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto programAfter = program.cpuSample();
    const auto bareAfter = bare.cpuSample();
    if (programBefore.empty() || programAfter.empty() || bareBefore.empty() || bareAfter.empty())
        return std::nullopt;
    const auto share = [seconds](const auto& before, const auto& after) {
        return Program::cpuSecondsBetween(before, after) / seconds * 100;
    };
    return std::pair{AtRest{share(programBefore, programAfter), program.residentMegabytes()},
                     AtRest{share(bareBefore, bareAfter), bare.residentMegabytes()}};
}

// One run: `program` and the bare program `bare` started over the seeded `state` in a
// fresh home, measured side by side; the counters name the bare one `bareName`.
inline void measureBeside(benchmark::State& run, const SharedState& state,
                          const std::vector<std::string>& program, const std::string& bareProgram,
                          const std::string& bareName) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const std::filesystem::path home = freshHome();
    seed(state);
    {
        const Program ours(program);
        const Program bare({bareProgram});
        for (auto _ : run) {
            const auto measured = sideBySide(ours, bare);
            if (!measured) {
                run.SkipWithError("a program ended early");
                break;
            }
            const auto& [mine, floor] = *measured;
            run.counters["cpu % of a core"] = mine.cpuShare;
            run.counters["rss MB"] = mine.residentMegabytes;
            run.counters[bareName + " cpu %"] = floor.cpuShare;
            run.counters[bareName + " rss MB"] = floor.residentMegabytes;
            // A bare program may spend no measurable time at all, where a ratio says nothing;
            // the difference always says what ours costs beyond it.
            run.counters["above " + bareName + " cpu %"] = mine.cpuShare - floor.cpuShare;
            if (floor.cpuShare > 0) {
                run.counters["x " + bareName] = mine.cpuShare / floor.cpuShare;
            }
        }
    }
    std::filesystem::remove_all(home);
}

}  // namespace kestrova::bench
