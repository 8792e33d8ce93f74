// How long `kestrova status` takes to answer while something a user's other programs and
// files put in the way of the pass runs: the real `kestrova --background`, in a fresh home
// with one application blocked for the next twelve hours, is let settle for
// KESTROVA_STALLER_SETTLE_SECONDS (10 by default); then `kestrova status` is asked over and
// over, its standard output a pipe as a launcher's is, from the staller's start until
// KESTROVA_STALLER_SECONDS (30 by default) after it is in place. Each row reports the
// fastest, median and slowest answer (to the command's exit) beside the same with no
// staller. The stallers are the stallers walk's own (tests/desktop/app/staller.py). Run it
// inside a desktop session (tests/desktop/session.sh), as an ordinary user: from root the
// hidden processes hide nothing, so its Kestrova never turns to the files they name, e.g.
// `runuser -u nobody -- env HOME=/tmp tests/desktop/session.sh
// build/release/bench/kestrova_bench_status_beside_stallers`.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"
#include "core/model/SharedState.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

constexpr const char* blockedId = "org.kestrova.BenchBlocked";
constexpr const char* rightAnswer = "Nothing is open. Bench Blocked opens ";

// One application, blocked until a quarter of an hour twelve hours from now.
SharedState blockedForTwelveHours() {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    const std::int64_t start =
        (local.tm_hour * 60 + local.tm_min + 720) % (1440 - TimeWindow::minimumLength);
    Target target;
    target.id = bench::idOf(1);
    target.kind = TargetKind::macApp(blockedId);
    target.nickname = "Bench Blocked";
    Rule rule;
    rule.windows = {{start, start + TimeWindow::minimumLength, Weekdays::everyDay}};
    rule.dailyBudgetMinutes = 1440;
    target.rule = rule;
    SharedState state;
    state.config.targets.push_back(std::move(target));
    return state;
}

// Everything `command` writes to its standard output and error, and its exit status;
// none when it could not be started.
struct Answer {
    std::string said;
    int status = -1;
};

std::optional<Answer> ask(const std::vector<std::string>& command) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Answer answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            answer.said.append(buffer, std::size_t(got));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    if (pid < 0 || ::waitpid(pid, &answer.status, 0) != pid)
        return std::nullopt;
    return answer;
}

// A staller of staller.py, started; ended (it removes what it made) when this goes.
class Staller {
public:
    explicit Staller(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<std::string> command{"/usr/bin/python3", KESTROVA_STALLER};
            command.insert(command.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (const std::string& word : command)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        said_ = out[0];
        ::fcntl(said_, F_SETFL, O_NONBLOCK);
    }
    ~Staller() {
        if (said_ >= 0)
            ::close(said_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Staller(const Staller&) = delete;
    Staller& operator=(const Staller&) = delete;

    // Whether it said it is in place, without waiting.
    bool ready() {
        char buffer[4096];
        for (ssize_t got; (got = ::read(said_, buffer, sizeof buffer)) > 0;)
            line_.append(buffer, std::size_t(got));
        return line_.rfind("ready ", 0) == 0 && line_.find('\n') != std::string::npos;
    }
    bool ended() const { return pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0; }

private:
    pid_t pid_ = -1;
    int said_ = -1;
    std::string line_;
};

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// `kestrova status` asked over and over beside `kind` of staller.py (none: alone), the
// arguments after the kind made from the home by `arguments`.
void StatusBeside(benchmark::State& run, std::string kind,
                  std::vector<std::string> (*arguments)(const std::filesystem::path&)) {
    namespace fs = std::filesystem;
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    const fs::path home = bench::freshHome();
    bench::seed(blockedForTwelveHours());
    const fs::path program = home / "bench-blocked";
    fs::copy_file("/usr/bin/sleep", program);
    std::ofstream(home / ".local/share/applications" / (std::string(blockedId) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Bench Blocked\nExec=" << program.string()
        << "\n";
    {
        const bench::Program kestrova({KESTROVA_APP_PROGRAM, "--background"});
        std::this_thread::sleep_for(
            std::chrono::seconds(bench::secondsFrom("KESTROVA_STALLER_SETTLE_SECONDS", 10)));
        const auto asked = std::chrono::seconds(bench::secondsFrom("KESTROVA_STALLER_SECONDS", 30));
        for (auto _ : run) {
            std::optional<Staller> staller;
            if (!kind.empty()) {
                std::vector<std::string> words{kind};
                for (std::string& word : arguments(home))
                    words.push_back(std::move(word));
                staller.emplace(words);
            }
            const auto began = Clock::now();
            std::optional<Clock::time_point> inPlace;
            std::vector<double> answers;
            std::string wrong;
            while (!inPlace || Clock::now() - *inPlace < asked) {
                const auto before = Clock::now();
                const auto answer = ask({KESTROVA_APP_PROGRAM, "status"});
                answers.push_back(seconds(Clock::now() - before));
                if (!answer || answer->status != 0 || answer->said.rfind(rightAnswer, 0) != 0) {
                    wrong = answer ? answer->said : "kestrova status could not be started";
                    break;
                }
                if (!inPlace && (!staller || staller->ready()))
                    inPlace = Clock::now();
                if (!inPlace && (staller->ended() || Clock::now() - began > std::chrono::minutes(2))) {
                    wrong = "the staller " + kind + " was never in place";
                    break;
                }
            }
            if (!wrong.empty()) {
                run.SkipWithError(wrong.c_str());
                break;
            }
            std::ranges::sort(answers);
            run.counters["answers"] = double(answers.size());
            run.counters["fastest s"] = answers.front();
            run.counters["median s"] = answers[answers.size() / 2];
            run.counters["slowest s"] = answers.back();
            run.counters["staller in place s"] = seconds(*inPlace - began);
        }
        if (::waitpid(kestrova.pid(), nullptr, WNOHANG) != 0)
            run.SkipWithError("kestrova ended");
    }
    fs::remove_all(home);
}

std::vector<std::string> inTheHome(const std::filesystem::path& home) {
    return {home.string()};
}

std::vector<std::string> hiddenInTheHome(const std::filesystem::path& home) {
    return {home.string(), KESTROVA_UNDUMPABLE};
}

std::vector<std::string> theSyncFolder(const std::filesystem::path& home) {
    return {(home / ".local/share/kestrova/cloud").string()};
}

}  // namespace

BENCHMARK_CAPTURE(StatusBeside, alone, std::string(), inTheHome)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(StatusBeside, many_mappings, std::string("mappings"), inTheHome)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(StatusBeside, forking_many_mappings, std::string("forking-mappings"), inTheHome)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(StatusBeside, overflowing_elf, std::string("overflowing-elf"), hiddenInTheHome)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(StatusBeside, two_gigabyte_elf, std::string("two-gigabyte-elf"), hiddenInTheHome)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(StatusBeside, gigabyte_sync_value, std::string("sync-value"), theSyncFolder)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
