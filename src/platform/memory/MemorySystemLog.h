#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ports/SystemLog.h"

namespace kestrova {

// Keeps every line in memory for a test to read.
class MemorySystemLog final : public SystemLog {
public:
    struct Line {
        LogLevel level;
        std::string message;
        friend bool operator==(const Line&, const Line&) = default;
    };

    void write(LogLevel level, std::string_view message) override;

    std::vector<Line> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace kestrova
