// What the filter drivers print, a line each, for the scripts that read them:
//   log: <a line of the diagnostic log>
//   blocked <host> <app> <"main" when on the main thread, else "worker">
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ports/SystemLog.h"

namespace kestrova {

class PrintedLog final : public SystemLog {
public:
    // `heard` sees each line once it is printed.
    explicit PrintedLog(std::function<void(std::string_view)> heard = {})
        : heard_(std::move(heard)) {}

    void write(LogLevel, std::string_view message) override {
        std::printf("log: %.*s\n", static_cast<int>(message.size()), message.data());
        std::fflush(stdout);
        if (heard_) {
            heard_(message);
        }
    }

private:
    std::function<void(std::string_view)> heard_;
};

inline void printBlocked(const std::string& host, const std::string& app) {
    const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::printf("blocked %s %s %s\n", host.c_str(), app.c_str(), main ? "main" : "worker");
    std::fflush(stdout);
}

}  // namespace kestrova
