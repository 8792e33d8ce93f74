#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::app::testing {

// A process that holds the instance lock and names a socket in it that takes connections
// and never answers: what anyone can leave behind a lock file they replaced. `program`:
// what it runs then (empty: it stays this test program, as a stopped Kestrova would), with
// `arguments`; the listening socket is its descriptor 3.
class LockHolder {
public:
    LockHolder(const std::string& lock, const std::string& socket, const char* program,
               std::vector<std::string> arguments = {"600"}) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int file = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socket.data(), socket.size());
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const std::string named = socket + "\n";
            const bool held =
                file >= 0 && ::flock(file, LOCK_EX) == 0 && listener >= 0 &&
                ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener, 8) == 0 &&
                ::write(file, named.data(), named.size()) == static_cast<ssize_t>(named.size());
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            ::close(ready[1]);
            if (program != nullptr && ::dup2(listener, 3) == 3) {
                std::vector<char*> argv{const_cast<char*>(program)};
                for (auto& argument : arguments) {
                    argv.push_back(argument.data());
                }
                argv.push_back(nullptr);
                ::execv(program, argv.data());
            }
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        held_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        // Asked before its exec is done, it would still be this program.
        const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
        for (int tries = 0; held_ && program != nullptr && tries < 2000; ++tries) {
            std::error_code error;
            if (std::filesystem::equivalent(std::filesystem::read_symlink(exe, error), program,
                                            error)) {
                return;
            }
            ::usleep(5000);
        }
        held_ = held_ && program == nullptr;
    }
    ~LockHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // A holder that is no Kestrova and answers every request at once with an empty answer,
    // as a Kestrova that has nothing to say does.
    static constexpr const char* stranger = "/usr/bin/python3";
    static std::vector<std::string> strangerArguments() {
        return {"-c",
                "import socket\n"
                "listener = socket.socket(fileno=3)\n"
                "while True:\n"
                "    peer, _ = listener.accept()\n"
                "    peer.recv(65536)\n"
                "    peer.sendall(bytes([0, 0, 0, 4, 0, 0, 0, 0]))\n"
                "    peer.close()\n"};
    }

    bool held() const { return held_; }

    // Stops it (SIGSTOP) and waits until it is.
    bool stop() const {
        siginfo_t info{};
        return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0 &&
               ::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOWAIT) == 0;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace kestrova::app::testing
