/*
 * Logging interface whose two shorthands, info and error, both go through the virtual write, so an
 * implementation has only that one to supply.
 */
#pragma once

#include <string_view>

namespace kestrova {

enum class LogLevel { debug, info, error };

// The operating system's log.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(LogLevel level, std::string_view message) = 0;
    void info(std::string_view message) { write(LogLevel::info, message); }
    void error(std::string_view message) { write(LogLevel::error, message); }
};

}  // namespace kestrova
