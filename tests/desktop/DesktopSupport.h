#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../platform/TestSupport.h"

namespace kestrova::test {

using namespace std::chrono_literals;

// A copy of the test window at `to` whose code no other copy has: its mark, in the
// bytes the loader maps, takes the end of the path (its folder is a fresh one). Kestrova
// knows a program by its code, so a Kestrova blocking the shared test window would take
// every other test's copy, in this run or another at once, for the blocked one.
inline bool ownCopy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string mark = "KESTROVA-TEST-WINDOW-MARK:";
    const auto at = bytes.find(mark);
    if (at == std::string::npos)
        return false;
    const std::size_t room = 63 - mark.size();
    const std::string tag = to.size() > room ? to.substr(to.size() - room) : to;
    bytes.replace(at + mark.size(), tag.size(), tag);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good() && ::chmod(to.c_str(), 0755) == 0;
}

// A lock on the system's folders that tests change (/usr/local), held across every run of
// the suite on this machine: ctest's own resource locks hold within one run only. The
// package test takes the same file with flock(1).
class SystemFoldersLock {
public:
    static constexpr const char* path = "/run/lock/kestrova-tests-system-folders.lock";

    static SystemFoldersLock take() {
        SystemFoldersLock lock;
        lock.fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        while (lock.fd_ >= 0 && ::flock(lock.fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
        return lock;
    }
    SystemFoldersLock(SystemFoldersLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    SystemFoldersLock& operator=(SystemFoldersLock&&) = delete;
    ~SystemFoldersLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    SystemFoldersLock() = default;
    int fd_ = -1;
};

// Waits until the descriptor is readable, at most `limit`.
inline bool readable(int fd, std::chrono::milliseconds limit) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

// A helper process with extra environment variables, killed at the end of the test.
// `{pid}` in a value becomes the child's own pid.
class Child {
public:
    Child(std::vector<std::string> arguments, std::vector<std::pair<std::string, std::string>> environment = {}) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            for (auto& [name, value] : environment) {
                if (auto at = value.find("{pid}"); at != std::string::npos)
                    value.replace(at, 5, std::to_string(::getpid()));
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        if (out_ >= 0)
            ::close(out_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // The next line the child prints, without its newline; none when none came in time.
    std::optional<std::string> line(std::chrono::milliseconds limit = 5000ms) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pending_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readable(out_, left))
                return std::nullopt;
            char buffer[64];
            const auto length = ::read(out_, buffer, sizeof buffer);
            if (length <= 0)
                return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(length));
        }
        const auto end = pending_.find('\n');
        std::string first = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return first;
    }

    // The window id from the helper's "ready" line; none when it never came.
    std::optional<std::uint32_t> ready(std::chrono::milliseconds limit = 60000ms) {
        const auto first = line(limit);
        if (!first || !first->starts_with("ready "))
            return std::nullopt;
        return static_cast<std::uint32_t>(std::strtoul(first->c_str() + 6, nullptr, 10));
    }

    // The wait status once the child has ended within `limit`; none while it runs.
    std::optional<int> ended(std::chrono::milliseconds limit = 60000ms) {
        eventually(
            [&] {
                int status = 0;
                if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = status;
                return status_.has_value();
            },
            limit);
        return status_;
    }

    // Still running right now.
    bool running() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return !status_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

// The test's own view of the X server: what a user or a pager would do.
class TestDisplay {
public:
    TestDisplay() : connection_(xcb_connect(nullptr, nullptr)) {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        root_ = roots.data->root;
    }
    ~TestDisplay() { xcb_disconnect(connection_); }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool usable() const { return !xcb_connection_has_error(connection_); }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::vector<std::uint32_t> windows(xcb_window_t window, const char* property) {
        std::vector<std::uint32_t> values;
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_WINDOW, 0, 1024),
            nullptr);
        if (reply && reply->format == 32) {
            auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    bool managed(std::uint32_t window) {
        for (auto client : windows(root_, "_NET_CLIENT_LIST")) {
            if (client == window)
                return true;
        }
        return false;
    }

    // The window that holds the keyboard focus on the X server.
    std::uint32_t inputFocus() {
        auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const std::uint32_t focus = reply ? reply->focus : 0;
        std::free(reply);
        return focus;
    }

    // Activates a window and waits until it holds the keyboard focus, and keeps it for a
    // moment. The request is repeated: a window manager that gets it while the window is
    // still being mapped marks the window active but leaves the focus where it was, and one
    // still busy with a window an earlier test closed may hand the focus on again after.
    bool focus(std::uint32_t window, std::chrono::milliseconds limit = 5000ms) {
        auto asked = std::chrono::steady_clock::time_point{};
        auto held = std::chrono::steady_clock::time_point{};
        return eventually(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (inputFocus() == window) {
                    if (held == std::chrono::steady_clock::time_point{})
                        held = now;
                    return now - held >= 300ms;
                }
                held = {};
                if (now - asked > 500ms) {
                    activate(window);
                    asked = now;
                }
                return false;
            },
            limit);
    }

    // Asks the window manager to activate a window, as a pager does.
    void activate(std::uint32_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

}  // namespace kestrova::test
