// Session sight as the running copy asks it once a second: a look while nothing changed,
// against the judging a look does when its reference changed (the work every second took
// when the bus's listener had ended, as `dbus-daemon --fork` leaves it).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/linux/SessionSight.h"

namespace {

using namespace kestrova;

// A bus socket whose listener has ended; connections are taken off it as they come.
class EndedListener {
public:
    EndedListener() {
        char pattern[] = "/tmp/kestrova-bench-sight-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        const std::string path = folder_ + "/bus";
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (const pid_t listener = ::fork(); listener == 0) {
            ::_exit(::listen(fd_, 4096) == 0 ? 0 : 1);
        } else {
            ::waitpid(listener, nullptr, 0);
        }
    }
    ~EndedListener() {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string address() const { return "unix:path=" + folder_ + "/bus"; }
    void drain() const {
        for (int peer; (peer = ::accept(fd_, nullptr, nullptr)) >= 0;)
            ::close(peer);
    }

private:
    std::string folder_;
    int fd_ = -1;
};

void BM_LookWhileNothingChanged(benchmark::State& state) {
    const EndedListener bus;
    SessionSight sight(bus.address());
    benchmark::DoNotOptimize(sight.look());
    for (auto _ : state)
        benchmark::DoNotOptimize(sight.look());
    bus.drain();
}
BENCHMARK(BM_LookWhileNothingChanged);

void BM_JudgeAfresh(benchmark::State& state) {
    const EndedListener bus;
    for (auto _ : state) {
        SessionSight sight(bus.address());
        benchmark::DoNotOptimize(sight.look());
        state.PauseTiming();
        bus.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JudgeAfresh);

}  // namespace
