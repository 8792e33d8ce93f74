/*
 * Runs a child with its standard streams on three pipes, exchanges data with it in one poll loop,
 * then reaps it. The parent must close its copies of the child's ends before the loop, since an
 * output reaches end of file only when no writer is left. A failure before the program starts
 * leaves the status at -1.
 */
#include "filter/Command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <tuple>

extern char** environ;

namespace kestrova {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        // Close-on-exec keeps the child from inheriting the parent's ends; holding the write end
        // of its own input, it would never see that input end.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        read = ends[0];
        write = ends[1];
        return true;
    }
    // Skips ends already at -1, so it can be called on a pipe that is unopened, half closed or
    // closed.
    void close() {
        for (int* end : {&read, &write}) {
            if (*end >= 0) {
                ::close(*end);
                *end = -1;
            }
        }
    }
};

// Feeds the input and gathers both outputs together, so a chatty program never blocks on
// a full pipe while we wait on another one.
void exchange(Pipe& in, Pipe& out, Pipe& err, std::string_view input, CommandResult& result) {
    std::size_t written = 0;
    // With nothing to send, closing now gives the child end of file at once.
    if (input.empty()) {
        ::close(in.write);
        in.write = -1;
    }
    std::array<char, 4096> chunk{};
    // Both outputs ending finishes the loop, even if some input is still unwritten.
    while (out.read >= 0 || err.read >= 0) {
        // poll ignores negative descriptors and reports no events for them, so closed ends keep
        // their slots and the indexes stay fixed.
        std::array<pollfd, 3> fds{
            {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // An error event counts too: the write then fails and the end is closed, dropping the rest
        // of the input.
        if (in.write >= 0 && fds[0].revents != 0) {
            const ssize_t n = ::write(in.write, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n <= 0 || written == input.size()) {
                ::close(in.write);
                in.write = -1;
            }
        }
        for (auto [index, pipe, text] :
             {std::tuple{1, &out, &result.output}, std::tuple{2, &err, &result.errors}}) {
            // A hang-up also leads to a read, which drains what remains before returning 0.
            if (pipe->read < 0 || fds[static_cast<std::size_t>(index)].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(pipe->read, chunk.data(), chunk.size());
            if (n > 0) {
                text->append(chunk.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(pipe->read);
                pipe->read = -1;
            }
        }
    }
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, std::string_view input) {
    CommandResult result;
    if (arguments.empty()) {
        return result;
    }
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) {
        in.close(), out.close(), err.close();
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on 0, 1 and 2 do not carry the close-on-exec flag, so they survive into the
    // program.
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in.read), ::close(out.write), ::close(err.write);
    in.read = out.write = err.write = -1;
    // posix_spawnp returns the error number itself, hence no errno here.
    if (spawned != 0) {
        in.close(), out.close(), err.close();
        result.missing = spawned == ENOENT;
        result.errors = arguments[0] + ": " + std::strerror(spawned);
        return result;
    }
    // A program that quits early must not kill us with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    exchange(in, out, err, input, result);
    in.close(), out.close(), err.close();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kestrova
