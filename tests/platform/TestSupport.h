#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrova::test {

// Waits for a state reached on its own time (a worker's, a child process's, the desktop's);
// false when it never is. Only something stuck uses the whole limit, so it is generous for a
// busy machine.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts every command at once and waits for all of them; gives each one's wait
// status, or -1 when it could not be started or waited for.
inline std::vector<int> runTogether(std::vector<std::vector<std::string>> commands) {
    std::vector<pid_t> children;
    for (auto& arguments : commands) {
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        children.push_back(
            posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1);
    }
    std::vector<int> statuses;
    for (pid_t child : children) {
        int status = -1;
        if (child <= 0 || waitpid(child, &status, 0) != child)
            status = -1;
        statuses.push_back(status);
    }
    return statuses;
}

// A wait status of a process that ran to the end and exited with 0.
inline bool exitedCleanly(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh folder under the temporary directory, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets or clears environment variables and puts the old values back at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            apply(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) {
            const char* old = getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

// Runs `work` on a thread; whether it ended before `fifos` were opened for writing, which
// frees anything waiting on them (only a test that failed needs that).
inline bool endsWithoutAWriter(const std::function<void()>& work,
                               const std::vector<std::filesystem::path>& fifos) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
        return true;
    for (const auto& fifo : fifos)
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    done.wait();
    return false;
}

}  // namespace kestrova::test
