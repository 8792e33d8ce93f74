#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Settle.h"

namespace kestrova::test {

// A stand-in desktop service run as its own process, `command` and then `options`: up once
// `up` holds (its name owned on the bus), and ended by its PID, until `up` no longer holds.
class StandInService {
public:
    StandInService(const std::string& what, std::function<bool()> up,
                   std::vector<std::string> command, const std::vector<std::string>& options = {})
        : up_(std::move(up)) {
        std::vector<std::string> arguments = std::move(command);
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        EXPECT_TRUE(pid_ > 0 && settle(up_)) << "the stand-in " << what << " did not start";
    }
    ~StandInService() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        settle([this] { return !up_(); });
    }
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

private:
    std::function<bool()> up_;
    pid_t pid_ = -1;
};

}  // namespace kestrova::test
